/*
 * Opens a PAM transaction for the current user and closes it at once, reporting only whether the
 * opening succeeded.
 */
#include "Plateforme/linux/DisponibilitePam.h"

#include "Plateforme/linux/Differe.h"
#include "Plateforme/linux/Utilisateur.h"

#include <security/pam_appl.h>

namespace {
int sansDialogue(int, const pam_message**, pam_response**, void*) { return PAM_CONV_ERR; }
}  // namespace

bool pamDisponible()
{
    const std::string utilisateur = nomUtilisateur();
    if (utilisateur.empty()) return false;
    const FonctionsPam* pam = fonctionsPam();
    if (!pam) return false;
    const pam_conv dialogue{sansDialogue, nullptr};
    pam_handle_t* poignee = nullptr;
    const int statut = pam->start(servicePam, utilisateur.c_str(), &dialogue, &poignee);
    // pam_end takes the last PAM status, so statut is passed even after a failed start.
    if (poignee) pam->end(poignee, statut);
    return statut == PAM_SUCCESS;
}
