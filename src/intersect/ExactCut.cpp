#include "intersect/ExactCut.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "intersect/CutTexCoords.h"
#include "intersect/EdgeTable.h"
#include "intersect/ExactPredicates.h"
#include "intersect/ExactTriangulation.h"
#include "intersect/WorkingFrame.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/TexCoord.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/FlatPointerMap.h"

namespace {

// Rounded points of a piece closer than this in the working frame (where the
// model is 2 to 4 units large: a few float steps at its largest coordinates,
// far below its thinnest part that is cut) are one place.
constexpr double kJoinedApart = 1e-6;

// How far rounding may turn a piece from its triangle's facing: cos 30 degrees.
constexpr double kFacingTurnCosine = 0.8660254037844386;

// The grid's step in the working frame: 2^-40, finer than a float holds
// anywhere in the frame but within 2^-9 of the origin, where the snap moves a
// corner by less than 2^-41 (the frame's model is 2 to 4 units large).
constexpr double kGridScale = 1099511627776.0;  // 2^40

// Where a point lies against a triangle in the triangle's plane.
enum class ELocation { Outside, Inside, OnEdge, AtCorner };
struct SLocation {
    ELocation where = ELocation::Outside;
    int index = 0;  // the edge (k: corner k to k + 1) or the corner
};

enum EKeyKind : uint64_t { kEdgeTriangle = 1, kEdgeEdge = 2 };
uint64_t Key(uint64_t kind, int a, int b) {
    return (kind << 62) | (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 31) | static_cast<uint32_t>(b);
}

// An edge by its two vertices, the lower first.
using SEdgeName = std::pair<const CVertex*, const CVertex*>;
// A crossing of an edge with a triangle.
using SSnap = std::pair<SEdgeName, const CTriangle*>;
// A crossing of two edges, the lower first.
using SPairSnap = std::pair<SEdgeName, SEdgeName>;

}  // namespace

struct CExactCut::SState {
    struct SVertex {
        CVertex* vertex;
        double g[3];  // on the grid
        int parent;   // union of corners of the two groups that are one point
        int point = -1;
        int place = -1;  // PlaceOf in placeGroup, once asked
        const CGroup* placeGroup = nullptr;
    };
    // A place of the grid in one group.
    struct SPlaceKey {
        double g[3];
        const CGroup* group;
        bool operator==(const SPlaceKey& o) const {
            return g[0] == o.g[0] && g[1] == o.g[1] && g[2] == o.g[2] && group == o.group;
        }
    };
    struct SPlaceHash {
        size_t operator()(const SPlaceKey& k) const {
            size_t h = std::hash<const void*>()(k.group);
            for (double c : k.g) h = h * 0x9E3779B97F4A7C15ull ^ std::hash<double>()(c);
            return h;
        }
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
    };

    const CWorkingFrame* frame = nullptr;  // while Compute runs
    // Crossings of an edge with a triangle, lying in slivers a cut could not
    // round: to take onto the triangle's edge they nearly lie on in the next
    // cut (snapped), or onto the end of the edge they nearly lie at
    // (snappedToEnd); those this cut found.
    std::set<SSnap> snapped, snappedToEnd, slivers, sliversAtEnds;
    std::set<SPairSnap> snappedPairs, sliverPairs;  // crossings of two edges, onto an end
    // Corners of one group in a triangle of the other, onto its edge.
    std::set<std::pair<const CVertex*, const CTriangle*>> snappedCorners, sliverCorners;
    // Corners of the two groups a float step apart that a cut made one
    // vertex (JoinNear), as (the corner joined, the corner standing for it).
    // A cut made again puts each joined corner on its standing corner's
    // place from the start (joinedNear), so that every test of the cut sees
    // them as one place: a point on an edge through the standing corner is
    // on that edge for both triangles along it.
    std::map<const CVertex*, const CVertex*> joinedNear;
    std::vector<std::pair<const CVertex*, const CVertex*>> nearJoins;
    std::map<const CVertex*, int> joinedPlaces;  // a standing corner's place -> the first vertex there
    std::vector<SVertex> vertices;
    CFlatPointerMap<int> vertexIds;
    std::unordered_map<SPlaceKey, int, SPlaceHash> places;  // -> the first corner there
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
    std::vector<std::pair<int, int>> cutEdges;  // final points
    std::vector<std::pair<CVertex*, CVector3>> newPositions;
    std::vector<CVertex*> standing;  // model vertices standing for a corner of the other group
    std::vector<const CTriangle*> made;  // the pieces written
    std::vector<size_t> madeFrom;        // the piece each was made from
    SJoinedCorners joined;
    // The working state of one cut of ComputeOnce (defined below).
    struct SCutWork;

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
        const SPlaceKey key{s.g[0], s.g[1], s.g[2], group};
        const int place = places.try_emplace(key, v).first->second;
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
        STriangle s;
        s.triangle = t;
        for (int k = 0; k < 3; ++k) s.v[k] = VertexId(t->vertices[k]);
        for (int k = 0; k < 3; ++k) s.e[k] = EdgeId(s.v[k], s.v[(k + 1) % 3], t->group);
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
        triangles.push_back(std::move(s));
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
    // way (the winding number is above zero on both sides), so -1.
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
                const int sign = PlaneSide(triangles[static_cast<size_t>(cut[2])], off);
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
                const int sign = PlaneSide(y, Corner(z, (j + 2) % 3));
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
    bool IsSnappedPair(int e, int f) const { return !snappedPairs.empty() && snappedPairs.count(PairSnapOf(e, f)) > 0; }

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
            if ((ownEdge || point.within == ti) && NearEnd(point.p, point.edge) >= 0)
                sliversAtEnds.insert(SnapOf(point.edge, point.within));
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
                if (IsSnapped(snappedToEnd, ex, yi)) {
                    const int end = NearEnd(crossing, ex);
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
                    const int endX = NearEnd(crossing, ex), endY = NearEnd(crossing, ey);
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
        for (int k = 0; k < 3; ++k) s1[k] = Orient3D(G(t2.v[0]), G(t2.v[1]), G(t2.v[2]), G(t1.v[k]));
        if (s1[0] == s1[1] && s1[1] == s1[2] && s1[0] != 0) return;
        for (int k = 0; k < 3; ++k) s2[k] = Orient3D(G(t1.v[0]), G(t1.v[1]), G(t1.v[2]), G(t2.v[k]));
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
        }
    }

    // Two triangles of one plane give no cut; each is the other's partner,
    // against which its pieces are sorted by their facing.
    void TestCoplanarPair(int i1, int i2) {
        triangles[static_cast<size_t>(i1)].partners.push_back(i2);
        triangles[static_cast<size_t>(i2)].partners.push_back(i1);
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
        // A triangle met only at a corner of its own is rebuilt as itself.
        for (int t : noted) list(t);
        // The edges holding points (those TriangleId adds below hold none).
        // Each one's first end, its list and the triangles in that lie spread
        // over the model: asked for some edges ahead, a step nearer than what
        // each is reached through.
        std::vector<size_t> withPoints;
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
            // model: the vertices' lists stay as they are.
            for (int w : CornersAtPlace(u, group))
                for (CTriangle* n : vertices[static_cast<size_t>(w)].vertex->triangles) {
                    if (n->group != group) continue;
                    bool along = false;
                    for (CVertex* corner : n->vertices) along = along || SamePlace(VertexId(corner), v);
                    if (!along) continue;
                    const int t = TriangleId(n);
                    if (hasEdgePoint(triangles[static_cast<size_t>(t)])) list(t);
                }
        }
    }

    // The corners of the group at corner u's place: those a tested
    // triangle uses, and those that reach them through triangles of the
    // group holding two of them (walls of no area, as a face extruded by
    // zero length leaves); u first.
    std::vector<int> CornersAtPlace(int u, const CGroup* group) {
        std::vector<int> found = {u};
        if (const auto others = othersAtPlace.find(PlaceOf(u, group)); others != othersAtPlace.end())
            for (int w : others->second)
                if (w != u) found.push_back(w);
        for (size_t i = 0; i < found.size(); ++i)
            for (const CTriangle* n : vertices[static_cast<size_t>(found[i])].vertex->triangles) {
                if (n->group != group) continue;
                for (CVertex* corner : n->vertices) {
                    const int w = VertexId(corner);
                    if (SamePlace(w, u) && std::find(found.begin(), found.end(), w) == found.end()) found.push_back(w);
                }
            }
        return found;
    }
};

