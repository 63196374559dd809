"""Un service de secrets factice, en mémoire.

    /usr/bin/python3 secrets_factice.py <adresse du bus> <fichier des appels> [options]

Prend org.freedesktop.secrets sur le bus donné et note chaque appel reçu (une ligne JSON :
méthode et arguments, les secrets en texte) dans le fichier. Écrit « pret » quand il tient
le nom. Options :

  --element           le jeton "jeton-du-faux" est déjà rangé sous le compte jeton-appareil.
  --ranger C V        range la valeur V sous le compte C (service du lanceur) ; répétable.
  --chiffre           offre aussi la session chiffrée (dh-ietf1024-sha256-aes128-cbc-pkcs7) ;
                      sans cette option, l'échange de clés est refusé (NotSupported) et seule
                      la session en clair ("plain") est acceptée.
  --delai S           chaque réponse (ou erreur) part S secondes après son appel ; l'appel,
                      lui, prend effet dès sa réception. Les appels en cours se chevauchent.
  --lent M S          les réponses de la méthode M partent après S secondes (au lieu de --delai).
  --muet-apres M      dès qu'un appel de la méthode M est reçu (il prend effet), plus aucune
                      réponse ne part, ni à lui ni aux suivants.
  --etat F            après chaque changement, écrit dans F (JSON, remplacement atomique) les
                      éléments rangés : attributs, libellé, valeur.
  --faux F            une réponse mal formée de la session chiffrée : clé publique 1 (un), p − 1
                      (p-1) ou 129 octets (longue), sortie d'OpenSession qui n'est pas un tableau
                      d'octets (texte) ; valeur au bourrage faux (bourrage), d'une autre session
                      (autre-session), au vecteur de 8 octets (vecteur).
"""
import hashlib
import hmac
import json
import os
import secrets
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib
from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

RACINE = "/org/freedesktop/secrets"
SERVICE = "org.freedesktop.Secret.Service"
COLLECTION = "org.freedesktop.Secret.Collection"
ELEMENT = "org.freedesktop.Secret.Item"
SESSION = "org.freedesktop.Secret.Session"
PROPRIETES = "org.freedesktop.DBus.Properties"
LOGIN = "/collection/login"
SANS_INVITE = dbus.ObjectPath("/")
CHIFFRE = "dh-ietf1024-sha256-aes128-cbc-pkcs7"
SERVICE_LANCEUR = "fr.Norvane.Ormiane.Pavoix"

# Groupe MODP de 1024 bits (RFC 2409, groupe 2), générateur 2 : celui de l'échange de clés.
PREMIER = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF", 16)


class Erreur(dbus.DBusException):
    def __init__(self, nom, message=""):
        super().__init__(message, name=nom)


def introuvable():
    return Erreur("org.freedesktop.Secret.Error.NoSuchObject", "aucun objet à ce chemin")


def en_clair(valeur):
    if isinstance(valeur, (dbus.Array, list, bytes, dbus.ByteArray)):
        return bytes(bytearray(int(o) for o in valeur)).decode("utf-8", "replace")
    if isinstance(valeur, (tuple, dbus.Struct)):
        return [en_clair(v) for v in valeur]
    if isinstance(valeur, dict):
        return {str(k): en_clair(v) for k, v in valeur.items()}
    return str(valeur)


def cle_aes(partage):
    """HKDF-SHA256 (sel nul, sans info) du secret partagé complété à la taille du premier."""
    ikm = partage.to_bytes(128, "big")
    prk = hmac.new(b"\0" * 32, ikm, hashlib.sha256).digest()
    return hmac.new(prk, b"\x01", hashlib.sha256).digest()[:16]


class Session:
    def __init__(self, cle):
        self.cle = cle  # None : en clair

    def ouvrir(self, parametres, valeur):
        if self.cle is None:
            return bytes(valeur)
        dechiffreur = Cipher(algorithms.AES(self.cle), modes.CBC(bytes(parametres))).decryptor()
        complete = dechiffreur.update(bytes(valeur)) + dechiffreur.finalize()
        retrait = padding.PKCS7(128).unpadder()
        return retrait.update(complete) + retrait.finalize()

    def fermer(self, valeur):
        if self.cle is None:
            return b"", valeur
        iv = secrets.token_bytes(16)
        ajout = padding.PKCS7(128).padder()
        complete = ajout.update(valeur) + ajout.finalize()
        chiffreur = Cipher(algorithms.AES(self.cle), modes.CBC(iv)).encryptor()
        return iv, chiffreur.update(complete) + chiffreur.finalize()


