"""La carte pour qui ne voit pas l'écran, n'a pas de souris ou tape sur un clavier français ou
allemand : l'arbre AT-SPI de chaque page (rôles, noms, états, actions), le mot de passe qui n'y
passe jamais, le refus annoncé, les boutons par leur action, la carte au clavier seul, les
touches mortes et le rang du haut en AZERTY. Le monde a son bus d'accessibilité (--a11y)."""
import os
import subprocess
import tempfile
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

from compte_essai import MOT_DE_PASSE, UTILISATEUR, compte_essai  # noqa: E402
from ecran import Carte, arreter_relais, capture, fenetre, focus, pixel, relais, taper, touches  # noqa: E402
from ecran import attendre as attendre_sans_bus  # noqa: E402
from fprintd_factice import BusSysteme  # noqa: E402
from vrai_fprintd import VraiFprintd  # noqa: E402

DIALOGUE = "Ormiane — vous identifier"
FAUX = "Faux-4482"


def pomper():
    """Les évènements AT-SPI arrivés, livrés aux écouteurs."""
    contexte = GLib.MainContext.default()
    while contexte.pending():
        contexte.iteration(False)


def attendre(condition, delai=60.0, quoi="une condition"):
    def avec_bus():
        pomper()
        try:
            return condition()
        except GLib.Error:
            return None  # un objet parti entre deux lectures : on relit
    return attendre_sans_bus(avec_bus, delai, quoi=quoi)


def turquoise(rvb):
    """Le turquoise de l'anneau de focus (31, 214, 209 à 0,9 sur le fond sombre)."""
    r, g, b = rvb
    return r < 110 and g > 150 and b > 150


def contraste_zone(image, x, y, l, h):
    """Le rapport de contraste du pixel le plus clair au plus sombre d'une zone d'une capture."""
    sortie = subprocess.run(["convert", image, "-crop", f"{l}x{h}+{x}+{y}", "+repage", "-fx",
                             "0.2126*(r<=0.04045?r/12.92:((r+0.055)/1.055)^2.4)"
                             "+0.7152*(g<=0.04045?g/12.92:((g+0.055)/1.055)^2.4)"
                             "+0.0722*(b<=0.04045?b/12.92:((b+0.055)/1.055)^2.4)",
                             "-format", "%[fx:minima] %[fx:maxima]", "info:"],
                            capture_output=True, text=True, check=True).stdout.split()
    sombre, clair = map(float, sortie)
    return (clair + 0.05) / (sombre + 0.05)


def etats(objet):
    return {pyatspi.stateToString(s) for s in objet.getState().getStates()}


def enfants(objet):
    return [objet.getChildAtIndex(i) for i in range(objet.childCount)]


def application(pid):
    for app in enfants(pyatspi.Registry.getDesktop(0)):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


class Ecouteur:
    """Tous les évènements d'objet du bus : (type, rôle, nom, texte, detail1)."""

    def __init__(self):
        self.vus = []
        pyatspi.Registry.registerEventListener(self.noter, "object:", "focus:")

    def noter(self, e):
        try:
            role, nom = e.source.getRoleName(), e.source.name
        except GLib.Error:
            role, nom = "", ""
        self.vus.append((e.type, role, nom, e.any_data if isinstance(e.any_data, str) else "", e.detail1))

    def fermer(self):
        pyatspi.Registry.deregisterEventListener(self.noter, "object:", "focus:")


