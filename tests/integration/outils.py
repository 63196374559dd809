"""Outils des tests d'intégration : lancer le vrai binaire dans le monde privé."""
import ctypes
import os
import re
import socket
import subprocess
import tempfile
import threading
import time
import unittest

PAVOIX = os.environ.get("PAVOIX", "build/pavoix")
LIGNE_JOURNAL = re.compile(r"^\[Pavoix \+(\d+\.\d) s\] (.*)$")


class Resultat:
    def __init__(self, statut, sortie, erreur):
        self.statut = statut
        self.sortie = sortie
        self.erreur = erreur

    @property
    def reponse(self):
        """La ligne de réponse, sans son saut de ligne."""
        return self.sortie[:-1] if self.sortie.endswith("\n") else self.sortie

    @property
    def journal(self):
        """Les messages du journal (sans préfixe) ; les lignes d'autres sources sont ignorées."""
        messages = []
        for ligne in self.erreur.splitlines():
            m = LIGNE_JOURNAL.match(ligne)
            if m:
                messages.append(m.group(2))
        return messages


def pavoix(*arguments, env=None, entree=None, delai=30, sans_bus=False, **options):
    environnement = dict(os.environ)
    if sans_bus:
        environnement.pop("DBUS_SESSION_BUS_ADDRESS", None)
    if env:
        environnement.update(env)
    p = subprocess.run([PAVOIX, *arguments], env=environnement, input=entree,
                       capture_output=True, timeout=delai, **options)
    return Resultat(p.returncode, p.stdout.decode("utf-8"), p.stderr.decode("utf-8"))


def dossier_config():
    base = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.environ["HOME"], ".config")
    return os.path.join(base, "fr.Norvane.Ormiane.Pavoix")


def ecrire_preferences(texte):
    os.makedirs(dossier_config(), exist_ok=True)
    with open(os.path.join(dossier_config(), "preferences.ini"), "w", encoding="utf-8") as f:
        f.write(texte)


def effacer_preferences():
    try:
        os.remove(os.path.join(dossier_config(), "preferences.ini"))
    except FileNotFoundError:
        pass


class TestPavoix(unittest.TestCase):
    def verifier(self, resultat, reponse, statut):
        self.assertEqual(resultat.reponse, reponse, resultat.erreur)
        self.assertEqual(resultat.statut, statut, resultat.erreur)
        self.assertEqual(resultat.sortie.count("\n"), 1, "une seule ligne de réponse")


def bibliotheques_chargees(*arguments, env=None):
    """Les bibliothèques que le chargeur ouvre pendant une commande (LD_DEBUG=files)."""
    with tempfile.TemporaryDirectory() as dossier:
        environnement = dict(os.environ, LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(dossier, "ld"))
        if env:
            environnement.update(env)
        subprocess.run([PAVOIX, *arguments], env=environnement, capture_output=True, timeout=30)
        texte = ""
        for nom in os.listdir(dossier):
            with open(os.path.join(dossier, nom), encoding="utf-8", errors="replace") as f:
                texte += f.read()
    return texte


class BusSourd:
    """Une adresse de bus qui accepte les connexions et ne répond jamais (pas même à la
    poignée de main) :

        with BusSourd() as adresse:
            pavoix("fermer", env={"DBUS_SESSION_BUS_ADDRESS": adresse})
    """

    def __enter__(self):
        self.dossier = tempfile.TemporaryDirectory()
        chemin = os.path.join(self.dossier.name, "bus")
        self.ecoute = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.ecoute.bind(chemin)
        self.ecoute.listen(64)
        self.connexions = []
        self.fil = threading.Thread(target=self._accepter, daemon=True)
        self.fil.start()
        return "unix:path=" + chemin

    def _accepter(self):
        while True:
            try:
                connexion, _ = self.ecoute.accept()
            except OSError:
                return
            self.connexions.append(connexion)  # gardée ouverte, jamais lue

    def __exit__(self, *_):
        self.ecoute.shutdown(socket.SHUT_RDWR)
        self.ecoute.close()
        self.fil.join(timeout=5)
        for connexion in self.connexions:
            connexion.close()
        self.dossier.cleanup()


def recueillir_orphelins():
    """Fait de ce processus le recueil de ses descendants orphelins (PR_SET_CHILD_SUBREAPER) :
    ce qu'un script lancé laisse derrière lui devient notre enfant, visible par enfants()."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(36, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def enfants(delai=5.0):
    """Les processus (numéro, commande) dont ce processus est le parent ; les zombies sont
    recueillis au passage et ne comptent pas. Un processus en train de finir (sa mémoire déjà
    rendue, donc sans ligne de commande) n'est pas laissé : on lui donne `delai` secondes pour
    devenir zombie."""
    fin = time.monotonic() + delai
    while True:
        trouves = _enfants()
        if not any(commande == "" for _, commande in trouves) or time.monotonic() > fin:
            return trouves
        time.sleep(0.05)


def _enfants():
    trouves = []
    for nom in os.listdir("/proc"):
        if not nom.isdigit():
            continue
        try:
            with open(f"/proc/{nom}/stat", encoding="utf-8", errors="replace") as f:
                stat = f.read()
            with open(f"/proc/{nom}/cmdline", "rb") as f:
                commande = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        except OSError:
            continue
        etat, parent = stat[stat.rindex(")") + 2:].split()[:2]
        if int(parent) != os.getpid():
            continue
        if etat == "Z":
            try:
                os.waitpid(int(nom), os.WNOHANG)
            except ChildProcessError:
                pass
            continue
        trouves.append((int(nom), commande))
    return trouves
