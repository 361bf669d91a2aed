#pragma once
// Normals around many vertices at once, after their positions or their
// triangles' smoothing groups changed.

#include <vector>

class CVertex;

// Gives the normals of CVertex::RecomputeNormalsAround run on each vertex in
// list order, with every face normal around the vertices current: each face
// normal is computed once per listing vertex and each corner vertex's
// normals once, instead of a corner's normals once per triangle of each of
// its neighbours (many triangles on one edge made that quadratic).
void RecomputeNormalsAroundVertices(const std::vector<CVertex*>& vertices);
