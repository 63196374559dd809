"""La carte à l'écran sous Xvfb : voile, carte, rideau relais, et les verbes prouver, essai et
rideau. Mot de passe par pam_wrapper + pam_matrix, clavier par xdotool (XTEST)."""
import os
import subprocess
import tempfile
import time
import unittest

from fprintd_factice import BusSysteme
from vrai_fprintd import VraiFprintd
from compte_essai import MOT_DE_PASSE, UTILISATEUR, compte_essai
from ecran import (PAVOIX, Carte, arreter_relais, attendre, capture, empilement, fenetre, focus, forme, geometrie, pixel,
                   relais, taper, touches)

FAUX = "Faux-4482"
FONDU = 0.28


class CarteEcran(unittest.TestCase):
    def setUp(self):
        self.dossier = tempfile.mkdtemp(prefix="pavoix-e2e-pam-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", "--", self.dossier], check=False))
        self.pam = compte_essai(self.dossier)
        self.addCleanup(arreter_relais)

    def carte(self, *arguments, env=None):
        c = Carte(*arguments, env=env)
        self.addCleanup(c.arreter)
        return c

    def carte_au_clavier(self, c):
        """La carte visible et au clavier ; rend son numéro X."""
        carte = fenetre("Pavoix carte")
        attendre(lambda: focus() == carte, 60, quoi="le clavier sur la carte")
        return carte

    def test_essai_mot_de_passe_faux_puis_juste(self):
        c = self.carte("essai", "--prenom", "Léa", env=self.pam)
        self.carte_au_clavier(c)
        c.attendre_journal("fenêtre ouverte, Touch ID indisponible")
        taper(FAUX)
        touches("Return")
        c.attendre_journal("mot de passe refusé, 4 essai(s) restant(s)")
        taper(MOT_DE_PASSE)
        touches("KP_Enter")
        statut, sortie, _ = c.finir()
        self.assertEqual((statut, sortie), (0, "OK\n"), c.journal())
        self.assertIn("mot de passe de la session accepté", c.messages())
        # Le relais : exactement ces arguments, et il reste après la réponse du premier.
        vivants = relais()
        self.assertEqual(list(vivants.values()), [["rideau", "--duree", "2.5", "--prenom", "Léa"]])
        for secret in (MOT_DE_PASSE, FAUX):
            self.assertNotIn(secret, c.journal())
        # Le relais finit seul après sa durée.
        pid = next(iter(vivants))
        attendre(lambda: pid not in relais(), 30, quoi="la fin du relais")

    def test_echap_annule(self):
        c = self.carte("essai", env=self.pam)
        self.carte_au_clavier(c)
        c.attendre_journal("fenêtre ouverte, Touch ID indisponible")
        taper("abc")
        touches("Tab", "Escape")
        statut, sortie, _ = c.finir()
        self.assertEqual((statut, sortie), (1, "ERREUR annule\n"), c.journal())
        self.assertEqual(relais(), {})

    def test_essai_duree(self):
        c = self.carte("essai", "--duree", "2", env=self.pam)
        statut, sortie, secondes = c.finir()
        self.assertEqual((statut, sortie), (1, "ERREUR annule\n"), c.journal())
        self.assertIn("fin de l'essai automatique", c.messages())
        self.assertGreaterEqual(secondes, 2 + FONDU)

    def test_rideau_duree(self):
        c = self.carte("rideau", "--duree", "1.5")
        statut, sortie, secondes = c.finir()
        self.assertEqual((statut, sortie), (0, ""), c.journal())
        self.assertGreaterEqual(secondes, 1.5 + FONDU)
        self.assertLess(secondes, 40)

    def test_rideau_ferme_par_la_solution(self):
        c = self.carte("rideau")
        fenetre("Pavoix carte")
        c.attendre_journal("rideau ouvert")
        fermer = subprocess.run([PAVOIX, "fermer"], capture_output=True, text=True, timeout=60)
        self.assertEqual(fermer.stdout, "OK\n")
        statut, sortie, secondes = c.finir()
        self.assertEqual((statut, sortie), (0, ""), c.journal())
        self.assertIn("rideau refermé par Ormiane", c.messages())
        self.assertLess(secondes, 50, "fermé bien avant ses 60 s")

    def enroler(self):
        p = subprocess.run([PAVOIX, "enroler"], capture_output=True, text=True, timeout=60)
        self.assertTrue(p.stdout.startswith("OK "), p.stderr)
        return p.stdout.split()[1]

    def test_prouver_mot_de_passe_puis_rideau_relais_ferme(self):
        # Tout ce qui passe sur le bus de session pendant l'essai : ni jeton ni mot de passe en clair.
        bus = open(os.path.join(tempfile.mkdtemp(prefix="pavoix-e2e-bus-"), "bus"), "w+b")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", "--", os.path.dirname(bus.name)], check=False))
        moniteur = subprocess.Popen(["dbus-monitor", "--session"], stdout=bus, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (moniteur.kill(), moniteur.wait(), bus.close()))
        jeton = self.enroler()
        c = self.carte("prouver", "--prenom", "Léa", env=self.pam)
        self.carte_au_clavier(c)
        c.attendre_journal("fenêtre ouverte, Touch ID indisponible")
        taper(MOT_DE_PASSE)
        touches("Return")
        statut, sortie, _ = c.finir()
        self.assertEqual((statut, sortie), (0, f"OK {jeton}\n"), c.journal())
        vivants = relais()
        self.assertEqual(list(vivants.values()), [["rideau", "--duree", "60.0", "--prenom", "Léa"]])
        # Le premier processus est parti, le rideau reste à l'écran.
        fenetre("Pavoix carte")
        self.assertNotIn(jeton, c.journal())
        self.assertNotIn(MOT_DE_PASSE, c.journal())
        fermer = subprocess.run([PAVOIX, "fermer"], capture_output=True, text=True, timeout=60)
        self.assertEqual(fermer.stdout, "OK\n")
        pid = next(iter(vivants))
        attendre(lambda: pid not in relais(), 30, quoi="le rideau relais fermé par fermer")
        with open(bus.name, "rb") as f:
            vu = f.read()
        self.assertIn(b"rideau-pret", vu, "le moniteur a bien vu passer les avis")
        self.assertNotIn(jeton.encode(), vu)
        self.assertNotIn(MOT_DE_PASSE.encode(), vu)

    def test_prouver_echap(self):
        self.enroler()
        c = self.carte("prouver", env=self.pam)
        self.carte_au_clavier(c)
        c.attendre_journal("fenêtre ouverte, Touch ID indisponible")
        touches("Escape")
        statut, sortie, _ = c.finir()
        self.assertEqual((statut, sortie), (1, "ERREUR annule\n"), c.journal())
        self.assertEqual(relais(), {})

    def test_prouver_par_l_empreinte_avec_le_vrai_fprintd(self):
        bus = BusSysteme().demarrer()
        self.addCleanup(bus.arreter)
        fprintd = VraiFprintd(bus).demarrer()
        self.addCleanup(fprintd.arreter)
        fprintd.enroler(UTILISATEUR, "doigt-1")
        jeton = self.enroler()
        c = self.carte("prouver", "--prenom", "Léa", env=bus.environnement({**os.environ, "PAVOIX_DELAI": "0.1"}))
        self.carte_au_clavier(c)
        c.attendre_journal("fenêtre ouverte, Touch ID disponible")
        # Le doigt, posé jusqu'à ce que la lecture le prenne.
        fin = time.monotonic() + 60
        while c.processus.poll() is None and time.monotonic() < fin:
            try:
                fprintd.toucher("doigt-1", delai=2)
            except OSError:
                pass  # le lecteur est rendu : la lecture a fini
            time.sleep(0.5)
        statut, sortie, _ = c.finir()
        self.assertEqual((statut, sortie), (0, f"OK {jeton}\n"), c.journal())
        self.assertIn("empreinte reconnue dans la fenêtre", c.messages())
        vivants = relais()
        self.assertEqual(list(vivants.values()), [["rideau", "--duree", "60.0", "--prenom", "Léa"]])
        fenetre("Pavoix carte")  # le rideau relais, le premier processus parti
        self.assertNotIn(jeton, c.journal())
        subprocess.run([PAVOIX, "fermer"], capture_output=True, timeout=60, check=True)
        pid = next(iter(vivants))
        attendre(lambda: pid not in relais(), 30, quoi="le rideau relais fermé par fermer")

    def test_fenetres_sur_le_serveur_x(self):
        # Un fond clair et uni : le voile doit l'assombrir sans le cacher tout à fait.
        subprocess.run(["xsetroot", "-solid", "#c8c8c8"], check=True)
        self.addCleanup(lambda: subprocess.run(["xsetroot", "-solid", "#000000"], check=False))
        c = self.carte("essai", env=self.pam)
        carte = self.carte_au_clavier(c)
        voile = fenetre("Pavoix voile")
        c.attendre_journal("fenêtre ouverte, Touch ID indisponible")
        e = int(os.environ.get("GDK_SCALE", "1"))
        self.assertEqual(geometrie(voile), (0, 0, 1440 * e, 900 * e))
        self.assertEqual(geometrie(carte), (500 * e, 120 * e, 440 * e, 600 * e))
        pile = empilement()
        self.assertLess(pile.index(voile), pile.index(carte), "la carte au-dessus du voile")
        # Sans compositeur, la carte est découpée à sa face (marge de 20 points).
        self.assertEqual(forme(carte), (20 * e, 20 * e, 400 * e, 560 * e))
        self.assertEqual(focus(), carte, "le voile ne prend jamais le clavier")

        image = os.path.join(c.dossier, "ecran.png")
        sonde = lambda x, y: pixel(image, x * e, y * e)  # en points

        def voile_pose():
            capture(image)
            verts = [sonde(*point) for point in [(720, 384), (640, 192)]]
            return max(sonde(100, 100)) <= 60 and all(g > 150 and r < 120 for r, g, _ in verts)
        # Le voile attend l'image de l'écran, puis fond en 0,35 s, et la carte arrive (à
        # l'échelle 2, dessinée aux pixels de l'écran) : sur une machine chargée, cela peut
        # prendre un moment.
        attendre(voile_pose, 60, pas=0.3, quoi="le voile assombri et la carte arrivée")
        # Le voile : le fond gris (200) assombri à 0,85, encore visible.
        for point in [(100, 100), (1300, 800)]:
            r, g, b = sonde(*point)
            self.assertTrue(10 <= r <= 60 and abs(r - g) < 8 and abs(g - b) < 8, f"voile en {point} : {(r, g, b)}")
        # Hors du coin arrondi de la face : le voile, jamais du noir.
        coin = sonde(500 + 20 + 2, 120 + 20 + 2)
        self.assertTrue(10 <= coin[0] <= 60, f"coin : {coin}")
        # Aucun joint au bord des carrés des coins de la face (50 points depuis (520, 140)) :
        # de part et d'autre, le fond change à peine.
        for x, y, dx, dy in [(570, 165, 1, 0), (545, 190, 0, 1)]:
            ligne = [pixel(image, x * e + i * dx, y * e + i * dy)[1] for i in range(-2, 2)]
            self.assertLessEqual(max(ligne) - min(ligne), 6, f"joint en {(x, y)} : {ligne}")
        # Le cadenas au centre de l'emblème, et le logo : vert-turquoise vif.
        for point in [(720, 384), (640, 192)]:
            r, g, b = sonde(*point)
            self.assertTrue(g > 150 and r < 120, f"vert en {point} : {(r, g, b)}")
        # Tirée par son fond, la carte se déplace.
        subprocess.run(["xdotool", "mousemove", str(560 * e), str(160 * e), "mousedown", "1", "sleep", "0.2",
                        "mousemove", str(600 * e), str(200 * e), "sleep", "0.2", "mousemove", str(660 * e),
                        str(260 * e), "sleep", "0.3", "mouseup", "1"], check=True)
        attendre(lambda: geometrie(carte)[:2] == (600 * e, 220 * e), 30, quoi="la carte déplacée")
        touches("Escape")
        self.assertEqual(c.finir()[:2], (1, "ERREUR annule\n"))

if __name__ == "__main__":
    unittest.main(verbosity=2)
