// ApplicationGio : l'application extérieure d'après ses entrées de bureau, lancée par GIO.
//
// - Copies : les fichiers <identifiant>.desktop de $XDG_DATA_HOME/applications puis de
//   chaque $XDG_DATA_DIRS/…/applications, dans cet ordre, une fois chacun (même fichier
//   réel, même copie). Les variables sont relues à chaque appel ; sans valeur, celles de
//   XDG par défaut ($HOME/.local/share, /usr/local/share:/usr/share) ; un chemin relatif
//   est ignoré.
// - Version : la clé X-CFBundleShortVersionString du groupe [Desktop Entry], "0" quand le
//   fichier ne se lit pas ou que la clé manque.
// - En marche : chaque processus vivant de l'utilisateur que GIO a lancé d'une entrée de ce
//   nom (son environnement porte GIO_LAUNCHED_DESKTOP_FILE = …/<identifiant>.desktop et
//   GIO_LAUNCHED_DESKTOP_FILE_PID = son propre pid ; ses enfants héritent de ces variables
//   mais pas du pid, ils ne comptent donc pas) ; plus le propriétaire du nom <identifiant>
//   sur le bus de session, quand il n'appartient pas à une copie déjà listée (démarré par
//   activation D-Bus ou hors de GIO).
// - Fini de démarrer : le nom <identifiant> (convention de GApplication) appartient à la
//   copie, ou à un processus qu'elle a lancé (son GIO_LAUNCHED_DESKTOP_FILE_PID).
// - Démarrage et ouverture : GDesktopAppInfo, sans shell ; l'application a sa propre session
//   (setsid) et ses entrées-sorties sur /dev/null, comme une application lancée par le
//   bureau : elle survit au lanceur et ne garde pas ses tubes ouverts. GIO n'a pas de
//   démarrage caché : démarrerCache lance l'entrée sans adresse et sans notification de
//   démarrage, ce qui ne lui donne pas le premier plan.
// - Quitter : SIGTERM à la copie (revérifiée juste avant) et au propriétaire du nom qui lui
//   appartient.
// - Activer : org.freedesktop.Application.Activate sur le nom, sans activation automatique
//   par le bus ; rien quand le nom n'a pas de propriétaire ou que l'interface n'existe pas.
// - Bus de session : pris une fois, en une seconde au plus (un bus muet ou absent compte
//   comme l'absence de propriétaire) ; chaque appel y est borné à une seconde.
#pragma once

#include "Plateforme/ApplicationExterne.h"

typedef struct _GDBusConnection GDBusConnection;

class ApplicationGio final : public ApplicationExterne {
public:
    explicit ApplicationGio(std::string identifiant);
    ~ApplicationGio() override;
    ApplicationGio(const ApplicationGio&) = delete;
    ApplicationGio& operator=(const ApplicationGio&) = delete;

    std::vector<std::string> copies() override;
    std::string version(const std::string& copie) override;
    std::vector<Lancee> lancees() override;
    bool lancementFini(const Lancee& lancee) override;
    bool demarrerCache(const std::string& copie) override;
    bool ouvrir(const std::string& copie, const std::string& adresse) override;
    void quitter(const Lancee& lancee) override;
    void activer() override;

private:
    bool lancer(const std::string& copie, const char* adresse);
    GDBusConnection* bus();

    std::string identifiant_;
    GDBusConnection* bus_ = nullptr;
    bool busEssaye_ = false;
};
