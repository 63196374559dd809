// Le verbe apercu : l'exécutable n'ouvre le module de la carte (GTK, Cairo, Pango) que pour
// lui ; les verbes qui répondent ne le chargent jamais.
#include "Carte/Module.h"
#include "Socle/Emplacements.h"
#include "Socle/Journal.h"
#include "Socle/Options.h"
#include "Socle/Processus.h"
#include "main/Verbes.h"

void verbeApercu()
{
    const auto liste = options();
    if (liste.empty() || liste.front().starts_with("--")) repondre("ERREUR commande", false);
    const auto prenom = option("--prenom", liste);
    const std::string etat = option("--etat", liste).value_or("attente");

    void* module = ouvrirModule(nomModuleCarte);
    auto apercu = reinterpret_cast<FonctionApercu>(symboleModule(module, "pavoix_carte_apercu"));
    if (!apercu) {
        if (module) noter(std::string("module ") + nomModuleCarte + " incomplet");
        repondre("ERREUR apercu", false);
    }
    const bool ok = apercu(liste.front().c_str(), prenom ? prenom->c_str() : nullptr, etat.c_str()) != 0;
    repondre(ok ? "OK" : "ERREUR apercu", ok);
}
