// Texture mapping of a whole group: the planar, cylindrical and spherical
// projections, normalising into the unit square, and the two unwrappers.

#include "model/Group.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "model/Geometry.h"
#include "model/QuaternionRotation.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"
#include "platform/FlatPointerMap.h"
#include "platform/HugePageBlock.h"
#include "platform/HostServices.h"

namespace {
// Cylindrical triangles whose corner angles differ by more than this straddle
// the seam.
constexpr float kCylinderSeam = 180.1f;
constexpr float kSphereSeam = 180.0f;
// A corner this close to the axis has no meaningful angle.
constexpr float kPoleRadius = 0.001f;
// The spherical v is the polar angle in radians divided by this (so it lies
// in [0, pi / 180]); the mapping tool rescales it to its range.
constexpr float kSphereVDivisor = 180.0f;

// value / extent, or 0 when the extent is 0: every corner then sits at the
// lower bound, so it maps to the lower edge of the texture.
float FitToExtent(float offset, float extent) { return extent == 0.0f ? 0.0f : offset / extent; }

// The corner angles a_k in degrees [0, 360) around the axis, seen from the centre.
void CornerAngles(const CTriangle* triangle, const CVector3& centre, int axis, float angles[3]) {
    const CVector2 middle = centre.ProjectToAxisPlane(axis);
    for (int k = 0; k < 3; ++k) {
        const CVector2 p = triangle->CornerPosition(k).ProjectToAxisPlane(axis) - middle;
        angles[k] = AngleOfVector2D(p.x, p.y) + 180.0f;
    }
}

// u from the angles; a triangle straddling the seam moves its low-angle
// corners up by one so that it does not span the whole texture.
void AngleUs(const float angles[3], float seam, float u[3]) {
    const bool straddles = std::fabs(angles[0] - angles[1]) > seam || std::fabs(angles[1] - angles[2]) > seam ||
                           std::fabs(angles[0] - angles[2]) > seam;
    for (int k = 0; k < 3; ++k) {
        u[k] = angles[k] / 360.0f;
        if (straddles && angles[k] <= 180.0f) u[k] += 1.0f;
    }
}

// A corner on the axis takes the mean u of the other two, corner 0 first.
void FixPoles(const CTriangle* triangle, int axis, float u[3]) {
    for (int k = 0; k < 3; ++k) {
        if (triangle->CornerPosition(k).ProjectToAxisPlane(axis).Length() > kPoleRadius) continue;
        u[k] = (u[(k + 1) % 3] + u[(k + 2) % 3]) / 2.0f;
    }
}

CVector3 AxisUnit(int axis) {
    CVector3 e;
    e[axis] = 1.0f;
    return e;
}
}  // namespace

void CGroup::MapPlanar(int axis, bool onlyTagged) {
    const CVector2 hi = GetBoundsMax(onlyTagged).ProjectToAxisPlane(axis);
    const CVector2 lo = GetBoundsMin(onlyTagged).ProjectToAxisPlane(axis);
    const float width = hi.x - lo.x;
    const float height = hi.y - lo.y;
    for (CTriangle* triangle : triangles) {
        if (onlyTagged && triangle->tag == 0) continue;
        for (int k = 0; k < 3; ++k) {
            const CVector2 p = triangle->CornerPosition(k).ProjectToAxisPlane(axis);
            triangle->texCoords[k].u = FitToExtent(p.x - lo.x, width);
            triangle->texCoords[k].v = FitToExtent(p.y - lo.y, height);
        }
        triangle->tag = 0;
    }
}

void CGroup::MapCylindrical(const CVector3& centre, int axis, float height) {
    for (CTriangle* triangle : triangles) {
        float angles[3];
        float u[3];
        CornerAngles(triangle, centre, axis, angles);
        AngleUs(angles, kCylinderSeam, u);
        FixPoles(triangle, axis, u);
        for (int k = 0; k < 3; ++k) {
            const float along = triangle->CornerPosition(k)[axis] - centre[axis];
            // A band of no height puts every corner on the texture's middle line.
            triangle->texCoords[k].u = u[k];
            triangle->texCoords[k].v = height == 0.0f ? 0.5f : along / height + 0.5f;
        }
    }
}

void CGroup::MapSpherical(const CVector3& centre, int axis) {
    const CVector3 e = AxisUnit(axis);
    for (CTriangle* triangle : triangles) {
        float angles[3];
        float u[3];
        CornerAngles(triangle, centre, axis, angles);
        AngleUs(angles, kSphereSeam, u);
        FixPoles(triangle, axis, u);
        for (int k = 0; k < 3; ++k) {
            // Clamped so that a corner exactly on the axis gives 0 or pi, not NaN.
            const float cosine = ClampFloat(triangle->CornerPosition(k).Normalized().Dot(e), -1.0f, 1.0f);
            triangle->texCoords[k].u = u[k];
            triangle->texCoords[k].v = std::fabs(std::acos(cosine)) / kSphereVDivisor;
        }
    }
}

void CGroup::NormalizeUVs(bool deselect) {
    if (triangles.IsEmpty()) return;
    const CTexCoord& first = triangles[0]->texCoords[0];
    float uMin = first.u, uMax = first.u, vMin = first.v, vMax = first.v;
    // As std::min and std::max (a coordinate that is not a number changes
    // nothing), written out so that they compile to plain min and max.
    for (CTriangle* triangle : triangles.Items()) {
        if (deselect) triangle->selected = false;
        for (const CTexCoord& coord : triangle->texCoords) {
            uMin = coord.u < uMin ? coord.u : uMin;
            uMax = uMax < coord.u ? coord.u : uMax;
            vMin = coord.v < vMin ? coord.v : vMin;
            vMax = vMax < coord.v ? coord.v : vMax;
        }
    }
    const float extent = std::max(std::fabs(uMax - uMin), std::fabs(vMax - vMin));
    // All coordinates equal: keep the scale, so they all move to (0, 0).
    const float s = extent == 0.0f ? 1.0f : 1.0f / extent;
    for (CTriangle* triangle : triangles.Items())
        for (CTexCoord& coord : triangle->texCoords) {
            coord.u = s * coord.u - s * uMin;
            coord.v = s * coord.v - s * vMin;
        }
}

void CGroup::RotateFaceNormals(const CQuaternion& q) {
    for (CTriangle* triangle : triangles)
        triangle->faceNormal = RotateByQuaternion(q, triangle->faceNormal).Normalized();
}