CExactCut::CExactCut() : m(std::make_unique<SState>()) {}
CExactCut::~CExactCut() = default;

const std::vector<std::pair<CVertex*, CVector3>>& CExactCut::NewPositions() const { return m->newPositions; }
const std::vector<CVertex*>& CExactCut::StandingCorners() const { return m->standing; }
bool CExactCut::CutAgain() const { return m->Snapping(); }
const std::vector<const CTriangle*>& CExactCut::MadeTriangles() const { return m->made; }
const SJoinedCorners& CExactCut::Joined() const { return m->joined; }

namespace {

// The centroid of three points, exactly.
SExactPoint Centroid(const SExactPoint& a, const SExactPoint& b, const SExactPoint& c) {
    a.EnsureExact(), b.EnsureExact(), c.EnsureExact();
    SExactPoint m;
    const mpz_class bc = b.W * c.W, ac = a.W * c.W, ab = a.W * b.W;
    for (int k = 0; k < 3; ++k) m.X[k] = a.X[k] * bc + b.X[k] * ac + c.X[k] * ab;
    m.W = 3 * a.W * bc;
    m.Approximate();
    return m;
}

struct SFloatKey {
    float x, y, z;
    bool operator==(const SFloatKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

// What stands at each float position: a corner of the model (its vertex,
// >= 0) or else the first cut point placed there (-1 - point), in one
// open-addressed array sized for all at once. Positions are equal as floats
// (0 and -0 are one place).
class CPlacedPoints {
public:
    static constexpr int kNone = INT32_MIN;

    CPlacedPoints() = default;  // holds no place: assign one sized before use
    explicit CPlacedPoints(size_t points) : m_slots(std::bit_ceil(2 * points + 2)) {}

    // Places the entry at the key unless one stands there; a corner
    // (override) takes the place of a cut point.
    void Place(const SFloatKey& key, int entry, bool corner = false) {
        SSlot& slot = m_slots[SlotOf(key)];
        if (slot.entry == kNone || (corner && slot.entry < 0)) slot = {key, entry};
    }
    // What stands at the key, kNone when nothing does.
    int Find(const SFloatKey& key) const { return m_slots[SlotOf(key)].entry; }

private:
    struct SSlot {
        SFloatKey key{};
        int entry = kNone;
    };
    size_t SlotOf(const SFloatKey& key) const {
        const size_t mask = m_slots.size() - 1;
        size_t i = Home(key) & mask;
        while (m_slots[i].entry != kNone && !(m_slots[i].key == key)) i = (i + 1) & mask;
        return i;
    }
    static uint32_t Bits(float value) {
        // 0 and -0 hash alike, as they compare equal.
        return value == 0.0f ? 0u : std::bit_cast<uint32_t>(value);
    }
    static size_t Home(const SFloatKey& key) {
        const uint64_t mixed = (Bits(key.x) * 0x9E3779B97F4A7C15ull) ^ (Bits(key.y) * 0xC2B2AE3D27D4EB4Full) ^
                               (Bits(key.z) * 0x165667B19E3779F9ull);
        return static_cast<size_t>(mixed >> 29);
    }
    std::vector<SSlot> m_slots;
};

// Whether the triangle (a, b, c) faces along normal, within kFacingTurnCosine.
// Rounding turns a piece of a part above the thin-part size by a fraction
// of a degree; a piece turned further is a sliver that its rounded corners
// set on edge or over (its normal would spoil the shading of its corners
// however little area it has).
bool FacesAlong(const double* a, const double* b, const double* c, const double* normal) {
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double along = n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2];
    if (along <= 0) return false;
    const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    const double mm = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
    return along * along >= kFacingTurnCosine * kFacingTurnCosine * nn * mm;
}

// A piece once rounded: its points and the normal of its triangle.
struct SRoundedPiece {
    int corner[3];
    const double* normal;
};

// Where a point was rounded to: in the frame and in the model's floats; a
// corner of the model stays where it is.
struct SRoundedPlace {
    double* frame;
    float* model;
    bool movable;
    double exact[3];  // the exact point in the frame, nearly
};

// The float n units in the last place from value (n may be negative).
float FloatSteps(float value, int n) {
    for (; n > 0; --n) value = std::nextafter(value, std::numeric_limits<float>::infinity());
    for (; n < 0; ++n) value = std::nextafter(value, -std::numeric_limits<float>::infinity());
    return value;
}

// Where pieces face against their triangles once rounded (a cut passing a
// hair from a corner or an edge leaves slivers that the nearest floats fold
// over): rounds their cut points another way. First, for the points of the
// backwards pieces (grown by the points of pieces a choice turns over), each
// axis rounded down or up for all of them (a sliver's points all lie to one
// side of the edge they would fold onto), the choice that leaves the fewest
// pieces backwards; then one point at a time, to a float one or two units in
// the last place from where it is, at a place no other point takes, where
// fewer of the pieces around it face backwards. A piece only turns over where
// its exact points lie closer than that: the pieces of parts far above the
// thin-part size keep their facing whatever the rounding.
void RoundAgainstBackwards(const std::vector<SRoundedPiece>& pieces, const std::function<SRoundedPlace(int)>& placeOf,
                           const CWorkingFrame& frame, const CPlacedPoints& placed) {
    std::unordered_map<int, std::vector<size_t>> around;
    for (size_t i = 0; i < pieces.size(); ++i)
        for (int k = 0; k < 3; ++k) around[pieces[i].corner[k]].push_back(i);
    auto forward = [&](const SRoundedPiece& piece) {
        return FacesAlong(placeOf(piece.corner[0]).frame, placeOf(piece.corner[1]).frame,
                          placeOf(piece.corner[2]).frame, piece.normal);
    };
    auto backwardsAround = [&](const std::vector<int>& points) {
        std::vector<size_t> seen;
        for (int point : points) seen.insert(seen.end(), around[point].begin(), around[point].end());
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        int count = 0;
        for (size_t i : seen) count += forward(pieces[i]) ? 0 : 1;
        return count;
    };
    auto free = [&](int point, const float (&model)[3]) {
        const int standing = placed.Find(SFloatKey{model[0], model[1], model[2]});
        return standing == CPlacedPoints::kNone || standing == -1 - point;
    };
    auto moveTo = [&](int point, const float (&model)[3]) {
        const SRoundedPlace place = placeOf(point);
        for (int k = 0; k < 3; ++k) {
            if (place.model[k] != model[k]) place.frame[k] = frame.FrameOf(k, model[k]);
            place.model[k] = model[k];
        }
    };
    // The floats below and above the exact point along each axis.
    auto bracket = [&](int point, float (&low)[3], float (&high)[3]) {
        const SRoundedPlace place = placeOf(point);
        for (int k = 0; k < 3; ++k) {
            const float nearest = frame.ToModel(k, place.exact[k]);
            const double at = frame.FrameOf(k, nearest);
            low[k] = at > place.exact[k] ? FloatSteps(nearest, -1) : nearest;
            high[k] = at < place.exact[k] ? FloatSteps(nearest, 1) : nearest;
        }
    };
    auto movableBackwards = [&]() {
        std::vector<int> points;
        for (const SRoundedPiece& piece : pieces)
            if (!forward(piece))
                for (int point : piece.corner)
                    if (placeOf(point).movable) points.push_back(point);
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        return points;
    };

    // Each axis down or up, for the points of the backwards pieces at once.
    std::vector<int> cluster = movableBackwards();
    constexpr int kGrowths = 4;
    for (int growth = 0; growth < kGrowths && !cluster.empty(); ++growth) {
        std::vector<std::array<float, 3>> nearest(cluster.size());
        for (size_t i = 0; i < cluster.size(); ++i) {
            const SRoundedPlace place = placeOf(cluster[i]);
            nearest[i] = {place.model[0], place.model[1], place.model[2]};
        }
        int best = backwardsAround(cluster), bestMode = -1;
        for (int mode = 0; mode < 8 && best > 0; ++mode) {
            for (size_t i = 0; i < cluster.size(); ++i) {
                float low[3], high[3], model[3];
                bracket(cluster[i], low, high);
                for (int k = 0; k < 3; ++k) model[k] = (mode >> k & 1) != 0 ? high[k] : low[k];
                if (free(cluster[i], model)) moveTo(cluster[i], model);
            }
            const int backwards = backwardsAround(cluster);
            if (backwards < best) best = backwards, bestMode = mode;
            for (size_t i = 0; i < cluster.size(); ++i) moveTo(cluster[i], {nearest[i][0], nearest[i][1], nearest[i][2]});
        }
        if (bestMode >= 0)
            for (int point : cluster) {
                float low[3], high[3], model[3];
                bracket(point, low, high);
                for (int k = 0; k < 3; ++k) model[k] = (bestMode >> k & 1) != 0 ? high[k] : low[k];
                if (free(point, model)) moveTo(point, model);
            }
        const std::vector<int> still = movableBackwards();
        if (still.empty()) return;
        const size_t before = cluster.size();
        cluster.insert(cluster.end(), still.begin(), still.end());
        std::sort(cluster.begin(), cluster.end());
        cluster.erase(std::unique(cluster.begin(), cluster.end()), cluster.end());
        if (cluster.size() == before && bestMode < 0) break;
    }

    // One point at a time.
    constexpr int kPasses = 8, kReach = 2;
    for (int pass = 0; pass < kPasses; ++pass) {
        bool moved = false, anyBackwards = false;
        for (const SRoundedPiece& piece : pieces) {
            if (forward(piece)) continue;
            anyBackwards = true;
            for (int point : piece.corner) {
                const SRoundedPlace place = placeOf(point);
                if (!place.movable) continue;
                const float from[3] = {place.model[0], place.model[1], place.model[2]};
                // The fewest pieces backwards, then the place nearest the exact point.
                auto away = [&]() {
                    double sum = 0;
                    for (int k = 0; k < 3; ++k) sum += std::fabs(place.frame[k] - place.exact[k]);
                    return sum;
                };
                const int backwardsBefore = backwardsAround({point});
                int best = backwardsBefore;
                double bestAway = away();
                float bestModel[3] = {from[0], from[1], from[2]};
                for (int d = 0; d < 125; ++d) {
                    const int step[3] = {d % 5 - kReach, d / 5 % 5 - kReach, d / 25 - kReach};
                    if (step[0] == 0 && step[1] == 0 && step[2] == 0) continue;
                    const float model[3] = {FloatSteps(from[0], step[0]), FloatSteps(from[1], step[1]),
                                            FloatSteps(from[2], step[2])};
                    if (!free(point, model)) continue;
                    moveTo(point, model);
                    const int backwards = backwardsAround({point});
                    if (backwards < best || (backwards == best && best < backwardsBefore && away() < bestAway)) {
                        best = backwards, bestAway = away();
                        std::copy(model, model + 3, bestModel);
                    }
                    moveTo(point, from);
                }
                moveTo(point, bestModel);
                moved = moved || bestModel[0] != from[0] || bestModel[1] != from[1] || bestModel[2] != from[2];
                if (forward(piece)) break;
            }
        }
        if (!anyBackwards || !moved) return;
    }
}

}  // namespace

ECutOutcome CExactCut::Compute(const CSelectedByGroup& selected, const CWorkingFrame& frame, SIntersectRun& run) {
    ECutOutcome outcome = ComputeOnce(selected, frame, run);
    // Pieces the rounding turned over lie along an edge or at a corner that
    // a crossing nearly lies on: cut again with those crossings taken onto
    // them, while that finds more.
    // A cut that joined corners a float step apart while it recorded its
    // points located some of them against the corners' places before the
    // join: it is made again with those corners on one place from the start.
    constexpr int kCutsAgain = 3;
    for (int again = 0; again < kCutsAgain && (outcome == ECutOutcome::Unsound || !m->nearJoins.empty()); ++again) {
        std::set<SSnap> snapped = m->snapped, snappedToEnd = m->snappedToEnd;
        std::set<SPairSnap> snappedPairs = m->snappedPairs;
        auto snappedCorners = m->snappedCorners;
        auto joinedNear = m->joinedNear;
        const size_t before = snapped.size() + snappedToEnd.size() + snappedPairs.size() + snappedCorners.size() +
                              joinedNear.size();
        if (outcome == ECutOutcome::Unsound) {
            snapped.insert(m->slivers.begin(), m->slivers.end());
            snappedToEnd.insert(m->sliversAtEnds.begin(), m->sliversAtEnds.end());
            snappedPairs.insert(m->sliverPairs.begin(), m->sliverPairs.end());
            snappedCorners.insert(m->sliverCorners.begin(), m->sliverCorners.end());
        }
        joinedNear.insert(m->nearJoins.begin(), m->nearJoins.end());
        if (snapped.size() + snappedToEnd.size() + snappedPairs.size() + snappedCorners.size() + joinedNear.size() ==
            before)
            break;
        m = std::make_unique<SState>();
        m->snapped = std::move(snapped);
        m->snappedToEnd = std::move(snappedToEnd);
        m->snappedPairs = std::move(snappedPairs);
        m->snappedCorners = std::move(snappedCorners);
        m->joinedNear = std::move(joinedNear);
        run.cutTriangles.Clear();
        outcome = ComputeOnce(selected, frame, run);
    }
    return outcome;
}

// One cut of ComputeOnce, from the triangles listed to rebuild: each one's
// exact triangulation, its points rounded once, its pieces turned forward,
// then the pieces and their parts found.
struct CExactCut::SState::SCutWork {
    // A cut triangle triangulated exactly along its points and constraints.
    struct SLocal {
        std::vector<int> global;  // local index -> point
        std::vector<int> alias;   // local index -> the local corner standing for it
        std::vector<uint8_t> edges;  // local index -> the triangle's edges it lies on, a bit each
        std::unique_ptr<CExactTriangulation> triangulation;
    };

