"""La partie de la démonstration jouée dans le monde privé (scripts/demo-monde) : elle finit seule
en un temps borné, montre les avis, et n'arrête que ce qu'elle a lancé, interrompue ou non."""
import os
import signal
import subprocess
import tempfile
import unittest

from outils import PAVOIX, enfants, recueillir_orphelins

DEMO = os.path.join(os.environ.get("PAVOIX_SOURCES", "."), "scripts", "demo-monde")
DELAI = 60  # elle dure quelques secondes ; au-delà, elle ne finirait jamais
AVIS = ("enrole", "ticket-consomme", "inconnu", "fermer")


class DemoMonde(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        recueillir_orphelins()

    def setUp(self):
        self.temporaire = tempfile.TemporaryDirectory()
        self.addCleanup(self.temporaire.cleanup)
        # L'observateur d'un autre, du même nom que celui de la démonstration : il doit survivre.
        self.temoin = subprocess.Popen(
            ["dbus-monitor", "--session", "type='signal',interface='fr.Norvane.Ormiane.Pavoix'"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.temoin.wait, 10)
        self.addCleanup(self.temoin.terminate)

    def lancer(self):
        return subprocess.Popen([DEMO, PAVOIX], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, start_new_session=True,
                                env=dict(os.environ, TMPDIR=self.temporaire.name))

    def attendre(self, p):
        try:
            return p.communicate(timeout=DELAI)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)  # le groupe que ce test a créé
            p.communicate()
            self.fail(f"scripts/demo-monde ne finit pas en {DELAI} s")

    def verifier_rien_ne_reste(self, erreur):
        restes = [e for e in enfants() if e[0] != self.temoin.pid]
        self.assertEqual(restes, [], "processus laissés par la démonstration\n" + erreur)
        self.assertIsNone(self.temoin.poll(), "l'observateur d'un autre a été arrêté")
        self.assertEqual(os.listdir(self.temporaire.name), [], "dossier temporaire laissé")

    def test_finit_seule_et_montre_les_avis(self):
        p = self.lancer()
        sortie, erreur = self.attendre(p)
        self.assertEqual(p.returncode, 0, erreur)
        self.assertEqual(sortie.count("  (statut "), 11, sortie)
        for avis in AVIS:
            self.assertIn(f'  [avis reçu] "fr.Norvane.Ormiane.Pavoix.{avis}"\n', sortie, erreur)
        self.assertNotIn("l'observateur des avis ne répond pas", erreur)
        self.verifier_rien_ne_reste(erreur)

    def test_interrompue_arrete_ce_qu_elle_a_lance(self):
        for signal_recu, statut in [(signal.SIGTERM, 143), (signal.SIGINT, 130)]:
            with self.subTest(signal=signal_recu.name):
                p = self.lancer()
                # L'observateur tourne dès que le premier verbe est montré.
                for ligne in p.stdout:
                    if ligne.startswith("$ pavoix enroler"):
                        break
                p.send_signal(signal_recu)
                _, erreur = self.attendre(p)
                self.assertEqual(p.returncode, statut, erreur)
                self.verifier_rien_ne_reste(erreur)


if __name__ == "__main__":
    unittest.main()
