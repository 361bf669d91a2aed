#pragma once
// Fills a hole that does not lie flat enough to be cut in one plane with
// triangles in space: of all the ways to cut the ring into triangles of its
// own points, the one whose sharpest bend between neighbouring triangles
// (the model's triangles round the hole included) is least, and of those
// the one of least area, found by dynamic programming over the ring's
// stretches (cubic in the ring's length, quadratic in memory).
//
// Preconditions: the ring's points in order, so that a triangle of three of
// them in ring order faces like the surface round the hole; at least three.
// It fails (false) where every way adds a side the model already has or a
// triangle without area.

#include <array>
#include <functional>
#include <vector>

class CSpaceHoleFill {
public:
    using SVec = std::array<double, 3>;
    using STriple = std::array<int, 3>;

    // outside[i]: the facing of the model's triangle beyond the ring's side
    // from point i to the next (zero where there is none); joined(i, k): the
    // model already has a side between points i and k.
    CSpaceHoleFill(const std::vector<SVec>& points, const std::vector<SVec>& outside,
                   std::function<bool(int, int)> joined);

    bool Fill();
    // The triangles, each in ring order.
    const std::vector<STriple>& Triangles() const { return m_triangles; }

    // Every way to fill a short ring (each avoiding the model's sides and
    // triangles without area), the least bent first, then the smallest.
    std::vector<std::vector<STriple>> AllFills() const;

private:
    const std::vector<SVec>& m_points;
    const std::vector<SVec>& m_outside;
    std::function<bool(int, int)> m_joined;
    std::vector<STriple> m_triangles;
};
