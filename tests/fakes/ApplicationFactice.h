// ApplicationFactice : une application extérieure en mémoire pour les tests unitaires.
//
// Le test range les copies installées (avec leur version, "0" quand il n'en donne pas) et
// les copies en marche (avec leur état de démarrage), puis lit ce que la logique a demandé.
// Un démarrage demandé n'ajoute rien aux copies en marche : le test décide.
#pragma once

#include "Plateforme/ApplicationExterne.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ApplicationFactice final : public ApplicationExterne {
public:
    struct Copie {
        std::string chemin;
        std::optional<std::string> version;
    };
    struct EnMarche {
        int pid;
        bool pret;
    };

    std::vector<std::string> copies() override;
    std::string version(const std::string& copie) override;
    std::vector<Lancee> lancees() override;
    bool lancementFini(const Lancee& lancee) override;
    bool demarrerCache(const std::string& copie) override;
    bool ouvrir(const std::string& copie, const std::string& adresse) override;
    void quitter(const Lancee& lancee) override;
    void activer() override;

    // Ce que le test range.
    std::vector<Copie> installees;
    std::vector<EnMarche> enMarche;
    bool demarrageEchoue = false;  // demarrerCache et ouvrir rendent false

    // Ce que la logique a demandé, dans l'ordre.
    std::vector<std::string> demarragesCaches;
    std::vector<std::pair<std::string, std::string>> ouvertures;  // (copie, adresse)
    std::vector<int> quittees;
    int activations = 0;
    std::map<std::string, int> lecturesVersion;
};
