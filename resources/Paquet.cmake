# Le paquet Debian, par CPack : cmake --build build --target paquet écrit
# build/paquet/pavoix_<version>-<build>_<architecture>.deb.
#
# Le paquet installe sous /usr (le service PAM dans /etc/pam.d, fichier de configuration
# gardé par dpkg) ; ses dépendances sont calculées par dpkg-shlibdeps sur l'exécutable et
# les deux modules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pavoix)
set(CPACK_PACKAGE_VENDOR "Norvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/paquet)
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackConfig.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PAVOIX_NUMERO_BUILD})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Norvane <pavoix@norvane.fr>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Ouvertes à la demande (dlopen), donc invisibles de dpkg-shlibdeps : PAM et son
# common-auth, GMP et nettle (la session chiffrée du trousseau), et libcanberra (au premier
# son de la carte). Les dépendances calculées s'ajoutent à celles-ci.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpam0g, libpam-runtime, libgmp10, libnettle8, libcanberra0")
# Ce que la carte et l'identification utilisent sans le lier : polices, sons, trousseau, lecteur.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-keyring | keepassxc, fprintd, fonts-inter, fonts-quicksand, sound-theme-freedesktop")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lanceur et porte d'identification de la solution Ormiane")
# Le corps de la description, sous le résumé ; CPack l'indente pour le fichier control.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Pavoix ouvre la solution Ormiane dans FileMaker Pro après avoir identifié la
personne devant le poste : par son empreinte (fprintd), par le mot de passe de
son compte (PAM, service pavoix) ou, sur un poste pas encore enrôlé, par un
code d'enrôlement à six chiffres. Il laisse un ticket de courte durée dans le
trousseau de la session (Secret Service) et répond aux scripts de la solution
par des verbes en ligne de commande (voir pavoix(1)).")

# Le service PAM est un fichier de configuration : dpkg garde les changements de
# l'administrateur et le retire à la purge.
file(WRITE ${CMAKE_BINARY_DIR}/paquet-controle/conffiles "/etc/pam.d/pavoix\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/paquet-controle/conffiles)

include(CPack)

# Seulement ce que le paquet contient, pas toute la construction (les tests) comme « package ».
add_custom_target(paquet
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  DEPENDS pavoix pavoix-carte pavoix-maj
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Paquet Debian dans ${CMAKE_BINARY_DIR}/paquet"
  USES_TERMINAL)
