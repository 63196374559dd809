// L'élément central de la carte (orbe, champ du mot de passe ou boîtes du code) tel que
// VueConnexion le garde : partagé par son dessin et par ses événements.
#pragma once

#include "Carte/Orbe.h"
#include "Carte/VueConnexion.h"
#include "Carte/Zones.h"

#include <memory>

struct VueConnexion::Central {
    Element genre;
    std::unique_ptr<Orbe> orbe;
    std::unique_ptr<ZoneMotDePasse> motDePasse;
    std::unique_ptr<ZoneCode> code;
    Anime presence{1};
    bool part = false;
    ModeleCarte dernier;

    Central(const ModeleCarte& m, double t) : genre(element(m.etat)), dernier(m)
    {
        switch (genre) {
        case Element::orbe: orbe = std::make_unique<Orbe>(m, t); break;
        case Element::motDePasse: motDePasse = std::make_unique<ZoneMotDePasse>(m, t); break;
        case Element::code: code = std::make_unique<ZoneCode>(m, t); break;
        }
    }
};
