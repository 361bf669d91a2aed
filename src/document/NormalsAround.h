#pragma once
// Normals around many vertices at once, after their positions or their
// triangles' smoothing groups changed.

#include <vector>

class CVertex;

// Gives the same normals as CVertex::RecomputeNormalsAround on each vertex in
// list order. Where every triangle around the vertices is smoothed, each face
// normal is computed once per listing vertex and each corner vertex's normals
// once, instead of a corner's normals once per triangle of each of its
// neighbours; otherwise (a flat triangle's corner normals then depend on the
// order of the steps) it runs the vertices one by one.
void RecomputeNormalsAroundVertices(const std::vector<CVertex*>& vertices);

