"""Un trousseau lent mais vivant (service factice dont chaque réponse tarde) : la réponse de
chaque verbe dit ce que le trousseau tient ensuite, jamais de nouveau jeton derrière un
« ERREUR », et chaque verbe répond avant 5 s."""
import re
import time
import unittest

from outils import TestPavoix, pavoix
from service_factice import ServiceFactice

HEX64 = re.compile(r"^[0-9a-f]{64}$")
DELAIS = (0.4, 1.2)
# Le contrat est 5 s ; la marge n'absorbe que le démarrage d'un processus sur une machine chargée.
LIMITE = 5.5
TENUE = "trousseau : écriture restée sans réponse, tenue pour faite"


class TrousseauLent(TestPavoix):
    def lancer(self, service, *arguments):
        debut = time.monotonic()
        r = pavoix(*arguments, env=service.env)
        duree = time.monotonic() - debut
        self.assertLess(duree, LIMITE, f"{arguments} : {r.reponse} après {duree:.2f} s\n{r.erreur}")
        self.assertEqual(r.sortie.count("\n"), 1, r.erreur)
        self.assertEqual(r.statut, 0 if r.reponse.startswith("OK") else 1, r.erreur)
        return r

    def verifier_enroler(self, r, service, ancien):
        tenu = service.valeur("jeton-appareil")
        if r.reponse.startswith("OK "):
            self.assertRegex(r.reponse[3:], HEX64)
            self.assertEqual(tenu, r.reponse[3:], "le trousseau tient le jeton rendu")
        else:
            self.assertEqual(r.reponse, "ERREUR trousseau")
            self.assertEqual(tenu, ancien, "un échec laisse l'ancien jeton (ou aucun)")

    def test_enroler(self):
        for delai in DELAIS:
            for ancien in ("ancien-jeton", None):
                with self.subTest(delai=delai, ancien=ancien), \
                        ServiceFactice(delai, ranges={"jeton-appareil": ancien} if ancien else {}) as service:
                    r = self.lancer(service, "enroler")
                    self.verifier_enroler(r, service, ancien)
                    if delai < 1:  # quatre allers-retours : bien dans le temps du verbe
                        self.assertTrue(r.reponse.startswith("OK "), r.reponse)

    def test_oublier(self):
        for delai in DELAIS:
            with self.subTest(delai=delai), ServiceFactice(delai, ranges={"jeton-appareil": "ancien"}) as service:
                r = self.lancer(service, "oublier")
                if r.reponse == "OK":
                    self.assertIsNone(service.valeur("jeton-appareil"))
                else:
                    self.assertEqual(r.reponse, "ERREUR trousseau")
                    self.assertEqual(service.valeur("jeton-appareil"), "ancien")
                if delai < 1:
                    self.assertEqual(r.reponse, "OK")

    def test_refuser(self):
        for delai in DELAIS:
            for precedent in (None, "ok 1700000000"):
                with self.subTest(delai=delai, precedent=precedent), \
                        ServiceFactice(delai, ranges={"ticket": precedent} if precedent else {}) as service:
                    avant = int(time.time())
                    r = self.lancer(service, "refuser")
                    apres = int(time.time())
                    self.assertEqual(r.reponse, "OK")  # un échec du rangement ne se dit pas
                    ticket = service.valeur("ticket")
                    if ticket != precedent:
                        charge, heure = ticket.split(" ")
                        self.assertEqual(charge, "refus")
                        self.assertTrue(avant <= int(heure) <= apres, ticket)
                    if delai < 1:
                        self.assertNotEqual(ticket, precedent)

    def test_prouver(self):
        for delai in DELAIS:
            with self.subTest(delai=delai), ServiceFactice(
                    delai, ranges={"jeton-appareil": "ancien", "ticket": f"ok {int(time.time())}"}) as service:
                pose = service.valeur("ticket")
                r = self.lancer(service, "prouver")
                self.assertEqual(service.valeur("jeton-appareil"), "ancien")
                if r.reponse.startswith("OK"):
                    self.assertEqual(r.reponse, "OK ancien")
                    self.assertIsNone(service.valeur("ticket"), "le ticket rendu est consommé")
                else:
                    # Le jeton est là : un trousseau trop lent ne le dit pas absent, et le
                    # ticket qui n'a servi à rien reste pour la carte.
                    self.assertNotEqual(r.reponse, "ERREUR absent")
                    self.assertEqual(service.valeur("ticket"), pose)


class ReponseQuiTarde(TestPavoix):
    """Une écriture dont la réponse tarde ou ne vient jamais : le trousseau est relu avant de
    répondre, et la réponse dit ce qu'il tient."""

    def test_ecritures_sans_reponse_a_temps(self):
        cas = [
            # (verbe, rangés d'avance, réponses lentes, service muet après, tenue pour faite)
            ("enroler", {"jeton-appareil": "ancien"}, {"SetSecret": 8}, None, False),
            ("enroler", {}, {"CreateItem": 8}, None, False),
            ("enroler", {"jeton-appareil": "ancien"}, {}, "SetSecret", True),
            ("enroler", {}, {}, "CreateItem", True),
            ("oublier", {"jeton-appareil": "ancien"}, {"Delete": 8}, None, False),
            ("oublier", {"jeton-appareil": "ancien"}, {}, "Delete", True),
        ]
        for verbe, ranges, lents, muet, tenue in cas:
            with self.subTest(verbe=verbe, lents=lents, muet=muet), \
                    ServiceFactice(0.05, ranges=ranges, lents=lents, muet_apres=muet) as service:
                debut = time.monotonic()
                r = pavoix(verbe, env=service.env)
                self.assertLess(time.monotonic() - debut, LIMITE, r.erreur)
                methodes = [m for m, _ in service.appels()]
                ecriture = next(i for i, m in enumerate(methodes) if m in ("SetSecret", "CreateItem", "Delete"))
                self.assertIn("SearchItems", methodes[ecriture + 1:], "relu après l'écriture")
                self.assertEqual(TENUE in r.journal, tenue, r.erreur)
                if verbe == "enroler":
                    self.verifier(r, r.reponse, 0)
                    self.assertRegex(r.reponse[3:], HEX64)
                    self.assertEqual(service.valeur("jeton-appareil"), r.reponse[3:])
                    self.assertNotIn(r.reponse[3:], r.erreur)
                else:
                    self.verifier(r, "OK", 0)
                    self.assertIsNone(service.valeur("jeton-appareil"))


if __name__ == "__main__":
    unittest.main()
