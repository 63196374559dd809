// BusBorne : D-Bus en un temps borné, et la lecture des erreurs distantes.
//
// - AttenteBornee : des opérations asynchrones de GIO attendues sur un contexte GLib privé,
//   sous une échéance commune. Le contexte devient celui du fil pendant la vie de l'objet :
//   rien d'autre n'avance pendant l'attente, la boucle principale comprise.
//   · AttenteBornee(echeance, contexte, graceMs) : l'échéance en heure monotone de GLib (µs ;
//     dansMs(delai) la donne d'ici un délai) ; contexte gardé par l'appelant d'une attente à
//     l'autre, ou nullptr (un contexte neuf, rendu à la fin).
//   · annulation() : à passer à chaque opération lancée ; annulée à l'échéance, elle fait
//     aussi échouer aussitôt les opérations suivantes.
//   · resteMs(limite) : le temps avant la limite (l'échéance sans limite), au moins 1 (pour
//     le délai d'un appel D-Bus).
//   · attendre(lancer, limite) : lancer(rappel, donnees) démarre l'opération avec ce rappel.
//     Rend son résultat (une référence, à rendre par g_object_unref), ou nullptr quand elle
//     n'a pas rendu la main : à la limite (l'échéance sans limite) l'opération est annulée
//     puis attendue encore graceMs ; passé ce répit elle est abandonnée à son rappel tardif,
//     qui ne sera jamais servi.
//   · echue() : la dernière attente a atteint sa limite (même si le répit a rendu un
//     résultat).
// - busDeSession(delaiMs) : la connexion partagée au bus de session (une référence, à rendre
//   par g_object_unref), ou nullptr quand il n'y a pas de bus, qu'il refuse, ou qu'il n'a pas
//   fini la poignée de main dans le délai (un bus muet). La connexion ne met pas fin au
//   processus quand le bus se ferme.
// - vider(connexion, delaiMs) : attend que ce qui a été envoyé soit écrit sur la connexion ;
//   false en cas d'échec ou à l'échéance (le reste partira plus tard, ou jamais).
// - nomErreurDistante(erreur) : le nom D-Bus d'une erreur venue du bus, "" pour une erreur
//   locale ou nulle ; estErreurDistante(erreur, nom) le compare.
// - serviceParti(erreur) : le service n'est pas, ou plus, joignable sur le bus (aucun
//   propriétaire du nom, activation impossible, pas de réponse, connexion fermée).
#pragma once

#include <gio/gio.h>

#include <string>

class AttenteBornee {
public:
    static constexpr int graceParDefautMs = 200;

    explicit AttenteBornee(gint64 echeance, GMainContext* contexte = nullptr, int graceMs = graceParDefautMs);
    ~AttenteBornee();
    AttenteBornee(const AttenteBornee&) = delete;
    AttenteBornee& operator=(const AttenteBornee&) = delete;

    GCancellable* annulation() const { return annulation_; }
    int resteMs(gint64 limite = 0) const;
    bool echue() const { return echue_; }

    template <typename Lancer>
    GAsyncResult* attendre(Lancer&& lancer, gint64 limite = 0)
    {
        auto* attente = new Attente;
        lancer(&AttenteBornee::termine, static_cast<gpointer>(attente));
        return attendre(attente, limite ? limite : echeance_);
    }

private:
    struct Attente {
        GAsyncResult* resultat = nullptr;
        bool fini = false;
    };
    static void termine(GObject*, GAsyncResult* resultat, gpointer attente);
    GAsyncResult* attendre(Attente* attente, gint64 limite);
    bool tourner(const Attente* attente, gint64 limite);

    GMainContext* contexte_;
    GCancellable* annulation_;
    const gint64 echeance_;
    const gint64 graceUs_;
    bool echue_ = false;
};

gint64 dansMs(int delaiMs);

GDBusConnection* busDeSession(int delaiMs);
bool vider(GDBusConnection* connexion, int delaiMs);

std::string nomErreurDistante(const GError* erreur);
bool estErreurDistante(const GError* erreur, const char* nom);
bool serviceParti(const GError* erreur);
