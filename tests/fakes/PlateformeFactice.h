// PlateformeFactice : une plateforme entièrement faite de faux, pour les tests unitaires qui
// passent une plateforme entière. Chaque service est un membre public que le test règle.
#pragma once

#include "fakes/ApplicationFactice.h"
#include "fakes/BoucleVirtuelle.h"
#include "fakes/CadreMiseAJourFaux.h"
#include "fakes/FauxContextes.h"
#include "fakes/FauxHasard.h"
#include "fakes/FauxServices.h"
#include "fakes/InfoPaquetMemoire.h"
#include "fakes/PreferencesMemoire.h"
#include "fakes/TrousseauMemoire.h"
#include "Plateforme/Plateforme.h"

// Gives out references to its own members, so a test sets a fake directly and the code under test
// sees the change through the interface. The references are valid only as long as the platform.
// Contexts are the exception: each call creates one that the caller owns, and it must be destroyed
// before the platform because it refers to contextes.
class PlateformeFactice : public Plateforme {
public:
    PlateformeFactice() : contextes(boucle_), session_(boucle_) {}
    Boucle& boucle() override { return boucle_; }
    Preferences& preferences() override { return preferences_; }
    std::unique_ptr<ContexteAuth> nouveauContexte() override { return contextes.creer(); }
    Session& session() override { return session_; }
    ApplicationExterne& fileMaker() override { return fileMaker_; }
    const InfoPaquet& infoPaquet() override { return infoPaquet_; }
    CadreMiseAJour& cadreMiseAJour() override { return cadre_; }
    ServicesTrousseau& trousseau() override { return trousseau_; }
    CentreAvis& avis() override { return avis_; }
    Hasard& hasard() override { return hasard_; }
    Hachage& hachage() override { return hachage_; }

    // Stays declared before contextes, session_ and avis_, which keep a reference to it: members
    // are built in this order and destroyed in reverse.
    BoucleVirtuelle boucle_;
    PreferencesMemoire preferences_;
    FauxContextes contextes;
    FausseSession session_;
    ApplicationFactice fileMaker_;
    InfoPaquetMemoire infoPaquet_;
    CadreMiseAJourFaux cadre_;
    TrousseauMemoire trousseau_;
    FauxCentreAvis avis_{boucle_};
    FauxHasard hasard_;
    FauxHachage hachage_;
};
