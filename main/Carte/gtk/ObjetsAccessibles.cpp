/*
 * Exposes the card's controls to assistive technologies through ATK, as GObject types built on a
 * common base whose instance carries a pointer to the control's data. Creation picks the type from
 * the role and hands the data to the new object; the ATK methods then answer from that data at the
 * time of the call. Retirement clears the pointer while other holders may still have references,
 * so methods that need the data test it for null first. Requests for action or focus are queued on
 * the main loop, while the window's accessible object answers for its children from a list lent by
 * the caller.
 */
#include "Carte/gtk/ObjetsAccessibles.h"

#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <cmath>
#include <utility>

// Les modèles sont les objets de GTK 3 (gtkentryaccessible.c, gtkbuttonaccessible.c) : un
// champ masqué n'expose que ses points, un bouton offre « click », qui agit au repos de la boucle.
namespace {
// --- Les types GObject

struct PavoixObjet {
    // Must stay the first member: GObject and the reinterpret_casts below rely on the base
    // instance sitting at the very start. The derived structures begin with PavoixObjet for the
    // same reason, which lets one accessor serve them all.
    AtkObject parent;
    // Owned by the object; null before nouvelObjetAccessible() fills it and again after
    // retirement.
    ObjetAccessible* d;
};
struct PavoixObjetClass {
    AtkObjectClass parent_class;
};
struct PavoixBouton {
    PavoixObjet parent;
};
struct PavoixBoutonClass {
    PavoixObjetClass parent_class;
};
struct PavoixTexte {
    PavoixObjet parent;
};
struct PavoixTexteClass {
    PavoixObjetClass parent_class;
};
struct PavoixImage {
    PavoixObjet parent;
};
struct PavoixImageClass {
    PavoixObjetClass parent_class;
};
struct PavoixAccessibleFenetre {
    GtkWindowAccessible parent;
    // Borrowed list, neither copied nor freed here, so later changes by its owner show at the next
    // query. Null counts as no children.
    std::vector<AtkObject*>* enfants;
};
struct PavoixAccessibleFenetreClass {
    GtkWindowAccessibleClass parent_class;
};
struct PavoixFenetreCle {
    GtkWindow parent;
};
struct PavoixFenetreCleClass {
    GtkWindowClass parent_class;
};

// Declared ahead because the type macros below take the addresses of these functions.
void composantInit(AtkComponentIface* iface);
void actionInit(AtkActionIface* iface);
void texteInit(AtkTextIface* iface);
void imageInit(AtkImageIface* iface);

// The three specialised types name this one as parent, so they inherit Component and the overrides
// for states, attributes and index, and add a single interface of their own.
G_DEFINE_TYPE_WITH_CODE(PavoixObjet, pavoix_objet, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, composantInit))
G_DEFINE_TYPE_WITH_CODE(PavoixBouton, pavoix_bouton, pavoix_objet_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, actionInit))
G_DEFINE_TYPE_WITH_CODE(PavoixTexte, pavoix_texte, pavoix_objet_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, texteInit))
G_DEFINE_TYPE_WITH_CODE(PavoixImage, pavoix_image, pavoix_objet_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_IMAGE, imageInit))
G_DEFINE_TYPE(PavoixAccessibleFenetre, pavoix_accessible_fenetre, GTK_TYPE_WINDOW_ACCESSIBLE)
G_DEFINE_TYPE(PavoixFenetreCle, pavoix_fenetre_cle, GTK_TYPE_WINDOW)


// --- Objet : rôle, nom, états, place dans la fenêtre

void objetFinaliser(GObject* o)
{
    // Deletes the data when the last reference goes without a retirement; after one, the pointer
    // is null and the delete does nothing. The parent's finalize must come last, since it releases
    // the AtkObject part.
    delete donneesAccessibles(o);
    G_OBJECT_CLASS(pavoix_objet_parent_class)->finalize(o);
}

gint objetIndice(AtkObject* o)
{
    const auto* d = donneesAccessibles(o);
    return d ? d->indice : -1;
}

