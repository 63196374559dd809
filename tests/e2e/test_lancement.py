"""Le lancement sous Xvfb : FileMaker choisi, voile et carte, la solution jouée par le faux
FileMaker (ses commandes après chaque ouverture), la carte refermée par son signal ; l'ouverture
simple, la touche Alt, l'alerte sans FileMaker et l'essai du code.

Le faux FileMaker ne joue la solution qu'au feu vert du test (un fichier créé quand le journal
montre la carte en rideau) : une vraie solution met des secondes à s'ouvrir.
"""
import os
import re
import shlex
import signal
import subprocess
import tempfile
import time
import unittest

from compte_essai import MOT_DE_PASSE, UTILISATEUR, compte_essai
from ecran import PAVOIX, Carte, attendre, capture, fenetre, focus, geometrie, taper, touches
from fauxfilemaker import PYTHON, FauxFileMaker
from fprintd_factice import BusSysteme
from vrai_fprintd import VraiFprintd

SERVICE = "fr.Norvane.Ormiane.Pavoix"
ADRESSE = re.compile(r"^fmp://[^/]+/Ormiane$")
TITRE_ALERTE = "FileMaker Pro est introuvable"

# Une commande de la solution qui attend le feu vert du test (un fichier), 120 s au plus ; sur
# une ligne (la clé Exec d'une entrée de bureau).
ATTENDRE_FICHIER = "import os, sys, time; any(os.path.exists(sys.argv[1]) or time.sleep(0.05) for _ in range(2400))"


PILOTE = os.path.join(os.environ.get("PAVOIX_BUILD", "build"), "fixtures", "pilote-filemaker")


def filemaker_en_marche():
    """Les copies de FileMaker que le lanceur voit en marche (pilote-filemaker lancees)."""
    p = subprocess.run([PILOTE, "lancees"], capture_output=True, text=True, timeout=60)
    return p.stdout.split()


def fenetres(nom):
    """Les fenêtres visibles titrées `nom`."""
    p = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{nom}$"], capture_output=True, text=True)
    return p.stdout.split()


def part_du_refus(image, x, y, l, h):
    """La part des pixels de la fenêtre (x, y, l, h) d'une capture qui ont la teinte chaude de
    la carte après un refus (orbe, cases et titre rouges)."""
    p = subprocess.run(["convert", image, "-crop", f"{l}x{h}+{x}+{y}", "+repage", "-fx",
                        "(r > 0.8 && g < 0.65 && b < 0.55) ? 1 : 0", "-format", "%[fx:mean]", "info:"],
                       capture_output=True, text=True, check=True)
    return float(p.stdout)


def ticket():
    """La valeur du ticket dans le trousseau ("" quand il n'y en a pas)."""
    p = subprocess.run(["secret-tool", "lookup", "service", SERVICE, "account", "ticket"],
                       capture_output=True, text=True, timeout=60)
    return p.stdout.strip()


def zombies(parent):
    """Les fils zombies d'un processus."""
    trouves = []
    for nom in os.listdir("/proc"):
        if not nom.isdigit():
            continue
        try:
            with open(f"/proc/{nom}/stat") as f:
                champs = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if champs[0] == "Z" and int(champs[1]) == parent:
            trouves.append(int(nom))
    return trouves


