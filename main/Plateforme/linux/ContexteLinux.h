// ContexteLinux : le contexte d'authentification sur fprintd (politique 1) et PAM
// (politique 2). Les codes sont ceux de ContexteAuth.h.
#pragma once

#include "Plateforme/ContexteAuth.h"

class ContexteLinux : public ContexteAuth {
public:
    ~ContexteLinux() override;
    bool peutEvaluer(Politique politique, int& code) override;
    void evaluer(const std::string& raison, Reponse reponse) override;
    void invalider() override;
};
