// Constantes du processus, posées avant toute autre chose.
#pragma once

namespace Constantes {
inline constexpr const char* service = "fr.Norvane.Ormiane.Pavoix";
inline constexpr const char* compte = "jeton-appareil";
inline constexpr const char* valeurEffacee = "-";
inline constexpr const char* compteTicket = "ticket";
inline constexpr double dureeTicket = 120.0;
inline constexpr const char* identifiantFM = "com.filemaker.client.pro12";
}  // namespace Constantes
