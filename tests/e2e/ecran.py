"""Outils des tests de bout en bout : la carte sous Xvfb, lue par xdotool, xwininfo et import."""
import os
import re
import signal
import subprocess
import tempfile
import time

PAVOIX = os.environ.get("PAVOIX", "build/pavoix")
LIGNE_JOURNAL = re.compile(r"^\[Pavoix \+(\d+\.\d) s\] (.*)$")


def attendre(condition, delai=30.0, pas=0.05, quoi="une condition"):
    """Interroge `condition` jusqu'à ce qu'elle rende une valeur vraie ; échoue après `delai`."""
    fin = time.monotonic() + delai
    while True:
        valeur = condition()
        if valeur:
            return valeur
        if time.monotonic() > fin:
            raise AssertionError(f"délai dépassé en attendant {quoi}")
        time.sleep(pas)


class Carte:
    """Un processus pavoix à fenêtres, lancé en fond ; arrêté par son numéro à la fin."""

    def __init__(self, *arguments, env=None, utilisateur=None):
        self.env = dict(os.environ, **(env or {}))
        self.dossier = tempfile.mkdtemp(prefix="pavoix-e2e-")
        self.fichier_sortie = open(os.path.join(self.dossier, "sortie"), "w+b")
        self.fichier_journal = open(os.path.join(self.dossier, "journal"), "w+b")
        self.debut = time.monotonic()
        # utilisateur : (uid, gid) d'un autre compte, pour un processus lancé par root.
        compte = {"user": utilisateur[0], "group": utilisateur[1], "extra_groups": []} if utilisateur else {}
        self.processus = subprocess.Popen([PAVOIX, *arguments], env=self.env, stdin=subprocess.DEVNULL,
                                          stdout=self.fichier_sortie, stderr=self.fichier_journal, **compte)

    def journal(self):
        with open(self.fichier_journal.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    def messages(self):
        return [m.group(2) for m in map(LIGNE_JOURNAL.match, self.journal().splitlines()) if m]

    def sortie(self):
        with open(self.fichier_sortie.name, encoding="utf-8") as f:
            return f.read()

    def attendre_journal(self, message, delai=60.0):
        attendre(lambda: any(message in m for m in self.messages()) or self.processus.poll() is not None,
                 delai, quoi=f"« {message} » au journal")
        if not any(message in m for m in self.messages()):
            raise AssertionError(f"« {message} » absent du journal :\n{self.journal()}")

    def finir(self, delai=60.0):
        """Attend la fin ; rend (statut, sortie, secondes depuis le lancement)."""
        statut = self.processus.wait(timeout=delai)
        return statut, self.sortie(), time.monotonic() - self.debut

    def arreter(self):
        if self.processus.poll() is None:
            self.processus.kill()
            self.processus.wait()
        self.fichier_sortie.close()
        self.fichier_journal.close()
        subprocess.run(["rm", "-rf", "--", self.dossier], check=False)


def fenetre(nom, delai=60.0):
    """Le numéro X de la fenêtre visible titrée `nom`."""
    def chercher():
        p = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{nom}$"],
                           capture_output=True, text=True)
        ids = p.stdout.split()
        return int(ids[0]) if ids else None
    return attendre(chercher, delai, quoi=f"la fenêtre {nom}")


def focus():
    p = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True)
    try:
        return int(p.stdout.strip())
    except ValueError:
        return None


def geometrie(identifiant):
    """(x, y, largeur, hauteur) absolus, en pixels."""
    texte = subprocess.run(["xwininfo", "-id", str(identifiant)], capture_output=True, text=True, check=True).stdout
    valeur = lambda cle: int(re.search(rf"{cle}:\s+(-?\d+)", texte).group(1))
    return valeur("Absolute upper-left X"), valeur("Absolute upper-left Y"), valeur("Width"), valeur("Height")


