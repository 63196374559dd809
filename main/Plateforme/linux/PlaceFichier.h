// PlaceFichier : la place du lancement tenue par un verrou flock exclusif sur un fichier du
// dossier d'exécution de l'utilisateur ($XDG_RUNTIME_DIR, son dossier de cache à défaut).
//
// Le noyau rend le verrou à la mort du processus, quelle qu'elle soit ; le descripteur est
// fermé à chaque exec, donc ni FileMaker ni les verbes lancés ne le gardent. Le fichier reste
// (vide) : seul le verrou compte. La destruction de l'objet rend la place (les tests).
#pragma once

#include "Plateforme/PlaceLancement.h"

#include <string>

class PlaceFichier final : public PlaceLancement {
public:
    static constexpr const char* nomFichier = "fr.Norvane.Ormiane.Pavoix.lancement";

    explicit PlaceFichier(std::string chemin = cheminParDefaut());
    ~PlaceFichier() override;
    PlaceFichier(const PlaceFichier&) = delete;
    PlaceFichier& operator=(const PlaceFichier&) = delete;

    bool prendre() override;

    static std::string cheminParDefaut();

private:
    std::string chemin_;
    int fd_ = -1;
};