    SState& s;
    const CWorkingFrame& frame;
    std::vector<SLocal> locals;  // of each cut triangle, in the order of s.cut
    // Each point's local index in the triangle being made, -1 elsewhere: one
    // table for all, cleared after each triangle.
    std::vector<int> localOf;
    // The points on each edge and inside, kept for the next triangle.
    std::vector<int> onEdge[3], inner;
    // Where each corner of the model the cut can reach rounds to (in a cut
    // that takes crossings onto edges): a cut point that rounds there is
    // that corner, in every triangle that uses it.
    CPlacedPoints cornerPlaces;
    // Points taken as the point before them on an edge: (point, that point).
    std::vector<std::pair<int, int>> joins;
    std::vector<int> used;        // the points of every triangulation, sorted, once each
    std::vector<SFloatKey> keys;  // where each used point rounds to
    CPlacedPoints placed;         // what stands at each rounded place (once the points are known)
    std::vector<int> partOf;      // the part of each exact triangle of the triangle being sorted
    bool cutsInside = false;      // whether a cut runs through a cut triangle's inside

    SCutWork(SState& state, const CWorkingFrame& workingFrame)
        : s(state), frame(workingFrame), locals(state.cut.size()), cornerPlaces(state.vertices.size()) {}

    // Where the model's corner v rounds to: the floats it has.
    SFloatKey CornerKey(int v) const {
        const CVertex* vertex = s.vertices[static_cast<size_t>(v)].vertex;
        return SFloatKey{frame.ToModel(0, vertex->x), frame.ToModel(1, vertex->y), frame.ToModel(2, vertex->z)};
    }
    // Where point p rounds to, before it is placed.
    SFloatKey RoundedKey(int p) const {
        const SPoint& point = s.points[static_cast<size_t>(p)];
        if (point.vertex >= 0) return CornerKey(point.vertex);
        return SFloatKey{frame.ToModel(0, point.p.x[0] / kGridScale), frame.ToModel(1, point.p.x[1] / kGridScale),
                         frame.ToModel(2, point.p.x[2] / kGridScale)};
    }
    // Whether p rounds onto a corner of the model that q does not round onto.
    bool RoundsOntoOtherCorner(int p, int q) const {
        const SFloatKey key = RoundedKey(p);
        return cornerPlaces.Find(key) != CPlacedPoints::kNone && !(RoundedKey(q) == key);
    }

