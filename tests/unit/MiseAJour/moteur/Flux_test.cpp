/*
 * Checks how a publication feed is read and how the newest publication is picked from it. Small
 * helpers assemble the XML from attribute strings, so a case can break a single attribute and keep
 * the rest valid. Reading gives a variant that holds either the list of publications or an error
 * text, and the tests look at which one came back before they open it.
 */
#include "MiseAJour/moteur/Flux.h"

#include <gtest/gtest.h>

namespace {

// A 64-byte signature takes 88 base64 characters: 21 full groups of three bytes, then one byte
// padded with two equals signs. That leaves 86 letters here, and since A encodes zero bits the
// whole decodes to 64 null bytes.
const std::string signature(88 - 2, 'A');
const std::string sig = signature + "==";

// The attributes go in unescaped, which lets callers pass entities, duplicates or bad values as
// they are.
std::string publication(const std::string& attributs)
{
    return "<publication " + attributs + "/>";
}

std::string complete(const std::string& version = "2", const std::string& affichee = "1.1.0")
{
    return "version=\"" + version + "\" affichee=\"" + affichee
           + "\" adresse=\"pavoix.tar.gz\" longueur=\"1234\" signature=\"" + sig + "\"";
}

std::string flux(const std::string& corps)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<flux>\n" + corps + "\n</flux>\n";
}

TEST(Flux, PublicationsValides)
{
    // The second publication carries an attribute the reader doesn't know and a non-ASCII display
    // version; neither may cause a refusal.
    const auto lu = Flux::lireFlux(flux(publication(complete("2", "1.1.0")) + "<autre><publication/></autre>"
                                        + "<publication futur=\"x\" " + complete("3", "1.2 bêta") + "/>"));
    // The text after the assertion is evaluated only if it fails; on success std::get<std::string>
    // would throw, because the variant holds the list.
    ASSERT_TRUE(std::holds_alternative<std::vector<Flux::Publication>>(lu)) << std::get<std::string>(lu);
    const auto& p = std::get<std::vector<Flux::Publication>>(lu);
    ASSERT_EQ(p.size(), 2u);  // la publication imbriquée dans <autre> est ignorée
    EXPECT_EQ(p[0].version, "2");
    EXPECT_EQ(p[0].affichee, "1.1.0");
    EXPECT_EQ(p[0].adresse, "pavoix.tar.gz");
    EXPECT_EQ(p[0].longueur, 1234u);
    EXPECT_EQ(p[0].signature, std::string(64, '\0'));
    EXPECT_EQ(p[1].affichee, "1.2 bêta");
}

TEST(Flux, FluxVideEtEntites)
{
    // A feed with no publications is valid and gives an empty list, not an error.
    const auto vide = Flux::lireFlux("<flux/>");
    ASSERT_TRUE(std::holds_alternative<std::vector<Flux::Publication>>(vide));
    EXPECT_TRUE(std::get<std::vector<Flux::Publication>>(vide).empty());

    const auto entite = Flux::lireFlux(flux(publication(
        "version=\"2\" affichee=\"1 &amp; 2\" adresse=\"a?x=1&amp;y=2\" longueur=\"1\" signature=\"" + sig + "\"")));
    ASSERT_TRUE(std::holds_alternative<std::vector<Flux::Publication>>(entite));
    EXPECT_EQ(std::get<std::vector<Flux::Publication>>(entite)[0].adresse, "a?x=1&y=2");
}

