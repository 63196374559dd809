"""Le compte d'essai de PAM, par pam_wrapper : le service pavoix lit une passdb pam_matrix
jetable (l'utilisateur courant, MOT_DE_PASSE), tout autre service refuse. Pour les essais de
bout en bout et la démonstration."""
import os
import pwd

PAM_WRAPPER = "/usr/lib/x86_64-linux-gnu/libpam_wrapper.so"
PAM_MATRIX = "/usr/lib/x86_64-linux-gnu/pam_wrapper/pam_matrix.so"
PAM_DENY = "/usr/lib/x86_64-linux-gnu/security/pam_deny.so"
UTILISATEUR = pwd.getpwuid(os.geteuid()).pw_name
MOT_DE_PASSE = "Juste-7319"


def compte_essai(dossier, mot_de_passe=MOT_DE_PASSE):
    """Écrit passdb et les services dans `dossier` ; rend l'environnement du processus testé.
    Appelée encore avec un autre mot de passe, elle le remplace."""
    passdb = os.path.join(dossier, "passdb")
    with open(passdb, "w", encoding="utf-8") as f:
        f.write(f"{UTILISATEUR}:{mot_de_passe}:pavoix\n")
    services = os.path.join(dossier, "services")
    os.makedirs(services, exist_ok=True)
    with open(os.path.join(services, "pavoix"), "w", encoding="utf-8") as f:
        f.write(f"auth required {PAM_MATRIX} passdb={passdb}\naccount required {PAM_MATRIX} passdb={passdb}\n")
    with open(os.path.join(services, "other"), "w", encoding="utf-8") as f:
        f.write(f"auth required {PAM_DENY}\naccount required {PAM_DENY}\n")
    return {"LD_PRELOAD": PAM_WRAPPER, "PAM_WRAPPER": "1", "PAM_WRAPPER_SERVICE_DIR": services,
            "UID_WRAPPER_DISABLE_DEEPBIND": "1"}
