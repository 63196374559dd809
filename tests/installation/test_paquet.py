"""Le paquet Debian : cpack le construit dans un dossier jetable ; son contenu, ses dépendances
calculées et son fichier de configuration sont vérifiés, puis il est extrait dans une racine
jetable d'où version, reglages et un aperçu sont lancés."""
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

from installe import BUILD, VerifierInstallation, info_construite

CONTENU = [
    "./etc/pam.d/pavoix",
    "./usr/bin/pavoix",
    "./usr/lib/pavoix/libpavoix-apercu.so",
    "./usr/lib/pavoix/libpavoix-carte.so",
    "./usr/lib/pavoix/libpavoix-maj.so",
    "./usr/share/applications/fr.Norvane.Ormiane.Pavoix.desktop",
    "./usr/share/bash-completion/completions/pavoix",
    "./usr/share/icons/hicolor/scalable/apps/fr.Norvane.Ormiane.Pavoix.svg",
    "./usr/share/man/man1/pavoix.1",
    "./usr/share/pavoix/Info",
    "./usr/share/pavoix/Logo.png",
]

# Ce que dpkg-shlibdeps doit trouver dans l'exécutable et les modules, et ce qui est ouvert
# à la demande (PAM, GMP et nettle), déclaré à la main.
DEPENDANCES = ["libc6", "libglib2.0-0", "libgtk-3-0", "libcairo2", "libpango-1.0-0", "libpng16-16",
               "libcanberra0", "libcurl4", "libssl3", "libarchive13", "libpam0g", "libpam-runtime",
               "libgmp10", "libnettle8"]


def dpkg_deb(*arguments):
    return subprocess.run(["dpkg-deb", *arguments], check=True, capture_output=True, text=True).stdout


class Paquet(unittest.TestCase, VerifierInstallation):
    @classmethod
    def setUpClass(cls):
        cls.dossier = tempfile.mkdtemp(prefix="pavoix-paquet-")
        p = subprocess.run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.dossier],
                           capture_output=True, text=True, cwd=cls.dossier)
        if p.returncode != 0:
            shutil.rmtree(cls.dossier, ignore_errors=True)
            raise AssertionError("cpack : " + p.stdout + p.stderr)
        cls.journal_cpack = p.stdout + p.stderr
        cls.paquets = glob.glob(os.path.join(cls.dossier, "pavoix_*.deb"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dossier, ignore_errors=True)

    def paquet(self):
        self.assertEqual(len(self.paquets), 1, self.journal_cpack)
        return self.paquets[0]

    def test_nom_et_champs(self):
        version, build = info_construite()
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
        self.assertEqual(os.path.basename(self.paquet()), f"pavoix_{version}-{build}_{arch}.deb")
        champs = dpkg_deb("-f", self.paquet(), "Package", "Version", "Architecture", "Section", "Maintainer")
        self.assertIn(f"Version: {version}-{build}\n", champs)
        self.assertIn("Package: pavoix\n", champs)
        self.assertIn("Maintainer: ", champs)

    def test_contenu(self):
        lignes = dpkg_deb("-c", self.paquet()).splitlines()
        fichiers = sorted(l.split()[-1] for l in lignes if not l.startswith("d"))
        self.assertEqual(fichiers, CONTENU)
        droits = {l.split()[-1]: (l.split()[0], l.split()[1]) for l in lignes}
        self.assertEqual(droits["./usr/bin/pavoix"], ("-rwxr-xr-x", "root/root"))
        self.assertEqual(droits["./etc/pam.d/pavoix"], ("-rw-r--r--", "root/root"))

    def test_dependances_calculees(self):
        depends = dpkg_deb("-f", self.paquet(), "Depends").strip()
        noms = [d.strip().split()[0] for d in depends.split(",")]
        for nom in DEPENDANCES:
            with self.subTest(nom):
                self.assertIn(nom, noms)
        # Calculées : les versions minimales viennent des symboles utilisés.
        self.assertRegex(depends, r"libglib2\.0-0 \(>= [0-9.]+\)")

    def test_service_pam_fichier_de_configuration(self):
        controle = os.path.join(self.dossier, "controle")
        dpkg_deb("-e", self.paquet(), controle)
        with open(os.path.join(controle, "conffiles"), encoding="utf-8") as f:
            self.assertEqual(f.read().split(), ["/etc/pam.d/pavoix"])

    def test_extrait_et_lance(self):
        racine = os.path.join(self.dossier, "racine")
        dpkg_deb("-x", self.paquet(), racine)
        self.verifier_verbes(os.path.join(racine, "usr"))
        self.verifier_entree_bureau(os.path.join(racine, "usr"))


if __name__ == "__main__":
    unittest.main()
