/* ModuleMaj : l'interface C du module libpavoix-maj.so (moteur de mise à jour).
 *
 * Le programme ouvre le module à la demande (dlopen) et n'en voit que ces deux fonctions :
 * - pavoix_maj_valider(demande, erreur, taille) : 0 si la demande est utilisable (adresse de
 *   flux, clé publique Ed25519 de 32 octets en base64, version courante, dossier de
 *   préparation), sinon 1 et une description en français dans erreur.
 * - pavoix_maj_verifier(demande, rappels, erreur, taille) : valide, puis lance une
 *   vérification sur un fil à part et rend aussitôt 0 (1 et une description si elle n'a pas
 *   pu partir). Les rappels arrivent sur ce fil, dans cet ordre possible :
 *     aucune puis abandon(1001) ;
 *     trouvee, puis prete (mise à jour vérifiée, préparée dans `dossier`) ;
 *     trouvee, puis echec_telechargement puis abandon ;
 *     abandon seul (flux injoignable ou illisible, signature invalide…).
 *   Les chaînes ne vivent que le temps du rappel. La demande est copiée.
 * Codes d'erreur : voir PAVOIX_MAJ_* ; tous du domaine PAVOIX_MAJ_DOMAINE.
 */
#ifndef PAVOIX_MODULE_MAJ_H
#define PAVOIX_MODULE_MAJ_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PAVOIX_MAJ_ABI 1
#define PAVOIX_MAJ_DOMAINE "fr.Norvane.Ormiane.Pavoix.MiseAJour"

enum {
    PAVOIX_MAJ_AUCUNE = 1001,
    PAVOIX_MAJ_FLUX_INJOIGNABLE = 2001,
    PAVOIX_MAJ_FLUX_ILLISIBLE = 2002,
    PAVOIX_MAJ_TELECHARGEMENT = 3001,
    PAVOIX_MAJ_TRONQUE = 3002,
    PAVOIX_MAJ_SIGNATURE = 3003,
    PAVOIX_MAJ_ARCHIVE = 3004,
    PAVOIX_MAJ_VERSION = 3005,
    PAVOIX_MAJ_PREPARATION = 4001
};

typedef struct PavoixMajDemande {
    int abi;                         /* PAVOIX_MAJ_ABI */
    const char *adresse_flux;
    const char *cle_publique;        /* base64 des 32 octets de la clé publique Ed25519 */
    const char *version_courante;    /* CFBundleVersion du programme */
    const char *dossier_preparation; /* dossier privé où préparer (créé au besoin) */
} PavoixMajDemande;

typedef struct PavoixMajRappels {
    void *contexte;
    void (*noter)(void *contexte, const char *message);
    void (*trouvee)(void *contexte, const char *affichee, const char *version);
    void (*aucune)(void *contexte, long code, const char *description);
    void (*prete)(void *contexte, const char *affichee, const char *version, const char *dossier);
    void (*echec_telechargement)(void *contexte, const char *affichee, const char *version, long code,
                                 const char *description);
    void (*abandon)(void *contexte, long code, const char *description);
} PavoixMajRappels;

typedef int (*PavoixMajValider)(const PavoixMajDemande *demande, char *erreur, size_t taille);
typedef int (*PavoixMajVerifier)(const PavoixMajDemande *demande, const PavoixMajRappels *rappels,
                                 char *erreur, size_t taille);

int pavoix_maj_valider(const PavoixMajDemande *demande, char *erreur, size_t taille);
int pavoix_maj_verifier(const PavoixMajDemande *demande, const PavoixMajRappels *rappels, char *erreur,
                        size_t taille);

#ifdef __cplusplus
}
#endif

#endif