    // Triangulates each cut triangle exactly along its points and
    // constraints; the outcome that refuses the cut, if one does.
    std::optional<ECutOutcome> Triangulate() {
        // The triangulations point into the list of points: room for every
        // corner's point first, so that it never moves.
        s.points.reserve(s.points.size() + s.vertices.size());
        localOf.assign(s.points.capacity(), -1);
        if (s.Snapping())
            for (size_t v = 0; v < s.vertices.size(); ++v)
                cornerPlaces.Place(CornerKey(static_cast<int>(v)), static_cast<int>(v), true);
        for (size_t n = 0; n < s.cut.size(); ++n)
            if (const std::optional<ECutOutcome> refused = TriangulateOne(n)) return refused;
        return std::nullopt;
    }
    // Triangulates cut triangle n; the outcome that refuses the cut, if one does.
    std::optional<ECutOutcome> TriangulateOne(size_t n) {
        int corner[3];
        if (!GatherPoints(n, corner)) return ECutOutcome::Unsound;
        StartTriangulation(n, corner);
        SplitEdges(n, corner);
        if (!InsertInner(n)) return ECutOutcome::Unsound;
        if (const std::optional<ECutOutcome> refused = InsertCuts(n)) return refused;
        locals[n].triangulation->MakeDelaunay();
        for (int p : locals[n].global) localOf[static_cast<size_t>(p)] = -1;
        return std::nullopt;
    }
    // The local index of point p in cut triangle n, added when new.
    int AddLocal(size_t n, int p) {
        int& at = localOf[static_cast<size_t>(p)];
        if (at < 0) {
            at = static_cast<int>(locals[n].global.size());
            locals[n].global.push_back(p);
        }
        return at;
    }
    // Whether point p is already a point of the triangle being made.
    bool Known(int p) const { return localOf[static_cast<size_t>(p)] >= 0; }
    // Gathers the points of cut triangle n: its corners (local indices), the
    // points on its edges (onEdge) and inside it (inner, local indices);
    // false where two of its corners are one point.
    bool GatherPoints(size_t n, int (&corner)[3]) {
        const STriangle& t = s.triangles[static_cast<size_t>(s.cut[n])];
        for (int k = 0; k < 3; ++k) corner[k] = AddLocal(n, s.Resolve(s.VertexPoint(t.v[k])));
        if (locals[n].global.size() < 3) return false;
        for (int k = 0; k < 3; ++k) GatherEdgePoints(n, k);
        inner.clear();
        for (int p : t.interior) {
            p = s.Resolve(p);
            if (!Known(p)) inner.push_back(AddLocal(n, p));
        }
        return true;
    }
    // The points on edge k of cut triangle n not met before (onEdge[k]), in
    // order from its corner k.
    void GatherEdgePoints(size_t n, int k) {
        const STriangle& t = s.triangles[static_cast<size_t>(s.cut[n])];
        onEdge[k].clear();
        const SEdge& e = s.edges[static_cast<size_t>(t.e[k])];
        for (int p : e.points) {
            p = s.Resolve(p);
            if (!Known(p)) {
                AddLocal(n, p);
                onEdge[k].push_back(p);
            }
        }
        const double* a = s.G(t.v[k]);
        const double* b = s.G(t.v[(k + 1) % 3]);
        int along = 0;
        for (int c = 1; c < 3; ++c)
            if (std::fabs(b[c] - a[c]) > std::fabs(b[along] - a[along])) along = c;
        const int direction = b[along] > a[along] ? 1 : -1;
        std::sort(onEdge[k].begin(), onEdge[k].end(),
                  [&](int p, int q) { return direction * CompareAlong(s.P(p), s.P(q), along) < 0; });
    }
    // Starts the triangulation of cut triangle n from its corners, each
    // point standing for itself and marked with the edges it lies on.
    void StartTriangulation(size_t n, const int (&corner)[3]) {
        const STriangle& t = s.triangles[static_cast<size_t>(s.cut[n])];
        SLocal& local = locals[n];
        std::vector<const SExactPoint*> exactPoints;
        for (int p : local.global) exactPoints.push_back(&s.P(p));
        local.alias.resize(local.global.size());
        local.edges.assign(local.global.size(), 0);
        for (int k = 0; k < 3; ++k) {
            local.edges[static_cast<size_t>(corner[k])] |= static_cast<uint8_t>((1 << k) | (1 << ((k + 2) % 3)));
            for (int p : onEdge[k]) local.edges[static_cast<size_t>(localOf[static_cast<size_t>(p)])] |= static_cast<uint8_t>(1 << k);
        }
        for (size_t i = 0; i < local.alias.size(); ++i) local.alias[i] = static_cast<int>(i);
        local.triangulation = std::make_unique<CExactTriangulation>(std::move(exactPoints), t.axis, t.sign);
        local.triangulation->Start(corner[0], corner[1], corner[2]);
    }
    // Splits each edge of cut triangle n at its points in order; a point
    // one with the point before or after it on the edge stands as that one.
    void SplitEdges(size_t n, const int (&corner)[3]) {
        SLocal& local = locals[n];
        CExactTriangulation& tri = *local.triangulation;
        for (int k = 0; k < 3; ++k) {
            int previous = corner[k];
            const int next = corner[(k + 1) % 3];
            for (int p : onEdge[k]) {
                const int at = localOf[static_cast<size_t>(p)];
                // Two points on one place (the crossings of two edges of a
                // seam left open, whose corners lie on one place of the
                // grid) are one corner of the pieces; rounded, they are one
                // vertex.
                if (SamePoint(s.P(local.global[static_cast<size_t>(previous)]), s.P(p))) {
                    local.alias[static_cast<size_t>(at)] = previous;
                    continue;
                }
                if (SamePoint(s.P(local.global[static_cast<size_t>(next)]), s.P(p))) {
                    local.alias[static_cast<size_t>(at)] = next;
                    continue;
                }
                // In a cut that takes crossings onto edges, a point taken
                // there a float step from the point before it is that point,
                // here and, once rounded, everywhere. But a point that rounds
                // onto a corner of the model is that corner in every other
                // triangle (a corner stays where it is): here too, unless the
                // point before it rounds there as well.
                if (s.Snapping() && s.Near(s.P(p), s.P(local.global[static_cast<size_t>(previous)])) &&
                    !RoundsOntoOtherCorner(p, local.global[static_cast<size_t>(previous)])) {
                    local.alias[static_cast<size_t>(at)] = previous;
                    joins.emplace_back(p, local.global[static_cast<size_t>(previous)]);
                    continue;
                }
                tri.SplitEdge(previous, next, at);
                previous = at;
            }
        }
    }
    // Inserts the points inside cut triangle n; false where one falls outside.
    bool InsertInner(size_t n) {
        SLocal& local = locals[n];
        for (int p : inner) {
            const int standing = local.triangulation->InsertPoint(p);
            // A point that falls outside where points a hair from it were
            // taken onto an edge: the next cut takes it there too.
            if (standing < 0) {
                s.NoteNearPoints(s.cut[n], local.global);
                return false;
            }
            local.alias[static_cast<size_t>(p)] = standing;
        }
        return true;
    }
    // Inserts the cuts through cut triangle n (its constraints) and lists
    // those that are more than a point with the triangle; the outcome that
    // refuses the cut, if one does.
    std::optional<ECutOutcome> InsertCuts(size_t n) {
        STriangle& t = s.triangles[static_cast<size_t>(s.cut[n])];
        SLocal& local = locals[n];
        CExactTriangulation& tri = *local.triangulation;
        for (size_t c = 0; c < t.constraints.size(); ++c) {
            const auto [a, b] = t.constraints[c];
            const int ia = localOf[static_cast<size_t>(s.Resolve(a))], ib = localOf[static_cast<size_t>(s.Resolve(b))];
            if (ia < 0 || ib < 0) return ECutOutcome::Unsound;
            const int la = local.alias[static_cast<size_t>(ia)];
            const int lb = local.alias[static_cast<size_t>(ib)];
            // Two cuts crossing inside a triangle are two triangles of the
            // other group crossing each other there.
            if (!tri.InsertConstraint(la, lb)) {
                if (tri.CrossedConstraint()) return ECutOutcome::CrossesItself;
                // A cut that cannot be made between points a hair apart, as a
                // second cut leaves them where it took some onto an edge or an
                // end: the next cut takes the rest there too.
                s.NoteNearPoints(s.cut[n], local.global);
                return ECutOutcome::Unsound;
            }
            if (la != lb)
                t.cuts.push_back({local.global[static_cast<size_t>(la)], local.global[static_cast<size_t>(lb)],
                                  t.constraintOthers[c]});
        }
        return std::nullopt;
    }

