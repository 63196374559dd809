// ContexteLinux : le contexte d'authentification sur fprintd (politique 1) et PAM
// (politique 2). Les codes sont ceux de ContexteAuth.h ; la lecture est LectureFprintd.
#pragma once

#include "Plateforme/ContexteAuth.h"

#include <memory>

class LectureFprintd;

class ContexteLinux : public ContexteAuth {
public:
    ContexteLinux();
    ~ContexteLinux() override;
    bool peutEvaluer(Politique politique, int& code) override;
    void evaluer(const std::string& raison, Reponse reponse) override;
    void invalider() override;

private:
    std::shared_ptr<LectureFprintd> lecture_;
    bool invalide_ = false;
};
