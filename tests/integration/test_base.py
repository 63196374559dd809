"""Le cadre du processus : répartition, réponses, journal, réglages, état."""
import os
import subprocess
import tempfile
import time
import unittest

from outils import PAVOIX, TestPavoix, bibliotheques_chargees, pavoix, ecrire_preferences, effacer_preferences


class Repartition(TestPavoix):
    def test_verbes_inconnus(self):
        for verbe in ["ETAT", "Etat", "inconnu", "", "--prenom", "etat "]:
            with self.subTest(verbe=verbe):
                self.verifier(pavoix(verbe), "ERREUR commande", 1)

    def test_lancer_sans_verbe_finit_sans_reponse(self):
        for arguments in [(), ("lancer",)]:
            r = pavoix(*arguments)
            self.assertEqual(r.sortie, "")
            self.assertEqual(r.statut, 1)
            self.assertTrue(r.journal, "une ligne de journal")

    def test_sortie_fermee_ne_tue_pas(self):
        # Sortie standard et erreur fermées avant l'écriture : le statut reste celui du verbe.
        for verbe, statut in [("reglages", 0), ("ETAT", 1)]:
            p = subprocess.run([PAVOIX, verbe], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               close_fds=True, preexec_fn=lambda: (os.close(1), os.close(2)))
            self.assertEqual(p.returncode, statut, verbe)

    def test_tube_rompu_ne_tue_pas(self):
        lecture, ecriture = os.pipe()
        os.close(lecture)
        p = subprocess.run([PAVOIX, "ETAT"], stdout=ecriture, stderr=ecriture)
        os.close(ecriture)
        self.assertEqual(p.returncode, 1)  # pas -SIGPIPE


class Reglages(TestPavoix):
    def tearDown(self):
        effacer_preferences()

    def test_valeurs(self):
        cas = [
            (None, "OK voile=0.85 prelancement=true"),
            ("[preferences]\nvoile=1.7\nprelancement=false\n", "OK voile=1.0 prelancement=false"),
            ("[preferences]\nvoile=-0.2\nprelancement=YES\n", "OK voile=0.0 prelancement=true"),
            ("[preferences]\nvoile=0.4\n", "OK voile=0.4 prelancement=true"),
            ("[preferences]\nvoile=0.0001\n", "OK voile=0.0001 prelancement=true"),
            ("[preferences]\nvoile=5e-4\n", "OK voile=0.0005 prelancement=true"),
            ("[preferences]\nvoile=0.00001\n", "OK voile=1e-05 prelancement=true"),
            ("[preferences]\nvoile=abc\nprelancement=0\n", "OK voile=0.0 prelancement=false"),
            ("pas un fichier de clés [[[\n", "OK voile=0.85 prelancement=true"),
        ]
        for contenu, attendu in cas:
            with self.subTest(contenu=contenu):
                effacer_preferences()
                if contenu is not None:
                    ecrire_preferences(contenu)
                self.verifier(pavoix("reglages"), attendu, 0)


class Etat(TestPavoix):
    def test_sans_lecteur_mot_de_passe(self):
        # Monde sans bus système : pas de fprintd ; PAM ouvre le service pour l'utilisateur.
        debut = time.monotonic()
        r = pavoix("etat")
        self.assertLess(time.monotonic() - debut, 2.0)
        self.verifier(r, "OK code", 0)

    def test_utilisateur_inconnu_indisponible(self):
        # L'uid courant absent de la base des comptes (nss_wrapper) : ni empreinte, ni
        # mot de passe ; le code est celui du propriétaire introuvable.
        with tempfile.TemporaryDirectory() as dossier:
            passwd = os.path.join(dossier, "passwd")
            groupe = os.path.join(dossier, "group")
            with open(passwd, "w") as f:
                f.write("personne:x:65000:65000:Personne:/nonexistent:/bin/false\n")
            with open(groupe, "w") as f:
                f.write("personne:x:65000:\n")
            r = pavoix("etat", env={"LD_PRELOAD": "libnss_wrapper.so", "NSS_WRAPPER_PASSWD": passwd,
                                    "NSS_WRAPPER_GROUP": groupe})
        self.verifier(r, "ERREUR indisponible -5", 1)

    def test_sans_aucun_bus(self):
        debut = time.monotonic()
        r = pavoix("etat", sans_bus=True, env={"DBUS_SYSTEM_BUS_ADDRESS": "unix:path=/nulle/part"})
        self.assertLess(time.monotonic() - debut, 2.0)
        self.verifier(r, "OK code", 0)


class Legerete(unittest.TestCase):
    """PAM et le chiffrement du trousseau (GMP, nettle) ne se chargent que pour les verbes qui
    s'en servent."""

    def test_bibliotheques_chargees_par_verbe(self):
        cas = [
            (("reglages",), []),
            (("inconnu",), []),
            (("fermer",), []),
            (("code-refuse",), []),
            (("etat",), ["libpam.so"]),
            (("empreinte",), []),  # sans jeton : la recherche suffit, aucune session chiffrée
            (("enroler",), ["libgmp.so", "libnettle.so"]),
        ]
        differees = ["libpam.so", "libgmp.so", "libnettle.so", "libsecret-1.so", "libgcrypt"]
        for arguments, attendues in cas:
            with self.subTest(verbe=arguments[0]):
                pavoix("oublier")
                charges = bibliotheques_chargees(*arguments)
                self.assertIn("calling init", charges)  # la trace a bien été écrite
                for nom in differees:
                    if nom in attendues:
                        self.assertIn(nom, charges)
                    else:
                        self.assertNotIn(nom, charges, f"{arguments[0]} charge {nom}")

    def test_les_verbes_qui_repondent_ne_chargent_jamais_gtk(self):
        pavoix("oublier")
        pavoix("refuser")  # un ticket « refus » en attente : prouver répond sans carte
        for arguments in [("reglages",), ("etat",), ("fermer",), ("prouver",), ("empreinte",), ("version",)]:
            with self.subTest(verbe=arguments[0]):
                charges = bibliotheques_chargees(*arguments)
                self.assertIn("calling init", charges)
                for nom in ["libgtk-3", "libgdk-3", "libpavoix-carte", "libpavoix-apercu", "libcairo"]:
                    self.assertNotIn(nom, charges, f"{arguments[0]} charge {nom}")


if __name__ == "__main__":
    unittest.main()
