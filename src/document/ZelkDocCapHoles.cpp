// Closing openings: Cap Holes fills the holes whose border vertices are all
// selected (borders found by where their edges lie, see HoleBorders.h); TriangulatePolygon cuts a planar outline of existing vertices
// into triangles by ear cutting (the shape tools cap their shapes with it).
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/CapCheck.h"
#include "document/HoleBorders.h"
#include "document/RingEarCut.h"
#include "document/SpaceHoleFill.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"

namespace {

CVector2 Projected(const CVertexArray& polygon, int index, int axis) {
    return polygon.GetAt(index)->GetPosition().ProjectToAxisPlane(axis);
}

// The planar texture coordinate of a projected point within the outline's
// bounds. A side of zero extent (an outline seen edge-on) maps to 0 rather
// than dividing by zero.
float FitToBounds(float value, float minimum, float extent) {
    return extent != 0.0f ? (value - minimum) / extent : 0.0f;
}

// p lies on the segment a-c, strictly between its ends, to within the step
// of float coordinates of their size.
bool IsOnSide2D(const CVector2& p, const CVector2& a, const CVector2& c) {
    const double dx = static_cast<double>(c.x) - a.x, dy = static_cast<double>(c.y) - a.y;
    const double px = static_cast<double>(p.x) - a.x, py = static_cast<double>(p.y) - a.y;
    const double length = std::hypot(dx, dy);
    if (length == 0.0) return false;
    const double largest = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(c.x), std::fabs(c.y), std::fabs(p.x),
                                     std::fabs(p.y)});
    const double along = px * dx + py * dy;
    return std::fabs(dx * py - dy * px) <= 4.0 * FLT_EPSILON * largest * length && along > 0.0 &&
           along < length * length;
}

struct SOutlineBounds {
    CVector2 min;
    CVector2 max;
};

// A hole's outline seen face on: each entry projected, in doubles about the
// outline's centre, onto the plane across the outline's own (Newell) normal.
// Holes need not be planar (a hole in a sphere); seen along that normal the
// outline runs counter-clockwise, so a corner turning left is convex.
struct SHoleView {
    std::vector<double> u, v;
    // Float positions hold about 2^-23 of their largest coordinate: a corner
    // rising less than this above the line through its neighbours may have
    // been drawn straight, and is cut only where no clearer corner is left.
    double straight = 0.0;
    // What the doubles of the view can still tell apart, for the outline's
    // own size: a corner rising less than this is straight in the model.
    double exact = 0.0;
    bool hasArea = false;
};

SHoleView ViewAlongNormal(const CVertexArray& loop) {
    SHoleView view;
    const int n = loop.GetSize();
    double centre[3] = {0.0, 0.0, 0.0};
    double largest = 0.0;
    for (const CVertex* vertex : loop) {
        const CVector3 p = vertex->GetPosition();
        for (int a = 0; a < 3; ++a) {
            centre[a] += p[a];
            largest = std::max(largest, std::fabs(static_cast<double>(p[a])));
        }
    }
    for (double& c : centre) c /= n;
    auto at = [&](int i) {
        const CVector3 p = loop.GetAt(i)->GetPosition();
        return std::array<double, 3>{p.x - centre[0], p.y - centre[1], p.z - centre[2]};
    };
    double normal[3] = {0.0, 0.0, 0.0};
    double perimeter = 0.0;
    double radius = 0.0;
    for (int i = 0; i < n; ++i) {
        const auto p = at(i), q = at((i + 1) % n);
        normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
        normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
        normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
        perimeter += std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                               (q[2] - p[2]) * (q[2] - p[2]));
        radius = std::max(radius, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
    }
    // Each position less the centre is a double within a step of its own
    // size, so the view is exact to a few steps of the outline's radius,
    // wherever the outline lies.
    view.exact = 256.0 * DBL_EPSILON * radius;
    view.straight = std::max(4.0 * FLT_EPSILON * largest, view.exact);
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // Half the Newell normal's length is the area the outline encloses seen
    // face on; a slit (an outline running out and back) encloses none.
    view.hasArea = length > 0.0 && 0.5 * length > view.exact * perimeter;
    if (!view.hasArea) return view;
    const double w[3] = {normal[0] / length, normal[1] / length, normal[2] / length};
    // Two unit axes across w, with (e1, e2, w) right-handed.
    const int least = std::fabs(w[0]) <= std::fabs(w[1]) && std::fabs(w[0]) <= std::fabs(w[2]) ? 0
                      : std::fabs(w[1]) <= std::fabs(w[2])                                     ? 1
                                                                                               : 2;
    double helper[3] = {0.0, 0.0, 0.0};
    helper[least] = 1.0;
    double e1[3] = {helper[1] * w[2] - helper[2] * w[1], helper[2] * w[0] - helper[0] * w[2],
                    helper[0] * w[1] - helper[1] * w[0]};
    const double e1Length = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    for (double& c : e1) c /= e1Length;
    const double e2[3] = {w[1] * e1[2] - w[2] * e1[1], w[2] * e1[0] - w[0] * e1[2], w[0] * e1[1] - w[1] * e1[0]};
    view.u.resize(static_cast<size_t>(n));
    view.v.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto p = at(i);
        view.u[i] = p[0] * e1[0] + p[1] * e1[1] + p[2] * e1[2];
        view.v[i] = p[0] * e2[0] + p[1] * e2[1] + p[2] * e2[2];
    }
    return view;
}

