// Descend : permis.
#include "Plateforme/Service.h"
#include "Socle/Haut.h"
