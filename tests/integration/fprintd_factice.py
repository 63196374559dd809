"""Un fprintd factice sur un bus système privé (python3-dbusmock), réutilisable par les
tests d'intégration et de bout en bout.

    with BusSysteme() as bus, Fprintd(bus) as fprintd:
        env = bus.environnement()          # pour les processus testés
        fprintd.scenario(("verify-match", True))
        subprocess.run([...], env=env)

Chaque objet arrête ce qu'il a lancé, par son numéro de processus, à la sortie du bloc.
"""
import json
import os
import shutil
import subprocess
import tempfile
import time

import dbus

ICI = os.path.dirname(os.path.abspath(__file__))
GABARIT = os.path.join(ICI, "gabarit_fprintd.py")
PYTHON = "/usr/bin/python3"  # celui de Debian, qui a python3-dbusmock
NOM = "net.reactivated.Fprint"
MANAGER = "/net/reactivated/Fprint/Manager"
LECTEUR = "/net/reactivated/Fprint/Device/0"
MOCK = "org.freedesktop.DBus.Mock"

CONFIGURATION = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
"""


def _attendre(condition, delai, message):
    fin = time.monotonic() + delai
    while time.monotonic() < fin:
        if condition():
            return
        time.sleep(0.02)
    raise TimeoutError(message)


class BusSysteme:
    """Un dbus-daemon privé qui tient lieu de bus système."""

    def __init__(self):
        self.dossier = None
        self.processus = None
        self.adresse = None
        self._connexion = None

    def demarrer(self):
        self.dossier = tempfile.mkdtemp(prefix="pavoix-bus-systeme-")
        config = os.path.join(self.dossier, "bus.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(CONFIGURATION.format(socket=os.path.join(self.dossier, "system_bus_socket")))
        self.processus = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + config, "--print-address=1", "--nofork"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.adresse = self.processus.stdout.readline().decode().strip()
        if not self.adresse:
            self.arreter()
            raise RuntimeError("le bus système privé n'a pas démarré")
        return self

    def arreter(self):
        if self._connexion is not None:
            self._connexion.close()
            self._connexion = None
        if self.processus is not None:
            self.processus.terminate()
            self.processus.wait(10)
            self.processus.stdout.close()
            self.processus = None
        if self.dossier:
            shutil.rmtree(self.dossier, ignore_errors=True)
            self.dossier = None

    def environnement(self, base=None):
        env = dict(os.environ if base is None else base)
        env["DBUS_SYSTEM_BUS_ADDRESS"] = self.adresse
        return env

    def connexion(self):
        if self._connexion is None:
            self._connexion = dbus.bus.BusConnection(self.adresse)
        return self._connexion

    def __enter__(self):
        return self.demarrer()

    def __exit__(self, *_):
        self.arreter()


class Fprintd:
    """Le service net.reactivated.Fprint factice sur un BusSysteme.

    lecteur : un lecteur par défaut existe ; doigts : les empreintes enrôlées de l'utilisateur
    (vide : aucune)."""

    def __init__(self, bus, lecteur=True, doigts=("right-index-finger",)):
        self.bus = bus
        self.reglages = {"lecteur": lecteur, "doigts": list(doigts)}
        self.processus = None

    def demarrer(self):
        self.processus = subprocess.Popen(
            [PYTHON, "-m", "dbusmock", "--template", GABARIT],
            env=self.bus.environnement(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        connexion = self.bus.connexion()
        _attendre(lambda: connexion.name_has_owner(NOM), 10, "le faux fprintd n'a pas pris son nom")
        self.regler(**self.reglages)
        return self

    def arreter(self):
        """Arrête le service (aussi pour simuler sa disparition en pleine lecture)."""
        if self.processus is not None:
            self.processus.terminate()
            self.processus.wait(10)
            self.processus = None
            if self.bus.processus is not None:  # le bus peut être tombé avant lui
                connexion = self.bus.connexion()
                _attendre(lambda: not connexion.name_has_owner(NOM), 10, "le faux fprintd ne part pas")

    def _controle(self):
        objet = self.bus.connexion().get_object(NOM, MANAGER)
        return dbus.Interface(objet, MOCK)

    def regler(self, **valeurs):
        variantes = {}
        for cle, valeur in valeurs.items():
            if cle == "doigts":
                variantes[cle] = dbus.Array(valeur, signature="s")
            elif cle == "retard_claim":
                variantes[cle] = dbus.Double(valeur)
            else:
                variantes[cle] = dbus.Boolean(valeur)
        self._controle().Regler(dbus.Dictionary(variantes, signature="sv"))

    def scenario(self, *statuts):
        """Les statuts (résultat, fini) que jouera la prochaine VerifyStart."""
        self._controle().AjouterScenario(dbus.Array([dbus.Struct((r, dbus.Boolean(f))) for r, f in statuts],
                                                    signature="(sb)"))

    def statut(self, resultat, fini):
        self._controle().Statut(resultat, dbus.Boolean(fini))

    def etat(self):
        return {str(k): (bool(v) if isinstance(v, dbus.Boolean) else int(v))
                for k, v in self._controle().Etat().items()}

    def appels(self, methode):
        objet = self.bus.connexion().get_object(NOM, LECTEUR)
        return [tuple(a) for _, a in dbus.Interface(objet, MOCK).GetMethodCalls(methode)]

    def attendre_appel(self, methode, nombre=1, delai=10):
        _attendre(lambda: len(self.appels(methode)) >= nombre, delai,
                  f"{methode} n'a pas été appelée {nombre} fois")

    def __enter__(self):
        return self.demarrer()

    def __exit__(self, *_):
        self.arreter()
