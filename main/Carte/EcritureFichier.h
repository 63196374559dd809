// Écriture d'un fichier produit d'un coup (l'image d'un aperçu) à un chemin donné par la personne.
//
// ecrireFichier(chemin, octets) : vrai quand tous les octets sont écrits. Selon ce qui se
// trouve au chemin (liens symboliques suivis, le lien reste) :
// - rien, ou un fichier ordinaire : fichier temporaire du même dossier renommé sur la cible,
//   jamais d'image tronquée ; un fichier existant garde son mode et son propriétaire (s'il
//   ne peut être rendu au propriétaire, il est réécrit en place) ;
// - autre chose qu'un fichier ordinaire (périphérique, tube nommé, /dev/stdout) : écrit tel
//   quel, jamais remplacé ; un dossier est refusé.
// Faux sans rien laisser du temporaire si une étape échoue (dossier absent, droits, contenu
// vide).
#pragma once

#include <string>
#include <string_view>

bool ecrireFichier(const std::string& chemin, std::string_view octets);