// Fills a closed hole outline (a ring of at least three border vertices, in
// the order that makes a triangle of three of them face like the surface
// round the hole) with triangles, cutting off one corner at a time, the
// sharpest first. A corner is cut only where its triangle lies inside the
// hole: it turns with the outline (seen along the hole's own normal), is not
// straight (its triangle would have no area) and no other entry of the
// outline lies in the triangle or on its new side, nor does the new side
// cross the outline. Cutting such corners covers a hole of any shape
// exactly, concave corners, straight runs of border vertices and a place the
// border passes twice included.
//
// Corners are first judged against the rounding of float positions, so that
// border vertices drawn on a straight line make no sliver; where no corner
// stands out of that rounding (a small hole far from the origin, the many
// shallow corners of a round hole), they are judged by what the positions
// hold exactly.
//
// Cutting a corner joins its two neighbours; where the mesh already joins
// them (a hole that is the outline of an open patch, with the patch's own
// diagonal), that edge would be used by too many triangles. Such a corner
// is not cut but joined to another entry of the outline across the hole,
// and each side of that new side is filled on its own; corners whose
// neighbours are not yet joined are cut first.
//
// An outline that folds over itself seen face on may have no corner to
// cut: then the sharpest corner that turns the right way is cut, or failing
// that the sharpest with any area, so the hole still closes.
class CHoleFiller {
public:
    using STriangleCorners = std::array<CVertex*, 3>;

    CHoleFiller(const CVertexArray& hole, const CHoleBorders& borders)
        : m_hole(hole), m_borders(borders), m_view(ViewAlongNormal(hole)) {}

    // The outline seen face on (hasArea: whether it encloses any area).
    const SHoleView& View() const { return m_view; }

    // Cuts the whole outline; false when some of it is left uncovered.
    bool Fill() {
        std::vector<int> ring(static_cast<size_t>(m_hole.GetSize()));
        for (int i = 0; i < m_hole.GetSize(); ++i) ring[i] = i;
        return Cut(std::move(ring));
    }

    // Which of the triangles were cut straight on purpose (see Cut).
    const std::vector<char>& Flat() const { return m_flat; }

    // The triangles cut, each in the outline's order.
    std::vector<STriangleCorners> Triangles() const {
        std::vector<STriangleCorners> result;
        for (const STriple& t : m_cut) result.push_back({m_hole.GetAt(t.before), m_hole.GetAt(t.corner), m_hole.GetAt(t.after)});
        return result;
    }

private:
    struct STriple {
        int before, corner, after;
    };

    const CVertexArray& m_hole;
    const CHoleBorders& m_borders;
    SHoleView m_view;
    double m_s = 0.0;  // the rise below which a corner counts as straight, as judged now
    std::vector<STriple> m_cut;
    std::vector<char> m_flat;

