// Le module de l'aperçu, libpavoix-apercu.so : les vues sur Cairo et Pango, sans GTK ni sons.
// L'aperçu ne paie ainsi ni le chargement ni les relocations des bibliothèques des fenêtres.
#include "Carte/Module.h"

#include "Carte/Apercu.h"
#include "Socle/Emplacements.h"

extern "C" __attribute__((visibility("default"))) int pavoix_carte_apercu(Plateforme* plateforme,
                                                                          const char* fichier, const char* prenom,
                                                                          const char* etat)
{
    if (!plateforme || !fichier || !etat) return 0;
    std::optional<std::string> p;
    if (prenom) p = prenom;
    return dessinerApercu(*plateforme, fichier, p, etat, {cheminRessource("Logo.png"), nullptr}) ? 1 : 0;
}
