// Remonte : une interface ne doit pas inclure son implantation.
#include "Plateforme/linux/ServiceLinux.h"
