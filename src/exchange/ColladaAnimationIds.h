#pragma once
// Mends the animation library of a Collada document as the Assimp 5.2.5
// writer leaves it: each animation's sources, arrays and sampler get ids
// made from the animated node's name alone ("Bone_0_matrix-input" and so
// on), so a second animation of the same bones repeats the first one's
// ids, and a reader that looks the sampler up by id gives every animation
// the keys of the last one. Ids must be unique in the whole document.
//
// The mend gives every id inside an animation element (but the animation's
// own, which the writer already makes unique) the animation's id as a
// prefix ("walk-Bone_0_matrix-input"), made unique against every id of the
// document, and points the references inside the element ("#...") at the
// new ids. Nothing outside the animation library changes.

#include <string>

// The document with the animations' inner ids made unique.
std::string MakeColladaAnimationIdsUnique(const std::string& document);