def forme(identifiant):
    """Les étendues de la forme de la fenêtre (x, y, largeur, hauteur), ou None sans forme."""
    texte = subprocess.run(["xwininfo", "-shape", "-id", str(identifiant)], capture_output=True, text=True,
                           check=True).stdout
    m = re.search(r"Window shape extents:\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", texte)
    if not m:
        return None
    l, h, x, y = map(int, m.groups())
    return x, y, l, h


def empilement():
    """Les fenêtres filles de la racine, de la plus basse à la plus haute."""
    # xwininfo les écrit de la plus haute à la plus basse.
    texte = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True).stdout
    return [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", texte, re.M)][::-1]


def cadre(identifiant):
    """La fenêtre fille de la racine qui contient `identifiant` : son cadre quand le
    gestionnaire de fenêtres l'a logée dans un cadre, elle-même sinon."""
    while True:
        texte = subprocess.run(["xwininfo", "-tree", "-id", str(identifiant)], capture_output=True, text=True,
                               check=True).stdout
        racine = int(re.search(r"Root window id: (0x[0-9a-f]+)", texte).group(1), 16)
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", texte).group(1), 16)
        if parent == racine:
            return identifiant
        identifiant = parent


def capture(chemin):
    subprocess.run(["import", "-window", "root", chemin], check=True, capture_output=True)


def pixel(chemin, x, y):
    """(r, g, b) de 0 à 255 au pixel (x, y) d'une image."""
    texte = subprocess.run(["convert", chemin, "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                            f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:"],
                           capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in texte.strip().split(","))


def touches(*noms):
    subprocess.run(["xdotool", "key", "--delay", "40", *noms], check=True)


def taper(texte):
    subprocess.run(["xdotool", "type", "--delay", "40", texte], check=True)


class ClavierX:
    """Notre propre connexion au serveur X (libX11 par ctypes) : tenir le clavier comme un
    autre programme, ou savoir si quelqu'un le tient."""

    def __init__(self):
        import ctypes
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_ulong]
        x.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.affichage = x.XOpenDisplay(None)
        if not self.affichage:
            raise OSError("pas d'écran X")
        self.racine = x.XDefaultRootWindow(self.affichage)

    def prendre(self):
        """Vrai si le clavier est désormais à nous (GrabSuccess) ; faux s'il est déjà tenu."""
        asynchrone, maintenant = 1, 0
        pris = self.x.XGrabKeyboard(self.affichage, self.racine, 0, asynchrone, asynchrone, maintenant) == 0
        self.x.XSync(self.affichage, 0)
        return pris

    def lacher(self):
        self.x.XUngrabKeyboard(self.affichage, 0)
        self.x.XSync(self.affichage, 0)

    def tenu_ailleurs(self):
        if self.prendre():
            self.lacher()
            return False
        return True

    def fermer(self):
        if self.affichage:
            self.x.XCloseDisplay(self.affichage)
            self.affichage = None


def relais():
    """Les processus pavoix rideau vivants de ce monde-ci : {pid: arguments}."""
    trouves = {}
    cible = os.path.realpath(PAVOIX)
    monde = ("PAVOIX_MONDE=" + os.environ["PAVOIX_MONDE"]).encode()
    for nom in os.listdir("/proc"):
        if not nom.isdigit():
            continue
        try:
            with open(f"/proc/{nom}/cmdline", "rb") as f:
                arguments = [a.decode() for a in f.read().split(b"\0")[:-1]]
            with open(f"/proc/{nom}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
            with open(f"/proc/{nom}/environ", "rb") as f:
                if monde not in f.read().split(b"\0"):
                    continue
        except OSError:
            continue
        if arguments and os.path.realpath(arguments[0]) == cible and arguments[1:2] == ["rideau"]:
            trouves[int(nom)] = arguments[1:]
    return trouves


def arreter_relais():
    """Arrête par leur numéro les rideaux relais de ce monde-ci qu'un essai réussi laisse, et
    attend qu'ils soient partis (avant la carte suivante)."""
    for pid in relais():
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    attendre(lambda: not relais(), 30, quoi="aucun rideau relais")
