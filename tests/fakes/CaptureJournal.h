// CaptureJournal : détourne la sortie d'erreur (le journal) vers un fichier le temps d'un
// test et rend les messages notés, sans le préfixe "[Pavoix +… s] ".
#pragma once

#include <string>
#include <vector>

class CaptureJournal {
public:
    CaptureJournal();
    ~CaptureJournal();
    CaptureJournal(const CaptureJournal&) = delete;
    CaptureJournal& operator=(const CaptureJournal&) = delete;

    // Les messages notés depuis le début de la capture (ou depuis le dernier vider()).
    std::vector<std::string> messages() const;
    // Les messages notés depuis le dernier appel de nouveaux().
    std::vector<std::string> nouveaux();
    std::string texte() const;  // tout ce qui a été écrit, tel quel
    void vider();

private:
    int fichier_ = -1;
    int ancienne_ = -1;
    size_t lus_ = 0;
};
