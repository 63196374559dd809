"""Le verbe apercu de bout en bout, et les verbes qui répondent sans charger la carte."""
import os
import select
import stat
import struct
import subprocess
import tempfile
import threading
import time
import unittest

from outils import PAVOIX, TestPavoix, bibliotheques_chargees, pavoix

ETATS = ["succes", "echec", "motdepasse", "motdepassefaux", "ouverture", "code", "codesaisi",
         "codecomplet", "coderefuse", "verificationcode", "attente"]


def entete_png(chemin):
    """(largeur, hauteur) lues dans l'en-tête IHDR ; échoue si ce n'est pas un PNG."""
    with open(chemin, "rb") as f:
        debut = f.read(33)
    assert debut[:8] == b"\x89PNG\r\n\x1a\n", "signature PNG"
    assert debut[12:16] == b"IHDR", "IHDR en tête"
    return struct.unpack(">II", debut[16:24])


def fuseau_pour(heure, minute):
    """Un fuseau POSIX où il est maintenant heure:minute (à quelques secondes près)."""
    maintenant = time.time() % 86400
    cible = heure * 3600 + minute * 60 + 20
    decalage = int(maintenant - cible) % 86400  # heure locale = UTC - décalage
    return "PAV+%02d:%02d:%02d" % (decalage // 3600, decalage % 3600 // 60, decalage % 60)


class Apercu(TestPavoix):
    def setUp(self):
        self.dossier = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dossier.cleanup()

    def chemin(self, nom):
        return os.path.join(self.dossier.name, nom)

    def rendre(self, nom, *options, tz=None):
        env = {"TZ": tz or fuseau_pour(10, 0)}
        return pavoix("apercu", self.chemin(nom), *options, env=env)

    def lire(self, nom):
        with open(self.chemin(nom), "rb") as f:
            return f.read()

    def test_chaque_etat_donne_976_sur_1296(self):
        for etat in ETATS:
            with self.subTest(etat=etat):
                # Une extension quelconque, ou aucune : c'est quand même un PNG.
                self.verifier(self.rendre(etat, "--etat", etat, "--prenom", "Léa"), "OK", 0)
                self.assertEqual(entete_png(self.chemin(etat)), (976, 1296))

    def test_deux_rendus_identiques(self):
        for etat in ["attente", "ouverture", "codecomplet"]:
            with self.subTest(etat=etat):
                self.rendre("a.png", "--etat", etat, "--prenom", "Léa")
                self.rendre("b.png", "--etat", etat, "--prenom", "Léa")
                self.assertEqual(self.lire("a.png"), self.lire("b.png"))

    def test_noms_inconnus_donnent_l_attente(self):
        self.verifier(self.rendre("attente.png"), "OK", 0)  # sans --etat : attente
        attente = self.lire("attente.png")
        for nom in ["Succes", "", "verification", "attente", "inconnu", "succès"]:
            with self.subTest(nom=nom):
                self.verifier(self.rendre("x.png", "--etat", nom), "OK", 0)
                self.assertEqual(self.lire("x.png"), attente)
        self.rendre("code.png", "--etat", "code")
        self.assertNotEqual(self.lire("code.png"), attente)

    def test_salutation_selon_l_heure_locale(self):
        images = {}
        for heure, minute in [(17, 59), (18, 0), (0, 30)]:
            nom = "%02d%02d.png" % (heure, minute)
            self.verifier(self.rendre(nom, tz=fuseau_pour(heure, minute)), "OK", 0)
            images[(heure, minute)] = self.lire(nom)
        self.assertEqual(images[(17, 59)], images[(0, 30)])      # Bonjour
        self.assertNotEqual(images[(17, 59)], images[(18, 0)])   # Bonsoir

    def test_prenom_vide_ou_absent(self):
        self.rendre("sans.png")
        self.rendre("vide.png", "--prenom", "")
        self.rendre("lea.png", "--prenom", "Léa")
        self.assertEqual(self.lire("sans.png"), self.lire("vide.png"))
        self.assertNotEqual(self.lire("sans.png"), self.lire("lea.png"))

    def test_prenom_repare_et_sans_controles(self):
        # Le prénom dessiné est celui qui serait rangé : UTF-8 réparé, contrôles retirés, et
        # rien d'autre que le journal sur la sortie d'erreur.
        paires = [((b"L\xe9a",), ("L\ufffda",)), (("L\u00e9\x1ba\x07\r",), ("Léa",))]
        for brut, propre in paires:
            with self.subTest(brut=brut):
                r = self.rendre("brut.png", "--prenom", *brut)
                self.verifier(r, "OK", 0)
                self.assertEqual(len(r.journal), len(r.erreur.splitlines()), r.erreur)
                self.rendre("propre.png", "--prenom", *propre)
                self.assertEqual(self.lire("brut.png"), self.lire("propre.png"))

    def test_journal_du_code_complet(self):
        for etat, attendu in [("codecomplet", 1), ("codesaisi", 0), ("code", 0)]:
            with self.subTest(etat=etat):
                r = self.rendre("c.png", "--etat", etat)
                self.verifier(r, "OK", 0)
                self.assertEqual(r.journal.count("six chiffres saisis"), attendu, r.erreur)

    def test_erreurs(self):
        # Pas de chemin, ou une option en premier : commande.
        self.verifier(pavoix("apercu"), "ERREUR commande", 1)
        self.verifier(pavoix("apercu", "--prenom", "Léa", self.chemin("x.png")), "ERREUR commande", 1)
        self.verifier(pavoix("apercu", "--etat"), "ERREUR commande", 1)
        # Dossier absent : échec, et rien n'est écrit nulle part.
        absent = os.path.join(self.dossier.name, "absent", "x.png")
        self.verifier(pavoix("apercu", absent), "ERREUR apercu", 1)
        self.assertFalse(os.path.exists(os.path.dirname(absent)))
        self.assertEqual(os.listdir(self.dossier.name), [])

    def test_fichier_existant_remplace(self):
        with open(self.chemin("carte.png"), "wb") as f:
            f.write(b"ancien contenu")
        self.verifier(self.rendre("carte.png", "--etat", "succes"), "OK", 0)
        self.assertEqual(entete_png(self.chemin("carte.png")), (976, 1296))
        self.assertEqual(os.listdir(self.dossier.name), ["carte.png"])  # aucun temporaire

    def test_dossier_en_lecture_seule(self):
        if os.geteuid() == 0:
            self.skipTest("root écrit partout")
        os.chmod(self.dossier.name, 0o500)
        try:
            self.verifier(self.rendre("x.png"), "ERREUR apercu", 1)
        finally:
            os.chmod(self.dossier.name, 0o700)

    def test_lien_vers_la_sortie_comme_dev_stdout(self):
        # /dev/stdout est un lien vers /proc/self/fd/1 : le même lien, dans le dossier du test.
        # L'image passe par la sortie, suivie de la réponse ; le lien reste.
        os.symlink("/proc/self/fd/1", self.chemin("sortie"))
        p = subprocess.run([PAVOIX, "apercu", self.chemin("sortie")], capture_output=True, timeout=30,
                           env=dict(os.environ, TZ=fuseau_pour(10, 0)))
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertTrue(p.stdout.startswith(b"\x89PNG\r\n\x1a\n"))
        self.assertTrue(p.stdout.endswith(b"IEND\xaeB`\x82OK\n"))
        self.assertTrue(os.path.islink(self.chemin("sortie")))
        self.assertEqual(os.listdir(self.dossier.name), ["sortie"])

    def test_lien_suivi_et_mode_garde(self):
        os.mkdir(self.chemin("images"))
        vraie = self.chemin("images/vraie.png")
        with open(vraie, "wb") as f:
            f.write(b"ancien")
        os.chmod(vraie, 0o640)
        os.symlink("images/vraie.png", self.chemin("lien.png"))
        self.verifier(self.rendre("lien.png", "--etat", "code"), "OK", 0)
        self.assertTrue(os.path.islink(self.chemin("lien.png")))
        self.assertEqual(entete_png(vraie), (976, 1296))
        self.assertEqual(os.stat(vraie).st_mode & 0o7777, 0o640)
        self.assertEqual(sorted(os.listdir(self.chemin("images"))), ["vraie.png"])

    def test_tube_nomme_ecrit_a_travers(self):
        tube = self.chemin("tube")
        os.mkfifo(tube)
        lu = []
        # Le lecteur ouvert sans attendre : s'il n'y a pas d'écriture, il le voit au bout du délai.
        fd = os.open(tube, os.O_RDONLY | os.O_NONBLOCK)

        def lire():
            fin = time.monotonic() + 30
            while time.monotonic() < fin:
                prets, _, _ = select.select([fd], [], [], 1)
                if prets:
                    bloc = os.read(fd, 65536)
                    if not bloc and lu:
                        return
                    lu.append(bloc)
        lecteur = threading.Thread(target=lire)
        lecteur.start()
        try:
            self.verifier(self.rendre("tube"), "OK", 0)
        finally:
            lecteur.join()
            os.close(fd)
        image = b"".join(lu)
        self.assertTrue(image.startswith(b"\x89PNG\r\n\x1a\n"))
        self.assertTrue(image.endswith(b"IEND\xaeB`\x82"))
        self.assertTrue(stat.S_ISFIFO(os.lstat(tube).st_mode))

    def test_chemin_relatif(self):
        r = pavoix("apercu", "rel.png", "--etat", "succes", cwd=self.dossier.name)
        self.verifier(r, "OK", 0)
        self.assertEqual(entete_png(self.chemin("rel.png")), (976, 1296))


GRAPHIQUES = ["libgtk-3", "libgdk-3", "libcairo", "libpango", "libpangocairo", "libcanberra"]


class VerbesLegers(unittest.TestCase):
    def test_l_executable_ne_depend_pas_de_la_carte(self):
        ldd = subprocess.run(["ldd", PAVOIX], capture_output=True, text=True, check=True).stdout
        for nom in GRAPHIQUES:
            self.assertNotIn(nom, ldd)

    def test_les_verbes_qui_repondent_ne_chargent_pas_la_carte(self):
        for verbe in [("etat",), ("reglages",), ("inconnu",), ("apercu",)]:
            with self.subTest(verbe=verbe):
                charges = bibliotheques_chargees(*verbe)
                self.assertIn("calling init", charges)  # la trace a bien été écrite
                for nom in GRAPHIQUES + ["libpavoix-carte", "libpavoix-apercu"]:
                    self.assertNotIn(nom, charges)

    def test_apercu_charge_son_module_sans_gtk(self):
        with tempfile.TemporaryDirectory() as dossier:
            charges = bibliotheques_chargees("apercu", os.path.join(dossier, "x.png"))
        self.assertIn("libpavoix-apercu.so", charges)
        self.assertIn("libcairo", charges)
        self.assertIn("libpango", charges)
        # Les fenêtres restent dans libpavoix-carte.so : l'aperçu ne charge rien de GTK ni des sons.
        for nom in ["libpavoix-carte", "libgtk-3", "libgdk-3", "libcanberra"]:
            self.assertNotIn(nom, charges)


if __name__ == "__main__":
    unittest.main()
