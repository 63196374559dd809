// CentreAvisDBus : les avis de la session sur le bus de session D-Bus.
//
// Un avis est le signal diffusé Avis(s nom), interface fr.Norvane.Ormiane.Pavoix, objet
// /fr/Norvane/Ormiane/Pavoix, sans destinataire. Un observateur s'abonne à ce signal avec
// arg0 = nom : le bus ne lui remet que les siens, et les arguments en plus d'un émetteur
// étranger sont ignorés. Un autre programme poste ainsi :
//   gdbus emit --session --object-path /fr/Norvane/Ormiane/Pavoix
//     --signal fr.Norvane.Ormiane.Pavoix.Avis "'fr.Norvane.Ormiane.Pavoix.fermer'"
// (une seule ligne de commande).
//
// La connexion est prise à la première demande, en une seconde au plus (moins si borner()
// laisse moins) ; sans bus, les avis postés sont perdus (une ligne de journal le dit) et les
// observateurs ne voient rien. Ce qui est posté part sur le fil avant la fin du processus,
// dans le même temps. Un nom retenu n'a qu'un abonnement, pris par retenir() ; ses
// observateurs en reçoivent les avis, et les gardés leur sont remis par la boucle principale.
#pragma once

#include "Plateforme/AvisRetenus.h"
#include "Plateforme/CentreAvis.h"

#include <cstdint>

typedef struct _GDBusConnection GDBusConnection;

class CentreAvisDBus final : public CentreAvis {
public:
    static constexpr const char* interface = "fr.Norvane.Ormiane.Pavoix";
    static constexpr const char* chemin = "/fr/Norvane/Ormiane/Pavoix";
    static constexpr const char* signal = "Avis";

    explicit CentreAvisDBus(double delaiBus = 1.0);
    ~CentreAvisDBus() override;

    void poster(const std::string& nom) override;
    // Rend la main quand le bus applique l'abonnement : un avis posté ensuite arrive.
    void observer(const std::string& nom, std::function<void()> traitement) override;
    void retenir(const std::string& nom) override;
    void borner(double secondes) override;
    void liberer() override;

private:
    GDBusConnection* bus();
    void abonner(const std::string& nom, std::function<void()> traitement);
    // Le délai d'une attente du bus (ms) : delaiBus_, ou moins sous borner() ; < 0 : échu.
    int delaiMs() const;

    double delaiBus_;
    std::int64_t echeance_ = 0;  // heure monotone de GLib (µs) ; 0 : pas de borne
    AvisRetenus retenus_;
    GDBusConnection* bus_ = nullptr;
    bool essaye_ = false;
};
