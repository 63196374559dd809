"""Les pièces Linux de l'identification : lecture d'empreinte sur un fprintd factice (bus
système privé), mot de passe par PAM (pam_wrapper + pam_matrix), le modèle entier sur la
vraie boucle, et le verbe etat."""
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from fprintd_factice import BusSysteme, Fprintd
from outils import TestPavoix, pavoix

SONDE = os.path.join(os.environ.get("PAVOIX_BUILD", "build"), "tests", "sonde_identification")
PAM_WRAPPER = "/usr/lib/x86_64-linux-gnu/libpam_wrapper.so"
PAM_MATRIX = "/usr/lib/x86_64-linux-gnu/pam_wrapper/pam_matrix.so"
PAM_DENY = "/usr/lib/x86_64-linux-gnu/security/pam_deny.so"
UTILISATEUR = __import__("pwd").getpwuid(os.geteuid()).pw_name


def sonde(*arguments, env=None, entree=None, delai=40):
    p = subprocess.run([SONDE, *arguments], env=env, input=entree, capture_output=True, text=True,
                       timeout=delai)
    lignes = p.stdout.splitlines()
    return p, lignes


class AvecFprintd(unittest.TestCase):
    """Un bus système privé et un fprintd factice neuf pour chaque test."""

    def setUp(self):
        self.bus = BusSysteme().demarrer()
        self.addCleanup(self.bus.arreter)
        self.fprintd = Fprintd(self.bus).demarrer()
        self.addCleanup(self.fprintd.arreter)
        self.env = self.bus.environnement()

    def lecture(self, *options):
        p, lignes = sonde("lecture", *options, env=self.env)
        self.assertEqual(p.returncode, 0, p.stderr)
        return lignes[0]

    def assertLibere(self):
        etat = self.fprintd.etat()
        self.assertFalse(etat["pris"], "le lecteur est rendu")
        self.assertFalse(etat["verification"], "la vérification est arrêtée")


