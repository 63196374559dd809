"""Le fichier des préférences ne fait jamais attendre un verbe : verrou tenu par un autre
processus, tube nommé ou fichier démesuré à sa place."""
import os
import subprocess
import sys
import time
import unittest

from outils import TestPavoix, dossier_config, effacer_preferences, pavoix
from test_signaux import prenom_retenu
from test_trousseau import stocker, vider

VERROU_TENU = "préférences non enregistrées : verrou tenu ailleurs depuis plus d'une seconde"
PAS_ORDINAIRE = "préférences illisibles (pas un fichier ordinaire) : valeurs par défaut"
DEFAUTS = "OK voile=0.85 prelancement=true"
BORNE = 10.0  # secondes : large, l'attente du verrou est d'environ une seconde

DETENTEUR = """import fcntl, sys
f = open(sys.argv[1], "a")
fcntl.flock(f, fcntl.LOCK_EX)
print("pret", flush=True)
sys.stdin.read()
"""


def chemin():
    return os.path.join(dossier_config(), "preferences.ini")


class VerrouTenu:
    """Un autre processus tient le verrou des préférences jusqu'à la sortie du bloc (il lâche
    quand son entrée se ferme)."""

    def __enter__(self):
        os.makedirs(dossier_config(), exist_ok=True)
        self.p = subprocess.Popen([sys.executable, "-c", DETENTEUR, chemin() + ".verrou"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.p.stdout.readline().strip() == "pret"
        return self

    def __exit__(self, *_):
        self.p.stdin.close()
        self.p.wait(timeout=10)
        self.p.stdout.close()


def chronometre(*arguments):
    debut = time.monotonic()
    r = pavoix(*arguments, delai=30)
    return r, time.monotonic() - debut


class Preferences(TestPavoix):
    def setUp(self):
        vider()
        effacer_preferences()

    def tearDown(self):
        effacer_preferences()

    def test_verrou_tenu_enroler_continue_sans_le_prenom(self):
        with VerrouTenu():
            r, duree = chronometre("enroler", "--prenom", "Léa")
        self.assertEqual(r.statut, 0, r.erreur)
        self.assertTrue(r.reponse.startswith("OK "), r.reponse)
        self.assertLess(duree, BORNE)
        self.assertIn(VERROU_TENU, r.journal)
        self.assertIsNone(prenom_retenu())

    def test_verrou_tenu_prouver_continue_sans_le_prenom(self):
        self.assertEqual(pavoix("enroler").statut, 0)
        stocker("ticket", f"refus {int(time.time())}")
        with VerrouTenu():
            r, duree = chronometre("prouver", "--prenom", "Léa")
        self.verifier(r, "ERREUR annule", 1)
        self.assertLess(duree, BORNE)
        self.assertIn(VERROU_TENU, r.journal)
        self.assertIsNone(prenom_retenu())

    def test_tube_nomme_jamais_lu_ni_remplace(self):
        os.makedirs(dossier_config(), exist_ok=True)
        os.mkfifo(chemin())
        r, duree = chronometre("reglages")
        self.verifier(r, DEFAUTS, 0)
        self.assertLess(duree, BORNE)
        self.assertEqual(r.journal, [PAS_ORDINAIRE])
        r, duree = chronometre("enroler", "--prenom", "Léa")
        self.assertEqual(r.statut, 0, r.erreur)
        self.assertLess(duree, BORNE)
        self.assertIn("préférences non enregistrées : fichier illisible (pas un fichier ordinaire)", r.journal)
        self.assertTrue(os.path.exists(chemin()) and not os.path.isfile(chemin()), "le tube reste")

    def test_fichier_demesure_illisible(self):
        os.makedirs(dossier_config(), exist_ok=True)
        contenu = "[preferences]\nvoile=0.4\n#" + "x" * (2 << 20) + "\n"
        with open(chemin(), "w", encoding="utf-8") as f:
            f.write(contenu)
        r = pavoix("reglages")
        self.verifier(r, DEFAUTS, 0)
        self.assertEqual(r.journal, ["préférences illisibles (plus de 1048576 octets) : valeurs par défaut"])
        self.assertEqual(pavoix("enroler", "--prenom", "Léa").statut, 0)
        with open(chemin(), encoding="utf-8") as f:
            self.assertEqual(f.read(), contenu, "jamais réécrit")


class PrenomPropre(TestPavoix):
    def setUp(self):
        vider()
        effacer_preferences()

    def tearDown(self):
        effacer_preferences()

    def test_enroler_range_le_prenom_propre(self):
        cas = [("Léa", "Léa"), (b"L\xe9a", "L\ufffda"), ("\x1b]0;titre\x07Zoé\r", "]0;titreZoé"),
               ("\x1b\r", "]0;titreZoé")]  # plus rien après nettoyage : le précédent reste
        for donne, attendu in cas:
            with self.subTest(donne=donne):
                r = pavoix("enroler", "--prenom", donne)
                self.assertEqual(r.statut, 0, r.erreur)
                self.assertEqual(prenom_retenu(), attendu)


if __name__ == "__main__":
    unittest.main()
