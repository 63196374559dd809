"""La page de manuel et la complétion bash : rendues sans avertissement, et chaque verbe de la
table de répartition (et chaque état d'aperçu) y figure, ni plus ni moins."""
import os
import re
import subprocess
import unittest

from installe import BUILD, SOURCES, verbes_de_la_table

MANUEL = os.path.join(BUILD, "resources", "man", "pavoix.1")
COMPLETION = os.path.join(SOURCES, "resources", "completion", "pavoix")


def etats_de_l_apercu():
    """Les états nommés que l'aperçu reconnaît, et attente, son défaut."""
    with open(os.path.join(SOURCES, "main", "Carte", "Apercu.cpp"), encoding="utf-8") as f:
        texte = f.read()
    return {"attente", *re.findall(r'nom == "(\w+)"', texte)}


def section(source, titre):
    debut = source.index(f'.SH {titre}\n')
    fin = source.find("\n.SH ", debut + 1)
    return source[debut:fin if fin >= 0 else len(source)]


def completer(*mots):
    """Les propositions de _pavoix pour la ligne « pavoix mots… » (le dernier mot est en cours)."""
    script = ('source "$1"; shift; COMP_WORDS=(pavoix "$@"); COMP_CWORD=$#; _pavoix; '
              'printf "%s\\n" "${COMPREPLY[@]}"')
    p = subprocess.run(["bash", "--norc", "-c", script, "completion", COMPLETION, *mots],
                       capture_output=True, text=True, check=True)
    return sorted(l for l in p.stdout.splitlines() if l)


class Manuel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(MANUEL, encoding="utf-8") as f:
            cls.source = f.read()

    def test_groff_sans_avertissement(self):
        p = subprocess.run(["groff", "-k", "-ww", "-z", "-man", MANUEL], capture_output=True, text=True)
        self.assertEqual((p.returncode, p.stderr), (0, ""))

    def test_man_sans_avertissement(self):
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
        p = subprocess.run(["man", "--warnings", "-l", MANUEL], capture_output=True, text=True, env=env)
        self.assertEqual((p.returncode, p.stderr), (0, ""))
        self.assertIn("pavoix verbe", p.stdout)

    def test_chaque_verbe_de_la_table_et_rien_d_autre(self):
        # Chaque entrée de la section VERBES : « .TP » puis le verbe en gras sur la ligne suivante.
        entrees = re.findall(r"^\.TP\n\.BR? ([a-z\\-]+)", section(self.source, "VERBES"), re.M)
        documentes = {e.replace("\\-", "-").rstrip(",") for e in entrees}
        self.assertEqual(documentes, set(verbes_de_la_table()))

    def test_etats_de_l_apercu(self):
        verbes = section(self.source, "VERBES")
        apercu = verbes[verbes.index(".BR apercu"):]
        apercu = apercu[:apercu.index("\n.TP")]
        self.assertEqual(set(re.findall(r"^\.BR? (\w+)", apercu[apercu.index("l'état"):apercu.index("Réponses")],
                                        re.M)), etats_de_l_apercu())

    def test_ce_que_la_page_doit_dire(self):
        # Réglages, environnement, avis (l'exemple de gdbus tel qu'un script le tape), fichiers.
        for texte in ["voile=", "prelancement=", "prenom=", "PAVOIX_CODE", "PAVOIX_DELAI", "preferences.ini",
                      "gdbus emit \\-\\-session \\-\\-object\\-path /fr/Norvane/Ormiane/Pavoix",
                      "\\-\\-signal fr.Norvane.Ormiane.Pavoix.Avis", "\\(aqfr.Norvane.Ormiane.Pavoix.fermer\\(aq",
                      "/etc/pam.d/pavoix", "<publication version=", "AdresseFlux", ".SH STATUT DE SORTIE"]:
            with self.subTest(texte):
                self.assertIn(texte, self.source)


class Completion(unittest.TestCase):
    def test_verbes_de_la_table(self):
        self.assertEqual(completer(""), sorted(verbes_de_la_table()))

    def test_cas(self):
        cas = [
            (["e"], ["empreinte", "enroler", "essai", "etat"]),
            (["code"], ["code", "code-refuse"]),
            (["essai", ""], ["--code", "--duree", "--prenom"]),
            (["essai", "--code", ""], ["--code", "--duree", "--prenom"]),
            (["prouver", "--prenom", "Léa", ""], ["--duree", "--prenom"]),
            (["prouver", "--prenom", ""], []),
            (["rideau", "--d"], ["--duree"]),
            (["enroler", ""], ["--prenom"]),
            (["apercu", "x.png", ""], ["--etat", "--prenom"]),
            (["apercu", "x.png", "--etat", "code"], ["code", "codecomplet", "coderefuse", "codesaisi"]),
            (["version", ""], []),
            (["inconnu", ""], []),
        ]
        for mots, attendu in cas:
            with self.subTest(mots):
                self.assertEqual(completer(*mots), attendu)

    def test_etats_de_l_apercu(self):
        self.assertEqual(set(completer("apercu", "x.png", "--etat", "")), etats_de_l_apercu())

    def test_fichier_de_l_apercu(self):
        dossier = os.path.join(SOURCES, "resources")
        self.assertIn(os.path.join(dossier, "Logo.png"), completer("apercu", os.path.join(dossier, "Lo")))


if __name__ == "__main__":
    unittest.main()