    // Twice the signed area of (p, q, r) seen face on.
    double Turn(int p, int q, int r) const {
        const std::vector<double>& u = m_view.u;
        const std::vector<double>& v = m_view.v;
        return (u[q] - u[p]) * (v[r] - v[p]) - (v[q] - v[p]) * (u[r] - u[p]);
    }
    double Span(int p, int q) const { return std::hypot(m_view.u[q] - m_view.u[p], m_view.v[q] - m_view.v[p]); }
    // r lies left of p-q by more than the noise of the positions.
    bool IsLeft(int p, int q, int r) const { return Turn(p, q, r) > m_s * Span(p, q); }
    // The outline turns left at b, and b is not on the line a-c.
    bool IsCorner(int a, int b, int c) const { return Turn(a, b, c) > m_s * Span(a, c); }
    bool IsAt(int p, int q) const { return Span(p, q) <= m_s; }
    bool IsJoined(int p, int q) const { return m_borders.IsJoined(m_hole.GetAt(p), m_hole.GetAt(q)); }

    // Whether entry p lies in the triangle (a, b, c), on its sides included.
    bool IsInside(int p, int a, int b, int c) const {
        const double s = m_s;
        return Turn(a, b, p) >= -s * Span(a, b) && Turn(b, c, p) >= -s * Span(b, c) && Turn(c, a, p) >= -s * Span(c, a);
    }

    // The segment a-b crosses a side of the ring, or passes through an entry.
    bool IsBlocked(const std::vector<int>& ring, int a, int b) const {
        const int n = static_cast<int>(ring.size());
        const double s = m_s;
        const double length = Span(a, b);
        for (int k = 0; k < n; ++k) {
            const int p = ring[k], q = ring[(k + 1) % n];
            if (p != a && p != b && !IsAt(p, a) && !IsAt(p, b)) {
                const double along = (m_view.u[p] - m_view.u[a]) * (m_view.u[b] - m_view.u[a]) +
                                     (m_view.v[p] - m_view.v[a]) * (m_view.v[b] - m_view.v[a]);
                if (std::fabs(Turn(a, b, p)) <= s * length && along > 0.0 && along < length * length) return true;
            }
            if (p == a || p == b || q == a || q == b) continue;
            const double s1 = Turn(a, b, p), s2 = Turn(a, b, q), s3 = Turn(p, q, a), s4 = Turn(p, q, b);
            if (((s1 > 0.0 && s2 < 0.0) || (s1 < 0.0 && s2 > 0.0)) && ((s3 > 0.0 && s4 < 0.0) || (s3 < 0.0 && s4 > 0.0)))
                return true;
        }
        return false;
    }

    // The ring's entry m lies on the segment between its neighbours, and
    // that segment meets no other part of the ring.
    bool IsStraightBetween(const std::vector<int>& ring, int m) const {
        const int n = static_cast<int>(ring.size());
        const int a = ring[(m + n - 1) % n], b = ring[m], c = ring[(m + 1) % n];
        const double length = Span(a, c);
        const double along = (m_view.u[b] - m_view.u[a]) * (m_view.u[c] - m_view.u[a]) +
                             (m_view.v[b] - m_view.v[a]) * (m_view.v[c] - m_view.v[a]);
        if (std::fabs(Turn(a, b, c)) > m_s * length || along <= 0.0 || along >= length * length) return false;
        std::vector<int> rest(ring);
        rest.erase(rest.begin() + m);
        return !IsBlocked(rest, a, c);
    }

    bool IsEar(const std::vector<int>& ring, int m) const {
        const int n = static_cast<int>(ring.size());
        const int a = ring[(m + n - 1) % n], b = ring[m], c = ring[(m + 1) % n];
        if (!IsCorner(a, b, c)) return false;
        for (const int p : ring) {
            if (p == a || p == b || p == c || IsAt(p, a) || IsAt(p, b) || IsAt(p, c)) continue;
            if (IsInside(p, a, b, c)) return false;
        }
        return true;
    }