AtkStateSet* objetEtats(AtkObject* o)
{
    AtkStateSet* etats = ATK_OBJECT_CLASS(pavoix_objet_parent_class)->ref_state_set(o);
    const auto* d = donneesAccessibles(o);
    if (!d) {
        // A retired object reports itself defunct and gains none of the control's states, so a
        // client still holding it can tell it is dead.
        atk_state_set_add_state(etats, ATK_STATE_DEFUNCT);
        return etats;
    }
    const Controle& c = d->c;
    // An announcement with no text is neither visible nor showing; the other roles are always
    // reported as both.
    const bool montre = c.role != Role::annonce || !c.nom.empty();
    if (montre) {
        atk_state_set_add_state(etats, ATK_STATE_VISIBLE);
        atk_state_set_add_state(etats, ATK_STATE_SHOWING);
    }
    if (c.actif) {
        atk_state_set_add_state(etats, ATK_STATE_ENABLED);
        atk_state_set_add_state(etats, ATK_STATE_SENSITIVE);
    }
    // Focus implies focusable, so a control announced as focused never shows the contradictory
    // pair, even if its own flag says no.
    if (c.focalisable || d->focus) atk_state_set_add_state(etats, ATK_STATE_FOCUSABLE);
    if (d->focus) atk_state_set_add_state(etats, ATK_STATE_FOCUSED);
    if (c.role == Role::motDePasse || c.role == Role::texte) {
        atk_state_set_add_state(etats, ATK_STATE_SINGLE_LINE);
        if (c.actif) atk_state_set_add_state(etats, ATK_STATE_EDITABLE);
    }
    return etats;
}

AtkAttributeSet* objetAttributs(AtkObject* o)
{
    // The parent class may leave this method null, hence the test before the call.
    const auto parent = ATK_OBJECT_CLASS(pavoix_objet_parent_class)->get_attributes;
    AtkAttributeSet* attributs = parent ? parent(o) : nullptr;
    const auto* d = donneesAccessibles(o);
    if (d && d->c.role == Role::annonce) {
        // The caller frees the set with GLib, so the structure and both strings must come from
        // GLib's allocator, not from new or literals.
        auto* a = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
        a->name = g_strdup("live");
        a->value = g_strdup("assertive");
        attributs = g_slist_prepend(attributs, a);
    }
    return attributs;
}

void pavoix_objet_class_init(PavoixObjetClass* k)
{
    G_OBJECT_CLASS(k)->finalize = objetFinaliser;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(k);
    atk->get_index_in_parent = objetIndice;
    atk->ref_state_set = objetEtats;
    atk->get_attributes = objetAttributs;
}
void pavoix_objet_init(PavoixObjet* o) { o->d = nullptr; }
void pavoix_bouton_class_init(PavoixBoutonClass*) {}
void pavoix_bouton_init(PavoixBouton*) {}
void pavoix_texte_class_init(PavoixTexteClass*) {}
void pavoix_texte_init(PavoixTexte*) {}
void pavoix_image_class_init(PavoixImageClass*) {}
void pavoix_image_init(PavoixImage*) {}

// Hors de l'appel venu du bus : l'action (ou le focus) au repos de la boucle.
void auRepos(const ActionsAccessibles* actions, const std::string& cle, bool agir)
{
    // The key is copied because the object may be retired before the loop becomes idle. The
    // actions are held by pointer and must still exist at that moment.
    struct Appel {
        const ActionsAccessibles* actions;
        std::string cle;
        bool agir;
    };
    // Runs once, then the destroy callback frees the call, even if the source is removed without
    // having run. An empty function is skipped.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) {
            const auto* a = static_cast<Appel*>(p);
            const auto& f = a->agir ? a->actions->actionner : a->actions->focaliser;
            if (f) f(a->cle);
            return G_SOURCE_REMOVE;
        },
        new Appel{actions, cle, agir}, [](gpointer p) { delete static_cast<Appel*>(p); });
}

// --- Component

void etendue(AtkComponent* o, gint* x, gint* y, gint* l, gint* h, AtkCoordType repere)
{
    const auto* d = donneesAccessibles(o);
    *x = *y = *l = *h = 0;
    if (!d) return;
    gint ox = 0, oy = 0;
    GdkWindow* g = gtk_widget_get_window(d->fenetre);
    // The frame is relative to the window; the origin is added for screen coordinates alone. With
    // an origin of 100 and a frame at 10.5, lround gives 11 and x becomes 111, against 11 in
    // window coordinates.
    if (repere == ATK_XY_SCREEN && g) gdk_window_get_origin(g, &ox, &oy);
    *x = ox + static_cast<gint>(std::lround(d->c.cadre.x));
    *y = oy + static_cast<gint>(std::lround(d->c.cadre.y));
    *l = static_cast<gint>(std::lround(d->c.cadre.l));
    *h = static_cast<gint>(std::lround(d->c.cadre.h));
}

gboolean prendreFocus(AtkComponent* o)
{
    const auto* d = donneesAccessibles(o);
    if (!d || !d->c.focalisable) return FALSE;
    // TRUE means the request was queued, not that the focus has moved.
    auRepos(d->actions, d->c.cle, false);
    return TRUE;
}