TEST(Flux, Refus)
{
    struct Cas {
        std::string xml;
        const char* debutErreur;
    };
    // Holds valid values for all but the signature, so that the rows built on it fail for that
    // reason alone.
    const std::string sansSig = "version=\"2\" affichee=\"1\" adresse=\"a\" longueur=\"1\"";
    // The bad signatures fail in different ways: "abc" is too short, 86 letters with "A=" decode
    // to 65 bytes, 84 letters with "==" make 86 characters, not a multiple of four, and the last
    // has a character outside the alphabet. The line break is written &#10; because XML turns a
    // literal one in an attribute into a space. The final row is one character over the limit, and
    // its length must be reported rather than its lack of XML.
    const Cas cas[] = {
        {"", "XML mal formé"},
        {"pas du xml", "XML mal formé"},
        {"<flux><publication " + complete() + "></flux>", "XML mal formé"},
        {"<flux><publication></flux>", "publication sans version"},
        {"<flux>", "XML mal formé"},
        {"<racine/>", "racine <racine> au lieu de <flux>"},
        {"<!DOCTYPE x [<!ENTITY e \"v\">]><flux><publication affichee=\"&e;\"/></flux>", "XML mal formé"},
        {flux(publication(sansSig)), "publication sans signature"},
        {flux(publication("affichee=\"1\" adresse=\"a\" longueur=\"1\" signature=\"" + sig + "\"")),
         "publication sans version"},
        {flux(publication(complete() + " version=\"3\"")), "attribut version en double"},
        {flux(publication(sansSig + " signature=\"abc\"")), "signature illisible"},
        {flux(publication(sansSig + " signature=\"" + signature + "A=\"")), "signature illisible"},
        {flux(publication(sansSig + " signature=\"" + std::string(84, 'A') + "==\"")), "signature illisible"},
        {flux(publication(sansSig + " signature=\"" + std::string(85, 'A') + "*==\"")), "signature illisible"},
        {flux(publication("version=\"2\" affichee=\"1\" adresse=\"a\" longueur=\"0\" signature=\"" + sig + "\"")),
         "longueur invalide"},
        {flux(publication("version=\"2\" affichee=\"1\" adresse=\"a\" longueur=\"-1\" signature=\"" + sig + "\"")),
         "longueur invalide"},
        {flux(publication("version=\"2\" affichee=\"1\" adresse=\"a\" longueur=\"1e3\" signature=\"" + sig + "\"")),
         "longueur invalide"},
        {flux(publication("version=\"2\" affichee=\"1\" adresse=\"a\" longueur=\"999999999999\" signature=\"" + sig
                          + "\"")),
         "longueur invalide"},
        {flux(publication("version=\"\" affichee=\"1\" adresse=\"a\" longueur=\"1\" signature=\"" + sig + "\"")),
         "version invalide"},
        {flux(publication("version=\"2 3\" affichee=\"1\" adresse=\"a\" longueur=\"1\" signature=\"" + sig + "\"")),
         "version invalide"},
        {flux(publication("version=\"2\" affichee=\"1&#10;OK\" adresse=\"a\" longueur=\"1\" signature=\"" + sig
                          + "\"")),
         "version affichée invalide"},
        {flux(publication("version=\"2\" affichee=\"1\" adresse=\"a b\" longueur=\"1\" signature=\"" + sig + "\"")),
         "adresse invalide"},
        {std::string(Flux::tailleMaximale + 1, ' '), "flux trop long"},
    };
    for (const auto& c : cas) {
        const auto lu = Flux::lireFlux(c.xml);
        ASSERT_TRUE(std::holds_alternative<std::string>(lu)) << c.xml.substr(0, 200);
        // rfind from position 0 tests for a prefix, so an error may go on with details such as a
        // line number.
        EXPECT_EQ(std::get<std::string>(lu).rfind(c.debutErreur, 0), 0u)
            << std::get<std::string>(lu) << " pour " << c.xml.substr(0, 200);
    }
}

TEST(Flux, TropDePublications)
{
    std::string corps;
    // The <= makes one publication more than the maximum. They are all identical, so repeats count
    // towards the limit too.
    for (size_t i = 0; i <= Flux::publicationsMaximales; ++i) corps += publication(complete());
    const auto lu = Flux::lireFlux(flux(corps));
    ASSERT_TRUE(std::holds_alternative<std::string>(lu));
    EXPECT_EQ(std::get<std::string>(lu).rfind("trop de publications", 0), 0u);
}

TEST(Flux, PlusRecente)
{
    auto p = [](const char* v) { Flux::Publication x; x.version = v; x.affichee = v; return x; };
    struct Cas {
        std::vector<Flux::Publication> publications;
        const char* courante;
        const char* attendue;  // nullptr : aucune
    };
    // Versions compare as numbers: 10 beats 9 whatever the list order, and 1.10 beats 1.9. A
    // publication equal to the current version isn't newer and gives nullptr.
    const Cas cas[] = {
        {{}, "1", nullptr},
        {{p("1")}, "1", nullptr},
        {{p("0.9"), p("1")}, "1", nullptr},
        {{p("2")}, "1", "2"},
        {{p("2"), p("10"), p("9")}, "1", "10"},
        {{p("1.10"), p("1.9")}, "1.2", "1.10"},
        {{p("3"), p("03")}, "1", "3"},  // à version égale, la première
    };
    for (const auto& c : cas) {
        const auto* choisie = Flux::plusRecente(c.publications, c.courante);
        if (!c.attendue) {
            EXPECT_EQ(choisie, nullptr);
        } else {
            ASSERT_NE(choisie, nullptr);
            EXPECT_EQ(choisie->version, c.attendue);
        }
    }
    const std::vector<Flux::Publication> egales{p("3"), p("03")};
    // Comparing addresses shows that the result points into the caller's vector, so it's usable
    // only while that vector lives unchanged.
    EXPECT_EQ(Flux::plusRecente(egales, "1"), &egales[0]);
}

}  // namespace