    // Cuts the ring (indices into the hole, in its order) into triangles;
    // false when part of it with area is left.
    bool Cut(std::vector<int> ring) {
        m_s = m_view.straight;
        bool exactOnly = m_s <= m_view.exact;
        CVertexArray loop;
        for (const int i : ring) loop.Add(m_hole.GetAt(i));
        auto at = [&ring](int m, int step) {
            const int n = static_cast<int>(ring.size());
            return ring[(m + n + step) % n];
        };
        auto isConvex = [&](int m) { return IsCorner(at(m, -1), at(m, 0), at(m, 1)); };
        auto isFresh = [&](int m) { return !IsJoined(at(m, -1), at(m, 1)); };
        // The corner's triangle has area in space, whatever the view.
        auto hasSpace = [&](int m) {
            const CVector3 pa = m_hole.GetAt(at(m, -1))->GetPosition(), pm = m_hole.GetAt(at(m, 0))->GetPosition(),
                           pc = m_hole.GetAt(at(m, 1))->GetPosition();
            const double in[3] = {static_cast<double>(pm.x) - pa.x, static_cast<double>(pm.y) - pa.y,
                                  static_cast<double>(pm.z) - pa.z};
            const double out[3] = {static_cast<double>(pc.x) - pm.x, static_cast<double>(pc.y) - pm.y,
                                   static_cast<double>(pc.z) - pm.z};
            const double x = in[1] * out[2] - in[2] * out[1];
            const double y = in[2] * out[0] - in[0] * out[2];
            const double z = in[0] * out[1] - in[1] * out[0];
            const double across = std::sqrt((in[0] + out[0]) * (in[0] + out[0]) + (in[1] + out[1]) * (in[1] + out[1]) +
                                            (in[2] + out[2]) * (in[2] + out[2]));
            return std::sqrt(x * x + y * y + z * z) > m_view.exact * across;
        };

        // A corner whose neighbours the mesh joins, with straight runs on
        // either side, may never get other neighbours: it is split off at
        // once, before the corners round it are cut.
        if (m_view.hasArea && loop.GetSize() > 3) {
            const int joined = loop.SharpestVertex([&](int m) { return !isFresh(m) && isConvex(m); });
            if (joined >= 0) {
                bool capped = true;
                if (Split(ring, joined, capped)) return capped;
                m_s = exactOnly ? m_view.exact : m_view.straight;
            }
        }

        std::vector<char> ear(ring.size(), 0);
        auto findEars = [&] {
            for (int m = 0; m < loop.GetSize(); ++m) ear[m] = m_view.hasArea && IsEar(ring, m);
        };
        findEars();
        while (loop.GetSize() > 2) {
            const int n = loop.GetSize();
            int corner = -1;
            bool fresh = true;
            // Cutting a corner only takes a vertex away, which can open other
            // corners: before giving up on ears, look at every corner again,
            // and then once more judging corners by the exact positions.
            for (int look = 0; look < 3 && corner < 0 && m_view.hasArea; ++look) {
                if (look == 2) {
                    if (exactOnly) break;
                    exactOnly = true;
                    m_s = m_view.exact;
                }
                if (look >= 1) findEars();
                std::vector<char> crossing(static_cast<size_t>(n), 0);
                for (const bool freshOnly : {true, false}) {
                    while (corner < 0) {
                        const int candidate = loop.SharpestVertex(
                            [&](int m) { return ear[m] && !crossing[m] && (!freshOnly || isFresh(m)); });
                        if (candidate < 0) break;
                        if (!IsBlocked(ring, at(candidate, -1), at(candidate, 1))) corner = candidate;
                        else crossing[candidate] = 1;
                    }
                    if (corner >= 0) {
                        fresh = freshOnly;
                        break;
                    }
                }
            }
            if (corner >= 0 && !fresh && n > 3) {
                bool capped = true;
                if (Split(ring, corner, capped)) return capped;
                m_s = exactOnly ? m_view.exact : m_view.straight;
            }
            // The corner found cannot be cut or split off without a side
            // the mesh already has: a saw-tooth outline whose cells'
            // diagonals meet its corners has no cover of triangles with area
            // in which each edge keeps two triangles. A straight corner lying
            // between its neighbours is cut then: its triangle has no area
            // but keeps the model closed, which doubling an edge would not.
            bool flat = false;
            if (corner >= 0 && !fresh && n > 3) {
                const int straight = loop.SharpestVertex([&](int m) { return isFresh(m) && IsStraightBetween(ring, m); });
                if (straight >= 0) corner = straight, flat = true;
            }
            if (corner < 0 && m_view.hasArea) corner = loop.SharpestVertex(isConvex);
            if (corner < 0) corner = loop.SharpestVertex(hasSpace);
            if (corner < 0) {
                // Every corner left is straight: what is left has no area,
                // but its sides stay open.
                return false;
            }

            m_cut.push_back({at(corner, -1), at(corner, 0), at(corner, 1)});
            m_flat.push_back(flat ? 1 : 0);
            loop.RemoveAt(corner);
            ring.erase(ring.begin() + corner);
            ear.erase(ear.begin() + corner);
            if (loop.GetSize() < 3) break;
            // Only the two corners beside the cut have new neighbours.
            const int size = loop.GetSize();
            const int left = (corner + size - 1) % size, right = corner % size;
            ear[left] = m_view.hasArea && IsEar(ring, left);
            ear[right] = m_view.hasArea && IsEar(ring, right);
        }
        return true;
    }

