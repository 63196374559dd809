// Calques gardés : ce qui ne bouge pas d'une image à l'autre n'est dessiné qu'une fois.
//
// - Calque : un dessin gardé en image alignée sur la grille de pixels de l'appareil, dessiné
//   avec la transformation courante. Le recomposer donne ce qu'un groupe aurait donné. Il est
//   refait quand sa clé change (les paramètres du dessin : couleurs, opacités, tailles) ou
//   quand la transformation change autrement que d'un nombre entier de pixels (arrivée,
//   secousse, changement d'échelle). Un dessin qui ne dépend que de sa clé et de la
//   transformation n'est donc jamais servi périmé. Peint une deuxième fois sans avoir été
//   refait sur une surface qui n'est pas une image (celle de la fenêtre, sur le serveur X), il
//   est recopié une fois dans une surface semblable à elle et l'image du
//   processus est rendue : il ne coûte plus de mémoire au processus, ni d'envoi au serveur à
//   chaque image où il est recomposé. Refait ensuite, il repart d'une image du processus.
//   Ses pixels sont une projection à lui, avec un huitième de marge, réutilisée tant que
//   l'image y tient : refait à chaque image (l'arrivée et son rebond, d'une taille à l'autre),
//   il ne laisse pas de trous dans le tas, et ce qu'il rend revient au système.
// - ImageLocale : une image dans un repère local centré sur l'origine, à une résolution donnée,
//   refaite quand sa clé change et posée ensuite sous n'importe quelle transformation (échelle,
//   rotation), filtrée en bilinéaire. Pour ce qui est lisse (dégradés, lueurs floues) : le
//   rééchantillonnage n'y laisse pas de trace visible.
//
// Fil principal seulement, comme tout le dessin.
#pragma once

#include "Carte/Dessin.h"

#include <cairo.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Les paramètres dont dépend un dessin gardé : des nombres et, pour un texte, le texte.
struct Cle {
    std::vector<double> nombres;
    std::string texte;

    Cle() = default;
    Cle(std::initializer_list<double> n, std::string t = {}) : nombres(n), texte(std::move(t)) {}
    bool operator==(const Cle&) const = default;
};

class Calque {
public:
    // ARGB32 ; A8 pour un calque qui ne sert que de masque (motif()).
    explicit Calque(cairo_format_t format = CAIRO_FORMAT_ARGB32) : format_(format) {}
    ~Calque();
    Calque(const Calque&) = delete;
    Calque& operator=(const Calque&) = delete;

    // Compose `dessin` (borné par `boite`, points du repère courant) à `opacite` ; rien sous
    // 1/1000 (l'image gardée reste). Trop grand pour une image : dessiné directement.
    void peindre(cairo_t* cr, const Rect& boite, const Cle& cle, const std::function<void(cairo_t*)>& dessin,
                 double opacite = 1);
    // Prépare l'image sans la composer : faux si la boîte ne donne pas d'image raisonnable.
    bool preparer(cairo_t* cr, const Rect& boite, const Cle& cle, const std::function<void(cairo_t*)>& dessin);
    // Un motif qui pose l'image préparée à sa place dans le repère où elle a été préparée, y
    // compris dans un autre contexte de même repère (le calque d'une ombre). À libérer.
    cairo_pattern_t* motif() const;

    // L'image préparée et son origine en pixels de l'appareil (pour la dernière préparation) ;
    // nullptr pour un calque passé sur le serveur (qui ne se lit plus que par motif()).
    cairo_surface_t* image() const { return surServeur_ ? nullptr : image_; }
    bool surServeur() const { return surServeur_; }
    int x() const { return x_; }
    int y() const { return y_; }

    void oublier();
    int constructions() const { return constructions_; }

private:
    void versServeur(cairo_t* cr);
    bool imageVierge(int l, int h);
    void rendreImage();

    cairo_format_t format_;
    cairo_surface_t* image_ = nullptr;  // image du processus, ou surface du serveur
    bool surServeur_ = false;
    bool resservi_ = false;  // la dernière préparation a trouvé le calque à jour
    unsigned char* pixels_ = nullptr;  // sous l'image du processus
    size_t capacite_ = 0;
    int x_ = 0, y_ = 0, l_ = 0, h_ = 0;
    double lineaire_[4]{};    // partie linéaire de la transformation
    double reste_[2]{};       // translation moins l'origine : la position sous le pixel
    Cle cle_;
    int constructions_ = 0;
};

