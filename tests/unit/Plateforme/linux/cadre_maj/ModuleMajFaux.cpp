// Un faux libpavoix-maj.so : la demande est valide, mais la vérification ne part jamais.
#include "Plateforme/ModuleMaj.h"

#include <cstdio>

extern "C" __attribute__((visibility("default"))) int pavoix_maj_valider(const PavoixMajDemande*, char*, size_t)
{
    return 0;
}

extern "C" __attribute__((visibility("default"))) int pavoix_maj_verifier(const PavoixMajDemande*,
                                                                          const PavoixMajRappels*, char* erreur,
                                                                          size_t taille)
{
    std::snprintf(erreur, taille, "%s", "fil de vérification impossible");
    return 1;
}
