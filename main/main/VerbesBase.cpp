// Les verbes qui ne demandent que la plateforme : etat et reglages.
#include "Socle/Journal.h"
#include "Socle/Processus.h"
#include "Plateforme/Reglages.h"
#include "main/Verbes.h"
#include "Plateforme/ContexteAuth.h"
#include "Plateforme/Plateforme.h"

#include <string>

void verbeEtat()
{
    auto contexte = Plateforme::courante().nouveauContexte();
    int code = 0;
    if (contexte->peutEvaluer(Politique::biometrie, code)) repondre("OK biometrie", true);
    code = 0;
    if (contexte->peutEvaluer(Politique::proprietaire, code)) repondre("OK code", true);
    repondre("ERREUR indisponible " + std::to_string(code), false);
}

void verbeReglages()
{
    auto& preferences = Plateforme::courante().preferences();
    const std::string voile = Reglages::texteDouble(Reglages::voile(preferences));
    const bool prelancement = Reglages::prelancement(preferences);
    repondre("OK voile=" + voile + " prelancement=" + (prelancement ? "true" : "false"), true);
}
