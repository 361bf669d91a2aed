#pragma once
// The animation names of a Collada file as it writes them. Assimp 5.2.5's
// Collada reader keeps the animations of a file in a tree under a root
// that takes the first non-empty name of the animation elements it takes
// in: an element of library_animations (or nested in one of them) is taken
// in at its first sampler or animation child, and one without a name
// attribute is called "animation". Every scene animation it makes from an element below that
// root is named "<root>_<name>"; only when the whole library collapses
// into the root (one animation of one channel, or single-channel
// animations of different nodes, which it joins into one) does the one
// scene animation carry the root's name alone. So a file with "walk" and
// "run" reads as "walk_walk" and "walk_run", and one "walk" of two
// channels as "walk_walk".
//
// The names of nested elements below the first level keep the library's
// "<parent>_<child>" form; only the root's part is taken off.

#include <string>
#include <string_view>
#include <vector>

#include "exchange/AssimpScene.h"

struct aiScene;

// The name the library gives the root of the document's animations (see
// above; comments and CDATA skipped, references decoded); empty when there
// is none.
std::string ColladaAnimationRootName(std::string_view document);

// The animations' names without the root's prefix: when root is not empty
// and every name starts with root + "_", that part is taken off each;
// otherwise (no prefix was added, or the names are not what the library
// makes of this root) they stay as they are.
void RemoveColladaRootPrefix(std::vector<SAssimpAnimation>& animations, const std::string& root);

// For a scene the library's Collada reader made of the file at path: the
// flattened animations' names as the file writes them (the root's prefix
// taken off). Other scenes, and scenes without animations, stay as they are.
void RestoreColladaAnimationNames(const aiScene& scene, const std::string& path, SAssimpScene& flat);
