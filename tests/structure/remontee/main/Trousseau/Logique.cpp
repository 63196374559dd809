// Descend : permis.
#include "Plateforme/Service.h"
