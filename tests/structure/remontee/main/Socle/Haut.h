// Remonte : le socle ne doit rien inclure des autres dossiers.
#include "Socle/Bas.h"
#include "Plateforme/Service.h"
