#pragma once
// The last step of the cut's geometry: along the cut both surfaces, and the
// neighbouring patches of one surface, must use the same vertex objects, or
// the sets of inside and outside pieces open there although every position
// agrees. Points are found once per pair of triangles and re-triangulation can
// make one point stand for another, so the corners of the new triangles that
// lie at one place are made one vertex here.

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "intersect/IntersectOutput.h"

class CVertex;

// Makes the corners of the new triangles (those of the table's outside
// groups) that lie within kCutVertexTolerance of each other, or that a patch
// merged (point, the point standing for it), one vertex: a vertex of the
// model when the place has one, else the first new one. Every triangle using
// a merged vertex, of any group, takes the one that stays; two vertices of the
// model that share a group stay apart. Returns the vertices of the model that
// no triangle uses any more, for the caller to remove; new vertices left
// unused are the caller's as before. Each vertex replaced is mapped to the one
// that took its place in replaced, when given.
std::vector<CVertex*> WeldCutSeams(const COutputTable& table, const std::vector<std::pair<CVertex*, CVertex*>>& merged,
                                   const std::unordered_set<const CVertex*>& newVertices,
                                   std::unordered_map<const CVertex*, CVertex*>* replaced = nullptr);
