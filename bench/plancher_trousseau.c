/* Plancher de `pavoix empreinte` jeton présent (bench/trousseau) : le moins qu'un programme puisse
 * faire pour lire le jeton par une session chiffrée. Hello, SearchItems, OpenSession
 * (dh-ietf1024 : exposant de 1023 bits, GMP), GetSecret, clé par HKDF-SHA256 et déchiffrement
 * AES-128-CBC (nettle) ; imprime la valeur. Aucune vérification : une mesure, pas un client. */
#include <gio/gio.h>
#include <gmp.h>
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/hkdf.h>
#include <nettle/hmac.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
static const char *P = "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
int main(void) {
  /* Exit status 2 means no session bus, and 1 below means no unlocked item matched. */
  GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, NULL);
  if (!bus) return 2;
  GVariant *r = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
      "org.freedesktop.Secret.Service", "SearchItems",
      g_variant_new_parsed("({'service': 'fr.Norvane.Ormiane.Pavoix', 'account': 'jeton-appareil'},)"),
      G_VARIANT_TYPE("(aoao)"), 0, -1, NULL, NULL);
  /* The reply holds unlocked paths, then locked ones; only the first unlocked path is used. "&o"
     borrows the string from the reply, so r must outlive item. */
  GVariantIter *libres, *verr; const char *item = NULL;
  g_variant_get(r, "(aoao)", &libres, &verr);
  if (!g_variant_iter_next(libres, "&o", &item)) return 1;
  /* x is read as big-endian, so clearing the top bit of x[0] keeps the exponent below 2^1023: 0xff
     becomes 0x7f. */
  unsigned char x[128], pub[128]; size_t npub; getrandom(x, 128, 0); x[0] &= 0x7f;
  mpz_t p, g, e, y; mpz_init_set_str(p, P, 16); mpz_init_set_ui(g, 2); mpz_init(e); mpz_init(y);
  /* The export drops leading zero bytes, so npub can be under 128 and is the length sent. */
  mpz_import(e, 128, 1, 1, 1, 0, x); mpz_powm_sec(y, g, e, p); mpz_export(pub, &npub, 1, 1, 1, 0, y);
  GVariant *o = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
      "org.freedesktop.Secret.Service", "OpenSession",
      g_variant_new("(sv)", "dh-ietf1024-sha256-aes128-cbc-pkcs7", g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pub, npub, 1)),
      G_VARIANT_TYPE("(vo)"), 0, -1, NULL, NULL);
  GVariant *sortie; const char *session; g_variant_get(o, "(v&o)", &sortie, &session);
  gsize ny; const unsigned char *yb = g_variant_get_fixed_array(sortie, &ny, 1);
  /* y is reused: the service's public value goes in, the shared secret comes out. */
  mpz_import(y, ny, 1, 1, 1, 0, yb); mpz_powm_sec(y, y, e, p);
  /* HKDF takes all 128 bytes, so the secret is right-aligned over zeros: a 1016-bit y fills 127
     bytes and starts at ikm + 1. */
  unsigned char ikm[128] = {0}; size_t n; mpz_export(ikm + 128 - (mpz_sizeinbase(y, 2) + 7) / 8, &n, 1, 1, 1, 0, y);
  GVariant *s = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", item, "org.freedesktop.Secret.Item",
      "GetSecret", g_variant_new("(o)", session), G_VARIANT_TYPE("((oayays))"), 0, -1, NULL, NULL);
  struct hmac_sha256_ctx h; unsigned char zero[32] = {0}, prk[32], cle[16];
  /* An absent HKDF salt counts as 32 zero bytes, the SHA-256 digest size. */
  hmac_sha256_set_key(&h, 32, zero);
  hkdf_extract(&h, (nettle_hash_update_func *)hmac_sha256_update, (nettle_hash_digest_func *)hmac_sha256_digest, 32, 128, ikm, prk);
  /* The same context is rekeyed with the extracted key before expansion. */
  hmac_sha256_set_key(&h, 32, prk);
  hkdf_expand(&h, (nettle_hash_update_func *)hmac_sha256_update, (nettle_hash_digest_func *)hmac_sha256_digest, 32, 0, NULL, 16, cle);
  GVariant *iv, *ct; g_variant_get(s, "((o@ay@ays))", NULL, &iv, &ct, NULL);
  gsize niv, nct; const unsigned char *ivb = g_variant_get_fixed_array(iv, &niv, 1), *ctb = g_variant_get_fixed_array(ct, &nct, 1);
  /* cbc_decrypt overwrites its chaining block, so the IV is copied out of the read-only GVariant
     data. */
  unsigned char chaine[16], clair[256]; memcpy(chaine, ivb, 16);
  struct aes128_ctx a; aes128_set_decrypt_key(&a, cle);
  cbc_decrypt(&a, (nettle_cipher_func *)aes128_decrypt, 16, chaine, nct, clair, ctb);
  /* The last clear byte gives the PKCS#7 padding length: 32 bytes ending in 5 print 27. */
  fwrite(clair, 1, nct - clair[nct - 1], stdout); putchar('\n');
  return 0;
}
