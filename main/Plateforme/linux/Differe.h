// Bibliothèques chargées à la première utilisation (PAM ; nettle et GMP pour la session chiffrée
// du trousseau) : les verbes qui ne s'en servent pas démarrent sans payer leur chargement.
//
// - fonctionsPam() / fonctionsChiffre() : les fonctions résolues, ou nullptr (avec une ligne
//   de journal, une fois) quand une bibliothèque ne se charge pas. Sûr depuis plusieurs fils.
// La bibliothèque est chargée dans l'espace global et chaque fonction est cherchée par
// l'ordre de chargement du processus : une bibliothèque préchargée (LD_PRELOAD) qui la
// remplace garde la main, comme avec une liaison ordinaire.
#pragma once

#include <gmp.h>
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/hkdf.h>
#include <nettle/hmac.h>
#include <security/pam_appl.h>

struct FonctionsPam {
    decltype(&::pam_start) start;
    decltype(&::pam_end) end;
    decltype(&::pam_authenticate) authenticate;
    decltype(&::pam_acct_mgmt) acctMgmt;
};

// GMP pour l'échange de clés (exponentiation en temps constant), nettle pour HKDF-SHA256 et
// AES-128-CBC.
struct FonctionsChiffre {
    decltype(&::__gmpz_init) init;
    decltype(&::__gmpz_clear) clear;
    decltype(&::__gmpz_import) importer;
    decltype(&::__gmpz_export) exporter;
    decltype(&::__gmpz_powm_sec) powmSec;
    decltype(&::__gmpz_cmp) cmp;
    decltype(&::__gmpz_cmp_ui) cmpUi;
    decltype(&::__gmpz_sub_ui) subUi;
    decltype(&::__gmpz_set_ui) setUi;
    decltype(&::__gmpz_sizeinbase) sizeinbase;
    decltype(&::nettle_hmac_sha256_set_key) hmacCle;
    decltype(&::nettle_hmac_sha256_update) hmacAjouter;
    decltype(&::nettle_hmac_sha256_digest) hmacCondenser;
    decltype(&::nettle_hkdf_extract) hkdfExtraire;
    decltype(&::nettle_hkdf_expand) hkdfEtendre;
    decltype(&::nettle_aes128_set_encrypt_key) aesCleChiffre;
    decltype(&::nettle_aes128_set_decrypt_key) aesCleDechiffre;
    decltype(&::nettle_aes128_encrypt) aesChiffrer;
    decltype(&::nettle_aes128_decrypt) aesDechiffrer;
    decltype(&::nettle_cbc_encrypt) cbcChiffrer;
    decltype(&::nettle_cbc_decrypt) cbcDechiffrer;
};

const FonctionsPam* fonctionsPam();
const FonctionsChiffre* fonctionsChiffre();
