// symboleCarte<F>(nom) : un point d'entrée du module de la carte (libpavoix-carte.so), ouvert
// à la première demande du processus puis gardé. nullptr quand le module manque (ouvrirModule
// l'a dit au journal) ou ne porte pas ce point d'entrée (« module … incomplet » au journal).
// symboleApercu<F>(nom) : de même, du module de l'aperçu (libpavoix-apercu.so, sans GTK).
#pragma once

#include "Carte/Module.h"
#include "Socle/Emplacements.h"
#include "Socle/Journal.h"

#include <string>

// Le module, ouvert une fois par processus (un manque n'est dit qu'une fois).
inline void* moduleCarte()
{
    static void* const module = ouvrirModule(nomModuleCarte);
    return module;
}

template <typename Fonction>
Fonction symboleCarte(const char* nom)
{
    void* const module = moduleCarte();
    auto f = reinterpret_cast<Fonction>(symboleModule(module, nom));
    if (module && !f) noter(std::string("module ") + nomModuleCarte + " incomplet");
    return f;
}

inline void* moduleApercu()
{
    static void* const module = ouvrirModule(nomModuleApercu);
    return module;
}

template <typename Fonction>
Fonction symboleApercu(const char* nom)
{
    void* const module = moduleApercu();
    auto f = reinterpret_cast<Fonction>(symboleModule(module, nom));
    if (module && !f) noter(std::string("module ") + nomModuleApercu + " incomplet");
    return f;
}
