#pragma once
// Whether what Edit > Cap Holes added to a model is a sound cap, judged from
// the model before and after the command by where things lie: corners at the
// same position are one place, and edges between the same two places are one
// edge, whichever vertex objects hold them (models may be unwelded).
//
// CapFaults(before, after) returns a text naming each kind of fault found,
// how often and where first ("" when the cap is sound). The cap is what the
// model holds afterwards that it did not hold before; the model's own
// triangles must all still be there. A sound cap
//  (a) closes the holes: no edge that was open with both ends selected is
//      open afterwards, and no edge of the cap is open; the corners of each
//      cap triangle lie on one border (open edges joined at their places:
//      holes that touch at a place make one border here, since which of its
//      edges bound which hole is a matter of shape). A crack, a closed
//      border that encloses no more area than its length times a float step
//      of its coordinates, may stay open: only triangles without area could
//      close it (an unwelded corner one float step off its copies opens one
//      along its edges). A border that does not close (ending where three
//      triangles share an edge) bounds no hole and is not judged;
//  (b) faces like the surface round each hole: a cap triangle runs each
//      border edge opposite to the model triangle on the other side;
//  (c) doubles no edge: no directed edge that a cap triangle runs is run
//      twice the same way, and no edge the cap uses is used by three or more
//      triangles where it was not before;
//  (d) folds no cap triangle back onto a neighbour across an edge (face
//      normals more than 170 degrees apart);
//  (e) passes no cap triangle through another triangle of the model or of
//      the cap: no edge of one crosses the plane of the other strictly inside
//      it by more than four float steps of the coordinates. Touching at
//      shared places and along shared edges is contact, and so is a crossing
//      within the rounding of the positions (parts that touch, scaled or moved
//      far out). Triangles of one plane do not cross: one lying on another
//      (as a lid's cap on the cap of the rim it sits in) is left to (c), (d);
//  (f) has area in each triangle: its corners are not on one line, and its
//      height stands out of the rounding of its corners (half a float step).
//
// Open sheets. A piece of the model (triangles joined across edges) whose
// open edges make one closed ring through every place it has (a fan or
// strip of triangles spanning its own outline, as the patches on the
// fingers of an imported character are) is itself a cap of that ring. Any
// other cap of the ring is a second surface on the same corners spanning the
// same outline: the two meet along the whole outline, at any angle up to
// folded flat, and cross wherever the outline is not flat, as the two sides
// of a sheet do. The same holds for a piece with one ring that lies flat
// (every place within the rounding of the ring's plane): any cap of the ring
// lies on it. So folds and crossings between such a sheet and cap triangles
// on its ring are not faults (the sheet gets a doubled cap); nor are their
// crossings with the triangles the sheet itself passes through (patches
// set crosswise through one another, or into the body they lie on): lying
// over the sheet, its doubled cap passes through them too. Any other piece,
// an open box or a duck with one side cut away, leaves its cap room to keep
// clear of it, and is judged as anything else.

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace capsound {

using Place = std::array<float, 3>;
using Corners = std::array<Place, 3>;
using Edge = std::pair<Place, Place>;
using D3 = std::array<double, 3>;

// A vertex's place (-0 and +0 are one place).
inline Place PlaceOf(const CVertex* v) { return {v->x + 0.0f, v->y + 0.0f, v->z + 0.0f}; }

struct SPlaceHash {
    size_t operator()(const Place& p) const {
        uint32_t bits[3];
        std::memcpy(bits, p.data(), sizeof bits);
        return (static_cast<size_t>(bits[0]) * 0x9E3779B97F4A7C15ull) ^ (static_cast<size_t>(bits[1]) * 0xC2B2AE3D27D4EB4Full) ^
               (static_cast<size_t>(bits[2]) * 0x165667B19E3779F9ull);
    }
};
struct SEdgeHash {
    size_t operator()(const Edge& e) const { return SPlaceHash()(e.first) * 31 + SPlaceHash()(e.second); }
};
struct STriangleHash {
    size_t operator()(const Corners& t) const {
        return (SPlaceHash()(t[0]) * 31 + SPlaceHash()(t[1])) * 31 + SPlaceHash()(t[2]);
    }
};
template <typename Value>
using EdgeMap = std::unordered_map<Edge, Value, SEdgeHash>;
using PlaceSet = std::unordered_set<Place, SPlaceHash>;

// A model as the check reads it: each triangle's corners by place (hidden
// triangles too: they still close their edges), and the places where a
// selected, visible vertex lies.
struct SModelByPlace {
    std::vector<Corners> triangles;
    PlaceSet selected;
};

inline SModelByPlace ModelByPlace(const CZelkDoc& doc) {
    SModelByPlace model;
    for (const CGroup* group : doc.workingState->groups)
        for (const CTriangle* t : group->triangles)
            model.triangles.push_back({PlaceOf(t->vertices[0]), PlaceOf(t->vertices[1]), PlaceOf(t->vertices[2])});
    for (const CVertex* v : doc.workingState->vertices)
        if (v->selected && v->visible) model.selected.insert(PlaceOf(v));
    return model;
}

// --- numbers --------------------------------------------------------------------------------

inline D3 Of(const Place& p) { return {p[0], p[1], p[2]}; }
inline D3 Minus(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline D3 Cross(const D3& a, const D3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double Dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double Length(const D3& a) { return std::sqrt(Dot(a, a)); }

// Twice the triangle's area, as a vector along its facing.
inline D3 AreaVector(const Corners& t) { return Cross(Minus(Of(t[1]), Of(t[0])), Minus(Of(t[2]), Of(t[0]))); }

inline std::string PlaceText(const Place& p) {
    std::ostringstream text;
    text.precision(9);
    text << "(" << p[0] << "," << p[1] << "," << p[2] << ")";
    return text.str();
}
inline std::string EdgeText(const Place& a, const Place& b) { return PlaceText(a) + "-" + PlaceText(b); }
inline std::string TriangleText(const Corners& t) { return EdgeText(t[0], t[1]) + "-" + PlaceText(t[2]); }

inline mpq_class Exact(float value) { return mpq_class(static_cast<double>(value)); }

// The sign of the volume of (a, b, c, d): positive when d lies on the side
// the triangle a, b, c faces. Exact: a double answer where it stands clear of
// its rounding, rationals where it does not.
inline int Orient3D(const Place& a, const Place& b, const Place& c, const Place& d) {
    const D3 u = Minus(Of(b), Of(a)), v = Minus(Of(c), Of(a)), w = Minus(Of(d), Of(a));
    const double det = u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                       u[2] * (v[0] * w[1] - v[1] * w[0]);
    const double permanent = std::fabs(u[0]) * (std::fabs(v[1] * w[2]) + std::fabs(v[2] * w[1])) +
                             std::fabs(u[1]) * (std::fabs(v[0] * w[2]) + std::fabs(v[2] * w[0])) +
                             std::fabs(u[2]) * (std::fabs(v[0] * w[1]) + std::fabs(v[1] * w[0]));
    if (std::fabs(det) > 1e-14 * permanent) return det > 0.0 ? 1 : -1;
    mpq_class q[3][3];
    for (int k = 0; k < 3; ++k) {
        q[0][k] = Exact(b[k]) - Exact(a[k]);
        q[1][k] = Exact(c[k]) - Exact(a[k]);
        q[2][k] = Exact(d[k]) - Exact(a[k]);
    }
    const mpq_class exact = q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
                            q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
                            q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
    return sgn(exact);
}

// The sign of the turn a -> b -> c seen along the axis, exactly.
inline int Orient2D(const Place& a, const Place& b, const Place& c, int axis) {
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    const double bx = double(b[i]) - a[i], by = double(b[j]) - a[j], cx = double(c[i]) - a[i], cy = double(c[j]) - a[j];
    const double det = bx * cy - by * cx;
    if (std::fabs(det) > 1e-14 * (std::fabs(bx * cy) + std::fabs(by * cx))) return det > 0.0 ? 1 : -1;
    const mpq_class exact = (Exact(b[i]) - Exact(a[i])) * (Exact(c[j]) - Exact(a[j])) -
                            (Exact(b[j]) - Exact(a[j])) * (Exact(c[i]) - Exact(a[i]));
    return sgn(exact);
}

// The step between floats at the value (the rounding of a position there
// is half of it).
inline double FloatStep(double value) {
    const float f = static_cast<float>(value);
    return double(std::nextafter(f, INFINITY)) - double(f);
}

// (f): the corners are not on one line, and the triangle's height over its
// longest side is more than half the float step at its largest coordinate
// (more than a corner's rounding).
inline bool HasArea(const Corners& t) {
    double longest = 0.0, largest = 0.0;
    for (int c = 0; c < 3; ++c) {
        longest = std::max(longest, Length(Minus(Of(t[(c + 1) % 3]), Of(t[c]))));
        for (int k = 0; k < 3; ++k) largest = std::max(largest, std::fabs(double(t[c][k])));
    }
    bool inLine = true;
    for (int axis = 0; axis < 3 && inLine; ++axis) inLine = Orient2D(t[0], t[1], t[2], axis) == 0;
    return !inLine && Length(AreaVector(t)) / longest > 0.5 * FloatStep(largest);
}

// --- crossing -------------------------------------------------------------------------------

inline bool IsCornerOf(const Place& p, const Corners& t) { return p == t[0] || p == t[1] || p == t[2]; }

// The segment p-q passes through the triangle's interior: its ends lie
// strictly on either side of the triangle's plane, and it passes each side of
// the triangle the same way round (so it meets the plane strictly inside).
// An end at a corner of the triangle is contact there.
inline bool SegmentThroughInterior(const Place& p, const Place& q, const Corners& t) {
    if (IsCornerOf(p, t) || IsCornerOf(q, t)) return false;
    const int sp = Orient3D(t[0], t[1], t[2], p), sq = Orient3D(t[0], t[1], t[2], q);
    if (sp == 0 || sq == 0 || sp == sq) return false;
    const int s0 = Orient3D(p, q, t[0], t[1]), s1 = Orient3D(p, q, t[1], t[2]), s2 = Orient3D(p, q, t[2], t[0]);
    return s0 != 0 && s0 == s1 && s1 == s2;
}

// The segment p-q, passing through the triangle's interior, does so by more
// than the rounding of the positions, four float steps of the largest
// coordinate: both ends lie farther than that from the triangle's plane,
// and it meets the plane farther than that inside every side. A crossing
// within the rounding is contact (faces of parts that touch, a step or two
// apart once the model is scaled or moved).
inline bool DeeperThanRounding(const Place& p, const Place& q, const Corners& t) {
    double largest = 0.0;
    for (const Place& x : {p, q, t[0], t[1], t[2]})
        for (int k = 0; k < 3; ++k) largest = std::max(largest, std::fabs(double(x[k])));
    const double step = 4.0 * FLT_EPSILON * largest;
    D3 n = AreaVector(t);
    const double length = Length(n);
    for (double& c : n) c /= length;
    const double dp = Dot(n, Minus(Of(p), Of(t[0]))), dq = Dot(n, Minus(Of(q), Of(t[0])));
    if (std::fabs(dp) <= step || std::fabs(dq) <= step) return false;
    const double along = dp / (dp - dq);
    D3 meet;
    for (int k = 0; k < 3; ++k) meet[k] = p[k] + along * (double(q[k]) - p[k]);
    for (int c = 0; c < 3; ++c) {
        const D3 side = Minus(Of(t[(c + 1) % 3]), Of(t[c]));
        if (Dot(Cross(side, Minus(meet, Of(t[c]))), n) / Length(side) <= step) return false;
    }
    return true;
}

inline bool Coplanar(const Corners& a, const Corners& b) {
    for (const Place& p : b)
        if (Orient3D(a[0], a[1], a[2], p) != 0) return false;
    return true;
}

// (e) for one pair of triangles. Triangles of one plane meet edge-on or
// lie on each other, which is no crossing.
inline bool PassesThrough(const Corners& a, const Corners& b) {
    if (Coplanar(a, b)) return false;
    for (int c = 0; c < 3; ++c) {
        const Place &a0 = a[c], &a1 = a[(c + 1) % 3], &b0 = b[c], &b1 = b[(c + 1) % 3];
        if (SegmentThroughInterior(a0, a1, b) && DeeperThanRounding(a0, a1, b)) return true;
        if (SegmentThroughInterior(b0, b1, a) && DeeperThanRounding(b0, b1, a)) return true;
    }
    return false;
}

struct SBox {
    Place low, high;
};
inline SBox BoxOf(const Corners& t) {
    SBox box{t[0], t[0]};
    for (const Place& p : t)
        for (int k = 0; k < 3; ++k) box.low[k] = std::min(box.low[k], p[k]), box.high[k] = std::max(box.high[k], p[k]);
    return box;
}
inline bool Meet(const SBox& a, const SBox& b) {
    for (int k = 0; k < 3; ++k)
        if (a.high[k] < b.low[k] || b.high[k] < a.low[k]) return false;
    return true;
}

// Normals more than 170 degrees apart.
inline bool Folded(const Corners& a, const Corners& b) {
    const D3 na = AreaVector(a), nb = AreaVector(b);
    return Dot(na, nb) < std::cos(170.0 * 3.14159265358979323846 / 180.0) * Length(na) * Length(nb);
}

// --- edges ----------------------------------------------------------------------------------

inline Edge Undirected(const Place& a, const Place& b) { return a < b ? Edge{a, b} : Edge{b, a}; }

// Directed edge -> how many triangles run it.
inline EdgeMap<int> Runs(const std::vector<Corners>& triangles) {
    EdgeMap<int> runs;
    for (const Corners& t : triangles)
        for (int c = 0; c < 3; ++c) ++runs[{t[c], t[(c + 1) % 3]}];
    return runs;
}

// Undirected edge -> how many triangles use it.
inline EdgeMap<int> Uses(const std::vector<Corners>& triangles) {
    EdgeMap<int> uses;
    for (const Corners& t : triangles)
        for (int c = 0; c < 3; ++c) ++uses[Undirected(t[c], t[(c + 1) % 3])];
    return uses;
}

inline int CountOf(const EdgeMap<int>& map, const Edge& key) {
    const auto found = map.find(key);
    return found == map.end() ? 0 : found->second;
}

// A triangle's corners turned to start at its least place: the same
// triangle whichever corner is listed first.
inline Corners Canonical(Corners t) {
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

// Which of after's triangles before does not hold (the cap), and how many
// of before's triangles after lacks.
inline std::vector<bool> Added(const std::vector<Corners>& before, const std::vector<Corners>& after, int& lost) {
    std::unordered_map<Corners, int, STriangleHash> count;
    for (const Corners& t : before) ++count[Canonical(t)];
    std::vector<bool> added(after.size(), false);
    for (size_t i = 0; i < after.size(); ++i) added[i] = --count[Canonical(after[i])] < 0;
    lost = 0;
    for (const auto& [t, left] : count) lost += std::max(left, 0);
    return added;
}

// Every place lies within four float steps of the largest coordinate from
// the plane through the ring (across its Newell normal, through its middle).
inline bool LiesFlat(const std::vector<Place>& ring, const PlaceSet& places) {
    D3 normal{0, 0, 0}, middle{0, 0, 0};
    const D3 origin = Of(ring[0]);
    for (size_t k = 0; k < ring.size(); ++k) {
        const D3 c = Cross(Minus(Of(ring[k]), origin), Minus(Of(ring[(k + 1) % ring.size()]), origin));
        for (int i = 0; i < 3; ++i) normal[i] += c[i], middle[i] += double(ring[k][i]) / ring.size();
    }
    const double length = Length(normal);
    if (length == 0.0) return false;
    double largest = 0.0;
    for (const Place& p : places)
        for (int i = 0; i < 3; ++i) largest = std::max(largest, std::fabs(double(p[i])));
    for (const Place& p : places)
        if (std::fabs(Dot(Minus(Of(p), middle), normal)) / length > 4.0 * FLT_EPSILON * largest) return false;
    return true;
}

// The open sheets of a model (see the header's comment).
struct SSheets {
    std::vector<int> sheetOf;     // by triangle: the sheet it belongs to, -1 for none
    std::vector<PlaceSet> rings;  // by sheet: the places of its ring
};

inline SSheets Sheets(const std::vector<Corners>& triangles, const EdgeMap<int>& uses) {
    const int n = static_cast<int>(triangles.size());
    std::vector<int> parent(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) parent[i] = i;
    auto root = [&parent](int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    EdgeMap<int> firstUser;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            const auto [found, fresh] = firstUser.emplace(Undirected(triangles[i][c], triangles[i][(c + 1) % 3]), i);
            if (!fresh) parent[root(i)] = root(found->second);
        }
    std::map<int, std::vector<int>> pieces;
    for (int i = 0; i < n; ++i) pieces[root(i)].push_back(i);

    SSheets sheets;
    sheets.sheetOf.assign(static_cast<size_t>(n), -1);
    for (const auto& [piece, members] : pieces) {
        std::map<Place, std::vector<Place>> open;  // place -> the other ends of its open edges
        PlaceSet places;
        for (const int i : members)
            for (int c = 0; c < 3; ++c) {
                const Place& a = triangles[i][c];
                const Place& b = triangles[i][(c + 1) % 3];
                places.insert(a);
                if (CountOf(uses, Undirected(a, b)) == 1) open[a].push_back(b), open[b].push_back(a);
            }
        if (open.empty()) continue;
        bool twoEach = true;
        for (const auto& [place, ends] : open) twoEach = twoEach && ends.size() == 2;
        if (!twoEach) continue;
        // One ring, not several: a walk along it meets every place.
        std::vector<Place> ring{open.begin()->first};
        Place at = open.begin()->second[0];
        while (at != ring[0] && ring.size() <= open.size()) {
            const std::vector<Place>& ends = open[at];
            const Place next = ends[0] == ring.back() ? ends[1] : ends[0];
            ring.push_back(at);
            at = next;
        }
        if (ring.size() != open.size()) continue;
        if (open.size() != places.size() && !LiesFlat(ring, places)) continue;
        for (const int i : members) sheets.sheetOf[i] = static_cast<int>(sheets.rings.size());
        sheets.rings.emplace_back(ring.begin(), ring.end());
    }
    return sheets;
}

// Directed edges walked into simple loops (the places of each, in order),
// a loop closed wherever the walk comes back to a place it passed: a
// border that passes one place twice makes the two loops it bounds there.
// A walk that ends where no edge goes on (a border that does not close)
// leaves its edges out.
inline std::vector<std::vector<Place>> SimpleLoops(const std::vector<Edge>& edges) {
    std::map<Place, std::vector<Place>> next;  // place -> the ends of the unwalked edges leaving it
    for (const auto& [a, b] : edges) next[a].push_back(b);
    std::vector<std::vector<Place>> loops;
    for (auto& [start, ends] : next) {
        while (!ends.empty()) {
            std::vector<Place> path{start};
            std::map<Place, size_t> at{{start, 0}};
            Place here = start;
            while (!next[here].empty()) {
                const Place there = next[here].back();
                next[here].pop_back();
                const auto passed = at.find(there);
                if (passed == at.end()) {
                    at[there] = path.size();
                    path.push_back(there);
                } else {
                    loops.emplace_back(path.begin() + static_cast<long>(passed->second), path.end());
                    for (size_t k = passed->second + 1; k < path.size(); ++k) at.erase(path[k]);
                    path.resize(passed->second + 1);
                }
                here = there;
            }
        }
    }
    return loops;
}

// The border each place of the edges lies on: the edges joined at their
// places, named by one place of each (holes that touch at a place are one
// border here: which of its edges bound which hole is a matter of shape).
inline std::unordered_map<Place, Place, SPlaceHash> Borders(const std::vector<Edge>& edges) {
    std::unordered_map<Place, Place, SPlaceHash> parent;
    auto root = [&parent](Place p) {
        while (parent.at(p) != p) p = parent[p] = parent.at(parent.at(p));
        return p;
    };
    for (const auto& [a, b] : edges) parent.emplace(a, a), parent.emplace(b, b);
    for (const auto& [a, b] : edges) parent[root(a)] = root(b);
    std::unordered_map<Place, Place, SPlaceHash> border;
    for (const auto& [place, up] : parent) border[place] = root(place);
    return border;
}

// A crack (see the header's comment (a)): the loop encloses no more area
// than its length times a float step of its largest coordinate.
inline bool IsCrack(const std::vector<Place>& loop) {
    D3 area{0, 0, 0};
    double length = 0.0, largest = 0.0;
    const D3 origin = Of(loop[0]);
    for (size_t k = 0; k < loop.size(); ++k) {
        const Place& a = loop[k];
        const Place& b = loop[(k + 1) % loop.size()];
        const D3 c = Cross(Minus(Of(a), origin), Minus(Of(b), origin));
        for (int i = 0; i < 3; ++i) area[i] += 0.5 * c[i], largest = std::max(largest, std::fabs(double(a[i])));
        length += Length(Minus(Of(b), Of(a)));
    }
    return Length(area) <= length * FLT_EPSILON * largest;
}

// --- the check ------------------------------------------------------------------------------

// Faults by kind: how many, and the first one's place.
class CFaultList {
public:
    void Add(const std::string& kind, const std::string& where) {
        auto& [count, first] = m_faults[kind];
        if (count++ == 0) first = where;
    }
    std::string Text() const {
        std::string text;
        for (const auto& [kind, fault] : m_faults)
            text += std::to_string(fault.first) + " " + kind + " (first " + fault.second + "); ";
        return text;
    }

private:
    std::map<std::string, std::pair<int, std::string>> m_faults;
};

// What is wrong with the cap that turned before into after ("" when it is
// sound; see the header's comment).
inline std::string CapFaults(const SModelByPlace& before, const SModelByPlace& after) {
    CFaultList faults;
    int lost = 0;
    const std::vector<bool> isCap = Added(before.triangles, after.triangles, lost);
    if (lost > 0) faults.Add("triangles of the model changed or removed", std::to_string(lost));
    const std::vector<Corners>& all = after.triangles;
    std::vector<size_t> cap;
    for (size_t i = 0; i < all.size(); ++i)
        if (isCap[i]) cap.push_back(i);
    const EdgeMap<int> runsBefore = Runs(before.triangles), runsAfter = Runs(all);
    const EdgeMap<int> usesBefore = Uses(before.triangles), usesAfter = Uses(all);

    // (a) The holes (open edges with both ends selected, as the holes run
    // them: opposite to their one triangle), the holes at each border
    // place, and the holes still open.
    std::vector<Edge> holeEdges, leftOpen;
    for (const auto& [edge, uses] : usesBefore) {
        if (uses != 1 || edge.first == edge.second || before.selected.count(edge.first) == 0 ||
            before.selected.count(edge.second) == 0)
            continue;
        const Edge run = CountOf(runsBefore, edge) == 1 ? Edge{edge.second, edge.first} : edge;
        holeEdges.push_back(run);
        if (CountOf(usesAfter, edge) == 1) leftOpen.push_back(run);
    }
    const std::unordered_map<Place, Place, SPlaceHash> borderOf = Borders(holeEdges);
    for (const std::vector<Place>& hole : SimpleLoops(leftOpen))
        if (!IsCrack(hole))
            faults.Add("holes left open (" + std::to_string(hole.size()) + " edges in the first)",
                       EdgeText(hole[0], hole[1 % hole.size()]));

    std::vector<bool> hasArea(all.size());
    for (size_t i = 0; i < all.size(); ++i) hasArea[i] = HasArea(all[i]);
    // The sheet of each model triangle of after, the triangles each sheet
    // passes through, and the sheets on whose rings each cap triangle lies
    // (see the header's comment).
    const SSheets sheets = Sheets(before.triangles, usesBefore);
    std::vector<int> sheetOf(all.size(), -1);
    {
        std::unordered_map<Corners, std::vector<size_t>, STriangleHash> modelTriangles;
        for (size_t i = 0; i < before.triangles.size(); ++i)
            if (sheets.sheetOf[i] >= 0) modelTriangles[Canonical(before.triangles[i])].push_back(i);
        for (size_t i = 0; i < all.size() && !modelTriangles.empty(); ++i) {
            const auto found = isCap[i] ? modelTriangles.end() : modelTriangles.find(Canonical(all[i]));
            if (found != modelTriangles.end() && !found->second.empty())
                sheetOf[i] = sheets.sheetOf[found->second.back()], found->second.pop_back();
        }
    }
    std::vector<SBox> boxes(all.size());
    for (size_t i = 0; i < all.size(); ++i) boxes[i] = BoxOf(all[i]);
    std::vector<std::set<size_t>> crossedBy(sheets.rings.size());
    for (size_t i = 0; i < all.size(); ++i) {
        if (sheetOf[i] < 0 || !hasArea[i]) continue;
        for (size_t j = 0; j < all.size(); ++j)
            if (!isCap[j] && sheetOf[j] != sheetOf[i] && hasArea[j] && Meet(boxes[i], boxes[j]) &&
                PassesThrough(all[i], all[j]))
                crossedBy[sheetOf[i]].insert(j);
    }
    std::unordered_map<Place, std::vector<int>, SPlaceHash> ringsAt;
    for (size_t k = 0; k < sheets.rings.size(); ++k)
        for (const Place& p : sheets.rings[k]) ringsAt[p].push_back(static_cast<int>(k));
    // A cap triangle lying on a sheet's ring, and the other triangle of that
    // sheet or one the sheet passes through.
    auto overItsSheet = [&](size_t capTriangle, size_t other) {
        if (isCap[other]) return false;
        const Corners& t = all[capTriangle];
        const auto found = ringsAt.find(t[0]);
        if (found == ringsAt.end()) return false;
        for (const int k : found->second)
            if (sheets.rings[k].count(t[1]) != 0 && sheets.rings[k].count(t[2]) != 0 &&
                (sheetOf[other] == k || crossedBy[k].count(other) != 0))
                return true;
        return false;
    };

    EdgeMap<std::vector<size_t>> users;  // the triangles at each edge a cap triangle has
    for (const size_t i : cap)
        for (int c = 0; c < 3; ++c) users.emplace(Undirected(all[i][c], all[i][(c + 1) % 3]), std::vector<size_t>());
    for (size_t i = 0; i < all.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const auto found = users.find(Undirected(all[i][c], all[i][(c + 1) % 3]));
            if (found != users.end()) found->second.push_back(i);
        }

    for (const size_t i : cap) {
        const Corners& t = all[i];
        if (!hasArea[i]) faults.Add("cap triangles without area", TriangleText(t));
        // Its corners are places of one border.
        std::set<Place> borders;
        for (const Place& p : t) {
            const auto found = borderOf.find(p);
            if (found == borderOf.end()) faults.Add("cap corners off the holes' borders", PlaceText(p));
            else borders.insert(found->second);
        }
        if (borders.size() > 1) faults.Add("cap triangles joining borders apart", TriangleText(t));
        for (int c = 0; c < 3; ++c) {
            const Place& a = t[c];
            const Place& b = t[(c + 1) % 3];
            const Edge edge = Undirected(a, b);
            const int usedAfter = CountOf(usesAfter, edge), usedBefore = CountOf(usesBefore, edge);
            if (usedAfter == 1) faults.Add("cap edges left open", EdgeText(a, b));
            if (usedBefore == 1 && CountOf(runsBefore, {a, b}) == 1)
                faults.Add("cap triangles facing against the surface round their hole", TriangleText(t));
            if (CountOf(runsAfter, {a, b}) > 1) faults.Add("edges run twice the same way", EdgeText(a, b));
            if (usedAfter >= 3 && usedBefore < 3) faults.Add("edges used by three or more triangles", EdgeText(a, b));
            for (const size_t other : users[edge])
                if (other != i && !(isCap[other] && other < i) && hasArea[i] && hasArea[other] &&
                    !overItsSheet(i, other) && Folded(t, all[other]))
                    faults.Add("cap triangles folded onto a neighbour", TriangleText(t) + " onto " + TriangleText(all[other]));
        }
    }

    // (e) Each cap triangle against every other triangle (a pair of cap
    // triangles once).
    for (const size_t i : cap) {
        if (!hasArea[i]) continue;
        for (size_t j = 0; j < all.size(); ++j) {
            if (j == i || !hasArea[j] || (isCap[j] && j < i) || !Meet(boxes[i], boxes[j]) || overItsSheet(i, j))
                continue;
            if (PassesThrough(all[i], all[j]))
                faults.Add(isCap[j] ? "cap triangles passing through the cap" : "cap triangles passing through the model",
                           TriangleText(all[i]) + " through " + TriangleText(all[j]));
        }
    }
    return faults.Text();
}

}  // namespace capsound