class Secrets(dbus.service.FallbackObject):
    """Tout l'arbre /org/freedesktop/secrets : service, collection, éléments, sessions."""

    def __init__(self, bus, options):
        super().__init__(bus, RACINE)
        self.appels = options["appels"]
        self.delai = options["delai"]
        self.lents = options["lents"]
        self.muet_apres = options["muet_apres"]
        self.muet = False
        self.methode = None
        self.chiffre = options["chiffre"]
        self.faux = options["faux"]
        self.etat = options["etat"]
        self.elements = {}  # chemin relatif -> {"attributs", "libelle", "valeur" (octets)}
        self.sessions = {}
        self.numero = 0
        for compte, valeur in options["ranges"]:
            self.ranger({"service": SERVICE_LANCEUR, "account": compte}, "rangé d'avance", valeur.encode())

    # --- outils

    def noter(self, methode, *arguments):
        with open(self.appels, "a", encoding="utf-8") as f:
            f.write(json.dumps([methode, [en_clair(a) for a in arguments]]) + "\n")
        self.methode = methode

    def ecrire_etat(self):
        if not self.etat:
            return
        contenu = [{"attributs": e["attributs"], "libelle": e["libelle"],
                    "valeur": e["valeur"].decode("utf-8", "replace")} for e in self.elements.values()]
        provisoire = self.etat + ".tmp"
        with open(provisoire, "w", encoding="utf-8") as f:
            json.dump(contenu, f)
        os.replace(provisoire, self.etat)

    def ranger(self, attributs, libelle, valeur):
        self.numero += 1
        chemin = f"{LOGIN}/{self.numero}"
        self.elements[chemin] = {"attributs": dict(attributs), "libelle": libelle, "valeur": valeur}
        self.ecrire_etat()
        return chemin

    def repondre(self, ok, erreur, action):
        """Fait l'appel tout de suite ; la réponse part après le délai de sa méthode."""
        try:
            resultat = action()
            envoi = lambda: ok(*resultat)
        except dbus.DBusException as e:
            envoi = lambda e=e: erreur(e)  # « e » n'existe plus après le bloc except
        if self.methode == self.muet_apres:
            self.muet = True
        if self.muet:
            return
        delai = self.lents.get(self.methode, self.delai)
        if delai > 0:
            GLib.timeout_add(int(delai * 1000), lambda: envoi() and False)
        else:
            envoi()

    def session(self, chemin):
        s = self.sessions.get(str(chemin))
        if s is None:
            raise Erreur("org.freedesktop.Secret.Error.NoSession", "session inconnue")
        return s

    def trouver(self, attributs):
        return [dbus.ObjectPath(RACINE + c) for c, e in self.elements.items()
                if all(e["attributs"].get(k) == v for k, v in attributs.items())]

    def element(self, rel):
        if rel not in self.elements:
            raise introuvable()
        return self.elements[rel]

    def secret(self, rel, chemin_session):
        session = self.session(chemin_session)
        valeur = self.element(rel)["valeur"]
        if self.faux == "bourrage" and session.cle is not None:
            # Le dernier octet du clair vaut 0 : aucun bourrage PKCS#7 valable.
            iv = secrets.token_bytes(16)
            clair = valeur + b"\0" * (16 - len(valeur) % 16)
            chiffreur = Cipher(algorithms.AES(session.cle), modes.CBC(iv)).encryptor()
            valeur = chiffreur.update(clair) + chiffreur.finalize()
        else:
            iv, valeur = session.fermer(valeur)
        if self.faux == "vecteur":
            iv = iv[:8]
        if self.faux == "autre-session":
            chemin_session = RACINE + "/session/autre"
        return dbus.Struct((dbus.ObjectPath(chemin_session), dbus.ByteArray(iv), dbus.ByteArray(valeur),
                            "text/plain"), signature="oayays")

    # --- service

    @dbus.service.method(SERVICE, in_signature="sv", out_signature="vo", rel_path_keyword="rel",
                         async_callbacks=("ok", "erreur"), byte_arrays=True)
    def OpenSession(self, algorithme, entree, rel, ok, erreur):
        self.noter("OpenSession", algorithme)

        def action():
            if rel != "/":
                raise introuvable()
            self.numero += 1
            chemin = f"{RACINE}/session/s{self.numero}"
            if algorithme == "plain":
                self.sessions[chemin] = Session(None)
                return dbus.String("", variant_level=1), dbus.ObjectPath(chemin)
            if algorithme != CHIFFRE or not self.chiffre:
                raise Erreur("org.freedesktop.DBus.Error.NotSupported", "algorithme non offert")
            prive = secrets.randbits(1024)
            public = pow(2, prive, PREMIER)
            self.sessions[chemin] = Session(cle_aes(pow(int.from_bytes(bytes(entree), "big"), prive, PREMIER)))
            octets = public.to_bytes((public.bit_length() + 7) // 8, "big")
            octets = {"un": b"\x01", "p-1": (PREMIER - 1).to_bytes(128, "big"),
                      "longue": b"\x01" + octets.rjust(128, b"\0")}.get(self.faux, octets)
            if self.faux == "texte":
                return dbus.String(octets.hex(), variant_level=1), dbus.ObjectPath(chemin)
            return dbus.ByteArray(octets, variant_level=1), dbus.ObjectPath(chemin)

        self.repondre(ok, erreur, action)

    @dbus.service.method(SERVICE, in_signature="a{ss}", out_signature="aoao", rel_path_keyword="rel",
                         async_callbacks=("ok", "erreur"))
    def SearchItems(self, attributs, rel, ok, erreur):
        self.noter("SearchItems", attributs)
        self.repondre(ok, erreur, lambda: (dbus.Array(self.trouver(attributs), signature="o"),
                                           dbus.Array([], signature="o")))

    @dbus.service.method(SERVICE, in_signature="aoo", out_signature="a{o(oayays)}", rel_path_keyword="rel",
                         async_callbacks=("ok", "erreur"))
    def GetSecrets(self, chemins, chemin_session, rel, ok, erreur):
        self.noter("GetSecrets", chemins)

        def action():
            resultat = dbus.Dictionary({}, signature="o(oayays)")
            for chemin in chemins:
                relatif = str(chemin)[len(RACINE):]
                if relatif in self.elements:
                    resultat[chemin] = self.secret(relatif, chemin_session)
            return (resultat,)

        self.repondre(ok, erreur, action)

    @dbus.service.method(SERVICE, in_signature="ao", out_signature="aoo", rel_path_keyword="rel",
                         async_callbacks=("ok", "erreur"))
    def Unlock(self, chemins, rel, ok, erreur):
        self.noter("Unlock", chemins)
        self.repondre(ok, erreur, lambda: (dbus.Array(chemins, signature="o"), SANS_INVITE))

    @dbus.service.method(SERVICE, in_signature="s", out_signature="o", rel_path_keyword="rel",
                         async_callbacks=("ok", "erreur"))
    def ReadAlias(self, nom, rel, ok, erreur):
        self.noter("ReadAlias", nom)
        self.repondre(ok, erreur, lambda: (dbus.ObjectPath(RACINE + LOGIN),))

    # --- collection (le seul trousseau : login, alias default)

    @dbus.service.method(COLLECTION, in_signature="a{sv}(oayays)b", out_signature="oo", rel_path_keyword="rel",
                         async_callbacks=("ok", "erreur"), byte_arrays=True)
    def CreateItem(self, proprietes, secret, remplacer, rel, ok, erreur):
        self.noter("CreateItem", proprietes, secret)

        def action():
            if rel not in (LOGIN, "/aliases/default"):
                raise introuvable()
            attributs = {str(k): str(v) for k, v in proprietes.get(ELEMENT + ".Attributes", {}).items()}
            libelle = str(proprietes.get(ELEMENT + ".Label", ""))
            valeur = self.session(secret[0]).ouvrir(secret[1], secret[2])
            existants = [str(c)[len(RACINE):] for c in self.trouver(attributs)] if remplacer else []
            if existants:
                element = self.elements[existants[0]]
                element.update(libelle=libelle, valeur=valeur)
                self.ecrire_etat()
                return dbus.ObjectPath(RACINE + existants[0]), SANS_INVITE
            return dbus.ObjectPath(RACINE + self.ranger(attributs, libelle, valeur)), SANS_INVITE

        self.repondre(ok, erreur, action)

    # --- éléments

    @dbus.service.method(ELEMENT, in_signature="o", out_signature="(oayays)", rel_path_keyword="rel",
                         async_callbacks=("ok", "erreur"))
    def GetSecret(self, chemin_session, rel, ok, erreur):
        self.noter("GetSecret", chemin_session)
        self.repondre(ok, erreur, lambda: (self.secret(rel, chemin_session),))

    @dbus.service.method(ELEMENT, in_signature="(oayays)", out_signature="", rel_path_keyword="rel",
                         async_callbacks=("ok", "erreur"), byte_arrays=True)
    def SetSecret(self, secret, rel, ok, erreur):
        self.noter("SetSecret", secret)

        def action():
            element = self.element(rel)
            element["valeur"] = self.session(secret[0]).ouvrir(secret[1], secret[2])
            self.ecrire_etat()
            return ()

        self.repondre(ok, erreur, action)

    @dbus.service.method(ELEMENT, in_signature="", out_signature="o", rel_path_keyword="rel",
                         async_callbacks=("ok", "erreur"))
    def Delete(self, rel, ok, erreur):
        self.noter("Delete")

        def action():
            self.element(rel)
            del self.elements[rel]
            self.ecrire_etat()
            return (SANS_INVITE,)

        self.repondre(ok, erreur, action)

    # --- sessions

    @dbus.service.method(SESSION, in_signature="", out_signature="", rel_path_keyword="rel",
                         async_callbacks=("ok", "erreur"))
    def Close(self, rel, ok, erreur):
        self.noter("Close")
        self.sessions.pop(RACINE + rel, None)
        self.repondre(ok, erreur, lambda: ())

    # --- propriétés (ce que libsecret charge en créant ses mandataires)

    def proprietes(self, rel, interface):
        if interface == SERVICE and rel == "/":
            return {"Collections": dbus.Array([dbus.ObjectPath(RACINE + LOGIN)], signature="o")}
        if interface == COLLECTION and rel in (LOGIN, "/aliases/default"):
            return {"Items": dbus.Array([dbus.ObjectPath(RACINE + c) for c in self.elements], signature="o"),
                    "Label": "login", "Locked": False, "Created": dbus.UInt64(0), "Modified": dbus.UInt64(0)}
        if interface == ELEMENT:
            e = self.element(rel)
            return {"Attributes": dbus.Dictionary(e["attributs"], signature="ss"), "Label": e["libelle"],
                    "Locked": False, "Created": dbus.UInt64(0), "Modified": dbus.UInt64(0)}
        return {}

    @dbus.service.method(PROPRIETES, in_signature="s", out_signature="a{sv}", rel_path_keyword="rel",
                         async_callbacks=("ok", "erreur"))
    def GetAll(self, interface, rel, ok, erreur):
        self.noter("GetAll", interface)
        self.repondre(ok, erreur, lambda: (dbus.Dictionary(self.proprietes(rel, interface), signature="sv"),))

    @dbus.service.method(PROPRIETES, in_signature="ss", out_signature="v", rel_path_keyword="rel",
                         async_callbacks=("ok", "erreur"))
    def Get(self, interface, nom, rel, ok, erreur):
        self.noter("Get", interface, nom)

        def action():
            valeurs = self.proprietes(rel, interface)
            if nom not in valeurs:
                raise Erreur("org.freedesktop.DBus.Error.UnknownProperty", nom)
            return (valeurs[nom],)

        self.repondre(ok, erreur, action)


def lire_options(arguments):
    options = {"appels": arguments[1], "delai": 0.0, "chiffre": False, "etat": None, "ranges": [],
               "lents": {}, "muet_apres": None, "faux": None}
    reste = arguments[2:]
    while reste:
        option = reste.pop(0)
        if option == "--element":
            options["ranges"].append(("jeton-appareil", "jeton-du-faux"))
        elif option == "--ranger":
            compte = reste.pop(0)
            options["ranges"].append((compte, reste.pop(0)))
        elif option == "--chiffre":
            options["chiffre"] = True
        elif option == "--delai":
            options["delai"] = float(reste.pop(0))
        elif option == "--lent":
            methode = reste.pop(0)
            options["lents"][methode] = float(reste.pop(0))
        elif option == "--muet-apres":
            options["muet_apres"] = reste.pop(0)
        elif option == "--etat":
            options["etat"] = reste.pop(0)
        elif option == "--faux":
            options["faux"] = reste.pop(0)
        else:
            raise SystemExit(f"option inconnue : {option}")
    return options


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    service = Secrets(bus, lire_options(sys.argv[1:]))
    nom = dbus.service.BusName("org.freedesktop.secrets", bus)
    print("pret", flush=True)
    GLib.MainLoop().run()
    del service, nom


if __name__ == "__main__":
    main()
