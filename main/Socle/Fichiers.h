// Fichiers : écrire tout un texte, remplacer un fichier d'un coup.
//
// - ecrireTout(fd, octets) : écrit tous les octets, en reprenant après une interruption (EINTR)
//   ou une écriture partielle. 0, ou l'errno de l'échec (EIO quand rien ne s'écrit plus).
// - remplacerFichier(chemin, contenu, mode, temporaire) : écrit le contenu dans un fichier
//   temporaire du même dossier, lui donne `mode` (sans masque), le synchronise, puis le renomme
//   sur `chemin` : un lecteur voit l'ancien fichier ou le nouveau entier, jamais un fichier
//   partiel ou vide. Le temporaire est `temporaire` (créé, jamais un lien suivi ; un reste d'un
//   processus mort est à retirer par l'appelant) ou, sans nom, ".<nom>.XXXXXX" à côté de la
//   cible. 0, ou l'errno de la première étape qui échoue ; le temporaire est alors retiré. Un
//   chemin sans nom de fichier : EINVAL.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

int ecrireTout(int fd, std::string_view octets);
int remplacerFichier(const std::string& chemin, std::string_view contenu, mode_t mode,
                     const std::string& temporaire = {});