class Lancement(unittest.TestCase):
    def setUp(self):
        self.dossier = tempfile.mkdtemp(prefix="pavoix-e2e-lancement-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", "--", self.dossier], check=False))
        self.pam = compte_essai(self.dossier)
        self.feu = os.path.join(self.dossier, "feu-vert")
        # Chaque cas part sans FileMaker en marche dans ce monde (le cas précédent a arrêté le sien).
        attendre(lambda: not filemaker_en_marche(), 120, pas=0.5, quoi="aucun FileMaker en marche")
        # Chaque cas part d'un trousseau sans jeton ni ticket.
        subprocess.run([PAVOIX, "oublier"], capture_output=True, timeout=60)
        subprocess.run(["secret-tool", "clear", "service", SERVICE, "account", "ticket"], timeout=60)

    def filemaker(self, *solution, feu=True):
        """Le faux FileMaker installé ; après chaque ouverture il joue `solution` (des listes
        d'arguments), au feu vert du test quand `feu`."""
        commandes = [shlex.join(c) for c in solution]
        if feu and commandes:
            commandes.insert(0, shlex.join([PYTHON, "-c", ATTENDRE_FICHIER, self.feu]))
        fm = FauxFileMaker(os.environ["XDG_DATA_HOME"], version="20.0", apres=commandes)
        self.addCleanup(fm.arreter)
        self.addCleanup(lambda: os.path.exists(fm.entree) and os.remove(fm.entree))
        return fm

    def feu_vert(self):
        open(self.feu, "w").close()

    def carte(self, *arguments, env=None):
        c = Carte(*arguments, env=env)
        self.addCleanup(c.arreter)
        return c

    def enroler(self):
        p = subprocess.run([PAVOIX, "enroler"], capture_output=True, text=True, timeout=60)
        self.assertTrue(p.stdout.startswith("OK "), p.stderr)
        return p.stdout.split()[1]

    def carte_au_clavier(self, c):
        """La carte visible et au clavier ; le journal dit pourquoi sinon."""
        try:
            carte = fenetre("Pavoix carte")
            attendre(lambda: focus() == carte, 60, quoi="le clavier sur la carte")
        except AssertionError as e:
            raise AssertionError(f"{e}\n{c.journal()}") from None
        return carte

    def verifier_ouverture(self, c, fm, jeton):
        """La solution a pris le ticket « ok » une fois et fermé la carte ; FileMaker devant."""
        statut, sortie, _ = c.finir(180)
        self.assertEqual((statut, sortie), (0, ""), c.journal())
        messages = c.messages()
        for ligne in ["identifié : fichier ouvert dans FileMaker, déjà démarré", "rideau du lanceur",
                      "ticket pris par Ormiane", "carte du lanceur refermée : signal d'Ormiane"]:
            self.assertIn(ligne, messages, c.journal())
        self.assertEqual(sum(m.startswith("carte du lanceur refermée") for m in messages), 1)
        adresses = fm.adresses()
        self.assertEqual(len(adresses), 1, adresses)
        self.assertRegex(adresses[0], ADRESSE)
        reponses = attendre(lambda: len(fm.reponses()) == 3 and fm.reponses(), 60, quoi="la solution jouée")
        prouver, fermer = reponses[1], reponses[2]
        self.assertEqual((prouver["statut"], prouver["sortie"]), (0, f"OK {jeton}\n"), prouver)
        self.assertIn("ticket « ok » du lanceur", prouver["erreur"])
        self.assertEqual((fermer["statut"], fermer["sortie"]), (0, "OK\n"))
        self.assertIn(ticket(), ("", "-"), "le ticket pris une fois")
        # Prélancée sans adresse, la copie s'est activée d'elle-même ; la seconde activation est
        # celle de la carte refermée.
        pid = fm.pids("pret")[0]
        attendre(lambda: fm.evenements().count(f"activation {pid}") == 2, 30, quoi="FileMaker amené devant")
        self.assertNotIn(jeton, c.journal())

    def test_ouverture_par_l_empreinte(self):
        bus = BusSysteme().demarrer()
        self.addCleanup(bus.arreter)
        fprintd = VraiFprintd(bus).demarrer()
        self.addCleanup(fprintd.arreter)
        fprintd.enroler(UTILISATEUR, "doigt-1")
        jeton = self.enroler()
        fm = self.filemaker([PAVOIX, "prouver"], [PAVOIX, "fermer"])
        c = self.carte(env=bus.environnement({**os.environ, "PAVOIX_DELAI": "0.1"}))
        self.carte_au_clavier(c)
        c.attendre_journal("fenêtre ouverte, Touch ID disponible")
        # Le doigt, posé jusqu'à ce que la lecture le prenne.
        fin = time.monotonic() + 60
        while "empreinte reconnue dans la fenêtre" not in c.messages() and c.processus.poll() is None:
            self.assertLess(time.monotonic(), fin, c.journal())
            try:
                fprintd.toucher("doigt-1", delai=2)
            except OSError:
                pass  # le lecteur est rendu : la lecture a fini
            time.sleep(0.5)
        c.attendre_journal("rideau du lanceur")
        self.assertEqual(fm.reponses(), [], "la solution attend son ouverture")
        self.feu_vert()
        self.verifier_ouverture(c, fm, jeton)

    def test_ouverture_par_le_mot_de_passe(self):
        jeton = self.enroler()
        fm = self.filemaker([PAVOIX, "prouver"], [PAVOIX, "fermer"])
        c = self.carte(env=self.pam)
        self.carte_au_clavier(c)
        c.attendre_journal("fenêtre ouverte, Touch ID indisponible")
        c.attendre_journal("FileMaker démarré caché")
        taper(MOT_DE_PASSE)
        touches("Return")
        c.attendre_journal("rideau du lanceur")
        self.feu_vert()
        self.verifier_ouverture(c, fm, jeton)
        self.assertNotIn(MOT_DE_PASSE, c.journal())
        # La vérification de mise à jour est partie (ce monde n'a pas d'adresse de flux).
        self.assertIn("mise à jour : pas d'adresse de flux, rien à vérifier", c.messages())

    def test_enrolement_accepte(self):
        fm = self.filemaker([PAVOIX, "code"], [PAVOIX, "enroler"], [PAVOIX, "fermer"], feu=False)
        c = self.carte(env={"PAVOIX_CODE": "482913"})
        cadre = geometrie(self.carte_au_clavier(c))
        c.attendre_journal("carte d'enrôlement ouverte")
        image = os.path.join(self.dossier, "code.png")
        capture(image)
        self.assertEqual(part_du_refus(image, *cadre), 0.0, "aucun refus sur la carte d'enrôlement")
        statut, sortie, _ = c.finir(180)
        self.assertEqual((statut, sortie), (0, ""), c.journal())
        messages = c.messages()
        for ligne in ["Mac sans jeton : carte d'enrôlement", "carte d'enrôlement ouverte",
                      "code saisi : fichier ouvert dans FileMaker, sous le voile", "ticket pris par Ormiane",
                      "Mac enrôlé", "carte du lanceur refermée : signal d'Ormiane"]:
            self.assertIn(ligne, messages, c.journal())
        self.assertRegex(fm.adresses()[0], ADRESSE)
        reponses = attendre(lambda: len(fm.reponses()) == 3 and fm.reponses(), 60, quoi="la solution jouée")
        self.assertEqual([r["sortie"] for r in reponses[:1]], ["OK 482913\n"])
        self.assertRegex(reponses[1]["sortie"], r"^OK [0-9a-f]{64}\n$")
        self.assertEqual(subprocess.run([PAVOIX, "empreinte"], capture_output=True, timeout=60).returncode, 0)
        self.assertNotIn("482913", c.journal(), "jamais les chiffres du code au journal")

    def test_enrolement_refuse_puis_annule(self):
        fm = self.filemaker([PAVOIX, "code"], [PAVOIX, "code-refuse"], feu=False)
        c = self.carte(env={"PAVOIX_CODE": "482913"})
        c.attendre_journal("code refusé par Ormiane", 120)
        # FileMaker quitté puis redémarré caché, la carte de nouveau sur le code.
        c.attendre_journal("FileMaker quitté", 120)
        attendre(lambda: len(fm.pids("pret")) == 2, 60, quoi="FileMaker redémarré")
        premier = fm.pids("pret")[0]
        self.assertIn(f"fin {premier}", fm.evenements())
        self.assertEqual(c.processus.poll(), None)
        carte = self.carte_au_clavier(c)
        # La carte montre le refus : la teinte chaude, absente de la carte d'enrôlement.
        image = os.path.join(self.dossier, "refus.png")

        def refus_montre():
            capture(image)
            return part_du_refus(image, *geometrie(carte)) > 0.001
        attendre(refus_montre, 30, pas=0.3, quoi="« Code refusé » sur la carte")
        taper("135")
        taper("790")
        c.attendre_journal("six chiffres saisis")
        touches("Escape")
        statut, sortie, _ = c.finir(120)
        self.assertEqual((statut, sortie), (1, ""), c.journal())
        self.assertRegex(fm.adresses()[0], ADRESSE)
        # Annulée, la carte demande au FileMaker prélancé de quitter.
        attendre(lambda: f"fin {fm.pids('pret')[-1]}" in fm.evenements(), 60, quoi="FileMaker prié de quitter")
        self.assertNotIn("482913", c.journal())

    def test_deux_lancements_une_carte(self):
        # Un double clic : deux lancements au même instant, une seule carte, un seul FileMaker
        # démarré caché ; le perdant ramène la carte devant et finit aussitôt, statut 0.
        self.enroler()
        fm = self.filemaker()
        cartes = [self.carte(env=self.pam), self.carte(env=self.pam)]
        perdant = attendre(lambda: next((c for c in cartes if c.processus.poll() is not None), None), 60,
                           quoi="un lancement fini")
        gagnant = cartes[1 - cartes.index(perdant)]
        statut, sortie, _ = perdant.finir(10)
        self.assertEqual((statut, sortie), (0, ""), perdant.journal())
        self.assertEqual(perdant.messages(), ["lancement déjà en cours : carte ramenée au premier plan"])
        self.carte_au_clavier(gagnant)
        gagnant.attendre_journal("FileMaker démarré caché")
        self.assertEqual(len(fenetres("Pavoix carte")), 1)
        # Un troisième, la carte déjà montrée : la demande de premier plan l'atteint.
        troisieme = self.carte(env=self.pam)
        self.assertEqual(troisieme.finir(60)[:2], (0, ""), troisieme.journal())
        gagnant.attendre_journal("second lancement : carte ramenée au premier plan")
        self.assertEqual(len(fenetres("Pavoix carte")), 1)
        self.assertEqual(len(fm.pids("demarrage")), 1, "un seul FileMaker démarré caché")
        self.assertEqual(fm.adresses(), [], "rien d'ouvert")
        self.assertEqual(gagnant.processus.poll(), None)
        touches("Escape")
        self.assertEqual(gagnant.finir(60)[:2], (1, ""), gagnant.journal())
        # La place est rendue : le lancement suivant montre sa carte.
        attendre(lambda: not filemaker_en_marche(), 60, quoi="FileMaker quitté")
        suivant = self.carte(env=self.pam)
        self.carte_au_clavier(suivant)
        touches("Escape")
        self.assertEqual(suivant.finir(60)[:2], (1, ""), suivant.journal())

    def test_solution_rapide(self):
        # La solution prend le ticket et ferme dès qu'elle est ouverte, avant que la carte soit
        # en rideau : la carte se referme sur son signal, pas 25 s plus tard.
        jeton = self.enroler()
        fm = self.filemaker([PAVOIX, "prouver"], [PAVOIX, "fermer"], feu=False)
        c = self.carte(env=self.pam)
        self.carte_au_clavier(c)
        c.attendre_journal("FileMaker démarré caché")
        taper(MOT_DE_PASSE)
        touches("Return")
        reponses = attendre(lambda: len(fm.reponses()) == 2 and fm.reponses(), 120, pas=0.02,
                            quoi="la solution jouée")
        ferme = time.monotonic()
        self.assertEqual(reponses[0]["sortie"], f"OK {jeton}\n")
        self.assertEqual(reponses[1]["sortie"], "OK\n")
        statut, sortie, _ = c.finir(60)
        # Une seconde sur une machine calme ; la borne large reste loin de la garde des 25 s.
        self.assertLess(time.monotonic() - ferme, 15)
        self.assertEqual((statut, sortie), (0, ""), c.journal())
        messages = c.messages()
        self.assertIn("ticket pris par Ormiane", messages)
        fermetures = [m for m in messages if m.startswith("carte du lanceur refermée")]
        self.assertEqual(fermetures, ["carte du lanceur refermée : signal d'Ormiane"], c.journal())

    def test_sigterm_comme_une_annulation(self):
        # Tué par SIGTERM pendant l'identification : le FileMaker prélancé est prié de quitter,
        # puis le statut d'une annulation ; le lancement suivant montre de nouveau sa carte.
        self.enroler()
        fm = self.filemaker()
        c = self.carte(env=self.pam)
        self.carte_au_clavier(c)
        attendre(lambda: fm.pids("pret"), 60, quoi="FileMaker prélancé prêt")
        pid = fm.pids("pret")[0]
        c.processus.send_signal(signal.SIGTERM)
        statut, sortie, _ = c.finir(60)
        self.assertEqual((statut, sortie), (1, ""), c.journal())
        self.assertIn("annulé : signal SIGTERM", c.messages())
        attendre(lambda: f"fin {pid}" in fm.evenements(), 60, quoi="FileMaker prié de quitter")
        attendre(lambda: not filemaker_en_marche(), 60, quoi="aucun FileMaker en marche")
        suivant = self.carte(env=self.pam)
        suivant.attendre_journal("fenêtre ouverte, Touch ID indisponible")
        self.assertNotIn("FileMaker déjà lancé : ouverture simple", suivant.messages())

    def test_ecran_perdu_comme_une_annulation(self):
        # Le serveur X de la carte s'arrête : même issue qu'une annulation. Un écran à part,
        # arrêté par son numéro, pour que les autres cas gardent celui du monde.
        self.enroler()
        fm = self.filemaker()
        lecture, ecriture = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(ecriture), "-screen", "0", "1024x768x24", "-nolisten",
                                 "tcp", "-noreset"], pass_fds=(ecriture,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(ecriture)
        self.addCleanup(lambda: xvfb.poll() is None and (xvfb.kill(), xvfb.wait()))
        with os.fdopen(lecture) as f:
            ecran = ":" + f.readline().strip()
        c = self.carte(env={**self.pam, "DISPLAY": ecran})
        c.attendre_journal("FileMaker démarré caché")
        attendre(lambda: len(fm.pids("pret")) == 1, 60, quoi="FileMaker prélancé prêt")
        pid = fm.pids("pret")[0]
        xvfb.terminate()
        xvfb.wait(60)
        statut, sortie, _ = c.finir(60)
        self.assertEqual((statut, sortie), (1, ""), c.journal())
        self.assertIn("annulé : écran perdu", c.messages())
        attendre(lambda: f"fin {pid}" in fm.evenements(), 60, quoi="FileMaker prié de quitter")

    def test_filemaker_deja_lance(self):
        fm = self.filemaker()
        subprocess.run(["gio", "launch", fm.entree], check=True, timeout=60)
        attendre(lambda: fm.pids("demarrage"), 60, quoi="FileMaker lancé")
        self.enroler()
        # Les bibliothèques chargées, écrites par le chargeur dans <prefixe>.<pid>.
        prefixe = os.path.join(self.dossier, "chargees")
        c = self.carte(env={"LD_DEBUG": "files", "LD_DEBUG_OUTPUT": prefixe})
        statut, sortie, _ = c.finir(120)
        self.assertEqual((statut, sortie), (0, ""), c.journal())
        self.assertEqual(c.messages(), ["FileMaker déjà lancé : ouverture simple"])
        attendre(lambda: fm.adresses(), 60, quoi="l'adresse remise")
        self.assertRegex(fm.adresses()[0], ADRESSE)
        self.assertEqual(ticket(), "")
        with open(f"{prefixe}.{c.processus.pid}", encoding="utf-8", errors="replace") as f:
            chargees = f.read()
        self.assertIn("libgio-2.0", chargees, "le chargeur a bien tout noté")
        for lourde in ("libpavoix-carte", "libgtk-3", "libpavoix-maj"):
            self.assertNotIn(lourde, chargees, "l'ouverture simple ne paie ni GTK ni la mise à jour")

    def test_touche_alt_tenue(self):
        jeton = self.enroler()
        fm = self.filemaker([PAVOIX, "prouver"], feu=False)
        subprocess.run(["xdotool", "keydown", "alt"], check=True)
        self.addCleanup(lambda: subprocess.run(["xdotool", "keyup", "alt"], check=False))
        c = self.carte()
        statut, sortie, _ = c.finir(120)
        subprocess.run(["xdotool", "keyup", "alt"], check=True)
        self.assertEqual((statut, sortie), (0, ""), c.journal())
        self.assertEqual(c.messages(), ["touche ⌥ tenue : page de connexion"])
        reponses = attendre(lambda: fm.reponses(), 60, quoi="la solution jouée")
        self.assertRegex(fm.adresses()[0], ADRESSE)
        # La solution trouve le ticket « refus » : sa page de connexion.
        self.assertEqual((reponses[0]["statut"], reponses[0]["sortie"]), (1, "ERREUR annule\n"))
        self.assertIn("ticket « refus » du lanceur", reponses[0]["erreur"])
        self.assertNotIn(jeton, c.journal())

    def test_alt_relachee_carte(self):
        # La même touche relâchée : la carte s'ouvre (la lecture de l'état n'est pas figée).
        self.enroler()
        self.filemaker()
        subprocess.run(["xdotool", "keydown", "alt", "keyup", "alt"], check=True)
        c = self.carte(env=self.pam)
        self.carte_au_clavier(c)
        touches("Escape")
        statut, sortie, _ = c.finir(120)
        self.assertEqual((statut, sortie), (1, ""), c.journal())
        self.assertNotIn("touche ⌥ tenue : page de connexion", c.messages())

    def test_sans_filemaker_alerte(self):
        c = self.carte("lancer")
        alerte = fenetre(TITRE_ALERTE)
        attendre(lambda: focus() == alerte, 60, quoi="le clavier sur l'alerte")
        # Au milieu de l'écran de 1440 × 900 pixels.
        x, y, l, h = geometrie(alerte)
        self.assertLessEqual(abs(x + l / 2 - 720), 2, (x, y, l, h))
        self.assertLessEqual(abs(y + h / 2 - 450), 2, (x, y, l, h))
        self.assertEqual(c.processus.poll(), None, "l'alerte attend")
        touches("Return")
        statut, sortie, _ = c.finir(60)
        self.assertEqual((statut, sortie), (1, ""), c.journal())

    def test_essai_code_refuse(self):
        c = self.carte("essai", "--code", env={"PAVOIX_CODE": "000000"})
        c.attendre_journal("code saisi (essai : rien ne s'ouvre)")
        c.attendre_journal("code refusé par Ormiane", 60)
        self.assertNotIn("FileMaker quitté", c.messages())
        self.carte_au_clavier(c)
        # Les verbes joués par l'essai sont récoltés : aucun zombie.
        attendre(lambda: not zombies(c.processus.pid), 30, quoi="les verbes récoltés")
        touches("Escape")
        statut, sortie, _ = c.finir(60)
        self.assertEqual((statut, sortie), (1, ""), c.journal())
        self.assertNotIn("000000", c.journal())

    def test_essai_code_accepte(self):
        c = self.carte("essai", "--duree", "90", "--code", env={"PAVOIX_CODE": "246810"})
        c.attendre_journal("code saisi (essai : rien ne s'ouvre)")
        statut, sortie, _ = c.finir(120)
        self.assertEqual((statut, sortie), (0, ""), c.journal())
        messages = c.messages()
        self.assertIn("ticket pris par Ormiane", messages)
        self.assertIn("carte du lanceur refermée : fin de l'essai", messages)
        self.assertFalse([m for m in messages if m.startswith("mise à jour")], "l'essai ne vérifie rien")
        self.assertNotIn("246810", c.journal())


if __name__ == "__main__":
    unittest.main(verbosity=2)
