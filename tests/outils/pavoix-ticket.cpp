// pavoix-ticket : le ticket du vrai trousseau, pour les tests d'intégration.
//
//   pavoix-ticket poser CHARGE [--maintenant T]
//   pavoix-ticket prendre [--maintenant T] [--a T1] [--supprimer-a T2]
//
// --maintenant : l'horloge du trousseau (secondes depuis 1970) ; sinon celle du système.
// --a : se connecte d'abord (lecture d'un autre compte), puis attend l'instant T1 pour
//       prendre : plusieurs preneurs partent ensemble.
// --supprimer-a : la suppression attend l'instant T2 ; écrit "lu" sur la sortie d'erreur
//       quand la lecture a réussi. Tous les preneurs lisent ainsi le ticket avant que le
//       premier ne le supprime.
// prendre écrit la charge et finit avec 0, ou n'écrit rien et finit avec 1.
#include "Plateforme/linux/TrousseauSecret.h"
#include "Trousseau/Trousseau.h"
#include "main/Options.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {
void attendreJusqua(double instant)
{
    using namespace std::chrono;
    std::this_thread::sleep_until(system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(instant))));
}

// Retarde la suppression jusqu'à un instant donné.
class SuppressionRetardee final : public ServicesTrousseau {
public:
    SuppressionRetardee(ServicesTrousseau& vrai, std::optional<double> instant) : vrai_(vrai), instant_(instant) {}
    int copier(const Requete& r, ElementCopie& e) override { return vrai_.copier(r, e); }
    int mettreAJour(const Requete& r, std::string_view d) override { return vrai_.mettreAJour(r, d); }
    int ajouter(const Requete& r, std::string_view d, const std::string& l) override { return vrai_.ajouter(r, d, l); }
    int supprimer(const Requete& r) override
    {
        if (instant_ && r.count(AttributTrousseau::reference)) {
            std::fputs("lu\n", stderr);
            attendreJusqua(*instant_);
        }
        return vrai_.supprimer(r);
    }

private:
    ServicesTrousseau& vrai_;
    std::optional<double> instant_;
};
}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return 2;
    const auto maintenant = optionNombre("--maintenant", args);
    Trousseau::Horloge horloge;
    if (maintenant) horloge = [t = *maintenant] { return t; };

    TrousseauSecret secret;
    SuppressionRetardee services(secret, optionNombre("--supprimer-a", args));
    Trousseau trousseau(services, {}, horloge);

    if (args[0] == "poser" && args.size() >= 2) {
        trousseau.poserTicket(args[1]);
        return 0;
    }
    if (args[0] == "prendre") {
        if (const auto depart = optionNombre("--a", args)) {
            (void)trousseau.lireTrousseau("prechauffage");
            attendreJusqua(*depart);
        }
        const auto charge = trousseau.prendreTicket();
        if (!charge) return 1;
        std::printf("%s\n", charge->c_str());
        return 0;
    }
    return 2;
}