class LectureEmpreinte(AvecFprintd):
    def test_verdicts(self):
        cas = [
            ("reconnu", [("verify-match", True)], "reponse 1 0"),
            ("non reconnu", [("verify-no-match", True)], "reponse 0 -1"),
            ("doigt à reposer puis reconnu",
             [("verify-retry-scan", False), ("verify-swipe-too-short", False),
              ("verify-finger-not-centered", False), ("verify-match", True)], "reponse 1 0"),
            ("doigt à reposer puis refusé", [("verify-remove-and-retry", False), ("verify-no-match", True)],
             "reponse 0 -1"),
            ("lecteur déconnecté", [("verify-disconnected", True)], "reponse 0 -4"),
            ("erreur du lecteur", [("verify-unknown-error", True)], "reponse 0 -1000"),
        ]
        for nom, statuts, attendu in cas:
            with self.subTest(nom):
                arrets = len(self.fprintd.appels("VerifyStop"))
                self.fprintd.scenario(*statuts)
                self.assertEqual(self.lecture(), attendu)
                self.assertEqual(self.fprintd.appels("Claim")[-1], ("",))
                self.assertEqual(self.fprintd.appels("VerifyStart")[-1], ("any",))
                self.assertEqual(len(self.fprintd.appels("VerifyStop")), arrets + 1)
                self.assertLibere()

    def test_refus_avant_la_lecture(self):
        cas = [
            ("lecteur pris par un autre programme", {"pris_par_autre": True}, "reponse 0 -4", False),
            ("aucune empreinte enrôlée", {"doigts": []}, "reponse 0 -7", True),
            ("aucun lecteur", {"lecteur": False}, "reponse 0 -6", False),
        ]
        for nom, reglage, attendu, claim in cas:
            with self.subTest(nom):
                self.fprintd.regler(pris_par_autre=False, doigts=["right-index-finger"], lecteur=True)
                self.fprintd.regler(**reglage)
                avant = len(self.fprintd.appels("Release"))
                self.assertEqual(self.lecture(), attendu)
                # Un lecteur pris par nous est toujours rendu.
                self.assertEqual(len(self.fprintd.appels("Release")), avant + (1 if claim else 0))
                self.assertLibere()

    def test_invalider_pendant_l_attente_du_doigt(self):
        self.assertEqual(self.lecture("--invalider", "0.5"), "reponse 0 -9")
        self.assertEqual(len(self.fprintd.appels("VerifyStop")), 1)
        self.assertLibere()

    def test_invalider_pendant_la_prise_du_lecteur(self):
        self.fprintd.regler(retard_claim=1.0)
        self.assertEqual(self.lecture("--invalider", "0.3"), "reponse 0 -9")
        self.assertEqual(self.fprintd.appels("VerifyStart"), [])
        self.assertLibere()

    def test_service_qui_disparait_en_pleine_lecture(self):
        p = subprocess.Popen([SONDE, "lecture"], env=self.env, stdout=subprocess.PIPE, text=True)
        try:
            self.fprintd.attendre_appel("VerifyStart")
            self.fprintd.arreter()
            sortie, _ = p.communicate(timeout=20)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.assertEqual(sortie.splitlines()[0], "reponse 0 -4")

    def test_bus_systeme_qui_tombe_en_pleine_lecture(self):
        # Le processus ne doit pas mourir avec le bus : la lecture finit comme un capteur repris.
        p = subprocess.Popen([SONDE, "lecture"], env=self.env, stdout=subprocess.PIPE, text=True)
        try:
            self.fprintd.attendre_appel("VerifyStart")
            self.bus.arreter()
            sortie, _ = p.communicate(timeout=20)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.assertEqual(p.returncode, 0)
        self.assertEqual(sortie.splitlines()[0], "reponse 0 -4")

    def test_sans_service(self):
        self.fprintd.arreter()
        self.assertEqual(self.lecture(), "reponse 0 -6")

    def test_un_service_lent_ne_fige_pas_la_boucle(self):
        self.fprintd.regler(retard_claim=2.0)
        self.fprintd.scenario(("verify-match", True))
        p, lignes = sonde("lecture", env=self.env)
        self.assertEqual(lignes[0], "reponse 1 0")
        gel = int(lignes[1].split()[1])
        self.assertLess(gel, 1500, "la boucle a attendu fprintd")


class Disponibilite(AvecFprintd):
    def test_etat_et_peut_evaluer(self):
        cas = [
            ("empreinte enrôlée", {}, "biometrie 1 0", "OK biometrie"),
            ("aucune empreinte", {"doigts": []}, "biometrie 0 -7", "OK code"),
            ("aucun lecteur", {"lecteur": False}, "biometrie 0 -6", "OK code"),
        ]
        for nom, reglage, disponibilite, reponse in cas:
            with self.subTest(nom):
                self.fprintd.regler(doigts=["right-index-finger"], lecteur=True)
                self.fprintd.regler(**reglage)
                p, lignes = sonde("peut", env=self.env)
                self.assertEqual(lignes[0], disponibilite)
                r = pavoix("etat", env={"DBUS_SYSTEM_BUS_ADDRESS": self.bus.adresse})
                self.assertEqual(r.reponse, reponse, r.erreur)
                self.assertEqual(r.statut, 0)

    def test_etat_borne_quand_fprintd_ne_repond_plus(self):
        # Un service figé : etat répond tout de même, sans empreinte, en moins de 2 s.
        self.fprintd.regler(retard_liste=6.0)
        debut = time.monotonic()
        r = pavoix("etat", env={"DBUS_SYSTEM_BUS_ADDRESS": self.bus.adresse})
        duree = time.monotonic() - debut
        self.assertEqual(r.reponse, "OK code", r.erreur)
        self.assertLess(duree, 2.0)


