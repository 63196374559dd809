// Outils des essais du moteur : dossier jetable, paire de clés Ed25519, archives tar.
#pragma once

#include <string>
#include <vector>

struct DossierTemporaire {
    DossierTemporaire();
    ~DossierTemporaire();
    std::string chemin;
};

struct PaireCles {
    PaireCles();
    ~PaireCles();
    std::string publique;  // 32 octets bruts
    std::string signer(const std::string& donnees) const;  // 64 octets

private:
    void* prive_;
};

struct EntreeArchive {
    enum Type { fichier, dossier, lien } type = fichier;
    std::string chemin;
    std::string contenu;  // cible du lien pour un lien
};

// Une archive tar compressée par gzip.
std::string archiveTar(const std::vector<EntreeArchive>& entrees);

// L'arbre minimal d'une publication de cette version.
std::vector<EntreeArchive> arbrePublication(const std::string& affichee, const std::string& version);

std::string base64(const std::string& octets);
void ecrireFichier(const std::string& chemin, const std::string& contenu);
std::string lireFichier(const std::string& chemin);
