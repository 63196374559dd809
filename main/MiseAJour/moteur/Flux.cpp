/*
 * Reads an XML feed into a list of publications and picks the newest one above a given version.
 * GMarkup calls debut and fin as elements open and close; both work on one Lecture passed as the
 * user pointer. Depth decides which elements matter, and lirePublication checks the attributes
 * before adding an entry. The first error stops the parse, and lireFlux then returns a message
 * with its line, never a partial list.
 */
#include "MiseAJour/moteur/Flux.h"

#include "MiseAJour/moteur/Base64.h"
#include "Socle/Versions.h"

#include <glib.h>

#include <cstring>
#include <optional>

namespace Flux {
namespace {

struct Lecture {
    // Number of elements currently open: debut raises it, fin lowers it.
    int profondeur = 0;
    std::vector<Publication> publications;
    std::string erreur;  // la nôtre, plus parlante que celle de GMarkup
};

// Texte sans caractère de contrôle (ni saut de ligne : il finirait dans une réponse).
bool texteSimple(std::string_view texte, size_t maximum, bool espacesPermis)
{
    if (texte.empty() || texte.size() > maximum) return false;
    for (const char c : texte) {
        // Where char is signed, the bytes of accented UTF-8 letters are negative and would wrongly
        // count as below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || (!espacesPermis && u == ' ')) return false;
    }
    return true;
}

std::optional<std::uint64_t> entier(std::string_view texte)
{
    // Twelve digits give at most 999999999999, so the multiplication below cannot overflow 64
    // bits.
    if (texte.empty() || texte.size() > 12) return std::nullopt;
    std::uint64_t valeur = 0;
    for (const char c : texte) {
        if (c < '0' || c > '9') return std::nullopt;
        valeur = valeur * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return valeur;
}

void echouer(GError** erreur, Lecture& lecture, std::string texte)
{
    lecture.erreur = std::move(texte);
    // Setting the GError is what makes GMarkup stop; the readable text travels in lecture.
    g_set_error_literal(erreur, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, "flux");
}

void lirePublication(const gchar** noms, const gchar** valeurs, Lecture& lecture, GError** erreur)
{
    const char* attendus[] = {"version", "affichee", "adresse", "longueur", "signature"};
    // Null means not seen yet, which serves to detect both duplicates and missing attributes.
    // Attributes with other names are ignored.
    const char* lus[5] = {};
    for (size_t i = 0; noms[i]; ++i) {
        for (size_t k = 0; k < 5; ++k) {
            if (std::strcmp(noms[i], attendus[k]) != 0) continue;
            if (lus[k]) return echouer(erreur, lecture, std::string("attribut ") + attendus[k] + " en double");
            lus[k] = valeurs[i];
        }
    }
    for (size_t k = 0; k < 5; ++k) {
        if (!lus[k]) return echouer(erreur, lecture, std::string("publication sans ") + attendus[k]);
    }
    Publication p;
    p.version = lus[0];
    p.affichee = lus[1];
    p.adresse = lus[2];
    if (!texteSimple(p.version, 64, false)) return echouer(erreur, lecture, "version invalide");
    if (!texteSimple(p.affichee, 64, true)) return echouer(erreur, lecture, "version affichée invalide");
    if (!texteSimple(p.adresse, 2048, false)) return echouer(erreur, lecture, "adresse invalide");
    const auto longueur = entier(lus[3]);
    if (!longueur || *longueur == 0 || *longueur > longueurMaximale)
        return echouer(erreur, lecture, "longueur invalide");
    p.longueur = *longueur;
    // The signature is only decoded here, to exactly 64 raw bytes; nothing in this function
    // verifies it.
    auto signature = decoderBase64(lus[4], 64);
    if (!signature) return echouer(erreur, lecture, "signature illisible");
    p.signature = std::move(*signature);
    // Tested before adding, so the list never exceeds the maximum.
    if (lecture.publications.size() >= publicationsMaximales)
        return echouer(erreur, lecture, "trop de publications");
    lecture.publications.push_back(std::move(p));
}

void debut(GMarkupParseContext*, const gchar* nom, const gchar** noms, const gchar** valeurs, gpointer donnees,
           GError** erreur)
{
    auto& lecture = *static_cast<Lecture*>(donnees);
    // The old value is kept: the root sees 0, its direct children 1. Other children and anything
    // deeper are skipped without error, but still counted so that depth stays right.
    const int profondeur = lecture.profondeur++;
    if (profondeur == 0 && std::strcmp(nom, "flux") != 0)
        return echouer(erreur, lecture, std::string("racine <") + nom + "> au lieu de <flux>");
    if (profondeur == 1 && std::strcmp(nom, "publication") == 0)
        lirePublication(noms, valeurs, lecture, erreur);
}

void fin(GMarkupParseContext*, const gchar*, gpointer donnees, GError**)
{
    --static_cast<Lecture*>(donnees)->profondeur;
}

}  // namespace

std::variant<std::vector<Publication>, std::string> lireFlux(std::string_view xml)
{
    if (xml.size() > tailleMaximale) return std::string("flux trop long");
    Lecture lecture;
    const GMarkupParser analyseur{debut, fin, nullptr, nullptr, nullptr};
    GMarkupParseContext* contexte = g_markup_parse_context_new(&analyseur, GMarkupParseFlags(0), &lecture, nullptr);
    GError* erreur = nullptr;
    // end_parse catches a document that stops early, such as one with an element left open.
    const bool lu = g_markup_parse_context_parse(contexte, xml.data(), static_cast<gssize>(xml.size()), &erreur)
                    && g_markup_parse_context_end_parse(contexte, &erreur);
    std::string description;
    if (!lu) {
        int ligne = 0;
        // The position lives in the context, so read it before the context is freed.
        g_markup_parse_context_get_position(contexte, &ligne, nullptr);
        description = lecture.erreur.empty() ? "XML mal formé" : lecture.erreur;
        description += ", ligne " + std::to_string(ligne);
        g_error_free(erreur);
    }
    g_markup_parse_context_free(contexte);
    if (!lu) return description;
    return std::move(lecture.publications);
}

// Returns a pointer into the caller's vector, valid only while that vector is unchanged, or null
// when nothing is above courante.
const Publication* plusRecente(const std::vector<Publication>& publications, std::string_view courante)
{
    const Publication* meilleure = nullptr;
    for (const auto& p : publications) {
        if (Versions::comparer(p.version, courante) <= 0) continue;
        // Strict comparison: between equal versions, the first listed wins.
        if (!meilleure || Versions::comparer(meilleure->version, p.version) < 0) meilleure = &p;
    }
    return meilleure;
}

}  // namespace Flux
