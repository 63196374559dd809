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
3. Où le dessin se fait : sur la même fenêtre de temps, le processeur du serveur X (le Xvfb que
   tests/monde a lancé, frère de ce banc dans l'arbre des processus) à côté de celui du
   processus, et les images par seconde que chacun remet (comptées par premiere_image.so) :
   l'ancre peint son dégradé plein écran par le serveur, la carte compose surtout chez elle.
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


def serveur_x():
    """Le numéro du Xvfb de ce monde : MONDE_XVFB s'il est donné, sinon le Xvfb frère de ce banc
    (tests/monde lance l'un et l'autre) ; None sans lui."""
    if os.environ.get("MONDE_XVFB"):
        return int(os.environ["MONDE_XVFB"])
    parent = os.getppid()
    for nom in os.listdir("/proc"):
        if not nom.isdigit():
            continue
        try:
            with open(f"/proc/{nom}/stat") as f:
                tete, reste = f.read().rsplit(")", 1)
        except OSError:
            continue
        if int(reste.split()[1]) == parent and tete.split("(", 1)[1] == "Xvfb":
            return int(nom)
    return None


XVFB = serveur_x()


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


class Charge:
    """Sur une même fenêtre de temps : % d'un cœur du processus et du serveur X, images remises
    par seconde, mémoire de pointe du processus (Mio)."""

    def __init__(self, processus, serveur, images, pic):
        self.processus, self.serveur, self.images, self.pic = processus, serveur, images, pic

    @property
    def total(self):
        return self.processus + self.serveur


def charge_complete(commande, env=None, attente=2.0, duree=5.0):
    with tempfile.NamedTemporaryFile(prefix="images-") as compte:
        compte.write(bytes(8))
        compte.flush()

        def images():
            compte.seek(0)
            return int.from_bytes(compte.read(8), sys.byteorder)

        e = dict(os.environ, LD_PRELOAD=SHIM, IMAGES_COMPTEES=compte.name, **(env or {}))
        p = subprocess.Popen(commande, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(attente)
            c0, x0, i0, t0 = cpu(p.pid), cpu(XVFB) if XVFB else 0, images(), time.monotonic()
            time.sleep(duree)
            c1, x1, i1, t1 = cpu(p.pid), cpu(XVFB) if XVFB else 0, images(), time.monotonic()
            return Charge(100 * (c1 - c0) / TIC / (t1 - t0), 100 * (x1 - x0) / TIC / (t1 - t0),
                          (i1 - i0) / (t1 - t0), pointe(p.pid))
        finally:
            p.kill()
            p.wait()


def charge(commande, env=None, attente=2.0, duree=5.0):
    """% d'un cœur entre attente et attente + duree, et la mémoire de pointe (Mio)."""
    c = charge_complete(commande, env, attente, duree)
    return c.processus, c.pic


def dire_serveur(c):
    return f"{c.processus:.1f} % + serveur X {c.serveur:.1f} % = {c.total:.1f} % d'un cœur, {c.images:.1f} images/s"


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
    m_ancre, m_carte, k_lueur, k_rideau = [], [], [], []
    for _ in range(max(1, TOURS // 3)):
        m_ancre.append(memoire([ANCRE]))
        m_carte.append(memoire([PAVOIX, "essai"]))
        k_lueur.append(charge_complete([ANCRE, "--lueur"], attente=1.0, duree=4.0))
        k_rideau.append(charge_complete([PAVOIX, "rideau", "--duree", "30"], attente=1.0, duree=4.0))
    c_lueur, c_rideau = [k.processus for k in k_lueur], [k.processus for k in k_rideau]
    ma, mc = statistics.median(m_ancre), statistics.median(m_carte)
    print(f"  mémoire de pointe à 2 s : ancre GTK {ma:.1f} Mio, carte (essai) {mc:.1f} Mio, "
          f"rapport {mc / ma:.2f} (objectif ≤ 1,5)")
    cl, cr = statistics.median(c_lueur), statistics.median(c_rideau)
    print(f"  processeur de 1 s à 5 s : ancre à lueur {cl:.1f} %, flux d'ouverture (rideau) {cr:.1f} % d'un cœur, "
          f"rapport {cr / max(cl, 0.1):.2f} (objectif ≤ 4)")

    # Le même tour, processus et serveur X ensemble (médianes de chaque part) : où le dessin se fait.
    def mediane(ks, champ):
        return statistics.median(getattr(k, champ) for k in ks)
    sl, sr = mediane(k_lueur, "total"), mediane(k_rideau, "total")
    if XVFB:
        print(f"  processeur du processus et du serveur X de 1 s à 5 s : ancre à lueur "
              f"{mediane(k_lueur, 'processus'):.1f} % + serveur X {mediane(k_lueur, 'serveur'):.1f} % = {sl:.1f} %, "
              f"{mediane(k_lueur, 'images'):.1f} images/s ; flux d'ouverture (rideau) "
              f"{mediane(k_rideau, 'processus'):.1f} % + serveur X {mediane(k_rideau, 'serveur'):.1f} % = {sr:.1f} %, "
              f"{mediane(k_rideau, 'images'):.1f} images/s ; rapport {sr / max(sl, 0.1):.2f}")
    else:
        print("  processeur du serveur X : Xvfb introuvable (lancer par tests/monde --x)")

    k = charge_complete([PAVOIX, "rideau", "--duree", "30"])
    ouverture, pic = k.processus, k.pic
    print(f"  flux d'ouverture (rideau) : {ouverture:.1f} % d'un cœur, pointe {pic:.1f} Mio")
    if XVFB:
        print(f"  flux d'ouverture (rideau), processus et serveur X : {dire_serveur(k)}")

    from fprintd_factice import BusSysteme, Fprintd
    with BusSysteme() as bus, Fprintd(bus):
        k = charge_complete([PAVOIX, "essai"], env={"DBUS_SYSTEM_BUS_ADDRESS": bus.adresse})
    orbe, pic = k.processus, k.pic
    print(f"  attente du doigt (orbe) : {orbe:.1f} % d'un cœur, pointe {pic:.1f} Mio")
    if XVFB:
        print(f"  attente du doigt (orbe), processus et serveur X : {dire_serveur(k)}")
    print(f"  objectifs : < {15 if echelle == '1' else 25} % d'un cœur, < 50 Mio")


if __name__ == "__main__":
    main()
