// InfoPaquet : le dictionnaire d'informations du paquet principal.
//
// Contrat :
// - dictionnaire() : les valeurs textuelles du paquet, par clé ; rien quand le paquet n'a
//   pas d'informations (fichier absent ou illisible). Une valeur qui n'est pas un texte
//   (encodage invalide) n'y figure pas.
// Les clés connues du programme sont ci-dessous ; le nom des deux dernières est le nôtre.
#pragma once

#include <map>
#include <optional>
#include <string>

class InfoPaquet {
public:
    static constexpr const char* cleVersionCourte = "CFBundleShortVersionString";
    static constexpr const char* cleVersion = "CFBundleVersion";
    static constexpr const char* cleFlux = "AdresseFlux";              // flux de mise à jour
    static constexpr const char* cleClePublique = "ClePubliqueMaj";    // Ed25519, base64

    static constexpr const char* groupeFichier = "Info";               // groupe du fichier de clés

    using Dictionnaire = std::map<std::string, std::string>;

    virtual ~InfoPaquet() = default;
    virtual std::optional<Dictionnaire> dictionnaire() const = 0;

    // La valeur d'une clé ; rien si le paquet n'a pas d'informations ou pas cette clé.
    std::optional<std::string> valeur(const std::string& cle) const
    {
        const auto d = dictionnaire();
        if (!d) return std::nullopt;
        const auto it = d->find(cle);
        if (it == d->end()) return std::nullopt;
        return it->second;
    }
};
