#include "Plateforme/linux/ContexteLinux.h"

#include "Plateforme/linux/DisponibiliteFprintd.h"
#include "Plateforme/linux/DisponibilitePam.h"

#include <glib.h>

ContexteLinux::~ContexteLinux() = default;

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

// Provisoire : la lecture sur fprintd arrive au commit suivant.
void ContexteLinux::evaluer(const std::string&, Reponse reponse)
{
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer d) -> gboolean {
        (*static_cast<Reponse*>(d))(false, CodesAuth::erreurInconnue);
        return G_SOURCE_REMOVE;
    }, new Reponse(std::move(reponse)), [](gpointer d) { delete static_cast<Reponse*>(d); });
}

void ContexteLinux::invalider() {}
