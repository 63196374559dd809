#include "Plateforme/linux/SessionPam.h"

#include "Plateforme/Boucle.h"
#include "Plateforme/linux/Differe.h"
#include "Plateforme/linux/DisponibilitePam.h"
#include "Plateforme/linux/Utilisateur.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <string.h>
#include <system_error>
#include <thread>

namespace {
void effacerReponses(pam_response* reponses, int nombre)
{
    for (int i = 0; i < nombre; ++i) {
        if (!reponses[i].resp) continue;
        ::explicit_bzero(reponses[i].resp, std::strlen(reponses[i].resp));
        std::free(reponses[i].resp);
    }
    std::free(reponses);
}

// Répond aux demandes de mot de passe (écho coupé) avec le texte ; rien d'autre n'est
// répondu : une question inattendue fait échouer la vérification.
int dialogue(int nombre, const pam_message** messages, pam_response** reponses, void* donnees)
{
    const auto* secret = static_cast<const TamponSecret*>(donnees);
    if (nombre <= 0 || nombre > PAM_MAX_NUM_MSG || !messages) return PAM_CONV_ERR;
    bool question = false;
    for (int i = 0; i < nombre; ++i) {
        const int style = messages[i]->msg_style;
        if (style == PAM_PROMPT_ECHO_ON) return PAM_CONV_ERR;
        question = question || style == PAM_PROMPT_ECHO_OFF;
    }
    // Certains modules n'attendent pas de réponse et passent un pointeur nul.
    if (!reponses) return question ? PAM_CONV_ERR : PAM_SUCCESS;

    auto* liste = static_cast<pam_response*>(std::calloc(static_cast<size_t>(nombre), sizeof(pam_response)));
    if (!liste) return PAM_BUF_ERR;
    for (int i = 0; i < nombre; ++i) {
        if (messages[i]->msg_style != PAM_PROMPT_ECHO_OFF) continue;
        // PAM libère la réponse avec free() : copie dans un bloc alloué par malloc.
        char* copie = static_cast<char*>(std::malloc(secret->taille() + 1));
        if (!copie) {
            effacerReponses(liste, nombre);
            return PAM_BUF_ERR;
        }
        std::memcpy(copie, secret->c_str(), secret->taille() + 1);
        liste[i].resp = copie;
    }
    *reponses = liste;
    return PAM_SUCCESS;
}
}  // namespace

bool SessionPam::verifierBloquant(const TamponSecret& motDePasse)
{
    if (motDePasse.vide()) return false;
    const std::string utilisateur = nomUtilisateur();
    if (utilisateur.empty()) return false;
    const FonctionsPam* pam = fonctionsPam();
    if (!pam) return false;
    const pam_conv conversation{dialogue, const_cast<TamponSecret*>(&motDePasse)};
    pam_handle_t* poignee = nullptr;
    int statut = pam->start(servicePam, utilisateur.c_str(), &conversation, &poignee);
    if (statut != PAM_SUCCESS) {
        if (poignee) pam->end(poignee, statut);
        return false;
    }
    statut = pam->authenticate(poignee, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (statut == PAM_SUCCESS) statut = pam->acctMgmt(poignee, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    pam->end(poignee, statut);
    return statut == PAM_SUCCESS;
}

void SessionPam::verifier(TamponSecret motDePasse, Rendu rendu)
{
    Boucle& boucle = boucle_;
    auto travail = [&boucle, rendu, secret = std::move(motDePasse)]() mutable {
        const bool accepte = verifierBloquant(secret);
        { TamponSecret efface = std::move(secret); }  // effacé avant de rendre la main
        boucle.surPrincipal([rendu, accepte] { rendu(accepte); });
    };
    try {
        std::thread(std::move(travail)).detach();
    } catch (const std::system_error&) {
        // Pas de fil disponible : la vérification échoue, sans bloquer la boucle.
        boucle.surPrincipal([rendu = std::move(rendu)] { rendu(false); });
    }
}
