#pragma once
// Edges of a surface paired by where their ends lie, not by vertex objects.
// A surface the user built need not share its vertices where its faces
// meet: Unweld Vertices splits them, an imported file can repeat a point,
// mirrored halves may be left unwelded. And a vertex may lie on a
// neighbour's edge (a T-junction), where one edge on one side meets two or
// more shorter ones on the other. Such a surface is as closed as a welded
// one: along every line, the edges lying on it cover each stretch as often
// one way as the other. The places are the corners' float positions, and
// whether edges lie on one line is decided exactly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "model/Vertex.h"

// A corner's place: its float position, -0 taken as 0; and a hash of it for
// tables keyed by place.
using SCornerPlace = std::array<float, 3>;
inline SCornerPlace CornerPlace(const CVertex* v) { return {v->x + 0.0f, v->y + 0.0f, v->z + 0.0f}; }
struct SCornerPlaceHash {
    size_t operator()(const SCornerPlace& p) const {
        uint64_t h = 0;
        for (float c : p) {
            uint32_t bits;
            std::memcpy(&bits, &c, sizeof bits);
            h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
        }
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// A directed edge: used count times from `from` to `to` (less the other
// way), by owner (a number of the caller's), in a set of its own: edges of
// different sets never pair.
struct SPlaceEdge {
    const CVertex* from = nullptr;
    const CVertex* to = nullptr;
    int owner = 0;
    int set = 0;
    int count = 1;
};

class CPlaceSeams {
public:
    explicit CPlaceSeams(const std::vector<SPlaceEdge>& edges);

    // Whether, in every set, the edges cover every stretch of every line as
    // often one way as the other: the surface they bound is closed there.
    // Edges whose two ends lie on one place cover nothing.
    bool Cancel() const { return m_cancel; }

    // Calls visit(i, j), i != j indices into the edges, for pairs of edges of
    // one set that lie on each other along a length: on the same two places,
    // or on one line where they take part in a T-junction (the edges of a
    // line joined through shared ends). Two edges on the same two places
    // are each visited when they are few; joining every pair visited joins
    // all edges that lie on each other so.
    void ForEachOverlap(const std::function<void(size_t, size_t)>& visit) const;

private:
    struct SSegment {
        int low, high;  // place numbers, low < high
        int set;
        long long net = 0;  // uses low -> high less high -> low
        int first = -1;     // first edge on it; the rest through m_nextEdge
        int size = 0;
    };
    void Build(const std::vector<SPlaceEdge>& edges);
    // Groups the segments whose uses do not cancel into lines joined
    // through shared ends; checks each line's coverage.
    void JoinLines();
    bool SegmentsCollinear(const SSegment& a, const SSegment& b) const;
    // The coordinate along the axis at a place.
    double Coordinate(int place, int axis) const;

    std::vector<float> m_places;  // three coordinates per place
    std::vector<SSegment> m_segments;
    std::vector<int> m_nextEdge;  // per edge: the next edge on its segment, -1 at the end
    // The segments of each line (those whose uses do not cancel, joined
    // through shared ends when collinear), and the axis along which it is measured.
    std::vector<std::vector<int>> m_lines;
    std::vector<int> m_lineAxis;
    bool m_cancel = true;
};
