"""Un bus de session à part avec le service de secrets factice (secrets_factice.py) dessus.

    with ServiceFactice(delai=0.4, ranges={"jeton-appareil": "ancien"}) as service:
        pavoix("enroler", env={"DBUS_SESSION_BUS_ADDRESS": service.adresse})
        service.valeur("jeton-appareil")   # ce que le service tient, lu sans passer par le bus

N'arrête que ce qu'il a lancé (le bus et le service), par leur processus.
"""
import json
import os
import subprocess
import tempfile

FACTICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "secrets_factice.py")
SERVICE = "fr.Norvane.Ormiane.Pavoix"

CONFIG_BUS = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir={dossier}</listen>
<auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>"""


class ServiceFactice:
    def __init__(self, delai=0.0, ranges=None, chiffre=True, lents=None, muet_apres=None):
        self.delai = delai
        self.ranges = ranges or {}
        self.chiffre = chiffre
        self.lents = lents or {}
        self.muet_apres = muet_apres

    def __enter__(self):
        self.dossier = tempfile.TemporaryDirectory()
        self.bus = self.service = None
        try:
            config = os.path.join(self.dossier.name, "bus.conf")
            with open(config, "w") as f:
                f.write(CONFIG_BUS.format(dossier=self.dossier.name))
            self.bus = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork", "--print-address"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            self.adresse = self.bus.stdout.readline().decode().strip()
            self.fichier_appels = os.path.join(self.dossier.name, "appels")
            self.fichier_etat = os.path.join(self.dossier.name, "etat.json")
            commande = ["/usr/bin/python3", FACTICE, self.adresse, self.fichier_appels,
                        "--etat", self.fichier_etat, "--delai", repr(self.delai)]
            if self.chiffre:
                commande.append("--chiffre")
            for compte, valeur in self.ranges.items():
                commande += ["--ranger", compte, valeur]
            for methode, delai in self.lents.items():
                commande += ["--lent", methode, repr(delai)]
            if self.muet_apres:
                commande += ["--muet-apres", self.muet_apres]
            self.service = subprocess.Popen(commande, stdout=subprocess.PIPE)
            if self.service.stdout.readline().strip() != b"pret":
                raise RuntimeError("le service factice n'a pas démarré")
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *_):
        for p in (self.service, self.bus):
            if p:
                p.terminate()
                p.wait(timeout=10)
                p.stdout.close()
        self.dossier.cleanup()

    @property
    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.adresse}

    def elements(self):
        """Les éléments que le service tient à cet instant."""
        try:
            with open(self.fichier_etat, encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return []

    def valeur(self, compte):
        """La valeur rangée sous le compte du lanceur, ou None ; jamais deux éléments."""
        trouves = [e["valeur"] for e in self.elements()
                   if e["attributs"] == {"service": SERVICE, "account": compte}]
        assert len(trouves) <= 1, trouves
        return trouves[0] if trouves else None

    def appels(self):
        try:
            with open(self.fichier_appels, encoding="utf-8") as f:
                return [json.loads(ligne) for ligne in f]
        except FileNotFoundError:
            return []
