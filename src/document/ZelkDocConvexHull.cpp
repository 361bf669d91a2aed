// Two Edit commands that build new triangles on existing vertices: Create
// Convex Hull around the selected vertices and Extrude Edges along the edges
// between selected vertices.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/ZelkDoc.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"
#include "platform/FlatPointerMap.h"

// A named namespace: the build puts several source files into one unit.
namespace convex_hull_detail {

// The convex hull of the selected vertices, worked out on their positions
// (indices into the list) before the model is touched.
//
// Distances are true distances in double precision, the same at every size.
// A point is taken in only when it lies in front of a face by more than the
// hull's tolerance, which follows the points' extent and the float precision
// of their coordinates; points within it of the hull count as inside or on
// it. The faces a point taken in sees are those it lies in front of at all
// (beyond double rounding), so the hull stays convex and they always form
// one patch bordered by one chain. A corner that ends within the tolerance
// of the others' hull (in the middle of a row or a grid whose outer points
// came later) is dropped and the hull built again, so a point on the line
// of an edge or on a face joins it without a triangle of no area, and the
// result does not depend on the points' order.

struct SConvexHull {
    enum class EStatus {
        Complete,  // faces hold every point within the tolerance
        Flat,      // every point lies on one plane (or line, or point); no faces
        Stopped    // the faces seen from stopPoint do not border one closed chain
    };
    EStatus status = EStatus::Flat;
    // Corners counter-clockwise seen from outside.
    std::vector<std::array<int, 3>> faces;
    // Stopped: the point that could not be taken in and the faces (indices
    // into faces) it sees; the hull built so far is in faces.
    int stopPoint = -1;
    std::vector<int> stopFaces;
    double tolerance = 0.0;
};

double ConvexHullTolerance(const std::vector<CVector3>& points);

struct SPoint {
    double x = 0.0, y = 0.0, z = 0.0;
};
SPoint operator-(const SPoint& a, const SPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
SPoint operator+(const SPoint& a, const SPoint& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
SPoint operator*(const SPoint& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const SPoint& a, const SPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
SPoint Cross(const SPoint& a, const SPoint& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const SPoint& a) { return std::sqrt(Dot(a, a)); }
double Coordinate(const SPoint& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

struct SFace {
    int v[3] = {0, 0, 0};
    int neighbour[3] = {-1, -1, -1};  // across the edge v[i] -> v[(i + 1) % 3]
    SPoint normal;                    // unit, outward
    std::vector<int> outside;         // points beyond the face by more than the tolerance
    unsigned stamp = 0;               // the step that found the face visible
    bool alive = true;
};

class CHullBuilder {
public:
    explicit CHullBuilder(const std::vector<CVector3>& points) : m_tolerance(ConvexHullTolerance(points)) {
        m_points.reserve(points.size());
        for (const CVector3& p : points) m_points.push_back({p.x, p.y, p.z});
        m_vertexStamp.assign(points.size(), 0);
        m_horizonAt.assign(points.size(), 0);
        // Below this a point counts as on a face's plane: far above the
        // rounding of the double sums, far below the tolerance.
        m_rounding = m_tolerance * 1e-6;
    }

    // The hull of the candidate points (indices into the points).
    SConvexHull Run(const std::vector<int>& candidates) {
        SConvexHull hull;
        hull.tolerance = m_tolerance;
        m_faces.clear();
        m_candidates = candidates;
        int corner[4];
        if (!FindStartTetrahedron(corner)) return hull;  // Flat
        BuildTetrahedron(corner);

        // Faces made later sit further on in the list, so one pass meets them.
        for (size_t f = 0; f < m_faces.size(); ++f) {
            if (!m_faces[f].alive || m_faces[f].outside.empty()) continue;
            const int eye = Farthest(static_cast<int>(f));
            if (!TakeIn(static_cast<int>(f), eye)) {
                Output(hull);
                hull.status = SConvexHull::EStatus::Stopped;
                hull.stopPoint = eye;
                for (int seen : m_visible) hull.stopFaces.push_back(m_outputIndex[static_cast<size_t>(seen)]);
                return hull;
            }
        }
        Output(hull);
        hull.status = SConvexHull::EStatus::Complete;
        return hull;
    }

    // The corners of hull that lie within the tolerance of the hull of the
    // others: every face around the corner lies on one plane, or the corner
    // lies on the segment between two of its neighbours (asked of corners
    // with up to 64 neighbours, so a fan's middle costs no more than its
    // size). A point taken in early can end so: in the middle of a row or a
    // grid whose outer points came later.
    std::vector<bool> RedundantCorners(const SConvexHull& hull) {
        std::vector<std::vector<int>> star(m_points.size());
        for (size_t f = 0; f < hull.faces.size(); ++f)
            for (int corner : hull.faces[f]) star[static_cast<size_t>(corner)].push_back(static_cast<int>(f));
        std::vector<bool> redundant(m_points.size(), false);
        std::vector<int> ring;
        for (size_t v = 0; v < m_points.size(); ++v) {
            if (star[v].empty()) continue;
            ++m_stamp;
            ring.clear();
            SPoint normal;
            double largest = -1.0;
            for (int f : star[v]) {
                const std::array<int, 3>& face = hull.faces[static_cast<size_t>(f)];
                for (int corner : face) {
                    const size_t c = static_cast<size_t>(corner);
                    if (c == v || m_vertexStamp[c] == m_stamp) continue;
                    m_vertexStamp[c] = m_stamp;
                    ring.push_back(corner);
                }
                const SPoint n = Cross(P(face[1]) - P(face[0]), P(face[2]) - P(face[0]));
                const double area = Length(n);
                if (area > largest) largest = area, normal = n * (1.0 / area);
            }
            const SPoint& at = m_points[v];
            bool flat = true;
            for (int u : ring) flat = flat && std::fabs(Dot(normal, P(u) - at)) <= m_tolerance;
            bool between = false;
            for (size_t i = 0; i < ring.size() && ring.size() <= 64 && !flat && !between; ++i)
                for (size_t j = i + 1; j < ring.size() && !between; ++j) {
                    const SPoint a = P(ring[i]);
                    const SPoint d = P(ring[j]) - a;
                    const double t = Dot(at - a, d) / Dot(d, d);
                    between = t > 0.0 && t < 1.0 && Length(at - (a + d * t)) <= m_tolerance;
                }
            redundant[v] = flat || between;
        }
        return redundant;
    }

private:
    std::vector<SPoint> m_points;
    std::vector<SFace> m_faces;
    double m_tolerance;
    double m_rounding = 0.0;
    unsigned m_stamp = 0;
    std::vector<unsigned> m_vertexStamp;  // the step whose horizon starts an edge at the point
    std::vector<int> m_horizonAt;         // that edge's place in m_horizon
    std::vector<int> m_visible;
    std::vector<std::pair<int, int>> m_horizon;  // (visible face, edge index)
    std::vector<int> m_outputIndex;
    std::vector<int> m_candidates;

    const SPoint& P(int i) const { return m_points[static_cast<size_t>(i)]; }
    SFace& F(int i) { return m_faces[static_cast<size_t>(i)]; }

    double Distance(const SFace& face, int point) const { return Dot(face.normal, P(point) - P(face.v[0])); }

    // Of the points (the candidates, or those of the list) the one farthest by
    // measure, and of points within window of that the one farthest from
    // centre: an outer one, not one in the middle of a row or a grid that
    // lies level with it, which would stay a corner of the hull.
    template <class Measure>
    int Outermost(const std::vector<int>* list, const Measure& measure, const SPoint& centre, double window,
                  double& largest) const {
        if (list == nullptr) list = &m_candidates;
        const int count = static_cast<int>(list->size());
        auto point = [list](int k) { return (*list)[static_cast<size_t>(k)]; };
        largest = measure(point(0));
        for (int k = 1; k < count; ++k) largest = std::max(largest, measure(point(k)));
        int best = point(0);
        double bestSpread = -1.0;
        for (int k = 0; k < count; ++k) {
            if (measure(point(k)) < largest - window) continue;
            const SPoint offset = P(point(k)) - centre;
            const double spread = Dot(offset, offset);
            if (spread > bestSpread) bestSpread = spread, best = point(k);
        }
        return best;
    }

    // Four points whose tetrahedron is more than the tolerance thick in every
    // direction: the lowest and the highest point along the widest axis, the
    // point farthest from their line and the point farthest from the plane
    // of those three, each an outer one of the points within the tolerance of
    // it (a point barely past a row or grid must not become a corner). False
    // when there are none: the points lie on one plane, one line or one point.
    bool FindStartTetrahedron(int corner[4]) const {
        if (m_candidates.size() < 4) return false;
        SPoint low = P(m_candidates[0]), high = low;
        for (int i : m_candidates) {
            const SPoint& p = P(i);
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        const SPoint span = high - low;
        const int axis = span.x >= span.y && span.x >= span.z ? 0 : (span.y >= span.z ? 1 : 2);
        const SPoint box = (low + high) * 0.5;
        double farthest = 0.0;
        corner[0] = Outermost(
            nullptr, [&](int i) { return -Coordinate(P(i), axis); }, box, m_tolerance, farthest);
        corner[1] = Outermost(
            nullptr, [&](int i) { return Coordinate(P(i), axis); }, box, m_tolerance, farthest);
        const SPoint along = P(corner[1]) - P(corner[0]);
        const double length = Length(along);
        if (!(length > m_tolerance)) return false;  // one point
        const SPoint direction = along * (1.0 / length);
        const SPoint middle = (P(corner[0]) + P(corner[1])) * 0.5;

        // The window leaves out points nearer than the tolerance, so the
        // corner found is farther than that.
        auto fromLine = [&](int i) { return Length(Cross(direction, P(i) - P(corner[0]))); };
        Outermost(nullptr, fromLine, middle, 0.0, farthest);
        if (!(farthest > m_tolerance)) return false;  // one line
        corner[2] = Outermost(nullptr, fromLine, middle, Window(farthest), farthest);

        const SPoint n = Cross(P(corner[1]) - P(corner[0]), P(corner[2]) - P(corner[0]));
        const SPoint normal = n * (1.0 / Length(n));
        const SPoint centre = (P(corner[0]) + P(corner[1]) + P(corner[2])) * (1.0 / 3.0);
        auto fromPlane = [&](int i) { return std::fabs(Dot(normal, P(i) - P(corner[0]))); };
        Outermost(nullptr, fromPlane, centre, 0.0, farthest);
        if (!(farthest > m_tolerance)) return false;  // one plane
        corner[3] = Outermost(nullptr, fromPlane, centre, Window(farthest), farthest);
        return true;
    }

    // The window of Outermost for a distance whose largest value is
    // farthest (above the tolerance): the tolerance, but keeping clear of it.
    double Window(double farthest) const { return std::min(m_tolerance, 0.5 * (farthest - m_tolerance)); }

    int AddFace(int a, int b, int c) {
        SFace face;
        face.v[0] = a;
        face.v[1] = b;
        face.v[2] = c;
        const SPoint n = Cross(P(b) - P(a), P(c) - P(a));
        const double length = Length(n);
        if (length > 0.0) face.normal = n * (1.0 / length);
        m_faces.push_back(std::move(face));
        return static_cast<int>(m_faces.size()) - 1;
    }

    void BuildTetrahedron(const int corner[4]) {
        int a = corner[0], b = corner[1], c = corner[2];
        const int apex = corner[3];
        // The base faces away from the apex.
        if (Dot(Cross(P(b) - P(a), P(c) - P(a)), P(apex) - P(a)) > 0.0) std::swap(b, c);
        AddFace(a, b, c);
        AddFace(b, a, apex);
        AddFace(c, b, apex);
        AddFace(a, c, apex);
        for (int f = 0; f < 4; ++f)
            for (int g = 0; g < 4; ++g)
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        if (F(f).v[i] == F(g).v[(j + 1) % 3] && F(f).v[(i + 1) % 3] == F(g).v[j]) F(f).neighbour[i] = g;

        std::vector<int> all;
        all.reserve(m_candidates.size());
        for (int i : m_candidates)
            if (i != a && i != b && i != c && i != apex) all.push_back(i);
        Distribute(all, 0, 4);
    }

    // Puts each point into the list of the face among [first, end) it lies
    // farthest beyond; a point beyond none of them by more than the
    // tolerance is inside or on the hull and is dropped.
    void Distribute(const std::vector<int>& points, int first, int end) {
        for (int p : points) {
            int best = -1;
            double bestDistance = m_tolerance;
            for (int f = first; f < end; ++f) {
                const double d = Distance(F(f), p);
                if (d > bestDistance) bestDistance = d, best = f;
            }
            if (best >= 0) F(best).outside.push_back(p);
        }
    }

    // The point of the face's list farthest beyond it (an outer one of those level with it).
    int Farthest(int f) const {
        const SFace& face = m_faces[static_cast<size_t>(f)];
        const SPoint middle = (P(face.v[0]) + P(face.v[1]) + P(face.v[2])) * (1.0 / 3.0);
        double farthest = 0.0;
        return Outermost(
            &face.outside, [&](int p) { return Distance(face, p); }, middle, m_rounding, farthest);
    }

    // Replaces the faces eye sees (seed among them) by a fan from their
    // border to eye. False, with m_visible holding those faces, when their
    // border is not one closed chain.
    bool TakeIn(int seed, int eye) {
        ++m_stamp;
        m_visible.clear();
        m_horizon.clear();
        // The faces seen, grown over edges from the seed: one connected patch.
        F(seed).stamp = m_stamp;
        m_visible.push_back(seed);
        for (size_t k = 0; k < m_visible.size(); ++k) {
            for (int e = 0; e < 3; ++e) {
                const int g = F(m_visible[k]).neighbour[e];
                if (F(g).stamp == m_stamp) continue;
                if (Distance(F(g), eye) > m_rounding) {
                    F(g).stamp = m_stamp;
                    m_visible.push_back(g);
                }
            }
        }
        // Its border edges, each starting at a different corner, joined into one chain.
        for (int f : m_visible)
            for (int e = 0; e < 3; ++e) {
                if (F(F(f).neighbour[e]).stamp == m_stamp) continue;
                const size_t start = static_cast<size_t>(F(f).v[e]);
                if (m_vertexStamp[start] == m_stamp) return false;  // the patch touches itself here
                m_vertexStamp[start] = m_stamp;
                m_horizonAt[start] = static_cast<int>(m_horizon.size());
                m_horizon.emplace_back(f, e);
            }
        const int count = static_cast<int>(m_horizon.size());
        std::vector<std::pair<int, int>> chain;
        chain.reserve(m_horizon.size());
        int at = 0;
        do {
            chain.push_back(m_horizon[static_cast<size_t>(at)]);
            const auto [f, e] = chain.back();
            const size_t end = static_cast<size_t>(F(f).v[(e + 1) % 3]);
            if (m_vertexStamp[end] != m_stamp) return false;
            at = m_horizonAt[end];
        } while (at != 0 && static_cast<int>(chain.size()) <= count);
        if (static_cast<int>(chain.size()) != count) return false;  // more than one loop

        // The fan: each border edge keeps its winding, so the new faces face outward.
        const int first = static_cast<int>(m_faces.size());
        for (int k = 0; k < count; ++k) {
            const auto [f, e] = chain[static_cast<size_t>(k)];
            const int a = F(f).v[e];
            const int b = F(f).v[(e + 1) % 3];
            const int across = F(f).neighbour[e];
            const int made = AddFace(a, b, eye);
            F(made).neighbour[0] = across;
            F(made).neighbour[1] = first + (k + 1) % count;
            F(made).neighbour[2] = first + (k + count - 1) % count;
            for (int j = 0; j < 3; ++j)
                if (F(across).v[j] == b && F(across).v[(j + 1) % 3] == a) F(across).neighbour[j] = made;
        }
        std::vector<int> orphans;
        for (int f : m_visible) {
            SFace& face = F(f);
            face.alive = false;
            for (int p : face.outside)
                if (p != eye) orphans.push_back(p);
            std::vector<int>().swap(face.outside);
        }
        Distribute(orphans, first, first + count);
        return true;
    }

    void Output(SConvexHull& hull) {
        m_outputIndex.assign(m_faces.size(), -1);
        for (size_t f = 0; f < m_faces.size(); ++f) {
            if (!m_faces[f].alive) continue;
            m_outputIndex[f] = static_cast<int>(hull.faces.size());
            hull.faces.push_back({m_faces[f].v[0], m_faces[f].v[1], m_faces[f].v[2]});
        }
    }
};

double ConvexHullTolerance(const std::vector<CVector3>& points) {
    if (points.empty()) return 0.0;
    SPoint low{points[0].x, points[0].y, points[0].z};
    SPoint high = low;
    double largest = 0.0;
    for (const CVector3& p : points) {
        low = {std::min<double>(low.x, p.x), std::min<double>(low.y, p.y), std::min<double>(low.z, p.z)};
        high = {std::max<double>(high.x, p.x), std::max<double>(high.y, p.y), std::max<double>(high.z, p.z)};
        largest = std::max({largest, std::fabs(static_cast<double>(p.x)), std::fabs(static_cast<double>(p.y)),
                            std::fabs(static_cast<double>(p.z))});
    }
    const double extent = Length(high - low);
    // Positions carry the rounding of float coordinates, a few units in the
    // last place of the largest one: rows the tools lay out straight are
    // straight within that. Far from the origin that can be a sizeable part
    // of a small model, so it is bounded by a thousandth of the extent.
    const double rounding = 2.0 * FLT_EPSILON * largest;
    return std::max(1e-6 * extent, std::min(rounding, 1e-3 * extent));
}

SConvexHull BuildConvexHull(const std::vector<CVector3>& points) {
    CHullBuilder builder(points);
    std::vector<int> candidates(points.size());
    for (size_t i = 0; i < points.size(); ++i) candidates[i] = static_cast<int>(i);
    SConvexHull hull = builder.Run(candidates);
    // Built again without the corners that lie on the others' hull (every
    // other point already lies within the tolerance of it); a few rounds at
    // most, each on fewer points.
    for (int round = 0; round < 4 && hull.status == SConvexHull::EStatus::Complete; ++round) {
        const std::vector<bool> redundant = builder.RedundantCorners(hull);
        std::vector<bool> corner(points.size(), false);
        for (const std::array<int, 3>& face : hull.faces)
            for (int c : face) corner[static_cast<size_t>(c)] = true;
        candidates.clear();
        for (size_t i = 0; i < points.size(); ++i)
            if (corner[i] && !redundant[i]) candidates.push_back(static_cast<int>(i));
        if (std::count(corner.begin(), corner.end(), true) == static_cast<std::ptrdiff_t>(candidates.size())) break;
        SConvexHull again = builder.Run(candidates);
        if (again.status != SConvexHull::EStatus::Complete) break;
        hull = std::move(again);
    }
    return hull;
}

}  // namespace convex_hull_detail

namespace {

constexpr const char* kHullCaption = "Create Convex Hull";

void ShowHullMessage(const char* text) {
    Host().MessageBox(text, kHullCaption, EMsgIcon::Information, EMsgButtons::Ok);
}

// An edge between two vertices, the same either way round.
struct SUndirectedEdge {
    const CVertex* a;
    const CVertex* b;
    SUndirectedEdge(const CVertex* p, const CVertex* q) : a(std::min(p, q)), b(std::max(p, q)) {}
    bool operator==(const SUndirectedEdge& o) const { return a == o.a && b == o.b; }
};

struct SUndirectedEdgeHash {
    size_t operator()(const SUndirectedEdge& e) const {
        const auto h = reinterpret_cast<uintptr_t>(e.a) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(e.b);
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

// The edges between the selected vertices, each once, for every pair (r, s)
// of the list with r the outer and s the inner loop in list order; an edge
// runs as in the first of r's triangles that uses both. Only the corners of
// r's triangles can share one with r, so only those are visited, in list order.
std::vector<std::pair<CVertex*, CVertex*>> CollectSelectedEdges(const CVertexArray& selected) {
    // Each vertex's place in the list, in one flat table (no block per vertex).
    CFlatPointerMap<int> position;
    position.Reserve(static_cast<size_t>(selected.GetSize()));
    for (int i = 0; i < selected.GetSize(); ++i) position.Insert(selected.GetAt(i), i);

    std::vector<std::pair<CVertex*, CVertex*>> edges;
    std::unordered_set<SUndirectedEdge, SUndirectedEdgeHash> taken;
    std::vector<int> partners;
    for (CVertex* r : selected) {
        partners.clear();
        for (const CTriangle* triangle : r->triangles)
            for (CVertex* corner : triangle->vertices) {
                if (corner == r) continue;
                if (const int* place = position.Find(corner)) partners.push_back(*place);
            }
        std::sort(partners.begin(), partners.end());
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
        for (int index : partners) {
            CVertex* s = selected.GetAt(index);
            if (!taken.insert(SUndirectedEdge(r, s)).second) continue;
            const CTriangle* first = r->OtherTriangleSharing(s, nullptr);
            const int cornerR = first->CornerOf(r);
            const bool sThenR = first->CornerOf(s) == (cornerR + 2) % 3;
            edges.emplace_back(sThenR ? s : r, sThenR ? r : s);
        }
    }
    return edges;
}

}  // namespace

void CZelkDoc::OnEditConvexHull() {
    if (selectedVertices.GetSize() < 4) {
        ShowHullMessage("Select at least 4 vertices");
        return;
    }
    const CVertexArray vertices = selectedVertices;
    std::vector<CVector3> points;
    points.reserve(static_cast<size_t>(vertices.GetSize()));
    for (const CVertex* vertex : vertices) points.push_back(vertex->GetPosition());
    using convex_hull_detail::SConvexHull;
    const SConvexHull hull = convex_hull_detail::BuildConvexHull(points);
    if (hull.status == SConvexHull::EStatus::Flat) {
        ShowHullMessage("All vertices are on same plane");
        return;
    }

    CGroup* group = GetGroup(CreateGroup("Convex Hull"));
    std::vector<CTriangle*> faces;
    faces.reserve(hull.faces.size());
    for (const std::array<int, 3>& face : hull.faces) {
        faces.push_back(new CTriangle(vertices.GetAt(face[0]), vertices.GetAt(face[1]), vertices.GetAt(face[2])));
        group->AddTriangle(faces.back());
    }
    for (CVertex* vertex : vertices) vertex->tag = 0;

    CSmoothingGroup* smoothingGroup = CreateSmoothingGroupEx("Convex Hull", false);
    group->AddTrianglesToSmoothingGroup(smoothingGroup);
    group->ComputeFaceNormals();
    AverageSmoothingGroupNormals(smoothingGroup);
    SelectNone();
    if (hull.status == SConvexHull::EStatus::Complete) {
        group->SelectAll(true);
    } else {
        // The hull built so far stays; the vertex that could not be taken in
        // and the faces it sees are left selected for inspection.
        vertices.GetAt(hull.stopPoint)->selected = true;
        for (int face : hull.stopFaces) faces[static_cast<size_t>(face)]->SetSelected(true, true);
    }
    RebuildSelection();
    Host().RefreshPanels(PANEL_GROUPS);
    Host().RedrawViews();
    SaveState("Create Convex Hull");
}

void CZelkDoc::OnEditExtrudeEdges() {
    const std::vector<std::pair<CVertex*, CVertex*>> edges = CollectSelectedEdges(selectedVertices);

    for (CVertex* vertex : selectedVertices)
        if (vertex->visible) vertex->selected = false;
    selectedVertices.RemoveAll();

    CGroup* group = GetGroup(CreateGroup("Extrude Edges"));
    // Only the copies may carry a mark: the weld below runs among the marked.
    workingState->vertices.SetTags(0);
    for (const auto& [a, b] : edges) {
        // An edge of no length (its ends snapped together) has no wall to
        // pull out; its two copies would weld into one and leave a triangle
        // on one vertex twice.
        if (a->GetPosition() == b->GetPosition()) continue;
        auto* a2 = new CVertex(a->x, a->y, a->z, true);
        auto* b2 = new CVertex(b->x, b->y, b->z, true);
        a2->tag = 1;
        b2->tag = 1;
        AddVertex(a2);
        AddVertex(b2);
        // Along the edge the strip runs opposite to the existing triangle, so
        // it continues the surface's winding.
        group->AddTriangle(new CTriangle(a2, b2, a));
        group->AddTriangle(new CTriangle(b2, b, a));
    }

    CSmoothingGroup* smoothingGroup = CreateSmoothingGroupEx("Extrude Edges", false);
    group->AddTrianglesToSmoothingGroup(smoothingGroup);
    WeldCoincidentVertices(true);
    group->ComputeFaceNormals();
    AverageSmoothingGroupNormals(smoothingGroup);
    RebuildSelection();
    Host().RefreshPanels(PANEL_GROUPS);
    Host().RedrawViews();
    SaveState("Extrude Edges");
}