    // Joins the ring's entry m to the nearest entry that a new side can
    // reach across the hole, one the mesh does not join to it yet, and cuts
    // the two rings on either side of it (capped tells whether both were
    // covered); false when there is no such entry.
    bool Split(const std::vector<int>& ring, int m, bool& capped) {
        const int n = static_cast<int>(ring.size());
        auto at = [&](int k) { return ring[((k % n) + n) % n]; };
        const int a = at(m - 1), b = at(m), c = at(m + 1);
        int best = -1;
        double nearest = 0.0;
        for (int k = m + 2; k <= m + n - 2; ++k) {
            const int x = at(k), xa = at(k - 1), xc = at(k + 1);
            if (IsAt(x, b) || IsJoined(b, x)) continue;
            // Within the hole's angle at b (a convex corner) and at x.
            if (!IsLeft(a, b, x) || !IsLeft(b, c, x)) continue;
            const bool inside = IsCorner(xa, x, xc) ? IsLeft(xa, x, b) && IsLeft(x, xc, b)
                                                    : IsLeft(xa, x, b) || IsLeft(x, xc, b);
            if (!inside || IsBlocked(ring, b, x)) continue;
            const double distance = Span(b, x);
            if (best < 0 || distance < nearest) {
                best = k;
                nearest = distance;
            }
        }
        if (best < 0) return false;
        std::vector<int> one, other;
        for (int k = m; k <= best; ++k) one.push_back(at(k));
        for (int k = best; k <= m + n; ++k) other.push_back(at(k));
        const bool first = Cut(std::move(one));
        const bool second = Cut(std::move(other));
        capped = first && second;
        return true;
    }
};
}  // namespace

bool CZelkDoc::IsDiagonalClear(const CVector2& a, const CVector2& b, const CVertexArray& polygon, int axis) const {
    for (int i = 0; i + 1 < polygon.GetSize(); ++i) {
        const CVector2 e0 = Projected(polygon, i, axis);
        const CVector2 e1 = Projected(polygon, i + 1, axis);
        if (IntersectSegments2D(a.x, a.y, b.x, b.y, e0.x, e0.y, e1.x, e1.y)) return false;
    }
    return true;
}

bool CZelkDoc::IsPolygonVertexInTriangle(const CVertexArray& polygon, int axis, const CVector2& a,
                                         const CVector2& b, const CVector2& c) const {
    for (int i = 0; i < polygon.GetSize(); ++i) {
        const CVector2 p = Projected(polygon, i, axis);
        if (p == a || p == b || p == c) continue;
        if (PointInTriangle2D(a.x, a.y, b.x, b.y, c.x, c.y, p.x, p.y)) return true;
        // An entry on the side a-c that the cut adds: the rest of the
        // outline would run along that side, and a later cut there would
        // give a triangle without area.
        if (IsOnSide2D(p, a, c)) return true;
    }
    return false;
}

