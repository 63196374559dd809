/*
 * Checks which paths a published tree may contain and in what form they are returned. A table
 * pairs a path and its kind, file or directory, with the normalised path or a refusal, and one
 * loop runs it through the function.
 */
#include "Socle/ArbrePublication.h"

#include <gtest/gtest.h>

TEST(ArbrePublication, CheminsAdmis)
{
    struct Cas {
        const char* chemin;
        bool dossier;
        const char* attendu;  // nullptr : refusé
    };
    // A leading `./` and a directory's final `/` are removed, but `.`, `..` or an empty part
    // further in is refused, not resolved. The kind counts: `share/pavoix` announced as a file is
    // refused. Reserved names are matched right under `lib/pavoix`, so
    // `share/pavoix/installation-maj` passes, and so does `lib/pavoix/installation`, which merely
    // begins like one.
    const Cas cas[] = {
        {"bin/pavoix", false, "bin/pavoix"},
        {"./bin/pavoix", false, "bin/pavoix"},
        {"bin", true, "bin"},
        {"bin/", true, "bin"},
        {"lib/pavoix/libpavoix-carte.so", false, "lib/pavoix/libpavoix-carte.so"},
        {"lib/pavoix/", true, "lib/pavoix"},
        {"share/pavoix/Info", false, "share/pavoix/Info"},
        {"share/pavoix/pam.d/pavoix", false, "share/pavoix/pam.d/pavoix"},
        {"share/pavoix/pam.d", true, "share/pavoix/pam.d"},
        {"bin/autre", false, nullptr},
        {"bin/pavoix/x", false, nullptr},
        {"lib/libc.so.6", false, nullptr},
        {"lib/pavoix/sous/x.so", false, nullptr},
        {"lib/pavoix/sous", true, nullptr},
        {"share/autre/x", false, nullptr},
        {"share/pavoix", false, nullptr},
        {"/bin/pavoix", false, nullptr},
        {"share/pavoix/../../bin/sh", false, nullptr},
        {"share/pavoix/./Info", false, nullptr},
        {"share//pavoix/Info", false, nullptr},
        {"etc/passwd", false, nullptr},
        {"", true, nullptr},
        {"share/pavoix/a\nb", false, nullptr},
        // Les noms que l'installation tient pour elle dans le dossier des modules.
        {"lib/pavoix/installation-maj", false, nullptr},
        {"lib/pavoix/installation-maj.nouveau", false, nullptr},
        {"lib/pavoix/.verrou-maj", false, nullptr},
        {"lib/pavoix/.libpavoix-carte.so.maj-nouveau-12-0a1b2c3d", false, nullptr},
        {"lib/pavoix/installation", false, "lib/pavoix/installation"},
        {"share/pavoix/installation-maj", false, "share/pavoix/installation-maj"},
        {"share/pavoix/.cache/x", false, "share/pavoix/.cache/x"},
    };
    for (const auto& c : cas) {
        const auto admis = ArbrePublication::cheminAdmis(c.chemin, c.dossier);
        if (c.attendu) {
            // Stops here on a refusal, as the next line reads the value.
            ASSERT_TRUE(admis.has_value()) << c.chemin;
            EXPECT_EQ(*admis, c.attendu);
        } else {
            EXPECT_FALSE(admis.has_value()) << c.chemin;
        }
    }
}
