/*
 * Draws a capsule button and its label inside a given frame, with the press progress driving
 * scale, opacity and fill together. The natural height comes from the same font size and weight as
 * the drawn label.
 */
#include "Carte/BoutonVerre.h"

#include "Carte/Texte.h"

double BoutonVerre::hauteur() { return hauteurLigne({taillePolice, 600, false}) + 2 * marge; }

void BoutonVerre::dessiner(cairo_t* cr, const Rect& cadre, const std::string& etiquette, double presse) const
{
    cairo_save(cr);
    // Scaling about the centre shrinks the button in place; the final restore undoes it.
    echelleAutour(cr, cadre.cx(), cadre.cy(), 1 - 0.02 * presse);
    avecOpacite(cr, 1 - 0.15 * presse, [&] {
        if (plein) {
            sourceMotif(cr, degradeHorizontal(cadre, {{0, Couleurs::vert}, {0, Couleurs::turquoise}}));
            capsule(cr, cadre);
            cairo_fill(cr);
        } else {
            source(cr, Couleurs::blanc, 0.1 + 0.1 * presse);
            capsule(cr, cadre);
            cairo_fill(cr);
            source(cr, Couleurs::blanc, 0.16);
            cairo_set_line_width(cr, 1);
            // Half the line width of inset keeps the stroke inside the frame.
            capsule(cr, cadre.retrait(0.5));
            cairo_stroke(cr);
        }
        StyleTexte style;
        style.police = {taillePolice, 600, false};
        style.couleur = plein ? Couleurs::noir : Couleurs::blanc;
        dessinerTexte(cr, etiquette, cadre, style);
    });
    cairo_restore(cr);
}
