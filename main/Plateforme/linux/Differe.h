// Bibliothèques chargées à la première utilisation (PAM, libsecret) : les verbes qui ne s'en
// servent pas démarrent sans payer leur chargement.
//
// - fonctionsPam() / fonctionsSecret() : les fonctions résolues, ou nullptr (avec une ligne
//   de journal, une fois) quand la bibliothèque ne se charge pas. Sûr depuis plusieurs fils.
// La bibliothèque est chargée dans l'espace global et chaque fonction est cherchée par
// l'ordre de chargement du processus : une bibliothèque préchargée (LD_PRELOAD) qui la
// remplace garde la main, comme avec une liaison ordinaire.
#pragma once

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#include <security/pam_appl.h>

struct FonctionsPam {
    decltype(&::pam_start) start;
    decltype(&::pam_end) end;
    decltype(&::pam_authenticate) authenticate;
    decltype(&::pam_acct_mgmt) acctMgmt;
};

struct FonctionsSecret {
    decltype(&::secret_service_get_type) serviceType;
    decltype(&::secret_service_open) serviceOpen;
    decltype(&::secret_service_open_finish) serviceOpenFinish;
    decltype(&::secret_service_get_session_dbus_path) cheminSession;
    decltype(&::secret_service_get_session_algorithms) algorithmesSession;
    decltype(&::secret_service_encode_dbus_secret) encoder;
    decltype(&::secret_service_decode_dbus_secret) decoder;
    decltype(&::secret_value_new) valeurNouvelle;
    decltype(&::secret_value_get) valeurLire;
    decltype(&::secret_value_unref) valeurLiberer;
};

const FonctionsPam* fonctionsPam();
const FonctionsSecret* fonctionsSecret();