class BusMuet:
    """Un bus système qui accepte les connexions et ne répond jamais (un dbus-daemon figé)."""

    def __init__(self):
        self.dossier = tempfile.mkdtemp(prefix="pavoix-bus-muet-")
        chemin = os.path.join(self.dossier, "system_bus_socket")
        self.adresse = "unix:path=" + chemin
        self.ecoute = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.ecoute.bind(chemin)
        self.ecoute.listen(16)
        self.ecoute.settimeout(0.1)
        self.clients = []
        self.fini = False
        self.fil = threading.Thread(target=self._accepter, daemon=True)
        self.fil.start()

    def _accepter(self):
        while not self.fini:
            try:
                client, _ = self.ecoute.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            self.clients.append(client)  # gardé ouvert, jamais lu ni écrit

    def arreter(self):
        self.fini = True
        self.fil.join(5)
        for client in self.clients:
            client.close()
        self.ecoute.close()
        shutil.rmtree(self.dossier, ignore_errors=True)


class AvecPam(unittest.TestCase):
    """pam_wrapper pour le seul processus testé, avec une passdb pam_matrix jetable."""

    def preparer_pam(self, passdb, service=True):
        self.dossier = tempfile.mkdtemp(prefix="pavoix-pam-")
        base = os.path.join(self.dossier, "passdb")
        with open(base, "w", encoding="utf-8") as f:
            f.write("".join(ligne + "\n" for ligne in passdb))
        services = os.path.join(self.dossier, "services")
        os.mkdir(services)
        if service:
            with open(os.path.join(services, "pavoix"), "w", encoding="utf-8") as f:
                f.write(f"auth required {PAM_MATRIX} passdb={base}\n"
                        f"account required {PAM_MATRIX} passdb={base}\n")
        with open(os.path.join(services, "other"), "w", encoding="utf-8") as f:
            f.write(f"auth required {PAM_DENY}\naccount required {PAM_DENY}\n")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", "--", self.dossier], check=False))
        env = dict(os.environ)
        env.update({"LD_PRELOAD": PAM_WRAPPER, "PAM_WRAPPER": "1", "PAM_WRAPPER_SERVICE_DIR": services})
        # Sous AddressSanitizer : la bibliothèque préchargée passe avant son moteur, qui
        # refuse RTLD_DEEPBIND (pam_wrapper sait s'en passer).
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        env["UID_WRAPPER_DISABLE_DEEPBIND"] = "1"
        return env


class MotDePasse(AvecPam):
    def test_verification(self):
        cas = [
            ("bon mot de passe", [f"{UTILISATEUR}:juste:pavoix"], True, "juste", "accepte"),
            ("mauvais mot de passe", [f"{UTILISATEUR}:juste:pavoix"], True, "faux", "refuse"),
            ("utilisateur absent de la base", ["quelquun:juste:pavoix"], True, "juste", "refuse"),
            ("autre service", [f"{UTILISATEUR}:juste:autre"], True, "juste", "refuse"),
            ("texte vide", [f"{UTILISATEUR}::pavoix"], True, "", "refuse"),
            ("sans fichier du service : other refuse", [f"{UTILISATEUR}:juste:pavoix"], False, "juste", "refuse"),
        ]
        for nom, passdb, service, texte, attendu in cas:
            with self.subTest(nom):
                env = self.preparer_pam(passdb, service)
                p, lignes = sonde("mot-de-passe", env=env, entree=texte + "\n")
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(lignes[0], attendu)
                if texte:
                    self.assertNotIn(texte, p.stderr, "le mot de passe n'est jamais écrit")


