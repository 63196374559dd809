// Cible libFuzzer du lecteur de flux (scripts/fuzz) : aucune entrée ne doit planter, fuir ni
// produire une publication qui viole les règles du lecteur.
#include "MiseAJour/moteur/Flux.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, size_t taille)
{
    const auto lu = Flux::lireFlux(std::string_view(reinterpret_cast<const char*>(donnees), taille));
    const auto* publications = std::get_if<std::vector<Flux::Publication>>(&lu);
    if (!publications) return 0;
    if (publications->size() > Flux::publicationsMaximales) std::abort();
    for (const auto& p : *publications) {
        if (p.signature.size() != 64 || p.version.empty() || p.affichee.empty() || p.adresse.empty()) std::abort();
        if (p.longueur == 0 || p.longueur > Flux::longueurMaximale) std::abort();
        for (const std::string* texte : {&p.version, &p.affichee, &p.adresse}) {
            for (const char c : *texte) {
                if (static_cast<unsigned char>(c) < 0x20) std::abort();  // jamais de saut de ligne
            }
        }
    }
    (void)Flux::plusRecente(*publications, "1.0");
    return 0;
}
