#pragma once
// A pass over a long list of triangles that reads their corners. The
// triangles and their vertices lie spread over more memory than the caches
// hold, and each is reached through a pointer, so the pass waits on memory
// unless it asks for it early: the triangle some places ahead, and the
// corners of one nearer (whose pointers have arrived by then).

#include <cstddef>
#include <vector>

#include "model/Triangle.h"

template <class Visit>
void ForEachTriangleFetchingAhead(const std::vector<CTriangle*>& triangles, Visit visit) {
    constexpr size_t kTriangleLead = 16;
    constexpr size_t kCornerLead = 8;
    const size_t count = triangles.size();
    for (size_t k = 0; k < count; ++k) {
        if (k + kTriangleLead < count) {
            const char* ahead = reinterpret_cast<const char*>(triangles[k + kTriangleLead]);
            __builtin_prefetch(ahead);                          // the corners' pointers
            __builtin_prefetch(ahead + sizeof(CTriangle) - 1);  // the flags at the end
        }
        if (k + kCornerLead < count)
            for (const CVertex* corner : triangles[k + kCornerLead]->vertices) __builtin_prefetch(corner);
        visit(triangles[k]);
    }
}
