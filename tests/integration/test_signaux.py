"""Les avis de la session entre processus, sur le bus de session privé du monde."""
import os
import re
import subprocess
import time
import unittest

from outils import BusSourd, TestPavoix, dossier_config, effacer_preferences, pavoix
from test_trousseau import chercher, stocker, vider

AVIS = os.path.join(os.environ.get("PAVOIX_BUILD", "build"), "tests", "outils", "pavoix-avis")
PREFIXE = "fr.Norvane.Ormiane.Pavoix."
TICKET, FERMER, CODE_REFUSE, ENROLE, INCONNU, PRET = (
    PREFIXE + s for s in ("ticket-consomme", "fermer", "code-refuse", "enrole", "inconnu", "rideau-pret"))
TOUS = [TICKET, FERMER, CODE_REFUSE, ENROLE, INCONNU, PRET]


class Observateur:
    """Un autre processus abonné par le vrai centre d'avis ; lit ce qu'il reçoit."""

    def __init__(self, *noms, pendant=20):
        self.p = subprocess.Popen([AVIS, "observer", *noms, "--pendant", str(pendant)],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        ligne = self.p.stdout.readline().strip()
        assert ligne == "pret", (ligne, self.p.stderr.read() if self.p.poll() is not None else "")

    def recus(self, attente=0.5):
        """Les avis reçus (nom, fil) une fois le processus arrêté après `attente` secondes."""
        time.sleep(attente)
        self.p.terminate()
        sortie, _ = self.p.communicate(timeout=10)
        return [(m.group(1), m.group(3)) for m in re.finditer(r"^(\S+) (\d+) (\S+)$", sortie, re.M)]


def emettre(*arguments):
    subprocess.run(["gdbus", "emit", "--session", "--object-path", "/fr/Norvane/Ormiane/Pavoix",
                    "--signal", "fr.Norvane.Ormiane.Pavoix.Avis", *arguments], check=True, timeout=10)


def prenom_retenu():
    """La valeur de la clé prenom des préférences, ou None ; échoue si elle y est deux fois."""
    try:
        with open(os.path.join(dossier_config(), "preferences.ini"), encoding="utf-8") as f:
            valeurs = [l[len("prenom="):] for l in f.read().splitlines() if l.startswith("prenom=")]
    except FileNotFoundError:
        return None
    assert len(valeurs) <= 1, valeurs
    return valeurs[0] if valeurs else None


class Avis(TestPavoix):
    def setUp(self):
        vider()

    def test_les_verbes_postent_leur_avis_a_un_autre_processus(self):
        pavoix("enroler")
        cas = [("fermer", (), "OK", FERMER), ("code-refuse", (), "OK", CODE_REFUSE),
               ("enroler", ("--prenom", "Léa"), None, ENROLE), ("code", (), "ERREUR absent", INCONNU)]
        for verbe, arguments, reponse, nom in cas:
            with self.subTest(verbe=verbe):
                obs = Observateur(*TOUS)
                r = pavoix(verbe, *arguments)
                if reponse:
                    self.assertEqual(r.reponse, reponse, r.erreur)
                self.assertEqual(obs.recus(), [(nom, "principal")])

    def test_la_forme_du_signal_sur_le_bus(self):
        temoin = subprocess.Popen(["dbus-monitor", "--session", "type='signal',interface='fr.Norvane.Ormiane.Pavoix'"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        time.sleep(0.3)
        self.verifier(pavoix("fermer"), "OK", 0)
        time.sleep(0.3)
        temoin.terminate()
        trace = temoin.communicate(timeout=10)[0]
        self.assertRegex(trace, r"signal .*path=/fr/Norvane/Ormiane/Pavoix; "
                                r"interface=fr.Norvane.Ormiane.Pavoix; member=Avis\n"
                                r"   string \"fr.Norvane.Ormiane.Pavoix.fermer\"\n")
        self.assertNotIn("destination=:", trace.split("member=Avis")[0].splitlines()[-1])

    def test_un_programme_exterieur_poste_avec_gdbus_emit(self):
        obs = Observateur(FERMER, CODE_REFUSE)
        emettre("'" + FERMER + "'")
        self.assertEqual(obs.recus(), [(FERMER, "principal")])

    def test_arguments_en_plus_ignores_et_autres_noms_non_remis(self):
        obs = Observateur(FERMER)
        emettre("'" + FERMER + "'", "42", "{'objet': <'x'>}")
        emettre("'" + CODE_REFUSE + "'")
        emettre("'" + PREFIXE + "fermer2'")
        self.assertEqual(obs.recus(), [(FERMER, "principal")])

    def test_deux_observateurs_recoivent_le_meme_avis(self):
        a, b = Observateur(FERMER), Observateur(FERMER)
        pavoix("fermer")
        self.assertEqual(a.recus(), [(FERMER, "principal")])
        self.assertEqual(b.recus(0), [(FERMER, "principal")])

    def test_prevenir_rend_la_main_apres_la_pause_sans_observateur(self):
        p = subprocess.run([AVIS, "prevenir", ENROLE], capture_output=True, text=True, timeout=10)
        duree = float(p.stdout)
        self.assertGreaterEqual(duree, 0.12)
        self.assertLess(duree, 1.0)

    def test_pauses_des_verbes(self):
        for verbe, pause in [("fermer", 0.15), ("code-refuse", 0.12)]:
            with self.subTest(verbe=verbe):
                debut = time.monotonic()
                self.verifier(pavoix(verbe), "OK", 0)
                self.assertGreaterEqual(time.monotonic() - debut, pause)


class Code(TestPavoix):
    def setUp(self):
        vider()

    def test_code_selon_le_ticket(self):
        t = int(time.time())
        cas = [("code:123456", "OK 123456", TICKET), ("code:000042", "OK 000042", TICKET),
               ("code:12345", "ERREUR absent", INCONNU), ("code:12a456", "ERREUR absent", INCONNU),
               ("ok", "ERREUR absent", INCONNU), (None, "ERREUR absent", INCONNU)]
        for charge, reponse, nom in cas:
            with self.subTest(charge=charge):
                if charge:
                    stocker("ticket", f"{charge} {t}")
                obs = Observateur(*TOUS)
                r = pavoix("code")
                self.verifier(r, reponse, 0 if reponse.startswith("OK") else 1)
                self.assertEqual(obs.recus(), [(nom, "principal")])
                self.assertIsNone(chercher("ticket"), "consommé")
                if reponse.startswith("OK"):
                    self.assertIn("code d'enrôlement remis à Ormiane", r.journal)
                    self.assertNotIn(reponse[3:], r.erreur, "jamais les chiffres au journal")


class Prouver(TestPavoix):
    def setUp(self):
        vider()

    def test_prouver_avec_un_ticket_en_attente(self):
        jeton = pavoix("enroler").reponse[3:]
        t = int(time.time())
        cas = [("ok", "OK " + jeton, 0, "ticket « ok » du lanceur"),
               ("refus", "ERREUR annule", 1, "ticket « refus » du lanceur"),
               ("code:123456", "ERREUR annule", 1, "ticket « code: » du lanceur")]
        for charge, reponse, statut, ligne in cas:
            with self.subTest(charge=charge):
                stocker("ticket", f"{charge} {t}")
                obs = Observateur(*TOUS)
                r = pavoix("prouver", "--prenom", "Léa")
                self.verifier(r, reponse, statut)
                self.assertEqual(obs.recus(), [(TICKET, "principal")])
                self.assertIn(ligne, r.journal)
                self.assertNotIn("123456", r.erreur)
                self.assertNotIn(jeton, r.erreur)
                self.assertIsNone(chercher("ticket"))

    def test_prouver_retient_le_prenom(self):
        effacer_preferences()
        pavoix("enroler")
        self.assertIsNone(prenom_retenu())
        t = int(time.time())
        cas = [
            (["--prenom", "Léa"], "Léa"),
            (["--prenom", ""], "Léa"),      # vide : le précédent reste
            (["--prenom"], "Léa"),          # sans valeur
            ([], "Léa"),
            (["--prenom", "Zoé"], "Zoé"),
        ]
        for arguments, attendu in cas:
            with self.subTest(arguments=arguments):
                stocker("ticket", f"refus {t}")
                self.verifier(pavoix("prouver", *arguments), "ERREUR annule", 1)
                self.assertEqual(prenom_retenu(), attendu)

    def test_prouver_sans_jeton_ne_retient_pas_le_prenom(self):
        effacer_preferences()
        stocker("ticket", f"ok {int(time.time())}")
        self.verifier(pavoix("prouver", "--prenom", "Léa"), "ERREUR absent", 1)
        self.assertIsNone(prenom_retenu())

    def test_prouver_sans_jeton(self):
        stocker("ticket", f"ok {int(time.time())}")
        self.verifier(pavoix("prouver"), "ERREUR absent", 1)
        self.assertIsNotNone(chercher("ticket"), "le ticket reste")

    def test_sans_ecran_la_carte_n_a_pas_lieu(self):
        # Sans ticket, prouver montre la carte ; ce monde n'a pas d'écran : aucune identification,
        # la solution lit quand même une ligne (le journal dit pourquoi). rideau finit sans ligne.
        pavoix("enroler")
        for arguments, sortie in [(("prouver",), "ERREUR annule\n"), (("prouver", "--prenom", "Léa"), "ERREUR annule\n"),
                                  (("essai",), "ERREUR annule\n"), (("essai", "--duree", "5"), "ERREUR annule\n"),
                                  (("rideau",), "")]:
            for env in [{"DISPLAY": ""}, {"DISPLAY": ":987"}]:  # pas d'écran, ou un écran absent
                with self.subTest(arguments=arguments, env=env):
                    r = pavoix(*arguments, env=env)
                    self.assertEqual((r.statut, r.sortie), (1, sortie), r.erreur)
                    self.assertIn("aucun écran pour la carte", r.journal)


class SansBus(TestPavoix):
    """Sans bus de session : les verbes répondent comme d'habitude, en moins d'une seconde."""

    def test_verbes(self):
        for verbe, reponse, statut in [("fermer", "OK", 0), ("code-refuse", "OK", 0),
                                       ("code", "ERREUR absent", 1), ("enroler", "ERREUR trousseau", 1)]:
            with self.subTest(verbe=verbe):
                debut = time.monotonic()
                r = pavoix(verbe, sans_bus=True)
                self.assertLess(time.monotonic() - debut, 1.0)
                self.verifier(r, reponse, statut)

    def test_bus_sourd(self):
        # Le bus accepte la connexion et ne répond jamais : mêmes réponses, jamais d'attente sans fin.
        with BusSourd() as adresse:
            for verbe, reponse, statut in [("fermer", "OK", 0), ("code-refuse", "OK", 0),
                                           ("code", "ERREUR absent", 1), ("enroler", "ERREUR trousseau", 1)]:
                with self.subTest(verbe=verbe):
                    debut = time.monotonic()
                    r = pavoix(verbe, env={"DBUS_SESSION_BUS_ADDRESS": adresse})
                    self.assertLess(time.monotonic() - debut, 6.0)
                    self.verifier(r, reponse, statut)


if __name__ == "__main__":
    unittest.main()