namespace {
constexpr float kPi = 3.1415927f;
// Face normals this close (sum of absolute differences) lie in one plane.
constexpr float kSameNormal = 0.001f;
// A turn that leaves the normal's x below this went the wrong way round.
constexpr float kFacesX = 0.99f;
// Neighbours tilted beyond a right angle (plus a margin) are measured from
// the opposite direction: folding them back is the shorter turn.
constexpr float kBeyondRightAngle = 1.5807963705062866f;

// The axis that turns normal n onto +x: n x (1, 0, 0), or the y axis when n
// lies along x.
CVector3 AxisTowardsX(const CVector3& n) {
    const CVector3 axis = n.Cross(CVector3(1, 0, 0)).Normalized();
    return axis.IsZero() ? CVector3(0, 1, 0) : axis;
}

// The turn about axis that turns n onto +x: the angle (radians, sign
// included) and its quaternion.
struct STurnTowardsX {
    float angle;
    CQuaternion q;
};
STurnTowardsX TurnTowardsX(const CVector3& n, const CVector3& axis) {
    const float t = std::acos(ClampFloat(n.x, -1.0f, 1.0f));
    const CQuaternion q = QuaternionFromAxisAngle(axis, t);
    if (RotateByQuaternion(q, n).x < kFacesX) return {-t, QuaternionFromAxisAngle(axis, -t)};
    return {t, q};
}

// How far a neighbour is from lying flat (from the x of its unit normal):
// its tilt from +x, or from -x when it is turned past a right angle.
float FlatnessKey(float normalX) {
    float a = std::acos(ClampFloat(normalX, -1.0f, 1.0f));
    if (std::fabs(a) > kBeyondRightAngle) a -= kPi;
    return std::fabs(a);
}

// The unwrappers' tables and stacks take the heap, which hands the memory
// of one unwrap to the next (the dialog's next try, the next model) without
// faulting it in again. Those beyond what the heap keeps (it maps blocks of
// more than 32 MB on their own and gives them back when freed: a model of
// millions of triangles) are mapped here and offered to the kernel for huge
// pages, one fault per 2 MB where the system allows it instead of one per
// 4 KB. Given back at once.
constexpr size_t kMappedBytes = size_t{32} << 20;

template <class T>
struct CScratchAllocator {
    using value_type = T;

    CScratchAllocator() = default;
    template <class U>
    CScratchAllocator(const CScratchAllocator<U>&) {}

    T* allocate(size_t n) {
        if (n > (static_cast<size_t>(-1) - 2 * kHugePageBytes) / sizeof(T)) throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes < kMappedBytes) return static_cast<T*>(::operator new(bytes));
        return static_cast<T*>(MapHugePageBlock(bytes));
    }
    void deallocate(T* p, size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kMappedBytes) ::operator delete(p);
        else UnmapHugePageBlock(p, bytes);
    }
    template <class U>
    bool operator==(const CScratchAllocator<U>&) const { return true; }
};

template <class T>
using CScratchVector = std::vector<T, CScratchAllocator<T>>;

// A rigid motion x' = m x + t, in double precision. The unwrappers turn the
// model again and again (each patch about its hinge, and back); they compose
// the turns here and move only the vertices of the patch being laid out.
struct SMotion {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {0, 0, 0};

    // The turn q about centre: columns are the turned axes.
    static SMotion Turn(const CQuaternion& q, const CVector3& centre) {
        SMotion motion;
        const CVector3 axes[3] = {RotateByQuaternion(q, CVector3(1, 0, 0)), RotateByQuaternion(q, CVector3(0, 1, 0)),
                                  RotateByQuaternion(q, CVector3(0, 0, 1))};
        for (int c = 0; c < 3; ++c) {
            motion.m[0][c] = axes[c].x;
            motion.m[1][c] = axes[c].y;
            motion.m[2][c] = axes[c].z;
        }
        const double p[3] = {centre.x, centre.y, centre.z};
        for (int r = 0; r < 3; ++r)
            motion.t[r] = p[r] - (motion.m[r][0] * p[0] + motion.m[r][1] * p[1] + motion.m[r][2] * p[2]);
        return motion;
    }
    // This motion after before.
    SMotion After(const SMotion& before) const {
        SMotion out;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                out.m[r][c] = m[r][0] * before.m[0][c] + m[r][1] * before.m[1][c] + m[r][2] * before.m[2][c];
            out.t[r] = m[r][0] * before.t[0] + m[r][1] * before.t[1] + m[r][2] * before.t[2] + t[r];
        }
        return out;
    }
    CVector3 Rotate(const CVector3& v) const {
        return CVector3(static_cast<float>(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z),
                        static_cast<float>(m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z),
                        static_cast<float>(m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z));
    }
    CVector3 Move(const CVector3& p) const {
        return CVector3(static_cast<float>(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t[0]),
                        static_cast<float>(m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t[1]),
                        static_cast<float>(m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t[2]));
    }
};

// The unwrap of one group in about linear time: positions and face normals
// stay as they came in while the work goes on; a triangle's present
// position is the composed motion applied to them. The walk reads compact
// tables built once: per triangle (by its place in the group) its face
// normal, corners and marks; per corner vertex the group's triangles on it,
// in the vertex's own order. The triangles and vertices themselves are
// touched only to take the results.
class CUnwrapper {
public:
    CUnwrapper(CGroup& group, CVertexArray& vertices)
        : m_group(group), m_vertices(vertices), m_list(group.triangles.Items()) {
        BuildTables();
    }
    ~CUnwrapper() { RestoreScratch(); }
    CUnwrapper(const CUnwrapper&) = delete;
    CUnwrapper& operator=(const CUnwrapper&) = delete;

    void Flatten(float maxAngle) {
        int cursor = 0;
        for (int seed = NextNotDone(cursor); seed >= 0; seed = NextNotDone(cursor)) {
            TurnSeedTowardsX(seed);
            const CVector3 reference = Normal(seed, m_permanent);
            CScratchVector<int>& patch = m_patches;
            patch.clear();
            CollectPatch(seed, maxAngle, reference, m_permanent, patch);
            CVector3 mean;
            for (const int triangle : patch) mean += Normal(triangle, m_permanent);
            mean.Normalize();
            // A patch facing exactly -x has no turning axis of its own: turn it
            // half way round the y axis, as the seed turn does.
            CVector3 axis = mean.Cross(CVector3(1, 0, 0)).Normalized();
            if (axis.IsZero()) axis = CVector3(0, 1, 0);
            Project(patch, SMotion::Turn(TurnTowardsX(mean, axis).q, CVector3()).After(m_permanent));
        }
        Finish();
    }

