"""tests/monde : rend le statut de la commande, retire son dossier et arrête tout ce qu'il a lancé,
que la commande réussisse, échoue, ou que le monde soit interrompu par un signal."""
import os
import signal
import subprocess
import tempfile
import time
import unittest

from outils import enfants, recueillir_orphelins

MONDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "monde")
DELAI = 60


def signaux_par_defaut():
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, signal.SIG_DFL)


class Monde(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        recueillir_orphelins()

    def setUp(self):
        dossier = tempfile.TemporaryDirectory()
        self.addCleanup(dossier.cleanup)
        self.tmp = os.path.join(dossier.name, "tmp")
        self.trace = os.path.join(dossier.name, "trace")
        os.mkdir(self.tmp)
        self.env = dict(os.environ, TMPDIR=self.tmp, TRACE=self.trace)

    def lancer(self, *arguments, env=None, **options):
        return subprocess.Popen([MONDE, *arguments], env=env or self.env, start_new_session=True,
                                preexec_fn=signaux_par_defaut, stderr=subprocess.PIPE, text=True,
                                **options)

    def finir(self, p, entree=None):
        try:
            _, erreur = p.communicate(entree, timeout=DELAI)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)  # le groupe que ce test a créé
            p.communicate()
            self.fail(f"tests/monde ne finit pas en {DELAI} s")
        return erreur

    def verifier_range(self, erreur):
        self.assertEqual(os.listdir(self.tmp), [], "dossier du monde laissé\n" + erreur)
        self.assertEqual(enfants(), [], "processus laissés par le monde\n" + erreur)

    def test_statut_de_la_commande(self):
        cas = [("exit 0", 0), ("exit 3", 3), ("kill -TERM $$", 143),
               # le monde est bien là pendant la commande
               ('[ "$HOME" = "$PAVOIX_MONDE/home" ] && gdbus wait --session --timeout 10 org.freedesktop.secrets', 0),
               ('read -r ligne && [ "$ligne" = entree ]', 0)]
        for commande, statut in cas:
            with self.subTest(commande=commande):
                p = self.lancer("sh", "-c", commande, stdin=subprocess.PIPE)
                erreur = self.finir(p, "entree\n")
                self.assertEqual(p.returncode, statut, erreur)
                self.verifier_range(erreur)

    def test_commande_introuvable(self):
        p = self.lancer(os.path.join(self.tmp, "absente"))
        erreur = self.finir(p)
        self.assertEqual(p.returncode, 127, erreur)
        self.verifier_range(erreur)

    def test_service_qui_ne_demarre_pas(self):
        # Un écran virtuel qui meurt aussitôt : le monde échoue, et range quand même.
        faux = os.path.join(os.path.dirname(self.trace), "bin")
        os.mkdir(faux)
        with open(os.path.join(faux, "Xvfb"), "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(faux, "Xvfb"), 0o755)
        env = dict(self.env, PATH=faux + os.pathsep + self.env["PATH"])
        p = self.lancer("--x", "true", env=env)
        erreur = self.finir(p)
        self.assertEqual(p.returncode, 1, erreur)
        self.assertIn("monde : Xvfb n'a pas démarré", erreur)
        self.verifier_range(erreur)

    def test_gestionnaire_de_fenetres(self):
        # Le gestionnaire et le panneau sont là pendant la commande, arrêtés après ; un nom
        # inconnu est refusé avant de rien lancer.
        pret = ('[ "$MONDE_WM" = openbox ] && xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
                ' && xdotool search --onlyvisible --class "^tint2$"')
        cas = [(["--wm", "openbox", "sh", "-c", pret], 0, ""),
               (["--wm", "inconnu", "true"], 2, "gestionnaire de fenêtres inconnu")]
        for arguments, statut, message in cas:
            with self.subTest(arguments=arguments[:2]):
                p = self.lancer(*arguments)
                erreur = self.finir(p)
                self.assertEqual(p.returncode, statut, erreur)
                self.assertIn(message, erreur)
                self.verifier_range(erreur)

    def test_interrompu(self):
        for recu in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=recu.name):
                if os.path.exists(self.trace):
                    os.remove(self.trace)
                # La commande note son numéro puis attend : elle doit recevoir SIGTERM du monde.
                p = self.lancer("sh", "-c", 'echo $$ > "$TRACE.tmp" && mv "$TRACE.tmp" "$TRACE" && exec sleep 300')
                fin = time.monotonic() + DELAI
                while not os.path.exists(self.trace) and p.poll() is None and time.monotonic() < fin:
                    time.sleep(0.05)
                self.assertTrue(os.path.exists(self.trace), "la commande n'a pas démarré")
                with open(self.trace, encoding="utf-8") as f:
                    commande = int(f.read())
                p.send_signal(recu)
                erreur = self.finir(p)
                self.assertEqual(p.returncode, 128 + recu, erreur)
                self.assertFalse(os.path.exists(f"/proc/{commande}"), "la commande tourne encore")
                self.verifier_range(erreur)


if __name__ == "__main__":
    unittest.main()