class ModeleEntier(AvecPam):
    """Le modèle sur la vraie boucle avec fprintd et PAM."""

    def setUp(self):
        self.bus = BusSysteme().demarrer()
        self.addCleanup(self.bus.arreter)

    def test_parcours(self):
        cas = [
            ("empreinte reconnue", ["right-index-finger"], [("verify-match", True)], None,
             "fin 1 ", ["fenêtre ouverte, Touch ID disponible", "empreinte reconnue dans la fenêtre"], "son reussite"),
            ("sans empreinte : mot de passe", [], [], "juste",
             "fin 1 ", ["fenêtre ouverte, Touch ID indisponible", "mot de passe de la session accepté"], "son reussite"),
            ("cinq mauvais mots de passe", [], [], "faux",
             "fin 0 refuse", ["fenêtre ouverte, Touch ID indisponible",
                              "mot de passe refusé, 4 essai(s) restant(s)",
                              "mot de passe refusé, 0 essai(s) restant(s)"], "son refus"),
            ("erreur du lecteur : mot de passe", ["right-index-finger"],
             [("verify-unknown-error", True)], "juste",
             "fin 1 ", ["lecture terminée sans succès, code -1000", "champ du mot de passe affiché",
                        "mot de passe de la session accepté"], "son reussite"),
        ]
        for nom, doigts, statuts, motDePasse, fin, journal, son in cas:
            with self.subTest(nom), Fprintd(self.bus, doigts=doigts) as fprintd:
                if statuts:
                    fprintd.scenario(*statuts)
                env = self.bus.environnement(self.preparer_pam([f"{UTILISATEUR}:juste:pavoix"]))
                env["PAVOIX_DELAI"] = "0.1"
                options = ["--mot-de-passe", motDePasse] if motDePasse else []
                p, lignes = sonde("modele", *options, env=env)
                self.assertIn(fin, lignes, p.stdout + p.stderr)
                self.assertIn(son, lignes)
                messages = [l.split(" s] ", 1)[1] for l in p.stderr.splitlines() if l.startswith("[Pavoix +")]
                for ligne in journal:
                    self.assertIn(ligne, messages)
                if motDePasse:
                    self.assertNotIn(motDePasse, p.stderr)
                self.assertFalse(fprintd.etat()["pris"])

    def test_delai_armement(self):
        # La première lecture part PAVOIX_DELAI secondes après le démarrage (0,6 s sinon).
        instants = {}
        for valeur in ["1.5", "abc"]:
            with self.subTest(valeur), Fprintd(self.bus) as fprintd:
                fprintd.scenario(("verify-match", True))
                env = self.bus.environnement()
                env["PAVOIX_DELAI"] = valeur
                p, lignes = sonde("modele", env=env)
                self.assertIn("fin 1 ", lignes, p.stderr)
                for ligne in p.stderr.splitlines():
                    if ligne.endswith("] empreinte reconnue dans la fenêtre"):
                        instants[valeur] = float(ligne.split("+", 1)[1].split(" s]", 1)[0])
        self.assertGreaterEqual(instants["1.5"], 1.5)
        self.assertGreaterEqual(instants["abc"], 0.6)
        self.assertLess(instants["abc"], instants["1.5"])


class BusSystemeFige(AvecPam):
    """La question à fprintd reste bornée quand le bus système lui-même ne répond plus."""

    def setUp(self):
        self.bus = BusMuet()
        self.addCleanup(self.bus.arreter)

    def test_peut_evaluer_et_etat_repondent_en_moins_de_2_s(self):
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.bus.adresse)
        debut = time.monotonic()
        p, lignes = sonde("peut", env=env, delai=20)
        self.assertEqual(lignes[0], "biometrie 0 -6", p.stderr)
        self.assertLess(time.monotonic() - debut, 2.0)
        debut = time.monotonic()
        r = pavoix("etat", env={"DBUS_SYSTEM_BUS_ADDRESS": self.bus.adresse}, delai=20)
        self.assertEqual(r.reponse, "OK code", r.erreur)
        self.assertEqual(r.statut, 0)
        self.assertLess(time.monotonic() - debut, 2.0)
        self.assertTrue(self.bus.clients, "le bus muet a bien été joint")

    def test_la_carte_ouvre_sur_le_mot_de_passe(self):
        env = self.preparer_pam([f"{UTILISATEUR}:juste:pavoix"])
        env["DBUS_SYSTEM_BUS_ADDRESS"] = self.bus.adresse
        p, lignes = sonde("modele", "--mot-de-passe", "juste", env=env, delai=20)
        self.assertIn("fin 1 ", lignes, p.stdout + p.stderr)
        instants = {}
        for ligne in p.stderr.splitlines():
            if ligne.startswith("[Pavoix +"):
                instant, message = ligne[len("[Pavoix +"):].split(" s] ", 1)
                instants.setdefault(message, float(instant))
        self.assertIn("fenêtre ouverte, Touch ID indisponible", instants)
        self.assertLess(instants["fenêtre ouverte, Touch ID indisponible"], 2.0)


