"""Chaque verbe qui répond le fait en moins de 5 s, quoi que fassent les services : un seul
temps pour tout le verbe, trousseau et avis compris. Le bus sourd accepte la connexion et ne
répond jamais : sans borne, un verbe l'attendrait sans fin."""
import time
import unittest

from outils import BusSourd, TestPavoix, pavoix

# Le temps d'un verbe ; la machine lente ne l'allonge que du départ du processus.
TEMPS_VERBE = 5.0


class BusSourdTempsDuVerbe(TestPavoix):
    def test_chaque_verbe_repond_dans_son_temps(self):
        # (verbe, réponse, statut) : le trousseau ne répond pas, les avis sont perdus.
        cas = [
            (("code",), "ERREUR absent", 1),        # ticket illisible, puis l'avis « inconnu »
            (("enroler", "--prenom", "Léa"), "ERREUR trousseau", 1),
            (("prouver",), "ERREUR trousseau", 1),
            (("fermer",), "OK", 0),
            (("code-refuse",), "OK", 0),
            (("empreinte",), "ERREUR absent", 1),
            (("oublier",), "ERREUR trousseau", 1),
            (("refuser",), "OK", 0),
        ]
        with BusSourd() as adresse:
            for arguments, reponse, statut in cas:
                with self.subTest(verbe=arguments[0]):
                    debut = time.monotonic()
                    r = pavoix(*arguments, env={"DBUS_SESSION_BUS_ADDRESS": adresse})
                    duree = time.monotonic() - debut
                    self.verifier(r, reponse, statut)
                    self.assertLess(duree, TEMPS_VERBE, r.erreur)


if __name__ == "__main__":
    unittest.main()
