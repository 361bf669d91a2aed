// The per-cut work of the exact cut (CExactCut::SState::SCutWork): each cut
// triangle triangulated exactly, its points placed once on the model's floats,
// the pieces turned forward, the pieces and their parts found, whether the
// surfaces cross; and ComputeOnce, which runs one cut through it.

#include "intersect/ExactCut.h"

#include <bit>
#include <climits>
#include <limits>
#include <optional>

#include "intersect/ExactCutState.h"
#include "intersect/ExactTriangulation.h"

namespace {

// Rounded points of a piece closer than this in the working frame (where the
// model is 2 to 4 units large: a few float steps at its largest coordinates,
// far below its thinnest part that is cut) are one place.
constexpr double kJoinedApart = 1e-6;

// How far rounding may turn a piece from its triangle's facing: cos 30 degrees.
constexpr double kFacingTurnCosine = 0.8660254037844386;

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
        // The outlines of touching faces of its own group: not cuts, but the
        // pieces end along them.
        for (const auto& [a, b] : t.imprints) {
            const int ia = localOf[static_cast<size_t>(s.Resolve(a))], ib = localOf[static_cast<size_t>(s.Resolve(b))];
            if (ia < 0 || ib < 0) return ECutOutcome::Unsound;
            if (!tri.InsertConstraint(local.alias[static_cast<size_t>(ia)], local.alias[static_cast<size_t>(ib)]))
                return ECutOutcome::Unsound;
        }
        return std::nullopt;
    }
    // Whether the constraint edge (a, b) of cut triangle n (points) lies on
    // an imprint of a touching face and on no cut.
    bool OnlyImprinted(size_t n, int a, int b) const {
        const STriangle& t = s.triangles[static_cast<size_t>(s.cut[n])];
        if (t.imprints.empty()) return false;
        auto onLine = [&](int u, int v) {
            return Orient2D(s.P(u), s.P(v), s.P(a), t.axis) == 0 && Orient2D(s.P(u), s.P(v), s.P(b), t.axis) == 0;
        };
        for (const auto& cut : t.cuts)
            if (onLine(cut[0], cut[1])) return false;
        for (const auto& [u, v] : t.imprints)
            if (onLine(s.Resolve(u), s.Resolve(v))) return true;
        return false;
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
            // Only in a cut made again (crossings taken onto edges): a sound
            // first cut keeps corners a float step apart where they are (a box
            // leaning a float step on another is cut, not set onto it).
            if (s.Snapping()) s.NoteNearCorners(s.cut[n], locals[n].global);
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
    // triangle of the other group its centre lies in: 1 along, -1 against
    // (a turned triangle's facing taken the other way round), 0 where it
    // lies in none.
    int PartnerFacing(const STriangle& t, const int (&points)[3]) {
        const SExactPoint centre = Centroid(s.P(points[0]), s.P(points[1]), s.P(points[2]));
        for (int other : t.partners) {
            const STriangle& o = s.triangles[static_cast<size_t>(other)];
            if (s.Locate(centre, o, t.axis).where == ELocation::Outside) continue;
            const double dot = t.normal[0] * o.normal[0] + t.normal[1] * o.normal[1] + t.normal[2] * o.normal[2];
            return (dot > 0 ? 1 : -1) * s.TurnSign(static_cast<int>(&t - s.triangles.data())) * s.TurnSign(other);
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
            if (OnlyImprinted(n, local.global[static_cast<size_t>(e[0])], local.global[static_cast<size_t>(e[1])])) {
                s.imprintEdges.push_back({a, b, s.cut[n]});
                continue;
            }
            s.cutEdges.push_back({a, b, s.cut[n]});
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
    s.SharePointsOfTouchingFaces(s.imprintWholeGroups ? &selected : nullptr);
    s.SharePointsOfTouchingEdges();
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
