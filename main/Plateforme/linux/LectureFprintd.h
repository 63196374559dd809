// LectureFprintd : une lecture d'empreinte auprès de fprintd (bus système,
// net.reactivated.Fprint), sans jamais bloquer la boucle : chaque appel D-Bus est
// asynchrone et ses réponses arrivent sur la boucle principale de GLib.
//
// Déroulé : GetDefaultDevice, Claim("") (l'utilisateur qui appelle), VerifyStart("any"),
// puis les VerifyStatus jusqu'au verdict ; enfin VerifyStop et Release, et seulement après
// la réponse (le lecteur est libre quand le modèle relance une lecture). Les codes rendus
// sont ceux de ContexteAuth.h :
//   verify-match → (true, 0) ; verify-no-match → -1 ; verify-retry-scan,
//   verify-swipe-too-short, verify-finger-not-centered, verify-remove-and-retry non finis →
//   la lecture continue ; AlreadyInUse, verify-disconnected, service disparu → -4 ;
//   invalider() → -9 ; pas de bus, pas de service, pas de lecteur → -6 ; NoEnrolledPrints →
//   -7 ; verify-unknown-error et toute autre erreur → -1000.
#pragma once

#include "Plateforme/ContexteAuth.h"

#include <memory>

class LectureFprintd {
public:
    // Lance la lecture ; `reponse` sera appelée une fois, plus tard, sur la boucle principale.
    static std::shared_ptr<LectureFprintd> lancer(ContexteAuth::Reponse reponse);
    // Arrête la lecture (réponse -9 après libération du lecteur) ; sans effet si elle a fini.
    virtual void invalider() = 0;
    virtual ~LectureFprintd() = default;
};
