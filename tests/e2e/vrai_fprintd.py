"""Le vrai fprintd avec le lecteur virtuel de libfprint, sur un bus système privé.

polkit est un dbusmock (gabarit polkitd) qui autorise tout ; chaque toucher du doigt est une
connexion au socket du lecteur qui écrit « SCAN <id> ». Chaque objet s'arrête par son numéro.
"""
import os
import socket
import subprocess
import tempfile
import time

import dbus

from fprintd_factice import PYTHON, BusSysteme, _attendre

FPRINTD = "/usr/libexec/fprintd"
NOM = "net.reactivated.Fprint"


class VraiFprintd:
    def __init__(self, bus):
        self.bus = bus
        self.dossier = tempfile.mkdtemp(prefix="pavoix-fprintd-")
        self.socket = os.path.join(self.dossier, "lecteur")
        self.processus = []

    def demarrer(self):
        env = self.bus.environnement()
        polkit = subprocess.Popen([PYTHON, "-m", "dbusmock", "--system", "--template", "polkitd"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processus.append(polkit)
        connexion = self.bus.connexion()
        _attendre(lambda: connexion.name_has_owner("org.freedesktop.PolicyKit1"), 20, "polkit factice absent")
        autorite = connexion.get_object("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority")
        autorite.AllowUnknown(True, dbus_interface="org.freedesktop.DBus.Mock")
        etat = os.path.join(self.dossier, "etat")
        os.mkdir(etat)
        env.update({"FP_VIRTUAL_DEVICE": self.socket, "STATE_DIRECTORY": etat})
        self.journal = open(os.path.join(self.dossier, "fprintd.log"), "w")
        self.processus.append(subprocess.Popen([FPRINTD, "-t"], env=env, stdout=self.journal, stderr=self.journal))
        _attendre(lambda: connexion.name_has_owner(NOM), 30, "fprintd n'a pas pris son nom")
        return self

    def toucher(self, identifiant, delai=30):
        """Un doigt posé : attend le socket du lecteur (il naît au Claim), puis SCAN <id>."""
        fin = time.monotonic() + delai
        while True:
            try:
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                    s.connect(self.socket)
                    s.sendall(f"SCAN {identifiant}\n".encode())
                return
            except OSError:
                if time.monotonic() > fin:
                    raise
                time.sleep(0.05)

    def enroler(self, utilisateur, identifiant):
        """fprintd-enroll, conduit par des touchers du même doigt jusqu'à sa fin."""
        p = subprocess.Popen(["fprintd-enroll", "-f", "right-index-finger", utilisateur],
                             env=self.bus.environnement(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            for _ in range(30):
                if p.poll() is not None:
                    break
                self.toucher(identifiant)
                time.sleep(0.3)
            sortie = p.communicate(timeout=60)[0]
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        if "enroll-completed" not in sortie:
            raise RuntimeError("enrôlement de l'empreinte manqué :\n" + sortie)

    def arreter(self):
        for p in reversed(self.processus):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.journal.close()
        subprocess.run(["rm", "-rf", "--", self.dossier], check=False)