    void Unfold(int seed) {
        // The first pass starts at the seed; when nothing from there on is
        // left the unwrap ends, otherwise later passes start from the first
        // triangle not yet done.
        int first = std::max(seed, 0);
        int start = NextNotDone(first);
        int cursor = 0;
        while (start >= 0) {
            const CVector3 hinge = TurnSeedTowardsX(start);
            UnfoldFrom(start, hinge);
            start = NextNotDone(cursor);
        }
        Finish();
    }

private:
    // One patch being unfolded: its neighbours, nearest to flat first, are
    // unfolded about their shared edges while its own turn still holds. The
    // frames nest, so their patches and neighbours lie at the ends of two
    // lists shared by all (no lists of their own to allocate per patch).
    struct SFrame {
        SMotion motion;
        uint32_t patchBegin = 0, patchEnd = 0;  // in m_patches
        uint32_t neighboursBegin = 0;           // in m_neighbours, up to its end or the next frame's
        uint32_t next = 0;                      // the next neighbour to try
        uint32_t neighboursEnd = 0;
    };
    // What the walk reads of a triangle, by its place in the group.
    // (The face normals, read only for triangles across an edge, are kept
    // apart: the walks test many more for their corners and marks.)
    struct STriangle {
        int32_t corners[3];      // vertex numbers, -1 for none
        uint8_t tag = 0;         // visited by the patch being collected
        bool selected = false;   // done: selected when it came in, or taken into a patch
        bool taken = false;      // taken into a patch: selected with its corners at the end
    };

    // Numbers the group's corners in the order met, in the vertices' scratch
    // field (saved, and given back at the end), and takes what the walk reads
    // of each triangle, then lists each corner's triangles of the group.
    void BuildTables() {
        const size_t count = m_list.size();
        m_triangles.resize(count);
        m_normals.resize(count);
        m_coords.resize(count);
        for (size_t i = 0; i < count; ++i) {
            CTriangle* triangle = m_list[i];
            if (triangle->tag != 0) triangle->tag = 0;  // (a line not written stays clean)
            STriangle& entry = m_triangles[i];
            m_normals[i] = triangle->faceNormal;
            entry.selected = triangle->selected;
            m_coords[i] = {triangle->texCoords[0], triangle->texCoords[1], triangle->texCoords[2]};
            for (int k = 0; k < 3; ++k) entry.corners[k] = VertexNumber(triangle->vertices[k]);
        }
        const size_t vertexCount = m_vertexOf.size();
        m_positions.resize(vertexCount);
        for (size_t v = 0; v < vertexCount; ++v) m_positions[v] = m_vertexOf[v]->GetPosition();
        MarkSoundHinges();
        if (!ListCornersInGroupOrder()) ListCornersByLookup();
        m_firstVisitAt.assign(vertexCount, -1);
        ListEdgeNeighbours();
    }

    // A triangle whose height is a sliver of its longest side (its corners
    // all but in a row, or two on one place) has a face normal that is
    // rounding noise: turned to face +x by it, its edges do not lie in the
    // plane of the map, and a neighbour turned about one of them comes out
    // tilted or mirrored. Such a triangle is laid out on its own; nothing is
    // unfolded across it.
    void MarkSoundHinges() {
        constexpr double kSliver = 1e-4;  // twice the area over the longest side squared
        m_soundHinge.assign(m_triangles.size(), 0);
        for (size_t i = 0; i < m_triangles.size(); ++i) {
            const int32_t* corners = m_triangles[i].corners;
            if (corners[0] < 0 || corners[1] < 0 || corners[2] < 0) continue;
            double p[3][3];
            for (int k = 0; k < 3; ++k) {
                const CVector3& q = m_positions[static_cast<size_t>(corners[k])];
                p[k][0] = q.x;
                p[k][1] = q.y;
                p[k][2] = q.z;
            }
            double e[3][3], longest = 0.0;
            for (int k = 0; k < 3; ++k) {
                double length = 0.0;
                for (int c = 0; c < 3; ++c) {
                    e[k][c] = p[(k + 1) % 3][c] - p[k][c];
                    length += e[k][c] * e[k][c];
                }
                longest = std::max(longest, length);
            }
            const double cross[3] = {e[0][1] * e[2][2] - e[0][2] * e[2][1], e[0][2] * e[2][0] - e[0][0] * e[2][2],
                                     e[0][0] * e[2][1] - e[0][1] * e[2][0]};
            const double twiceArea = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
            m_soundHinge[i] = longest > 0.0 && twiceArea > kSliver * longest ? 1 : 0;
        }
    }
    bool SoundHinge(int triangle) const { return m_soundHinge[static_cast<size_t>(triangle)] != 0; }

    // Calls place(vertex, order) for each corner list the triangle stands
    // in, with the order of its first place there: lists in the group's
    // order (those made from the corners) hold each triangle at its corners
    // in the order of the triangles' numbers; lists looked up hold them at
    // the positions ListPlaces noted.
    template <class Place>
    void ForEachPlace(int triangle, Place place) const {
        const auto t = static_cast<size_t>(triangle);
        if (m_placeStart.empty()) {
            for (const int32_t corner : m_triangles[t].corners)
                if (corner >= 0) place(corner, triangle);
            return;
        }
        for (int32_t p = m_placeStart[t]; p < m_placeStart[t + 1]; ++p)
            place(m_places[static_cast<size_t>(p)].vertex, m_places[static_cast<size_t>(p)].position);
    }

    // Where the walk's scan of own's corners (the lists of its corners 0, 1
    // and 2 one after the other) first meets other: the corner, then the
    // order in that corner's list; kWholeScan when it never does.
    static uint64_t ScanKey(int corner, int32_t order) {
        return (static_cast<uint64_t>(corner) << 32) | static_cast<uint32_t>(order);
    }
    uint64_t ScanPlace(int own, int other) const {
        const int32_t* corners = m_triangles[static_cast<size_t>(own)].corners;
        for (int j = 0; j < 3; ++j) {
            if (corners[j] < 0) continue;
            int32_t first = -1;
            ForEachPlace(other, [&](int32_t vertex, int32_t order) {
                if (vertex == corners[j] && (first < 0 || order < first)) first = order;
            });
            if (first >= 0) return ScanKey(j, first);
        }
        return kWholeScan;
    }

