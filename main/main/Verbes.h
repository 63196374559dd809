// Les verbes de la ligne de commande. Chacun lit ses options dans options(), finit le
// processus (par repondre() ou par le flux qu'il lance) et ne revient jamais.
#pragma once

[[noreturn]] void verbeEtat();
[[noreturn]] void verbeEnroler();
[[noreturn]] void verbeCode();
[[noreturn]] void verbeCodeRefuse();
[[noreturn]] void verbeProuver();
[[noreturn]] void verbeEssai();
[[noreturn]] void verbeRideau();
[[noreturn]] void verbeReglages();
[[noreturn]] void verbeRefuser();
[[noreturn]] void verbeFermer();
[[noreturn]] void verbeLancer();
[[noreturn]] void verbeApercu();
[[noreturn]] void verbeEmpreinte();
[[noreturn]] void verbeOublier();
[[noreturn]] void verbeVersion();
[[noreturn]] void verbeMaj();

// La table de répartition, dans son ordre ; rien si le verbe n'y est pas.
using Verbe = void (*)();
Verbe trouverVerbe(const char* nom);
