// Les verbes qui existent pour poster un avis : enroler, code, code-refuse, fermer.
#include "main/Verbes.h"
#include "Lancement/Signaux.h"
#include "Plateforme/Plateforme.h"
#include "Socle/Options.h"
#include "Trousseau/Trousseau.h"

namespace {
Signaux::Contexte contexte(Plateforme& plateforme) { return {plateforme.avis(), plateforme.boucle()}; }
}  // namespace

// executer has already bounded the notices with tempsVerbe; no Seance is opened at this level, so
// any keyring deadline is up to Signaux::enroler.
Reponse verbeEnroler(const Options& options, Plateforme& plateforme)
{
    auto c = contexte(plateforme);
    Trousseau trousseau(plateforme.trousseau(), plateforme.hasard());
    return Signaux::enroler(c, trousseau, plateforme.preferences(), options.option("--prenom"));
}

Reponse verbeCode(const Options&, Plateforme& plateforme)
{
    auto c = contexte(plateforme);
    Trousseau trousseau(plateforme.trousseau(), plateforme.hasard());
    return Signaux::code(c, trousseau);
}

// No Trousseau is built: the call receives just the notices and the loop.
Reponse verbeCodeRefuse(const Options&, Plateforme& plateforme)
{
    auto c = contexte(plateforme);
    return Signaux::codeRefuse(c);
}

// A rideau still loading its card already retains avisFermer, so this can run before that card is
// on screen.
Reponse verbeFermer(const Options&, Plateforme& plateforme)
{
    auto c = contexte(plateforme);
    return Signaux::fermer(c);
}