class Accessibilite(unittest.TestCase):
    def setUp(self):
        self.dossier = tempfile.mkdtemp(prefix="pavoix-e2e-a11y-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", "--", self.dossier], check=False))
        self.pam = compte_essai(self.dossier)
        self.ecouteur = Ecouteur()
        self.addCleanup(self.ecouteur.fermer)
        self.addCleanup(arreter_relais)

    def carte(self, *arguments, env=None):
        c = Carte(*arguments, env=env)
        self.addCleanup(c.arreter)
        return c

    def dialogue(self, c, nom=DIALOGUE):
        """Le dialogue de la carte sur le bus, une fois sa page lue."""
        def trouver():
            app = application(c.processus.pid)
            for f in enfants(app) if app else []:
                if f.getRole() == pyatspi.ROLE_DIALOG and f.name == nom and f.childCount:
                    return f
            return None
        try:
            return attendre(trouver, quoi=f"le dialogue « {nom} »")
        except AssertionError as e:
            raise AssertionError(f"{e}\n{c.journal()}") from None

    def controle(self, dialogue, nom, delai=60.0):
        return attendre(lambda: next((o for o in enfants(dialogue) if o is not None and o.name == nom), None), delai,
                        quoi=f"le contrôle « {nom} »")

    def au_clavier(self):
        carte = fenetre("Pavoix carte")
        attendre(lambda: focus() == carte, quoi="le clavier sur la carte")

    def disposition(self, nom):
        subprocess.run(["setxkbmap", nom], check=True)
        self.addCleanup(lambda: subprocess.run(["setxkbmap", "us"], check=False))

    def fprintd(self):
        bus = BusSysteme().demarrer()
        self.addCleanup(bus.arreter)
        fp = VraiFprintd(bus).demarrer()
        self.addCleanup(fp.arreter)
        fp.enroler(UTILISATEUR, "doigt-1")
        return bus, fp

    def echec_de_l_empreinte(self, c, fp, dialogue):
        """Un autre doigt que celui enrôlé, jusqu'à la page d'échec."""
        fin = time.monotonic() + 60
        while "Empreinte non reconnue" not in [o.name for o in enfants(dialogue)]:
            self.assertLess(time.monotonic(), fin, c.journal())
            try:
                fp.toucher("doigt-2", delai=2)
            except OSError:
                pass
            pomper()
            time.sleep(0.3)

    def annonces(self):
        return [v[2] for v in self.ecouteur.vus
                if v[0] == "object:state-changed:showing" and v[1] == "notification" and v[4] == 1]

    # --- Ce qu'un lecteur d'écran lit

    def lire(self, dialogue):
        return [(o.getRoleName(), o.name) for o in enfants(dialogue)]

    def test_arbre_de_chaque_page(self):
        bus, fp = self.fprintd()
        pages = [
            # (arguments, environnement, contrôles attendus (rôle, nom) en plus du logo et du salut)
            (["essai"], self.pam,
             [("password text", "Mot de passe du poste"), ("push button", "Valider"),
              ("label", "Saisissez votre mot de passe"), ("push button", "Annuler"), ("notification", "")]),
            (["essai", "--code"], {},
             [("text", "Code d'enrôlement"), ("label", "Saisissez votre code d'enrôlement"),
              ("label", "Demandez-le à un dirigeant\u00a0: il vaut 15\u00a0minutes"),
              ("push button", "Enrôler ce poste"), ("push button", "J'ai un mot de passe"),
              ("push button", "Annuler"), ("notification", "")]),
            (["essai"], bus.environnement(dict(os.environ, PAVOIX_DELAI="30")),
             [("label", "Posez le doigt sur le lecteur"), ("label", "pour ouvrir votre session"),
              ("push button", "Utiliser le mot de passe"), ("push button", "Annuler"), ("notification", "")]),
        ]
        precedente = None
        for arguments, env, attendu in pages:
            with self.subTest(page=attendu[0][1]):
                if precedente:
                    precedente.arreter()  # même après un échec : une seule carte à l'écran
                c = precedente = self.carte(*arguments, env=env)
                d = self.dialogue(c)
                self.au_clavier()
                lu = attendre(lambda: self.lire(d)[2:] == attendu and self.lire(d), quoi="la page lue")
                self.assertEqual(lu[0], ("image", "Ormiane"))
                self.assertEqual(lu[1][0], "label")
                self.assertRegex(lu[1][1], r"^Bon(jour|soir)$")
                self.assertEqual(d.getRoleName(), "dialog")
                for o in enfants(d):
                    self.assertEqual(o.parent, d)
                    if o.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                        action = o.queryAction()
                        self.assertEqual((action.nActions, action.getName(0)), (1, "click"), o.name)
                        if "sensitive" in etats(o):
                            self.assertIn("focusable", etats(o), o.name)
                champ = enfants(d)[2]
                if champ.getRole() in (pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_TEXT):
                    # Le champ a le focus dès qu'il paraît.
                    attendre(lambda: "focused" in etats(champ), quoi="le champ au focus")
                    self.assertTrue({"editable", "focusable", "single line", "showing"} <= etats(champ))
                    self.assertEqual(champ.queryText().characterCount, 0)
                # Les boutons inactifs sont lus, mais inactifs.
                for o in enfants(d):
                    if o.name in ("Valider", "Enrôler ce poste"):
                        self.assertNotIn("sensitive", etats(o))
                # Le voile : rien sur quoi s'arrêter ; la carte, seul dialogue de l'application.
                app = application(c.processus.pid)
                roles = [f.getRoleName() for f in enfants(app)]
                self.assertEqual(roles.count("dialog"), 1, roles)
                self.assertLessEqual(set(roles), {"dialog", "redundant object"})
                touches("Escape")
                self.assertEqual(c.finir()[0], 1, c.journal())
                self.assertIn("annulé : bouton Annuler ou touche Échap", c.messages())

    def test_mot_de_passe_en_points_seulement_et_refus_annonce(self):
        # Tout le bus d'accessibilité pendant l'essai : jamais le mot de passe.
        adresse = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                                  "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                                 capture_output=True, text=True, check=True).stdout.strip()[2:-3]
        trace = open(os.path.join(self.dossier, "a11y"), "w+b")
        moniteur = subprocess.Popen(["dbus-monitor", "--address", adresse], stdout=trace, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (moniteur.kill(), moniteur.wait(), trace.close()))
        c = self.carte("essai", env=self.pam)
        d = self.dialogue(c)
        self.au_clavier()
        champ = self.controle(d, "Mot de passe du poste")
        attendre(lambda: "focused" in etats(champ), quoi="le champ au focus")
        taper(FAUX)
        points = "\u2022" * len(FAUX)
        attendre(lambda: champ.queryText().getText(0, -1) == points, quoi="des points dans le champ")
        valider = self.controle(d, "Valider")
        self.assertIn("sensitive", etats(valider))
        inseres = [v for v in self.ecouteur.vus if v[0] == "object:text-changed:insert" and v[1] == "password text"]
        self.assertEqual("".join(v[3] for v in inseres), points)
        self.assertTrue(any(v[0] == "object:text-caret-moved" for v in self.ecouteur.vus))
        touches("Return")
        c.attendre_journal("mot de passe refusé, 4 essai(s) restant(s)")
        attendre(lambda: "Mot de passe incorrect. Encore 4 essais" in self.annonces(), quoi="le refus annoncé")
        attendre(lambda: champ.queryText().characterCount == 0 and "focused" in etats(champ),
                 quoi="le champ vidé, au focus")
        taper(MOT_DE_PASSE)
        touches("Return")
        self.assertEqual(c.finir()[:2], (0, "OK\n"), c.journal())
        pomper()
        vu = "\n".join(map(str, self.ecouteur.vus))
        for secret in (FAUX, MOT_DE_PASSE):
            self.assertNotIn(secret, vu)
            self.assertNotIn(secret, c.journal())
        time.sleep(0.5)
        with open(trace.name, "rb") as f:
            bus = f.read()
        # Les événements passent toujours par le bus (les questions d'un lecteur d'écran peuvent
        # prendre une connexion directe) : les points insérés prouvent que le moniteur voyait le
        # texte du champ.
        self.assertIn("\u2022".encode(), bus, "le moniteur a bien vu passer le texte du champ")
        for secret in (FAUX, MOT_DE_PASSE):
            self.assertNotIn(secret.encode(), bus)

    def test_boutons_par_leurs_actions(self):
        bus, _ = self.fprintd()
        c = self.carte("essai", env=bus.environnement(dict(os.environ, PAVOIX_DELAI="30")))
        d = self.dialogue(c)
        self.controle(d, "Utiliser le mot de passe").queryAction().doAction(0)
        champ = self.controle(d, "Mot de passe du poste")
        self.assertEqual(champ.getRole(), pyatspi.ROLE_PASSWORD_TEXT)
        c.attendre_journal("champ du mot de passe affiché")
        self.controle(d, "Revenir à l'empreinte").queryAction().doAction(0)
        c.attendre_journal("retour à Touch ID")
        self.controle(d, "Utiliser le mot de passe")
        self.controle(d, "Annuler").queryAction().doAction(0)
        self.assertEqual(c.finir()[:2], (1, "ERREUR annule\n"), c.journal())
        self.assertIn("annulé : bouton Annuler ou touche Échap", c.messages())

    def test_clavier_seul_de_l_echec_de_l_empreinte_au_mot_de_passe(self):
        bus, fp = self.fprintd()
        c = self.carte("essai", env=bus.environnement(dict(os.environ, PAVOIX_DELAI="0.1", **self.pam)))
        d = self.dialogue(c)
        self.au_clavier()
        self.echec_de_l_empreinte(c, fp, d)
        attendre(lambda: any(a.startswith("Empreinte non reconnue") for a in self.annonces()),
                 quoi="l'échec annoncé")
        # Tab, Tab, Maj+Tab, Tab : « Mot de passe » au focus, son anneau turquoise à l'écran.
        mot_de_passe = self.controle(d, "Mot de passe")
        x, y, l, h = mot_de_passe.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        image = os.path.join(self.dossier, "anneau.png")
        capture(image)
        self.assertFalse(turquoise(pixel(image, x - 4, y + h // 2)), "pas d'anneau avant le clavier")
        touches("Tab", "Tab", "shift+Tab", "Tab")
        attendre(lambda: "focused" in etats(mot_de_passe), quoi="« Mot de passe » au focus")
        self.assertIn(("object:state-changed:focused", "push button", "Mot de passe", "", 1), self.ecouteur.vus)
        self.assertIn(("object:state-changed:focused", "push button", "Réessayer", "", 1), self.ecouteur.vus)

        def anneau():
            capture(image)
            return turquoise(pixel(image, x - 4, y + h // 2)) and turquoise(pixel(image, x + l // 2, y + h + 4))
        attendre(anneau, 30, quoi="l'anneau de focus autour de « Mot de passe »")
        # Espace le presse ; sur la page du mot de passe, Tab mène à « Revenir à l'empreinte »
        # (« Valider », éteint, n'est pas sur le chemin) qu'Entrée presse ; au clavier, la page
        # de l'empreinte met le focus sur son bouton.
        touches("space")
        champ = self.controle(d, "Mot de passe du poste")
        attendre(lambda: "focused" in etats(champ), quoi="le champ au focus")
        touches("Tab")
        revenir = self.controle(d, "Revenir à l'empreinte")
        attendre(lambda: "focused" in etats(revenir), quoi="« Revenir à l'empreinte » au focus")
        touches("Return")
        utiliser = self.controle(d, "Utiliser le mot de passe")
        attendre(lambda: "focused" in etats(utiliser), quoi="« Utiliser le mot de passe » au focus")
        touches("Return")
        champ = self.controle(d, "Mot de passe du poste")
        attendre(lambda: "focused" in etats(champ), quoi="le champ au focus")
        taper(MOT_DE_PASSE)
        touches("Return")
        self.assertEqual(c.finir()[:2], (0, "OK\n"), c.journal())
        self.assertIn("mot de passe de la session accepté", c.messages())

    def test_touche_morte_ni_perdue_ni_reportee(self):
        # « x ^ Entrée » soumet « x^ » (refusé) ; « e c u ^ Entrée » ensuite soumet « ecu^ », pas
        # « êcu^ » : rien de composé ne passe d'un essai au suivant.
        pam = compte_essai(self.dossier, "ecu^")
        for nom in ("fr", "de"):
            with self.subTest(disposition=nom):
                self.disposition(nom)
                c = self.carte("essai", env=pam)
                d = self.dialogue(c)
                self.au_clavier()
                champ = self.controle(d, "Mot de passe du poste")
                attendre(lambda: "focused" in etats(champ), quoi="le champ au focus")
                touches("x", "dead_circumflex", "Return")
                c.attendre_journal("mot de passe refusé, 4 essai(s) restant(s)")
                attendre(lambda: champ.queryText().characterCount == 0, quoi="le champ vidé")
                touches("e", "c", "u", "dead_circumflex", "Return")
                self.assertEqual(c.finir()[:2], (0, "OK\n"), c.journal())
                arreter_relais()

    def test_rang_du_haut_en_chiffres(self):
        cas = {
            # AZERTY : & é " sans Maj, une lettre ignorée, 4 avec Maj, ( sans, 6 avec Maj.
            "fr": ["ampersand", "eacute", "quotedbl", "a", "shift+apostrophe", "parenleft", "shift+minus"],
            # QWERTZ : 1 sans Maj, " § avec, une lettre ignorée, 4, % avec Maj, 6.
            "de": ["1", "quotedbl", "section", "a", "4", "percent", "6"],
        }
        for nom, frappe in cas.items():
            with self.subTest(disposition=nom):
                self.disposition(nom)
                c = self.carte("essai", "--code")
                d = self.dialogue(c)
                self.au_clavier()
                champ = self.controle(d, "Code d'enrôlement")
                attendre(lambda: "focused" in etats(champ), quoi="le champ du code au focus")
                touches(*frappe)
                attendre(lambda: champ.queryText().getText(0, -1) == "123456", 30, quoi="123456 dans le champ")
                enroler = self.controle(d, "Enrôler ce poste")
                attendre(lambda: "sensitive" in etats(enroler), quoi="« Enrôler ce poste » actif")
                touches("Escape")
                self.assertEqual(c.finir()[:2], (1, ""), c.journal())

    def test_code_refuse_et_etapes_de_l_ouverture_annonces(self):
        cas = [("000000", "Code refusé. Inconnu, expiré ou déjà utilisé"),
               ("246810", "Ouverture de votre session…")]
        for code, annonce in cas:
            with self.subTest(code=code):
                c = self.carte("essai", "--duree", "90", "--code", env={"PAVOIX_CODE": code})
                self.dialogue(c)
                try:
                    attendre(lambda: annonce in self.annonces(), 90, quoi=f"« {annonce} » annoncé")
                except AssertionError as e:
                    raise AssertionError(f"{e} ; annoncé : {self.annonces()}\n{c.journal()}") from None
                c.arreter()
                arreter_relais()

    def test_contraste_en_haut_contraste(self):
        # Le texte indicatif du champ vide contre le fond de sa capsule : 4,5:1 au moins sous un
        # thème à haut contraste ; la carte telle quelle sinon (moins de 4,5:1).
        for theme, lisible in (("HighContrast", True), ("HighContrastInverse", True), ("Adwaita", False)):
            with self.subTest(theme=theme):
                c = self.carte("essai", env=dict(self.pam, GTK_THEME=theme))
                d = self.dialogue(c)
                self.au_clavier()
                champ = self.controle(d, "Mot de passe du poste")
                x, y, l, h = champ.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                image = os.path.join(self.dossier, f"{theme}.png")
                # Le texte indicatif, entre le bord gauche de la capsule et la flèche.
                zone = (x + 20, y + 8, l - 80, h - 16)

                def rapport():
                    capture(image)
                    return contraste_zone(image, *zone)
                if lisible:
                    attendre(lambda: rapport() >= 4.5, 30, quoi=f"le texte indicatif à 4,5:1 sous {theme}")
                else:
                    # Le texte indicatif dessiné (à l'arrivée, son contraste ne fait que monter).
                    vu = attendre(lambda: (r := rapport()) >= 2.5 and r, 30, quoi="le texte indicatif dessiné")
                    time.sleep(1)
                    self.assertLess(max(vu, rapport()), 4.5)
                touches("Escape")
                c.finir()
                c.arreter()

    def test_alerte_nommee_en_francais(self):
        c = self.carte("lancer")
        titre = "FileMaker Pro est introuvable"

        def alerte():
            app = application(c.processus.pid)
            return next((f for f in enfants(app) if f.getRole() == pyatspi.ROLE_ALERT), None) if app else None
        a = attendre(alerte, quoi="l'alerte sur le bus")
        self.assertEqual(a.name, titre)
        alerte_x = fenetre(titre)
        attendre(lambda: focus() == alerte_x, quoi="le clavier sur l'alerte")
        touches("Return")
        self.assertEqual(c.finir(60)[:2], (1, ""), c.journal())


if __name__ == "__main__":
    unittest.main(verbosity=2)