void CZelkDoc::TriangulatePolygon(CVertexArray& polygon, int axis, CGroup* group, bool reversed, int tag) {
    // Fewer than four entries (a closed triangle is A, B, C, A) leave nothing to cut.
    if (polygon.GetSize() < 4 || group == nullptr) return;
    const CVertexArray outline = polygon;  // the diagonals are tested against the outline as passed
    const float w = static_cast<float>(polygon.PolygonWinding(axis));
    SOutlineBounds bounds{outline.MinCorner().ProjectToAxisPlane(axis), outline.MaxCorner().ProjectToAxisPlane(axis)};
    const float width = bounds.max.x - bounds.min.x;
    const float height = bounds.max.y - bounds.min.y;

    // Whether the corner triangle i, j, k may be cut off: its diagonal i-k
    // crosses no outline edge and no entry lies inside it.
    auto isEar = [&](int i, int j, int k) {
        const CVector2 pi = Projected(polygon, i, axis);
        const CVector2 pj = Projected(polygon, j, axis);
        const CVector2 pk = Projected(polygon, k, axis);
        return IsDiagonalClear(pi, pk, outline, axis) && !IsPolygonVertexInTriangle(polygon, axis, pi, pj, pk);
    };

    while (polygon.GetSize() > 3) {
        const int count = polygon.GetSize();
        float best = 0.0f;
        int chosen = -1;
        // The sharpest convex corner wins; ties go to the later corner.
        for (int l = 0; l + 2 < count; ++l) {
            const float turn = polygon.TurnAngle(l, l + 1, l + 2, axis);
            if (w * turn > 0.0f && w * turn >= w * best && isEar(l, l + 1, l + 2)) {
                chosen = l;
                best = turn;
            }
        }
        // The corner at the first entry, which the closing repeat hides from the pass above.
        const float closing = polygon.TurnAngle(count - 2, 0, 1, axis);
        if (w * closing > 0.0f && w * closing > w * best && isEar(count - 2, 0, 1)) chosen = count - 2;

        if (chosen < 0) {
            Host().MessageBox("Could not triangulate", "", EMsgIcon::None, EMsgButtons::Ok);
            return;
        }

        CVertex* corners[3];
        if (chosen == count - 2) {
            corners[0] = polygon.GetAt(count - 2);
            corners[1] = polygon.GetAt(reversed ? 1 : 0);
            corners[2] = polygon.GetAt(reversed ? 0 : 1);
            polygon.RemoveAt(0);
            polygon.SetAt(polygon.GetSize() - 1, polygon.GetAt(0));  // still closed
        } else {
            corners[0] = polygon.GetAt(chosen);
            corners[1] = polygon.GetAt(reversed ? chosen + 2 : chosen + 1);
            corners[2] = polygon.GetAt(reversed ? chosen + 1 : chosen + 2);
            polygon.RemoveAt(chosen + 1);
        }

        auto* triangle = new CTriangle(corners[0], corners[1], corners[2]);
        triangle->tag = static_cast<uint8_t>(tag);
        for (int c = 0; c < 3; ++c) {
            const CVector2 p = corners[c]->GetPosition().ProjectToAxisPlane(axis);
            triangle->texCoords[c].u = FitToBounds(p.x, bounds.min.x, width);
            triangle->texCoords[c].v = FitToBounds(p.y, bounds.min.y, height);
        }
        group->AddTriangle(triangle);
    }
}

