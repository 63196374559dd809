"""Mise à jour : les verbes version et maj sur une copie installée, avec un flux file: ou servi
en http sur la boucle locale, et une publication faite avec scripts/publier."""
import http.server
import io
import os
import shutil
import socket
import subprocess
import tarfile
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ET

from outils import Resultat, TestPavoix

BUILD = os.environ["PAVOIX_BUILD"]
PUBLIER = os.path.join(os.environ["PAVOIX_SOURCES"], "scripts", "publier")
MARQUE = b"\n-- publication d'essai --\n"
CHARGEANTES = ("libcurl", "libssl", "libcrypto", "libarchive")


def outil(*arguments):
    return subprocess.run(["/usr/bin/python3", PUBLIER, *arguments], check=True, capture_output=True,
                          text=True).stdout.strip()


def ecrire_info(prefixe, **valeurs):
    lignes = ["[Info]"] + [f"{cle}={valeur}" for cle, valeur in valeurs.items() if valeur is not None]
    with open(os.path.join(prefixe, "share", "pavoix", "Info"), "w", encoding="utf-8") as f:
        f.write("\n".join(lignes) + "\n")


def lire(chemin):
    with open(chemin, "rb") as f:
        return f.read()


class Site(http.server.SimpleHTTPRequestHandler):
    """Sert le dossier du site ; /redirige/N renvoie N fois, /ailleurs hors de la boucle
    locale, /muet ne répond jamais, /tronquee.tar.gz coupe l'archive en deux."""
    dossier = None

    def __init__(self, *a, **k):
        super().__init__(*a, directory=Site.dossier, **k)

    def log_message(self, *a):
        pass

    def rediriger(self, adresse):
        self.send_response(302)
        self.send_header("Location", adresse)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        if self.path.startswith("/redirige/"):
            n = int(self.path.split("/")[2])
            return self.rediriger(f"/redirige/{n - 1}" if n > 1 else "/a-jour.xml")
        if self.path == "/ailleurs":
            return self.rediriger("http://maj.exemple.invalid/a-jour.xml")
        if self.path == "/vers-fichier":
            return self.rediriger("file:///etc/hostname")
        if self.path.startswith("/vers/"):
            return self.rediriger("/" + self.path[len("/vers/"):])
        if self.path == "/enorme-sans-longueur":  # ni Content-Length ni fin avant 2 Mio
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            try:
                for _ in range(64):
                    self.wfile.write(b"<" * 32768)
            except OSError:
                pass
            self.close_connection = True
            return None
        if self.path == "/muet":
            time.sleep(40)
            return None
        return super().do_GET()


