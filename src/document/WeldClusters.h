#pragma once
// The clustering step of Weld By Distance.

class CVertexArray;

// Pulls the vertices together cluster by cluster: each vertex in list order
// gathers every other vertex closer than distance (strictly) and all of
// them move to their mean, summed in list order with the gathering vertex
// first. Later clusters see the moved positions. A vertex with a NaN
// coordinate neither joins nor gathers a cluster; a distance that is not
// above 0 moves nothing.
void PullClustersTogether(const CVertexArray& list, float distance);
