// Le verbe apercu : l'exécutable n'ouvre le module de l'aperçu (Cairo, Pango, sans GTK) que
// pour lui ; les verbes qui répondent ne le chargent jamais.
#include "main/Verbes.h"
#include "main/ModuleCarte.h"
#include "Socle/Emplacements.h"
#include "Socle/Journal.h"
#include "Socle/Options.h"

Reponse verbeApercu(const Options& options, Plateforme& plateforme)
{
    const auto& liste = options.liste;
    if (liste.empty() || liste.front().starts_with("--")) return {"ERREUR commande", false};
    const auto prenom = options.option("--prenom");
    const std::string etat = options.option("--etat").value_or("attente");

    const auto apercu = symboleApercu<FonctionApercu>("pavoix_carte_apercu");
    if (!apercu) return {"ERREUR apercu", false};
    const bool ok = apercu(&plateforme, liste.front().c_str(), prenom ? prenom->c_str() : nullptr, etat.c_str()) != 0;
    return {ok ? "OK" : "ERREUR apercu", ok};
}
