#include "Plateforme/linux/ContexteLinux.h"

#include "Plateforme/linux/DisponibiliteFprintd.h"
#include "Plateforme/linux/DisponibilitePam.h"

bool ContexteLinux::peutEvaluer(Politique politique, int& code)
{
    const int biometrie = disponibiliteFprintd();
    if (biometrie == 0) return true;
    if (politique == Politique::biometrie) {
        code = biometrie;
        return false;
    }
    if (pamDisponible()) return true;
    code = CodesAuth::motDePasseAbsent;
    return false;
}
