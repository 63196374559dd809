// Le banc des tests de la carte : une plateforme de faux (horloge virtuelle, faux contextes)
// pour le processus, et des modèles construits sur de faux services.
#pragma once

#include "Identification/Connexion.h"
#include "fakes/BoucleVirtuelle.h"
#include "fakes/FauxContextes.h"
#include "fakes/FauxServices.h"
#include "fakes/PlateformeFactice.h"
#include "fakes/PreferencesMemoire.h"
#include "Plateforme/Plateforme.h"

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>

using PlateformeEssai = PlateformeFactice;

// La plateforme de faux, créée au premier appel.
PlateformeEssai& plateformeEssai();

// Un modèle sur de faux services, vivant (apercu faux) ou d'aperçu.
struct ModeleEssai {
    FauxCentreAvis avis{plateformeEssai().boucle_};
    FausseApplication application;
    FausseSession session{plateformeEssai().boucle_};
    FauxSons sons;
    std::shared_ptr<Connexion> modele;

    explicit ModeleEssai(bool apercu, std::optional<std::string> prenom = "Léa");
};

// Un pixel d'une image ARGB32 (composantes non prémultipliées, image opaque attendue).
struct Pixel {
    int r, g, b, a;
};
Pixel pixel(cairo_surface_t* image, int x, int y);
