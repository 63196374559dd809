/*
 * Exposes the card's GTK windows through C functions that take plain pointers and return 1 or 0.
 * Each one turns its arguments into the C++ types of the window code, then hands over to
 * ouvrirFenetre, alerteGtk, toucheAltTenue or preparerFenetre. The X loss entry instead stores a
 * callback in a file-level pointer, which the Xlib error handler reads later.
 */
#include "Carte/Module.h"

#include "Carte/VueConnexion.h"
#include "Carte/gtk/AlerteGtk.h"
#include "Carte/gtk/OuvrirFenetre.h"
#include "Carte/gtk/ToucheAlt.h"
#include "Socle/Emplacements.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

namespace {
void (*perteEcran)() = nullptr;

// À la place de celle de GDK, qui finit le processus sans rien dire à l'appelant.
int ecranPerdu(Display*)
{
    static bool deja = false;
    // The flag is set before the call, so if perteEcran hits the dead connection again, the nested
    // call skips it and goes straight to _exit.
    if (!deja && perteEcran) {
        deja = true;
        perteEcran();
    }
    // Xlib ends the process itself if this handler returns. _exit runs no atexit handlers or
    // static destructors, which could still use the lost display.
    _exit(1);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int pavoix_carte_fenetre(Plateforme* plateforme,
                                                                           const DemandeCarte* demande)
{
    if (!plateforme || !demande || !demande->fin) return 0;
    ParametresFenetre p;
    if (demande->prenom) p.prenom = demande->prenom;
    p.raison = demande->raison ? demande->raison : "";
    // The flag separates absent from zero: aDuree = 1 with duree = 0 sets 0, while aDuree = 0
    // keeps the default of ParametresFenetre.
    if (demande->aDuree) p.duree = demande->duree;
    p.rideau = demande->rideau != 0;
    if (demande->aRelais) p.relais = demande->relais;
    // Captures the function pointer itself, not demande, so the callback does not depend on the
    // caller's structure. The text passed to fin is only valid during that call.
    p.fin = [fin = demande->fin](bool succes, const std::string& message) { fin(succes ? 1 : 0, message.c_str()); };
    if (demande->avantRelais) p.avantRelais = [avant = demande->avantRelais] { return avant() != 0; };
    EntreesEssai essai;
    essai.delaiArmement = Connexion::lireDelaiArmement(demande->delaiArmement);
    if (demande->codeAutomatique) essai.codeAutomatique = demande->codeAutomatique;
    return ouvrirFenetre(*plateforme, std::move(p), std::move(essai)) ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) int pavoix_carte_lancement(Plateforme* plateforme,
                                                                             ParametresFenetre* parametres,
                                                                             const char* delaiArmement,
                                                                             const char* codeAutomatique,
                                                                             void (*apresCarte)())
{
    if (!plateforme || !parametres || !parametres->fin) return 0;
    EntreesEssai essai;
    essai.delaiArmement = Connexion::lireDelaiArmement(delaiArmement);
    if (codeAutomatique) essai.codeAutomatique = codeAutomatique;
    std::function<void()> apres;
    if (apresCarte) apres = apresCarte;
    // The parameters are moved from, so the caller must not reuse them, even after a 0.
    return ouvrirFenetre(*plateforme, std::move(*parametres), std::move(essai), std::move(apres)) ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) int pavoix_carte_alerte(const char* titre, const char* texte)
{
    return alerteGtk(titre ? titre : "", texte ? texte : "") ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) int pavoix_carte_perte_ecran(void (*perte)())
{
    if (!perte) return 0;
    VueConnexion::preparerPolices();
    // Must come before gtk_init_check, which opens the display: under Wayland, GDK could otherwise
    // pick a backend with no X connection to watch.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) return 0;
    GdkDisplay* affichage = gdk_display_get_default();
    if (!affichage || !GDK_IS_X11_DISPLAY(affichage)) return 0;
    // Stored before the handler is installed, so ecranPerdu finds it set from its first call.
    perteEcran = perte;
    // GDK pose la sienne à l'ouverture de l'écran : celle-ci la remplace.
    XSetIOErrorHandler(ecranPerdu);
    return 1;
}

// Le lancement passe ici avant la carte (GTK s'y ouvre) : les polices de la carte se préparent
// dès maintenant, pendant la lecture du jeton, comme pour une carte ouverte d'emblée.
extern "C" __attribute__((visibility("default"))) int pavoix_carte_alt_tenue()
{
    VueConnexion::preparerPolices();
    return toucheAltTenue() ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) int pavoix_carte_preparer(Plateforme* plateforme)
{
    return plateforme && preparerFenetre(*plateforme) ? 1 : 0;
}
