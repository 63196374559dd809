// Les avis de la solution et les gardes de l'ouverture au bon moment, ni avant ni après : avis
// gardés entre le succès et l'ouverture, ignorés pendant l'identification, gardes d'une
// tentative ancienne sans effet, arrêts venus de dehors, minuteur d'étape arrêté.
#include "Monde.h"

#include "Lancement/FileMaker.h"
#include "Socle/NomsAvis.h"

#include <gtest/gtest.h>

namespace {

constexpr double eps = 0.001;
constexpr double fondu = 0.28;
constexpr double avantSucces = 1.25;  // du succès au modèle fini (la carte en ouverture)

using Lignes = std::vector<std::string>;
const std::string refermee = "carte du lanceur refermée : ";

// FileMaker prélancé, en marche et prêt ; une empreinte reconnue `apres` secondes après
// l'armement (0,6 s).
void empreinte(Monde& m, double apres = 0.0)
{
    m.fm.installees.push_back({copieFM, "21.0"});
    m.fm.enMarche.push_back({100, true});
    m.contextes.script.push_back({true, 0, apres});
}

// Les lignes du journal parmi `suivies`, dans l'ordre où elles sont écrites.
Lignes parmi(const Monde& m, const Lignes& suivies)
{
    Lignes vues;
    for (const auto& l : m.journal.messages())
        if (std::find(suivies.begin(), suivies.end(), l) != suivies.end()) vues.push_back(l);
    return vues;
}

// Une solution rapide : ce qu'elle poste pendant les 1,25 s du succès est fait à l'entrée en
// ouverture, pas avant, et une seule fois par avis.
TEST(FluxCarte, AvisDuSuccesGardesJusquALOuverture)
{
    const double succes = 0.6, ouverture = succes + avantSucces;
    const Lignes suivies = {"ticket pris par Ormiane", refermee + "signal d'Ormiane",
                            "Mac inconnu d'Ormiane : la carte demande un code"};
    struct Cas {
        const char* nom;
        std::vector<const char*> avis;  // postés à 1,0 s, dans cet ordre
        Lignes lignes;                  // à l'ouverture
        Etat etat;                      // du modèle après l'ouverture
        std::optional<double> fermeture;
    };
    const Cas cas[] = {
        {"fermer", {NomsAvis::avisFermer}, {refermee + "signal d'Ormiane"}, Etat::ouverture(), ouverture},
        {"fermer deux fois", {NomsAvis::avisFermer, NomsAvis::avisFermer}, {refermee + "signal d'Ormiane"},
         Etat::ouverture(), ouverture},
        {"ticket puis fermer", {NomsAvis::avisTicket, NomsAvis::avisFermer},
         {"ticket pris par Ormiane", refermee + "signal d'Ormiane"}, Etat::ouverture(), ouverture},
        // Le ticket pris : la garde d'une minute part de l'ouverture, pas la règle des 25 s.
        {"ticket", {NomsAvis::avisTicket}, {"ticket pris par Ormiane"}, Etat::ouverture(), ouverture + 60},
        {"inconnu", {NomsAvis::avisInconnu}, {"Mac inconnu d'Ormiane : la carte demande un code"}, Etat::code(),
         std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Monde m;
        empreinte(m);
        m.entrer(Monde::carte());
        m.jusqua(1.0);
        ASSERT_EQ(m.modele().etat(), Etat::succes());
        for (const char* avis : c.avis) m.poster(avis);
        m.jusqua(ouverture - eps);
        EXPECT_EQ(parmi(m, suivies), Lignes{}) << "rien avant l'ouverture";
        EXPECT_EQ(m.flux->etat().generation, 0);
        m.jusqua(ouverture + eps);
        EXPECT_EQ(parmi(m, suivies), c.lignes);
        EXPECT_EQ(m.modele().etat(), c.etat);
        EXPECT_TRUE(m.flux->etat().avisGardes.empty());
        if (c.fermeture) {
            m.jusqua(*c.fermeture - eps);
            EXPECT_EQ(m.statuts, std::vector<int>{});
            m.jusqua(*c.fermeture + fondu + eps);
            EXPECT_EQ(m.fermetures().size(), 1u);
            ASSERT_EQ(m.statuts, std::vector<int>{0});
            EXPECT_NEAR(m.heuresStatut[0], *c.fermeture + fondu, eps);
        } else {
            m.jusqua(30);
            EXPECT_TRUE(m.fermetures().empty());
        }
    }
}

// Postés pendant l'identification (attente, saisie, code), les avis ne font rien, ni sur le
// moment ni à l'ouverture qui suit : la carte reste jusqu'à sa garde.
TEST(FluxCarte, AvisPendantLIdentificationSansEffet)
{
    enum class Voie { empreinte, motDePasse, code };
    const std::vector<const char*> tous = {NomsAvis::avisFermer, NomsAvis::avisTicket, NomsAvis::avisInconnu,
                                           NomsAvis::avisCodeRefuse, NomsAvis::avisEnrole};
    struct Cas {
        const char* nom;
        Voie voie;
        Etat pendant;
    };
    const Cas cas[] = {
        {"attente du doigt", Voie::empreinte, Etat::attente()},
        {"saisie du mot de passe", Voie::motDePasse, Etat::saisie()},
        {"saisie du code", Voie::code, Etat::code()},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Monde m;
        m.fm.installees.push_back({copieFM, "21.0"});
        m.fm.enMarche.push_back({100, true});
        m.contextes.script.push_back({true, 0, 2.0});  // le doigt à 2,6 s
        m.contextes.biometrie = c.voie == Voie::empreinte;
        m.session.motDePasse = "secret";
        m.entrer(Monde::carte(c.voie == Voie::code));
        m.jusqua(1.0);
        ASSERT_EQ(m.modele().etat(), c.pendant);
        for (const char* avis : tous) m.poster(avis);
        EXPECT_EQ(m.modele().etat(), c.pendant);
        EXPECT_TRUE(m.fermetures().empty());
        EXPECT_TRUE(m.flux->etat().avisGardes.empty());
        if (c.voie == Voie::motDePasse) m.modele().valider("secret");
        if (c.voie == Voie::code) m.taperCode("123456");
        m.jusqua(5);
        ASSERT_EQ(m.modele().etat(), Etat::ouverture());
        ASSERT_EQ(m.flux->etat().generation, 1);
        EXPECT_TRUE(m.fermetures().empty());
        EXPECT_FALSE(m.flux->etat().ticketPris);
        EXPECT_FALSE(m.flux->etat().macEnrole);
        EXPECT_FALSE(m.flux->etat().redemarrage);
        EXPECT_EQ(m.modele().etape(), "Connexion à Ormiane…");
        for (const char* l : {"ticket pris par Ormiane", "Mac inconnu d'Ormiane : la carte demande un code",
                              "code refusé par Ormiane", "Mac enrôlé"})
            EXPECT_FALSE(m.note(l)) << l;
        EXPECT_TRUE(m.fm.quittees.empty());
    }
}

// Après un code refusé, la carte de nouveau sur le code : les avis de la solution n'y font
// rien (la tentative suivait un code, mais la carte n'est plus en ouverture).
TEST(FluxCarte, AvisSurLeCodeRedemandeSansEffet)
{
    Monde m;
    empreinte(m);
    m.entrer(Monde::carte(true));
    m.jusqua(1);
    m.taperCode("123456");
    m.jusqua(2);
    m.poster(NomsAvis::avisCodeRefuse);
    ASSERT_EQ(m.modele().etat(), Etat::code("Code refusé"));
    m.jusqua(3.1);
    m.fm.enMarche.clear();
    m.jusqua(4);
    ASSERT_TRUE(m.note("FileMaker quitté"));
    for (const char* avis : {NomsAvis::avisFermer, NomsAvis::avisTicket, NomsAvis::avisInconnu,
                             NomsAvis::avisCodeRefuse, NomsAvis::avisEnrole})
        m.poster(avis);
    m.jusqua(10);
    EXPECT_EQ(m.modele().etat(), Etat::code("Code refusé"));
    EXPECT_TRUE(m.fermetures().empty());
    EXPECT_EQ(m.occurrences("code refusé par Ormiane"), 1);
    EXPECT_FALSE(m.note("Mac enrôlé"));
    EXPECT_FALSE(m.note("ticket pris par Ormiane"));
    EXPECT_FALSE(m.flux->etat().macEnrole);
    EXPECT_EQ(m.fm.quittees, std::vector<int>{100}) << "un seul redémarrage";
}

// La garde d'une minute du ticket d'une tentative ancienne tombe pendant une nouvelle : rien.
TEST(FluxCarte, GardeDuTicketDUneTentativeAncienne)
{
    Monde m;
    empreinte(m);
    m.entrer(Monde::carte());
    m.jusqua(5);
    m.poster(NomsAvis::avisTicket);  // la garde de la tentative 1 à 65 s
    m.jusqua(10);
    m.poster(NomsAvis::avisInconnu);
    m.fm.enMarche.clear();
    m.jusqua(20);
    ASSERT_TRUE(m.note("FileMaker quitté"));
    m.taperCode("123456");
    m.jusqua(21);
    m.poster(NomsAvis::avisTicket);  // celle de la tentative 2 à 81 s
    ASSERT_EQ(m.flux->etat().generation, 2);
    m.jusqua(81 - eps);
    EXPECT_TRUE(m.fermetures().empty());
    m.jusqua(81 + eps);
    EXPECT_EQ(m.fermetures(), Lignes{refermee + "une minute après le ticket, sans signal"});
}

// Le code refusé hors essai : la carte de nouveau sur le code tout de suite, FileMaker prié de
// quitter 1,0 s plus tard, puis démarré caché de nouveau seulement avec le prélancement.
TEST(FluxCarte, CodeRefuseHorsEssai)
{
    for (const bool prelancement : {true, false}) {
        SCOPED_TRACE(prelancement ? "prélancement" : "sans prélancement");
        Monde m;
        m.fm.installees.push_back({copieFM, "21.0"});
        m.preferences.valeurs["prelancement"] = prelancement ? "1" : "0";
        m.entrer(Monde::carte(true));
        m.fm.enMarche.push_back({100, true});  // lancé par la remise du code, au plus tard
        m.jusqua(1);
        m.taperCode("123456");
        EXPECT_EQ(m.ticket(), "code:123456");
        m.jusqua(2);
        m.poster(NomsAvis::avisTicket);
        EXPECT_EQ(m.modele().etape(), "Vérification du code…");
        m.jusqua(3);
        m.poster(NomsAvis::avisCodeRefuse);
        EXPECT_TRUE(m.note("code refusé par Ormiane"));
        EXPECT_EQ(m.modele().etat(), Etat::code("Code refusé"));
        EXPECT_EQ(m.modele().secousses(), 1);
        m.jusqua(4 - eps);
        EXPECT_TRUE(m.fm.quittees.empty());
        m.jusqua(4 + eps);
        EXPECT_EQ(m.fm.quittees, std::vector<int>{100});
        m.fm.enMarche.clear();
        m.jusqua(4.25 + eps);
        EXPECT_EQ(m.occurrences("FileMaker quitté"), 1);
        EXPECT_EQ(m.fm.demarragesCaches.size(), prelancement ? 2u : 0u);
        EXPECT_EQ(m.occurrences("FileMaker démarré caché"), prelancement ? 2 : 0);
        // Le code suivant est remis aussitôt (FileMaker parti).
        m.taperCode("654321");
        EXPECT_EQ(m.ticket(), "code:654321");
        EXPECT_EQ(m.fm.ouvertures.size(), 2u);
        EXPECT_TRUE(m.statuts.empty());
    }
}

// L'essai joue la solution pour sa tentative seulement : les pas d'un code précédent qui
// tombent sur la carte revenue au code, ou pendant la tentative suivante, ne font rien.
TEST(FluxCarte, PasDeLEssaiDUneTentativeAncienne)
{
    struct Cas {
        const char* nom;
        double redemande;              // le code redemandé (la carte revenue au code)
        std::optional<double> second;  // le second code ("000000")
        std::vector<std::pair<Arguments, double>> outils;
    };
    const Cas cas[] = {
        {"revenue au code avant le premier pas", 1.5, std::nullopt, {}},
        {"revenue au code avant le second pas", 3.0, std::nullopt, {{{"code"}, 2.6}}},
        {"second code avant le premier pas", 1.5, 1.7, {{{"code"}, 3.3}, {{"code-refuse"}, 4.9}}},
        {"second code avant le second pas", 3.0, 3.2, {{{"code"}, 2.6}, {{"code"}, 4.8}, {{"code-refuse"}, 6.4}}},
        {"second code avant la fin", 5.0, 5.2, {{{"code"}, 2.6}, {{"code"}, 6.8}, {{"code-refuse"}, 8.4}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Monde m;
        m.entrer(Monde::essai());
        m.jusqua(1);
        m.taperCode("123456");  // enrôlé à 4,2 s et refermée à 7,2 s s'il restait seul
        m.jusqua(c.redemande);
        m.modele().demanderCode();
        if (c.second) {
            m.jusqua(*c.second);
            m.taperCode("000000");
        }
        m.jusqua(20);
        std::vector<std::pair<Arguments, double>> outils;
        for (const auto& o : m.outils) outils.emplace_back(o.arguments, o.heure);
        ASSERT_EQ(outils.size(), c.outils.size());
        for (size_t i = 0; i < outils.size(); ++i) {
            EXPECT_EQ(outils[i].first, c.outils[i].first);
            EXPECT_NEAR(outils[i].second, c.outils[i].second, eps);
        }
        EXPECT_TRUE(m.fermetures().empty());
        EXPECT_FALSE(m.flux->etat().macEnrole);
        EXPECT_EQ(m.modele().etat(), c.second ? Etat::code("Code refusé") : Etat::code());
    }
}

TEST(FluxCarte, EssaiDeCinqSecondes)
{
    Monde m;
    auto demande = Monde::essai();
    demande.duree = 5.0;
    m.entrer(demande);
    m.jusqua(5 - eps);
    EXPECT_FALSE(m.note("fin de l'essai automatique"));
    EXPECT_EQ(m.modele().etat(), Etat::code());
    m.jusqua(5 + eps);
    EXPECT_TRUE(m.note("fin de l'essai automatique"));
    EXPECT_TRUE(m.statuts.empty());
    m.jusqua(5 + fondu + eps);
    ASSERT_EQ(m.statuts, std::vector<int>{1});
    EXPECT_NEAR(m.heuresStatut[0], 5 + fondu, eps);
}

// Le minuteur d'étape (1 s) s'arrête avec la carte : plus rien n'attend dans la boucle.
TEST(FluxCarte, MinuteurDEtapeArreteCarteFermee)
{
    Monde m;
    empreinte(m);
    m.entrer(Monde::carte());
    m.jusqua(5);
    m.poster(NomsAvis::avisFermer);
    m.jusqua(1000);
    EXPECT_EQ(m.statuts, std::vector<int>{0});
    EXPECT_EQ(m.boucle.enAttente(), 0u);
}

// SIGTERM, SIGINT, SIGHUP : une annulation pendant l'identification (le FileMaker prélancé
// prié de quitter, statut 1), la carte refermée après le succès (FileMaker laissé, statut 0).
// L'écran perdu : la même issue, sur-le-champ.
TEST(FluxCarte, ArretsVenusDeDehors)
{
    struct Cas {
        const char* nom;
        double instant;
        bool ecran;  // l'écran perdu plutôt qu'un signal
        Lignes lignes;
        std::vector<int> quittees;
        int statut;
        double fin;  // après l'instant
    };
    const Cas cas[] = {
        {"SIGTERM au doigt", 0.3, false, {"annulé : signal SIGTERM"}, {100}, 1, fondu},
        {"SIGTERM pendant le succès", 1.0, false, {refermee + "signal SIGTERM"}, {}, 0, fondu},
        {"SIGTERM en ouverture", 5.0, false, {refermee + "signal SIGTERM"}, {}, 0, fondu},
        {"écran perdu au doigt", 0.3, true, {"annulé : écran perdu"}, {100}, 1, 0.0},
        {"écran perdu en ouverture", 5.0, true, {refermee + "écran perdu"}, {}, 0, 0.0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Monde m;
        empreinte(m, 0.2);  // le doigt à 0,8 s
        m.entrer(Monde::carte());
        ASSERT_TRUE(m.arret);
        ASSERT_TRUE(m.perteEcran);
        m.jusqua(c.instant);
        if (c.ecran) m.perteEcran();
        else m.arret("SIGTERM");
        m.jusqua(c.instant + c.fin - eps);
        if (c.fin > 0) {
            EXPECT_TRUE(m.statuts.empty());
        }
        m.jusqua(c.instant + c.fin + eps);
        EXPECT_EQ(m.statuts, std::vector<int>{c.statut});
        EXPECT_EQ(m.fm.quittees, c.quittees);
        EXPECT_EQ(parmi(m, c.lignes), c.lignes);
        EXPECT_EQ(m.fermetures().size(), c.statut == 0 ? 1u : 0u);
        if (c.ecran) continue;  // le processus a fini sur-le-champ
        // Un second signal pendant le fondu ne fait rien de plus.
        m.arret("SIGINT");
        m.jusqua(c.instant + 2);
        EXPECT_EQ(m.statuts.size(), 1u);
        EXPECT_EQ(m.fm.quittees, c.quittees);
    }
}

// Un second lancement : la carte en cours revient au premier plan, jusqu'à sa fermeture.
TEST(FluxCarte, PremierPlanDemandeParUnSecondLancement)
{
    Monde m;
    empreinte(m);
    m.entrer(Monde::carte());
    m.jusqua(0.3);
    const int avant = m.application.activations;
    m.poster(avisPremierPlan);
    EXPECT_EQ(m.application.activations, avant + 1);
    m.jusqua(5);
    m.poster(avisPremierPlan);  // en rideau aussi
    EXPECT_EQ(m.application.activations, avant + 2);
    EXPECT_EQ(m.occurrences("second lancement : carte ramenée au premier plan"), 2);
    m.poster(NomsAvis::avisFermer);
    m.poster(avisPremierPlan);
    EXPECT_EQ(m.application.activations, avant + 2);
    EXPECT_TRUE(m.fermetures().size() == 1u);
}

}  // namespace
