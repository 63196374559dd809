/*
 * Keeps a window's list of ATK children in step with a list of controls and signals the
 * differences. On each call, synchroniser matches controls to existing objects, removes those left
 * over, installs the new list, then reports changed properties and finally focus. The root object
 * is given the address of enfants_, so that vector has to be up to date before a signal goes out,
 * as a listener may query the tree in response. The old control values are copied beforehand
 * because they are needed to work out what changed.
 */
#include "Carte/gtk/AccessibleCarte.h"

#include <algorithm>
#include <utility>

namespace {
// ATK text offsets count characters, not bytes, so std::string::size would be wrong for dots or
// accented letters.
gint longueur(const std::string& t) { return static_cast<gint>(g_utf8_strlen(t.c_str(), -1)); }

// Le texte d'un champ change : ce qui part, ce qui arrive (en caractères), puis le curseur au
// bout. Le texte émis est celui qu'expose le champ : des points pour le mot de passe.
void changerTexte(AtkObject* o, const std::string& avant, const std::string& apres)
{
    const gint na = longueur(avant), nb = longueur(apres);
    gint commun = 0;
    const char* a = avant.c_str();
    const char* b = apres.c_str();
    // Only the common prefix is kept; the rest is treated as replaced. From "1234" to "1294",
    // commun is 2, so "34" is removed at 2, "94" is inserted at 2 and the caret is reported at 4.
    while (commun < na && commun < nb && g_utf8_get_char(a) == g_utf8_get_char(b)) {
        a = g_utf8_next_char(a);
        b = g_utf8_next_char(b);
        ++commun;
    }
    if (na > commun) {
        gchar* parti = g_utf8_substring(avant.c_str(), commun, na);
        g_signal_emit_by_name(o, "text-remove", commun, na - commun, parti);
        g_free(parti);
    }
    if (nb > commun) {
        gchar* arrive = g_utf8_substring(apres.c_str(), commun, nb);
        g_signal_emit_by_name(o, "text-insert", commun, nb - commun, arrive);
        g_free(arrive);
    }
    // The second test covers a replacement of equal length; identical texts emit nothing.
    if (na != nb || na > commun) g_signal_emit_by_name(o, "text-caret-moved", nb);
}
}  // namespace

void effacerDeLAccessibilite(GtkWidget* fenetre)
{
    AtkObject* a = gtk_widget_get_accessible(fenetre);
    atk_object_set_role(a, ATK_ROLE_REDUNDANT_OBJECT);
    atk_object_set_name(a, "");
}

AccessibleCarte::AccessibleCarte(GtkWidget* fenetre, const std::string& nom, Actions actions)
    : fenetre_(fenetre), racine_(gtk_widget_get_accessible(fenetre)), actions_(std::move(actions))
{
    atk_object_set_role(racine_, ATK_ROLE_DIALOG);
    atk_object_set_name(racine_, nom.c_str());
    // Passes the address of the member, not a copy, so later changes to enfants_ are seen through
    // the root.
    poserEnfants(racine_, &enfants_);
}

AccessibleCarte::~AccessibleCarte()
{
    // Detaches the list first, so the root no longer refers to a vector about to be destroyed. The
    // root is borrowed from the widget without a reference of its own, so the window must still
    // exist here.
    poserEnfants(racine_, nullptr);
    for (AtkObject* o : enfants_) retirerObjetAccessible(o);
}

