/*
 * Checks a raw Ed25519 signature over a whole message with OpenSSL's one-shot interface. Wrong
 * sizes, a refused key and a failed allocation all give false, just like a bad signature.
 */
#include "MiseAJour/moteur/Signature.h"

#include <openssl/evp.h>

bool signatureValide(const unsigned char* donnees, size_t taille, std::string_view signature, std::string_view cle)
{
    if (cle.size() != 32 || signature.size() != 64) return false;
    EVP_PKEY* clePublique = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(cle.data()), cle.size());
    if (!clePublique) return false;
    EVP_MD_CTX* contexte = EVP_MD_CTX_new();
    // Ed25519 signe le message entier en une fois : pas d'empreinte intermédiaire.
    const bool valide = contexte && EVP_DigestVerifyInit(contexte, nullptr, nullptr, nullptr, clePublique) == 1
                        && EVP_DigestVerify(contexte, reinterpret_cast<const unsigned char*>(signature.data()),
                                            signature.size(), donnees, taille)
                               == 1;
    EVP_MD_CTX_free(contexte);
    EVP_PKEY_free(clePublique);
    return valide;
}
