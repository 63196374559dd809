// HachageGlib : le SHA-256 de GLib (GChecksum).
#pragma once

#include "Plateforme/Hachage.h"

class HachageGlib final : public Hachage {
public:
    std::string sha256Hex(std::string_view octets) override;
};
