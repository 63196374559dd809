"""Le faux FileMaker des tests (tests/fixtures/filemaker.py), installé par une entrée de bureau.

    fm = FauxFileMaker(os.environ["XDG_DATA_HOME"], version="20.0", delai=1.0,
                       apres=[f"{PAVOIX} prouver", f"{PAVOIX} fermer"])
    ...
    fm.arreter()   # dans tearDown : arrête ce qui a été lancé de cette entrée

Chaque instance a son dossier de traces : fm.adresses() (les adresses ouvertes),
fm.evenements() ("demarrage <pid>", "demande <pid>", "pret <pid>", "activation <pid>", "fin <pid>" ;
démarrée sans adresse, elle s'active une fois d'elle-même juste après "pret"),
fm.reponses() (les réponses des commandes jouées après une ouverture).
"""
import json
import os
import re
import shutil
import signal
import tempfile
import time

IDENTIFIANT = "com.filemaker.client.pro12"
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "filemaker.py")
PYTHON = "/usr/bin/python3"


def argument_exec(argument):
    """Un argument de la clé Exec, cité selon les règles des entrées de bureau."""
    if re.fullmatch(r"[A-Za-z0-9_./:=+,@-]+", argument):
        cite = argument
    else:
        cite = '"' + re.sub(r'(["`$\\])', r"\\\1", argument) + '"'
    return cite.replace("%", "%%")


def valeur_cle(texte):
    """Une valeur de fichier de clés : la barre oblique inverse s'échappe."""
    return texte.replace("\\", "\\\\")


def ecrire_entree(chemin, exec_, version=None, autres=""):
    os.makedirs(os.path.dirname(chemin), exist_ok=True)
    texte = f"[Desktop Entry]\nType=Application\nName=FileMaker Pro\nExec={valeur_cle(exec_)}\n"
    if version is not None:
        texte += f"X-CFBundleShortVersionString={version}\n"
    with open(chemin, "w", encoding="utf-8") as f:
        f.write(texte + autres)


def attendre(condition, delai=30.0, pas=0.05):
    """Attend que condition() soit vraie ; rend sa dernière valeur. Le délai n'est qu'une borne
    large : une machine chargée met des secondes à démarrer un interpréteur."""
    fin = time.monotonic() + delai
    while True:
        valeur = condition()
        if valeur or time.monotonic() > fin:
            return valeur
        time.sleep(pas)


def lignes(chemin):
    try:
        with open(chemin, encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


class FauxFileMaker:
    def __init__(self, dossier_donnees, version="20.0", delai=0.0, apres=(), nom=IDENTIFIANT,
                 identifiant=IDENTIFIANT, vie=120.0, lente=0.0):
        self.traces = tempfile.mkdtemp(prefix="faux-filemaker.")
        self.entree = os.path.join(dossier_donnees, "applications", nom + ".desktop")
        arguments = [PYTHON, os.path.abspath(FIXTURE), "--id", identifiant,
                     "--adresses", self._trace("adresses"), "--evenements", self._trace("evenements"),
                     "--reponses", self._trace("reponses"), "--delai", str(delai), "--vie", str(vie),
                     "--lente", str(lente)]
        for commande in apres:
            arguments += ["--apres", commande]
        ecrire_entree(self.entree, " ".join(map(argument_exec, arguments)) + " %U", version)

    def _trace(self, nom):
        return os.path.join(self.traces, nom)

    def adresses(self):
        return lignes(self._trace("adresses"))

    def evenements(self):
        return lignes(self._trace("evenements"))

    def reponses(self):
        return [json.loads(l) for l in lignes(self._trace("reponses"))]

    def pids(self, evenement):
        return [int(e.split()[1]) for e in self.evenements() if e.split()[0] == evenement]

    def processus(self):
        """Les processus lancés de cette entrée, enfants compris (leur environnement la nomme)."""
        marque = ("GIO_LAUNCHED_DESKTOP_FILE=" + self.entree).encode()
        trouves = []
        for nom in os.listdir("/proc"):
            if not nom.isdigit():
                continue
            try:
                with open(f"/proc/{nom}/environ", "rb") as f:
                    if marque in f.read().split(b"\0"):
                        trouves.append(int(nom))
            except OSError:
                pass
        return trouves

    def arreter(self):
        """Arrête tout ce qui a été lancé de cette entrée ou démarré avec ses traces."""
        pids = set(self.processus())
        for pid in self.pids("demarrage"):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if self.traces.encode() in f.read():
                        pids.add(pid)
            except OSError:
                pass
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        # SIGKILL n'est pas instantané : l'essai suivant ne doit plus voir ces copies en marche.
        attendre(lambda: not any(vivant(pid) for pid in pids), 30)
        shutil.rmtree(self.traces, ignore_errors=True)


def vivant(pid):
    """Le processus existe et n'est pas un zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False
