// InstallationMaj : remplace le programme installé par un arbre préparé et vérifié.
//
// L'arbre préparé a la forme du préfixe : bin/pavoix, lib/pavoix/<fichier>,
// share/pavoix/<chemin>, avec la règle de l'extraction (main/ArbrePublication.h). Chaque fichier est d'abord copié à côté de sa cible sous un nom
// temporaire propre au processus (le dossier doit être modifiable et la cible ne doit pas être
// un dossier : sinon rien n'est changé et l'erreur dit pourquoi) ; puis un plan (liste
// « temporaire → cible ») est écrit atomiquement dans le dossier des modules ; puis chaque
// temporaire est renommé sur sa cible et le plan retiré.
// Un processus tué avant le plan laisse l'ancien programme ; après, le prochain démarrage
// (reprendreInstallation) achève les renommages : jamais un mélange des deux.
// Deux processus n'installent jamais en même temps : installer() et reprendre() tiennent un
// verrou (flock sur <modules>/.verrou-maj) du début à la fin ; sous ce verrou, installer()
// achève d'abord un plan laissé par un autre, puis n'installe que si l'arbre préparé est
// d'une version (CFBundleVersion) plus récente que celle du préfixe.
#pragma once

#include "Socle/ArbrePublication.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace InstallationMaj {
inline constexpr const char* nomPlan = ArbrePublication::nomPlan;
inline constexpr const char* nomVerrou = ArbrePublication::nomVerrou;
inline constexpr int attenteVerrou = 10;  // secondes, au plus, derrière une autre installation

struct Cibles {
    std::string executable;  // chemin du programme installé
    std::string modules;     // dossier des modules (et du plan)
    std::string ressources;  // dossier des ressources (Info, Logo.png…)
};

// Les cibles du processus courant, à partir de son exécutable.
Cibles ciblesDuProcessus();

using Plan = std::vector<std::pair<std::string, std::string>>;  // temporaire → cible

// Les trois étapes, séparées pour être essayées une à une ; installer() les enchaîne sous
// le verrou (preparer retire les temporaires morts de ses cibles : jamais sans le verrou).
std::optional<std::string> preparer(const std::string& arbre, const Cibles& cibles, Plan& plan);
std::optional<std::string> engager(const Plan& plan, const Cibles& cibles);
std::optional<std::string> appliquer(const Plan& plan, const Cibles& cibles);

// Rien si l'installation est faite, sinon la raison (l'ancien programme reste alors entier,
// ou sera achevé au prochain démarrage si seuls des renommages ont échoué). Refuse un arbre
// dont la version n'est pas plus récente que celle installée (« déjà en version … »).
std::optional<std::string> installer(const std::string& arbre, const Cibles& cibles);

// Achève une installation interrompue dont le plan est dans `dossierModules`, sous le verrou.
// Rend true si un plan a été trouvé. Un renommage qui échoue faute de droits laisse le plan à
// un processus qui les aura ; tout autre échec est définitif : le plan est abandonné (ligne de
// journal, temporaires restants et plan retirés) plutôt que réessayé à chaque démarrage.
bool reprendre(const std::string& dossierModules);

// Au démarrage du processus : cherche un plan à côté de l'exécutable et dans
// <dossier>/../lib/pavoix (deux stat quand il n'y a rien à faire).
void reprendreInstallation();
}  // namespace InstallationMaj
