"""Le trousseau : jeton de l'appareil, ticket et leurs verbes, contre le vrai trousseau du monde."""
import hashlib
import json
import os
import re
import subprocess
import tempfile
import time
import unittest

from outils import BusSourd, TestPavoix, pavoix

SERVICE = "fr.Norvane.Ormiane.Pavoix"
TICKET = os.path.join(os.environ.get("PAVOIX_BUILD", "build"), "tests", "outils", "pavoix-ticket")
HEX64 = re.compile(r"^[0-9a-f]{64}$")


def stocker(compte, valeur, libelle="programme externe", service=SERVICE):
    """Range une valeur brute comme le ferait un autre programme."""
    if isinstance(valeur, str):
        valeur = valeur.encode("utf-8")
    subprocess.run(["secret-tool", "store", "--label", libelle, "service", service, "account", compte],
                   input=valeur, check=True, timeout=10)


def chercher(compte, service=SERVICE):
    """La valeur rangée, ou None."""
    p = subprocess.run(["secret-tool", "lookup", "service", service, "account", compte],
                       capture_output=True, timeout=10)
    return p.stdout.decode("utf-8", "replace") if p.returncode == 0 else None


def elements(compte, service=SERVICE):
    """Les éléments correspondants : liste de dictionnaires (label, secret, attributs)."""
    p = subprocess.run(["secret-tool", "search", "--all", "service", service, "account", compte],
                       capture_output=True, timeout=10)
    trouves = []
    for ligne in (p.stdout + p.stderr).decode("utf-8", "replace").splitlines():
        if ligne.startswith("["):
            trouves.append({})
        elif " = " in ligne and trouves:
            cle, valeur = ligne.split(" = ", 1)
            trouves[-1][cle] = valeur
    return trouves


def vider():
    for service in (SERVICE, "autre.service"):
        subprocess.run(["secret-tool", "clear", "service", service], timeout=10)


def ticket(*arguments, delai=30):
    p = subprocess.run([TICKET, *arguments], capture_output=True, timeout=delai)
    return p.returncode, p.stdout.decode("utf-8").strip(), p.stderr.decode("utf-8")


