#pragma once
// The pair search of the Intersect command: the selected triangles of each
// group against those of every other group whose boxes overlap theirs, and
// the working data of one run.

#include <cstdint>
#include <functional>
#include <vector>

#include "intersect/BoxGrid.h"
#include "model/GrowArray.h"
#include "model/VertexArray.h"

class CTriangle;

// The selected triangles of one group in list order, with their boxes and the
// bounds of all of them.
struct SSelectedTriangles {
    std::vector<CTriangle*> triangles;
    std::vector<SBox> boxes;  // corner bounds of each, with the cut margin (WithCutMargin)
    SBox bounds{};
};
// One entry per group of the working state, empty where none is selected.
using CSelectedByGroup = std::vector<SSelectedTriangles>;

// Turns the corner bounds of the selection into the pair search's boxes
// (WithCutMargin) and bounds them per group.
void GiveTestMargins(CSelectedByGroup& selected);

// The working data of one run; whatever was not handed to the document is
// freed with it.
struct SIntersectRun {
    CVertexArray newVertices;
    CGrowArray<CTriangle*> cutTriangles;  // in the order of first recording

    SIntersectRun() = default;
    SIntersectRun(const SIntersectRun&) = delete;
    SIntersectRun& operator=(const SIntersectRun&) = delete;
    ~SIntersectRun();
};

// The work the pair search did, when asked for: triangle pairs visited,
// boxes put in grids, grid entries looked at, cells marked by the filter
// that finds the boxes near the other group's.
struct SCutSearchWork {
    int64_t cellsMarked = 0;
    int64_t pairsTested = 0;
    int64_t boxesGridded = 0;
    int64_t gridEntriesVisited = 0;
};

// Calls visit(t1, t2) for every pair of selected triangles of two different
// groups (t1 of the earlier group) whose boxes overlap, in group, triangle and
// pair order: the pairs that can meet. Counts the search's work when asked.
void ForEachCandidatePair(const CSelectedByGroup& selected, const std::function<void(CTriangle*, CTriangle*)>& visit,
                          SCutSearchWork* work = nullptr);

// The same pairs in the same order, each given by its triangles' places:
// visit(a, i, b, j) for selected[a].triangles[i] and selected[b].triangles[j], a < b.
void ForEachCandidatePairAt(const CSelectedByGroup& selected,
                            const std::function<void(size_t a, int i, size_t b, int j)>& visit,
                            SCutSearchWork* work = nullptr);

// Some cut triangle, or a triangle of its group joining it along an edge, is
// thinner (its least height) than the cut can tell two points apart, and is
// part of a thin part of the model (a shape smaller than that, or the side of
// a slab or fin that thin): cutting would merge points across it. Triangles
// without area do not count, nor slivers lying in a wider face or along an
// edge between faces (as rounding a cut leaves them).
bool HasTooThinCutTriangle(const SIntersectRun& run);
