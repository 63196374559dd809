// Fichiers : écrire tout un texte, remplacer un fichier d'un coup.
//
// - ecrireTout(fd, octets) : écrit tous les octets, en reprenant après une interruption (EINTR)
//   ou une écriture partielle. 0, ou l'errno de l'échec (EIO quand rien ne s'écrit plus).
// - remplacerFichier(chemin, contenu, preparer, temporaire) : écrit le contenu dans un fichier
//   temporaire du même dossier, le prépare (preparer(fd) : droits, propriétaire), le
//   synchronise, puis le renomme sur `chemin` : un lecteur voit l'ancien fichier ou le nouveau
//   entier, jamais un fichier partiel ou vide. Le temporaire est `temporaire` (créé, jamais un
//   lien suivi ; un reste d'un processus mort est à retirer par l'appelant) ou, sans nom,
//   ".<nom>.XXXXXX" à côté de la cible. preparer rend 0 pour continuer, un errno pour échouer,
//   ou `renoncement` pour s'arrêter sans remplacer. Rend 0, `renoncement`, ou l'errno de la
//   première étape qui échoue ; hors succès, le temporaire est retiré. Un chemin sans nom de
//   fichier : EINVAL.
// - remplacerFichier(chemin, contenu, mode, temporaire) : le même, le temporaire mis à `mode`
//   (sans masque).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

inline constexpr int renoncement = -1;

int ecrireTout(int fd, std::string_view octets);
int remplacerFichier(const std::string& chemin, std::string_view contenu, const std::function<int(int fd)>& preparer,
                     const std::string& temporaire = {});
int remplacerFichier(const std::string& chemin, std::string_view contenu, mode_t mode,
                     const std::string& temporaire = {});
