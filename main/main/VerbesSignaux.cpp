// Les verbes qui existent pour poster un avis : enroler, code, code-refuse, fermer.
#include "Lancement/Signaux.h"
#include "Plateforme/Plateforme.h"
#include "Trousseau/Trousseau.h"
#include "Socle/Options.h"
#include "Socle/Processus.h"
#include "main/Verbes.h"

namespace {
[[noreturn]] void repondre(const Signaux::Reponse& reponse) { ::repondre(reponse.texte, reponse.succes); }
}  // namespace

void verbeEnroler()
{
    auto c = Signaux::Contexte::courants();
    auto trousseau = Trousseau::courant();
    repondre(Signaux::enroler(c, trousseau, Plateforme::courante().preferences(), option("--prenom", options())));
}

void verbeCode()
{
    auto c = Signaux::Contexte::courants();
    auto trousseau = Trousseau::courant();
    repondre(Signaux::code(c, trousseau));
}

void verbeCodeRefuse()
{
    auto c = Signaux::Contexte::courants();
    repondre(Signaux::codeRefuse(c));
}

void verbeFermer()
{
    auto c = Signaux::Contexte::courants();
    repondre(Signaux::fermer(c));
}
