#!/usr/bin/python3
"""Banc de la carte à l'écran (une mesure, jamais un test). Dans un monde privé avec écran :

    cmake --build build --target bench
    tests/monde --x bench/fenetre.py [build]                          # échelle 1
    GDK_SCALE=2 MONDE_ECRAN=2880x1800x24 tests/monde --x bench/fenetre.py [build]

1. Du lancement (exec) à la première image de la carte remise au serveur X, contre l'ancre
   (bench/ancre_fenetre.c : une carte 440 × 600 sans bordure, translucide, une ligne de texte),
   par tours alternés sur le même écran, chauffé d'abord par un premier client GTK (sonde GL).
2. La mémoire de pointe (VmHWM) 2 s après le lancement, contre la même ancre ; le processeur du
   flux d'ouverture (rideau) de 1 s à 5 s contre l'ancre --lueur (toute la surface redessinée à
   chaque image) ; le processeur de l'attente du doigt (orbe, avec le faux fprintd).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

ICI = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ICI, "..", "build"))
sys.path.insert(0, os.path.join(ICI, "..", "tests", "integration"))
PAVOIX = os.path.join(BUILD, "pavoix")
ANCRE = os.path.join(BUILD, "bench", "ancre_fenetre")
SHIM = os.path.join(BUILD, "bench", "libpremiere_image.so")
TOURS = int(os.environ.get("TOURS", "10"))
TIC = os.sysconf("SC_CLK_TCK")


def premiere_image(commande, env=None, images=1, voile=False):
    """Millisecondes de l'exec à l'image numéro `images` (1 ou 2) de la carte, ou avec `voile`
    à la première image du voile ; le processus est arrêté par son numéro."""
    with tempfile.TemporaryDirectory() as d:
        fichier = os.path.join(d, "t")
        cle = "PREMIERE_IMAGE_VOILE" if voile else "PREMIERE_IMAGE"
        e = dict(os.environ, LD_PRELOAD=SHIM, **{cle: fichier}, **(env or {}))
        debut = time.monotonic_ns()
        p = subprocess.Popen(commande, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            fin = time.monotonic() + 60
            def lignes():
                if not os.path.exists(fichier):
                    return []
                with open(fichier) as f:
                    return [l for l in f.read().split("\n") if l]
            while len(lignes()) < images:
                if time.monotonic() > fin or p.poll() is not None:
                    raise RuntimeError(f"pas d'image : {commande}")
                time.sleep(0.002)
            return (int(lignes()[images - 1]) - debut) / 1e6
        finally:
            p.kill()
            p.wait()


def cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        champs = f.read().rsplit(")", 1)[1].split()
    return int(champs[11]) + int(champs[12])


def pointe(pid):
    with open(f"/proc/{pid}/status") as f:
        for ligne in f:
            if ligne.startswith("VmHWM:"):
                return int(ligne.split()[1]) / 1024
    return 0


def charge(commande, env=None, attente=2.0, duree=5.0):
    """% d'un cœur entre attente et attente + duree, et la mémoire de pointe (Mio)."""
    p = subprocess.Popen(commande, env=dict(os.environ, **(env or {})), stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    try:
        time.sleep(attente)
        c0, t0 = cpu(p.pid), time.monotonic()
        time.sleep(duree)
        c1, t1 = cpu(p.pid), time.monotonic()
        return 100 * (c1 - c0) / TIC / (t1 - t0), pointe(p.pid)
    finally:
        p.kill()
        p.wait()


def memoire(commande, attente=2.0):
    """Mémoire de pointe (VmHWM, Mio) à `attente` secondes du lancement."""
    p = subprocess.Popen(commande, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(attente)
        return pointe(p.pid)
    finally:
        p.kill()
        p.wait()


def main():
    echelle = os.environ.get("GDK_SCALE", "1")
    premiere_image([ANCRE])  # caches chauds pour les deux (et l'écran sondé pour GL, une fois)
    premiere_image([PAVOIX, "essai"])
    ancre, carte, visible, voile = [], [], [], []
    for _ in range(TOURS):
        ancre.append(premiere_image([ANCRE]))
        carte.append(premiere_image([PAVOIX, "essai"]))
        visible.append(premiere_image([PAVOIX, "essai"], images=2))
        voile.append(premiere_image([PAVOIX, "essai"], voile=True))
    ma, mc, mv = statistics.median(ancre), statistics.median(carte), statistics.median(visible)
    print(f"échelle {echelle}, {TOURS} tours alternés, médianes")
    print(f"  exec → première image : ancre GTK {ma:.1f} ms, carte {mc:.1f} ms, rapport {mc / ma:.2f} (objectif ≤ 1,1)")
    print(f"  exec → première image qui montre la carte (la deuxième) : {mv:.1f} ms, rapport {mv / ma:.2f}")
    print(f"  exec → première image du voile (peint après la première image visible de la carte) : "
          f"{statistics.median(voile):.1f} ms")

    # Mémoire à 2 s et processeur de 1 s à 5 s, par tours alternés contre les ancres.
    m_ancre, m_carte, c_lueur, c_rideau = [], [], [], []
    for _ in range(max(1, TOURS // 3)):
        m_ancre.append(memoire([ANCRE]))
        m_carte.append(memoire([PAVOIX, "essai"]))
        c_lueur.append(charge([ANCRE, "--lueur"], attente=1.0, duree=4.0)[0])
        c_rideau.append(charge([PAVOIX, "rideau", "--duree", "30"], attente=1.0, duree=4.0)[0])
    ma, mc = statistics.median(m_ancre), statistics.median(m_carte)
    print(f"  mémoire de pointe à 2 s : ancre GTK {ma:.1f} Mio, carte (essai) {mc:.1f} Mio, "
          f"rapport {mc / ma:.2f} (objectif ≤ 1,5)")
    cl, cr = statistics.median(c_lueur), statistics.median(c_rideau)
    print(f"  processeur de 1 s à 5 s : ancre à lueur {cl:.1f} %, flux d'ouverture (rideau) {cr:.1f} % d'un cœur, "
          f"rapport {cr / max(cl, 0.1):.2f} (objectif ≤ 4)")

    ouverture, pic = charge([PAVOIX, "rideau", "--duree", "30"])
    print(f"  flux d'ouverture (rideau) : {ouverture:.1f} % d'un cœur, pointe {pic:.1f} Mio")

    from fprintd_factice import BusSysteme, Fprintd
    with BusSysteme() as bus, Fprintd(bus):
        orbe, pic = charge([PAVOIX, "essai"], env={"DBUS_SYSTEM_BUS_ADDRESS": bus.adresse})
    print(f"  attente du doigt (orbe) : {orbe:.1f} % d'un cœur, pointe {pic:.1f} Mio")
    print(f"  objectifs : < {15 if echelle == '1' else 25} % d'un cœur, < 50 Mio")


if __name__ == "__main__":
    main()
