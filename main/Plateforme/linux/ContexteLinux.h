// ContexteLinux : le contexte d'authentification sur fprintd (politique 1) et PAM
// (politique 2). Le codes sont ceux de ContexteAuth.h.
#pragma once

#include "Plateforme/ContexteAuth.h"

class ContexteLinux : public ContexteAuth {
public:
    bool peutEvaluer(Politique politique, int& code) override;
};
