#pragma once
// Half-Life SMD reference import into the open model.
//
// ReadSmd adds one bone per node (after the model's own bones: the file's
// parent and corner bone indices are shifted by the bone count the model had
// before), places the bones by the skeleton's first time block (Euler angles
// x, then y, then z, in the file's z-up axes: a file point (X, Y, Z) is the
// model point (X, Z, -Y)), and reads the triangles: each run of one texture
// name becomes a new group with a new material of that name, whose texture
// is loaded from ResolveTexturePath(folder, name), and is split into
// smoothing groups by connected elements with equal corner normals.
// Corners at one position share a vertex within the import (never with the
// model's vertices); a triangle's second or third corner at the position of
// an earlier corner of the same triangle gets a vertex of its own.
//
// A successful read replaces HalfLifeBindData().smdBindMatrices with one
// absolute bind matrix per bone line of the skeleton, in file order.
//
// Throws CExchangeMessage "The file doesn't contain bones" / "... skeleton" /
// "... triangles" when a section is missing, and CExchangeError when the
// text ends inside a section, a parent index names no earlier node of the
// file, or a corner's bone index is neither -1 nor a node of the file. The
// frame then puts the model back.

#include <string>
#include <string_view>

class CZelkDoc;

void ReadSmd(CZelkDoc& doc, std::string_view text, const std::string& folder);