class InstallationPam(unittest.TestCase):
    """Le service PAM installé : /etc/pam.d sous le préfixe /usr, jamais hors d'un préfixe d'essai."""

    BUILD = os.environ.get("PAVOIX_BUILD", "build")
    SOURCES = os.environ.get("PAVOIX_SOURCES", ".")

    def setUp(self):
        self.racine = tempfile.mkdtemp(prefix="pavoix-pam-installe-")
        self.addCleanup(shutil.rmtree, self.racine, True)
        with open(os.path.join(self.SOURCES, "resources", "pam.d", "pavoix"), encoding="utf-8") as f:
            self.service = f.read()

    def installer(self, *options):
        # DESTDIR : même un chemin absolu atterrit sous la racine jetable.
        destdir = os.path.join(self.racine, "destdir")
        env = dict(os.environ, DESTDIR=destdir)
        p = subprocess.run(["cmake", "--install", self.BUILD, *options], env=env, capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        fichiers = [os.path.join(d, n)[len(destdir):] for d, _, noms in os.walk(destdir) for n in noms]
        return destdir, fichiers, p.stdout

    def cache(self, build, cle):
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
            for ligne in f:
                if ligne.startswith(cle + ":"):
                    return ligne.rstrip("\n").split("=", 1)[1]
        return None

    def test_prefixe_d_essai(self):
        prefixe = os.path.join(self.racine, "prefixe")
        destdir, fichiers, _ = self.installer("--prefix", prefixe)
        dehors = [f for f in fichiers if not f.startswith(prefixe + "/")]
        self.assertEqual(dehors, [], "rien hors du préfixe d'essai")
        with open(destdir + os.path.join(prefixe, "etc", "pam.d", "pavoix"), encoding="utf-8") as f:
            self.assertEqual(f.read(), self.service)

    def test_prefixe_du_systeme(self):
        """Sous /usr (le paquet Debian, une installation du système), le service va dans /etc/pam.d."""
        destdir, fichiers, _ = self.installer("--prefix", "/usr")
        self.assertIn("/etc/pam.d/pavoix", fichiers)
        self.assertEqual([f for f in fichiers if "pam.d" in f], ["/etc/pam.d/pavoix"])
        with open(destdir + "/etc/pam.d/pavoix", encoding="utf-8") as f:
            self.assertEqual(f.read(), self.service)

    def test_prefixe_configure(self):
        dossier = self.cache(self.BUILD, "PAVOIX_DOSSIER_PAM")
        self.assertTrue(dossier)
        destdir, fichiers, sortie = self.installer()
        self.assertIn(os.path.join(dossier, "pavoix"), fichiers)
        if dossier != "/etc/pam.d":
            self.assertIn("PAM ne lit que /etc/pam.d", sortie)

    def test_dossier_par_defaut_selon_le_prefixe(self):
        cas = [("/usr", "/etc/pam.d"), ("/usr/local", "/usr/local/etc/pam.d"), ("/opt/pavoix", "/etc/opt/pavoix/pam.d")]
        build = os.path.join(self.racine, "configuration")
        for prefixe, attendu in cas:
            with self.subTest(prefixe):
                p = subprocess.run(["cmake", "-S", self.SOURCES, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
                                    "-DCMAKE_INSTALL_PREFIX=" + prefixe], capture_output=True, text=True)
                self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
                self.assertEqual(self.cache(build, "PAVOIX_DOSSIER_PAM"), attendu)


if __name__ == "__main__":
    unittest.main()
