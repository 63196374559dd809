// toucheAltTenue : la touche Alt tenue à cet instant, d'après l'état des modificateurs du
// serveur X (XQueryPointer) ; le modificateur qui porte Alt_L ou Alt_R dans la table du
// serveur, Mod1 à défaut. false sans serveur X. Ouvre l'écran de GTK (gtk_init_check), que
// la carte reprend ensuite.
#pragma once

bool toucheAltTenue();
