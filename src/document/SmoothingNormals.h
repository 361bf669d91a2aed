#pragma once
// The smoothed corner normals of several smoothing groups at once.

#include <cstddef>
#include <vector>

class CSmoothingGroup;
struct SSplitLayout;

// Gives each listed group's triangles, and their corner vertices' normals,
// exactly what averaging the groups one after the other in list order gives:
// a corner vertex's normal in a group is the normalized sum of the
// distinct face normals of its triangles of that group, near (1e-4)
// repeats counted once in the sum's own order, so the order of the
// vertex's triangle list does not matter (CDistinctNormalSum), and a corner
// shows the face normal where the sum cancels out (CornerNormalOf); a vertex keeps the normal of the last listed
// group it is a corner in. Each corner vertex's triangle list is walked once
// for all the groups, not once per group around it (a vertex shared by many
// small groups made that quadratic). Face normals must be current. Returns
// the triangles visited around corner vertices, and gives the face normal
// nearness checks made in nearnessChecks when that is not null: the work
// done, for tests.
size_t AverageSmoothingGroupsNormals(const std::vector<CSmoothingGroup*>& groups, size_t* nearnessChecks = nullptr);

// What CZelkDoc::CalculateNormals gives, bit for bit, where the layout's
// triangles are every triangle of the model and its new groups hold every
// triangle of a smoothing group (the other smoothing groups empty, and
// listed before them): each triangle's face normal computed again, and the
// corner normals averaged as above, from the layout's flat arrays; the
// triangle objects are only written. Each vertex's own triangle list must
// hold exactly the layout's triangles with the vertex as a corner, in any
// order. When one does not, returns false having
// written no triangle (vertex normals may have been written): the caller
// computes the normals in full. Gives the vertices whose triangle list is
// in another order than the layout's in reordered when that is not null.
bool AverageSplitNormals(const SSplitLayout& layout, size_t* reordered = nullptr);
