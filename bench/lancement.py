#!/usr/bin/python3
"""Banc du lancement (une mesure, jamais un test). Dans un monde privé avec écran :

    cmake --build build --target bench
    tests/monde --x bench/lancement.py [build]

De l'exec à la première image de la carte remise au serveur X, par tours alternés sur le même
écran : `pavoix lancer` (FileMaker choisi parmi les entrées de bureau, jeton lu dans le
trousseau, vérification de mise à jour démarrée, FileMaker prélancé — ici /bin/true) contre
`pavoix essai` (la carte seule, le banc de la fenêtre). Objectif : le lancement ne coûte pas
plus de 10 ms de plus que la carte seule.
"""
import os
import statistics
import subprocess
import sys
import tempfile

ICI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, ICI)
sys.path.insert(0, os.path.join(ICI, "..", "tests", "integration"))
from fenetre import PAVOIX, TOURS, premiere_image  # noqa: E402
from fauxfilemaker import IDENTIFIANT, ecrire_entree  # noqa: E402


def main():
    with tempfile.TemporaryDirectory(prefix="banc-lancement.") as d:
        # Une copie de FileMaker qui ne fait rien : seul le travail du lanceur est mesuré.
        ecrire_entree(os.path.join(d, "applications", IDENTIFIANT + ".desktop"), "/bin/true", "20.0")
        env = {"XDG_DATA_HOME": d, "XDG_DATA_DIRS": d}
        p = subprocess.run([PAVOIX, "enroler"], capture_output=True, text=True,
                           env=dict(os.environ, **env), check=False)
        if not p.stdout.startswith("OK"):
            sys.exit(f"pas de jeton dans le trousseau du monde : {p.stdout}{p.stderr}")
        premiere_image([PAVOIX, "essai"], env=env)  # caches chauds pour les deux
        premiere_image([PAVOIX, "lancer"], env=env)
        carte, lancement = [], []
        for _ in range(TOURS):
            carte.append(premiere_image([PAVOIX, "essai"], env=env))
            lancement.append(premiere_image([PAVOIX, "lancer"], env=env))
        mc, ml = statistics.median(carte), statistics.median(lancement)
        print(f"{TOURS} tours alternés, médianes")
        print(f"  exec → première image : carte seule (essai) {mc:.1f} ms, lancement {ml:.1f} ms, "
              f"écart {ml - mc:+.1f} ms, rapport {ml / mc:.2f} (objectif : écart ≤ 10 ms)")


if __name__ == "__main__":
    main()