void AccessibleCarte::synchroniser(const std::vector<Controle>& controles, const std::optional<std::string>& focus,
                                   bool active)
{
    // Matched objects are struck off this copy, and what remains at the end is the set of departed
    // ones.
    std::vector<AtkObject*> anciens = enfants_;
    std::vector<AtkObject*> nouveaux;
    std::vector<std::pair<AtkObject*, Controle>> gardes;  // objet gardé, et son contrôle d'avant
    for (const Controle& c : controles) {
        auto ici = std::find_if(anciens.begin(), anciens.end(), [&](AtkObject* o) {
            // The role must match as well: a key that returns with another role counts as one
            // departure and one arrival.
            return donneesAccessibles(o)->c.cle == c.cle && donneesAccessibles(o)->c.role == c.role;
        });
        if (ici != anciens.end()) {
            gardes.emplace_back(*ici, donneesAccessibles(*ici)->c);
            nouveaux.push_back(*ici);
            // Taking the object out of the candidates prevents a second control from claiming it.
            anciens.erase(ici);
            continue;
        }
        // The object stores the address of actions_, which therefore has to stay in place as long
        // as the object is in use.
        AtkObject* o = nouvelObjetAccessible(new ObjetAccessible{fenetre_, &actions_, c});
        atk_object_set_parent(o, racine_);
        nouveaux.push_back(o);
    }

    // Les partis d'abord, à leur place d'avant.
    for (AtkObject* o : anciens) {
        // The index is looked up in the list as already shortened. Removing B and C from A, B, C,
        // D signals index 1 twice, since C has moved into B's place.
        const auto i = std::find(enfants_.begin(), enfants_.end(), o) - enfants_.begin();
        enfants_.erase(enfants_.begin() + i);
        g_signal_emit_by_name(racine_, "children-changed::remove", static_cast<gint>(i), o);
        // Withdrawn only after the signal, which still passes the object to its listeners.
        retirerObjetAccessible(o);
    }
    for (size_t i = 0; i < nouveaux.size(); ++i) donneesAccessibles(nouveaux[i])->indice = static_cast<int>(i);
    // At this point enfants_ holds just the survivors, so whatever is missing from this copy is
    // new.
    const std::vector<AtkObject*> avant = enfants_;
    enfants_ = nouveaux;
    for (size_t i = 0; i < enfants_.size(); ++i) {
        AtkObject* o = enfants_[i];
        if (std::find(avant.begin(), avant.end(), o) == avant.end())
            g_signal_emit_by_name(racine_, "children-changed::add", static_cast<gint>(i), o);
    }

    // Les gardés : ce qui a changé.
    for (auto& [o, ancien] : gardes) {
        ObjetAccessible* d = donneesAccessibles(o);
        // The search cannot fail, because an entry of gardes was made from a control in this same
        // list with that key.
        const Controle& c = *std::find_if(controles.begin(), controles.end(),
                                          [&](const Controle& x) { return x.cle == ancien.cle; });
        // Stored before the signals below, so a listener that asks back gets the new values;
        // ancien still holds the old ones for comparison.
        d->c = c;
        if (c.nom != ancien.nom) atk_object_set_name(o, c.nom.c_str());
        if (c.actif != ancien.actif) {
            atk_object_notify_state_change(o, ATK_STATE_ENABLED, c.actif);
            atk_object_notify_state_change(o, ATK_STATE_SENSITIVE, c.actif);
            if (c.role == Role::motDePasse || c.role == Role::texte)
                atk_object_notify_state_change(o, ATK_STATE_EDITABLE, c.actif);
        }
        if (c.texte != ancien.texte) changerTexte(o, ancien.texte, c.texte);
        // A changed version with the same name makes an identical message be announced again.
        if (c.role == Role::annonce && (c.nom != ancien.nom || c.version != ancien.version)) {
            // Un lecteur d'écran dit une notification quand elle devient visible.
            atk_object_notify_state_change(o, ATK_STATE_SHOWING, FALSE);
            if (!c.nom.empty()) atk_object_notify_state_change(o, ATK_STATE_SHOWING, TRUE);
        }
    }
    // Une annonce née avec la page se montre aussi.
    for (AtkObject* o : enfants_) {
        const ObjetAccessible* d = donneesAccessibles(o);
        if (d->c.role == Role::annonce && !d->c.nom.empty() &&
            std::none_of(gardes.begin(), gardes.end(), [&](const auto& g) { return g.first == o; }))
            atk_object_notify_state_change(o, ATK_STATE_SHOWING, TRUE);
    }

    // Le focus, seulement quand la fenêtre a le clavier : celui qui le perd, puis celui qui le prend.
    AtkObject* perd = nullptr;
    AtkObject* prend = nullptr;
    for (AtkObject* o : enfants_) {
        ObjetAccessible* d = donneesAccessibles(o);
        // Without the keyboard f is false for all objects, so the one that had focus is reported
        // as losing it. The remembered d->focus keeps an unchanged focus from being signalled
        // again on later calls.
        const bool f = active && focus && d->c.cle == *focus;
        if (f == d->focus) continue;
        d->focus = f;
        (f ? prend : perd) = o;
    }
    if (perd) atk_object_notify_state_change(perd, ATK_STATE_FOCUSED, FALSE);
    if (prend) atk_object_notify_state_change(prend, ATK_STATE_FOCUSED, TRUE);
}
