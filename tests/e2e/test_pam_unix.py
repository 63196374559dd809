"""Le vrai mot de passe : un compte jetable créé par le test, vérifié par notre
resources/pam.d/pavoix et le vrai pam_unix. Seulement en root (la CI l'est) ; le compte et
le fichier du service sont retirés à la fin."""
import os
import pwd
import secrets
import shutil
import subprocess
import tempfile
import unittest

from ecran import Carte, attendre, fenetre, focus, taper, touches

SERVICE = "/etc/pam.d/pavoix"
SOURCES = os.environ.get("PAVOIX_SOURCES", ".")


@unittest.skipUnless(os.geteuid() == 0, "il faut être root pour créer un compte jetable et poser /etc/pam.d/pavoix")
class VraiPamUnix(unittest.TestCase):
    def setUp(self):
        with open(os.path.join(SOURCES, "resources", "pam.d", "pavoix"), encoding="utf-8") as f:
            notre = f.read()
        if os.path.exists(SERVICE):
            with open(SERVICE, encoding="utf-8") as f:
                if f.read() != notre:
                    self.skipTest(f"{SERVICE} existe déjà avec un autre contenu : on n'y touche pas")
        else:
            with open(SERVICE, "w", encoding="utf-8") as f:
                f.write(notre)
            self.addCleanup(os.remove, SERVICE)

        self.nom = "pvx" + secrets.token_hex(4)
        self.mot_de_passe = "Vrai-" + secrets.token_hex(6)
        subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", self.nom], check=True)
        self.addCleanup(subprocess.run, ["userdel", "--force", self.nom], check=False)
        subprocess.run(["chpasswd"], input=f"{self.nom}:{self.mot_de_passe}\n", text=True, check=True)
        compte = pwd.getpwnam(self.nom)
        self.maison = tempfile.mkdtemp(prefix="pavoix-compte-")
        self.addCleanup(shutil.rmtree, self.maison, True)
        os.chown(self.maison, compte.pw_uid, compte.pw_gid)
        os.chmod(self.maison, 0o700)
        self.compte = compte

    def test_mot_de_passe_faux_puis_juste(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("DBUS_SESSION", "XDG_"))}
        env.update({"HOME": self.maison, "XDG_RUNTIME_DIR": self.maison, "USER": self.nom, "LOGNAME": self.nom})
        c = Carte("essai", env=env, utilisateur=(self.compte.pw_uid, self.compte.pw_gid))
        self.addCleanup(c.arreter)
        carte = fenetre("Pavoix carte")
        attendre(lambda: focus() == carte, 60, quoi="le clavier sur la carte")
        c.attendre_journal("fenêtre ouverte, Touch ID indisponible")
        taper("pas-le-bon")
        touches("Return")
        c.attendre_journal("mot de passe refusé, 4 essai(s) restant(s)")  # pam_unix attend 2 s
        taper(self.mot_de_passe)
        touches("Return")
        statut, sortie, _ = c.finir()
        self.assertEqual((statut, sortie), (0, "OK\n"), c.journal())
        self.assertIn("mot de passe de la session accepté", c.messages())
        self.assertNotIn(self.mot_de_passe, c.journal())


if __name__ == "__main__":
    unittest.main(verbosity=2)
