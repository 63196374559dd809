"""Trousseau verrouillé : aucune invite, les réponses d'échec, vite (monde à part : il reste verrouillé)."""
import subprocess
import time
import unittest

from outils import TestPavoix, pavoix
from test_trousseau import SERVICE


def secrets(methode, *arguments):
    p = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.secrets",
                        "--object-path", "/org/freedesktop/secrets",
                        "--method", "org.freedesktop.Secret.Service." + methode, *arguments],
                       check=True, capture_output=True, timeout=10)
    return p.stdout.decode()


def verrouilles(compte):
    """Le nombre d'éléments verrouillés du compte (la recherche ne déverrouille rien)."""
    sortie = secrets("SearchItems", f"{{'service': '{SERVICE}', 'account': '{compte}'}}")
    libres, verrouilles = sortie.split("], ")[0], sortie.split("], ")[1]
    assert "/" not in libres, sortie
    return verrouilles.count("/collection/")


class Verrouille(TestPavoix):
    def test_verbes_devant_un_trousseau_verrouille(self):
        self.assertEqual(pavoix("enroler").statut, 0)
        secrets("Lock", "['/org/freedesktop/secrets/collection/login']")
        # Toute demande de déverrouillage ou d'invite passerait sous les yeux de ce témoin.
        temoin = subprocess.Popen(["dbus-monitor", "--session",
                                   "type='method_call',interface='org.freedesktop.Secret.Prompt'",
                                   "type='method_call',member='Unlock'"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        time.sleep(0.3)
        try:
            cas = [("empreinte", "ERREUR absent", 1), ("enroler", "ERREUR trousseau", 1),
                   ("oublier", "ERREUR trousseau", 1), ("refuser", "OK", 0)]
            for verbe, reponse, statut in cas:
                with self.subTest(verbe=verbe):
                    debut = time.monotonic()
                    self.verifier(pavoix(verbe), reponse, statut)
                    self.assertLess(time.monotonic() - debut, 2.0)
        finally:
            time.sleep(0.3)
            temoin.terminate()
            trace = temoin.communicate(timeout=10)[0].decode()
        self.assertNotIn("member=Prompt", trace)
        self.assertNotIn("member=Unlock", trace)
        # Rien n'a bougé : le jeton est toujours là, verrouillé ; refuser n'a rien créé.
        self.assertEqual(verrouilles("jeton-appareil"), 1)
        self.assertEqual(verrouilles("ticket"), 0)


if __name__ == "__main__":
    unittest.main()