class Jeton(TestPavoix):
    def setUp(self):
        vider()

    def test_monde_neuf_sans_jeton(self):
        self.verifier(pavoix("empreinte"), "ERREUR absent", 1)
        self.verifier(pavoix("oublier"), "OK", 0)
        self.verifier(pavoix("empreinte"), "ERREUR absent", 1)

    def test_enroler_deux_fois_le_second_gagne(self):
        premier = pavoix("enroler")
        second = pavoix("enroler")
        self.assertEqual(premier.statut, 0, premier.erreur)
        self.assertEqual(second.statut, 0, second.erreur)
        self.assertTrue(premier.reponse.startswith("OK ") and second.reponse.startswith("OK "))
        j1, j2 = premier.reponse[3:], second.reponse[3:]
        self.assertRegex(j1, HEX64)
        self.assertRegex(j2, HEX64)
        self.assertNotEqual(j1, j2)
        self.assertEqual(chercher("jeton-appareil"), j2)
        trouves = elements("jeton-appareil")
        self.assertEqual(len(trouves), 1)
        self.assertEqual(trouves[0]["label"], "Ormiane — jeton de cet appareil")
        # Le jeton n'apparaît jamais au journal.
        for r in (premier, second):
            self.assertNotIn(j1, r.erreur)
            self.assertNotIn(j2, r.erreur)

    def test_empreinte_est_le_sha256_du_jeton(self):
        jeton = pavoix("enroler").reponse[3:]
        r = pavoix("empreinte")
        self.verifier(r, "OK " + hashlib.sha256(jeton.encode()).hexdigest(), 0)
        self.assertRegex(r.reponse[3:], HEX64)
        self.assertNotIn(jeton, r.erreur)

    def test_empreinte_d_un_jeton_range_par_un_autre(self):
        stocker("jeton-appareil", "Jéton ☃")
        self.verifier(pavoix("empreinte"), "OK " + hashlib.sha256("Jéton ☃".encode()).hexdigest(), 0)

    def test_valeurs_illisibles_se_lisent_absentes(self):
        for valeur in [b"", b"-", b"\xff\xfe", b"ok \xc3"]:
            with self.subTest(valeur=valeur):
                vider()
                stocker("jeton-appareil", valeur)
                self.verifier(pavoix("empreinte"), "ERREUR absent", 1)

    def test_le_libelle_du_premier_ajout_reste(self):
        stocker("jeton-appareil", "ancien", libelle="posé à la main")
        jeton = pavoix("enroler").reponse[3:]
        trouves = elements("jeton-appareil")
        self.assertEqual(len(trouves), 1)
        self.assertEqual(trouves[0]["label"], "posé à la main")
        self.assertEqual(trouves[0]["secret"], jeton)

    def test_oublier(self):
        pavoix("enroler")
        self.verifier(pavoix("oublier"), "OK", 0)
        self.assertIsNone(chercher("jeton-appareil"))
        self.verifier(pavoix("empreinte"), "ERREUR absent", 1)
        self.verifier(pavoix("oublier"), "OK", 0)

    def test_les_elements_des_autres_ne_sont_jamais_touches(self):
        stocker("jeton-appareil", "à un autre", service="autre.service")
        stocker("autre-compte", "à nous mais pas ce compte")
        pavoix("enroler")
        pavoix("refuser")
        pavoix("oublier")
        self.assertEqual(chercher("jeton-appareil", service="autre.service"), "à un autre")
        self.assertEqual(chercher("autre-compte"), "à nous mais pas ce compte")

    def test_le_jeton_ne_passe_jamais_en_clair_sur_le_bus(self):
        temoin = subprocess.Popen(["dbus-monitor", "--session"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        try:
            self.assertTrue(temoin.stdout.readline(), "le témoin écoute")
            jeton = pavoix("enroler").reponse[3:]
            self.assertRegex(jeton, HEX64)
            empreinte = pavoix("empreinte")
            self.assertEqual(empreinte.reponse, "OK " + hashlib.sha256(jeton.encode()).hexdigest())
            time.sleep(0.3)
        finally:
            temoin.terminate()
            trace = temoin.communicate(timeout=10)[0]
        # Le témoin a bien vu l'échange : la session chiffrée, l'ajout et la lecture.
        self.assertIn('string "dh-ietf1024-sha256-aes128-cbc-pkcs7"', trace)
        for methode in ("CreateItem", "GetSecret"):
            self.assertIn("member=" + methode, trace)
        self.assertNotIn(jeton, trace)
        self.assertNotIn(jeton[:16], trace)

    def test_prenom(self):
        dossier = os.path.join(os.environ["XDG_CONFIG_HOME"], SERVICE)
        chemin = os.path.join(dossier, "preferences.ini")
        if os.path.exists(chemin):
            os.remove(chemin)
        cas = [
            (["--prenom", "Léa"], "Léa"),
            (["--prenom", ""], "Léa"),      # vide : le précédent reste
            (["--prenom"], "Léa"),          # sans valeur
            (["--prenom", "Zoé"], "Zoé"),
        ]
        for arguments, attendu in cas:
            with self.subTest(arguments=arguments):
                r = pavoix("enroler", *arguments)
                self.assertEqual(r.statut, 0, r.erreur)
                with open(chemin, encoding="utf-8") as f:
                    self.assertIn("prenom=" + attendu + "\n", f.read())


class Ticket(TestPavoix):
    def setUp(self):
        vider()

    def test_refuser_pose_refus(self):
        avant = int(time.time())
        self.verifier(pavoix("refuser"), "OK", 0)
        apres = int(time.time())
        valeur = chercher("ticket")
        charge, heure = valeur.split(" ")
        self.assertEqual(charge, "refus")
        self.assertTrue(avant <= int(heure) <= apres, valeur)
        self.assertEqual(elements("ticket")[0]["label"], "Ormiane — identification en cours")

    def test_poser_puis_prendre(self):
        self.assertEqual(ticket("poser", "ok")[0], 0)
        self.assertEqual(ticket("prendre")[:2], (0, "ok"))
        self.assertEqual(ticket("prendre")[:2], (1, ""))
        self.assertIsNone(chercher("ticket"))

    def test_deux_tickets_de_suite(self):
        ticket("poser", "refus")
        ticket("poser", "ok")
        self.assertEqual(len(elements("ticket")), 1)
        self.assertEqual(ticket("prendre")[:2], (0, "ok"))

    def test_fenetre_et_forme(self):
        t = 1_700_000_000
        cas = [
            (f"ok {t}", t + 120, "ok"),          # exactement 120 s : accepté
            (f"ok {t}", t + 121, None),          # 121 s : refusé
            (f"ok {t}", t + 120.5, None),
            (f"ok {t}", t - 60, "ok"),           # 60 s dans le futur
            (f"code:123456 {t}", t, "code:123456"),
            (f"refus {t}", t + 1, "refus"),
            ("ok", t, None),                     # la charge seule
            ("ok abc", t, None),
            (f"code: 123456 {t}", t, None),      # une charge avec un blanc
        ]
        for valeur, maintenant, attendu in cas:
            with self.subTest(valeur=valeur, maintenant=maintenant):
                stocker("ticket", valeur)
                statut, sortie, _ = ticket("prendre", "--maintenant", repr(maintenant))
                self.assertEqual((statut, sortie), (0, attendu) if attendu else (1, ""))
                self.assertIsNone(chercher("ticket"), "consommé dans tous les cas")
                self.assertEqual(ticket("prendre", "--maintenant", repr(maintenant))[:2], (1, ""))

    def test_vingt_preneurs_simultanes_un_seul_gagne(self):
        for variante in ("ensemble", "tous ont lu avant la première suppression"):
            with self.subTest(variante=variante):
                vider()
                ticket("poser", "ok")
                retenir = variante != "ensemble"
                arguments = ["prendre", "--depart"] + (["--suppression"] if retenir else [])
                preneurs = [subprocess.Popen([TICKET, *arguments], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                             stderr=subprocess.PIPE, text=True) for _ in range(20)]

                def tous(etape):
                    for p in preneurs:
                        self.assertEqual(p.stderr.readline().strip(), etape)

                def signal():
                    for p in preneurs:
                        p.stdin.write("\n")
                        p.stdin.flush()

                tous("pret")
                signal()            # tous partent ensemble
                if retenir:
                    tous("lu")      # chacun a lu le ticket…
                    signal()        # …avant que le premier ne le supprime
                resultats = []
                for p in preneurs:
                    sortie, _ = p.communicate(timeout=60)
                    resultats.append((p.returncode, sortie.strip()))
                self.assertEqual(sorted(resultats), [(0, "ok")] + [(1, "")] * 19)
                self.assertIsNone(chercher("ticket"))


class BusPrive(TestPavoix):
    """Un bus de session à part, hors du monde, pour y mettre un service choisi."""

    def setUp(self):
        self.dossier = tempfile.TemporaryDirectory()
        self.bus = None
        self.muet = None

    def tearDown(self):
        self.arreter()
        self.dossier.cleanup()

    def arreter(self):
        for p in (self.muet, self.bus):
            if p:
                p.terminate()
                p.wait(timeout=10)
                p.stdout.close()
        self.muet = self.bus = None

    def bus_prive(self):
        """Un bus de session sans aucun service activable."""
        config = os.path.join(self.dossier.name, "bus.conf")
        with open(config, "w") as f:
            f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir={self.dossier.name}</listen>
<auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>""")
        self.bus = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork", "--print-address"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return self.bus.stdout.readline().decode().strip()


class JamaisBloque(BusPrive):
    """Sans bus, sans service ou devant un service muet : les réponses d'échec, vite."""

    def mesurer(self, attendu, *arguments, **options):
        debut = time.monotonic()
        r = pavoix(*arguments, **options)
        duree = time.monotonic() - debut
        self.verifier(r, attendu, 0 if attendu.startswith("OK") else 1)
        return duree

    def cas(self, limite, **options):
        for verbe, attendu in [("empreinte", "ERREUR absent"), ("oublier", "ERREUR trousseau"),
                               ("enroler", "ERREUR trousseau"), ("refuser", "OK")]:
            with self.subTest(verbe=verbe):
                self.assertLess(self.mesurer(attendu, verbe, **options), limite)

    def test_sans_bus(self):
        self.cas(2.0, sans_bus=True)

    def test_sans_service(self):
        adresse = self.bus_prive()
        self.cas(2.0, env={"DBUS_SESSION_BUS_ADDRESS": adresse})

    def test_bus_sourd(self):
        with BusSourd() as adresse:
            self.cas(6.0, env={"DBUS_SESSION_BUS_ADDRESS": adresse})

    def test_service_muet(self):
        adresse = self.bus_prive()
        # Prend le nom du service et ne répond jamais.
        self.muet = subprocess.Popen(
            ["/usr/bin/python3", "-c",
             "import dbus, sys, time\n"
             "bus = dbus.bus.BusConnection(sys.argv[1])\n"
             "bus.request_name('org.freedesktop.secrets')\n"
             "print('pret', flush=True)\n"
             "time.sleep(120)\n", adresse],
            stdout=subprocess.PIPE)
        self.assertEqual(self.muet.stdout.readline().strip(), b"pret")
        self.cas(8.0, env={"DBUS_SESSION_BUS_ADDRESS": adresse})


FACTICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "secrets_factice.py")


class SessionEnClair(BusPrive):
    """Un service qui refuse l'échange de clés et n'offre que "plain" : aucune valeur ne part."""

    def test_session_en_clair_refusee(self):
        ligne = "trousseau : le service n'offre qu'une session non chiffrée (plain), refusée"
        cas = [
            # (la recherche trouve un élément, verbe, réponse attendue)
            (False, "enroler", "ERREUR trousseau"),
            (True, "enroler", "ERREUR trousseau"),
            (True, "empreinte", "ERREUR absent"),
        ]
        for element, verbe, attendu in cas:
            with self.subTest(element=element, verbe=verbe):
                try:
                    adresse = self.bus_prive()
                    appels = os.path.join(self.dossier.name, f"appels-{element}-{verbe}")
                    self.muet = subprocess.Popen(
                        ["/usr/bin/python3", FACTICE, adresse, appels] + (["--element"] if element else []),
                        stdout=subprocess.PIPE)
                    self.assertEqual(self.muet.stdout.readline().strip(), b"pret")
                    r = pavoix(verbe, env={"DBUS_SESSION_BUS_ADDRESS": adresse})
                    self.verifier(r, attendu, 1)
                    with open(appels, encoding="utf-8") as f:
                        recus = [json.loads(l) for l in f]
                    methodes = [m for m, _ in recus]
                    # La session chiffrée a bien été demandée et refusée (sinon le test ne prouve
                    # rien), la session en clair jamais…
                    self.assertIn(["OpenSession", ["dh-ietf1024-sha256-aes128-cbc-pkcs7"]], recus)
                    self.assertNotIn("plain", [a[0] for m, a in recus if m == "OpenSession"])
                    # …mais aucune valeur n'a circulé dans un sens ou dans l'autre.
                    for interdite in ("CreateItem", "SetSecret", "GetSecret"):
                        self.assertNotIn(interdite, methodes, recus)
                    self.assertEqual(r.journal.count(ligne), 1, r.erreur)
                finally:
                    self.arreter()


class SessionMalFormee(BusPrive):
    """Un service chiffré dont une réponse est fausse : la lecture ne rend rien, sans planter,
    et aucune valeur n'est demandée sur une session dont la clé est refusée."""

    def lire(self, *options):
        try:
            adresse = self.bus_prive()
            appels = os.path.join(self.dossier.name, "appels-" + "-".join(options))
            self.muet = subprocess.Popen(["/usr/bin/python3", FACTICE, adresse, appels, "--chiffre", "--element",
                                          *options], stdout=subprocess.PIPE)
            self.assertEqual(self.muet.stdout.readline().strip(), b"pret")
            r = pavoix("empreinte", env={"DBUS_SESSION_BUS_ADDRESS": adresse})
            with open(appels, encoding="utf-8") as f:
                return r, [json.loads(l)[0] for l in f]
        finally:
            self.arreter()

    def test_le_service_bien_forme_se_lit(self):
        # Le même service sans faute : la lecture passe (sinon les cas suivants ne prouvent rien).
        r, methodes = self.lire()
        self.verifier(r, "OK " + hashlib.sha256(b"jeton-du-faux").hexdigest(), 0)
        # Rien que ce que la lecture demande : ni propriétés, ni déverrouillage ; la session
        # fermée ensuite sans attendre (elle l'est de toute façon quand le processus part).
        self.assertEqual(methodes[:3], ["SearchItems", "OpenSession", "GetSecret"])
        self.assertLessEqual(set(methodes[3:]), {"Close"}, methodes)

    def test_reponses_mal_formees(self):
        cas = [
            # (faute, la valeur a-t-elle été demandée)
            ("un", False),
            ("p-1", False),
            ("longue", False),
            ("texte", False),
            ("bourrage", True),
            ("autre-session", True),
            ("vecteur", True),
        ]
        for faux, demandee in cas:
            with self.subTest(faux=faux):
                r, methodes = self.lire("--faux", faux)
                self.verifier(r, "ERREUR absent", 1)
                self.assertEqual("GetSecret" in methodes, demandee, methodes)
                self.assertNotIn("jeton-du-faux", r.journal)
                self.assertNotIn("plain", r.journal)


if __name__ == "__main__":
    unittest.main()
