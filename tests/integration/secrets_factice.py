"""Un service de secrets factice qui n'offre que la session en clair ("plain").

    /usr/bin/python3 secrets_factice.py <adresse du bus> <fichier des appels> [--element]

Prend org.freedesktop.secrets sur le bus donné, refuse l'échange de clés (NotSupported),
accepte "plain", et note chaque appel reçu (une ligne JSON : méthode et arguments, les
secrets en texte) dans le fichier. --element : la recherche trouve un élément.
Écrit « pret » quand il tient le nom.
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = "org.freedesktop.Secret.Service"
COLLECTION = "org.freedesktop.Secret.Collection"
ELEMENT = "org.freedesktop.Secret.Item"
SESSION = "org.freedesktop.Secret.Session"
CHEMIN_SESSION = "/org/freedesktop/secrets/session/s1"
CHEMIN_ELEMENT = "/org/freedesktop/secrets/collection/login/1"


class NonOffert(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.NotSupported"


def en_clair(valeur):
    if isinstance(valeur, (dbus.Array, list, bytes, dbus.ByteArray)):
        return bytes(bytearray(int(o) for o in valeur)).decode("utf-8", "replace")
    if isinstance(valeur, (tuple, dbus.Struct)):
        return [en_clair(v) for v in valeur]
    if isinstance(valeur, dict):
        return {str(k): en_clair(v) for k, v in valeur.items()}
    return str(valeur)


class Secrets(dbus.service.Object):
    def __init__(self, bus, fichier, element):
        super().__init__(bus, "/org/freedesktop/secrets")
        self.fichier = fichier
        self.element = element
        self.autres = [Objet(bus, chemin, self) for chemin in
                       ("/org/freedesktop/secrets/aliases/default", CHEMIN_ELEMENT, CHEMIN_SESSION)]

    def noter(self, methode, *arguments):
        with open(self.fichier, "a", encoding="utf-8") as f:
            f.write(json.dumps([methode, [en_clair(a) for a in arguments]]) + "\n")

    @dbus.service.method(SERVICE, in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithme, entree):
        self.noter("OpenSession", algorithme)
        if algorithme != "plain":
            raise NonOffert("seule la session en clair est offerte")
        return dbus.String("", variant_level=1), dbus.ObjectPath(CHEMIN_SESSION)

    @dbus.service.method(SERVICE, in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributs):
        self.noter("SearchItems", attributs)
        trouves = [dbus.ObjectPath(CHEMIN_ELEMENT)] if self.element else []
        return dbus.Array(trouves, signature="o"), dbus.Array([], signature="o")


class Objet(dbus.service.Object):
    def __init__(self, bus, chemin, service):
        super().__init__(bus, chemin)
        self.service = service

    @dbus.service.method(COLLECTION, in_signature="a{sv}(oayays)b", out_signature="oo")
    def CreateItem(self, proprietes, secret, remplacer):
        self.service.noter("CreateItem", proprietes, secret)
        return dbus.ObjectPath(CHEMIN_ELEMENT), dbus.ObjectPath("/")

    @dbus.service.method(ELEMENT, in_signature="(oayays)", out_signature="")
    def SetSecret(self, secret):
        self.service.noter("SetSecret", secret)

    @dbus.service.method(ELEMENT, in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        self.service.noter("GetSecret", session)
        return (dbus.ObjectPath(CHEMIN_SESSION), dbus.ByteArray(b""), dbus.ByteArray(b"jeton-du-faux"),
                "text/plain")

    @dbus.service.method(ELEMENT, in_signature="", out_signature="o")
    def Delete(self):
        self.service.noter("Delete")
        return dbus.ObjectPath("/")

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.service.noter("Close")


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    secrets = Secrets(bus, sys.argv[2], "--element" in sys.argv[3:])
    nom = dbus.service.BusName("org.freedesktop.secrets", bus)
    print("pret", flush=True)
    GLib.MainLoop().run()
    del secrets, nom


if __name__ == "__main__":
    main()
