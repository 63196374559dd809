"""FileMaker sur la vraie plateforme : entrées de bureau, copies en marche, démarrage fini,
démarrage caché, ouverture de la solution, arrêt et activation, avec le faux FileMaker."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from fauxfilemaker import (IDENTIFIANT, PYTHON, FIXTURE, FauxFileMaker, argument_exec, attendre,
                          ecrire_entree)
from outils import LIGNE_JOURNAL, BusSourd

PILOTE = os.path.join(os.environ.get("PAVOIX_BUILD", "build"), "fixtures", "pilote-filemaker")


class Reponse:
    def __init__(self, p, duree):
        self.statut = p.returncode
        self.lignes = p.stdout.decode().splitlines()
        self.erreur = p.stderr.decode()
        self.duree = duree

    @property
    def journal(self):
        return [m.group(2) for m in map(LIGNE_JOURNAL.match, self.erreur.splitlines()) if m]


def pilote(*arguments, delai=30, sans_bus=False, bus=None):
    env = dict(os.environ)
    if sans_bus:
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    if bus:
        env["DBUS_SESSION_BUS_ADDRESS"] = bus
    debut = time.monotonic()
    p = subprocess.run([PILOTE, *arguments], capture_output=True, timeout=delai, env=env)
    return Reponse(p, time.monotonic() - debut)


def lancees():
    return [int(l) for l in pilote("lancees").lignes]


class MondeFileMaker(unittest.TestCase):
    """Chaque test a ses dossiers de données : $XDG_DATA_HOME et deux dossiers système."""

    def setUp(self):
        self.racine = tempfile.mkdtemp(prefix="xdg-fm.")
        self.maison = os.path.join(self.racine, "maison")
        self.systemes = [os.path.join(self.racine, "s1"), os.path.join(self.racine, "s2")]
        self.anciens = {k: os.environ.get(k) for k in ("XDG_DATA_HOME", "XDG_DATA_DIRS")}
        os.environ["XDG_DATA_HOME"] = self.maison
        os.environ["XDG_DATA_DIRS"] = ":".join(self.systemes)
        self.faux = []
        self.autres = []

    def tearDown(self):
        for fm in self.faux:
            fm.arreter()
        for p in self.autres:
            p.kill()
            p.wait()
            if p.stdout:
                p.stdout.close()
        for k, v in self.anciens.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v
        shutil.rmtree(self.racine, ignore_errors=True)

    def installer(self, dossier=None, **options):
        fm = FauxFileMaker(dossier or self.maison, **options)
        self.faux.append(fm)
        return fm

    def attendre_evenement(self, fm, evenement, nombre=1, delai=30):
        self.assertTrue(attendre(lambda: len(fm.pids(evenement)) >= nombre, delai),
                        f"{evenement} attendu : {fm.evenements()}")


class Choix(MondeFileMaker):
    def test_version_la_plus_recente(self):
        cas = [
            ([("maison", "19.6.1"), ("s1", "20.0"), ("s2", "9.0")], "s1"),
            ([("maison", "20.0"), ("s1", "20.0")], "maison"),
            ([("s1", None), ("s2", "12.0")], "s2"),
            ([], None),
        ]
        dossiers = {"maison": self.maison, "s1": self.systemes[0], "s2": self.systemes[1]}
        for entrees, attendu in cas:
            with self.subTest(entrees=entrees):
                for d in dossiers.values():
                    shutil.rmtree(os.path.join(d, "applications"), ignore_errors=True)
                for dossier, version in entrees:
                    ecrire_entree(os.path.join(dossiers[dossier], "applications", IDENTIFIANT + ".desktop"),
                                  "/bin/true %u", version)
                r = pilote("choisir")
                if attendu is None:
                    self.assertEqual((r.statut, r.lignes), (1, []))
                else:
                    chemin = os.path.join(dossiers[attendu], "applications", IDENTIFIANT + ".desktop")
                    self.assertEqual((r.statut, r.lignes), (0, [chemin]), r.erreur)


class Marche(MondeFileMaker):
    def test_rien_ne_tourne(self):
        self.installer()
        for sans_bus in (False, True):
            attendus = {"lancees": [], "pret": ["non"], "quitter": [], "activer": []}
            for operation, lignes in attendus.items():
                r = pilote(operation, sans_bus=sans_bus)
                self.assertEqual((r.statut, r.lignes, r.journal), (0, lignes, []), (operation, sans_bus))
                self.assertLess(r.duree, 2.0)

    def test_bus_sourd(self):
        # Un bus qui accepte la connexion et ne répond jamais : comme sans bus, en un temps borné.
        self.installer()
        with BusSourd() as adresse:
            attendus = {"lancees": [], "pret": ["non"], "quitter": [], "activer": []}
            for operation, lignes in attendus.items():
                with self.subTest(operation):
                    r = pilote(operation, bus=adresse)
                    self.assertEqual((r.statut, r.lignes, r.journal), (0, lignes, []))
                    self.assertLess(r.duree, 3.0)

    def test_demarrage_cache_en_marche_puis_pret(self):
        fm = self.installer(delai=5.0)
        r = pilote("prelancer", "1", fm.entree)
        self.assertEqual((r.statut, r.lignes), (0, []))
        self.assertEqual(r.journal, ["FileMaker démarré caché"])
        self.assertLess(r.duree, 4.0, "le démarrage caché n'attend pas FileMaker")

        self.assertTrue(attendre(lambda: lancees()), "la copie démarre")
        self.attendre_evenement(fm, "demarrage")
        pid = fm.pids("demarrage")[0]
        vu_en_demarrage = vu_pret = False
        fin = time.monotonic() + 30
        while not vu_pret and time.monotonic() < fin:
            pret_avant = bool(fm.pids("pret"))
            reponse = pilote("pret").lignes
            # Le nom n'était pas encore demandé quand la réponse est venue : forcément « non ».
            # Entre la demande du nom et "pret", les deux réponses sont justes.
            demande_apres = bool(fm.pids("demande"))
            self.assertEqual(lancees(), [pid], "une seule copie, même une fois prête")
            if not demande_apres:
                self.assertEqual(reponse, ["non"], "en marche mais pas fini de démarrer")
                vu_en_demarrage = True
            if pret_avant:
                self.assertEqual(reponse, ["oui"])
                vu_pret = True
            time.sleep(0.1)
        self.assertTrue(vu_en_demarrage)
        self.assertTrue(vu_pret, fm.evenements())
        self.assertEqual(fm.adresses(), [], "un démarrage caché n'ouvre rien")

    def test_prelancer_sans_effet(self):
        fm = self.installer()
        for arguments in (("0", fm.entree), ("0",), ("1",)):
            r = pilote("prelancer", *arguments)
            self.assertEqual((r.statut, r.journal), (0, []), arguments)
        time.sleep(0.5)
        self.assertEqual((fm.evenements(), lancees()), ([], []))

    def test_les_enfants_de_filemaker_ne_comptent_pas(self):
        fm = self.installer(apres=["/bin/echo OK 123", "/bin/sleep 20"])
        pilote("ouvrir", fm.entree)
        self.assertTrue(attendre(lambda: fm.reponses()), "la solution joue ses commandes")
        self.assertEqual(fm.reponses()[0]["statut"], 0)
        self.assertEqual(fm.reponses()[0]["sortie"], "OK 123\n")
        pid = fm.pids("demarrage")[0]
        self.assertTrue(attendre(lambda: len(fm.processus()) == 2), "FileMaker et son sleep")
        self.assertEqual(lancees(), [pid])
        pilote("quitter")
        self.attendre_evenement(fm, "fin")
        self.assertTrue(attendre(lambda: lancees() == []))

    def test_une_autre_entree_n_est_pas_filemaker(self):
        autre = self.installer(nom="org.exemple.Autre", identifiant="org.exemple.Autre")
        pilote("ouvrir", autre.entree)
        self.attendre_evenement(autre, "pret")
        self.assertEqual(lancees(), [])
        self.assertEqual(pilote("pret").lignes, ["non"])

    def test_copie_lancee_par_un_script_intermediaire(self):
        # L'entrée lance un shell qui lance FileMaker comme enfant : la copie est le shell,
        # le nom est tenu pour elle par son enfant.
        fm = self.installer()
        commande = f"{PYTHON} {FIXTURE} --evenements {fm._trace('evenements')} --vie 60; true"
        ecrire_entree(fm.entree, " ".join(map(argument_exec, ["/bin/sh", "-c", commande])), "20.0")
        pilote("prelancer", "1", fm.entree)
        self.attendre_evenement(fm, "pret")
        copies = lancees()
        self.assertEqual(len(copies), 1)
        self.assertNotEqual(copies, fm.pids("pret"), "la copie est le shell")
        self.assertEqual(pilote("pret").lignes, ["oui"])
        pilote("quitter")
        self.attendre_evenement(fm, "fin")
        self.assertTrue(attendre(lambda: lancees() == [] and fm.processus() == []))

    def test_une_copie_d_une_autre_session_n_est_pas_la_notre(self):
        # Même utilisateur, même entrée, mais lancée dans une autre session (un autre bus de
        # session) : elle ne compte pas. Sans adresse dans son environnement, elle compte.
        fm = self.installer()
        notre = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        cas = [("unix:path=/tmp/une-autre-session/bus", False), (notre, True), (None, True)]
        for adresse, comptee in cas:
            with self.subTest(adresse=adresse):
                env = dict(os.environ, GIO_LAUNCHED_DESKTOP_FILE=fm.entree)
                env.pop("DBUS_SESSION_BUS_ADDRESS", None)
                if adresse:
                    env["DBUS_SESSION_BUS_ADDRESS"] = adresse
                # $$ est le pid du shell, que exec garde pour sleep.
                p = subprocess.Popen(["/bin/sh", "-c", "GIO_LAUNCHED_DESKTOP_FILE_PID=$$ exec sleep 60"], env=env)
                self.autres.append(p)
                self.assertTrue(attendre(lambda: "sleep" in open(f"/proc/{p.pid}/cmdline").read()))
                self.assertEqual(p.pid in lancees(), comptee)
                p.kill()
                p.wait()

    def test_le_proprietaire_du_nom_tourne(self):
        # Démarré hors du lanceur du bureau : il compte dès qu'il tient le nom.
        fm = self.installer()
        p = subprocess.Popen([PYTHON, FIXTURE, "--evenements", fm._trace("evenements"), "--vie", "60"])
        self.autres.append(p)
        self.attendre_evenement(fm, "pret")
        self.assertEqual(lancees(), [p.pid])
        self.assertEqual(pilote("pret").lignes, ["oui"])
        pilote("quitter")
        self.assertEqual(p.wait(timeout=10), 0)
        self.assertEqual(lancees(), [])


class Ouverture(MondeFileMaker):
    def test_l_adresse_arrive_une_fois(self):
        fm = self.installer(delai=0.5)
        adresse = pilote("adresse").lignes[0]
        self.assertRegex(adresse, r"^fmp://[A-Za-z0-9.:\[\]-]+/Ormiane$")

        r = pilote("ouvrir", fm.entree)
        self.assertEqual((r.statut, r.lignes, r.journal), (0, [], []))
        self.assertLess(r.duree, 2.0, "l'ouverture n'attend pas FileMaker")
        self.assertTrue(attendre(lambda: fm.adresses()), "adresse reçue")
        time.sleep(1.0)
        self.assertEqual(fm.adresses(), [adresse])
        pid = fm.pids("demarrage")[0]
        self.assertIn(pid, lancees(), "FileMaker survit au lanceur")

        # FileMaker en marche : la deuxième copie remet l'adresse à la première et s'en va.
        pilote("ouvrir", fm.entree)
        self.assertTrue(attendre(lambda: len(fm.adresses()) == 2))
        self.assertTrue(attendre(lambda: lancees() == [pid]))
        time.sleep(0.5)
        self.assertEqual(fm.adresses(), [adresse, adresse])

    def test_les_enfants_n_heritent_pas_de_sigpipe_ignore(self):
        # Le pilote ignore SIGPIPE comme pavoix ; une application lancée doit trouver la
        # disposition par défaut (sinon une écriture dans un tube fermé ne la tue plus).
        sortie = os.path.join(self.racine, "sigign")
        script = f"while read cle valeur; do [ \"$cle\" = SigIgn: ] && echo $valeur > {sortie}.t; done" \
                 f" < /proc/$$/status; mv {sortie}.t {sortie}"
        chemin = os.path.join(self.maison, "applications", IDENTIFIANT + ".desktop")
        for operation in (("ouvrir", chemin), ("prelancer", "1", chemin)):
            with self.subTest(operation[0]):
                if os.path.exists(sortie):
                    os.remove(sortie)
                ecrire_entree(chemin, " ".join(map(argument_exec, ["/bin/sh", "-c", script])) + " %u", "20.0")
                self.assertEqual(pilote(*operation).statut, 0)
                self.assertTrue(attendre(lambda: os.path.exists(sortie)), "la sonde a écrit")
                with open(sortie) as f:
                    ignores = int(f.read().strip(), 16)
                self.assertFalse(ignores & (1 << (signal.SIGPIPE - 1)), f"SigIgn {ignores:016x}")

    def test_entree_inutilisable(self):
        cas = [
            ("introuvable", "/nulle/part/filemaker %U"),
            ("illisible", None),
        ]
        for nom, exec_ in cas:
            with self.subTest(nom):
                chemin = os.path.join(self.maison, "applications", IDENTIFIANT + ".desktop")
                if exec_ is None:
                    os.makedirs(os.path.dirname(chemin), exist_ok=True)
                    with open(chemin, "w") as f:
                        f.write("pas un fichier de clés [[[\n")
                else:
                    ecrire_entree(chemin, exec_, "20.0")
                r = pilote("prelancer", "1", chemin)
                self.assertEqual((r.statut, r.journal), (0, ["FileMaker démarré caché"]))
                self.assertIn("gio: ", r.erreur)
                r = pilote("ouvrir", chemin)
                self.assertEqual((r.statut, r.journal), (0, []))
                self.assertIn("gio: ", r.erreur)


class ArretEtActivation(MondeFileMaker):
    def demarrer(self, **options):
        fm = self.installer(**options)
        pilote("prelancer", "1", fm.entree)
        self.attendre_evenement(fm, "pret")
        # Démarrée sans adresse, une GApplication s'active d'elle-même juste après avoir pris son
        # nom : cette activation-là passée, toute autre vient du lanceur.
        self.attendre_evenement(fm, "activation")
        return fm

    def test_quitter(self):
        fm = self.demarrer()
        pid = fm.pids("pret")[0]
        r = pilote("quitter")
        self.assertEqual((r.statut, r.journal), (0, []))
        self.attendre_evenement(fm, "fin")
        self.assertEqual(fm.pids("fin"), [pid], "une demande normale : FileMaker quitte proprement")
        self.assertTrue(attendre(lambda: lancees() == []))
        self.assertEqual(pilote("pret").lignes, ["non"])

    def test_quitter_pendant_le_demarrage(self):
        fm = self.installer(delai=30)
        pilote("prelancer", "1", fm.entree)
        self.assertTrue(attendre(lambda: lancees()))
        pilote("quitter")
        self.assertTrue(attendre(lambda: lancees() == []))
        self.assertEqual(fm.pids("pret"), [])

    def test_activer(self):
        fm = self.demarrer()
        avant = len(fm.pids("activation"))
        r = pilote("activer")
        self.assertEqual((r.statut, r.journal), (0, []))
        self.assertTrue(attendre(lambda: len(fm.pids("activation")) > avant), fm.evenements())
        time.sleep(0.3)
        self.assertEqual(len(fm.pids("activation")), avant + 1, "une seule activation")

    def test_activer_pendant_qu_elle_finit_de_demarrer(self):
        # Nom pris mais encore occupée : la demande attend son tour, elle n'est pas perdue.
        fm = self.installer(lente=2.0)
        pilote("prelancer", "1", fm.entree)
        self.attendre_evenement(fm, "pret")
        r = pilote("activer")
        self.assertEqual((r.statut, r.journal), (0, []))
        # Son activation de démarrage, puis celle du lanceur.
        self.attendre_evenement(fm, "activation", nombre=2)
        time.sleep(0.3)
        self.assertEqual(len(fm.pids("activation")), 2, fm.evenements())

    def test_activer_sans_interface(self):
        # Le nom est tenu par un processus qui n'exporte pas org.freedesktop.Application.
        p = subprocess.Popen([PYTHON, "-c", (
            "import sys\n"
            "from gi.repository import Gio, GLib\n"
            "b = Gio.bus_get_sync(Gio.BusType.SESSION)\n"
            f"b.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',"
            f" 'RequestName', GLib.Variant('(su)', ('{IDENTIFIANT}', 4)), None, 0, -1)\n"
            "print('pret', flush=True)\n"
            "GLib.MainLoop().run()\n")], stdout=subprocess.PIPE)
        self.autres.append(p)
        self.assertEqual(p.stdout.readline(), b"pret\n")
        self.assertEqual(lancees(), [p.pid])
        r = pilote("activer")
        self.assertEqual((r.statut, r.lignes, r.journal), (0, [], []))
        self.assertLess(r.duree, 2.0)
        self.assertIsNone(p.poll())


if __name__ == "__main__":
    unittest.main()
