#include "Banc.h"
#include "Carte/VueConnexion.h"
#include "Carte/Zones.h"
#include "Socle/Processus.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Le mot de passe du test, tiré au hasard ; le test n'en garde que la forme masquée (chaque
// octet xor `masque`), pour ne pas en laisser lui-même de copie en clair.
constexpr size_t longueur = 24;
constexpr unsigned char masque = 0x5A;
using Motif = std::array<unsigned char, longueur>;

uint64_t empreinte(std::string_view texte)
{
    uint64_t h = 1469598103934665603ull;
    for (const char c : texte) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

struct Region {
    uintptr_t debut = 0, fin = 0;
    bool lisible = false, verrouillee = false;
    bool touchee = false;  // des pages en mémoire ou sur le disque d'échange
    std::string nom;
};

std::vector<Region> regions()
{
    std::vector<Region> liste;
    std::ifstream smaps("/proc/self/smaps");
    std::string ligne;
    while (std::getline(smaps, ligne)) {
        if (ligne.starts_with("VmFlags:")) {
            if (!liste.empty()) liste.back().verrouillee = (ligne + " ").find(" lo ") != std::string::npos;
            continue;
        }
        if (ligne.starts_with("Rss:") || ligne.starts_with("Swap:")) {
            if (!liste.empty()) liste.back().touchee |= std::stoull(ligne.substr(ligne.find(':') + 1)) > 0;
            continue;
        }
        std::istringstream l(ligne);
        std::string plage, droits, decalage, peripherique, inode, nom;
        l >> plage >> droits >> decalage >> peripherique >> inode >> nom;
        const auto tiret = plage.find('-');
        if (tiret == std::string::npos || droits.size() != 4 || plage.find(':') != std::string::npos) continue;
        Region r;
        r.debut = std::stoull(plage.substr(0, tiret), nullptr, 16);
        r.fin = std::stoull(plage.substr(tiret + 1), nullptr, 16);
        r.lisible = droits[0] == 'r';
        r.nom = nom;
        liste.push_back(r);
    }
    return liste;
}

struct Trouvaille {
    uintptr_t adresse;
    bool verrouillee;
};

// Toutes les copies en clair du mot de passe dans la mémoire lisible du processus, lue par
// /proc/self/mem. Le tampon de lecture a ses propres pages, sautées et effacées après.
std::vector<Trouvaille> chercher(const Motif& motif)
{
    std::vector<Trouvaille> trouvees;
    const auto liste = regions();
    const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "/proc/self/mem illisible";
        return trouvees;
    }
    constexpr size_t bloc = 1 << 20;
    const size_t taille = bloc + longueur;
    auto* tampon = static_cast<unsigned char*>(::mmap(nullptr, taille, PROT_READ | PROT_WRITE,
                                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const auto propre = reinterpret_cast<uintptr_t>(tampon);
    for (const Region& r : liste) {
        // Jamais touchées, ou réserves géantes (ombre des assainisseurs) : rien que des zéros.
        if (!r.lisible || !r.touchee || r.fin - r.debut > (1ull << 32) || r.nom == "[vvar]" || r.nom == "[vsyscall]")
            continue;
        if (propre >= r.debut && propre < r.fin) continue;
        for (uintptr_t depart = r.debut; depart < r.fin; depart += bloc) {
            const size_t voulu = std::min<uintptr_t>(bloc + longueur - 1, r.fin - depart);
            const ssize_t n = ::pread(fd, tampon, voulu, static_cast<off_t>(depart));
            if (n < static_cast<ssize_t>(longueur)) continue;
            const size_t fin = std::min<size_t>(bloc, static_cast<size_t>(n) - longueur + 1);
            for (size_t i = 0; i < fin; ++i) {
                if ((tampon[i] ^ masque) != motif[0]) continue;
                size_t k = 1;
                while (k < longueur && (tampon[i + k] ^ masque) == motif[k]) ++k;
                if (k == longueur) trouvees.push_back({depart + i, r.verrouillee});
            }
        }
    }
    ::explicit_bzero(tampon, taille);
    ::munmap(tampon, taille);
    ::close(fd);
    return trouvees;
}

// Des pages verrouillées sont possibles : root, ou une limite suffisante ; sous AddressSanitizer,
// mlock ne fait rien (et dit avoir réussi).
bool verrouillagePossible()
{
#ifdef __SANITIZE_ADDRESS__
    return false;
#else
    rlimit l{};
    return ::geteuid() == 0 || (::getrlimit(RLIMIT_MEMLOCK, &l) == 0 && l.rlim_cur >= (1u << 20));
#endif
}

// Une session qui garde le tampon reçu jusqu'à sa réponse, comme la vraie pendant PAM, et ne
// compare qu'une empreinte du texte.
class SessionGardee final : public Session {
public:
    SessionGardee(Boucle& boucle, uint64_t attendu) : boucle_(boucle), attendu_(attendu) {}
    void verifier(TamponSecret motDePasse, Rendu rendu) override
    {
        recue_ = empreinte(motDePasse.vue());
        tenu_ = std::move(motDePasse);
        rendu_ = std::move(rendu);
    }
    void repondre()
    {
        const bool accepte = recue_ == attendu_;
        { TamponSecret efface = std::move(tenu_); }
        boucle_.surPrincipal([rendu = rendu_, accepte] { rendu(accepte); });
    }

private:
    Boucle& boucle_;
    uint64_t attendu_, recue_ = 0;
    TamponSecret tenu_;
    Rendu rendu_;
};

// Une carte vivante au champ du mot de passe, sur qui l'on tape un mot de passe tiré au hasard.
struct CarteTapee {
    Motif motif{};
    uint64_t attendu = 0;
    FauxCentreAvis avis{plateformeEssai().boucle_};
    FausseApplication application;
    FauxSons sons;
    std::unique_ptr<SessionGardee> session;
    std::shared_ptr<Connexion> modele;
    std::unique_ptr<VueConnexion> vue;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 440, 600);
    cairo_t* cr = cairo_create(surface);
    double t = 0;

    CarteTapee()
    {
        PlateformeEssai& p = plateformeEssai();
        char clair[longueur];
        const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        unsigned char hasard[longueur];
        if (::getrandom(hasard, sizeof hasard, 0) != static_cast<ssize_t>(sizeof hasard)) ADD_FAILURE() << "getrandom";
        for (size_t i = 0; i < longueur; ++i) {
            clair[i] = alphabet[hasard[i] % (sizeof alphabet - 1)];
            motif[i] = static_cast<unsigned char>(clair[i]) ^ masque;
        }
        attendu = empreinte({clair, longueur});
        session = std::make_unique<SessionGardee>(p.boucle_, attendu);
        modele = Connexion::creer(ServicesConnexion{p.boucle_, avis, application, *session, sons,
                                                    [&p] { return p.contextes.creer(); }},
                                  "Léa", "vous identifier", false);
        vue = std::make_unique<VueConnexion>(modele, VueConnexion::Reglage{std::nullopt, [] { return 10; }});
        image();
        modele->parMotDePasse();
        image(0.5);
        // Une touche à la fois, une image entre deux, comme au clavier.
        for (size_t i = 0; i < longueur; ++i) {
            vue->taper(std::string_view(&clair[i], 1), t);
            image(0.02);
        }
        ::explicit_bzero(clair, sizeof clair);
        ::explicit_bzero(hasard, sizeof hasard);
    }
    ~CarteTapee()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    void image(double pas = 0.05)
    {
        t += pas;
        vue->dessiner(cr, t, t);
    }
};

// Tant qu'il sert, le texte n'est qu'en un endroit, dans des pages verrouillées ; après la
// soumission le champ l'a effacé (la vérification a le sien) ; après le succès il n'est plus
// nulle part.
TEST(ZoneMotDePasse, LeMotDePasseNeResteNullePart)
{
    CarteTapee carte;
    ASSERT_EQ(carte.modele->etat(), Etat::saisie());
    auto tapees = chercher(carte.motif);
    EXPECT_EQ(tapees.size(), 1u) << "le texte tapé, en un seul endroit";
    for (const Trouvaille& c : tapees) EXPECT_TRUE(c.verrouillee || !verrouillagePossible()) << std::hex << c.adresse;

    carte.vue->entree(carte.t);
    ASSERT_EQ(carte.modele->etat(), Etat::verification());
    carte.image();
    const auto soumises = chercher(carte.motif);
    EXPECT_EQ(soumises.size(), 1u) << "la seule copie de la vérification";
    for (const Trouvaille& c : soumises) EXPECT_TRUE(c.verrouillee || !verrouillagePossible()) << std::hex << c.adresse;
    for (const Trouvaille& c : tapees)
        for (const Trouvaille& s : soumises) EXPECT_NE(c.adresse, s.adresse) << "le champ garde son texte";

    carte.session->repondre();
    plateformeEssai().boucle_.executerDu();
    ASSERT_EQ(carte.modele->etat(), Etat::succes());
    carte.image();  // le champ s'en va en fondu, ses points encore visibles
    EXPECT_TRUE(chercher(carte.motif).empty()) << "une copie a survécu au succès";
    for (int i = 0; i < 20; ++i) carte.image();
    EXPECT_TRUE(chercher(carte.motif).empty()) << "une copie a survécu au départ du champ";
}

// Le processus finit (terminer) le champ encore ouvert : son texte est effacé avant.
TEST(ZoneMotDePasse, EffaceALaFinDuProcessus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CarteTapee carte;
            if (chercher(carte.motif).size() != 1) ::_exit(2);
            const Motif motif = carte.motif;
            avantLaFin([motif] { ::_exit(chercher(motif).empty() ? 0 : 3); });
            terminer(4);
        },
        ::testing::ExitedWithCode(0), "");
}
}  // namespace

