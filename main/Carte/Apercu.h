// Le rendu d'aperçu : la carte posée dans un état nommé, dessinée dans un fichier PNG.
//
// dessinerApercu(plateforme, fichier, prenom, etat) : construit un modèle d'aperçu (jamais démarré),
// pose l'état nommé, dessine la carte avec sa marge sur un fond gris opaque (0,16) de 24
// points, à deux pixels par point (976 × 1296), et écrit le PNG (ecrireFichier : un fichier
// ordinaire n'est remplacé que par une image complète, un lien est suivi, un périphérique ou
// un tube reçoit les octets). Vrai quand le fichier est écrit. Un nom d'état inconnu pose la
// carte d'attente.
#pragma once

#include <cairo.h>

class Connexion;
class Plateforme;

#include <functional>
#include <optional>
#include <string>

namespace Apercu {
inline constexpr double marge = 24;
inline constexpr double echelle = 2;
inline constexpr double largeur = 488, hauteur = 648;  // points

struct Options {
    std::optional<std::string> logo;   // chemin du logo ; absent : texte de repli
    std::function<int()> heure;        // heure locale ; absent : l'horloge du système
};

// Pose sur le modèle l'état nommé (un nom inconnu : l'attente).
void poser(Connexion& modele, const std::string& nom);
// L'image de l'aperçu, en mémoire (nullptr si le dessin échoue).
cairo_surface_t* dessiner(Plateforme& plateforme, const std::optional<std::string>& prenom, const std::string& etat,
                          const Options& options);
}  // namespace Apercu

bool dessinerApercu(Plateforme& plateforme, const std::string& fichier, const std::optional<std::string>& prenom, const std::string& etat,
                    const Apercu::Options& options);
