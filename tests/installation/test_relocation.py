"""cmake --install dans un préfixe jetable, préfixe déplacé : le programme trouve encore ses
modules, Info et logo à partir de son propre emplacement."""
import os
import shutil
import subprocess
import tempfile
import unittest

from installe import BUILD, VerifierInstallation, lancer

ATTENDUS = [
    "bin/pavoix",
    "lib/pavoix/libpavoix-carte.so",
    "lib/pavoix/libpavoix-apercu.so",
    "lib/pavoix/libpavoix-maj.so",
    "share/pavoix/Info",
    "share/pavoix/Logo.png",
    "share/applications/fr.Norvane.Ormiane.Pavoix.desktop",
    "share/icons/hicolor/scalable/apps/fr.Norvane.Ormiane.Pavoix.svg",
    "share/man/man1/pavoix.1",
    "share/bash-completion/completions/pavoix",
    "etc/pam.d/pavoix",  # sous le préfixe d'essai, jamais dans /etc
]


class Relocation(unittest.TestCase, VerifierInstallation):
    @classmethod
    def setUpClass(cls):
        cls.dossier = tempfile.mkdtemp(prefix="pavoix-installe-")
        premier = os.path.join(cls.dossier, "P")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", premier], check=True, stdout=subprocess.DEVNULL)
        cls.fichiers = sorted(os.path.relpath(os.path.join(d, n), premier)
                              for d, _, noms in os.walk(premier) for n in noms)
        # Déplacé : plus rien ne mène à l'emplacement de l'installation, ni à l'arbre de construction.
        cls.racine = os.path.join(cls.dossier, "ailleurs", "P2")
        os.makedirs(os.path.dirname(cls.racine))
        os.rename(premier, cls.racine)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dossier, ignore_errors=True)

    def test_fichiers_installes(self):
        self.assertEqual(self.fichiers, sorted(ATTENDUS))

    def test_verbes_depuis_le_prefixe_deplace(self):
        self.verifier_verbes(self.racine)

    def test_entree_de_menu(self):
        self.verifier_entree_bureau(self.racine)

    def test_module_cherche_a_cote_de_l_executable(self):
        """Sans le module de l'aperçu du préfixe, l'aperçu échoue : il ne venait pas d'ailleurs."""
        copie = os.path.join(self.dossier, "sans-carte")
        shutil.copytree(self.racine, copie, symlinks=True)
        os.remove(os.path.join(copie, "lib", "pavoix", "libpavoix-apercu.so"))
        maison = tempfile.mkdtemp(prefix="pavoix-maison-", dir=self.dossier)
        s, sortie, erreur = lancer(os.path.join(copie, "bin", "pavoix"), "apercu",
                                   os.path.join(maison, "c.png"), maison=maison)
        self.assertEqual((s, sortie), (1, "ERREUR apercu\n"))
        self.assertIn("module libpavoix-apercu.so introuvable", erreur)


if __name__ == "__main__":
    unittest.main()
