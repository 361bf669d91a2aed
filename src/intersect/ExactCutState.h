#pragma once
// The private state of the exact cut (CExactCut::SState): the corners on the
// grid, the edges, triangles and points of both groups, the pairs of
// triangles tested, the crossings taken onto edges in a cut made again, the
// pieces and parts found and the sides they lie on; and the small helpers the
// cut's sources share. Included only by the exact cut's own sources.

#include "intersect/ExactCut.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "intersect/CutTexCoords.h"
#include "intersect/EdgeTable.h"
#include "intersect/ExactPredicates.h"
#include "intersect/PlaceSeams.h"
#include "intersect/WorkingFrame.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/TexCoord.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/FlatPointerMap.h"

// Names the cut's sources share and use unqualified.
namespace exact_cut_detail {

// The grid's step in the working frame: 2^-40, finer than a float holds
// anywhere in the frame but within 2^-9 of the origin, where the snap moves a
// corner by less than 2^-41 (the frame's model is 2 to 4 units large).
inline constexpr double kGridScale = 1099511627776.0;  // 2^40

// Where a point lies against a triangle in the triangle's plane.
enum class ELocation { Outside, Inside, OnEdge, AtCorner };
struct SLocation {
    ELocation where = ELocation::Outside;
    int index = 0;  // the edge (k: corner k to k + 1) or the corner
};

enum EKeyKind : uint64_t { kEdgeTriangle = 1, kEdgeEdge = 2 };
inline uint64_t Key(uint64_t kind, int a, int b) {
    return (kind << 62) | (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 31) | static_cast<uint32_t>(b);
}

// An edge by its two vertices, the lower first.
using SEdgeName = std::pair<const CVertex*, const CVertex*>;
// A crossing of an edge with a triangle.
using SSnap = std::pair<SEdgeName, const CTriangle*>;
// A crossing of two edges, the lower first.
using SPairSnap = std::pair<SEdgeName, SEdgeName>;

// The centroid of three points, exactly.
inline SExactPoint Centroid(const SExactPoint& a, const SExactPoint& b, const SExactPoint& c) {
    a.EnsureExact(), b.EnsureExact(), c.EnsureExact();
    SExactPoint m;
    const mpz_class bc = b.W * c.W, ac = a.W * c.W, ab = a.W * b.W;
    for (int k = 0; k < 3; ++k) m.X[k] = a.X[k] * bc + b.X[k] * ac + c.X[k] * ab;
    m.W = 3 * a.W * bc;
    m.Approximate();
    return m;
}

}  // namespace exact_cut_detail

using namespace exact_cut_detail;

struct CExactCut::SState {
    struct SVertex {
        CVertex* vertex;
        double g[3];  // on the grid
        int parent;   // union of corners of the two groups that are one point
        int point = -1;
        int place = -1;  // PlaceOf in placeGroup, once asked
        const CGroup* placeGroup = nullptr;
    };
    // The first corner met at each place of the grid in each group, in one
    // open-addressed array: every corner of a tested triangle asks it.
    class CPlaceTable {
    public:
        // The corner stored for the place in the group, storing v there
        // where there is none yet.
        int FindOrAdd(const double (&g)[3], const CGroup* group, int v) {
            if ((m_count + 1) * 2 > m_slots.size()) Grow();
            SSlot& slot = m_slots[SlotOf(g, group)];
            if (slot.corner < 0) {
                slot = {{g[0], g[1], g[2]}, group, v};
                ++m_count;
            }
            return slot.corner;
        }

