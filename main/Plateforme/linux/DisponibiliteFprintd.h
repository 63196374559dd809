// Disponibilité du lecteur d'empreintes, auprès de fprintd sur le bus système.
//
// disponibiliteFprintd() : 0 quand un lecteur par défaut existe et que l'utilisateur
// courant y a au moins une empreinte ; -6 (pas de bus, pas de service, pas de lecteur,
// refus, bus figé) ; -7 (aucune empreinte enrôlée). Tout est borné par une seule échéance,
// la connexion au bus système comprise (une connexion privée, jamais le bus partagé du
// processus) : la réponse vient en moins de 2 s. Appel bloquant ; la boucle principale ne
// tourne pas pendant l'attente.
#pragma once

int disponibiliteFprintd();