    // Every point rounded once: to the model's floats, and back into the
    // frame where the pieces are checked. Whatever rounds to one place is one
    // vertex, for both groups alike: a corner of the model there (of either
    // group, also one that no cut triangle uses) stands for all the points
    // there, and corners at one place become one vertex.
    void Place() {
        ListUsedPoints();
        keys.resize(used.size());
        for (size_t i = 0; i < used.size(); ++i) keys[i] = Round(used[i]);
        // Corners first (in the order of their vertices), so that a corner stands
        // for the cut points at its place; then the cut points.
        placed = CPlacedPoints(used.size() + s.vertices.size());
        for (size_t i = 0; i < used.size(); ++i) {
            const int vertex = s.points[static_cast<size_t>(used[i])].vertex;
            placed.Place(keys[i], vertex >= 0 ? vertex : -1 - used[i], vertex >= 0);
        }
        JoinCornersAtOnePlace();
        TakeFinalPoints();
        JoinAlongEdges();
    }
    // The points of every triangulation, sorted, once each (used).
    void ListUsedPoints() {
        for (const SLocal& local : locals)
            for (int p : local.global) used.push_back(p);
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
    }
    // Rounds point p to the model's floats and back into the frame (a corner
    // stays where it is); returns where it rounds to.
    SFloatKey Round(int p) {
        SPoint& point = s.points[static_cast<size_t>(p)];
        if (point.vertex >= 0) {
            const CVertex* v = s.vertices[static_cast<size_t>(point.vertex)].vertex;
            point.frame[0] = v->x, point.frame[1] = v->y, point.frame[2] = v->z;
            const SFloatKey key = CornerKey(point.vertex);
            point.model[0] = key.x, point.model[1] = key.y, point.model[2] = key.z;
            return key;
        }
        for (int k = 0; k < 3; ++k) {
            point.model[k] = frame.ToModel(k, point.p.x[k] / kGridScale);
            point.frame[k] = frame.FrameOf(k, point.model[k]);
        }
        return SFloatKey{point.model[0], point.model[1], point.model[2]};
    }
    // Joins the corners at a place a cut point or another corner rounds to:
    // the corners of the triangles tested, which hold every corner the cut
    // can reach, listed with those of the cut triangles.
    void JoinCornersAtOnePlace() {
        std::vector<std::pair<int, SFloatKey>> corners;
        for (size_t i = 0; i < used.size(); ++i)
            if (s.points[static_cast<size_t>(used[i])].vertex >= 0)
                corners.emplace_back(s.points[static_cast<size_t>(used[i])].vertex, keys[i]);
        for (size_t v = 0; v < s.vertices.size(); ++v) {
            const int point = s.vertices[v].point;
            if (point >= 0 && std::binary_search(used.begin(), used.end(), point)) continue;
            const SFloatKey key = CornerKey(static_cast<int>(v));
            if (placed.Find(key) != CPlacedPoints::kNone) corners.emplace_back(static_cast<int>(v), key);
        }
        std::sort(corners.begin(), corners.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [v, key] : corners) {
            const int first = placed.Find(key);
            if (first >= 0) s.Union(first, v);
            placed.Place(key, v, true);
        }
    }
    // The point of the corner standing for corner v's place, rounded.
    int StandingPoint(int v) {
        const int p = s.VertexPoint(s.Find(v));
        Round(p);
        return p;
    }
    // Each used point's final point: a corner's point stands for its place;
    // the cut points take it, or the first cut point there.
    void TakeFinalPoints() {
        for (size_t i = 0; i < used.size(); ++i) {
            SPoint& point = s.points[static_cast<size_t>(used[i])];
            if (point.vertex >= 0) {
                point.final = StandingPoint(point.vertex);
                continue;
            }
            const int first = placed.Find(keys[i]);
            point.final = first >= 0 ? StandingPoint(first) : -1 - first;
        }
    }
    // The points a hair apart taken as one on an edge are one vertex.
    void JoinAlongEdges() {
        for (const auto& [from, to] : joins) {
            const int gone = s.points[static_cast<size_t>(from)].final, kept = s.points[static_cast<size_t>(to)].final;
            if (gone == kept || s.points[static_cast<size_t>(gone)].vertex >= 0) continue;
            MoveFinal(gone, kept);
        }
    }
    // Every used point whose final point is gone takes kept instead.
    void MoveFinal(int gone, int kept) {
        for (int p : used)
            if (s.points[static_cast<size_t>(p)].final == gone) s.points[static_cast<size_t>(p)].final = kept;
    }

