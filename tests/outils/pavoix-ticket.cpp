// pavoix-ticket : le ticket du vrai trousseau, pour les tests d'intégration.
//
//   pavoix-ticket poser CHARGE [--maintenant T]
//   pavoix-ticket prendre [--maintenant T] [--depart] [--suppression]
//
// --maintenant : l'horloge du trousseau (secondes depuis 1970) ; sinon celle du système.
// --depart : se connecte d'abord (lecture d'un autre compte), écrit "pret" sur la sortie
//       d'erreur et attend une ligne sur l'entrée standard pour prendre : plusieurs
//       preneurs partent ensemble.
// --suppression : une fois le ticket lu, écrit "lu" sur la sortie d'erreur et attend une
//       ligne sur l'entrée standard pour le supprimer. Tous les preneurs lisent ainsi le
//       ticket avant que le premier ne le supprime.
// prendre écrit la charge et finit avec 0, ou n'écrit rien et finit avec 1.
#include "Plateforme/linux/HasardSysteme.h"
#include "Plateforme/linux/TrousseauSecret.h"
#include "Trousseau/Trousseau.h"
#include "Socle/Options.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// Annonce une étape sur la sortie d'erreur et attend le signal du test sur l'entrée.
void etape(const char* nom)
{
    std::fprintf(stderr, "%s\n", nom);
    std::fflush(stderr);
    char ligne[16];
    (void)std::fgets(ligne, sizeof ligne, stdin);
}

// Retient la suppression du ticket lu jusqu'au signal du test.
class SuppressionRetenue final : public ServicesTrousseau {
public:
    SuppressionRetenue(ServicesTrousseau& vrai, bool retenir) : vrai_(vrai), retenir_(retenir) {}
    int copier(const Requete& r, ElementCopie& e) override { return vrai_.copier(r, e); }
    int mettreAJour(const Requete& r, std::string_view d) override { return vrai_.mettreAJour(r, d); }
    int ajouter(const Requete& r, std::string_view d, const std::string& l) override { return vrai_.ajouter(r, d, l); }
    int supprimer(const Requete& r) override
    {
        if (retenir_ && r.count(AttributTrousseau::reference)) etape("lu");
        return vrai_.supprimer(r);
    }
    void borner(double secondes) override { vrai_.borner(secondes); }
    void liberer() override { vrai_.liberer(); }

private:
    ServicesTrousseau& vrai_;
    bool retenir_;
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
    const auto present = [&](const char* cle) { return std::find(args.begin(), args.end(), cle) != args.end(); };
    SuppressionRetenue services(secret, present("--suppression"));
    HasardSysteme hasard;
    Trousseau trousseau(services, hasard, horloge);

    if (args[0] == "poser" && args.size() >= 2) {
        trousseau.poserTicket(args[1]);
        return 0;
    }
    if (args[0] == "prendre") {
        if (present("--depart")) {
            (void)trousseau.lireTrousseau("prechauffage");
            etape("pret");
        }
        const auto charge = trousseau.prendreTicket();
        if (!charge) return 1;
        std::printf("%s\n", charge->c_str());
        return 0;
    }
    return 2;
}
