// Les points d'entrée de libpavoix-carte.so, que l'exécutable ouvre à la demande
// (ouvrirModule). Le module ne lie ni le cœur ni GLib pour son compte : il prend le journal,
// la plateforme et le modèle de l'exécutable, qui les exporte.
#pragma once

class Plateforme;

extern "C" {
// dessinerApercu sur la plateforme de l'exécutable : 1 quand le PNG est écrit, 0 sinon.
// `prenom` peut être nul.
using FonctionApercu = int (*)(Plateforme* plateforme, const char* fichier, const char* prenom, const char* etat);
int pavoix_carte_apercu(Plateforme* plateforme, const char* fichier, const char* prenom, const char* etat);
}

inline constexpr const char* nomModuleCarte = "libpavoix-carte.so";