    // The final point of local point l of cut triangle n.
    int FinalOf(size_t n, int l) const {
        return s.points[static_cast<size_t>(locals[n].global[static_cast<size_t>(l)])].final;
    }
    // Whether the piece (a, b, c) of cut triangle n is left without area: two
    // of its corners at one place.
    bool CollapsedIn(size_t n, int a, int b, int c) const {
        const int fa = FinalOf(n, a), fb = FinalOf(n, b), fc = FinalOf(n, c);
        return fa == fb || fb == fc || fc == fa;
    }
    // Whether the piece (a, b, c) of cut triangle n, rounded, faces along its triangle.
    bool ForwardIn(size_t n, int a, int b, int c) const {
        const double* normal = s.triangles[static_cast<size_t>(s.cut[n])].normal;
        return FacesAlong(s.points[static_cast<size_t>(FinalOf(n, a))].frame,
                          s.points[static_cast<size_t>(FinalOf(n, b))].frame,
                          s.points[static_cast<size_t>(FinalOf(n, c))].frame, normal);
    }

    // Pieces at the rounded places: where one would face against its
    // triangle, free edges are turned, then the cut points of such pieces
    // are rounded another way (a neighbouring float) where that keeps every
    // piece around them facing forward. Any piece still facing against its
    // triangle refuses the cut (FindPieces).
    void TurnPiecesForward() {
        if (!UnfoldAll()) return;
        RoundAgainstBackwards(RoundedPieces(), [this](int p) { return RoundedPlace(p); }, frame, placed);
        // A piece still backwards has corners closer than a float step at
        // the model's size (a cut passing a hair from a corner, or from
        // another cut point, where the nearest floats there are finer than
        // that): such a cut point is one place with the corner it nearly
        // lies on, for every triangle that uses it; the pieces between them
        // are left without area and dropped.
        while (UnfoldAll() && JoinNear()) {
        }
    }
    // Turns free edges of every triangulation where a piece faces against its
    // triangle; whether any piece still does.
    bool UnfoldAll() {
        bool anyBackwards = false;
        for (size_t n = 0; n < s.cut.size(); ++n) {
            CExactTriangulation& tri = *locals[n].triangulation;
            auto good = [&](int a, int b, int c) { return CollapsedIn(n, a, b, c) || ForwardIn(n, a, b, c); };
            tri.Unfold(good);
            for (const auto& c : tri.Triangles()) anyBackwards = anyBackwards || !good(c[0], c[1], c[2]);
        }
        return anyBackwards;
    }
    // The pieces with area once rounded, by their final points, each with its triangle's normal.
    std::vector<SRoundedPiece> RoundedPieces() const {
        std::vector<SRoundedPiece> rounded;
        for (size_t n = 0; n < s.cut.size(); ++n)
            for (const auto& c : locals[n].triangulation->Triangles())
                if (!CollapsedIn(n, c[0], c[1], c[2]))
                    rounded.push_back({{FinalOf(n, c[0]), FinalOf(n, c[1]), FinalOf(n, c[2])},
                                       s.triangles[static_cast<size_t>(s.cut[n])].normal});
        return rounded;
    }
    // Where point p was rounded to, and whether it may move (a corner may not).
    SRoundedPlace RoundedPlace(int p) const {
        SPoint& point = s.points[static_cast<size_t>(p)];
        return SRoundedPlace{point.frame, point.model, point.vertex < 0,
                             {point.p.x[0] / kGridScale, point.p.x[1] / kGridScale, point.p.x[2] / kGridScale}};
    }
    // Joins a cut point of each piece still backwards to a corner of it
    // within kJoinedApart; whether any joined.
    bool JoinNear() {
        bool joined = false;
        for (size_t n = 0; n < s.cut.size(); ++n)
            for (const auto& c : locals[n].triangulation->Triangles()) {
                if (CollapsedIn(n, c[0], c[1], c[2]) || ForwardIn(n, c[0], c[1], c[2])) continue;
                for (int k = 0; k < 3; ++k) {
                    // A cut point joins the other corner of the edge (a corner of the model stays).
                    int from = FinalOf(n, c[static_cast<size_t>(k)]);
                    int to = FinalOf(n, c[static_cast<size_t>((k + 1) % 3)]);
                    if (s.points[static_cast<size_t>(from)].vertex >= 0) std::swap(from, to);
                    if (s.points[static_cast<size_t>(from)].vertex >= 0) continue;
                    const double* a = s.points[static_cast<size_t>(from)].frame;
                    const double* b = s.points[static_cast<size_t>(to)].frame;
                    if (std::max({std::fabs(a[0] - b[0]), std::fabs(a[1] - b[1]), std::fabs(a[2] - b[2])}) >
                        kJoinedApart)
                        continue;
                    MoveFinal(from, to);
                    joined = true;
                    break;
                }
            }
        return joined;
    }