namespace capholes {

using SCorners = CCapCheck::SCorners;

// Every border vertex lies within two float steps of the line between
// the two farthest apart: a crack, which no triangle with area can close.
bool LiesAlongOneLine(const std::vector<CVertex*>& border) {
    auto at = [](const CVertex* v) { return std::array<double, 3>{v->x, v->y, v->z}; };
    auto distance2 = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
    };
    double largest = 0.0;
    for (const CVertex* v : border)
        largest = std::max({largest, std::fabs(static_cast<double>(v->x)), std::fabs(static_cast<double>(v->y)),
                            std::fabs(static_cast<double>(v->z))});
    auto farthestFrom = [&](const std::array<double, 3>& p) {
        std::array<double, 3> best = p;
        for (const CVertex* v : border)
            if (distance2(at(v), p) > distance2(best, p)) best = at(v);
        return best;
    };
    const std::array<double, 3> a = farthestFrom(at(border[0])), b = farthestFrom(a);
    const double length2 = distance2(a, b);
    const double tolerance = 2.0 * FLT_EPSILON * largest;
    for (const CVertex* v : border) {
        const std::array<double, 3> p = at(v);
        double t = 0.0;
        if (length2 > 0.0)
            t = ((p[0] - a[0]) * (b[0] - a[0]) + (p[1] - a[1]) * (b[1] - a[1]) + (p[2] - a[2]) * (b[2] - a[2])) / length2;
        t = std::clamp(t, 0.0, 1.0);
        const std::array<double, 3> q{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
        if (distance2(p, q) > tolerance * tolerance) return false;
    }
    return true;
}

// The longest ring a hole is filled in space for: the search is cubic in it.
constexpr int kLongestSpaceFill = 1200;
// The longest ring cut by the ear cutting that copes with outlines touching
// or folding over themselves: it looks at the whole ring for every corner.
constexpr int kLongestSlowCut = 5000;
// The longest ring every way of filling is tried for (at most 429 ways).
constexpr int kLongestTriedWholly = 9;

// Caps one hole, trying the ways in turn and keeping the first sound cap:
// the outline seen face on cut by its ears (near-linear where it is simple),
// the ear cutting that also copes with outlines touching or folding over
// themselves, then the fill in space. Empty when none is sound.
std::vector<SCorners> CapHole(const std::vector<CVertex*>& border, CHoleBorders& borders, CCapCheck& check) {
    CVertexArray hole;
    for (CVertex* vertex : border) hole.Add(vertex);
    const int n = hole.GetSize();
    CHoleFiller filler(hole, borders);
    auto corners = [&](int a, int b, int c) { return SCorners{hole.GetAt(a), hole.GetAt(b), hole.GetAt(c)}; };
    auto joined = [&](int a, int c) { return borders.IsJoined(hole.GetAt(a), hole.GetAt(c)); };

    const SHoleView& view = filler.View();
    if (view.hasArea) {
        // The corner's angle in space.
        auto sharpness = [&](int a, int b, int c) {
            const CVertex *pa = hole.GetAt(a), *pb = hole.GetAt(b), *pc = hole.GetAt(c);
            const double x[3] = {static_cast<double>(pa->x) - pb->x, static_cast<double>(pa->y) - pb->y,
                                 static_cast<double>(pa->z) - pb->z};
            const double y[3] = {static_cast<double>(pc->x) - pb->x, static_cast<double>(pc->y) - pb->y,
                                 static_cast<double>(pc->z) - pb->z};
            const double cross[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
            return std::atan2(std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]),
                              x[0] * y[0] + x[1] * y[1] + x[2] * y[2]);
        };
        CRingEarCut cut(view.u, view.v, view.straight, view.exact, sharpness,
                        [&](int a, int c) { return joined(a, c); });
        if (cut.IsSimple() && cut.Cut()) {
            std::vector<SCorners> cap;
            for (const auto& t : cut.Triangles()) cap.push_back(corners(t[0], t[1], t[2]));
            if (check.IsSound(border, cap, {}, false)) return cap;
        }
        if (n <= kLongestSlowCut && filler.Fill()) {
            std::vector<SCorners> cap = filler.Triangles();
            if (check.IsSound(border, cap, filler.Flat(), true)) return cap;
        }
    }
    if (n <= kLongestSpaceFill) {
        std::vector<CSpaceHoleFill::SVec> points(static_cast<size_t>(n)), outside(static_cast<size_t>(n), {0, 0, 0});
        for (int i = 0; i < n; ++i) {
            const CVertex* v = hole.GetAt(i);
            points[i] = {v->x, v->y, v->z};
            const CTriangle* beyond =
                borders.Runs(borders.PlaceOf(v), borders.PlaceOf(hole.GetAt((i + 1) % n))).triangle;
            if (beyond == nullptr) continue;
            const CVector3 a = beyond->vertices[0]->GetPosition(), b = beyond->vertices[1]->GetPosition(),
                           c = beyond->vertices[2]->GetPosition();
            const double e1[3] = {static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y,
                                  static_cast<double>(b.z) - a.z};
            const double e2[3] = {static_cast<double>(c.x) - a.x, static_cast<double>(c.y) - a.y,
                                  static_cast<double>(c.z) - a.z};
            outside[i] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        }
        CSpaceHoleFill fill(points, outside, [&](int a, int c) { return joined(a, c); });
        if (fill.Fill()) {
            std::vector<SCorners> cap;
            for (const auto& t : fill.Triangles()) cap.push_back(corners(t[0], t[1], t[2]));
            if (check.IsSound(border, cap, {}, true)) return cap;
        }
        // A short ring has few ways to be filled: each is tried, the least
        // bent first, for one that keeps clear of the model.
        if (n <= kLongestTriedWholly)
            for (const auto& way : fill.AllFills()) {
                std::vector<SCorners> cap;
                for (const auto& t : way) cap.push_back(corners(t[0], t[1], t[2]));
                if (check.IsSound(border, cap, {}, true)) return cap;
            }
    }
    return {};
}

}  // namespace capholes