    // Each triangle's neighbours across an edge (as SharesEdge, itself left
    // out), in the order the scan of its corners first meets them: the
    // walks need only these, and look at the triangles met only at a corner
    // when one of those is reached (CollectPatch).
    void ListEdgeNeighbours() {
        if (ListEdgeNeighboursByVertex()) return;
        const size_t count = m_triangles.size();
        m_edgeStart.resize(count + 1);
        m_edges.clear();
        m_edges.reserve(3 * count);
        CScratchVector<std::pair<uint64_t, int32_t>> found;
        for (size_t i = 0; i < count; ++i) {
            m_edgeStart[i] = static_cast<int32_t>(m_edges.size());
            const int own = static_cast<int>(i);
            const int32_t(&corners)[3] = m_triangles[i].corners;
            const bool distinct = corners[0] >= 0 && corners[1] >= 0 && corners[2] >= 0 && corners[0] != corners[1] &&
                                  corners[1] != corners[2] && corners[0] != corners[2];
            if (distinct && m_placeStart.empty()) {
                // Listed at its corners, a neighbour across an edge (two of
                // the three corners) stands in one of the two shorter lists;
                // in the second it is new unless it has the first one's corner.
                const size_t sizes[3] = {TrianglesAt(corners[0]).size(), TrianglesAt(corners[1]).size(),
                                         TrianglesAt(corners[2]).size()};
                const int longest = sizes[0] >= sizes[1] ? (sizes[0] >= sizes[2] ? 0 : 2) : (sizes[1] >= sizes[2] ? 1 : 2);
                const int first = longest == 0 ? 1 : 0;
                const int second = longest == 2 ? 1 : 2;
                const int32_t f = corners[first], s = corners[second], l = corners[longest];
                if (found.size() < sizes[first] + sizes[second]) found.resize(sizes[first] + sizes[second]);
                std::pair<uint64_t, int32_t>* out = found.data();
                size_t kept = 0;
                // Without branches: which candidates stay is hard to foresee.
                // (A triangle with a corner twice stands in its list twice,
                // one after the other.)
                const STriangle* table = m_triangles.data();
                auto has = [](const int32_t* c, int32_t vertex) {
                    return (c[0] == vertex) | (c[1] == vertex) | (c[2] == vertex);
                };
                int32_t previous = -1;
                for (const int32_t candidate : TrianglesAt(f)) {
                    const int32_t* c = table[candidate].corners;
                    const bool hasS = has(c, s), hasL = has(c, l);
                    const unsigned held = (1u << first) | (unsigned{hasS} << second) | (unsigned{hasL} << longest);
                    out[kept] = {ScanKey(std::countr_zero(held), candidate), candidate};
                    kept += static_cast<size_t>((candidate != own) & (candidate != previous) & (hasS | hasL));
                    previous = candidate;
                }
                previous = -1;
                for (const int32_t candidate : TrianglesAt(s)) {
                    const int32_t* c = table[candidate].corners;
                    const bool hasF = has(c, f), hasL = has(c, l);
                    const unsigned held = (1u << second) | (unsigned{hasL} << longest);
                    out[kept] = {ScanKey(std::countr_zero(held), candidate), candidate};
                    kept += static_cast<size_t>((candidate != own) & (candidate != previous) & !hasF & hasL);
                    previous = candidate;
                }
                // Few: sorted by insertion.
                for (size_t a = 1; a < kept; ++a)
                    for (size_t b = a; b > 0 && out[b] < out[b - 1]; --b) std::swap(out[b], out[b - 1]);
                for (size_t k = 0; k < kept; ++k) m_edges.push_back(out[k].second);
            } else {
                // The scan itself, each neighbour where first met.
                const size_t begin = m_edges.size();
                for (const int32_t corner : corners) {
                    if (corner < 0) continue;
                    for (const int32_t candidate : TrianglesAt(corner)) {
                        STriangle& entry = m_triangles[static_cast<size_t>(candidate)];
                        if (candidate == own || entry.tag != 0 || !SharesEdge(own, candidate)) continue;
                        entry.tag = 1;
                        m_edges.push_back(candidate);
                    }
                }
                for (size_t k = begin; k < m_edges.size(); ++k) m_triangles[static_cast<size_t>(m_edges[k])].tag = 0;
            }
        }
        m_edgeStart[count] = static_cast<int32_t>(m_edges.size());
    }

