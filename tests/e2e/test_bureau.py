"""La carte sur de vrais gestionnaires de fenêtres (tests/monde --wm : openbox, mutter,
xfwm4, openbox+picom, avec le panneau tint2) : le clavier tenu par la carte (rien n'atteint
une fenêtre cachée sous le voile), le voile au-dessus du panneau et la carte au-dessus du
voile, un clic immobile qui ne retient rien, la présentation avec une vraie heure du serveur."""
import os
import subprocess
import tempfile
import time
import unittest

from compte_essai import compte_essai
from ecran import Carte, ClavierX, attendre, cadre, capture, empilement, fenetre, focus, geometrie, pixel, taper, touches

WM = os.environ.get("MONDE_WM", "")
# L'image de la racine (import) montre ce qui est à l'écran sous openbox, avec ou sans picom ;
# sous mutter et xfwm4 (leur compositeur sur Xvfb), elle ne le montre pas toujours.
ECRAN_LISIBLE = WM in ("openbox", "openbox+picom")
REFUS = "mot de passe refusé, {} essai(s) restant(s)"


def cliquer(x, y):
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)


def clients():
    """Les fenêtres gérées, dans l'ordre où elles ont été montrées (_NET_CLIENT_LIST)."""
    texte = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True, text=True, check=True).stdout
    return [int(v, 16) for v in texte.split("#", 1)[1].replace(",", " ").split()] if "#" in texte else []


