// PlaceLancement : un seul lancement à la fois dans la session de l'utilisateur.
//
// Contrat :
// - prendre() : prend la place pour la vie du processus. true quand elle est à nous (prise
//   maintenant, ou déjà) ; false quand un autre processus vivant la tient. La prise est
//   atomique : de deux processus qui la demandent au même instant, un seul l'a. Un processus
//   qui meurt, de quelque façon que ce soit, la rend, et ses fils ne la gardent pas.
//   Quand le système ne permet pas de savoir (dossier inaccessible), true : une carte de trop
//   vaut mieux qu'aucune carte.
#pragma once

class PlaceLancement {
public:
    virtual ~PlaceLancement() = default;
    virtual bool prendre() = 0;
};
