// pavoix-avis : les avis de la session par le vrai centre d'avis, pour les tests et le banc.
//
//   pavoix-avis observer NOM… [--compte N] [--pendant S]
//       s'abonne, écrit "pret", puis une ligne par avis reçu : "NOM HEURE_US FIL" (HEURE_US :
//       horloge monotone du système en microsecondes ; FIL : "principal" si le traitement
//       tourne sur le fil principal, sinon "autre"). Finit après N avis ou S secondes.
//   pavoix-avis prevenir NOM
//       prevenir(NOM), puis écrit la durée de l'appel en secondes.
//   pavoix-avis poster NOM --repeter N --intervalle S
//       poste N fois (sans pause), écrit l'heure de chaque envoi (HEURE_US), attend S entre deux.
//       La connexion au bus est prise avant la première mesure (un avis d'échauffement).
#include "Lancement/Signaux.h"
#include "Plateforme/Boucle.h"
#include "Plateforme/CentreAvis.h"
#include "Plateforme/linux/PlateformeLinux.h"
#include "Socle/Options.h"

#include <cstdio>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

namespace {
long long heureUs(Boucle& boucle) { return static_cast<long long>(boucle.maintenant() * 1e6); }
}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) return 2;
    static PlateformeLinux plateforme;
    auto& boucle = plateforme.boucle();
    auto& avis = plateforme.avis();
    const auto filPrincipal = std::this_thread::get_id();

    if (args[0] == "observer") {
        const int compte = static_cast<int>(optionNombre("--compte", args).value_or(-1));
        const double pendant = optionNombre("--pendant", args).value_or(30);
        int recus = 0;
        for (size_t i = 1; i < args.size() && !args[i].starts_with("--"); ++i) {
            const std::string nom = args[i];
            avis.observer(nom, [&, nom] {
                const bool principal = std::this_thread::get_id() == filPrincipal;
                std::printf("%s %lld %s\n", nom.c_str(), heureUs(boucle), principal ? "principal" : "autre");
                std::fflush(stdout);
                if (++recus == compte) ::_exit(0);
            });
        }
        std::printf("pret\n");
        std::fflush(stdout);
        boucle.tournerPendant(pendant);
        return 0;
    }
    if (args[0] == "prevenir") {
        const double debut = boucle.maintenant();
        Signaux::Contexte c{avis, boucle};
        Signaux::prevenir(c, args[1]);
        std::printf("%.6f\n", boucle.maintenant() - debut);
        return 0;
    }
    if (args[0] == "poster") {
        const int fois = static_cast<int>(optionNombre("--repeter", args).value_or(1));
        const double intervalle = optionNombre("--intervalle", args).value_or(0.01);
        avis.poster(args[1] + ".echauffement");
        for (int i = 0; i < fois; ++i) {
            std::printf("%lld\n", heureUs(boucle));
            avis.poster(args[1]);
            boucle.tournerPendant(intervalle);
        }
        std::fflush(stdout);
        return 0;
    }
    return 2;
}