class ImageLocale {
public:
    ImageLocale() = default;
    ~ImageLocale();
    ImageLocale(const ImageLocale&) = delete;
    ImageLocale& operator=(const ImageLocale&) = delete;

    // L'image du carré [-demiCote, demiCote]² (points) à `resolution` pixels par point,
    // refaite si la clé, la résolution, la taille ou le format changent ; `dessin` reçoit un
    // contexte dont l'origine est le centre, en points. `finir` retouche l'image (un flou).
    void preparer(double demiCote, double resolution, cairo_format_t format, const Cle& cle,
                  const std::function<void(cairo_t*)>& dessin,
                  const std::function<void(cairo_surface_t*)>& finir = nullptr);
    // Un motif qui pose l'image sur le repère courant (origine au centre, en points), filtré
    // en bilinéaire, transparent au-delà. À libérer.
    cairo_pattern_t* motif() const;
    // L'image préparée (nullptr sans image) et sa résolution : pixel (i, j) ↔ point local
    // ((i + 0,5 − côté / 2) / résolution, (j + 0,5 − côté / 2) / résolution).
    cairo_surface_t* image() const { return image_; }
    double resolution() const { return resolution_; }

    void oublier();
    int constructions() const { return constructions_; }

private:
    cairo_surface_t* image_ = nullptr;
    double demiCote_ = 0, resolution_ = 0;
    cairo_format_t format_ = CAIRO_FORMAT_ARGB32;
    Cle cle_;
    int constructions_ = 0;
};

// Une image de travail réutilisée d'une image de la carte à l'autre.
class Tampon {
public:
    Tampon() = default;
    ~Tampon();
    Tampon(const Tampon&) = delete;
    Tampon& operator=(const Tampon&) = delete;

    // L'image à la taille et au format voulus, effacée si demandé ; nullptr si l'allocation
    // échoue. À marquer modifiée (cairo_surface_mark_dirty) après une écriture directe.
    cairo_surface_t* pret(cairo_format_t format, int l, int h, bool effacer);

private:
    cairo_surface_t* image_ = nullptr;
};

// Échelle de l'appareil pour la transformation courante (racine du déterminant).
double echelleAppareil(cairo_t* cr);

// --- Ombres, lueurs et traits (sur des calques de travail).

// Ombre (ou lueur) d'une forme : l'alpha de ce que `forme` peint, flouté (écart type
// rayon / 2), teinté de `couleur` à `opacite`, décalé de (dx, dy). `boite` borne la forme
// (en points, repère courant). L'ombre seule est peinte ; la forme, c'est à l'appelant.
void ombre(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& forme, Couleur couleur,
           double opacite, double rayon, double dx = 0, double dy = 0);
// Un calque peint par `dessin`, flouté (écart type rayon / 2) et composé à `opacite`.
void calqueFlou(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& dessin, double rayon,
                double opacite);
// Une lueur teinte d'un dégradé horizontal : l'alpha de ce que `forme` peint, flouté (écart
// type rayon / 2), multiplié pixel par pixel par `teinte` (un motif qui ne varie qu'en x dans le
// repère courant, sans rotation) et composé à `opacite`. Un seul canal à flouter au lieu de
// quatre : la teinte varie peu sur la largeur du flou.
void lueurTeinte(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& forme, cairo_pattern_t* teinte,
                 double rayon, double opacite);
// Trace le chemin courant (épaisseur, bouts et jonctions de `cr`) teint de `teinte` (un motif qui
// ne varie qu'en x, sans rotation) à `opacite`, comme un trait peint de ce motif : la couverture
// est rendue par Cairo dans une image A8 alignée, puis multipliée par la teinte de chaque colonne
// et posée d'un coup (la composition générale de Cairo, pixel par pixel, coûte le double). Le
// chemin est consommé. Les images de travail sont fournies par l'appelant.
void traitTeint(cairo_t* cr, const Rect& boite, cairo_pattern_t* teinte, double opacite, Tampon& couverture, Tampon& image);
// L'ombre puis la forme.
void avecOmbre(cairo_t* cr, const Rect& boite, const std::function<void(cairo_t*)>& forme, Couleur couleur,
               double opacite, double rayon, double dx = 0, double dy = 0);
