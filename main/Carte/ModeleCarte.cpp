/*
 * Copies the connection's state into a plain snapshot, then derives from it the greeting, the
 * title and hint, and the kind of element to show. The derivations read only their arguments, so
 * the same snapshot gives the same texts to each caller.
 */
#include "Carte/ModeleCarte.h"

#include "Identification/Connexion.h"
#include "Socle/TextePropre.h"

ModeleCarte ModeleCarte::lire(const Connexion& c)
{
    ModeleCarte m;
    m.etat = c.etat();
    m.tentative = c.tentative();
    m.secousses = c.secousses();
    m.depart = c.depart();
    m.enPause = c.enPause();
    m.biometrie = c.biometrie();
    m.prenom = c.prenom();
    m.chiffres = c.chiffres();
    m.etape = c.etape();
    m.essaisRestants = c.essaisRestants();
    m.apercu = c.apercu();
    m.rideau = c.rideau;
    return m;
}

// From 18 to 23 the evening form is used; the hours after midnight fall back to "Bonjour".
const char* salutation(int heure) { return heure >= 18 ? "Bonsoir" : "Bonjour"; }

std::string salut(int heure, const std::optional<std::string>& prenom)
{
    std::string texte = salutation(heure);
    // Emptiness is tested after cleaning, so a name reduced to nothing leaves no trailing space.
    const std::string nom = prenom ? textePropre(*prenom) : std::string();
    if (!nom.empty()) texte += " " + nom;
    return texte;
}

Textes textes(const ModeleCarte& m)
{
    using Cas = Etat::Cas;
    const auto& message = m.etat.message;
    switch (m.etat.cas) {
    case Cas::saisie:
        if (!message) return {"Saisissez votre mot de passe", " "};
        // With a message, 3 attempts left gives "Encore 3 essais" and 1 gives "Dernier essai"; the
        // count is not shown without a message.
        if (m.essaisRestants >= 2) return {*message, "Encore " + std::to_string(m.essaisRestants) + " essais"};
        return {*message, "Dernier essai"};
    case Cas::code:
        // Espaces insécables avant les deux-points et entre « 15 » et « minutes ».
        if (!message) return {"Saisissez votre code d'enrôlement", "Demandez-le à un dirigeant\u00A0: il vaut 15\u00A0minutes"};
        return {*message, "Inconnu, expiré ou déjà utilisé"};
    case Cas::echec: return {message.value_or(""), "Réessayez, ou utilisez votre mot de passe"};
    case Cas::attente:
        if (m.enPause) return {"Cliquez sur cette fenêtre", "pour reprendre la lecture de l'empreinte"};
        return {"Posez le doigt sur le lecteur", "pour ouvrir votre session"};
    case Cas::verification: return {"Vérification…", " "};
    case Cas::succes: return {"Session ouverte", " "};
    case Cas::ouverture: return {m.etape, " "};
    }
    // The single-space hint marks an absent one; code that reads these texts compares against
    // exactly that value.
    return {"", " "};
}

Element element(const Etat& etat)
{
    switch (etat.cas) {
    case Etat::Cas::saisie:
    // Verification keeps the password field in place while the answer is awaited.
    case Etat::Cas::verification: return Element::motDePasse;
    case Etat::Cas::code: return Element::code;
    default: return Element::orbe;
    }
}