class Cachee:
    """Une fenêtre sous le voile qui écrit dans un fichier chaque ligne reçue au clavier."""

    def __init__(self, dossier):
        self.fichier = os.path.join(dossier, "recu")
        open(self.fichier, "w", encoding="utf-8").close()
        self.processus = subprocess.Popen(["xterm", "-T", "Cachee", "-geometry", "100x30+40+40", "-e", "tee",
                                           self.fichier], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        self.id = fenetre("Cachee")

    def recu(self):
        with open(self.fichier, encoding="utf-8", errors="replace") as f:
            return f.read()

    def prendre_le_clavier(self):
        """Le clavier à elle, comme après un clic (le gestionnaire de fenêtres le lui donne)."""
        x, y, l, h = geometrie(self.id)
        cliquer(x + l // 2, y + h // 2)
        if focus() != self.id:
            subprocess.run(["xdotool", "windowfocus", "--sync", str(self.id)], check=True)

    def arreter(self):
        self.processus.kill()
        self.processus.wait()


class Bureau(unittest.TestCase):
    def setUp(self):
        self.dossier = tempfile.mkdtemp(prefix="pavoix-e2e-bureau-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", "--", self.dossier], check=False))
        self.pam = compte_essai(self.dossier)
        self.clavier = ClavierX()
        self.addCleanup(self.clavier.fermer)

    def carte(self, *arguments, env=None):
        c = Carte(*arguments, env=env)
        self.addCleanup(c.arreter)
        return c

    def cachee(self):
        h = Cachee(self.dossier)
        self.addCleanup(h.arreter)
        return h

    def carte_qui_tient_le_clavier(self, c):
        carte = fenetre("Pavoix carte")
        c.attendre_journal("fenêtre ouverte, Touch ID indisponible")
        attendre(self.clavier.tenu_ailleurs, 60, quoi="le clavier tenu par la carte")
        return carte

    def test_la_fenetre_cachee_ne_recoit_rien(self):
        cachee = self.cachee()
        cachee.prendre_le_clavier()
        # Lancée d'un menu : l'heure de son identifiant de démarrage précède le dernier clic.
        c = self.carte("essai", env={**self.pam, "DESKTOP_STARTUP_ID": f"pavoix-{os.getpid()}_TIME1"})
        carte = self.carte_qui_tient_le_clavier(c)
        if WM:
            # Présentée avec une vraie heure : le gestionnaire de fenêtres lui donne le focus.
            attendre(lambda: focus() == carte, 30, quoi="le focus sur la carte")
        # Alt+Tab, puis un mot de passe : il va à la carte.
        touches("alt+Tab")
        taper("Faux-4482")
        touches("Return")
        c.attendre_journal(REFUS.format(4))
        # Un clic sur le voile, au-dessus de la fenêtre cachée : la carte garde les touches.
        x, y, _, _ = geometrie(cachee.id)
        cliquer(x + 60, y + 60)
        taper("Faux-5193")
        touches("Return")
        c.attendre_journal(REFUS.format(3))
        touches("Escape")
        self.assertEqual(c.finir()[:2], (1, "ERREUR annule\n"), c.journal())
        self.assertFalse(self.clavier.tenu_ailleurs(), "le clavier rendu à la fin")
        # Un repère tapé dans la cachée après la carte : rien ne l'a précédé.
        cachee.prendre_le_clavier()
        taper("repere")
        touches("Return")
        attendre(lambda: "repere" in cachee.recu(), 30, quoi="le repère dans la fenêtre cachée")
        self.assertEqual(cachee.recu(), "repere\n")
        if WM:
            with open(os.path.join(os.environ["PAVOIX_MONDE"], "wm.log"), encoding="utf-8", errors="replace") as f:
                self.assertNotIn("timestamp of 0", f.read())

    def test_clavier_tenu_par_un_autre_programme(self):
        # Un autre programme tient le clavier : la carte réessaie, le dit une fois au journal,
        # puis le reprend quand on clique dessus une fois qu'il est libre.
        self.assertTrue(self.clavier.prendre())
        c = self.carte("essai", env=self.pam)
        carte = fenetre("Pavoix carte")
        c.attendre_journal("clavier tenu par un autre programme : la carte ne le reçoit pas")
        self.clavier.lacher()
        x, y, _, _ = geometrie(carte)
        cliquer(x + 60, y + 40)  # le fond de la carte
        attendre(self.clavier.tenu_ailleurs, 30, quoi="le clavier repris par la carte")
        touches("Escape")
        self.assertEqual(c.finir()[:2], (1, "ERREUR annule\n"), c.journal())
        self.assertEqual(sum("clavier tenu par un autre programme" in m for m in c.messages()), 1)

    def test_un_clic_immobile_ne_retient_rien(self):
        c = self.carte("essai", env=self.pam)
        carte = self.carte_qui_tient_le_clavier(c)
        x, y, _, _ = geometrie(carte)
        # Une tape sur le fond, sans bouger : aucun déplacement ne retient les touches, le
        # premier Échap annule.
        cliquer(x + 60, y + 40)
        touches("Escape")
        self.assertEqual(c.finir()[:2], (1, "ERREUR annule\n"), c.journal())

    def test_tiree_elle_se_deplace(self):
        c = self.carte("essai", env=self.pam)
        carte = self.carte_qui_tient_le_clavier(c)
        x, y, _, _ = geometrie(carte)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + 60), str(y + 40), "mousedown", "1", "sleep", "0.2",
                        "mousemove", str(x + 100), str(y + 80), "sleep", "0.2", "mousemove", str(x + 160),
                        str(y + 140), "sleep", "0.3", "mouseup", "1"], check=True)
        attendre(lambda: geometrie(carte)[:2] == (x + 100, y + 100), 30, quoi="la carte déplacée")
        # Le clavier toujours à elle.
        touches("Escape")
        self.assertEqual(c.finir()[:2], (1, "ERREUR annule\n"), c.journal())

    @unittest.skipUnless(WM, "sans gestionnaire de fenêtres ni panneau")
    def test_voile_sur_le_panneau_et_carte_sur_le_voile(self):
        subprocess.run(["xsetroot", "-solid", "#c8c8c8"], check=True)
        self.addCleanup(lambda: subprocess.run(["xsetroot", "-solid", "#000000"], check=False))
        panneau = int(subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "^tint2$"], capture_output=True,
                                     text=True, check=True).stdout.split()[0])
        c = self.carte("essai", env=self.pam)
        carte = self.carte_qui_tient_le_clavier(c)
        voile = fenetre("Pavoix voile")
        # Le voile montré le premier, la carte ensuite.
        ordre = clients()
        self.assertLess(ordre.index(voile), ordre.index(carte))

        image = os.path.join(self.dossier, "ecran.png")
        px, py, pl, ph = geometrie(panneau)
        vu = {}

        def pose():
            # Le voile posé (après son fondu et l'animation d'ouverture du gestionnaire) : le
            # panneau assombri comme le reste, les bords aussi sombres que le milieu.
            capture(image)
            vu["milieu"] = milieu = pixel(image, 100, 300)
            vu["panneau"] = pixel(image, px + 300, py + ph // 2)
            vu["bords"] = [pixel(image, *point) for point in [(0, 300), (720, 0), (1439, 300)]]
            return (max(milieu) <= 60 and max(vu["panneau"]) <= 60
                    and all(abs(a - b) <= 6 for bord in vu["bords"] for a, b in zip(bord, milieu)))
        if ECRAN_LISIBLE:
            try:
                attendre(pose, 30, pas=0.3, quoi="le voile posé partout")
            except AssertionError as e:
                raise AssertionError(f"{e} : {vu}") from None
        pile = [cadre(f) for f in (panneau, voile, carte)]
        ordre = empilement()
        self.assertLess(ordre.index(pile[0]), ordre.index(pile[1]), "le panneau sous le voile")
        self.assertLess(ordre.index(pile[1]), ordre.index(pile[2]), "la carte sur le voile")
        # Un clic sur le panneau, à travers le voile, ne le remonte pas au-dessus.
        cliquer(px + pl // 2, py + ph // 2)
        time.sleep(0.5)  # le temps au gestionnaire de le remonter, s'il le faisait
        ordre = empilement()
        self.assertLess(ordre.index(pile[0]), ordre.index(pile[1]), "le panneau sous le voile après un clic")
        self.assertLess(ordre.index(pile[1]), ordre.index(pile[2]), "la carte sur le voile après un clic")
        touches("Escape")
        self.assertEqual(c.finir()[:2], (1, "ERREUR annule\n"), c.journal())


if __name__ == "__main__":
    unittest.main(verbosity=2)
