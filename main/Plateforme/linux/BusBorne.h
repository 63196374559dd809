// BusBorne : le bus de session et la vidange de ce qui y est envoyé, en un temps borné.
//
// - busDeSession(delaiMs) : la connexion partagée au bus de session (une référence, à
//   rendre par g_object_unref), ou nullptr quand il n'y a pas de bus, qu'il refuse, ou qu'il
//   n'a pas fini la poignée de main dans le délai (un bus muet). La connexion ne met pas fin
//   au processus quand le bus se ferme.
// - vider(connexion, delaiMs) : attend que ce qui a été envoyé soit écrit sur la connexion ;
//   false en cas d'échec ou à l'échéance (le reste partira plus tard, ou jamais).
//
// L'attente tourne sur un contexte privé : rien d'autre n'avance pendant ce temps. À
// l'échéance l'opération est annulée ; si elle ne rend pas la main peu après, elle est
// abandonnée à son rappel tardif, qui ne sera jamais servi.
#pragma once

typedef struct _GDBusConnection GDBusConnection;

GDBusConnection* busDeSession(int delaiMs);
bool vider(GDBusConnection* connexion, int delaiMs);