    // The same for the usual model, found from the vertices: every triangle
    // with three different corners, the lists in the group's order, and at
    // most three neighbours across edges each. Two triangles share an edge
    // when they meet at two vertices: at the lower of the two, those on it
    // are sorted by their corner above it. False when the model is not so
    // (nothing kept).
    bool ListEdgeNeighboursByVertex() {
        if (!m_placeStart.empty()) return false;
        for (const STriangle& entry : m_triangles) {
            const int32_t* c = entry.corners;
            if (c[0] < 0 || c[1] < 0 || c[2] < 0 || c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return false;
        }
        const size_t count = m_triangles.size();
        CScratchVector<std::array<int32_t, 3>> slots(count, {-1, -1, -1});
        // Notes other as a neighbour of own; false when own already has three others.
        auto add = [&](int32_t own, int32_t other) {
            std::array<int32_t, 3>& mine = slots[static_cast<size_t>(own)];
            for (int32_t& slot : mine) {
                if (slot == other) return true;  // met again at another edge: the same triangle twice
                if (slot < 0) {
                    slot = other;
                    return true;
                }
            }
            return false;
        };
        // Per vertex, its triangles keyed by each of their corners above it
        // (the corner in the high half).
        CScratchVector<uint64_t> above;
        for (size_t v = 0; v < m_vertexOf.size(); ++v) {
            const auto vertex = static_cast<int32_t>(v);
            const std::span<const int32_t> around = TrianglesAt(vertex);
            // Each triangle has at most two corners above the vertex, but
            // every corner is written before the count moves on: one slot more.
            if (above.size() < 2 * around.size() + 1) above.resize(2 * around.size() + 1);
            uint64_t* keys = above.data();
            size_t n = 0;
            for (const int32_t triangle : around)
                for (const int32_t corner : m_triangles[static_cast<size_t>(triangle)].corners) {
                    keys[n] = (static_cast<uint64_t>(static_cast<uint32_t>(corner)) << 32) | static_cast<uint32_t>(triangle);
                    n += static_cast<size_t>(corner > vertex);
                }
            if (n <= 16) {
                for (size_t a = 1; a < n; ++a)
                    for (size_t b = a; b > 0 && keys[b] < keys[b - 1]; --b) std::swap(keys[b], keys[b - 1]);
            } else {
                std::sort(keys, keys + n);
            }
            for (size_t first = 0; first < n;) {
                size_t end = first + 1;
                while (end < n && (keys[end] >> 32) == (keys[first] >> 32)) ++end;
                for (size_t a = first; a < end; ++a)
                    for (size_t b = a + 1; b < end; ++b) {
                        const auto x = static_cast<int32_t>(static_cast<uint32_t>(keys[a]));
                        const auto y = static_cast<int32_t>(static_cast<uint32_t>(keys[b]));
                        if (!add(x, y) || !add(y, x)) return false;
                    }
                first = end;
            }
        }
        // Each triangle's neighbours in the order its scan meets them: by
        // the first of its corners they have, then by number.
        m_edgeStart.resize(count + 1);
        m_edges.clear();
        m_edges.reserve(3 * count);
        const STriangle* table = m_triangles.data();
        for (size_t i = 0; i < count; ++i) {
            m_edgeStart[i] = static_cast<int32_t>(m_edges.size());
            const int32_t* corners = table[i].corners;
            uint64_t keys[3];
            int kept = 0;
            for (const int32_t other : slots[i]) {
                if (other < 0) break;
                const int32_t* theirs = table[other].corners;
                auto has = [theirs](int32_t vertex) {
                    return (theirs[0] == vertex) | (theirs[1] == vertex) | (theirs[2] == vertex);
                };
                const int firstHeld = has(corners[0]) ? 0 : (has(corners[1]) ? 1 : 2);
                keys[kept++] = ScanKey(firstHeld, other);
            }
            for (int a = 1; a < kept; ++a)
                for (int b = a; b > 0 && keys[b] < keys[b - 1]; --b) std::swap(keys[b], keys[b - 1]);
            for (int k = 0; k < kept; ++k) m_edges.push_back(static_cast<int32_t>(static_cast<uint32_t>(keys[k])));
        }
        m_edgeStart[count] = static_cast<int32_t>(m_edges.size());
        return true;
    }

    std::span<const int32_t> EdgeNeighbours(int triangle) const {
        const auto begin = static_cast<size_t>(m_edgeStart[static_cast<size_t>(triangle)]);
        const auto end = static_cast<size_t>(m_edgeStart[static_cast<size_t>(triangle) + 1]);
        return std::span<const int32_t>(m_edges.data() + begin, end - begin);
    }

    // Each corner's triangles listed from the corners of the group's
    // triangles, in the group's order, without visiting the triangles: true
    // when that is each vertex's own order of its triangles (as when the
    // group and the lists were filled together), else false and nothing kept.
    bool ListCornersInGroupOrder() {
        const size_t vertexCount = m_vertexOf.size();
        m_cornerStart.assign(vertexCount + 1, 0);
        for (const STriangle& entry : m_triangles)
            for (const int32_t corner : entry.corners)
                if (corner >= 0) ++m_cornerStart[static_cast<size_t>(corner) + 1];
        for (size_t v = 0; v < vertexCount; ++v) m_cornerStart[v + 1] += m_cornerStart[v];
        m_cornerTriangles.resize(static_cast<size_t>(m_cornerStart[vertexCount]));
        CScratchVector<int32_t> fill(m_cornerStart.begin(), m_cornerStart.end() - 1);
        for (size_t i = 0; i < m_triangles.size(); ++i)
            for (const int32_t corner : m_triangles[i].corners)
                if (corner >= 0) m_cornerTriangles[static_cast<size_t>(fill[static_cast<size_t>(corner)]++)] = static_cast<int32_t>(i);
        for (size_t v = 0; v < vertexCount; ++v) {
            const CPointerList<CTriangle>& own = m_vertexOf[v]->triangles;
            const std::span<const int32_t> listed = TrianglesAt(static_cast<int32_t>(v));
            if (static_cast<size_t>(own.GetSize()) != listed.size()) return false;
            for (size_t j = 0; j < listed.size(); ++j)
                if (own.GetAt(static_cast<int>(j)) != m_list[static_cast<size_t>(listed[j])]) return false;
        }
        return true;
    }

    // Each corner's triangles of the group in the vertex's own order, found
    // by looking at each triangle on it.
    void ListCornersByLookup() {
        m_savedTriangleScratch.resize(m_list.size());
        for (size_t i = 0; i < m_list.size(); ++i) {
            m_savedTriangleScratch[i] = m_list[i]->smoothingGroupIndex;
            m_list[i]->smoothingGroupIndex = static_cast<int32_t>(i);
        }
        const size_t vertexCount = m_vertexOf.size();
        m_cornerStart.assign(vertexCount + 1, 0);
        for (size_t v = 0; v < vertexCount; ++v) {
            int inGroup = 0;
            for (const CTriangle* triangle : m_vertexOf[v]->triangles) inGroup += NumberInGroup(triangle) >= 0 ? 1 : 0;
            m_cornerStart[v + 1] = m_cornerStart[v] + inGroup;
        }
        m_cornerTriangles.resize(static_cast<size_t>(m_cornerStart[vertexCount]));
        for (size_t v = 0; v < vertexCount; ++v) {
            int32_t* out = m_cornerTriangles.data() + m_cornerStart[v];
            for (const CTriangle* triangle : m_vertexOf[v]->triangles)
                if (const int32_t number = NumberInGroup(triangle); number >= 0) *out++ = number;
        }
        ListPlaces();
    }

    // Per triangle, each list it stands in with its first position there
    // (lists looked up need not agree with the corners).
    void ListPlaces() {
        const size_t count = m_triangles.size();
        CScratchVector<int32_t> lastVertex(count, -1);
        m_placeStart.assign(count + 1, 0);
        auto forEachFirst = [&](auto visit) {
            std::fill(lastVertex.begin(), lastVertex.end(), -1);
            for (size_t v = 0; v < m_vertexOf.size(); ++v) {
                const std::span<const int32_t> around = TrianglesAt(static_cast<int32_t>(v));
                for (size_t j = 0; j < around.size(); ++j) {
                    const auto t = static_cast<size_t>(around[j]);
                    if (lastVertex[t] == static_cast<int32_t>(v)) continue;
                    lastVertex[t] = static_cast<int32_t>(v);
                    visit(t, SPlace{static_cast<int32_t>(v), static_cast<int32_t>(j)});
                }
            }
        };
        forEachFirst([&](size_t t, const SPlace&) { ++m_placeStart[t + 1]; });
        for (size_t t = 0; t < count; ++t) m_placeStart[t + 1] += m_placeStart[t];
        m_places.resize(static_cast<size_t>(m_placeStart[count]));
        CScratchVector<int32_t> fill(m_placeStart.begin(), m_placeStart.end() - 1);
        forEachFirst([&](size_t t, const SPlace& place) { m_places[static_cast<size_t>(fill[t]++)] = place; });
    }

    // The triangle's place in the group, -1 when it is not in it (once
    // ListCornersByLookup has numbered them).
    int32_t NumberInGroup(const CTriangle* triangle) const {
        if (triangle->group != &m_group) return -1;
        const int32_t number = triangle->smoothingGroupIndex;
        return number >= 0 && static_cast<size_t>(number) < m_list.size() &&
                       m_list[static_cast<size_t>(number)] == triangle
                   ? number
                   : -1;
    }

    // The vertex's number, given at its first call.
    int32_t VertexNumber(CVertex* vertex) {
        if (vertex == nullptr) return -1;
        const int32_t number = vertex->listIndex;
        if (number >= 0 && static_cast<size_t>(number) < m_vertexOf.size() &&
            m_vertexOf[static_cast<size_t>(number)] == vertex)
            return number;
        m_savedVertexScratch.push_back(number);
        vertex->listIndex = static_cast<int32_t>(m_vertexOf.size());
        m_vertexOf.push_back(vertex);
        return vertex->listIndex;
    }

    // Gives the scratch fields back unless Finish did.
    void RestoreScratch() {
        if (m_restored) return;
        for (size_t i = 0; i < m_savedTriangleScratch.size(); ++i)
            m_list[i]->smoothingGroupIndex = m_savedTriangleScratch[i];
        for (size_t v = 0; v < m_vertexOf.size(); ++v) m_vertexOf[v]->listIndex = m_savedVertexScratch[v];
        m_restored = true;
    }

    std::span<const int32_t> TrianglesAt(int32_t vertex) const {
        const size_t begin = static_cast<size_t>(m_cornerStart[static_cast<size_t>(vertex)]);
        const size_t end = static_cast<size_t>(m_cornerStart[static_cast<size_t>(vertex) + 1]);
        return std::span<const int32_t>(m_cornerTriangles.data() + begin, end - begin);
    }

    bool HasVertex(int triangle, int32_t vertex) const {
        const int32_t* corners = m_triangles[static_cast<size_t>(triangle)].corners;
        return (corners[0] == vertex) | (corners[1] == vertex) | (corners[2] == vertex);
    }
    bool HasVertices(int triangle, int32_t a, int32_t b) const { return HasVertex(triangle, a) && HasVertex(triangle, b); }
    // As CTriangle::SharesEdgeWith: some two of own's corner slots (every
    // pair of slots is an edge) hold vertices of other. Counted without
    // branches: the walks ask this of every triangle around a corner.
    // Bit k set when other has own's corner k.
    unsigned HeldCorners(int own, int other) const {
        const int32_t* corners = m_triangles[static_cast<size_t>(own)].corners;
        return static_cast<unsigned>(HasVertex(other, corners[0])) |
               (static_cast<unsigned>(HasVertex(other, corners[1])) << 1) |
               (static_cast<unsigned>(HasVertex(other, corners[2])) << 2);
    }
    bool SharesEdge(int own, int other) const {
        const int32_t* corners = m_triangles[static_cast<size_t>(own)].corners;
        const int held = static_cast<int>(HasVertex(other, corners[0])) + static_cast<int>(HasVertex(other, corners[1])) +
                         static_cast<int>(HasVertex(other, corners[2]));
        return held >= 2;
    }

    // The face normal under motion, normalized as CVector3::Normalized does
    // (written out here: the walk turns many).
    CVector3 Normal(int triangle, const SMotion& motion) const {
        const CVector3 r = motion.Rotate(m_normals[static_cast<size_t>(triangle)]);
        const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        if (length == 0.0f) return CVector3();
        const float inverse = 1.0f / length;
        return CVector3(r.x * inverse, r.y * inverse, r.z * inverse);
    }

    int NextNotDone(int& cursor) const {
        const int count = static_cast<int>(m_triangles.size());
        while (cursor < count && m_triangles[static_cast<size_t>(cursor)].selected) ++cursor;
        return cursor < count ? cursor : -1;
    }

    // Turns everything for good so that the seed faces +x; returns the axis.
    CVector3 TurnSeedTowardsX(int seed) {
        const CVector3 n = Normal(seed, m_permanent);
        const CVector3 axis = AxisTowardsX(n);
        const CQuaternion q = QuaternionFromAxisAngle(axis, std::acos(ClampFloat(n.x, -1.0f, 1.0f)));
        m_permanent = SMotion::Turn(q, CVector3()).After(m_permanent);
        return axis;
    }

    // The edge-connected triangles of the group from seed on whose normals
    // (under motion) match: with tolerance 0 within kSameNormal of the
    // neighbour they are reached from, else within tolerance radians of
    // reference. A triangle met at a corner of a visited one whose normal
    // fails against it is left out for good. Selects them with their
    // vertices: done.
    // The patch is appended to the list; returns the seed's normal under motion.
    //
    // Each visit scans the triangles around its corners (corner 0's list
    // first) and stops after each one it enters. Only those across an edge
    // can be entered, so a visit goes through its edge neighbours alone
    // (listed in the scan's order), noting how far its scan has got. Whether
    // a triangle met only at a corner fails matters only if it is later
    // reached across an edge: then the visits on its corners whose scans had
    // passed it by that time are the ones it must match.
    CVector3 CollectPatch(int seed, float tolerance, const CVector3& reference, const SMotion& motion,
                          CScratchVector<int>& patch) {
        const size_t firstOfPatch = patch.size();
        CScratchVector<int>& marked = m_marked;
        marked.clear();
        m_visits.clear();
        m_visitsAt.clear();
        m_stack.clear();
        auto take = [&](int triangle, const CVector3& normal) {
            STriangle& entry = m_triangles[static_cast<size_t>(triangle)];
            entry.tag = 1;
            marked.push_back(triangle);
            patch.push_back(triangle);
            m_stack.push_back(static_cast<int32_t>(m_visits.size()));
            m_visits.push_back({normal, triangle, m_edgeStart[static_cast<size_t>(triangle)],
                                m_edgeStart[static_cast<size_t>(triangle) + 1], 0});
        };
        // The visits are chained on their corners only once a triangle's
        // meetings are first looked at (most patches need none).
        size_t chained = 0;
        auto chainVisits = [&] {
            for (; chained < m_visits.size(); ++chained) {
                const int32_t* corners = m_triangles[static_cast<size_t>(m_visits[chained].triangle)].corners;
                for (int k = 0; k < 3; ++k) {
                    if (corners[k] < 0) continue;
                    int32_t& first = m_firstVisitAt[static_cast<size_t>(corners[k])];
                    m_visitsAt.push_back({static_cast<int32_t>(chained), k, first});
                    first = static_cast<int32_t>(m_visitsAt.size()) - 1;
                }
            }
        };
        auto matches = [&](const CVector3& normal, int32_t visit) {
            if (tolerance == 0.0f) return normal.IsNear(m_visits[static_cast<size_t>(visit)].normal, kSameNormal);
            const float cosine = ClampFloat(normal.Dot(reference), -1.0f, 1.0f);
            return std::acos(cosine) < tolerance;
        };
        // Whether the normal matches those of the visits that met the
        // triangle at a corner before now. (Against the reference every
        // one gives the answer the visit reaching it gave.)
        auto fitsMeetings = [&](int triangle, const CVector3& normal) {
            if (tolerance != 0.0f) return true;
            chainVisits();
            bool fits = true;
            ForEachPlace(triangle, [&](int32_t vertex, int32_t order) {
                for (int32_t r = m_firstVisitAt[static_cast<size_t>(vertex)]; fits && r >= 0;
                     r = m_visitsAt[static_cast<size_t>(r)].next) {
                    const SVisitAt& at = m_visitsAt[static_cast<size_t>(r)];
                    const SVisit& visit = m_visits[static_cast<size_t>(at.visit)];
                    if (ScanKey(at.corner, order) < visit.passed && !SharesEdge(visit.triangle, triangle))
                        fits = matches(normal, at.visit);
                }
            });
            return fits;
        };
        take(seed, Normal(seed, motion));
        while (!m_stack.empty()) {
            const int32_t current = m_stack.back();
            SVisit& visit = m_visits[static_cast<size_t>(current)];
            int entered = -1;
            CVector3 enteredNormal;
            while (entered < 0 && visit.next < visit.end) {
                const int candidate = m_edges[static_cast<size_t>(visit.next++)];
                STriangle& entry = m_triangles[static_cast<size_t>(candidate)];
                if (entry.tag != 0) continue;
                const CVector3 normal = Normal(candidate, motion);
                if (matches(normal, current) && fitsMeetings(candidate, normal)) {
                    entered = candidate;
                    enteredNormal = normal;
                } else {
                    entry.tag = 1;  // excluded for good
                    marked.push_back(candidate);
                }
            }
            if (entered < 0) {
                visit.passed = kWholeScan;
                m_stack.pop_back();
                continue;
            }
            const uint64_t reached = ScanPlace(visit.triangle, entered);
            visit.passed = reached == kWholeScan ? kWholeScan : reached + 1;
            take(entered, enteredNormal);  // invalidates visit
        }
        for (const int triangle : marked) m_triangles[static_cast<size_t>(triangle)].tag = 0;
        for (size_t v = 0; v < chained; ++v)
            for (const int32_t corner : m_triangles[static_cast<size_t>(m_visits[v].triangle)].corners)
                if (corner >= 0) m_firstVisitAt[static_cast<size_t>(corner)] = -1;
        for (size_t i = firstOfPatch; i < patch.size(); ++i) {
            STriangle& entry = m_triangles[static_cast<size_t>(patch[i])];
            entry.selected = entry.taken = true;
            Host().ProgressStep();
        }
        return m_visits[0].normal;
    }

    // Texture coordinates of the patch: its corners under motion, seen along x.
    void Project(std::span<const int> patch, const SMotion& motion) {
        for (const int triangle : patch) {
            const int32_t* corners = m_triangles[static_cast<size_t>(triangle)].corners;
            std::array<CTexCoord, 3>& coords = m_coords[static_cast<size_t>(triangle)];
            for (int k = 0; k < 3; ++k) {
                if (corners[k] < 0) continue;
                const CVector3 p = motion.Move(m_positions[static_cast<size_t>(corners[k])]);
                coords[k].u = p.z;
                coords[k].v = p.y;
            }
        }
    }

    // Lays out triangle's flat patch, turned about the hinge until it faces
    // +x, then its neighbours, depth first, without recursion.
    void UnfoldFrom(int start, const CVector3& hingeAxis) {
        CScratchVector<SFrame>& frames = m_frames;
        frames.clear();
        m_patches.clear();
        m_neighbours.clear();
        // Each frame takes at least one triangle not yet done: room for all
        // at once, so the stacks never move (a deep walk holds a frame per
        // patch; only the pages it reaches are touched).
        frames.reserve(m_triangles.size());
        m_patches.reserve(m_triangles.size());
        m_neighbours.reserve(m_triangles.size());
        PushFrame(start, hingeAxis, CVector3(), m_permanent);
        while (!frames.empty()) {
            SFrame& frame = frames.back();
            while (frame.next < frame.neighboursEnd &&
                   m_triangles[static_cast<size_t>(m_neighbours[frame.next])].selected)
                ++frame.next;
            if (frame.next >= frame.neighboursEnd) {
                PopFrame();
                continue;
            }
            const int next = m_neighbours[frame.next++];
            int32_t a = -1;
            int32_t b = -1;
            if (!FindSharedEdge(PatchOf(frame), next, a, b)) {
                PopFrame();
                continue;
            }
            const CVector3 pointA = frame.motion.Move(PositionOf(a));
            const CVector3 hinge = (pointA - frame.motion.Move(PositionOf(b))).Normalized();
            const SMotion motion = frame.motion;
            PushFrame(next, hinge, pointA, motion);  // invalidates frame
        }
    }

    // A corner found by FindSharedEdge; a missing corner sits at the origin.
    CVector3 PositionOf(int32_t vertex) const {
        return vertex < 0 ? CVector3() : m_positions[static_cast<size_t>(vertex)];
    }

    std::span<const int> PatchOf(const SFrame& frame) const {
        return std::span<const int>(m_patches.data() + frame.patchBegin, frame.patchEnd - frame.patchBegin);
    }

    // Drops the innermost frame with its patch and neighbours.
    void PopFrame() {
        m_patches.resize(m_frames.back().patchBegin);
        m_neighbours.resize(m_frames.back().neighboursBegin);
        m_frames.pop_back();
    }

    void PushFrame(int triangle, const CVector3& hingeAxis, const CVector3& hingePoint, const SMotion& parent) {
        SFrame frame;
        frame.patchBegin = static_cast<uint32_t>(m_patches.size());
        const CVector3 normal = CollectPatch(triangle, 0.0f, CVector3(), parent, m_patches);
        frame.patchEnd = static_cast<uint32_t>(m_patches.size());
        frame.motion = SMotion::Turn(TurnTowardsX(normal, hingeAxis).q, hingePoint).After(parent);
        Project(PatchOf(frame), frame.motion);
        // The patch's neighbours not yet laid out, nearest to flat first; of
        // equal ones the later in the group's order.
        CScratchVector<SNeighbour>& found = m_found;
        found.clear();
        // (The key depends on the normal's x alone, and is not a number
        // just when x is not: it is worked out only when there are two to
        // order.)
        for (const int own : PatchOf(frame)) {
            if (!SoundHinge(own)) continue;
            for (const int32_t candidate : EdgeNeighbours(own)) {
                STriangle& entry = m_triangles[static_cast<size_t>(candidate)];
                if (entry.tag != 0 || entry.selected || !SoundHinge(candidate)) continue;
                const float x = Normal(candidate, frame.motion).x;
                if (std::isnan(x)) continue;  // no direction: never unfolded onto
                entry.tag = 1;
                found.push_back({x, candidate});
            }
        }
        for (const SNeighbour& neighbour : found) m_triangles[static_cast<size_t>(neighbour.triangle)].tag = 0;
        if (found.size() > 1) {
            for (SNeighbour& neighbour : found) neighbour.key = FlatnessKey(neighbour.key);
            auto before = [](const SNeighbour& x, const SNeighbour& y) {
                if (x.key != y.key) return x.key < y.key;
                return x.triangle > y.triangle;
            };
            if (found.size() <= 16) {
                for (size_t a = 1; a < found.size(); ++a)
                    for (size_t b = a; b > 0 && before(found[b], found[b - 1]); --b) std::swap(found[b], found[b - 1]);
            } else {
                std::sort(found.begin(), found.end(), before);
            }
        }
        frame.neighboursBegin = frame.next = static_cast<uint32_t>(m_neighbours.size());
        for (const SNeighbour& neighbour : found) m_neighbours.push_back(neighbour.triangle);
        frame.neighboursEnd = static_cast<uint32_t>(m_neighbours.size());
        m_frames.push_back(frame);
    }

    // The corners of next, 0-1, else 1-2, else 0-2, that the first patch
    // triangle sharing an edge with it also has (of those that are sound hinges).
    bool FindSharedEdge(std::span<const int> patch, int next, int32_t& a, int32_t& b) const {
        static const int kPairs[3][2] = {{0, 1}, {1, 2}, {0, 2}};
        const int32_t* corners = m_triangles[static_cast<size_t>(next)].corners;
        for (const int own : patch) {
            if (!SoundHinge(own) || !SharesEdge(own, next)) continue;
            for (const auto& pair : kPairs)
                if (HasVertices(own, corners[pair[0]], corners[pair[1]])) {
                    a = corners[pair[0]];
                    b = corners[pair[1]];
                    return true;
                }
        }
        return false;
    }

    // The seed turns hold for good: the vertices and face normals take them.
    // The triangles take their texture coordinates and done marks (selected
    // with their corners) in one pass in the group's order.
    void Finish() {
        // The corners' numbers are given back in the same pass (on the same
        // cache lines); corners not in the list, if any, after it.
        size_t restored = 0;
        for (CVertex* vertex : m_vertices) {
            vertex->SetPosition(m_permanent.Move(vertex->GetPosition()));
            if (RestoreNumber(vertex)) ++restored;
        }
        if (restored < m_vertexOf.size())
            for (CVertex* vertex : m_vertexOf) RestoreNumber(vertex);
        for (size_t i = 0; i < m_list.size(); ++i) {
            CTriangle* triangle = m_list[i];
            triangle->faceNormal = Normal(static_cast<int>(i), m_permanent);
            std::copy(m_coords[i].begin(), m_coords[i].end(), triangle->texCoords);
            if (m_triangles[i].taken) triangle->SetSelected(true, true);
            if (i < m_savedTriangleScratch.size()) triangle->smoothingGroupIndex = m_savedTriangleScratch[i];
        }
        m_restored = true;
    }

    // Gives a numbered corner its own scratch value back; false for any other vertex.
    bool RestoreNumber(CVertex* vertex) const {
        const int32_t number = vertex->listIndex;
        if (number < 0 || static_cast<size_t>(number) >= m_vertexOf.size() ||
            m_vertexOf[static_cast<size_t>(number)] != vertex)
            return false;
        vertex->listIndex = m_savedVertexScratch[static_cast<size_t>(number)];
        return true;
    }

    // A triangle visited by CollectPatch.
    struct SVisit {
        CVector3 normal;  // under the walk's motion
        int triangle;
        int32_t next, end;  // its edge neighbours still to try, in m_edges
        uint64_t passed;    // its scan has met what lies before this (ScanKey)
    };
    static constexpr uint64_t kWholeScan = static_cast<uint64_t>(-1);
    // A visit on a corner: the visits on a vertex are chained.
    struct SVisitAt {
        int32_t visit;
        int32_t corner;  // which of the visit's corners the vertex is
        int32_t next;    // the visit on the vertex before, -1 for none
    };
    // A list a triangle stands in, with its first position there.
    struct SPlace {
        int32_t vertex;
        int32_t position;
    };
    struct SNeighbour {
        float key;  // the normal's x until turned into FlatnessKey
        int triangle;  // its place in the group: the later first among equal keys
    };

    CGroup& m_group;
    CVertexArray& m_vertices;
    const std::vector<CTriangle*>& m_list;
    SMotion m_permanent;
    // The tables.
    CScratchVector<STriangle> m_triangles;
    CScratchVector<CVector3> m_normals;  // the face normals as they came in
    CScratchVector<CVertex*> m_vertexOf;
    CScratchVector<CVector3> m_positions;           // as they came in
    CScratchVector<int32_t> m_cornerStart;          // per vertex, into m_cornerTriangles
    CScratchVector<int32_t> m_cornerTriangles;
    CScratchVector<int32_t> m_placeStart;  // per triangle, into m_places (lists looked up only)
    CScratchVector<SPlace> m_places;
    CScratchVector<uint8_t> m_soundHinge;  // per triangle: its edges may be unfolded across
    CScratchVector<int32_t> m_edgeStart;  // per triangle, into m_edges
    CScratchVector<int32_t> m_edges;
    CScratchVector<int32_t> m_savedTriangleScratch;  // smoothingGroupIndex, when numbered
    CScratchVector<int32_t> m_savedVertexScratch;    // listIndex
    bool m_restored = false;
    CScratchVector<std::array<CTexCoord, 3>> m_coords;  // written back by Finish
    // Lists reused from patch to patch.
    CScratchVector<SFrame> m_frames;
    CScratchVector<int> m_patches;
    CScratchVector<int> m_neighbours;
    CScratchVector<int> m_marked;
    CScratchVector<SVisit> m_visits;
    CScratchVector<int32_t> m_stack;  // visits with neighbours left
    CScratchVector<SVisitAt> m_visitsAt;
    CScratchVector<int32_t> m_firstVisitAt;  // per vertex, its last visit in m_visitsAt, -1 for none
    CScratchVector<SNeighbour> m_found;
};
}  // namespace

void CGroup::Flatten(CVertexArray& vertices, float maxAngle) { CUnwrapper(*this, vertices).Flatten(maxAngle); }

void CGroup::Unfold(CVertexArray& vertices, int seed) { CUnwrapper(*this, vertices).Unfold(seed); }
