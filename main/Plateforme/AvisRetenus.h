// AvisRetenus : la part commune aux centres d'avis de CentreAvis::retenir. Un nom retenu est
// écouté avant tout observateur ; ce qui arrive avant le premier est gardé pour lui.
//
// - retenir(nom) : le nom est désormais retenu (rien de plus : le centre s'y abonne).
// - retenu(nom) : vrai après retenir(nom).
// - arrivee(nom) : un avis de ce nom retenu est arrivé : il va à chacun de ses observateurs ;
//   sans observateur encore, il est gardé.
// - inscrire(nom, f, differer) : f observe ce nom retenu. Les avis gardés lui sont remis,
//   un appel de f par avis, chacun par differer(tâche) (sur le fil principal, plus tard,
//   jamais pendant l'appel) ; ils ne vont qu'au premier observateur inscrit.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AvisRetenus {
public:
    using Tache = std::function<void()>;
    using Differer = std::function<void(Tache)>;

    void retenir(const std::string& nom) { noms_[nom]; }
    bool retenu(const std::string& nom) const { return noms_.contains(nom); }
    void arrivee(const std::string& nom);
    void inscrire(const std::string& nom, Tache traitement, const Differer& differer);

private:
    struct Nom {
        int gardes = 0;
        std::vector<std::shared_ptr<Tache>> observateurs;
    };
    std::map<std::string, Nom> noms_;
};