    // Finds the pieces of every cut triangle, their parts and the cut's
    // edges; false where a piece still faces against its triangle.
    bool FindPieces() {
        for (size_t n = 0; n < s.cut.size(); ++n) {
            const std::vector<std::array<int, 3>> exactTriangles = locals[n].triangulation->Triangles();
            const int firstPart = ListParts(n, exactTriangles);
            if (!MakePieces(n, exactTriangles, firstPart)) {
                NoteSlivers();
                return false;
            }
            ListCutEdges(n);
        }
        return true;
    }
    // Lists the parts of cut triangle n between cuts, each with its exact
    // triangles in a row (partOf: each one's part); returns the first part's number.
    int ListParts(size_t n, const std::vector<std::array<int, 3>>& exactTriangles) {
        const SLocal& local = locals[n];
        const int partCount = local.triangulation->Parts(partOf);
        const int firstPart = static_cast<int>(s.parts.size());
        for (int p = 0; p < partCount; ++p) s.parts.push_back({s.cut[n], 0, 0});
        for (int p : partOf) ++s.parts[static_cast<size_t>(firstPart + p)].count;
        for (int p = 0, at = 0; p < partCount; ++p) {
            SPart& part = s.parts[static_cast<size_t>(firstPart + p)];
            part.first = s.partTriangles.size() + static_cast<size_t>(at);
            at += static_cast<int>(part.count);
            part.count = 0;
        }
        s.partTriangles.resize(s.partTriangles.size() + exactTriangles.size());
        for (size_t i = 0; i < exactTriangles.size(); ++i) {
            SPart& part = s.parts[static_cast<size_t>(firstPart + partOf[i])];
            const auto& c = exactTriangles[i];
            s.partTriangles[part.first + part.count++] = {local.global[static_cast<size_t>(c[0])],
                                                          local.global[static_cast<size_t>(c[1])],
                                                          local.global[static_cast<size_t>(c[2])]};
        }
        return firstPart;
    }
    // Makes the pieces of cut triangle n that keep area once rounded, each
    // with its part and its facing; false where one faces against its triangle.
    bool MakePieces(size_t n, const std::vector<std::array<int, 3>>& exactTriangles, int firstPart) {
        const int ti = s.cut[n];
        const STriangle& t = s.triangles[static_cast<size_t>(ti)];
        const SLocal& local = locals[n];
        for (size_t i = 0; i < exactTriangles.size(); ++i) {
            const auto& c = exactTriangles[i];
            if (CollapsedIn(n, c[0], c[1], c[2])) continue;
            if (!ForwardIn(n, c[0], c[1], c[2])) return false;
            SPiece piece{ti, {FinalOf(n, c[0]), FinalOf(n, c[1]), FinalOf(n, c[2])}, 0, {0, 0, 0}, -2, firstPart + partOf[i]};
            for (int k = 0; k < 3; ++k) piece.points[k] = local.global[static_cast<size_t>(c[static_cast<size_t>(k)])];
            if (!t.partners.empty()) piece.facing = PartnerFacing(t, piece.points);
            s.pieces.push_back(piece);
        }
        return true;
    }
    // The facing of a piece of t (by its exact points) against the coplanar
    // triangle of the other group its centre lies in: 1 along, -1 against,
    // 0 where it lies in none.
    int PartnerFacing(const STriangle& t, const int (&points)[3]) {
        const SExactPoint centre = Centroid(s.P(points[0]), s.P(points[1]), s.P(points[2]));
        for (int other : t.partners) {
            const STriangle& o = s.triangles[static_cast<size_t>(other)];
            if (s.Locate(centre, o, t.axis).where == ELocation::Outside) continue;
            const double dot = t.normal[0] * o.normal[0] + t.normal[1] * o.normal[1] + t.normal[2] * o.normal[2];
            return dot > 0 ? 1 : -1;
        }
        return 0;
    }
    // Lists the cuts through cut triangle n among the cut's edges (by final
    // points), and notes whether one runs through its inside (cutsInside).
    void ListCutEdges(size_t n) {
        const SLocal& local = locals[n];
        // The surfaces cross where a cut runs through the triangle's inside,
        // not only along its edges (where the other surface only touches it).
        const int own[3] = {FinalOf(n, 0), FinalOf(n, 1), FinalOf(n, 2)};
        auto isOwnCorner = [&](int f) { return f == own[0] || f == own[1] || f == own[2]; };
        const std::vector<std::array<int, 2>> constraintEdges = local.triangulation->ConstraintEdges();
        for (const auto& e : constraintEdges) {
            const int a = FinalOf(n, e[0]), b = FinalOf(n, e[1]);
            if (a == b) continue;
            s.cutEdges.emplace_back(a, b);
            const bool alongAnEdge =
                (local.edges[static_cast<size_t>(e[0])] & local.edges[static_cast<size_t>(e[1])]) != 0 ||
                (isOwnCorner(a) && isOwnCorner(b));
            cutsInside = cutsInside || !alongAnEdge;
        }
    }
    // The points of every triangle with a piece still turned over, for a
    // second cut.
    void NoteSlivers() {
        for (size_t n = 0; n < s.cut.size(); ++n) {
            const int ti = s.cut[n];
            bool turned = false;
            for (const auto& c : locals[n].triangulation->Triangles())
                turned = turned || (!CollapsedIn(n, c[0], c[1], c[2]) && !ForwardIn(n, c[0], c[1], c[2]));
            if (!turned) continue;
            s.NoteNearPoints(ti, locals[n].global);
        }
    }

