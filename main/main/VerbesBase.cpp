// Les verbes qui ne demandent que la plateforme : etat et reglages.
#include "main/Verbes.h"
#include "Plateforme/ContexteAuth.h"
#include "Plateforme/Plateforme.h"
#include "Plateforme/Reglages.h"

#include <string>

// Biometrics is asked first, so a machine that accepts both policies answers "OK biometrie"; the
// owner policy is tried only after a refusal.
Reponse verbeEtat(const Options&, Plateforme& plateforme)
{
    auto contexte = plateforme.nouveauContexte();
    int code = 0;
    if (contexte->peutEvaluer(Politique::biometrie, code)) return {"OK biometrie", true};
    // Cleared so that the number in the error line comes from the owner check alone, not from the
    // biometric refusal before it.
    code = 0;
    if (contexte->peutEvaluer(Politique::proprietaire, code)) return {"OK code", true};
    return {"ERREUR indisponible " + std::to_string(code), false};
}

Reponse verbeReglages(const Options&, Plateforme& plateforme)
{
    auto& preferences = plateforme.preferences();
    const std::string voile = Reglages::texteDouble(Reglages::voile(preferences));
    const bool prelancement = Reglages::prelancement(preferences);
    return {"OK voile=" + voile + " prelancement=" + (prelancement ? "true" : "false"), true};
}
