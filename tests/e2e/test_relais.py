"""Le rideau relais et fermer : le rideau écoute fermer avant de charger sa carte, ne se dit
prêt qu'ensuite, et garde un fermer venu avant sa carte ; prouver lit sa réponse avant de
passer l'écran au relais, si bien qu'aucun rideau ne reste derrière une réponse d'échec."""
import os
import signal
import subprocess
import tempfile
import unittest

from compte_essai import MOT_DE_PASSE, compte_essai
from ecran import PAVOIX, Carte, arreter_relais, attendre, focus, fenetre, relais, taper, touches
from service_factice import ServiceFactice

PREFIXE = "fr.Norvane.Ormiane.Pavoix."


def fermer():
    return subprocess.run([PAVOIX, "fermer"], capture_output=True, text=True, timeout=60)


class Relais(unittest.TestCase):
    def setUp(self):
        self.dossier = tempfile.mkdtemp(prefix="pavoix-e2e-relais-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", "--", self.dossier], check=False))
        self.pam = compte_essai(self.dossier)
        self.addCleanup(arreter_relais)

    def lancer(self, commande, **options):
        """Un processus d'appui, arrêté par son numéro à la fin du test."""
        p = subprocess.Popen(commande, **options)

        def arreter():
            if p.poll() is None:
                p.kill()
            p.wait()
        self.addCleanup(arreter)
        return p

    def carte(self, *arguments, env=None):
        c = Carte(*arguments, env=env)
        self.addCleanup(c.arreter)
        return c

    def enroler(self, env=None):
        p = subprocess.run([PAVOIX, "enroler"], capture_output=True, text=True, timeout=60,
                           env=dict(os.environ, **(env or {})))
        self.assertTrue(p.stdout.startswith("OK "), p.stderr)
        return p.stdout.split()[1]

    def identifier(self, c):
        """Le mot de passe juste tapé sur la carte de c, une fois au clavier."""
        carte = fenetre("Pavoix carte")
        attendre(lambda: focus() == carte, 60, quoi="le clavier sur la carte")
        c.attendre_journal("fenêtre ouverte, Touch ID indisponible")
        taper(MOT_DE_PASSE)
        touches("Return")

    def moniteur(self, *regles):
        """dbus-monitor sur le bus de session ; rend la fonction qui lit ce qu'il a vu."""
        trace = os.path.join(self.dossier, f"bus-{len(regles)}-{id(regles)}")
        with open(trace, "wb") as sortie:
            self.lancer(["dbus-monitor", "--session", *regles], stdout=sortie, stderr=subprocess.DEVNULL)

        def lu():
            with open(trace, encoding="utf-8", errors="replace") as f:
                return f.read()
        attendre(lambda: "NameAcquired" in lu() or "NameLost" in lu(), 30, quoi="le moniteur du bus")
        return lu

    def test_prouver_puis_fermer_aussitot_ferme_le_relais(self):
        jeton = self.enroler()
        lu = self.moniteur("type='signal',member='Avis'")
        pret = f'string "{PREFIXE}rideau-pret"'
        for charge in ["machine calme", "deux cœurs occupés"]:
            with self.subTest(charge):
                occupants = []
                if charge == "deux cœurs occupés":
                    occupants = [self.lancer(["yes"], stdout=subprocess.DEVNULL) for _ in range(2)]
                prets = lu().count(pret)
                c = self.carte("prouver", env=self.pam)
                self.identifier(c)
                statut, sortie, _ = c.finir()
                # La solution lit la réponse et poste fermer sans attendre.
                ferme = fermer()
                self.assertEqual((statut, sortie), (0, f"OK {jeton}\n"), c.journal())
                self.assertEqual(ferme.stdout, "OK\n")
                attendre(lambda: lu().count(pret) == prets + 1, 30, quoi="l'avis d'un relais qui a pris l'écran")
                # Il vit 60 s : parti bien avant, c'est fermer qui l'a fermé.
                attendre(lambda: relais() == {}, 30, quoi="le rideau relais fermé par fermer")
                for p in occupants:
                    p.kill()
                    p.wait()

    def test_fermer_venu_avant_la_carte_est_garde(self):
        # Un écran à nous, gelé : le rideau reste bloqué avant sa carte tant qu'il l'est.
        lecture, ecriture = os.pipe()
        xvfb = self.lancer(["Xvfb", "-displayfd", str(ecriture), "-screen", "0", "1440x900x24", "-nolisten", "tcp",
                            "-noreset"], pass_fds=(ecriture,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(ecriture)
        with os.fdopen(lecture) as f:
            ecran = ":" + f.readline().strip()
        self.assertNotEqual(ecran, ":", "Xvfb a démarré")
        self.addCleanup(lambda: xvfb.poll() is None and xvfb.send_signal(signal.SIGCONT))
        xvfb.send_signal(signal.SIGSTOP)

        # Ce que voit le bus : les abonnements et les avis, dans l'ordre.
        lu = self.moniteur("type='method_call',member='AddMatch'", "type='signal',member='Avis'")

        c = self.carte("rideau", "--duree", "40", env={"DISPLAY": ecran})
        attendre(lambda: f"arg0='{PREFIXE}fermer'" in lu(), 60, quoi="l'écoute de fermer par le rideau")
        self.assertNotIn("rideau ouvert", c.messages(), "la carte n'existe pas encore")
        self.assertEqual(fermer().stdout, "OK\n")
        xvfb.send_signal(signal.SIGCONT)

        statut, sortie, _ = c.finir(delai=120)
        self.assertEqual((statut, sortie), (0, ""), c.journal())
        self.assertIn("rideau refermé par Ormiane", c.messages(), "fermé par le fermer gardé, pas par sa durée")
        texte = lu()
        ecoute = texte.index(f"arg0='{PREFIXE}fermer'")
        ferme = texte.index(f'string "{PREFIXE}fermer"')
        pret = texte.index(f'string "{PREFIXE}rideau-pret"')
        self.assertLess(ecoute, ferme)
        self.assertLess(ferme, pret, "le rideau ne se dit prêt qu'une fois sa carte là")

    def test_trousseau_parti_pendant_la_carte(self):
        with ServiceFactice(ranges={"jeton-appareil": "f" * 64}) as service:
            env = dict(self.pam, **service.env)
            c = self.carte("prouver", "--prenom", "Léa", env=env)
            carte = fenetre("Pavoix carte")
            attendre(lambda: focus() == carte, 60, quoi="le clavier sur la carte")
            c.attendre_journal("fenêtre ouverte, Touch ID indisponible")
            # Le trousseau meurt pendant que la carte est à l'écran.
            service.service.terminate()
            service.service.wait(timeout=30)
            taper(MOT_DE_PASSE)
            touches("Return")
            statut, sortie, _ = c.finir()
            self.assertEqual((statut, sortie), (1, "ERREUR trousseau\n"), c.journal())
            self.assertEqual(relais(), {}, "aucun rideau derrière une réponse d'échec")
            self.assertNotIn("f" * 64, c.journal())


if __name__ == "__main__":
    unittest.main()
