"""Les parties de la démonstration jouées dans un monde privé : l'ouverture filmée
(scripts/demo-ouverture, sur l'écran virtuel d'un monde à elle) et le tour des verbes
(scripts/demo-monde). Chacune finit seule en un temps borné, montre ce qu'elle dit, et n'arrête
que ce qu'elle a lancé, interrompue ou non."""
import os
import re
import signal
import subprocess
import tempfile
import unittest

from outils import PAVOIX, enfants, recueillir_orphelins

SOURCES = os.environ.get("PAVOIX_SOURCES", ".")
DEMO = os.path.join(SOURCES, "scripts", "demo-monde")
MONDE = os.path.join(SOURCES, "tests", "monde")
OUVERTURE = os.path.join(SOURCES, "scripts", "demo-ouverture")
DELAI = 60  # chacune dure quelques secondes ; au-delà, elle ne finirait jamais
AVIS = ("enrole", "ticket-consomme", "inconnu", "fermer")
MOT_DE_PASSE = "Juste-7319"  # celui du compte d'essai de la démonstration
JOURNAL = ("fenêtre ouverte, Touch ID indisponible", "mot de passe de la session accepté",
           "identifié : fichier ouvert dans FileMaker, déjà démarré", "ticket pris par Ormiane",
           "carte du lanceur refermée : signal d'Ormiane")
ETAPES = ("1-voile-et-carte", "2-mot-de-passe", "3-succes", "4-ouverture", "5-session", "6-fermee")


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


def pixels(image, x, y):
    """(r, g, b) de 0 à 255 au point (x, y), pour chaque image du fichier (chaque image d'un GIF)."""
    texte = subprocess.run(["convert", image, "-coalesce", "-crop", f"1x1+{x}+{y}", "+repage", "-depth", "8",
                            "txt:-"], capture_output=True, text=True, check=True).stdout
    return [tuple(map(int, m.groups())) for m in re.finditer(r"^0,0: \((\d+),(\d+),(\d+)", texte, re.M)]


def tailles(image):
    texte = subprocess.run(["identify", "-format", "%w %h\n", image], capture_output=True, text=True,
                           check=True).stdout
    return [tuple(map(int, l.split())) for l in texte.splitlines()]


def differents(a, b, zone):
    """Vrai quand les deux images diffèrent dans la zone (largeur, hauteur, x, y) ."""
    l, h, x, y = zone
    p = subprocess.run(["compare", "-metric", "AE", "-fuzz", "5%", "-extract", f"{l}x{h}+{x}+{y}", a, b, "null:"],
                       capture_output=True, text=True)
    return float(p.stderr.split()[0]) > 200


sombre = lambda rgb: max(rgb) <= 80
clair = lambda rgb: min(rgb) >= 110
vert = lambda rgb: rgb[1] > 150 and rgb[0] < 120


class DemoOuverture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        recueillir_orphelins()

    def setUp(self):
        self.temporaire = tempfile.TemporaryDirectory()
        self.addCleanup(self.temporaire.cleanup)
        self.sortie = tempfile.TemporaryDirectory()
        self.addCleanup(self.sortie.cleanup)

    def lancer(self):
        return subprocess.Popen([MONDE, "--x", OUVERTURE, PAVOIX, self.sortie.name], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, start_new_session=True,
                                env=dict(os.environ, TMPDIR=self.temporaire.name))

    def attendre(self, p):
        try:
            return p.communicate(timeout=DELAI)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.communicate()
            self.fail(f"scripts/demo-ouverture ne finit pas en {DELAI} s")

    def verifier_rien_ne_reste(self, erreur):
        self.assertEqual(enfants(), [], "processus laissés par la démonstration\n" + erreur)
        self.assertEqual(os.listdir(self.temporaire.name), [], "dossier temporaire laissé")

    def fichier(self, nom):
        return os.path.join(self.sortie.name, nom)

    def test_l_ouverture_filmee_du_voile_a_la_fermeture(self):
        p = self.lancer()
        sortie, erreur = self.attendre(p)
        self.assertEqual(p.returncode, 0, sortie + erreur)
        self.verifier_rien_ne_reste(erreur)

        journal = [l for l in sortie.splitlines() if l.startswith("  │ [Pavoix +")]
        for message in JOURNAL:
            self.assertTrue(any(l.endswith("] " + message) for l in journal), f"« {message} » :\n{sortie}")
        self.assertFalse([l for l in journal if MOT_DE_PASSE in l], "mot de passe au journal")
        self.assertRegex(sortie, r"\nFileMaker a ouvert : \S+\n")
        self.assertIn("la solution : $ pavoix prouver → OK <jeton> (statut 0)\n", sortie)
        self.assertIn("la solution : $ pavoix fermer → OK (statut 0)\n", sortie)

        # Les images des étapes, à la taille de l'écran : voile et carte jusqu'à la fermeture,
        # puis le bureau seul ; chaque étape montre autre chose sur la carte que la précédente.
        images = [self.fichier(nom + ".png") for nom in ETAPES]
        for image in images:
            self.assertEqual(tailles(image), [(1440, 900)], image)
            voile, logo = pixels(image, 100, 100)[0], pixels(image, 640, 192)[0]
            if image is images[-1]:
                self.assertTrue(clair(voile) and not vert(logo), f"{image} : {voile} {logo}")
            else:
                self.assertTrue(sombre(voile) and vert(logo), f"{image} : {voile} {logo}")
        for avant, apres in zip(images, images[1:-1]):
            self.assertTrue(differents(avant, apres, (440, 600, 500, 120)), f"{avant} et {apres} pareilles")

        # Le film : réduit à 960 pixels de large, du bureau au bureau en passant par le voile.
        film = self.fichier("ouverture.gif")
        self.assertGreaterEqual(len(tailles(film)), 12)
        self.assertEqual(tailles(film)[0], (960, 600))
        fond = pixels(film, 66, 66)
        self.assertTrue(clair(fond[0]) and clair(fond[-1]), fond)
        self.assertGreaterEqual(sum(map(sombre, fond)), 8, fond)

    def test_interrompue_arrete_ce_qu_elle_a_lance(self):
        for signal_recu, statut in [(signal.SIGTERM, 143), (signal.SIGINT, 130)]:
            with self.subTest(signal=signal_recu.name):
                p = self.lancer()
                # Carte à l'écran, caméra et faux FileMaker en marche.
                for ligne in p.stdout:
                    if "▸ voile et carte" in ligne:
                        break
                p.send_signal(signal_recu)
                _, erreur = self.attendre(p)
                self.assertEqual(p.returncode, statut, erreur)
                self.verifier_rien_ne_reste(erreur)


if __name__ == "__main__":
    unittest.main()