// Sans le clavier (prise manquée, focus parti), aucun champ ne se dessine prêt : ni le
// contour turquoise du mot de passe, ni la boîte courante du code.
TEST(Zones, SansLeClavierRienNeParaitPret)
{
    const Rect cadre{0, 0, ZoneMotDePasse::largeur, ZoneMotDePasse::hauteur};
    auto turquoise = [](Pixel p) { return p.g > p.r + 40 && p.b > p.r + 40; };
    for (const bool tenu : {true, false}) {
        SCOPED_TRACE(tenu ? "clavier tenu" : "clavier perdu");
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 224);
        cairo_t* cr = cairo_create(image);

        ModeleCarte m;
        m.etat = Etat::saisie();
        ZoneMotDePasse mot(m, 0);
        mot.clavier(tenu);
        EXPECT_EQ(mot.actif(), tenu);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        mot.dessiner(cr, cadre, m, 1);
        cairo_surface_flush(image);
        // Le haut du contour, dans sa partie droite.
        const int haut = static_cast<int>(ZoneMotDePasse::fleche(cadre).cy()) - 22;
        EXPECT_EQ(turquoise(pixel(image, 160, haut)), tenu);

        m.etat = Etat::code();
        ZoneCode code(m, 0);
        code.clavier(tenu);
        EXPECT_EQ(code.actif(), tenu);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        code.dessiner(cr, cadre, m, 1);
        cairo_surface_flush(image);
        // Le bord haut de la première boîte, la courante quand le clavier est tenu.
        const Rect b = ZoneCode::boite(cadre, 0);
        EXPECT_EQ(turquoise(pixel(image, static_cast<int>(b.cx()), static_cast<int>(b.y))), tenu);

        cairo_destroy(cr);
        cairo_surface_destroy(image);
    }
}
