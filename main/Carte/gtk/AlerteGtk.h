// alerteGtk : une alerte modale (GTK 3 sur X11) : un titre, un texte, un seul bouton « OK »,
// par défaut (Entrée la ferme). Revient quand elle est fermée : true ; false sans écran (le
// journal dit pourquoi), sans rien montrer.
#pragma once

bool alerteGtk(const char* titre, const char* texte);
