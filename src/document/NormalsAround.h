#pragma once
// Normals around many vertices at once, after their positions or their
// triangles' smoothing groups changed.

#include <vector>

class CTriangle;
class CVertex;

// The corner normals at every corner vertex of the triangles, each vertex
// once: after triangles changed smoothing group, were added next to others
// or took the place of others. Face normals must be current; every
// triangle around those vertices gets its normal there.
void RecomputeNormalsAtCorners(const std::vector<CTriangle*>& triangles);

// Gives the normals of CVertex::RecomputeNormalsAround run on each vertex in
// list order, with every face normal around the vertices current: the face
// normal of every triangle around them, and the corner normals of their
// triangles and of every triangle around those triangles' smoothed corners,
// as the whole model's pass (CZelkDoc::CalculateNormals) gives them. Each
// corner vertex's normals are computed once, however many of the vertices
// share it; a triangle's face normal once per listed corner. The vertices'
// scratch listIndex is used and given back.
void RecomputeNormalsAroundVertices(const std::vector<CVertex*>& vertices);
