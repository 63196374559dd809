// Les points d'entrée des modules de la carte, que l'exécutable ouvre à la demande
// (ouvrirModule) : libpavoix-carte.so (les fenêtres, GTK) et libpavoix-apercu.so (l'aperçu,
// Cairo et Pango seulement). Ils ne lient ni le cœur ni GLib pour leur compte : ils prennent
// le journal, la plateforme et le modèle de l'exécutable, qui les exporte.
#pragma once

class Plateforme;
struct ParametresFenetre;

extern "C" {
// libpavoix-apercu.so : dessinerApercu sur la plateforme de l'exécutable : 1 quand le PNG est
// écrit, 0 sinon.
// `prenom` peut être nul.
using FonctionApercu = int (*)(Plateforme* plateforme, const char* fichier, const char* prenom, const char* etat);
int pavoix_carte_apercu(Plateforme* plateforme, const char* fichier, const char* prenom, const char* etat);

// libpavoix-carte.so, tout ce qui suit. La carte à l'écran (prouver, essai, rideau). Textes nuls : absents. `fin` reçoit l'issue
// et termine le processus ; pavoix_carte_fenetre ne revient (0) que sans écran.
struct DemandeCarte {
    const char* prenom;
    const char* raison;
    int aDuree;
    double duree;
    int rideau;
    int aRelais;
    double relais;
    const char* delaiArmement;    // PAVOIX_DELAI tel quel
    const char* codeAutomatique;  // PAVOIX_CODE tel quel
    void (*fin)(int succes, const char* message);
    // Peut être nul. Sur un succès, avant le relais : 1 quand la réponse sera un succès, 0
    // sinon (pas de relais : aucun rideau ne reste derrière une réponse d'échec).
    int (*avantRelais)();
};
using FonctionCarte = int (*)(Plateforme* plateforme, const DemandeCarte* demande);
int pavoix_carte_fenetre(Plateforme* plateforme, const DemandeCarte* demande);

// La carte du lancement : les paramètres complets (étapes du lancement comprises), pris par
// le module. `apresCarte` (peut être nul) est appelé une fois juste après la première image
// de la carte. Ne revient (0) que sans écran.
using FonctionLancement = int (*)(Plateforme* plateforme, ParametresFenetre* parametres, const char* delaiArmement,
                                  const char* codeAutomatique, void (*apresCarte)());
int pavoix_carte_lancement(Plateforme* plateforme, ParametresFenetre* parametres, const char* delaiArmement,
                           const char* codeAutomatique, void (*apresCarte)());

// L'alerte modale à un bouton « OK » ; revient quand elle est fermée (1), ou aussitôt sans
// écran (0, le journal dit pourquoi).
using FonctionAlerte = int (*)(const char* titre, const char* texte);
int pavoix_carte_alerte(const char* titre, const char* texte);

// Le serveur X perdu : `perte` est appelée (hors de la boucle, sans retour à GTK) au lieu de la
// fin muette de GDK, et doit terminer le processus. Ouvre l'écran de GTK au besoin. 1 quand
// c'est inscrit, 0 sans écran X.
using FonctionPerteEcran = int (*)(void (*perte)());
int pavoix_carte_perte_ecran(void (*perte)());

// La touche Alt tenue à cet instant (1), d'après le serveur X ; 0 sans serveur.
using FonctionToucheAlt = int (*)();
int pavoix_carte_alt_tenue();

// La carte du lancement préparée sans rien montrer (preparerFenetre) pendant que le jeton se
// lit : 1, ou 0 sans écran (rien n'est noté : la carte le dira).
using FonctionPreparer = int (*)(Plateforme* plateforme);
int pavoix_carte_preparer(Plateforme* plateforme);
}

inline constexpr const char* nomModuleCarte = "libpavoix-carte.so";
inline constexpr const char* nomModuleApercu = "libpavoix-apercu.so";
