#pragma once
// Passes over long lists of triangles. The triangles (and their vertices) lie
// spread over more memory than the caches hold, and each is reached through
// a pointer, so a pass waits on memory unless it asks for it early: the
// triangle some places ahead and, for a pass that reads the corners, the
// corners of one nearer (whose pointers have arrived by then).

#include <cstddef>
#include <vector>

#include "model/Triangle.h"

template <bool kReadsCorners, class Visit>
void ForEachTriangleFetchingAhead(const std::vector<CTriangle*>& triangles, Visit visit) {
    constexpr size_t kTriangleLead = 16;
    constexpr size_t kCornerLead = 8;
    const size_t count = triangles.size();
    for (size_t k = 0; k < count; ++k) {
        if (k + kTriangleLead < count) {
            const char* ahead = reinterpret_cast<const char*>(triangles[k + kTriangleLead]);
            if (kReadsCorners) __builtin_prefetch(ahead);   // the corners' pointers
            __builtin_prefetch(ahead + sizeof(CTriangle) - 1);  // the flags at the end
        }
        if (kReadsCorners && k + kCornerLead < count)
            for (const CVertex* corner : triangles[k + kCornerLead]->vertices) __builtin_prefetch(corner);
        visit(triangles[k]);
    }
}

// A pass that reads each triangle's corners and flags.
template <class Visit>
void ForEachTriangleAndCornersFetchingAhead(const std::vector<CTriangle*>& triangles, Visit visit) {
    ForEachTriangleFetchingAhead<true>(triangles, visit);
}

// A pass that reads or writes only each triangle's flags (selected, visible, tag).
template <class Visit>
void ForEachTriangleFlagsFetchingAhead(const std::vector<CTriangle*>& triangles, Visit visit) {
    ForEachTriangleFetchingAhead<false>(triangles, visit);
}
