// VueEssai : une VueConnexion sur un modèle d'essai, dessinée dans une surface de la taille de
// la fenêtre de la carte, l'heure avançant d'une image à chaque image().
#pragma once

#include "Banc.h"
#include "Carte/Disposition.h"
#include "Carte/ModeleCarte.h"
#include "Carte/VueConnexion.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <optional>
#include <string>

struct VueEssai {
    ModeleEssai essai{false};
    VueConnexion vue{essai.modele, {std::nullopt, [] { return 10; }}};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 440, 600);
    cairo_t* cr = cairo_create(surface);
    double t = 0;

    ~VueEssai()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    void image(double pas = 0.05)
    {
        t += pas;
        vue.dessiner(cr, t, t);
    }
    // Presse et relâche au centre d'un bouton (coordonnées de la fenêtre).
    void cliquer(const std::string& etiquette)
    {
        for (const Bouton& b : boutons(ModeleCarte::lire(*essai.modele), vue.disposition().bas)) {
            if (b.etiquette != etiquette) continue;
            vue.presser(b.cadre.cx() + 20, b.cadre.cy() + 20, t);
            vue.relacher(b.cadre.cx() + 20, b.cadre.cy() + 20, t);
            return;
        }
        ADD_FAILURE() << "pas de bouton " << etiquette;
    }
};
