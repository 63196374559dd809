"""Outils des tests d'installation : un programme installé (arbre copié, paquet extrait), lancé
depuis son propre emplacement, avec un HOME jetable."""
import configparser
import os
import re
import struct
import subprocess
import tempfile
import time

BUILD = os.path.abspath(os.environ.get("PAVOIX_BUILD", "build"))
SOURCES = os.path.abspath(os.environ.get("PAVOIX_SOURCES", "."))
ENTREE_BUREAU = "fr.Norvane.Ormiane.Pavoix.desktop"


def verbes_de_la_table():
    """Les verbes de la table de répartition, dans son ordre."""
    with open(os.path.join(SOURCES, "main", "main", "Repartition.cpp"), encoding="utf-8") as f:
        texte = f.read()
    table = texte[texte.index("table[]"):]
    table = table[:table.index("};")]
    return re.findall(r'\{"([^"]+)",\s*verbe\w+\s*[,}]', table)


def info_construite():
    """Version et build tels que la construction les a écrits dans resources/Info."""
    info = configparser.ConfigParser(interpolation=None)
    info.optionxform = str
    info.read(os.path.join(BUILD, "resources", "Info"), encoding="utf-8")
    return info["Info"]["CFBundleShortVersionString"], info["Info"]["CFBundleVersion"]


def fuseau_a_dix_heures():
    """Un fuseau POSIX où il est maintenant 10 h 00 : la salutation ne change pas d'un rendu à l'autre."""
    decalage = int(time.time() % 86400 - 10 * 3600) % 86400
    return "PAV+%02d:%02d:%02d" % (decalage // 3600, decalage % 3600 // 60, decalage % 60)


def lancer(executable, *arguments, maison, env=None):
    """Le verbe, avec HOME et XDG_CONFIG_HOME jetables, sans bus ni écran."""
    env = dict(env or {})
    env.update({k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", *env)})
    env.update(HOME=maison, XDG_CONFIG_HOME=os.path.join(maison, ".config"), XDG_CACHE_HOME=os.path.join(maison, ".cache"))
    p = subprocess.run([executable, *arguments], env=env, capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def dimensions_png(chemin):
    with open(chemin, "rb") as f:
        entete = f.read(24)
    assert entete[:8] == b"\x89PNG\r\n\x1a\n", "pas un PNG"
    return struct.unpack(">II", entete[16:24])


class VerifierInstallation:
    """Mélange pour unittest.TestCase : un arbre installé sous `racine` (préfixe `prefixe`)."""

    def verifier_verbes(self, racine):
        """version, reglages et un apercu, lancés depuis racine/bin : chacun trouve Info, module et
        logo à partir de son propre emplacement."""
        executable = os.path.join(racine, "bin", "pavoix")
        maison = tempfile.mkdtemp(prefix="pavoix-maison-")
        self.addCleanup(subprocess.run, ["rm", "-rf", "--", maison])
        version, build = info_construite()

        cas = [(["version"], 0, f"OK {version} ({build})\n"),
               (["reglages"], 0, "OK voile=0.85 prelancement=true\n")]
        for arguments, statut, reponse in cas:
            with self.subTest(arguments):
                s, sortie, erreur = lancer(executable, *arguments, maison=maison)
                self.assertEqual((s, sortie), (statut, reponse), erreur)

        # L'image de l'installé est celle de l'arbre de construction : même module, même logo.
        fuseau = {"TZ": fuseau_a_dix_heures()}
        images = []
        for nom, programme in (("installe.png", executable), ("construit.png", os.path.join(BUILD, "pavoix"))):
            images.append(os.path.join(maison, nom))
            s, sortie, erreur = lancer(programme, "apercu", images[-1], "--prenom", "Léa", "--etat", "code",
                                       maison=maison, env=fuseau)
            self.assertEqual((s, sortie), (0, "OK\n"), erreur)
        self.assertEqual(dimensions_png(images[0]), (976, 1296))
        with open(images[0], "rb") as a, open(images[1], "rb") as b:
            self.assertTrue(a.read() == b.read(), "l'aperçu installé diffère de celui de la construction")

    def verifier_entree_bureau(self, racine):
        """L'entrée de menu : valide, Ormiane, lance pavoix sans verbe, icône installée."""
        chemin = os.path.join(racine, "share", "applications", ENTREE_BUREAU)
        p = subprocess.run(["desktop-file-validate", chemin], capture_output=True, text=True)
        self.assertEqual((p.returncode, p.stdout + p.stderr), (0, ""))
        entree = configparser.ConfigParser(interpolation=None)
        entree.optionxform = str
        entree.read(chemin, encoding="utf-8")
        e = entree["Desktop Entry"]
        self.assertEqual((e["Name"], e["Exec"], e["Type"]), ("Ormiane", "pavoix", "Application"))
        self.assertIn("Office", e["Categories"].split(";"))
        icones = [os.path.join(d, n) for d, _, noms in os.walk(os.path.join(racine, "share", "icons", "hicolor"))
                  for n in noms if os.path.splitext(n)[0] == e["Icon"]]
        self.assertTrue(icones, "icône " + e["Icon"] + " absente du thème hicolor")