void composantInit(AtkComponentIface* iface)
{
    iface->get_extents = etendue;
    iface->grab_focus = prendreFocus;
}

// --- Action : « click », comme un clic

gint nombreActions(AtkAction* o) { return donneesAccessibles(o) ? 1 : 0; }

gboolean agir(AtkAction* o, gint i)
{
    const auto* d = donneesAccessibles(o);
    // An inactive control still lists its action but refuses to run it.
    if (!d || i != 0 || !d->c.actif) return FALSE;
    auRepos(d->actions, d->c.cle, true);
    return TRUE;
}

const gchar* nomAction(AtkAction*, gint i) { return i == 0 ? "click" : nullptr; }
const gchar* nomActionLocal(AtkAction*, gint i) { return i == 0 ? "Cliquer" : nullptr; }

void actionInit(AtkActionIface* iface)
{
    iface->get_n_actions = nombreActions;
    iface->do_action = agir;
    iface->get_name = nomAction;
    iface->get_localized_name = nomActionLocal;
}

// --- Texte : ce que le champ expose (des points pour le mot de passe), le curseur au bout

const std::string& texteDe(gpointer o)
{
    // Static, so the reference returned for a retired object stays valid; such an object reads as
    // a field of length zero.
    static const std::string vide;
    const auto* d = donneesAccessibles(o);
    return d ? d->c.texte : vide;
}

// Counts characters, not bytes, as ATK offsets do: "é" takes two bytes in UTF-8 but counts for
// one.
gint longueur(const std::string& t) { return static_cast<gint>(g_utf8_strlen(t.c_str(), -1)); }

gchar* texteEntre(AtkText* o, gint debut, gint fin)
{
    const std::string& t = texteDe(o);
    const gint n = longueur(t);
    // A negative or excessive end means the end of the text. With five characters, (2, -1) becomes
    // 2 to 5; (4, 2) pulls the start back to 2 and gives an empty string. The end must be settled
    // first, as it bounds the start. The caller frees the result.
    if (fin < 0 || fin > n) fin = n;
    debut = std::clamp(debut, 0, fin);
    return g_utf8_substring(t.c_str(), debut, fin);
}

gint nombreCaracteres(AtkText* o) { return longueur(texteDe(o)); }
gint curseur(AtkText* o) { return longueur(texteDe(o)); }

gunichar caractere(AtkText* o, gint i)
{
    const std::string& t = texteDe(o);
    // The offset equal to the length, where the caret sits, has no character and gives 0.
    if (i < 0 || i >= longueur(t)) return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(t.c_str(), i));
}

// Un caractère, ou tout le champ : une seule ligne, un seul mot pour qui lit des points.
gchar* morceau(AtkText* o, gint i, bool unCaractere, gint* debut, gint* fin)
{
    const gint n = longueur(texteDe(o));
    // With four characters, offset 2 gives the range 2 to 3, while offset 4 gives 4 to 4 and an
    // empty string.
    if (unCaractere) {
        *debut = std::clamp(i, 0, n);
        *fin = std::min(*debut + 1, n);
    } else {
        *debut = 0;
        *fin = n;
    }
    return texteEntre(o, *debut, *fin);
}

gchar* chaineA(AtkText* o, gint i, AtkTextGranularity g, gint* debut, gint* fin)
{
    return morceau(o, i, g == ATK_TEXT_GRANULARITY_CHAR, debut, fin);
}

gchar* texteA(AtkText* o, gint i, AtkTextBoundary b, gint* debut, gint* fin)
{
    return morceau(o, i, b == ATK_TEXT_BOUNDARY_CHAR, debut, fin);
}

// Moves nothing: it accepts the one position the caret can have, the end, and refuses the others.
gboolean poserCurseur(AtkText* o, gint i) { return i == longueur(texteDe(o)); }

void texteInit(AtkTextIface* iface)
{
    iface->get_text = texteEntre;
    iface->get_character_count = nombreCaracteres;
    iface->get_caret_offset = curseur;
    iface->set_caret_offset = poserCurseur;
    iface->get_character_at_offset = caractere;
    iface->get_string_at_offset = chaineA;
    iface->get_text_at_offset = texteA;
}

// --- Image : le logo

const gchar* descriptionImage(AtkImage* o)
{
    const auto* d = donneesAccessibles(o);
    // The string belongs to the control's data, so the pointer is good only until the name changes
    // or the object is retired.
    return d ? d->c.nom.c_str() : nullptr;
}

void tailleImage(AtkImage* o, gint* l, gint* h)
{
    gint x, y;
    // The position is discarded; window coordinates spare the lookup of the window's origin.
    etendue(ATK_COMPONENT(o), &x, &y, l, h, ATK_XY_WINDOW);
}

