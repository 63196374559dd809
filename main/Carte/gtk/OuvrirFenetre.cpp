#include "Carte/gtk/OuvrirFenetre.h"

#include "Carte/gtk/CarteGtk.h"
#include "Carte/gtk/VoileGtk.h"
#include "Plateforme/Boucle.h"
#include "Plateforme/Plateforme.h"
#include "Plateforme/Reglages.h"
#include "Plateforme/linux/sons/SonsCanberra.h"
#include "Socle/Emplacements.h"
#include "Socle/Enfant.h"
#include "Socle/Journal.h"
#include "Socle/Processus.h"

#include <cstdlib>

namespace {
constexpr double ageLectureMax = 0.25;

// L'écran de la carte : le principal, sinon le premier. nullptr sans écran X11.
GdkMonitor* moniteurCarte()
{
    // X11 seulement : sous Wayland, XWayland.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    GdkDisplay* affichage = gdk_display_get_default();
    GdkMonitor* ecran = gdk_display_get_primary_monitor(affichage);
    return ecran ? ecran : gdk_display_get_monitor(affichage, 0);
}

std::shared_ptr<LectureEcran> lectureFaite;

class EcranGtk final : public EcranCarte {
public:
    EcranGtk(VoileGtk& voile, CarteGtk& carte) : voile_(voile), carte_(carte) {}
    void montrer(bool rideau) override
    {
        // En rideau, le voile est opaque dès sa première image : rien ne passe avant lui.
        if (!rideau) carte_.retenirVoile([&voile = voile_] { voile.fonduDepuisMaintenant(); });
        voile_.montrer(rideau, carte_.fenetre());
        carte_.montrer();
    }
    void fondreVoile(std::function<void()> fini) override { voile_.fondre(std::move(fini)); }

private:
    VoileGtk& voile_;
    CarteGtk& carte_;
};
}  // namespace

bool preparerFenetre(Plateforme& plateforme)
{
    // Fontconfig et les polices de la carte se lisent sur des fils de fond pendant que GTK s'ouvre.
    VueConnexion::preparerPolices();
    GdkMonitor* ecran = moniteurCarte();
    if (!ecran) return false;
    // L'écran se lit (serveur X et fil de fond) pendant que le fil principal lit le thème.
    if (!lectureFaite) lectureFaite = LectureEcran::lancer(ecran, plateforme.boucle());
    (void)gtk_settings_get_default();
    return true;
}

bool ouvrirFenetre(Plateforme& plateforme, ParametresFenetre parametres, EntreesEssai essai,
                   std::function<void()> apresCarte)
{
    if (lectureFaite && lectureFaite->age() > ageLectureMax) lectureFaite = nullptr;
    GdkMonitor* ecran = preparerFenetre(plateforme) ? moniteurCarte() : nullptr;
    if (!ecran) {
        noter("aucun écran pour la carte");
        return false;
    }

    Boucle& boucle = plateforme.boucle();
    // Tout vit jusqu'à la fin du processus : les fenêtres disparaissent avec lui.
    static SonsCanberra sons;
    auto* voile = new VoileGtk(ecran, Reglages::voile(plateforme.preferences()), std::move(lectureFaite));
    auto* carte = new CarteGtk(ecran, voile->fenetre());
    auto* ecranCarte = new EcranGtk(*voile, *carte);
    // La sortie passe par _exit : le champ du mot de passe est effacé avant. Les fenêtres
    // sont retirées de l'écran tant que leur contenu (transparent après le fondu) vit : un
    // compositeur qui fond les fenêtres détruites montrerait sinon du noir à leur place.
    avantLaFin([carte, voile] {
        carte->oublier();
        gtk_widget_hide(GTK_WIDGET(carte->fenetre()));
        gtk_widget_hide(GTK_WIDGET(voile->fenetre()));
        gdk_display_sync(gdk_display_get_default());
    });

    ServicesConnexion modele{boucle, plateforme.avis(), *carte, plateforme.session(), sons,
                             [&plateforme] { return plateforme.nouveauContexte(); }, essai.delaiArmement,
                             essai.codeAutomatique};
    ServicesFenetre services{boucle, plateforme.avis(), *ecranCarte, [] { return executablePropre(); },
                             [](const std::string& chemin, const std::vector<std::string>& arguments) {
                                 return lancerEnfant(chemin, arguments);
                             }};
    auto* fenetre = new FenetreCarte(std::move(services), std::move(modele), std::move(parametres));
    carte->heberger(fenetre->modele(), {cheminRessource("Logo.png"), nullptr});
    if (apresCarte) carte->apresPremiereImage(std::move(apresCarte));
    fenetre->montrer();
    boucle.tournerToujours();
    terminer(1);  // la boucle ne rend jamais la main : l'étape finale termine le processus
}