    private:
        struct SSlot {
            double g[3] = {0, 0, 0};
            const CGroup* group = nullptr;
            int corner = -1;
        };
        static uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value + 0.0); }  // -0 as 0
        static size_t Home(const double (&g)[3], const CGroup* group) {
            uint64_t h = reinterpret_cast<uintptr_t>(group) * 0xD6E8FEB86659FD93ull;
            h ^= Bits(g[0]) * 0x9E3779B97F4A7C15ull;
            h ^= Bits(g[1]) * 0xC2B2AE3D27D4EB4Full;
            h ^= Bits(g[2]) * 0x165667B19E3779F9ull;
            return static_cast<size_t>(h ^ (h >> 29));
        }
        size_t SlotOf(const double (&g)[3], const CGroup* group) const {
            const size_t mask = m_slots.size() - 1;
            size_t i = Home(g, group) & mask;
            while (m_slots[i].corner >= 0 && !(m_slots[i].group == group && m_slots[i].g[0] == g[0] &&
                                                m_slots[i].g[1] == g[1] && m_slots[i].g[2] == g[2]))
                i = (i + 1) & mask;
            return i;
        }
        void Grow() {
            std::vector<SSlot> old(std::max<size_t>(64, 2 * m_slots.size()));
            old.swap(m_slots);
            for (const SSlot& slot : old)
                if (slot.corner >= 0) m_slots[SlotOf(slot.g, slot.group)] = slot;
        }
        std::vector<SSlot> m_slots;
        size_t m_count = 0;
    };
    struct SEdge {
        int a, b;
        const CGroup* group;  // of the triangle that listed it first
        std::vector<int> points;  // points on the edge, short of its ends
    };
    struct STriangle {
        CTriangle* triangle;
        int v[3];
        int e[3] = {-1, -1, -1};
        int axis = 2;   // projection plane: the normal's largest component
        int sign = 0;   // of that component: 0 when the triangle has no area
        double normal[3] = {0, 0, 0};
        std::vector<int> interior;
        std::vector<std::pair<int, int>> constraints;
        std::vector<int> constraintOthers;  // the other group's triangle of each constraint
        std::vector<std::array<int, 3>> cuts;  // each constraint's ends (points) and the other triangle
        std::vector<int> partners;  // coplanar triangles of the other group
        // Edges of triangles of its own group lying on it (shells touching
        // face to face), where they pass through its inside: by their ends.
        std::vector<std::pair<int, int>> imprints;
        // Constraints along an edge of the other group's triangle lying in
        // its plane: the constraint, the edge, and the side of the plane that
        // triangle's third corner lies on.
        std::vector<std::array<int, 3>> lying;
        int bounds = -1;  // whether it bounds its group's volume (1, 0), once asked
        bool noted = false;
        bool listed = false;
    };
    struct SPoint {
        SExactPoint p;
        int vertex = -1;  // a corner's point
        // Where written: frame position after rounding, and its model floats.
        double frame[3] = {0, 0, 0};
        float model[3] = {0, 0, 0};
        int final = -1;   // the point that stands for it once rounded
        CVertex* out = nullptr;
        int edge = -1, within = -1;  // an edge's crossing with a triangle's inside
        int otherEdge = -1;          // or with another edge
    };
    struct SPiece {
        int triangle;
        int corners[3];  // final points
        int facing = 0;
        int points[3];   // its corners' points before rounding
        int side = -2;   // 1 inside the other group, 0 outside, -1 not known; -2 not asked yet
        int region = -1; // its part of the triangle between cuts (SPart)
        int boundedSide = -2;  // as side, where the other triangles must bound their group's volume
    };
    // A part of a cut triangle that no cut divides: the exact triangles of
    // its re-triangulation joined by edges that are not cuts, also those
    // that rounding left without area. The whole part lies on one side of
    // the other surface, which crosses the triangle only along cuts.
    struct SPart {
        int triangle;
        size_t first, count;  // its exact triangles in partTriangles
        int side = -2;        // as SPiece::side
        int boundedSide = -2; // as SPiece::boundedSide
        int onOther = -2;     // whether it lies on the other surface (1, 0), once asked
    };

    const CWorkingFrame* frame = nullptr;  // while Compute runs
    // Crossings of an edge with a triangle, lying in slivers a cut could not
    // round: to take onto the triangle's edge they nearly lie on in the next
    // cut (snapped), or onto the end of the edge they nearly lie at
    // (snappedToEnd); those this cut found.
    std::set<SSnap> snapped, snappedToEnd, slivers, sliversAtEnds;
    // The ends those crossings were taken onto, with the triangle: a corner a
    // hair off the triangle's plane. Every edge through it crosses the plane
    // as near it, and is taken onto it as well in the next cut, or the cuts
    // of the triangles around the corner would end some at the corner and
    // some a hair from it, crossing each other.
    std::set<std::pair<const CVertex*, const CTriangle*>> snappedEnds, sliverEnds;
    std::set<SPairSnap> snappedPairs, sliverPairs;  // crossings of two edges, onto an end
    // Corners of one group in a triangle of the other, onto its edge.
    std::set<std::pair<const CVertex*, const CTriangle*>> snappedCorners, sliverCorners;
    // Corners of the two groups a float step apart that a cut made one
    // vertex (JoinNear) or found on places of their own in one triangle's
    // pieces (NoteNearCorners), as (the corner joined, the corner standing for it).
    // A cut made again puts each joined corner on its standing corner's
    // place from the start (joinedNear), so that every test of the cut sees
    // them as one place: a point on an edge through the standing corner is
    // on that edge for both triangles along it.
    std::map<const CVertex*, const CVertex*> joinedNear;
    std::vector<std::pair<const CVertex*, const CVertex*>> nearJoins;
    std::map<const CVertex*, int> joinedPlaces;  // a standing corner's place -> the first vertex there
    std::vector<SVertex> vertices;
    CFlatPointerMap<int> vertexIds;
    CPlaceTable places;  // the first corner at each place of a group
    std::unordered_map<int, std::vector<int>> othersAtPlace;  // the first corner there -> the others met
    std::vector<SEdge> edges;
    CEdgeTable edgeIds;  // (lower place, higher place) -> edge
    std::vector<STriangle> triangles;
    CFlatPointerMap<int> triangleIds;
    std::vector<SPoint> points;
    CEdgeTable keyed;  // Key(kind, a, b) -> point
    std::vector<int> noted;  // triangles in the order first met
    std::vector<int> cut;    // triangles to rebuild, in that order
    std::vector<SPiece> pieces;
    std::vector<SPart> parts;
    std::vector<std::array<int, 3>> partTriangles;  // points before rounding
    std::vector<std::array<int, 3>> cutEdges;  // final points, and the cut triangle the edge runs in
    std::vector<std::array<int, 3>> imprintEdges;  // the same, of edges along imprints only
    std::vector<std::pair<CVertex*, CVector3>> newPositions;
    std::vector<CVertex*> standing;  // model vertices standing for a corner of the other group
    std::vector<const CTriangle*> made;  // the pieces written
    std::vector<size_t> madeFrom;        // the piece each was made from
    SJoinedCorners joined;
    CTurnedShells* turned = nullptr;  // the groups' turned shells, null for none
    // Faces of a group's shells are cut along the edges of other shells of
    // the group lying on them wherever they lie (SetImprintWholeGroups).
    bool imprintWholeGroups = false;
    // The corners of each group asked by place (GroupPlaces).
    std::unordered_map<const CGroup*, std::unordered_map<SCornerPlace, std::vector<CVertex*>, SCornerPlaceHash>>
        groupPlaces;
    // The working state of one cut of ComputeOnce (defined below).
    struct SCutWork;
    // The corner each corner of the cut is written as in the model (defined
    // with Write).
    std::vector<int> WrittenCorners();

    int VertexId(CVertex* v) {
        if (const int* known = vertexIds.Find(v)) return *known;
        const int id = static_cast<int>(vertices.size());
        vertexIds.Insert(v, id);
        const CVertex* place = JoinedPlace(v);
        vertices.push_back({v,
                            {std::nearbyint(static_cast<double>(place->x) * kGridScale),
                             std::nearbyint(static_cast<double>(place->y) * kGridScale),
                             std::nearbyint(static_cast<double>(place->z) * kGridScale)},
                            id});
        // Corners on one joined place are one vertex, whichever is met first.
        const bool joinedTo = place == v && std::any_of(joinedNear.begin(), joinedNear.end(),
                                                         [this, v](const auto& join) { return JoinedPlace(join.second) == v; });
        if (place != v || joinedTo) {
            const auto [at, first] = joinedPlaces.emplace(place, id);
            if (!first && at->second != id) Union(at->second, id);
        }
        return id;
    }
    // The corner whose place v takes: the corner a cut before joined it to
    // (followed while that was joined in turn), else v itself.
    const CVertex* JoinedPlace(const CVertex* v) const {
        for (size_t steps = 0; steps <= joinedNear.size(); ++steps) {
            const auto it = joinedNear.find(v);
            if (it == joinedNear.end()) break;
            v = it->second;
        }
        return v;
    }
    // Joins corners a and b of the two groups, a float step apart, into one
    // vertex, noting it for a cut made again.
    void JoinNear(int a, int b) {
        if (Find(a) == Find(b)) return;
        Union(a, b);
        const int kept = Find(a);
        for (int v : {a, b})
            if (v != kept && !SamePlace(v, kept))
                nearJoins.emplace_back(vertices[static_cast<size_t>(v)].vertex, vertices[static_cast<size_t>(kept)].vertex);
    }
    const double* G(int v) const { return vertices[static_cast<size_t>(v)].g; }
    // Whether two corners lie on one place of the grid (also two vertices
    // of one group, as on a seam left open).
    bool SamePlace(int u, int v) const {
        const double* p = G(u);
        const double* q = G(v);
        return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
    }

    int Find(int v) {
        while (vertices[static_cast<size_t>(v)].parent != v) {
            const int up = vertices[static_cast<size_t>(vertices[static_cast<size_t>(v)].parent)].parent;
            vertices[static_cast<size_t>(v)].parent = up;
            v = up;
        }
        return v;
    }
    void Union(int a, int b) {
        a = Find(a), b = Find(b);
        if (a == b) return;
        // The earlier vertex stands for both.
        if (b < a) std::swap(a, b);
        vertices[static_cast<size_t>(b)].parent = a;
    }
    int VertexPoint(int v) {
        SVertex& s = vertices[static_cast<size_t>(v)];
        if (s.point < 0) {
            s.point = static_cast<int>(points.size());
            SPoint p;
            p.p = SExactPoint::FromGrid(s.g);
            p.vertex = v;
            points.push_back(std::move(p));
        }
        return s.point;
    }
    // The point that stands for p: a corner's point is that of its union.
    int Resolve(int p) {
        const int v = points[static_cast<size_t>(p)].vertex;
        return v < 0 ? p : VertexPoint(Find(v));
    }

    // The first corner of the group met at v's place, which stands for the
    // place in the group's edges.
    int PlaceOf(int v, const CGroup* group) {
        SVertex& s = vertices[static_cast<size_t>(v)];
        if (s.placeGroup == group) return s.place;
        const int place = places.FindOrAdd(s.g, group, v);
        if (place != v) othersAtPlace[place].push_back(v);
        s.place = place, s.placeGroup = group;
        return place;
    }

    // The group's edge between the places of corners a and b: edges of one
    // group that lie on one place (the edge of a face extruded by zero length
    // and that of its copy, the two sides of a seam left open) are one edge,
    // so a point found on one is a point of every triangle along it, as the
    // corners at one place become one vertex.
    int EdgeId(int a, int b, const CGroup* group) {
        a = PlaceOf(a, group), b = PlaceOf(b, group);
        const uint64_t key = (static_cast<uint64_t>(std::min(a, b)) << 32) | static_cast<uint32_t>(std::max(a, b));
        const int known = edgeIds.Find(key);
        if (known >= 0) return known;
        const int id = static_cast<int>(edges.size());
        edgeIds.Set(key, id);
        edges.push_back({std::min(a, b), std::max(a, b), group, {}});
        return id;
    }

    int TriangleId(CTriangle* t) {
        if (const int* known = triangleIds.Find(t)) return *known;
        const int id = static_cast<int>(triangles.size());
        triangleIds.Insert(t, id);
        int v[3], e[3];
        for (int k = 0; k < 3; ++k) v[k] = VertexId(t->vertices[k]);
        for (int k = 0; k < 3; ++k) e[k] = EdgeId(v[k], v[(k + 1) % 3], t->group);
        // Made in place: a triangle holds several lists.
        STriangle& s = triangles.emplace_back();
        s.triangle = t;
        for (int k = 0; k < 3; ++k) s.v[k] = v[k], s.e[k] = e[k];
        const double* a = G(s.v[0]);
        const double* b = G(s.v[1]);
        const double* c = G(s.v[2]);
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        s.normal[0] = u[1] * w[2] - u[2] * w[1];
        s.normal[1] = u[2] * w[0] - u[0] * w[2];
        s.normal[2] = u[0] * w[1] - u[1] * w[0];
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (std::fabs(s.normal[k]) > std::fabs(s.normal[axis])) axis = k;
        s.axis = axis;
        // The sign of that component exactly: the projected orientation.
        s.sign = Orient2DGrid(a, b, c, axis);
        if (s.sign == 0)
            for (int k = 0; k < 3 && s.sign == 0; ++k) {
                s.sign = Orient2DGrid(a, b, c, k);
                if (s.sign != 0) s.axis = k;
            }
        return id;
    }

    const SExactPoint& P(int p) const { return points[static_cast<size_t>(p)].p; }
    SExactPoint Corner(const STriangle& t, int k) const { return SExactPoint::FromGrid(G(t.v[k])); }

    // Where p, a point in t's plane, lies against t (seen along axis).
    SLocation Locate(const SExactPoint& p, const STriangle& t, int axis) {
        const double* c[3] = {G(t.v[0]), G(t.v[1]), G(t.v[2])};
        const int sign = axis == t.axis ? t.sign : Orient2DGrid(c[0], c[1], c[2], axis);
        int o[3];
        int zeros = 0;
        for (int k = 0; k < 3; ++k) {
            o[k] = sign * Orient2DGrid(c[k], c[(k + 1) % 3], p, axis);
            if (o[k] < 0) return {};
            zeros += o[k] == 0;
        }
        if (zeros == 0) return {ELocation::Inside, 0};
        if (zeros == 1) return {ELocation::OnEdge, o[0] == 0 ? 0 : o[1] == 0 ? 1 : 2};
        // Two edges through p meet at their shared corner.
        if (o[0] == 0 && o[1] == 0) return {ELocation::AtCorner, 1};
        if (o[1] == 0 && o[2] == 0) return {ELocation::AtCorner, 2};
        return {ELocation::AtCorner, 0};
    }

    // Whether the piece (local corners c) lies behind the other group's
    // triangles along the cuts its edges follow (1), in front of them (0):
    // decided exactly from its corner off the cut; -1 when it follows none
    // or they disagree. An edge that follows the cuts of two triangles
    // meeting along it lies on the other surface's edge, where one can be
    // in front and the other behind: inside is behind both where that edge
    // is convex, behind either where it is reflex. Given bounds, only
    // triangles that bound their group's volume tell: behind or in front of
    // a shell nested in another of its group, a piece may lie inside either
    // way (the winding number is above zero on both sides), so -1. Behind a
    // triangle of a turned shell is in front of it.
    int ExactSide(const STriangle& t, const int (&c)[3], const CBoundsVolume* bounds) {
        int side = -1;
        for (int k = 0; k < 3; ++k) {
            const SExactPoint& pu = P(c[k]);
            const SExactPoint& pv = P(c[(k + 1) % 3]);
            const SExactPoint& off = P(c[(k + 2) % 3]);
            // The other group's triangles whose cuts the edge follows (the
            // first two) and the off corner's side of each.
            int across[2] = {-1, -1}, sides[2] = {-1, -1};
            int distinct = 0;
            bool agree = true;
            for (const auto& cut : t.cuts) {
                const SExactPoint& pa = P(cut[0]);
                const SExactPoint& pb = P(cut[1]);
                if (Orient2D(pa, pb, pu, t.axis) != 0 || Orient2D(pa, pb, pv, t.axis) != 0) continue;
                // An edge on the cut's line beyond its ends runs past the
                // other triangle, where its plane tells nothing of the side.
                if (!WithinSegment(pa, pb, pu) || !WithinSegment(pa, pb, pv)) continue;
                if (cut[2] == across[0] || cut[2] == across[1]) continue;
                if (bounds != nullptr && !Bounds(cut[2], *bounds)) return -1;
                const int sign = PlaneSide(triangles[static_cast<size_t>(cut[2])], off) * TurnSign(cut[2]);
                if (sign == 0) return -1;
                const int here = sign < 0 ? 1 : 0;
                agree = agree && (distinct == 0 || here == sides[0]);
                if (distinct < 2) across[distinct] = cut[2], sides[distinct] = here;
                ++distinct;
            }
            if (distinct == 0) continue;
            int here = sides[0];
            if (!agree) {
                if (distinct != 2) return -1;
                const int convex = ConvexAlongSharedEdge(across[0], across[1]);
                if (convex < 0) return -1;
                here = convex == 1 ? 0 : 1;
            }
            if (side >= 0 && side != here) return -1;
            side = here;
        }
        return side;
    }
    // A piece's side: from a cut its edge lies on, or else from another
    // exact triangle of its part that has one (a sliver between a cut and
    // the piece, which rounding took away, leaves the piece no edge on the
    // cut). Triangles of one part that disagree tell nothing. bounds as
    // ExactSide's.
    int PieceSide(SPiece& piece, const CBoundsVolume* bounds = nullptr) {
        int& pieceSide = bounds != nullptr ? piece.boundedSide : piece.side;
        if (pieceSide != -2) return pieceSide;
        const STriangle& t = triangles[static_cast<size_t>(piece.triangle)];
        pieceSide = ExactSide(t, piece.points, bounds);
        if (pieceSide >= 0 || piece.region < 0) return pieceSide;
        SPart& part = parts[static_cast<size_t>(piece.region)];
        int& partSide = bounds != nullptr ? part.boundedSide : part.side;
        if (partSide == -2) {
            partSide = -1;
            for (size_t i = part.first; i < part.first + part.count; ++i) {
                const int side = ExactSide(t, {partTriangles[i][0], partTriangles[i][1], partTriangles[i][2]}, bounds);
                if (side < 0) continue;
                if (partSide >= 0 && partSide != side) {
                    partSide = -1;
                    break;
                }
                partSide = side;
            }
        }
        pieceSide = partSide;
        return pieceSide;
    }
    // Whether the part lies on the other group's surface as far as the
    // model's floats tell: every point of it off the plane of one triangle
    // of the other group by no more than rounding the two may leave between
    // them (RoundingOff), and each as near some triangle of it (a plane runs
    // on past its triangle). The triangles asked are those of the other
    // group that met the part's triangle, and those of their group around
    // their corners (a face the part lies on a hair behind, without crossing
    // it, meets one that crosses the part). Never where no frame is known.
    bool PartNearOtherSurface(int partIndex) {
        if (frame == nullptr) return false;
        const SPart& part = parts[static_cast<size_t>(partIndex)];
        const STriangle& t = triangles[static_cast<size_t>(part.triangle)];
        std::vector<int> met(t.constraintOthers.begin(), t.constraintOthers.end());
        std::sort(met.begin(), met.end());
        met.erase(std::unique(met.begin(), met.end()), met.end());
        // The triangles of the model (those of the other group around each
        // one asked too), with their corners on the grid.
        std::vector<const CTriangle*> asked;
        std::unordered_set<const CTriangle*> known;
        std::vector<std::array<std::array<double, 3>, 3>> corners;
        auto ask = [&](const CTriangle* o) {
            auto add = [&](const CTriangle* n) {
                if (!known.insert(n).second) return;
                asked.push_back(n);
                corners.emplace_back();
                for (int k = 0; k < 3; ++k) {
                    const CVertex* v = n->vertices[k];
                    corners.back()[static_cast<size_t>(k)] = {static_cast<double>(v->x) * kGridScale,
                                                              static_cast<double>(v->y) * kGridScale,
                                                              static_cast<double>(v->z) * kGridScale};
                }
            };
            add(o);
            for (const CVertex* corner : o->vertices)
                for (const CTriangle* n : corner->triangles)
                    if (n->group == o->group) add(n);
        };
        for (const int other : met) ask(triangles[static_cast<size_t>(other)].triangle);
        std::vector<int> points;
        for (size_t i = part.first; i < part.first + part.count; ++i)
            for (const int p : partTriangles[i])
                if (std::find(points.begin(), points.end(), p) == points.end()) points.push_back(p);
        auto at = [&](int p) { return std::array<double, 3>{P(p).x[0], P(p).x[1], P(p).x[2]}; };
        bool onOnePlane = false;
        for (size_t c = 0; c < asked.size() && !onOnePlane; ++c) {
            onOnePlane = true;
            for (const int p : points) {
                const std::array<double, 3> x = at(p);
                onOnePlane = onOnePlane && PlaneDistance(corners[c], x) <= RoundingOff(corners[c], x, true);
                if (!onOnePlane) break;
            }
        }
        if (!onOnePlane) return false;
        auto near = [&](int p) {
            const std::array<double, 3> x = at(p);
            for (size_t c = 0; c < asked.size(); ++c)
                if (TriangleDistance(corners[c], x) <= RoundingOff(corners[c], x, false)) return true;
            return false;
        };
        for (const int p : points) {
            if (near(p)) continue;
            // A point that only touches a triangle of the other group (a
            // corner of the part's triangle a hair off its plane) is one of
            // its points: that triangle and those around it are asked too.
            if (!holdersListed) ListHolders();
            const auto held = holders.find(Resolve(p));
            if (held != holders.end())
                for (const int y : held->second)
                    if (triangles[static_cast<size_t>(y)].triangle->group != t.triangle->group)
                        ask(triangles[static_cast<size_t>(y)].triangle);
            if (!near(p)) return false;
        }
        return true;
    }
    // The gap between the model's floats along axis k at grid value g, the
    // wider either way, on the grid.
    double StepAt(int k, double g) const {
        const float model = frame->ToModel(k, g / kGridScale);
        const double here = frame->FrameOf(k, model);
        const double up = frame->FrameOf(k, std::nextafter(model, std::numeric_limits<float>::infinity()));
        const double down = frame->FrameOf(k, std::nextafter(model, -std::numeric_limits<float>::infinity()));
        return std::max(std::fabs(up - here), std::fabs(here - down)) * kGridScale;
    }
    // How far rounding to the model's floats may leave point x off the
    // triangle (corners t) that it lies on, exactly placed: x by half a gap
    // along each axis, and the triangle's plane by as much where its corners
    // were rounded along an axis (not along one they share, as the corners
    // of a face square to the axes do). Across the plane (acrossPlane), each
    // axis counts by the part of the plane's normal along it.
    double RoundingOff(const std::array<std::array<double, 3>, 3>& t, const std::array<double, 3>& x,
                       bool acrossPlane) const {
        double unit[3] = {1, 1, 1};
        if (acrossPlane) {
            const double u[3] = {t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
            const double w[3] = {t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
            const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (!(length > 0)) return 0;
            for (int k = 0; k < 3; ++k) unit[k] = std::fabs(n[k]) / length;
        }
        double off = 0;
        for (int k = 0; k < 3; ++k) {
            double plane = 0;
            if (t[0][static_cast<size_t>(k)] != t[1][static_cast<size_t>(k)] ||
                t[0][static_cast<size_t>(k)] != t[2][static_cast<size_t>(k)])
                for (const auto& corner : t) plane = std::max(plane, StepAt(k, corner[static_cast<size_t>(k)]));
            off += unit[k] * (StepAt(k, x[static_cast<size_t>(k)]) + plane) / 2;
        }
        return off;
    }
    // The triangles that hold each point (inside or on an edge), once asked.
    std::unordered_map<int, std::vector<int>> holders;
    bool holdersListed = false;
    void ListHolders() {
        holdersListed = true;
        for (size_t y = 0; y < triangles.size(); ++y) {
            const STriangle& t = triangles[y];
            for (const int p : t.interior) holders[Resolve(p)].push_back(static_cast<int>(y));
            for (const int e : t.e)
                if (e >= 0)
                    for (const int p : edges[static_cast<size_t>(e)].points) holders[Resolve(p)].push_back(static_cast<int>(y));
        }
    }
    // The distance of x from the plane of the triangle (a, b, c); infinite
    // where it has no area.
    static double PlaneDistance(const std::array<std::array<double, 3>, 3>& t, const std::array<double, 3>& x) {
        const auto& [a, b, c] = t;
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(length > 0)) return std::numeric_limits<double>::infinity();
        return std::fabs(n[0] * (x[0] - a[0]) + n[1] * (x[1] - a[1]) + n[2] * (x[2] - a[2])) / length;
    }
    // The distance of x from the triangle (a, b, c): from its plane where x
    // lies over its inside, else from the nearest of its edges.
    static double TriangleDistance(const std::array<std::array<double, 3>, 3>& t, const std::array<double, 3>& x) {
        auto sub = [](const std::array<double, 3>& p, const std::array<double, 3>& q) {
            return std::array<double, 3>{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
        };
        auto dot = [](const std::array<double, 3>& p, const std::array<double, 3>& q) {
            return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
        };
        auto crossOf = [](const std::array<double, 3>& p, const std::array<double, 3>& q) {
            return std::array<double, 3>{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
        };
        const std::array<double, 3> n = crossOf(sub(t[1], t[0]), sub(t[2], t[0]));
        bool over = dot(n, n) > 0;
        for (int k = 0; k < 3 && over; ++k)
            over = dot(crossOf(sub(t[static_cast<size_t>((k + 1) % 3)], t[static_cast<size_t>(k)]),
                               sub(x, t[static_cast<size_t>(k)])),
                       n) >= 0;
        if (over) return PlaneDistance(t, x);
        double best = std::numeric_limits<double>::infinity();
        for (int k = 0; k < 3; ++k) {
            const std::array<double, 3>& a = t[static_cast<size_t>(k)];
            const std::array<double, 3> e = sub(t[static_cast<size_t>((k + 1) % 3)], a);
            const double ee = dot(e, e);
            const double along = ee > 0 ? std::clamp(dot(sub(x, a), e) / ee, 0.0, 1.0) : 0.0;
            const std::array<double, 3> d = {x[0] - a[0] - along * e[0], x[1] - a[1] - along * e[1], x[2] - a[2] - along * e[2]};
            best = std::min(best, std::sqrt(dot(d, d)));
        }
        return best;
    }
    // Whether triangle y of the other group bounds its group's volume, asked once.
    bool Bounds(int yi, const CBoundsVolume& bounds) {
        STriangle& y = triangles[static_cast<size_t>(yi)];
        if (y.bounds < 0) y.bounds = bounds(y.triangle) ? 1 : 0;
        return y.bounds == 1;
    }
    // Whether triangles y and z of one group, sharing an edge that each
    // uses the other way round, meet there convexly (z's third corner lies
    // behind y's plane: 1) or reflexly (in front: 0); -1 when they share no
    // such edge or lie in one plane.
    int ConvexAlongSharedEdge(int yi, int zi) {
        const STriangle& y = triangles[static_cast<size_t>(yi)];
        const STriangle& z = triangles[static_cast<size_t>(zi)];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // y's edge i (corner i to i + 1) is z's edge j the other way round.
                if (!SamePlace(y.v[i], z.v[(j + 1) % 3]) || !SamePlace(y.v[(i + 1) % 3], z.v[j])) continue;
                const int sign = PlaneSide(y, Corner(z, (j + 2) % 3)) * TurnSign(yi);
                return sign == 0 ? -1 : sign < 0 ? 1 : 0;
            }
        return -1;
    }
    // Whether p, a point on the line through a and b, lies between them (or at one).
    static bool WithinSegment(const SExactPoint& a, const SExactPoint& b, const SExactPoint& p) {
        for (int axis = 0; axis < 3; ++axis) {
            const int direction = CompareAlong(b, a, axis);
            if (direction != 0)
                return CompareAlong(p, a, axis) != -direction && CompareAlong(b, p, axis) != -direction;
        }
        return SamePoint(a, p);
    }
    // -1 where triangle ti lies in a turned shell (its volume lies in front of it), else 1.
    int TurnSign(int ti) const {
        return turned != nullptr ? turned->Sign(triangles[static_cast<size_t>(ti)].triangle) : 1;
    }
    // The sign of the point against the plane of y (positive on its normal's side).
    int PlaneSide(const STriangle& y, const SExactPoint& p) {
        mpz_class n[3];
        ExactNormal(G(y.v[0]), G(y.v[1]), G(y.v[2]), n);
        p.EnsureExact();
        const double* a = G(y.v[0]);
        mpz_class sum = 0;
        for (int k = 0; k < 3; ++k) sum += n[k] * (p.X[k] - p.W * mpz_class(a[k]));
        return sgn(sum);
    }

    // The edge of t (k: corner k to k + 1) whose line p lies within the
    // reach of rounding (SquaredReach), the nearest such; -1 for none, or
    // when no frame is known.
    int NearEdge(const SExactPoint& p, const STriangle& t) const {
        if (frame == nullptr) return -1;
        int nearest = -1;
        double best = SquaredReach(p);
        for (int k = 0; k < 3; ++k) {
            const double* a = G(t.v[k]);
            const double* b = G(t.v[(k + 1) % 3]);
            const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double q[3] = {p.x[0] - a[0], p.x[1] - a[1], p.x[2] - a[2]};
            const double c[3] = {q[1] * d[2] - q[2] * d[1], q[2] * d[0] - q[0] * d[2], q[0] * d[1] - q[1] * d[0]};
            const double squared = (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (squared < best) best = squared, nearest = k;
        }
        return nearest;
    }

    // The square of the reach of rounding round p, on the grid: two
    // diagonals of the float cell round it (a point is rounded within one,
    // and re-rounded to a neighbouring float where a piece turns over).
    double SquaredReach(const SExactPoint& p) const {
        double reach = 0;
        for (int k = 0; k < 3; ++k) {
            const float model = frame->ToModel(k, p.x[k] / kGridScale);
            const double step = std::fabs(frame->FrameOf(k, std::nextafter(model, std::numeric_limits<float>::infinity())) -
                                          frame->FrameOf(k, model)) * kGridScale;
            reach += step * step;
        }
        return 4 * reach;
    }
    // Whether this cut takes crossings onto edges or ends.
    bool Snapping() const {
        return !snapped.empty() || !snappedToEnd.empty() || !snappedPairs.empty() || !snappedCorners.empty();
    }
    // Whether q lies within the reach of rounding round p.
    bool Near(const SExactPoint& p, const SExactPoint& q) const {
        if (frame == nullptr) return false;
        const double d[3] = {p.x[0] - q.x[0], p.x[1] - q.x[1], p.x[2] - q.x[2]};
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < SquaredReach(p);
    }
    // The end of edge e that p lies within the reach of rounding of, the
    // nearer; -1 for none, or when no frame is known.
    int NearEnd(const SExactPoint& p, int e) const {
        if (frame == nullptr) return -1;
        int nearest = -1;
        double best = SquaredReach(p);
        for (int v : {edges[static_cast<size_t>(e)].a, edges[static_cast<size_t>(e)].b}) {
            const double* g = G(v);
            const double d[3] = {p.x[0] - g[0], p.x[1] - g[1], p.x[2] - g[2]};
            const double squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (squared < best) best = squared, nearest = v;
        }
        return nearest;
    }

    // The corner of t that p lies within the reach of rounding of, the
    // nearest; -1 for none, or when no frame is known.
    int NearCorner(const SExactPoint& p, const STriangle& t) const {
        if (frame == nullptr) return -1;
        int nearest = -1;
        double best = SquaredReach(p);
        for (int v : t.v) {
            const double* g = G(v);
            const double d[3] = {p.x[0] - g[0], p.x[1] - g[1], p.x[2] - g[2]};
            const double squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (squared < best) best = squared, nearest = v;
        }
        return nearest;
    }

    // Edge e as the model names it: its two vertices, the lower first (the
    // same in a second cut, where the edges are numbered anew).
    SEdgeName EdgeName(int e) const {
        const CVertex* a = vertices[static_cast<size_t>(edges[static_cast<size_t>(e)].a)].vertex;
        const CVertex* b = vertices[static_cast<size_t>(edges[static_cast<size_t>(e)].b)].vertex;
        return {std::min(a, b, std::less<>()), std::max(a, b, std::less<>())};
    }
    // The crossing of edge e with triangle t as the model names it.
    SSnap SnapOf(int e, int t) const { return {EdgeName(e), triangles[static_cast<size_t>(t)].triangle}; }
    bool IsSnapped(const std::set<SSnap>& set, int e, int t) const { return !set.empty() && set.count(SnapOf(e, t)) > 0; }
    // The crossing of edges e and f as the model names it (either way round).
    SPairSnap PairSnapOf(int e, int f) const { return std::minmax(EdgeName(e), EdgeName(f)); }
    // The corner of a triangle, a or b (the ends of one of its edges), at the
    // place of end (an end of that edge, the first corner of the group met
    // at its place, which may be another shell's); -1 for none.
    int OwnCorner(int end, int a, int b) const {
        if (end < 0) return -1;
        return SamePlace(end, a) ? a : SamePlace(end, b) ? b : end;
    }
    // Whether an end of edge e was taken onto triangle t by a crossing of another edge through it.
    bool EndSnapped(int e, int t) const {
        if (snappedEnds.empty()) return false;
        const CTriangle* triangle = triangles[static_cast<size_t>(t)].triangle;
        for (const int end : {edges[static_cast<size_t>(e)].a, edges[static_cast<size_t>(e)].b})
            if (snappedEnds.count({vertices[static_cast<size_t>(end)].vertex, triangle}) > 0) return true;
        return false;
    }
    bool IsSnappedPair(int e, int f) const { return !snappedPairs.empty() && snappedPairs.count(PairSnapOf(e, f)) > 0; }

    // Of the points of triangle ti, once placed: a corner of the other group
    // (or a cut point placed on such a corner) that lies within the reach of
    // rounding of one of ti's corners, yet on a place of its own. The two
    // would be written as two vertices a float step apart, the one in some
    // triangles, the other in the rest, and the inside and outside would not
    // close around them: a cut made again joins them into one vertex from
    // the start (nearJoins), the earlier standing for both, as in Union.
    void NoteNearCorners(int ti, const std::vector<int>& of) {
        const STriangle& t = triangles[static_cast<size_t>(ti)];
        for (int p : of) {
            const int f = points[static_cast<size_t>(p)].final;
            const SPoint& point = points[static_cast<size_t>(f >= 0 ? f : p)];
            const int v = point.vertex;
            if (v < 0 || v == Find(t.v[0]) || v == Find(t.v[1]) || v == Find(t.v[2])) continue;
            const int corner = NearCorner(point.p, t);
            if (corner < 0 || Find(corner) == Find(v) || SamePlace(corner, v)) continue;
            const int kept = std::min(Find(v), Find(corner)), gone = std::max(Find(v), Find(corner));
            const std::pair<const CVertex*, const CVertex*> join(vertices[static_cast<size_t>(gone)].vertex,
                                                                 vertices[static_cast<size_t>(kept)].vertex);
            if (std::find(nearJoins.begin(), nearJoins.end(), join) == nearJoins.end()) nearJoins.push_back(join);
        }
    }
    // Of the points of triangle ti (those of its pieces): the corners of the
    // other group in it and its crossings that lie within the reach of
    // rounding of one of its edges, and the
    // crossings of its edges, or of the other group's edges with it, or of
    // two edges, that lie that near an end of an edge (a corner a hair off
    // the other's plane, whose faces cross it a hair from their common
    // edge). A second cut takes them onto that edge or that end, all of them
    // at once (the cut between them runs along the edge, or only at an end).
    void NoteNearPoints(int ti, const std::vector<int>& of) {
        const STriangle& t = triangles[static_cast<size_t>(ti)];
        for (int p : of) {
            const SPoint& point = points[static_cast<size_t>(p)];
            if (point.vertex >= 0) {
                const int v = point.vertex;
                if (v != Find(t.v[0]) && v != Find(t.v[1]) && v != Find(t.v[2]) && NearEdge(point.p, t) >= 0)
                    sliverCorners.insert({vertices[static_cast<size_t>(v)].vertex, t.triangle});
                continue;
            }
            if (point.otherEdge >= 0) {
                if (NearEnd(point.p, point.edge) >= 0 || NearEnd(point.p, point.otherEdge) >= 0)
                    sliverPairs.insert(PairSnapOf(point.edge, point.otherEdge));
                continue;
            }
            if (point.within < 0) continue;
            const bool ownEdge = point.edge == t.e[0] || point.edge == t.e[1] || point.edge == t.e[2];
            // At an end first: that end may lie on the edge.
            const int end = ownEdge || point.within == ti ? NearEnd(point.p, point.edge) : -1;
            if (end >= 0) {
                sliversAtEnds.insert(SnapOf(point.edge, point.within));
                sliverEnds.insert({vertices[static_cast<size_t>(end)].vertex,
                                   triangles[static_cast<size_t>(point.within)].triangle});
            }
            // Onto the edge too: where the end lies a hair outside t, the
            // crossing stays, and then goes onto t's edge.
            if (point.within == ti && NearEdge(point.p, t) >= 0) slivers.insert(SnapOf(point.edge, ti));
        }
    }

    void Note(int t) {
        STriangle& s = triangles[static_cast<size_t>(t)];
        if (!s.noted) {
            s.noted = true;
            noted.push_back(t);
        }
    }

    // The point of the key, made from the crossing when it is new.
    int KeyedPoint(uint64_t key, SExactPoint& crossing) {
        const int known = keyed.Find(key);
        if (known >= 0) return known;
        const int id = static_cast<int>(points.size());
        keyed.Set(key, id);
        SPoint p;
        p.p = std::move(crossing);
        points.push_back(std::move(p));
        return id;
    }

    // The crossing of edge (a, b) with the plane of t.
    SExactPoint EdgeTrianglePoint(int a, int b, const STriangle& t) {
        return LineTrianglePoint(G(a), G(b), G(t.v[0]), G(t.v[1]), G(t.v[2]));
    }

    // Corner u of a triangle, in y's plane, recorded against y where it
    // lies in y; -1 when it lies outside y.
    int RecordCorner(int u, STriangle& y, int axis) {
        const int point = VertexPoint(u);
        const SLocation at = Locate(P(point), y, axis);
        switch (at.where) {
            case ELocation::Outside: return -1;
            case ELocation::Inside: {
                // A corner that a cut before left a float step from one of
                // y's edges is taken onto that edge.
                const int near = snappedCorners.empty() || snappedCorners.count({vertices[static_cast<size_t>(u)].vertex,
                                                                                 y.triangle}) == 0
                                     ? -1
                                     : NearEdge(P(point), y);
                if (near >= 0) edges[static_cast<size_t>(y.e[near])].points.push_back(point);
                else y.interior.push_back(point);
                break;
            }
            case ELocation::OnEdge: edges[static_cast<size_t>(y.e[at.index])].points.push_back(point); break;
            case ELocation::AtCorner: Union(u, y.v[at.index]); break;
        }
        return point;
    }

    // A point of x's boundary in y's plane, found at x's corner k (edge < 0)
    // or on x's edge k, recorded against y where it lies in y; -1 when it
    // lies outside y. xFirst: x belongs to the first group.
    int RecordBoundaryPoint(int xi, int yi, int k, bool onEdge, bool xFirst, int axis) {
        STriangle& x = triangles[static_cast<size_t>(xi)];
        STriangle& y = triangles[static_cast<size_t>(yi)];
        if (!onEdge) return RecordCorner(x.v[k], y, axis);
        const int ex = x.e[k];
        const int a = x.v[k], b = x.v[(k + 1) % 3];
        // The edge's ends lie either side of y's plane. Seen along the edge,
        // each of y's edges turns one way or the other (or meets it, 0); the
        // orientation's sign is that of where the edge meets the plane against
        // that edge of y, all taken the same way round. So turns both ways
        // put the meeting point outside y: known without making it.
        bool turnsLeft = false, turnsRight = false;
        for (int j = 0; j < 3; ++j) {
            const int turn = Orient3D(G(a), G(b), G(y.v[j]), G(y.v[(j + 1) % 3]));
            turnsLeft = turnsLeft || turn > 0;
            turnsRight = turnsRight || turn < 0;
        }
        if (turnsLeft && turnsRight) return -1;
        SExactPoint crossing = EdgeTrianglePoint(a, b, y);
        const SLocation at = Locate(crossing, y, axis);
        int point = -1;
        switch (at.where) {
            case ELocation::Outside: return -1;
            case ELocation::Inside: {
                // A crossing that a cut before left a float step from an end
                // of the edge is taken as that end (on y's plane by as much).
                // Where that end lies outside y (a hair past its edge), the
                // crossing stays: the cut keeps its point in y.
                if (IsSnapped(snappedToEnd, ex, yi) || EndSnapped(ex, yi)) {
                    const int end = OwnCorner(NearEnd(crossing, ex), a, b);
                    // Near a corner of y too: that corner and the end (of
                    // the two groups, a float step apart) are one vertex,
                    // and the crossing is it.
                    const int yCorner = end >= 0 ? NearCorner(crossing, y) : -1;
                    if (yCorner >= 0) {
                        JoinNear(end, yCorner);
                        return VertexPoint(end);
                    }
                    const int corner = end >= 0 ? RecordCorner(end, y, axis) : -1;
                    if (corner >= 0) return corner;
                }
                point = KeyedPoint(Key(kEdgeTriangle, ex, yi), crossing);
                points[static_cast<size_t>(point)].edge = ex;
                points[static_cast<size_t>(point)].within = yi;
                // A crossing that a first cut left in a sliver too narrow to
                // round is taken onto the edge of y it nearly lies on (and so
                // into the triangle beyond it).
                const int near = IsSnapped(snapped, ex, yi) ? NearEdge(P(point), y) : -1;
                if (near >= 0) edges[static_cast<size_t>(y.e[near])].points.push_back(point);
                else y.interior.push_back(point);
                break;
            }
            case ELocation::OnEdge: {
                const int ey = y.e[at.index];
                // A crossing of two edges that a cut before left a float step
                // from an end of one of them is taken as that end.
                if (IsSnappedPair(ex, ey)) {
                    const int endX = OwnCorner(NearEnd(crossing, ex), a, b);
                    const int endY = OwnCorner(NearEnd(crossing, ey), y.v[at.index], y.v[(at.index + 1) % 3]);
                    if (endY >= 0) {
                        // Near an end of each edge: those two corners (of
                        // the two groups, a float step apart) are one
                        // vertex, whichever way round the edges are met.
                        if (endX >= 0) JoinNear(endX, endY);
                        point = VertexPoint(endY);
                        break;
                    }
                    const int corner = endX >= 0 ? RecordCorner(endX, y, axis) : -1;
                    if (corner >= 0) return corner;
                }
                // The edge-edge point of the first group's edge and the second's.
                point = KeyedPoint(Key(kEdgeEdge, xFirst ? ex : ey, xFirst ? ey : ex), crossing);
                points[static_cast<size_t>(point)].edge = ex;
                points[static_cast<size_t>(point)].otherEdge = ey;
                edges[static_cast<size_t>(ey)].points.push_back(point);
                break;
            }
            case ELocation::AtCorner: point = VertexPoint(y.v[at.index]); break;
        }
        edges[static_cast<size_t>(ex)].points.push_back(point);
        return point;
    }

    // Tests each pair of selected triangles of the two groups whose boxes
    // meet, numbering the triangles as they come.
    void TestCandidatePairs(const CSelectedByGroup& selected) {
        // Each selected triangle's number by its place in the selection, once
        // known: the pairs name their triangles by place, and most triangles
        // come in many pairs.
        std::vector<std::vector<int>> idAt(selected.size());
        auto id = [&](size_t group, int i) {
            std::vector<int>& ids = idAt[group];
            if (ids.empty()) ids.assign(selected[group].triangles.size(), -1);
            int& known = ids[static_cast<size_t>(i)];
            if (known < 0) known = TriangleId(selected[group].triangles[static_cast<size_t>(i)]);
            return known;
        };
        ForEachCandidatePairAt(selected, [&](size_t a, int i, size_t b, int j) {
            const int i1 = id(a, i);
            const int i2 = id(b, j);
            TestPair(i1, i2);
        });
    }

    // t1 of the first group, t2 of the second.
    void TestPair(int i1, int i2) {
        const STriangle& t1 = triangles[static_cast<size_t>(i1)];
        const STriangle& t2 = triangles[static_cast<size_t>(i2)];
        if (t1.sign == 0 || t2.sign == 0) return;
        int s1[3], s2[3];
        const SPlaneSides plane2 = PlaneSides(G(t2.v[0]), G(t2.v[1]), G(t2.v[2]));
        for (int k = 0; k < 3; ++k) s1[k] = Orient3D(plane2, G(t1.v[k]));
        if (s1[0] == s1[1] && s1[1] == s1[2] && s1[0] != 0) return;
        const SPlaneSides plane1 = PlaneSides(G(t1.v[0]), G(t1.v[1]), G(t1.v[2]));
        for (int k = 0; k < 3; ++k) s2[k] = Orient3D(plane1, G(t2.v[k]));
        if (s2[0] == s2[1] && s2[1] == s2[2] && s2[0] != 0) return;
        if (s1[0] == 0 && s1[1] == 0 && s1[2] == 0) {
            TestCoplanarPair(i1, i2);
            return;
        }
        // Each triangle's stretch of the common line ends at its corners on
        // the other's plane and its edges through it; the stretches' overlap
        // ends at those of their ends that lie in the other triangle.
        // At most one point per corner or edge of either triangle.
        int found[6];
        int foundCount = 0;
        auto addDistinct = [&](int point) {
            point = Resolve(point);
            for (int f = 0; f < foundCount; ++f)
                if (Resolve(found[f]) == point) return;
            found[foundCount++] = point;
        };
        auto boundary = [&](int xi, int yi, const int* s, bool xFirst) {
            const int axis = triangles[static_cast<size_t>(yi)].axis;
            for (int k = 0; k < 3; ++k) {
                if (s[k] == 0) {
                    const int p = RecordBoundaryPoint(xi, yi, k, false, xFirst, axis);
                    if (p >= 0) addDistinct(p);
                }
                if (s[k] * s[(k + 1) % 3] < 0) {
                    const int p = RecordBoundaryPoint(xi, yi, k, true, xFirst, axis);
                    if (p >= 0) addDistinct(p);
                }
            }
        };
        boundary(i1, i2, s1, true);
        boundary(i2, i1, s2, false);
        if (foundCount == 0) return;
        Note(i2);
        Note(i1);
        if (foundCount >= 2) {
            triangles[static_cast<size_t>(i1)].constraints.emplace_back(found[0], found[1]);
            triangles[static_cast<size_t>(i1)].constraintOthers.push_back(i2);
            triangles[static_cast<size_t>(i2)].constraints.emplace_back(found[0], found[1]);
            triangles[static_cast<size_t>(i2)].constraintOthers.push_back(i1);
            // A triangle resting on the other along an edge: the cut is that edge.
            NoteLying(i1, i2, s2);
            NoteLying(i2, i1, s1);
        }
    }
    // Where y (its corners' sides of x's plane) has an edge in x's plane and
    // its third corner off it, x's last constraint lies along that edge.
    void NoteLying(int xi, int yi, const int (&side)[3]) {
        STriangle& x = triangles[static_cast<size_t>(xi)];
        const STriangle& y = triangles[static_cast<size_t>(yi)];
        for (int k = 0; k < 3; ++k)
            if (side[k] == 0 && side[(k + 1) % 3] == 0 && side[(k + 2) % 3] != 0)
                x.lying.push_back({static_cast<int>(x.constraints.size()) - 1, y.e[k], side[(k + 2) % 3]});
    }

    // Two triangles of one plane give no cut; each is the other's partner,
    // against which its pieces are sorted by their facing.
    void TestCoplanarPair(int i1, int i2) {
        triangles[static_cast<size_t>(i1)].partners.push_back(i2);
        triangles[static_cast<size_t>(i2)].partners.push_back(i1);
    }

    // Triangles of one group that lie on each other (shells of the group
    // touching face to face) are cut by the other group along one line; the
    // points each found on it (and on its edges) lie in the other too, which
    // takes them as points of its own: the pieces of both then meet at the
    // same vertices along the cut, and the inside and outside close there.
    // Only the triangles met are asked, grouped by their exact plane; every
    // triangle of the selected groups where imprintWholeGroups (whole): the
    // faces of shells lying on each other or crossing inside the other
    // group, where it does not meet them, are cut along each other there too.
    void SharePointsOfTouchingFaces(const CSelectedByGroup* whole = nullptr) {
        std::map<std::pair<const CGroup*, std::string>, std::vector<int>> byPlane;
        std::vector<int> asked(noted.begin(), noted.end());
        if (whole != nullptr) {
            // Only a group's triangles within the bounds of another group can
            // lie inside it.
            std::vector<SBox> bounds(whole->size());
            for (size_t g = 0; g < whole->size(); ++g) {
                const std::vector<SBox>& boxes = (*whole)[g].boxes;
                if (boxes.empty()) continue;
                bounds[g] = boxes.front();
                for (const SBox& box : boxes) GrowBounds(bounds[g], box);
            }
            std::unordered_set<int> known(asked.begin(), asked.end());
            for (size_t g = 0; g < whole->size(); ++g) {
                const SSelectedTriangles& group = (*whole)[g];
                for (size_t i = 0; i < group.triangles.size() && i < group.boxes.size(); ++i) {
                    bool within = false;
                    for (size_t o = 0; o < whole->size() && !within; ++o)
                        within = o != g && !(*whole)[o].boxes.empty() && BoxesOverlap(group.boxes[i], bounds[o]);
                    if (!within) continue;
                    const int ti = TriangleId(group.triangles[i]);
                    if (known.insert(ti).second) asked.push_back(ti);
                }
            }
        }
        const size_t met = asked.size();
        // Each asked triangle's box on the grid (lowest and highest corner
        // along each axis), by its number.
        std::vector<std::array<double, 6>> box(triangles.size());
        for (size_t at = 0; at < met; ++at) {
            const STriangle& t = triangles[static_cast<size_t>(asked[at])];
            std::array<double, 6>& b = box[static_cast<size_t>(asked[at])];
            for (int axis = 0; axis < 3; ++axis) {
                const double p = G(t.v[0])[axis], q = G(t.v[1])[axis], r = G(t.v[2])[axis];
                b[static_cast<size_t>(axis)] = std::min({p, q, r});
                b[static_cast<size_t>(axis) + 3] = std::max({p, q, r});
            }
        }
        auto lowest = [&](int t, bool high) { return box[static_cast<size_t>(t)][high ? 3 : 0]; };
        auto boxesMeet = [&](int a, int b) {
            const std::array<double, 6>& x = box[static_cast<size_t>(a)];
            const std::array<double, 6>& y = box[static_cast<size_t>(b)];
            for (size_t axis = 0; axis < 3; ++axis)
                if (x[axis + 3] < y[axis] || y[axis + 3] < x[axis]) return false;
            return true;
        };
        // The met triangles of each group (with area), in the order asked,
        // and the pairs of them whose boxes meet: a group's list in the order
        // of the boxes' lowest x, each meeting only those that start before
        // its box ends. Of each pair, the sides of each one's corners of the
        // other's plane, as far as the imprints below ask them (2: not
        // asked): two corners of an edge in the plane at most, or all three
        // where the two lie in one plane.
        struct SMeetingPair {
            int x, y;
            int8_t xOnY[3], yOnX[3];
        };
        std::map<const CGroup*, std::vector<int>> byGroup;
        for (size_t at = 0; at < met; ++at) {
            const int ti = asked[at];
            if (triangles[static_cast<size_t>(ti)].sign != 0) byGroup[triangles[static_cast<size_t>(ti)].triangle->group].push_back(ti);
        }
        // The sides of x's corners of y's plane that decide whether an edge
        // of x lies in it: a side is asked only while two corners of one
        // edge may still lie in the plane.
        auto sidesOn = [&](int xi, int yi, int8_t (&side)[3]) {
            const STriangle& x = triangles[static_cast<size_t>(xi)];
            const STriangle& y = triangles[static_cast<size_t>(yi)];
            side[0] = side[1] = side[2] = 2;
            const SPlaneSides plane = PlaneSides(G(y.v[0]), G(y.v[1]), G(y.v[2]));
            for (int k = 0; k < 3; ++k) {
                // Two corners asked off the plane leave no edge in it.
                int off = 0;
                for (int j = 0; j < k; ++j) off += side[j] != 0;
                if (off >= 2) return;
                side[k] = static_cast<int8_t>(Orient3D(plane, G(x.v[k])));
            }
        };
        std::vector<std::pair<const CGroup*, std::vector<int>>> unsorted;
        std::vector<SMeetingPair> meetingPairs;
        // Whether some pair lies in one plane and may share points: any such
        // pair, but in a first cut two triangles side by side (SideBySide).
        const bool firstCut = !Snapping() && snappedEnds.empty() && joinedNear.empty();
        bool onePlane = false;
        for (auto& [group, list] : byGroup) {
            unsorted.emplace_back(group, list);
            std::sort(list.begin(), list.end(), [&](int a, int b) { return lowest(a, false) < lowest(b, false); });
            for (size_t i = 0; i < list.size(); ++i) {
                const double end = lowest(list[i], true);
                for (size_t j = i + 1; j < list.size() && lowest(list[j], false) <= end; ++j) {
                    if (!boxesMeet(list[i], list[j])) continue;
                    SMeetingPair& pair = meetingPairs.emplace_back();
                    pair.x = list[i], pair.y = list[j];
                    if (!SidesAlongSharedEdge(pair.x, pair.y, pair.xOnY, pair.yOnX)) {
                        sidesOn(pair.x, pair.y, pair.xOnY);
                        sidesOn(pair.y, pair.x, pair.yOnX);
                    }
                    if (pair.xOnY[0] == 0 && pair.xOnY[1] == 0 && pair.xOnY[2] == 0)
                        onePlane = onePlane || !firstCut || !SideBySide(pair.x, pair.y);
                }
            }
        }
        // Triangles lying in one plane share points only where their boxes
        // meet (SharePoints), and side by side they share none: with no other
        // such pair among the met triangles of a group, there is nothing to
        // share, and their planes need no keys.
        if (onePlane) {
            std::map<std::pair<const CGroup*, std::string>, std::vector<int>> byPlane;
            for (size_t at = 0; at < met; ++at) {
                const int ti = asked[at];
                const STriangle& t = triangles[static_cast<size_t>(ti)];
                if (t.sign == 0) continue;
                mpz_class n[4];
                ExactNormal(G(t.v[0]), G(t.v[1]), G(t.v[2]), n);
                const double* a = G(t.v[0]);
                n[3] = n[0] * mpz_class(a[0]) + n[1] * mpz_class(a[1]) + n[2] * mpz_class(a[2]);
                mpz_class divisor = 0;
                for (const mpz_class& c : n) divisor = gcd(divisor, c);
                // One key for either facing: the first component that is not zero positive.
                int first = 0;
                while (first < 3 && n[first] == 0) ++first;
                if (sgn(n[first]) < 0) divisor = -divisor;
                std::string key;
                for (mpz_class& c : n) {
                    c /= divisor;
                    key += c.get_str(16) + ",";
                }
                byPlane[{t.triangle->group, key}].push_back(ti);
            }
            // In each plane, the triangles in the order of their boxes' lowest x:
            // each meets only those that start before its box ends.
            for (auto& [plane, list] : byPlane) {
                if (list.size() < 2) continue;
                std::sort(list.begin(), list.end(), [&](int a, int b) { return lowest(a, false) < lowest(b, false); });
                for (size_t i = 0; i < list.size(); ++i) {
                    const double end = lowest(list[i], true);
                    for (size_t j = i + 1; j < list.size() && lowest(list[j], false) <= end; ++j) {
                        SharePoints(list[i], list[j]);
                        SharePoints(list[j], list[i]);
                    }
                }
            }
        }
        // Where an edge of a met triangle lies in the plane of another of its
        // group and passes through that one's inside, a shell of the group
        // ends on a face of another that goes on past it (boxes overlapping,
        // an edge of one on a face of the other): the face bounds the group's
        // volume on one side of the edge and not on the other, so its pieces
        // are cut along it too.
        // The met triangles of the group on each edge, listed when first asked.
        std::unordered_map<int, std::vector<int>> onEdge;
        const std::vector<int>* onEdgeOf = nullptr;
        auto trianglesOn = [&](int e) -> const std::vector<int>& {
            if (onEdgeOf != nullptr) {
                for (int ti : *onEdgeOf)
                    for (int k = 0; k < 3; ++k) onEdge[triangles[static_cast<size_t>(ti)].e[k]].push_back(ti);
                onEdgeOf = nullptr;
            }
            return onEdge[e];
        };
        // Edge k of x in y's plane, through y's inside, as an imprint of y,
        // where the surface of x passes through y's plane there: a triangle
        // on the edge lies on the other side of it from x (a shell that only
        // ends on y, as a box resting on another, is shared above).
        auto imprintAcross = [&](int xi, int yi, const int8_t (&onPlane)[3]) {
            const STriangle& x = triangles[static_cast<size_t>(xi)];
            const STriangle& y = triangles[static_cast<size_t>(yi)];
            // Lying in one plane: shared above.
            if (onPlane[0] == 0 && onPlane[1] == 0 && onPlane[2] == 0) return;
            bool added = false;
            for (int k = 0; k < 3; ++k) {
                if (onPlane[k] != 0 || onPlane[(k + 1) % 3] != 0) continue;
                // An edge of y itself bounds it.
                if (x.e[k] == y.e[0] || x.e[k] == y.e[1] || x.e[k] == y.e[2]) continue;
                // Both ends in the plane: the third corner was asked, off it.
                const int side = onPlane[(k + 2) % 3];
                bool through = false;
                for (int wi : trianglesOn(x.e[k])) {
                    const STriangle& w = triangles[static_cast<size_t>(wi)];
                    for (int j = 0; j < 3 && !through; ++j)
                        if (w.e[j] == x.e[k])
                            through = Orient3D(G(y.v[0]), G(y.v[1]), G(y.v[2]), G(w.v[(j + 2) % 3])) == -side;
                }
                if (!through) continue;
                // The edge's crossings with the other group lie in y too: its
                // cuts cross the imprint there.
                for (int p : edges[static_cast<size_t>(x.e[k])].points) {
                    p = Resolve(p);
                    const SLocation at = Locate(P(p), y, y.axis);
                    std::vector<int>* to = at.where == ELocation::Inside   ? &triangles[static_cast<size_t>(yi)].interior
                                           : at.where == ELocation::OnEdge ? &edges[static_cast<size_t>(y.e[at.index])].points
                                                                           : nullptr;
                    if (to == nullptr) continue;
                    bool known = false;
                    for (int q : *to) known = known || Resolve(q) == p;
                    if (!known) to->push_back(p), added = true;
                }
                added = Imprint(xi, k, yi) || added;
            }
            if (added) Note(yi);
        };
        size_t next = 0;
        for (const auto& [group, list] : unsorted) {
            onEdge.clear();
            onEdgeOf = &list;
            for (; next < meetingPairs.size() && triangles[static_cast<size_t>(meetingPairs[next].x)].triangle->group == group; ++next) {
                const SMeetingPair& pair = meetingPairs[next];
                imprintAcross(pair.x, pair.y, pair.xOnY);
                imprintAcross(pair.y, pair.x, pair.yOnX);
            }
        }
    }
    // Edges of one group lying in a triangle of the other (triangles of the
    // group resting on it along an edge) cut it along themselves. The points
    // of such an edge (where faces of the group lying on each other there
    // cross it, SharePointsOfTouchingFaces) are corners of the pieces along
    // it on both sides of the cut, so they are points of the triangle too.
    // Two such cuts cross inside it where shells of the group touch face to
    // face in its plane, one on each side of it: their outlines cross there,
    // and the shells meet only at that point. The crossing of the two edges
    // is then a point of both edges and of the triangle, where the cuts meet
    // instead of crossing. (Triangles on one side of the plane whose edges
    // cross in it pass through each other there: a group crossing itself,
    // which the cut refuses as it does any cuts crossing.)
    void SharePointsOfTouchingEdges() {
        for (const int ti : noted) {
            STriangle& t = triangles[static_cast<size_t>(ti)];
            if (t.lying.empty() || t.sign == 0) continue;
            auto take = [&](int point) {
                const SLocation at = Locate(P(point), t, t.axis);
                std::vector<int>* to = at.where == ELocation::Inside   ? &t.interior
                                       : at.where == ELocation::OnEdge ? &edges[static_cast<size_t>(t.e[at.index])].points
                                                                       : nullptr;
                if (to != nullptr && std::find(to->begin(), to->end(), point) == to->end()) to->push_back(point);
            };
            for (size_t i = 0; i < t.lying.size(); ++i)
                for (size_t j = i + 1; j < t.lying.size(); ++j) {
                    const auto [uc, ue, uSide] = t.lying[i];
                    const auto [wc, we, wSide] = t.lying[j];
                    if (uSide == wSide || ue == we) continue;
                    const SExactPoint& p = P(Resolve(t.constraints[static_cast<size_t>(uc)].first));
                    const SExactPoint& q = P(Resolve(t.constraints[static_cast<size_t>(uc)].second));
                    const SExactPoint& r = P(Resolve(t.constraints[static_cast<size_t>(wc)].first));
                    const SExactPoint& z = P(Resolve(t.constraints[static_cast<size_t>(wc)].second));
                    // The two cuts cross each other short of their ends.
                    if (Orient2D(p, q, r, t.axis) * Orient2D(p, q, z, t.axis) >= 0 ||
                        Orient2D(r, z, p, t.axis) * Orient2D(r, z, q, t.axis) >= 0)
                        continue;
                    const SEdge& u = edges[static_cast<size_t>(ue)];
                    const SEdge& w = edges[static_cast<size_t>(we)];
                    mpz_class n[3], along[3], across[3];
                    ExactNormal(G(t.v[0]), G(t.v[1]), G(t.v[2]), n);
                    for (int k = 0; k < 3; ++k) along[k] = mpz_class(G(w.b)[k]) - mpz_class(G(w.a)[k]);
                    across[0] = along[1] * n[2] - along[2] * n[1];
                    across[1] = along[2] * n[0] - along[0] * n[2];
                    across[2] = along[0] * n[1] - along[1] * n[0];
                    SExactPoint crossing = LinePlanePoint(G(u.a), G(u.b), G(w.a), across);
                    // The same point as the shells' touching faces share (Imprint).
                    const int point = KeyedPoint(Key(kEdgeEdge, std::min(ue, we), std::max(ue, we)), crossing);
                    for (const int e : {ue, we}) {
                        std::vector<int>& on = edges[static_cast<size_t>(e)].points;
                        if (std::find(on.begin(), on.end(), point) == on.end()) on.push_back(point);
                    }
                }
            for (const auto& [constraint, e, side] : t.lying)
                for (const int p : std::vector<int>(edges[static_cast<size_t>(e)].points)) take(Resolve(p));
        }
    }

    // Whether triangles x and y of one group, lying in one plane, share an
    // edge (by place) with their third corners on either side of it: a
    // quad's two halves, a flat face's triangles. Then only that edge lies in
    // both, and in a first cut (no crossing taken onto an edge or an end, no
    // corners joined a float step apart: every point lies where it was
    // found, and every point of an edge on its list) x's points that lie on
    // it are already on its list, which is y's: SharePoints shares nothing
    // between them (but the corners' points it makes, whose numbers the cut
    // does not depend on).
    bool SideBySide(int xi, int yi) {
        const STriangle& x = triangles[static_cast<size_t>(xi)];
        const STriangle& y = triangles[static_cast<size_t>(yi)];
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) {
                if (x.e[k] != y.e[j]) continue;
                const double* a = G(x.v[k]);
                const double* b = G(x.v[(k + 1) % 3]);
                return Orient2DGrid(a, b, G(x.v[(k + 2) % 3]), x.axis) * Orient2DGrid(a, b, G(y.v[(j + 2) % 3]), x.axis) < 0;
            }
        return false;
    }
    // Of triangles x and y sharing an edge (by place), the sides of each
    // one's corners of the other's plane as the imprints ask them: the
    // shared edge's corners lie in both planes, and the third corners both
    // lie in the other's plane (the two lie in one plane) or both off it
    // (then only the shared edge, an edge of each, lies in both planes: no
    // imprint, and which side is not asked; 2 stands for off). False where
    // they share no edge.
    bool SidesAlongSharedEdge(int xi, int yi, int8_t (&xOnY)[3], int8_t (&yOnX)[3]) {
        const STriangle& x = triangles[static_cast<size_t>(xi)];
        const STriangle& y = triangles[static_cast<size_t>(yi)];
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) {
                if (x.e[k] != y.e[j]) continue;
                const int third = Orient3D(G(y.v[0]), G(y.v[1]), G(y.v[2]), G(x.v[(k + 2) % 3]));
                xOnY[k] = xOnY[(k + 1) % 3] = 0;
                xOnY[(k + 2) % 3] = static_cast<int8_t>(third);
                yOnX[j] = yOnX[(j + 1) % 3] = 0;
                yOnX[(j + 2) % 3] = static_cast<int8_t>(third == 0 ? 0 : 2);
                return true;
            }
        return false;
    }
    // The points of x (inside it, on its edges, the ends of its cuts) that
    // lie in y, taken as y's.
    void SharePoints(int xi, int yi) {
        STriangle& x = triangles[static_cast<size_t>(xi)];
        STriangle& y = triangles[static_cast<size_t>(yi)];
        // Boxes apart: nothing to share.
        for (int axis = 0; axis < 3; ++axis) {
            double xlo = G(x.v[0])[axis], xhi = xlo, ylo = G(y.v[0])[axis], yhi = ylo;
            for (int k = 1; k < 3; ++k) {
                xlo = std::min(xlo, G(x.v[k])[axis]), xhi = std::max(xhi, G(x.v[k])[axis]);
                ylo = std::min(ylo, G(y.v[k])[axis]), yhi = std::max(yhi, G(y.v[k])[axis]);
            }
            if (xhi < ylo || yhi < xlo) return;
        }
        std::vector<int> of(x.interior.begin(), x.interior.end());
        for (const auto& [a, b] : x.constraints) of.push_back(a), of.push_back(b);
        for (int k = 0; k < 3; ++k) {
            const SEdge& e = edges[static_cast<size_t>(x.e[k])];
            of.insert(of.end(), e.points.begin(), e.points.end());
        }
        bool added = false;
        for (int p : of) {
            p = Resolve(p);
            const SLocation at = Locate(P(p), y, y.axis);
            if (at.where == ELocation::Inside) {
                bool known = false;
                for (int q : y.interior) known = known || Resolve(q) == p;
                if (!known) y.interior.push_back(p), added = true;
            } else if (at.where == ELocation::OnEdge) {
                std::vector<int>& on = edges[static_cast<size_t>(y.e[at.index])].points;
                bool known = false;
                for (int q : on) known = known || Resolve(q) == p;
                if (!known) on.push_back(p), added = true;
            }
        }
        // Where an edge of x passes through y's inside, the shell of x ends
        // there: y bounds its group's volume on one side of it and not on
        // the other, so its pieces are cut along it.
        for (int k = 0; k < 3; ++k) added = Imprint(xi, k, yi) || added;
        if (added) Note(yi);
    }
    // The stretch of edge k of x that lies in y, as an imprint of y, where
    // it passes through y's inside; its ends on y's edges are points of
    // those edges (and of x's). Whether one was made.
    bool Imprint(int xi, int k, int yi) {
        STriangle& x = triangles[static_cast<size_t>(xi)];
        STriangle& y = triangles[static_cast<size_t>(yi)];
        const int a = x.v[k], b = x.v[(k + 1) % 3];
        const int axis = y.axis;
        const SExactPoint pa = SExactPoint::FromGrid(G(a)), pb = SExactPoint::FromGrid(G(b));
        std::vector<int> ends;
        // x's corners in y: points of y too (a corner of y where one lies at its place).
        for (int v : {a, b}) {
            const SLocation at = Locate(SExactPoint::FromGrid(G(v)), y, axis);
            if (at.where == ELocation::Outside) continue;
            if (at.where == ELocation::AtCorner) {
                ends.push_back(VertexPoint(y.v[at.index]));
                continue;
            }
            const int point = VertexPoint(v);
            std::vector<int>& to = at.where == ELocation::Inside ? y.interior : edges[static_cast<size_t>(y.e[at.index])].points;
            if (std::find(to.begin(), to.end(), point) == to.end()) to.push_back(point);
            ends.push_back(point);
        }
        mpz_class n[3];
        ExactNormal(G(y.v[0]), G(y.v[1]), G(y.v[2]), n);
        for (int j = 0; j < 3; ++j) {
            const int c = y.v[j], d = y.v[(j + 1) % 3];
            const SExactPoint pc = SExactPoint::FromGrid(G(c)), pd = SExactPoint::FromGrid(G(d));
            const int oc = Orient2D(pa, pb, pc, axis), od = Orient2D(pa, pb, pd, axis);
            const int oa = Orient2D(pc, pd, pa, axis), ob = Orient2D(pc, pd, pb, axis);
            // y's corner on the edge, strictly between its ends.
            if (oc == 0 && oa * ob != 0 && WithinSegment(pa, pb, pc) && !SamePoint(pa, pc) && !SamePoint(pb, pc))
                ends.push_back(VertexPoint(c));
            if (oc * od >= 0 || oa * ob >= 0) continue;
            // The edges cross inside both: the crossing, a point of both edges.
            const double* gc = G(c);
            const double* gd = G(d);
            mpz_class along[3], across[3];
            for (int i = 0; i < 3; ++i) along[i] = mpz_class(gd[i]) - mpz_class(gc[i]);
            across[0] = along[1] * n[2] - along[2] * n[1];
            across[1] = along[2] * n[0] - along[0] * n[2];
            across[2] = along[0] * n[1] - along[1] * n[0];
            SExactPoint crossing = LinePlanePoint(G(a), G(b), gc, across);
            const int ex = x.e[k], ey = y.e[j];
            const int point = KeyedPoint(Key(kEdgeEdge, std::min(ex, ey), std::max(ex, ey)), crossing);
            auto addTo = [&](int e) {
                std::vector<int>& on = edges[static_cast<size_t>(e)].points;
                if (std::find(on.begin(), on.end(), point) == on.end()) on.push_back(point);
            };
            addTo(ex);
            addTo(ey);
            ends.push_back(point);
        }
        if (ends.size() < 2) return false;
        // The two ends farthest apart along the edge.
        int along = 0;
        while (along < 2 && CompareAlong(pb, pa, along) == 0) ++along;
        const int direction = CompareAlong(pb, pa, along);
        int first = ends[0], last = ends[0];
        for (int e : ends) {
            if (direction * CompareAlong(P(e), P(first), along) < 0) first = e;
            if (direction * CompareAlong(P(e), P(last), along) > 0) last = e;
        }
        if (SamePoint(P(first), P(last))) return false;
        if (Locate(Centroid(P(first), P(last), P(last)), y, axis).where != ELocation::Inside) return false;
        for (const auto& [u, w] : y.imprints)
            if ((u == first && w == last) || (u == last && w == first)) return false;
        y.imprints.emplace_back(first, last);
        return true;
    }

    // Lists the triangles to rebuild: those the other group meets, and every
    // triangle of a group along an edge that holds points.
    void ListCutTriangles() {
        auto hasEdgePoint = [&](const STriangle& t) {
            for (int k = 0; k < 3; ++k) {
                const SEdge& e = edges[static_cast<size_t>(t.e[k])];
                const int a = VertexPoint(Find(e.a)), b = VertexPoint(Find(e.b));
                for (int p : e.points) {
                    const int r = Resolve(p);
                    if (r == a || r == b) continue;
                    // A corner at an end's place (another corner there) is that end.
                    const int v = points[static_cast<size_t>(r)].vertex;
                    if (v >= 0 && (SamePlace(v, e.a) || SamePlace(v, e.b))) continue;
                    return true;
                }
            }
            return false;
        };
        auto list = [&](int t) {
            STriangle& s = triangles[static_cast<size_t>(t)];
            if (s.listed || s.sign == 0) return;
            s.listed = true;
            cut.push_back(t);
        };
        // Room for a point of every corner known (edges' ends get theirs
        // here), and of those the triangles listed here add (the
        // triangulations make room for every corner's point), made at once:
        // a point is large, and each move of the list copies them all.
        points.reserve(points.size() + 2 * vertices.size());
        // A triangle met only at a corner of its own is rebuilt as itself.
        for (int t : noted) list(t);
        // The edges holding points (those TriangleId adds below hold none).
        // Each one's first end, its list and the triangles in that lie spread
        // over the model: asked for some edges ahead, a step nearer than what
        // each is reached through.
        std::vector<size_t> withPoints;
        std::vector<const CTriangle*> along;
        std::vector<std::pair<CTriangle*, int[3]>> aroundCorners;
        for (size_t e = 0; e < edges.size(); ++e)
            if (!edges[e].points.empty()) withPoints.push_back(e);
        auto firstEnd = [&](size_t at) { return vertices[static_cast<size_t>(edges[withPoints[at]].a)].vertex; };
        constexpr size_t kVertexLead = 8, kListLead = 4, kAroundLead = 2;
        for (size_t at = 0; at < withPoints.size(); ++at) {
            if (at + kVertexLead < withPoints.size()) __builtin_prefetch(firstEnd(at + kVertexLead));
            if (at + kListLead < withPoints.size() && !firstEnd(at + kListLead)->triangles.IsEmpty())
                __builtin_prefetch(&*firstEnd(at + kListLead)->triangles.begin());
            if (at + kAroundLead < withPoints.size())
                for (const CTriangle* n : firstEnd(at + kAroundLead)->triangles) __builtin_prefetch(n);
            const size_t e = withPoints[at];
            const int u = edges[e].a, v = edges[e].b;
            const CGroup* group = edges[e].group;
            // TriangleId adds to the tables (edges among them), never to the
            // model: the vertices' lists stay as they are. The triangles
            // along the edge run it from u's place to v's (+1) or back (-1).
            std::vector<int> corners = CornersAtPlace(u, group, &aroundCorners);
            along.clear();
            int balance = 0;
            auto visit = [&](CTriangle* n, const int (&ids)[3]) {
                if (std::find(along.begin(), along.end(), n) != along.end()) return;
                const int way = WayAlong(ids, u, v);
                if (way == 0) return;
                along.push_back(n);
                balance += way;
                const int t = TriangleId(n);
                if (hasEdgePoint(triangles[static_cast<size_t>(t)])) list(t);
            };
            auto visitAround = [&](int w) {
                for (CTriangle* n : vertices[static_cast<size_t>(w)].vertex->triangles) {
                    if (n->group != group) continue;
                    int ids[3];
                    for (int k = 0; k < 3; ++k) ids[k] = VertexId(n->vertices[k]);
                    visit(n, ids);
                }
            };
            // The triangles around these corners, in the order CornersAtPlace
            // met them, with their corners' numbers it took.
            for (const auto& [n, ids] : aroundCorners) visit(n, ids);
            // Used more often one way than the other by the triangles met
            // through these corners: the surface goes on by place through
            // corners of its own (split by Unweld Vertices, left unwelded
            // between mirrored halves), whose triangles along the edge are
            // split at its points too.
            if (balance == 0) continue;
            const CGroupPlaces& byPlace = GroupPlaces(group);
            const auto same = byPlace.find(CornerPlace(JoinedPlace(vertices[static_cast<size_t>(u)].vertex)));
            if (same == byPlace.end()) continue;
            for (CVertex* corner : same->second) {
                const int w = VertexId(corner);
                if (!SamePlace(w, u) || std::find(corners.begin(), corners.end(), w) != corners.end()) continue;
                corners.push_back(w);
                visitAround(w);
            }
        }
    }

    // +1 where triangle n has a corner at u's place followed by one at v's,
    // -1 where it has them the other way round, 0 where it has no corners
    // at both places.
    int WayAlong(const int (&ids)[3], int u, int v) const {
        for (int k = 0; k < 3; ++k) {
            if (!SamePlace(ids[k], u)) continue;
            if (SamePlace(ids[(k + 1) % 3], v)) return 1;
            if (SamePlace(ids[(k + 2) % 3], v)) return -1;
        }
        return 0;
    }

    // The corners of the group by the place they take (JoinedPlace), made
    // when first asked: a corner once for each triangle using it.
    using CGroupPlaces = std::unordered_map<SCornerPlace, std::vector<CVertex*>, SCornerPlaceHash>;
    const CGroupPlaces& GroupPlaces(const CGroup* group) {
        auto [at, made] = groupPlaces.try_emplace(group);
        if (made)
            for (CTriangle* t : group->triangles)
                for (CVertex* corner : t->vertices) at->second[CornerPlace(JoinedPlace(corner))].push_back(corner);
        return at->second;
    }

    // The corners of the group at corner u's place: those a tested
    // triangle uses, and those that reach them through triangles of the
    // group holding two of them (walls of no area, as a face extruded by
    // zero length leaves); u first.
    // Where around is given, it lists the triangles of the group met around
    // each of them in turn, with their corners' numbers.
    std::vector<int> CornersAtPlace(int u, const CGroup* group,
                                    std::vector<std::pair<CTriangle*, int[3]>>* around = nullptr) {
        std::vector<int> found = {u};
        if (around != nullptr) around->clear();
        if (const auto others = othersAtPlace.find(PlaceOf(u, group)); others != othersAtPlace.end())
            for (int w : others->second)
                if (w != u) found.push_back(w);
        for (size_t i = 0; i < found.size(); ++i)
            for (CTriangle* n : vertices[static_cast<size_t>(found[i])].vertex->triangles) {
                if (n->group != group) continue;
                int ids[3];
                for (int k = 0; k < 3; ++k) {
                    const int w = ids[k] = VertexId(n->vertices[k]);
                    if (SamePlace(w, u) && std::find(found.begin(), found.end(), w) == found.end()) found.push_back(w);
                }
                if (around != nullptr) {
                    auto& [triangle, corners] = around->emplace_back();
                    triangle = n;
                    std::copy(ids, ids + 3, corners);
                }
            }
        return found;
    }
};