void CZelkDoc::OnEditCapHoles() {
    // Every triangle counts in pairing edges by place (a hidden face still
    // closes its edges); a border runs only through selected, visible vertices.
    std::vector<CVertex*> vertices(workingState->vertices.begin(), workingState->vertices.end());
    std::vector<CVertex*> starts(selectedVertices.begin(), selectedVertices.end());
    std::vector<const CTriangle*> model;
    std::unordered_set<const CTriangle*> hidden;
    for (const CGroup* group : workingState->groups)
        for (const CTriangle* t : group->triangles) {
            model.push_back(t);
            if (!group->visible || !t->visible) hidden.insert(t);
        }
    CHoleBorders borders(vertices, starts, [](const CVertex* v) { return v->selected && v->visible; }, &model);
    std::vector<std::vector<CVertex*>> loops = borders.Loops(starts);

    std::vector<capholes::SCorners> fill;
    int failed = 0;
    if (!loops.empty()) {
        CCapCheck check(borders, model, std::move(hidden));
        for (const std::vector<CVertex*>& border : loops) {
            borders.FocusOn(border);
            std::vector<capholes::SCorners> cap = capholes::CapHole(border, borders, check);
            if (cap.empty()) {
                // A border that passes a place twice round a face hanging
                // into its hole, where no cap covers it whole: each part
                // it is split into there capped on its own.
                const std::vector<std::vector<CVertex*>> parts = borders.SplitEverywhere(border);
                std::vector<capholes::SCorners> whole;
                for (size_t k = 0; k < parts.size() && parts.size() > 1; ++k) {
                    const std::vector<capholes::SCorners> part = capholes::CapHole(parts[k], borders, check);
                    if (part.empty()) {
                        whole.clear();
                        break;
                    }
                    whole.insert(whole.end(), part.begin(), part.end());
                }
                if (!whole.empty() && check.IsSound(border, whole, {}, true)) cap = std::move(whole);
            }
            if (cap.empty()) {
                // A crack along one line has nothing to cover.
                if (!capholes::LiesAlongOneLine(border)) ++failed;
                continue;
            }
            check.Accept(cap);
            for (const auto& corners : cap) {
                for (int c = 0; c < 3; ++c) borders.Join(corners[c], corners[(c + 1) % 3]);
                fill.push_back(corners);
            }
        }
    }
    if (failed > 0) {
        // A cap that leaves part of a hole open, or folds or passes through
        // the model, is not a cap: change nothing.
        const std::string holes = failed == 1 ? "a hole" : std::to_string(failed) + " holes";
        Host().MessageBox("Could not cap " + holes + ": the model is unchanged", "", EMsgIcon::None, EMsgButtons::Ok);
        return;
    }

    CGroup* cap = GetGroup(CreateGroup("Cap"));
    for (const auto& corners : fill) cap->AddTriangle(new CTriangle(corners[0], corners[1], corners[2]));

    CSmoothingGroup* smoothingGroup = CreateSmoothingGroupEx("Cap", false);
    cap->AddTrianglesToSmoothingGroup(smoothingGroup);
    cap->ComputeFaceNormals();
    AverageSmoothingGroupNormals(smoothingGroup);

    SelectNone();
    cap->SelectAll(true);
    RebuildSelection();
    Host().RefreshPanels(PANEL_GROUPS);
    Host().RedrawViews();
    SaveState("Cap Holes");
}
