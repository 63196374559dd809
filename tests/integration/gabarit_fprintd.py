'''Faux fprintd pour python3-dbusmock : le Manager et un lecteur (Device/0).

Le lecteur suit les règles de fprintd : Claim avant tout, une vérification à la fois,
VerifyStop avant d'en relancer une, Release à la fin ; les erreurs sont celles de
net.reactivated.Fprint.Error. Chaque VerifyStart joue le scénario suivant (une liste de
statuts VerifyStatus émis toutes les 50 ms) ; sans scénario, le lecteur attend un doigt que
le test envoie par Statut(). Le test règle le faux par l'interface org.freedesktop.DBus.Mock
de l'objet Manager : Regler(a{sv}), AjouterScenario(a(sb)), Statut(sb), Etat() → a{sv}.
'''

import time

import dbus
from gi.repository import GLib

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'net.reactivated.Fprint'
MAIN_OBJ = '/net/reactivated/Fprint/Manager'
MAIN_IFACE = 'net.reactivated.Fprint.Manager'
SYSTEM_BUS = True

LECTEUR = '/net/reactivated/Fprint/Device/0'
IFACE_LECTEUR = 'net.reactivated.Fprint.Device'
ERREUR = 'net.reactivated.Fprint.Error.'

ETAT = {
    'lecteur': True,          # un lecteur par défaut existe
    'doigts': ['right-index-finger'],
    'pris_par_autre': False,  # un autre programme tient le lecteur
    'retard_claim': 0.0,      # secondes avant que Claim réponde
    'pris': False,
    'verification': False,
    'verdict_donne': False,
    'lectures': 0,
    'liberations': 0,
}
SCENARIOS = []


def erreur(nom, texte):
    return dbus.exceptions.DBusException(texte, name=ERREUR + nom)


def emettre(resultat, fini):
    if fini:
        ETAT['verdict_donne'] = True
    mockobject.objects[LECTEUR].EmitSignal(IFACE_LECTEUR, 'VerifyStatus', 'sb',
                                           [dbus.String(resultat), dbus.Boolean(fini)])


def GetDefaultDevice(_self):
    if not ETAT['lecteur']:
        raise erreur('NoSuchDevice', 'No devices available')
    return dbus.ObjectPath(LECTEUR)


def GetDevices(_self):
    return dbus.Array([dbus.ObjectPath(LECTEUR)] if ETAT['lecteur'] else [], signature='o')


def Claim(_self, _utilisateur):
    if ETAT['retard_claim']:
        time.sleep(ETAT['retard_claim'])  # un service lent ne doit pas figer son client
    if ETAT['pris_par_autre'] or ETAT['pris']:
        raise erreur('AlreadyInUse', 'Device was already claimed')
    ETAT['pris'] = True


def Release(_self):
    if not ETAT['pris']:
        raise erreur('ClaimDevice', 'Device was not claimed before use')
    ETAT['pris'] = False
    ETAT['verification'] = False
    ETAT['liberations'] += 1


def ListEnrolledFingers(_self, _utilisateur):
    if not ETAT['doigts']:
        raise erreur('NoEnrolledPrints', 'Failed to discover prints')
    return dbus.Array(ETAT['doigts'], signature='s')


def VerifyStart(_self, _doigt):
    if not ETAT['pris']:
        raise erreur('ClaimDevice', 'Device was not claimed before use')
    if ETAT['verification']:
        raise erreur('AlreadyInUse', 'Verification already in progress')
    if not ETAT['doigts']:
        raise erreur('NoEnrolledPrints', 'No fingerprints enrolled')
    ETAT['verification'] = True
    ETAT['verdict_donne'] = False
    ETAT['lectures'] += 1
    statuts = SCENARIOS.pop(0) if SCENARIOS else []
    for i, (resultat, fini) in enumerate(statuts):
        GLib.timeout_add(50 * (i + 1), lambda r=resultat, f=fini: emettre(r, f) and False)


def VerifyStop(_self):
    if not ETAT['verification']:
        raise erreur('NoActionInProgress', 'No verification in progress')
    ETAT['verification'] = False
    if not ETAT['verdict_donne']:
        emettre('verify-no-match', True)  # fprintd annonce ainsi une vérification arrêtée


def load(mock, _parameters):
    mock.AddMethods(MAIN_IFACE, [
        ('GetDefaultDevice', '', 'o', GetDefaultDevice),
        ('GetDevices', '', 'ao', GetDevices),
    ])
    mock.AddObject(LECTEUR, IFACE_LECTEUR, {
        'name': dbus.String('Lecteur factice'),
        'num-enroll-stages': dbus.Int32(5),
        'scan-type': dbus.String('press'),
    }, [
        ('Claim', 's', '', Claim),
        ('Release', '', '', Release),
        ('ListEnrolledFingers', 's', 'as', ListEnrolledFingers),
        ('VerifyStart', 's', '', VerifyStart),
        ('VerifyStop', '', '', VerifyStop),
    ])


@dbus.service.method(MOCK_IFACE, in_signature='a{sv}', out_signature='')
def Regler(_self, valeurs):
    for cle, valeur in valeurs.items():
        if cle not in ETAT:
            raise dbus.exceptions.DBusException('clé inconnue : ' + cle, name='org.freedesktop.DBus.Mock.NameError')
        if cle == 'doigts':
            ETAT[cle] = [str(d) for d in valeur]
        elif cle == 'retard_claim':
            ETAT[cle] = float(valeur)
        else:
            ETAT[cle] = bool(valeur)


@dbus.service.method(MOCK_IFACE, in_signature='a(sb)', out_signature='')
def AjouterScenario(_self, statuts):
    SCENARIOS.append([(str(r), bool(f)) for r, f in statuts])


@dbus.service.method(MOCK_IFACE, in_signature='sb', out_signature='')
def Statut(_self, resultat, fini):
    emettre(str(resultat), bool(fini))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a{sv}')
def Etat(_self):
    return {
        'pris': dbus.Boolean(ETAT['pris']),
        'verification': dbus.Boolean(ETAT['verification']),
        'lectures': dbus.Int32(ETAT['lectures']),
        'liberations': dbus.Int32(ETAT['liberations']),
    }