class Serveur(http.server.ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False


class MiseAJour(TestPavoix):
    @classmethod
    def setUpClass(cls):
        cls.racine = tempfile.mkdtemp(prefix="pavoix-maj-")
        cls.modele = os.path.join(cls.racine, "modele")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.modele], check=True, stdout=subprocess.DEVNULL)
        info = {}
        with open(os.path.join(cls.modele, "share", "pavoix", "Info"), encoding="utf-8") as f:
            for ligne in f:
                if "=" in ligne:
                    cle, valeur = ligne.strip().split("=", 1)
                    info[cle] = valeur
        cls.affichee, cls.build = info["CFBundleShortVersionString"], info["CFBundleVersion"]
        cls.nouvelle = str(int(cls.build) + 1)

        cls.cle = os.path.join(cls.racine, "cle.pem")
        cls.publique = outil("cle", cls.cle)
        cls.autre_cle = os.path.join(cls.racine, "autre.pem")
        outil("cle", cls.autre_cle)

        cls.site = os.path.join(cls.racine, "site")
        os.makedirs(cls.site)
        Site.dossier = cls.site
        cls.serveur = Serveur(("127.0.0.1", 0), Site)
        cls.port = cls.serveur.server_address[1]
        cls.fil = threading.Thread(target=cls.serveur.serve_forever, daemon=True)
        cls.fil.start()

        # La publication : la même installation, version 9.9.9 (build + 1), programme marqué.
        cls.publier_arbre("nouvelle.tar.gz", "9.9.9", cls.nouvelle, marque=True)
        # Une vieille publication, signée, que le flux annoncera comme nouvelle.
        cls.publier_arbre("ancienne.tar.gz", "0.9", "0")
        cls.pub_bonne = cls.publication("nouvelle.tar.gz", cls.cle)
        with open(os.path.join(cls.site, "nouvelle.tar.gz"), "rb") as f:
            archive = f.read()
        with open(os.path.join(cls.site, "tronquee.tar.gz"), "wb") as f:
            f.write(archive[: len(archive) // 2])

        cls.ecrire_flux("a-jour.xml", [cls.avec(cls.pub_bonne, version=cls.build, affichee=cls.affichee)])
        cls.ecrire_flux("plus-ancienne.xml", [cls.avec(cls.pub_bonne, version="0", affichee="0.9")])
        cls.ecrire_flux("nouvelle.xml", [cls.avec(cls.pub_bonne, version="0", affichee="0.9"), cls.pub_bonne])
        cls.ecrire_flux("mauvaise-signature.xml", [cls.publication("nouvelle.tar.gz", cls.autre_cle)])
        cls.ecrire_flux("tronquee.xml", [cls.avec(cls.pub_bonne, adresse="tronquee.tar.gz")])
        cls.ecrire_flux("archive-absente.xml", [cls.avec(cls.pub_bonne, adresse="absente.tar.gz")])
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            ferme = s.getsockname()[1]  # port libre, que personne n'écoute une fois fermé
        cls.ecrire_flux("archive-sans-serveur.xml",
                        [cls.avec(cls.pub_bonne, adresse=f"http://127.0.0.1:{ferme}/nouvelle.tar.gz")])
        ancienne = cls.publication("ancienne.tar.gz", cls.cle)
        cls.ecrire_flux("ancienne.xml", [cls.avec(ancienne, version=cls.nouvelle, affichee="9.9.9")])
        cls.ecrire_flux("archive-redirigee.xml", [cls.avec(cls.pub_bonne, adresse="vers/nouvelle.tar.gz")])
        # Signées, de la bonne version, mais avec un nom que l'installation garde pour elle.
        for nom in ("installation-maj", ".verrou-maj"):
            archive = "reserve" + nom + ".tar.gz"
            cls.publier_arbre(archive, "9.9.9", cls.nouvelle, plus=["lib/pavoix/" + nom])
            cls.ecrire_flux("reserve" + nom + ".xml", [cls.publication(archive, cls.cle)])
        with open(os.path.join(cls.site, "enorme.xml"), "wb") as f:  # servi avec sa longueur
            f.write(b"<flux>" + b" " * (1 << 20) + b"</flux>")
        with open(os.path.join(cls.site, "mal-forme.xml"), "w", encoding="utf-8") as f:
            f.write("<flux>\n  <publication version='2'\n</flux>\n")

    @classmethod
    def tearDownClass(cls):
        cls.serveur.shutdown()
        cls.serveur.server_close()
        shutil.rmtree(cls.racine, ignore_errors=True)

    @classmethod
    def publier_arbre(cls, nom, affichee, build, marque=False, plus=()):
        arbre = os.path.join(cls.racine, "arbre-" + nom)
        shutil.copytree(cls.modele, arbre, symlinks=True)
        # Comme une vraie publication : le même flux et la même clé que la version installée.
        ecrire_info(arbre, CFBundleShortVersionString=affichee, CFBundleVersion=build,
                    AdresseFlux=f"http://127.0.0.1:{cls.port}/nouvelle.xml", ClePubliqueMaj=cls.publique)
        if marque:  # des octets en fin d'ELF ne gênent pas son exécution
            with open(os.path.join(arbre, "bin", "pavoix"), "ab") as f:
                f.write(MARQUE)
        outil("archive", arbre, os.path.join(cls.site, nom))
        if plus:  # des entrées que l'outil de publication écarterait, ajoutées à la main
            chemin = os.path.join(cls.site, nom)
            with tarfile.open(chemin) as tar:
                membres = [(m, tar.extractfile(m).read()) for m in tar.getmembers()]
            with tarfile.open(chemin, "w:gz", format=tarfile.PAX_FORMAT) as tar:
                for membre, contenu in membres:
                    tar.addfile(membre, io.BytesIO(contenu))
                for relatif in plus:
                    info = tarfile.TarInfo(relatif)
                    info.size, info.mode = 2, 0o755
                    tar.addfile(info, io.BytesIO(b"x\n"))

    @classmethod
    def publication(cls, archive, cle):
        return outil("signer", cle, os.path.join(cls.site, archive), archive)

    @staticmethod
    def avec(publication, **attributs):
        element = ET.fromstring(publication)
        for cle, valeur in attributs.items():
            element.set(cle, valeur)
        return ET.tostring(element, encoding="unicode")

    @classmethod
    def ecrire_flux(cls, nom, publications):
        with open(os.path.join(cls.site, nom), "w", encoding="utf-8") as f:
            f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<flux>\n" + "\n".join(publications) + "\n</flux>\n")

    # --- une copie installée par essai

    def installer(self, flux=None, cle=True, **info):
        prefixe = tempfile.mkdtemp(prefix="prefixe-", dir=self.racine)
        shutil.rmtree(prefixe)
        shutil.copytree(self.modele, prefixe, symlinks=True)
        valeurs = {"CFBundleShortVersionString": self.affichee, "CFBundleVersion": self.build,
                   "AdresseFlux": flux, "ClePubliqueMaj": self.publique if cle else None}
        valeurs.update(info)
        ecrire_info(prefixe, **valeurs)
        return prefixe

    def http(self, chemin):
        return f"http://127.0.0.1:{self.port}/{chemin}"

    def pavoix(self, prefixe, *arguments, env=None, delai=60):
        environnement = dict(os.environ)
        environnement.update(env or {})
        debut = time.monotonic()
        p = subprocess.run([os.path.join(prefixe, "bin", "pavoix"), *arguments], env=environnement,
                           capture_output=True, timeout=delai)
        resultat = Resultat(p.returncode, p.stdout.decode("utf-8"), p.stderr.decode("utf-8"))
        resultat.duree = time.monotonic() - debut
        return resultat

    def preparations(self):
        dossier = os.path.join(os.environ["XDG_CACHE_HOME"], "fr.Norvane.Ormiane.Pavoix", "maj")
        return [n for n in os.listdir(dossier)] if os.path.isdir(dossier) else []

    def restes(self, prefixe):
        return [os.path.join(d, n) for d, _, noms in os.walk(prefixe) for n in noms
                if ".maj-nouveau" in n or n.startswith("installation-maj")]

    def verifier_intacte(self, prefixe):
        self.assertEqual(lire(os.path.join(prefixe, "bin", "pavoix")), lire(os.path.join(self.modele, "bin", "pavoix")))
        self.verifier(self.pavoix(prefixe, "version"), f"OK {self.affichee} ({self.build})", 0)
        self.assertEqual(self.restes(prefixe), [])
        self.assertEqual(self.preparations(), [], "rien de préparé")

    # --- les essais

    def test_version(self):
        cas = [
            ({}, f"OK {self.affichee} ({self.build})"),
            ({"CFBundleVersion": None}, f"OK {self.affichee} (?)"),
            ({"CFBundleShortVersionString": None, "CFBundleVersion": None}, "OK ? (?)"),
            # Les échappements du fichier (\r, \n, \t) ne coupent jamais la ligne de réponse.
            ({"CFBundleShortVersionString": None, "CFBundleVersion": r"1\r\nOK 9"}, "OK ? (1OK 9)"),
            ({"CFBundleShortVersionString": r"2.0\t\n", "CFBundleVersion": "7"}, "OK 2.0 (7)"),
        ]
        for info, attendu in cas:
            with self.subTest(info=info):
                self.verifier(self.pavoix(self.installer(**info), "version"), attendu, 0)
        prefixe = self.installer()
        os.remove(os.path.join(prefixe, "share", "pavoix", "Info"))
        self.verifier(self.pavoix(prefixe, "version"), "OK ? (?)", 0)

    def test_sans_adresse_de_flux(self):
        r = self.pavoix(self.installer(), "maj")
        self.verifier(r, "ERREUR flux-absent", 1)
        self.assertIn("mise à jour : pas d'adresse de flux, rien à vérifier", r.journal)
        self.assertGreaterEqual(r.duree, 0.45)
        self.assertLess(r.duree, 5.0)

    def test_a_jour(self):
        for flux in [self.http("a-jour.xml"), self.http("plus-ancienne.xml"),
                     "file://" + os.path.join(self.site, "a-jour.xml"), self.http("redirige/3")]:
            with self.subTest(flux=flux):
                prefixe = self.installer(flux)
                r = self.pavoix(prefixe, "maj")
                self.verifier(r, "OK a-jour", 0)
                self.assertIn("mise à jour : aucune, ce programme est le plus récent", r.journal)
                self.assertFalse(any("abandonnée" in ligne for ligne in r.journal), r.erreur)
                self.verifier_intacte(prefixe)

    def test_nouvelle_version_installee_en_quittant(self):
        texte = f"9.9.9 ({self.nouvelle})"
        for flux in [self.http("nouvelle.xml"), "file://" + os.path.join(self.site, "nouvelle.xml")]:
            with self.subTest(flux=flux):
                prefixe = self.installer(flux)
                r = self.pavoix(prefixe, "maj")
                self.verifier(r, "OK prete " + texte, 0)
                trouvee = f"mise à jour : version {texte} trouvée, téléchargement"
                prete = f"mise à jour : version {texte} prête, installée quand le lanceur quittera"
                self.assertIn(trouvee, r.journal)
                self.assertIn(prete, r.journal)
                self.assertLess(r.journal.index(trouvee), r.journal.index(prete))
                self.assertIn(f"mise à jour : version {texte} installée", r.journal)
                # Le nouveau programme est en place et répond avec sa version.
                self.assertTrue(lire(os.path.join(prefixe, "bin", "pavoix")).endswith(MARQUE))
                self.verifier(self.pavoix(prefixe, "version"), "OK " + texte, 0)
                self.assertEqual(self.restes(prefixe), [])
                self.assertEqual(self.preparations(), [])
                # Et la vérification suivante le trouve à jour.
                self.verifier(self.pavoix(prefixe, "maj"), "OK a-jour", 0)

    def test_archive_redirigee(self):
        prefixe = self.installer(self.http("archive-redirigee.xml"))
        texte = f"9.9.9 ({self.nouvelle})"
        r = self.pavoix(prefixe, "maj")
        self.verifier(r, "OK prete " + texte, 0)
        self.assertIn(f"mise à jour : version {texte} installée", r.journal)
        self.verifier(self.pavoix(prefixe, "version"), "OK " + texte, 0)
        self.assertEqual(self.restes(prefixe), [])

    def test_echecs_rien_installe(self):
        cas = [
            ("mauvaise-signature.xml", "ERREUR signature invalide"),
            ("tronquee.xml", "ERREUR archive tronquée"),
            ("reserveinstallation-maj.xml", "ERREUR archive refusée (entrée « lib/pavoix/installation-maj »)"),
            ("reserve.verrou-maj.xml", "ERREUR archive refusée (entrée « lib/pavoix/.verrou-maj »)"),
            ("ancienne.xml", f"ERREUR archive de la version 0.9 (0), pas 9.9.9 ({self.nouvelle})"),
            ("mal-forme.xml", "ERREUR flux illisible (XML mal formé, ligne 3)"),
            ("absent.xml", "ERREUR flux injoignable (réponse HTTP 404)"),
            ("redirige/9", "ERREUR flux injoignable (trop de redirections)"),
            ("ailleurs", "ERREUR flux injoignable (adresse refusée (http: hors de la boucle locale))"),
            ("vers-fichier", "ERREUR flux injoignable (adresse refusée (file: non permis ici))"),
            ("enorme.xml", "ERREUR flux trop long"),
            ("enorme-sans-longueur", "ERREUR flux trop long"),
        ]
        for flux, reponse in cas:
            with self.subTest(flux=flux):
                prefixe = self.installer(self.http(flux))
                r = self.pavoix(prefixe, "maj")
                self.verifier(r, reponse, 1)
                self.assertIn("mise à jour : abandonnée (" + reponse[len("ERREUR "):] + ")", r.journal)
                self.verifier_intacte(prefixe)

    def test_echec_du_telechargement_dit_une_seule_fois(self):
        cas = [("file://" + os.path.join(self.site, "archive-absente.xml"), "archive injoignable (fichier introuvable)"),
               (self.http("archive-sans-serveur.xml"), "archive injoignable (connexion impossible)"),
               (self.http("tronquee.xml"), "archive tronquée")]
        for flux, description in cas:
            with self.subTest(flux=flux):
                r = self.pavoix(self.installer(flux), "maj")
                self.verifier(r, "ERREUR " + description, 1)
                lignes = [ligne for ligne in r.journal if "échoué" in ligne or "abandonnée" in ligne]
                self.assertEqual(lignes, ["mise à jour : téléchargement échoué (" + description + ")",
                                          "mise à jour : abandonnée (" + description + ")"], r.erreur)
                self.assertEqual(self.preparations(), [])

    def test_serveur_injoignable_ou_muet(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            ferme = s.getsockname()[1]  # port libre, que personne n'écoute une fois fermé
        cas = [(f"http://127.0.0.1:{ferme}/flux.xml", "ERREUR flux injoignable (connexion impossible)"),
               (self.http("muet"), "ERREUR flux injoignable (délai dépassé)")]
        for flux, reponse in cas:
            with self.subTest(flux=flux):
                prefixe = self.installer(flux)
                r = self.pavoix(prefixe, "maj", delai=60)
                self.verifier(r, reponse, 1)
                self.assertLess(r.duree, 40.0, "jamais de blocage")
                self.verifier_intacte(prefixe)

    def test_demarrage_impossible(self):
        sans_module = self.installer(self.http("nouvelle.xml"))
        os.remove(os.path.join(sans_module, "lib", "pavoix", "libpavoix-maj.so"))
        cas = [
            (sans_module, "module libpavoix-maj.so introuvable"),
            (self.installer(self.http("nouvelle.xml"), cle=False), "pas de clé publique"),
            (self.installer(self.http("nouvelle.xml"), ClePubliqueMaj="abc"), "clé publique illisible"),
            (self.installer("http://maj.exemple.invalid/flux.xml"),
             "adresse de flux refusée (http: hors de la boucle locale)"),
            (self.installer(""), "pas d'adresse de flux"),  # clé présente, valeur vide
        ]
        for prefixe, raison in cas:
            with self.subTest(raison=raison):
                r = self.pavoix(prefixe, "maj")
                self.verifier(r, "ERREUR demarrage", 1)
                self.assertIn(f"mise à jour : libpavoix-maj n'a pas démarré ({raison})", r.journal)

    def test_installation_impossible_ancien_programme_garde(self):
        # Un dossier à la place d'un fichier à remplacer : vrai même pour root, refusé avant
        # qu'un seul fichier ne change.
        prefixe = self.installer(self.http("nouvelle.xml"))
        obstacle = os.path.join(prefixe, "lib", "pavoix", "libpavoix-carte.so")
        os.remove(obstacle)
        os.makedirs(os.path.join(obstacle, "plein"))
        r = self.pavoix(prefixe, "maj")
        self.verifier(r, f"OK prete 9.9.9 ({self.nouvelle})", 0)
        self.assertTrue(any(ligne.startswith(f"mise à jour : version 9.9.9 ({self.nouvelle}) non installée, ")
                            for ligne in r.journal), r.erreur)
        shutil.rmtree(obstacle)
        self.verifier_intacte(prefixe)

    def test_installation_interrompue_achevee_au_demarrage(self):
        # Un processus tué en plein remplacement : plan écrit, programme déjà remplacé,
        # informations pas encore. Le verbe suivant achève avant de répondre.
        prefixe = self.installer()
        arbre = os.path.join(self.racine, "arbre-nouvelle.tar.gz")
        cibles = [(os.path.join(arbre, "bin", "pavoix"), os.path.join(prefixe, "bin", "pavoix")),
                  (os.path.join(arbre, "share", "pavoix", "Info"), os.path.join(prefixe, "share", "pavoix", "Info"))]
        plan = []
        for source, cible in cibles:
            temporaire = os.path.join(os.path.dirname(cible), "." + os.path.basename(cible) + ".maj-nouveau")
            shutil.copy2(source, temporaire)
            plan.append(f"{temporaire}\t{cible}\n")
        with open(os.path.join(prefixe, "lib", "pavoix", "installation-maj"), "w") as f:
            f.writelines(plan)
        os.rename(plan[0].split("\t")[0], cibles[0][1])
        r = self.pavoix(prefixe, "version")
        self.verifier(r, f"OK 9.9.9 ({self.nouvelle})", 0)
        self.assertIn("mise à jour : installation interrompue achevée", r.journal)
        self.assertEqual(self.restes(prefixe), [])

    def test_verbes_qui_repondent_sans_libcurl_ni_openssl(self):
        prefixe = self.installer(self.http("a-jour.xml"))
        for verbe in ["version", "reglages", "inconnu"]:
            with self.subTest(verbe=verbe):
                r = self.pavoix(prefixe, verbe, env={"LD_DEBUG": "files"})
                charges = [ligne for ligne in r.erreur.splitlines() if "file=" in ligne]
                self.assertTrue(charges, "LD_DEBUG doit lister les bibliothèques")
                for nom in CHARGEANTES:
                    self.assertFalse([c for c in charges if nom in c], f"{verbe} charge {nom}")
        # Témoin : la vérification, elle, charge bien le module et libcurl.
        r = self.pavoix(prefixe, "maj", env={"LD_DEBUG": "files"})
        self.assertTrue([ligne for ligne in r.erreur.splitlines() if "file=" in ligne and "libcurl" in ligne])


if __name__ == "__main__":
    unittest.main()
