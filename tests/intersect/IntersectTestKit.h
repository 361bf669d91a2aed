#pragma once
// What the Intersect tests share: points in double precision, the refusal
// messages, the count of edges a set of triangles leaves unpaired, and where
// a point lies against a closed surface by its winding number.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"

namespace intersect_test {

inline constexpr char kThin[] = "Some crossing triangles are too thin to cut at this model's size; nothing was changed";
inline constexpr char kCrossesItself[] =
    "A selected group crosses itself where the other one meets it; nothing was changed";
inline constexpr char kTooClose[] =
    "Some crossings lie closer together than this model's size can keep apart; nothing was changed";

struct SPoint {
    double x, y, z;
    SPoint operator-(const SPoint& o) const { return {x - o.x, y - o.y, z - o.z}; }
    SPoint operator+(const SPoint& o) const { return {x + o.x, y + o.y, z + o.z}; }
    SPoint operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const SPoint& o) const { return x * o.x + y * o.y + z * o.z; }
    SPoint Cross(const SPoint& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double Length() const { return std::sqrt(Dot(*this)); }
    double operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
};

// Edit > Unweld Vertices on every vertex of the group, as a user selects
// them; false where the command refused.
inline bool UnweldGroup(CZelkDoc& doc, const CGroup* group) {
    doc.SelectNone();
    for (CTriangle* t : group->triangles)
        for (CVertex* v : t->vertices) v->selected = true;
    doc.RebuildSelection();
    return doc.OnCommand(ID_EDIT_UNWELD);
}

// Directed edges of the set used a different number of times each way, by vertex objects.
inline int UnpairedEdges(const std::vector<const CTriangle*>& set) {
    std::map<std::pair<const CVertex*, const CVertex*>, int> directed;
    for (const CTriangle* t : set)
        for (int k = 0; k < 3; ++k) ++directed[{t->vertices[k], t->vertices[(k + 1) % 3]}];
    int unpaired = 0;
    for (const auto& [edge, count] : directed) {
        auto back = directed.find({edge.second, edge.first});
        unpaired += (back == directed.end() ? 0 : back->second) != count;
    }
    return unpaired;
}

// The same count with edges matched by their corners' places, not by their
// vertex objects: shells of one group keep their own corners where they
// touch, and a group's vertices may be split, yet the surface is closed.
inline int UnpairedEdgesByPlace(const std::vector<const CTriangle*>& set) {
    using CPlace = std::array<float, 3>;
    auto place = [](const CVertex* v) { return CPlace{v->x + 0.0f, v->y + 0.0f, v->z + 0.0f}; };
    std::map<std::pair<CPlace, CPlace>, int> directed;
    for (const CTriangle* t : set)
        for (int k = 0; k < 3; ++k) ++directed[{place(t->vertices[k]), place(t->vertices[(k + 1) % 3])}];
    int unpaired = 0;
    for (const auto& [edge, count] : directed) {
        auto back = directed.find({edge.second, edge.first});
        unpaired += (back == directed.end() ? 0 : back->second) != count;
    }
    return unpaired;
}

using CPointFace = std::array<SPoint, 3>;

// The winding number of the faces at q: their solid angles seen from q,
// summed, over 4 pi (1 inside a closed surface facing outward, 0 outside;
// near 1/2 on a face). In double precision from the corners as given.
inline double WindingNumber(const std::vector<CPointFace>& faces, const SPoint& q) {
    constexpr double kPi = 3.14159265358979323846;
    double sum = 0;
    for (const CPointFace& f : faces) {
        const SPoint a = f[0] - q, b = f[1] - q, c = f[2] - q;
        const double la = a.Length(), lb = b.Length(), lc = c.Length();
        const double det = a.Dot(b.Cross(c));
        const double den = la * lb * lc + a.Dot(b) * lc + b.Dot(c) * la + c.Dot(a) * lb;
        sum += 2 * std::atan2(det, den);
    }
    return sum / (4 * kPi);
}

// How many times a face counts in the surface that bounds its own group's
// volume (where the group's winding number, of its faces own, is above
// zero), out of 12: 12 where the volume lies behind it alone; 0 where it
// lies on both sides or neither (a wall where two shells touch face to face,
// a shell nested in another facing the same way); 6 each for two faces lying
// on each other facing the same way (shells overlapping with a side in one
// plane: the volume is bounded once there). Asked just off the face's
// centroid (or at), off apart; -1 where the winding number there is no
// whole number (a point on a face).
inline int BoundingWeight(const CPointFace& face, const std::vector<CPointFace>& own, double off,
                          const SPoint* at = nullptr) {
    const SPoint n = (face[1] - face[0]).Cross(face[2] - face[0]);
    const double length = n.Length();
    if (!(length > 0)) return 0;
    const SPoint centre = at != nullptr ? *at : (face[0] + face[1] + face[2]) * (1.0 / 3);
    // Nearer where a point off apart lies on another face (a sliver beside an edge).
    for (double near = off; near > off * 1e-3; near /= 10) {
        const SPoint step = n * (near / length);
        const double front = WindingNumber(own, centre + step), behind = WindingNumber(own, centre - step);
        const long f = std::lround(front), b = std::lround(behind);
        if (std::fabs(front - static_cast<double>(f)) > 0.05 || std::fabs(behind - static_cast<double>(b)) > 0.05)
            continue;
        const int bounds = (b > 0 ? 1 : 0) - (f > 0 ? 1 : 0);
        if (bounds == 0 || b == f) return 0;
        return static_cast<int>(12 * bounds / (b - f));
    }
    return -1;
}

// Whether the face bounds its group's volume all over: BoundingWeight is 12
// at its centroid and near each corner (not a wall, a nested shell's face, a
// layer of faces lying on each other, nor one that shells of the group pass
// through, bounding in part).
inline bool FullyBounding(const CPointFace& face, const std::vector<CPointFace>& own, double off) {
    for (int sample = 0; sample < 4; ++sample) {
        const SPoint at = sample == 0 ? (face[0] + face[1] + face[2]) * (1.0 / 3)
                                      : face[static_cast<size_t>(sample - 1)] * 0.8 +
                                            (face[static_cast<size_t>(sample % 3)] +
                                             face[static_cast<size_t>((sample + 1) % 3)]) * 0.1;
        if (BoundingWeight(face, own, off, &at) != 12) return false;
    }
    return true;
}

// The distance from q to the face.
inline double DistanceToTriangle(const SPoint& q, const CPointFace& f) {
    const SPoint n = (f[1] - f[0]).Cross(f[2] - f[0]);
    const double length = n.Length();
    auto toSegment = [&](const SPoint& a, const SPoint& b) {
        const SPoint ab = b - a;
        const double along = ab.Dot(ab) > 0 ? std::clamp((q - a).Dot(ab) / ab.Dot(ab), 0.0, 1.0) : 0.0;
        return (q - (a + ab * along)).Length();
    };
    if (length > 0) {
        const SPoint u = n * (1 / length);
        const double height = (q - f[0]).Dot(u);
        const SPoint onPlane = q - u * height;
        bool within = true;
        for (size_t k = 0; k < 3; ++k)
            if ((f[(k + 1) % 3] - f[k]).Cross(onPlane - f[k]).Dot(u) < 0) within = false;
        if (within) return std::fabs(height);
    }
    return std::min({toSegment(f[0], f[1]), toSegment(f[1], f[2]), toSegment(f[2], f[0])});
}

// The edges of the faces that do not close, matched by their corners'
// places: each directed edge cancels one the other way between the same two
// places; what is left must cancel along its line (a vertex on a
// neighbour's edge: the long edge one way, the two short ones the other).
// tolerance: how far off a line a corner may lie and still be on it. The
// count of edges left on lines that do not cancel. excused, when given:
// faces on which the count cannot tell (they bound their group's
// volume only in part, and are left out): an edge left open lying on them
// does not count. fresh, when given (one flag a face): only lines where an
// edge of a face marked fresh is left open count.
inline int UnclosedEdgesByPlace(const std::vector<CPointFace>& faces, double tolerance,
                                const std::vector<CPointFace>* excused = nullptr,
                                const std::vector<bool>* fresh = nullptr) {
    using CPlace = std::array<double, 3>;
    auto placeOf = [](const SPoint& p) { return CPlace{p.x, p.y, p.z}; };
    struct SNet {
        int count = 0;
        bool fresh = false;
    };
    std::map<std::pair<CPlace, CPlace>, SNet> net;
    for (size_t i = 0; i < faces.size(); ++i) {
        const CPointFace& f = faces[i];
        for (int k = 0; k < 3; ++k) {
            const CPlace a = placeOf(f[static_cast<size_t>(k)]), b = placeOf(f[static_cast<size_t>((k + 1) % 3)]);
            if (a == b) continue;
            SNet& n = a < b ? net[{a, b}] : net[{b, a}];
            n.count += a < b ? 1 : -1;
            n.fresh = n.fresh || fresh == nullptr || (*fresh)[i];
        }
    }
    struct SOpen {
        SPoint from, to;
        int times;
        bool fresh;
    };
    std::vector<SOpen> open;
    for (const auto& [edge, n] : net) {
        const SPoint a{edge.first[0], edge.first[1], edge.first[2]}, b{edge.second[0], edge.second[1], edge.second[2]};
        if (n.count > 0) open.push_back({a, b, n.count, n.fresh});
        if (n.count < 0) open.push_back({b, a, -n.count, n.fresh});
    }
    if (open.size() > 4000) return static_cast<int>(open.size());
    std::vector<bool> done(open.size(), false);
    int unclosed = 0;
    for (size_t i = 0; i < open.size(); ++i) {
        if (done[i]) continue;
        done[i] = true;
        const SPoint origin = open[i].from;
        SPoint along = open[i].to - origin;
        along = along * (1 / along.Length());
        auto offLine = [&](const SPoint& q) {
            const SPoint r = q - origin;
            return (r - along * r.Dot(along)).Length();
        };
        std::vector<size_t> members{i};
        for (size_t j = i + 1; j < open.size(); ++j)
            if (!done[j] && offLine(open[j].from) <= tolerance && offLine(open[j].to) <= tolerance) {
                done[j] = true;
                members.push_back(j);
            }
        // An edge lying on excused faces (each of some points along it on one) does not count.
        auto alongExcused = [&](const SOpen& e) {
            for (int k = 0; k <= 8; ++k) {
                const SPoint q = e.from + (e.to - e.from) * (k / 8.0);
                if (std::none_of(excused->begin(), excused->end(),
                                 [&](const CPointFace& f) { return DistanceToTriangle(q, f) <= tolerance; }))
                    return false;
            }
            return true;
        };
        if (excused != nullptr && !excused->empty())
            members.erase(std::remove_if(members.begin(), members.end(), [&](size_t m) { return alongExcused(open[m]); }),
                          members.end());
        // How often each stretch of the line is used one way less the other.
        std::vector<double> ts;
        for (size_t m : members) {
            ts.push_back((open[m].from - origin).Dot(along));
            ts.push_back((open[m].to - origin).Dot(along));
        }
        std::sort(ts.begin(), ts.end());
        std::vector<double> breaks;
        for (double t : ts)
            if (breaks.empty() || t - breaks.back() > tolerance) breaks.push_back(t);
        auto slot = [&](double t) {
            return static_cast<size_t>(std::upper_bound(breaks.begin(), breaks.end(), t + tolerance) - breaks.begin()) - 1;
        };
        std::vector<int> change(breaks.size() + 1, 0);
        bool anyFresh = false;
        for (size_t m : members) {
            anyFresh = anyFresh || open[m].fresh;
            const size_t from = slot((open[m].from - origin).Dot(along)), to = slot((open[m].to - origin).Dot(along));
            if (from == to) continue;
            change[std::min(from, to)] += from < to ? open[m].times : -open[m].times;
            change[std::max(from, to)] -= from < to ? open[m].times : -open[m].times;
        }
        int running = 0;
        bool cancels = true;
        for (int c : change) cancels = cancels && (running += c) == 0;
        if (!cancels && anyFresh) unclosed += static_cast<int>(members.size());
    }
    return unclosed;
}

// The faces of each group holding a selected triangle, as they stand (taken
// before a cut), in the model's order, with the distances that tell a point
// on a face and one just off it at the model's size and floats.
struct SGroupsBefore {
    std::vector<std::vector<CPointFace>> faces;
    double off = 0, near = 0, onLine = 0;
};
inline SGroupsBefore SelectedGroupsBefore(const CZelkDoc& doc) {
    SGroupsBefore before;
    // The model's size is its largest extent along one axis: bounds taken
    // over all axes at once would grow with the distance from the origin
    // (a model at (3000, -2000, 1000) would seem 5,000 across) and step the
    // points that tell the sides of a face clean through thin shells.
    std::array<double, 3> lo, hi;
    lo.fill(std::numeric_limits<double>::max()), hi.fill(-std::numeric_limits<double>::max());
    double farthest = 0;
    for (const CGroup* g : doc.workingState->groups) {
        bool selected = false;
        for (const CTriangle* t : g->triangles) selected = selected || t->selected;
        if (!selected) continue;
        before.faces.emplace_back();
        for (const CTriangle* t : g->triangles) {
            CPointFace face;
            for (size_t k = 0; k < 3; ++k) {
                const CVertex* v = t->vertices[k];
                face[k] = {v->x, v->y, v->z};
                for (int axis = 0; axis < 3; ++axis) {
                    const size_t a = static_cast<size_t>(axis);
                    lo[a] = std::min(lo[a], face[k][axis]), hi[a] = std::max(hi[a], face[k][axis]);
                    farthest = std::max(farthest, std::fabs(face[k][axis]));
                }
            }
            before.faces.back().push_back(face);
        }
    }
    const float f = static_cast<float>(farthest);
    const double step = static_cast<double>(std::nextafter(f, std::numeric_limits<float>::infinity())) - f;
    const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    const double size = extent > 0 ? extent : 1;
    before.off = std::max(1e-4 * size, 16 * step);
    before.near = std::max(1e-5 * size, 4 * step);
    before.onLine = std::max(1e-6 * size, 4 * step);
    return before;
}

// The edges of set left open, judged on the pieces that bound their own
// group's volume all over (FullyBounding, against the faces of the group, as
// they were, that the piece lies on facing their way): the others (walls where a group's shells touch
// face to face, shells nested in another, layers where shells overlap,
// faces other shells pass through, slivers facing anywhere), of set and of
// other (the other set), close nothing, and an edge left open lying on one
// of them does not count.
inline int OpenBoundingEdges(const SGroupsBefore& before, const std::vector<const CTriangle*>& set,
                             const std::vector<const CTriangle*>& other) {
    auto faceOf = [](const CTriangle* t) {
        CPointFace face;
        for (size_t k = 0; k < 3; ++k) face[k] = {t->vertices[k]->x, t->vertices[k]->y, t->vertices[k]->z};
        return face;
    };
    auto full = [&](const CPointFace& face) {
        const SPoint n = (face[1] - face[0]).Cross(face[2] - face[0]);
        const SPoint centre = (face[0] + face[1] + face[2]) * (1.0 / 3);
        for (const std::vector<CPointFace>& own : before.faces) {
            const bool lies = std::any_of(own.begin(), own.end(), [&](const CPointFace& f) {
                return DistanceToTriangle(centre, f) <= before.near && n.Dot((f[1] - f[0]).Cross(f[2] - f[0])) > 0;
            });
            if (lies) return FullyBounding(face, own, before.off);
        }
        return false;
    };
    std::vector<CPointFace> bounding, excused;
    for (const auto* list : {&set, &other})
        for (const CTriangle* t : *list) {
            const CPointFace face = faceOf(t);
            if (full(face)) {
                if (list == &set) bounding.push_back(face);
            } else {
                excused.push_back(face);
            }
        }
    return UnclosedEdgesByPlace(bounding, before.onLine, &excused);
}

}  // namespace intersect_test