void positionImage(AtkImage* o, gint* x, gint* y, AtkCoordType repere)
{
    gint l, h;
    etendue(ATK_COMPONENT(o), x, y, &l, &h, repere);
}

void imageInit(AtkImageIface* iface)
{
    iface->get_image_description = descriptionImage;
    iface->get_image_size = tailleImage;
    iface->get_image_position = positionImage;
}

// --- La fenêtre : ses enfants sont les contrôles

gint nombreEnfants(AtkObject* o)
{
    const auto* enfants = reinterpret_cast<PavoixAccessibleFenetre*>(o)->enfants;
    return enfants ? static_cast<gint>(enfants->size()) : 0;
}

AtkObject* enfant(AtkObject* o, gint i)
{
    const auto* enfants = reinterpret_cast<PavoixAccessibleFenetre*>(o)->enfants;
    if (!enfants || i < 0 || i >= static_cast<gint>(enfants->size())) return nullptr;
    // ATK expects a new reference here, which the caller releases; the list keeps its own.
    return ATK_OBJECT(g_object_ref((*enfants)[static_cast<size_t>(i)]));
}

void pavoix_accessible_fenetre_class_init(PavoixAccessibleFenetreClass* k)
{
    // Replaces the children GTK would derive from the window's widgets.
    ATK_OBJECT_CLASS(k)->get_n_children = nombreEnfants;
    ATK_OBJECT_CLASS(k)->ref_child = enfant;
}
void pavoix_accessible_fenetre_init(PavoixAccessibleFenetre* o) { o->enfants = nullptr; }

void pavoix_fenetre_cle_class_init(PavoixFenetreCleClass* k)
{
    // Makes GTK create our accessible type for this window, which is what poserEnfants() checks
    // for.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(k), pavoix_accessible_fenetre_get_type());
}
void pavoix_fenetre_cle_init(PavoixFenetreCle*) {}

GType typeDe(Role r)
{
    switch (r) {
    case Role::bouton: return pavoix_bouton_get_type();
    case Role::motDePasse:
    case Role::texte: return pavoix_texte_get_type();
    case Role::image: return pavoix_image_get_type();
    // Labels and announcements need nothing beyond Component, so they use the base type.
    default: return pavoix_objet_get_type();
    }
}

AtkRole roleAtk(Role r)
{
    switch (r) {
    case Role::image: return ATK_ROLE_IMAGE;
    case Role::etiquette: return ATK_ROLE_LABEL;
    case Role::motDePasse: return ATK_ROLE_PASSWORD_TEXT;
    case Role::texte: return ATK_ROLE_TEXT;
    case Role::bouton: return ATK_ROLE_PUSH_BUTTON;
    case Role::annonce: return ATK_ROLE_NOTIFICATION;
    }
    return ATK_ROLE_UNKNOWN;
}
}  // namespace

// The cast is unchecked: pass only objects made by nouvelObjetAccessible().
ObjetAccessible* donneesAccessibles(gpointer o) { return reinterpret_cast<PavoixObjet*>(o)->d; }

GtkWidget* nouvelleFenetreCle()
{
    return GTK_WIDGET(g_object_new(pavoix_fenetre_cle_get_type(), "type", GTK_WINDOW_TOPLEVEL, nullptr));
}

AtkObject* nouvelObjetAccessible(ObjetAccessible* d)
{
    // The role must be set in the data beforehand, since it fixes the GObject type for the
    // object's whole life.
    auto* o = static_cast<AtkObject*>(g_object_new(typeDe(d->c.role), nullptr));
    reinterpret_cast<PavoixObjet*>(o)->d = d;
    o->role = roleAtk(d->c.role);
    // Written straight into the field rather than through ATK's setter, which would emit a
    // notification; duplicated because AtkObject frees its name itself.
    o->name = g_strdup(d->c.nom.c_str());
    return o;
}

void retirerObjetAccessible(AtkObject* o)
{
    // The pointer is cleared before the state change is announced, so a listener that queries the
    // object in response already finds it defunct. The reference is dropped last, as the
    // notification still needs the object.
    delete std::exchange(reinterpret_cast<PavoixObjet*>(o)->d, nullptr);
    atk_object_notify_state_change(o, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(o);
}

bool poserEnfants(AtkObject* racine, std::vector<AtkObject*>* enfants)
{
    if (!G_TYPE_CHECK_INSTANCE_TYPE(racine, pavoix_accessible_fenetre_get_type())) return false;
    // The list must outlive this object or be replaced by null before it is destroyed.
    reinterpret_cast<PavoixAccessibleFenetre*>(racine)->enfants = enfants;
    return true;
}
