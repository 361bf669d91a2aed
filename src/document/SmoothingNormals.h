#pragma once
// The smoothed corner normals of several smoothing groups at once.

#include <cstddef>
#include <vector>

class CSmoothingGroup;

// Gives each listed group's triangles, and their corner vertices' normals,
// exactly what averaging the groups one after the other in list order gives:
// a corner vertex's normal in a group is the normalized sum of the face
// normals of its triangles of that group, in the order of the vertex's own
// triangle list, each normal that is near (1e-4) one already summed left
// out (CDistinctNormalSum); a vertex keeps the normal of the last listed
// group it is a corner in. Each corner vertex's triangle list is walked once
// for all the groups, not once per group around it (a vertex shared by many
// small groups made that quadratic). Face normals must be current. Returns
// the triangles visited around corner vertices, and gives the face normal
// nearness checks made in nearnessChecks when that is not null: the work
// done, for tests.
size_t AverageSmoothingGroupsNormals(const std::vector<CSmoothingGroup*>& groups, size_t* nearnessChecks = nullptr);