    // Whether the surfaces cross: where a cut runs through a triangle's
    // inside; where none does, the surfaces may still cross along edges
    // (around such an edge one surface has parts on both sides of the
    // other): they cross when some piece off the other surface lies behind
    // it, decided exactly along the cut. Groups that only touch (at a corner,
    // along edges, or lying on each other) have none: nothing changes.
    bool SurfacesCross() {
        if (cutsInside) return true;
        for (SPiece& piece : s.pieces) {
            if (piece.facing != 0) continue;
            if (s.PieceSide(piece) == 1) return true;
        }
        return false;
    }
};

// One exact cut: the pairs of triangles that meet and the triangles to
// rebuild; each rebuilt along its points and cuts; every point placed once
// on the model's floats; the pieces turned forward; the pieces and their
// parts found; whether the surfaces cross.
ECutOutcome CExactCut::ComputeOnce(const CSelectedByGroup& selected, const CWorkingFrame& frame, SIntersectRun& run) {
    SState& s = *m;
    s.frame = &frame;
    s.TestCandidatePairs(selected);
    s.ListCutTriangles();
    if (s.cut.empty()) return ECutOutcome::Untouched;
    for (int t : s.cut) run.cutTriangles.Add(s.triangles[static_cast<size_t>(t)].triangle);
    SState::SCutWork work(s, frame);
    if (const std::optional<ECutOutcome> refused = work.Triangulate()) return *refused;
    work.Place();
    work.TurnPiecesForward();
    if (!work.FindPieces()) return ECutOutcome::Unsound;
    return work.SurfacesCross() ? ECutOutcome::Cut : ECutOutcome::Untouched;
}

int CExactCut::SideOf(const CTriangle* made, const CBoundsVolume& bounds) {
    SState& s = *m;
    // Write numbered each triangle it made in the copies' scratch numbers.
    const size_t index = static_cast<size_t>(made->cornerIndices[1]);
    if (made->cornerIndices[1] < 0 || index >= s.made.size() || s.made[index] != made) return -1;
    SState::SPiece& piece = s.pieces[s.madeFrom[index]];
    return s.PieceSide(piece, &bounds);
}

std::vector<CVertex*> CExactCut::Write(const COutputTable& outputs, SIntersectRun& run, CFacings& facings,
                                       CCutEdges& cutEdges) {
    SState& s = *m;
    // Corners of the two groups that are one point: the earlier stands for both.
    // What each joined triangle and vertex was is noted once, before it changes.
    std::vector<CVertex*> unused;
    std::unordered_set<const void*> noted;
    for (size_t v = 0; v < s.vertices.size(); ++v) {
        CVertex* kept = s.vertices[static_cast<size_t>(s.Find(static_cast<int>(v)))].vertex;
        CVertex* gone = s.vertices[v].vertex;
        if (kept == gone) continue;
        const std::vector<CTriangle*> users(gone->triangles.begin(), gone->triangles.end());
        for (CVertex* listed : {gone, kept})
            if (noted.insert(listed).second) s.joined.vertexLists.emplace_back(listed, listed->triangles);
        for (CTriangle* t : users) {
            if (noted.insert(t).second)
                s.joined.triangles.emplace_back(t, std::array<CVertex*, 3>{t->vertices[0], t->vertices[1], t->vertices[2]});
            t->ReplaceVertex(gone, kept);
        }
        unused.push_back(gone);
        s.standing.push_back(kept);
    }
    auto vertexOf = [&](int p) -> CVertex* {
        SState::SPoint& point = s.points[static_cast<size_t>(p)];
        if (point.out != nullptr) return point.out;
        if (point.vertex >= 0) {
            point.out = s.vertices[static_cast<size_t>(s.Find(point.vertex))].vertex;
        } else {
            point.out = new CVertex(static_cast<float>(point.frame[0]), static_cast<float>(point.frame[1]),
                                    static_cast<float>(point.frame[2]), false);
            run.newVertices.Add(point.out);
            s.newPositions.emplace_back(point.out, CVector3(point.model[0], point.model[1], point.model[2]));
        }
        return point.out;
    };
    // Room in each outside group for its pieces at once.
    std::vector<size_t> piecesOf(outputs.size(), 0);
    for (const SState::SPiece& piece : s.pieces) {
        const CGroup* group = s.triangles[static_cast<size_t>(piece.triangle)].triangle->group;
        if (const SOutputGroups* output = FindOutputGroups(outputs, group))
            ++piecesOf[static_cast<size_t>(output - outputs.data())];
    }
    for (size_t o = 0; o < outputs.size(); ++o) {
        std::vector<CTriangle*>& list = outputs[o].outside->triangles.Items();
        list.reserve(list.size() + piecesOf[o]);
    }
    for (const SState::SPiece& piece : s.pieces) {
        CTriangle* input = s.triangles[static_cast<size_t>(piece.triangle)].triangle;
        const SOutputGroups* output = FindOutputGroups(outputs, input->group);
        if (output == nullptr) continue;
        CVertex* corner[3];
        for (int k = 0; k < 3; ++k) corner[k] = vertexOf(piece.corners[k]);
        auto* made = new CTriangle(corner[0], corner[1], corner[2]);
        made->cornerIndices[1] = static_cast<int32_t>(s.made.size());
        s.made.push_back(made);
        s.madeFrom.push_back(static_cast<size_t>(&piece - s.pieces.data()));
        output->outside->AddTriangle(made);
        if (input->smoothingGroup != nullptr) input->smoothingGroup->AddTriangle(made);
        for (int k = 0; k < 3; ++k) {
            int own = -1;
            for (int j = 0; j < 3; ++j)
                if (input->vertices[j] == corner[k]) own = j;
            made->texCoords[k] = own >= 0 ? input->texCoords[own] : TexCoordAt(input, corner[k]->GetPosition());
        }
        made->ComputeFaceNormal();
        if (piece.facing != 0) facings[made] = piece.facing;
    }
    for (const auto& [a, b] : s.cutEdges) {
        const CVertex* u = vertexOf(a);
        const CVertex* v = vertexOf(b);
        cutEdges.Insert(u, v);
    }
    // Triangles not cut that lie on a triangle of the other group.
    for (const SState::STriangle& t : s.triangles) {
        if (t.listed || t.partners.empty() || t.sign == 0) continue;
        const SExactPoint centre = Centroid(s.Corner(t, 0), s.Corner(t, 1), s.Corner(t, 2));
        for (int other : t.partners) {
            const SState::STriangle& o = s.triangles[static_cast<size_t>(other)];
            if (s.Locate(centre, o, t.axis).where == ELocation::Outside) continue;
            const double dot = t.normal[0] * o.normal[0] + t.normal[1] * o.normal[1] + t.normal[2] * o.normal[2];
            facings[t.triangle] = dot > 0 ? 1 : -1;
            break;
        }
    }
    return unused;
}

bool CExactCut::CrossesItself(const CSelectedByGroup& selected) {
    SState& s = *m;
    for (const SSelectedTriangles& group : selected) {
        if (group.triangles.size() < 2) continue;
        // The group against itself: each pair of its triangles whose boxes meet.
        const CSelectedByGroup twice = {group, group};
        bool crosses = false;
        ForEachCandidatePairAt(twice, [&](size_t, int i, size_t, int j) {
            if (crosses || i >= j) return;
            CTriangle* a = group.triangles[static_cast<size_t>(i)];
            CTriangle* b = group.triangles[static_cast<size_t>(j)];
            const int i1 = s.TriangleId(a), i2 = s.TriangleId(b);
            // Neighbours along an edge meet along it, also where the edge's
            // corners are two vertices each on one place (a seam left open).
            int shared = 0;
            for (int u : s.triangles[static_cast<size_t>(i1)].v)
                for (int v : s.triangles[static_cast<size_t>(i2)].v)
                    if (s.SamePlace(u, v)) {
                        ++shared;
                        break;
                    }
            if (shared >= 2) return;
            const size_t before = s.triangles[static_cast<size_t>(i1)].constraints.size();
            s.TestPair(i1, i2);
            crosses = s.triangles[static_cast<size_t>(i1)].constraints.size() > before;
        });
        if (crosses) return true;
    }
    return false;
}
