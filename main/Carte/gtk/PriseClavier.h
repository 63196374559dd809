// PriseClavier : le clavier du poste tenu par la fenêtre de la carte (prise du siège GDK),
// pour qu'aucune touche n'atteigne une fenêtre cachée sous le voile (Alt+Tab, clic sur le
// voile : le gestionnaire de fenêtres ne voit plus les touches, elles vont toutes à la carte).
//
// - prendre() : voulue désormais ; prise dès que la fenêtre est visible. Refusée parce qu'un
//   autre programme tient le clavier : réessayée toutes les 50 ms pendant une seconde, puis
//   le journal le dit (une fois par processus) et la prise reste manquée jusqu'au prochain
//   prendre(). Fenêtre pas encore visible : rien n'est compté, l'appelant reprend à
//   l'affichage.
// - lacher() : plus voulue ; rendue si elle était tenue. Aussi à la fin du processus.
// - aLeClavier() : la prise tenue et le focus pas parti depuis (sous XWayland, les raccourcis
//   du compositeur échappent à la prise d'un client X) ; le focus revenu, la prise est
//   reprise si elle était perdue. surChangement(f) : f(aLeClavier()) à chaque changement,
//   perte comprise (prise cassée : fenêtre cachée, autre prise du serveur), et à chaque
//   tentative manquée.
#pragma once

#include <gtk/gtk.h>

#include <functional>

class PriseClavier {
public:
    explicit PriseClavier(GtkWidget* fenetre);
    PriseClavier(const PriseClavier&) = delete;
    PriseClavier& operator=(const PriseClavier&) = delete;

    void prendre();
    void lacher();
    bool aLeClavier() const { return tenue_ && focus_; }
    bool voulue() const { return voulue_; }
    void surChangement(std::function<void(bool)> f) { changement_ = std::move(f); }

private:
    static gboolean reessayer(gpointer moi);
    static gboolean cassee(GtkWidget*, GdkEvent*, gpointer moi);
    static gboolean focus(GtkWidget*, GdkEventFocus* e, gpointer moi);
    void essayer();
    void changer(bool tenue, bool focus);
    void arreterEssais();

    GtkWidget* fenetre_;
    bool voulue_ = false, tenue_ = false, focus_ = true;
    int essais_ = 0;
    guint attente_ = 0;
    std::function<void(bool)> changement_;
};
