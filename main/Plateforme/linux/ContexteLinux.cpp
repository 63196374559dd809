/*
 * Reports whether the user can be authenticated and runs fingerprint readings one at a time.
 * peutEvaluer() only queries availability, evaluer() starts a reading, and invalider() invalidates
 * it and sets a flag that is never cleared, so later evaluer() calls are answered with a failure.
 */
#include "Plateforme/linux/ContexteLinux.h"

#include "Plateforme/linux/DisponibiliteFprintd.h"
#include "Plateforme/linux/DisponibilitePam.h"
#include "Plateforme/linux/LectureFprintd.h"

#include <glib.h>

ContexteLinux::ContexteLinux() = default;

ContexteLinux::~ContexteLinux() { invalider(); }

bool ContexteLinux::peutEvaluer(Politique politique, int& code)
{
    // 0 means a fingerprint can be read now. code is written only when the answer is false.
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

// fprintd n'affiche rien : la raison n'a pas d'usage ici (la carte dit quoi faire).
void ContexteLinux::evaluer(const std::string&, Reponse reponse)
{
    if (invalide_) {
        // Answering from the main loop keeps the callback from running inside evaluer(). GLib
        // frees the heap copy through the destroy function.
        g_idle_add_full(G_PRIORITY_DEFAULT,
                        [](gpointer d) -> gboolean {
                            (*static_cast<Reponse*>(d))(false, CodesAuth::invalide);
                            return G_SOURCE_REMOVE;
                        },
                        new Reponse(std::move(reponse)), [](gpointer d) { delete static_cast<Reponse*>(d); });
        return;
    }
    if (lecture_) lecture_->invalider();  // une lecture à la fois
    lecture_ = LectureFprintd::lancer(std::move(reponse));
}

void ContexteLinux::invalider()
{
    invalide_ = true;
    if (lecture_) lecture_->invalider();
}
