// Disponibilité du lecteur d'empreintes, auprès de fprintd sur le bus système.
//
// disponibiliteFprintd() : 0 quand un lecteur par défaut existe et que l'utilisateur
// courant y a au moins une empreinte ; -6 (pas de bus, pas de service, pas de lecteur,
// refus) ; -7 (aucune empreinte enrôlée). Chaque appel est borné dans le temps : la
// réponse vient en moins de 2 s.
#pragma once

int disponibiliteFprintd();
