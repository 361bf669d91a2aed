// Edit > Intersect on groups drawn at random with fixed seeds, of three
// kinds users meet often:
// - groups whose own parts pass through each other (a handle through a lid,
//   a belt through a body, two boxes or a box and a torus through each
//   other, an imported model whose panels cross), made apart and put into
//   one group with Regroup Selected, then unwelded, mirrored or reversed,
//   against a bar crossing one part far from where the parts cross (and
//   now and then a bar right through that crossing);
// - parts of groups selected: the crossing faces only, a whole box and one
//   crossing triangle of the other, five of a box's twelve triangles, the
//   half of a torus or cylinder on one side of a plane, faces that meet
//   nothing of the other;
// - drilled regrouped shapes: boxes put into one group touching face to
//   face, a box nested in another, overlapping boxes, a chair, with a bar or
//   a slab through the walls between them.
// Each at sizes 0.01 to 1,000 and up to 10,000 units from the origin.
//
// The property, with places compared in double precision, independently of
// the command's own arithmetic:
// - cut: one undo step "Intersection", undone and redone byte for byte;
//   every triangle of the two groups (cut, uncut, selected or not) is in an
//   inside group (left selected) exactly when its centroid lies inside the
//   other group's surface as it was before the cut, by winding number with
//   that surface facing as meant (pieces on that surface may go either
//   way); the whole model closed by place where both groups were; each set
//   (inside, outside) closed by place over the pieces that bound their
//   group's volume where the selection held every place the groups meet and
//   no group crosses itself where the other reaches; no new corner lies on
//   an edge of a piece or of a selected triangle of its own group (a
//   T-junction the cut made); every piece faces as its input face did;
// - left as it was: the saved file byte for byte the same, and the selected
//   triangles of one do not properly cross those of the other;
// - refused: the file byte for byte the same, and "crosses itself" only
//   where triangles of a group cross each other within the reach of the
//   other group's selected triangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "IntersectGridKit.h"

namespace intersect_widened {
namespace {

using intersect_grid::AlongAxis;
using intersect_grid::CentroidOf;
using intersect_grid::CFace;
using intersect_grid::CShapeDraw;
using intersect_grid::CShapes;
using intersect_grid::CSurface;
using intersect_grid::DistanceToFace;
using intersect_grid::EOutcome;
using intersect_grid::FaceOf;
using intersect_grid::NormalOf;
using intersect_grid::SShapeCall;
using intersect_test::SPoint;
using intersect_grid::FloatStepAt;
using intersect_grid::Number;
using intersect_grid::PointText;
using intersect_grid::SameFace;
using intersect_grid::SelectOnly;
using intersect_grid::TrianglesOf;
using intersect_grid::kRoundsDivisor;


// --- places in double precision ------------------------------------------------------

struct SBox {
    SPoint lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    void Add(const SPoint& p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    SBox Grown(double by) const { return {lo - SPoint{by, by, by}, hi + SPoint{by, by, by}}; }
    bool Empty() const { return lo.x > hi.x; }
    SPoint Middle() const { return (lo + hi) * 0.5; }
    double Largest() const { return std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}); }
};
SBox BoxOf(const CFace& f) {
    SBox box;
    for (const SPoint& p : f) box.Add(p);
    return box;
}
bool Overlap(const SBox& a, const SBox& b) {
    for (int k = 0; k < 3; ++k)
        if (a.hi[k] < b.lo[k] || b.hi[k] < a.lo[k]) return false;
    return true;
}

// A stretch of a line where two triangles meet.
struct SStretch {
    SPoint a, b;
};

// How two triangles meet: not at all, touching (on one plane, or one only
// reaching the other's plane), or crossing: each has corners strictly on
// both sides of the other's plane and the two reach along their common line
// for longer than tolerance, so the stretch runs through the inside of both.
enum class EMeet { kApart, kTouch, kCross };
EMeet MeetOf(const CFace& f, const CFace& g, double tolerance, SStretch* stretch = nullptr) {
    if (!Overlap(BoxOf(f).Grown(tolerance), BoxOf(g))) return EMeet::kApart;
    const SPoint nf0 = NormalOf(f), ng0 = NormalOf(g);
    if (nf0.Length() == 0 || ng0.Length() == 0) return EMeet::kApart;
    const SPoint nf = nf0 * (1 / nf0.Length()), ng = ng0 * (1 / ng0.Length());
    double df[3], dg[3];
    for (size_t k = 0; k < 3; ++k) df[k] = (f[k] - g[0]).Dot(ng), dg[k] = (g[k] - f[0]).Dot(nf);
    auto sides = [&](const double* d, bool& above, bool& below) {
        above = below = false;
        for (int k = 0; k < 3; ++k) above = above || d[k] > tolerance, below = below || d[k] < -tolerance;
    };
    bool fa, fb, ga, gb;
    sides(df, fa, fb);
    sides(dg, ga, gb);
    if (!fa && !fb) return EMeet::kTouch;  // on one plane, their boxes overlapping
    if ((fa && !fb && std::min({df[0], df[1], df[2]}) > tolerance) ||
        (fb && !fa && std::max({df[0], df[1], df[2]}) < -tolerance) ||
        (ga && !gb && std::min({dg[0], dg[1], dg[2]}) > tolerance) ||
        (gb && !ga && std::max({dg[0], dg[1], dg[2]}) < -tolerance))
        return EMeet::kApart;
    const SPoint line = nf.Cross(ng);
    if (line.Length() < 1e-12) return EMeet::kTouch;
    const SPoint along = line * (1 / line.Length());
    auto onPlane = [&](const CFace& face, const double* d, std::vector<SPoint>& points) {
        for (size_t k = 0; k < 3; ++k) {
            const size_t next = (k + 1) % 3;
            if (std::fabs(d[k]) <= tolerance) points.push_back(face[k]);
            if ((d[k] > tolerance && d[next] < -tolerance) || (d[k] < -tolerance && d[next] > tolerance))
                points.push_back(face[k] + (face[next] - face[k]) * (d[k] / (d[k] - d[next])));
        }
    };
    std::vector<SPoint> fp, gp;
    onPlane(f, df, fp);
    onPlane(g, dg, gp);
    if (fp.empty() || gp.empty()) return EMeet::kApart;
    auto extent = [&](const std::vector<SPoint>& points, double& lo, double& hi) {
        lo = 1e300, hi = -1e300;
        for (const SPoint& p : points) lo = std::min(lo, p.Dot(along)), hi = std::max(hi, p.Dot(along));
    };
    double f0, f1, g0, g1;
    extent(fp, f0, f1);
    extent(gp, g0, g1);
    const double from = std::max(f0, g0), to = std::min(f1, g1);
    if (to < from - tolerance) return EMeet::kApart;
    if (stretch != nullptr) {
        const SPoint base = fp[0] - along * fp[0].Dot(along);
        *stretch = {base + along * from, base + along * std::max(from, to)};
    }
    return fa && fb && ga && gb && to - from > tolerance ? EMeet::kCross : EMeet::kTouch;
}

// Whether the stretch passes through the box.
bool StretchInBox(const SStretch& s, const SBox& box) {
    double t0 = 0, t1 = 1;
    for (int k = 0; k < 3; ++k) {
        const double from = s.a[k], d = s.b[k] - s.a[k];
        if (std::fabs(d) < 1e-300) {
            if (from < box.lo[k] || from > box.hi[k]) return false;
            continue;
        }
        double u = (box.lo[k] - from) / d, v = (box.hi[k] - from) / d;
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u), t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

// Where triangles of the set cross each other.
std::vector<SStretch> SelfCrossings(const std::vector<CFace>& faces, double tolerance) {
    std::vector<SStretch> stretches;
    std::vector<SBox> boxes;
    for (const CFace& f : faces) boxes.push_back(BoxOf(f).Grown(tolerance));
    for (size_t i = 0; i < faces.size(); ++i)
        for (size_t j = i + 1; j < faces.size(); ++j) {
            if (!Overlap(boxes[i], boxes[j])) continue;
            SStretch s;
            if (MeetOf(faces[i], faces[j], tolerance, &s) == EMeet::kCross) stretches.push_back(s);
        }
    return stretches;
}

// The places where a corner lies on an edge between two other corners (off
// its ends by more than tolerance, off its line by at most tolerance), for
// the edges of the faces marked in edgesOf. With unsharedOnly, only on edges
// no other face has between the same two places: an edge its neighbour holds
// whole leaves no crack, and a corner within tolerance of it is a corner of
// a face that is not across that edge (a panel of the group lying a float
// step off another, both cut along one face of the other group) or the far
// corner of a thin piece along the edge, rounded to within a float step of it.
std::set<std::array<double, 3>> CornersOnEdges(const std::vector<CFace>& faces, const std::vector<bool>& edgesOf,
                                               double tolerance, bool unsharedOnly = false) {
    using CPlace = std::array<double, 3>;
    std::set<std::array<double, 3>> places;
    for (const CFace& f : faces)
        for (const SPoint& p : f) places.insert({p.x, p.y, p.z});
    // How many faces have an edge between the two places, either way.
    std::map<std::pair<CPlace, CPlace>, int> edgeCount;
    auto edgeKey = [](const SPoint& a, const SPoint& b) {
        const CPlace pa{a.x, a.y, a.z}, pb{b.x, b.y, b.z};
        return pa < pb ? std::make_pair(pa, pb) : std::make_pair(pb, pa);
    };
    if (unsharedOnly)
        for (const CFace& f : faces)
            for (size_t k = 0; k < 3; ++k) ++edgeCount[edgeKey(f[k], f[(k + 1) % 3])];
    std::set<std::array<double, 3>> onEdges;
    for (size_t i = 0; i < faces.size(); ++i) {
        if (!edgesOf[i]) continue;
        const SBox box = BoxOf(faces[i]).Grown(tolerance);
        for (int k = 0; k < 3; ++k) {
            const SPoint a = faces[i][static_cast<size_t>(k)], b = faces[i][static_cast<size_t>((k + 1) % 3)];
            const double length = (b - a).Length();
            if (length <= 2 * tolerance) continue;
            if (unsharedOnly && edgeCount[edgeKey(a, b)] >= 2) continue;
            const SPoint along = (b - a) * (1 / length);
            for (auto it = places.lower_bound({box.lo.x, -1e300, -1e300});
                 it != places.end() && (*it)[0] <= box.hi.x; ++it) {
                const SPoint q{(*it)[0], (*it)[1], (*it)[2]};
                const double t = (q - a).Dot(along);
                if (t <= tolerance || t >= length - tolerance) continue;
                if ((q - a - along * t).Length() <= tolerance) onEdges.insert(*it);
            }
        }
    }
    return onEdges;
}

// --- groups as users build them ------------------------------------------------------

std::vector<CFace> FacesOf(const CGroup* group) {
    std::vector<CFace> faces;
    for (const CTriangle* t : group->triangles) faces.push_back(FaceOf(t));
    return faces;
}
CGroup* LastGroup(CZelkDoc& doc) {
    const auto& groups = doc.workingState->groups;
    return groups[groups.GetSize() - 1];
}

// The parts, each made apart, put into one group with Regroup Selected.
CGroup* Regroup(CZelkDoc& doc, const std::vector<CGroup*>& parts) {
    if (parts.size() == 1) return parts[0];
    std::vector<CTriangle*> all;
    for (CGroup* part : parts)
        for (CTriangle* t : part->triangles) all.push_back(t);
    SelectOnly(doc, all);
    doc.OnCommand(ID_EDIT_REGROUP);
    doc.SelectNone();
    return LastGroup(doc);
}
// Weld Vertices over the group: corners at one place become one.
void Weld(CZelkDoc& doc, CGroup* group) {
    SelectOnly(doc, TrianglesOf(group));
    doc.OnCommand(ID_EDIT_WELD);
    doc.SelectNone();
}
// Unweld Vertices on every corner of the group (how 1) or on some (how 2).
void Unweld(CZelkDoc& doc, CGroup* group, int how, unsigned seed) {
    doc.SelectNone();
    std::mt19937 random(seed);
    std::set<CVertex*> corners;
    for (CTriangle* t : group->triangles)
        for (CVertex* v : t->vertices) corners.insert(v);
    for (CVertex* v : doc.workingState->vertices)
        if (corners.count(v) != 0 && (how == 1 || std::uniform_int_distribution<int>(0, 1)(random) == 1))
            v->selected = true;
    doc.RebuildSelection();
    doc.OnCommand(ID_EDIT_UNWELD);
    doc.SelectNone();
}
// Reverse Vertex Order over the group.
void Reverse(CZelkDoc& doc, CGroup* group) {
    SelectOnly(doc, TrianglesOf(group));
    doc.OnCommand(ID_EDIT_REVERSE_VERTEX_ORDER);
    doc.SelectNone();
}
// The group mirrored across the plane at place along axis as the Mirror
// tool does it: its corners moved to their mirror images, its faces turned
// back outward with Reverse Vertex Order.
void Mirror(CZelkDoc& doc, CGroup* group, int axis, double place) {
    SelectOnly(doc, TrianglesOf(group));
    const float m = static_cast<float>(place);
    for (CVertex* v : doc.selectedVertices) {
        CVector3 p = v->GetPosition();
        p[axis] = p[axis] + 2.0f * (m - p[axis]);
        v->SetPosition(p);
    }
    doc.OnCommand(ID_EDIT_REVERSE_VERTEX_ORDER);
    doc.SelectNone();
}
// Every corner of the model scaled about the origin and moved, as the Scale
// and Move tools leave it; a factor below 1 as a division by its inverse.
void ScaleAndMove(CZelkDoc& doc, double factor, const SPoint& offset) {
    const double inverse = std::round(1 / factor);
    auto scale = [&](double x) { return factor < 1 ? x / inverse : x * factor; };
    for (CVertex* v : doc.workingState->vertices) {
        const SPoint p{v->x, v->y, v->z};
        v->SetPosition(CVector3(static_cast<float>(scale(p.x) + offset.x), static_cast<float>(scale(p.y) + offset.y),
                                static_cast<float>(scale(p.z) + offset.z)));
    }
}

// A bar half across along axis, through the point, from lo to hi along it.
SShapeCall Bar(const SPoint& through, int axis, double half, double lo, double hi, int cells) {
    SPoint barLo = through - SPoint{half, half, half}, barHi = through + SPoint{half, half, half};
    double* l[3] = {&barLo.x, &barLo.y, &barLo.z};
    double* h[3] = {&barHi.x, &barHi.y, &barHi.z};
    *l[axis] = lo;
    *h[axis] = hi;
    return SShapeCall::Box(barLo, barHi, {axis == 0 ? cells : 1, axis == 1 ? cells : 1, axis == 2 ? cells : 1});
}

// --- the check ------------------------------------------------------------------------

// What the round built: the two groups, their triangles selected for the
// command, and the size it was drawn at.
struct SRound {
    CGroup* a = nullptr;
    CGroup* b = nullptr;
    double size = 1;
    std::string text;  // how it was built
};


class CWidenedCheck {
public:
    CWidenedCheck(CZelkDoc& doc, std::function<std::vector<std::string>()> messages, std::string folder, double size)
        : m_doc(doc), m_messages(std::move(messages)), m_folder(std::move(folder)), m_size(size) {}

    EOutcome Run(CGroup* a, CGroup* b) {
        CGroup* const groups[2] = {a, b};
        const CMaterial* const materials[2] = {a->material, b->material};
        std::vector<CFace> faces[2], meantFaces[2];
        std::vector<bool> selectedFace[2];
        bool turned[2];
        double farthest = 0;
        for (int g = 0; g < 2; ++g) {
            double volume = 0;
            for (const CTriangle* t : groups[g]->triangles) {
                const CFace f = FaceOf(t);
                faces[g].push_back(f);
                selectedFace[g].push_back(t->selected);
                volume += f[0].Dot(f[1].Cross(f[2]));
                for (const SPoint& p : f) farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            }
            // A group turned inside out encloses what it would facing the other way.
            turned[g] = volume < 0;
            for (const CFace& f : faces[g]) meantFaces[g].push_back(turned[g] ? CFace{f[0], f[2], f[1]} : f);
        }
        m_step = FloatStepAt(farthest);
        const double onLine = Near(1e-6, 4);
        const CSurface meant[2] = {CSurface(meantFaces[0]), CSurface(meantFaces[1])};
        bool closed[2];
        for (int g = 0; g < 2; ++g) closed[g] = intersect_test::UnclosedEdgesByPlace(meantFaces[g], onLine) == 0;

        // How the selected triangles of the two meet, and whether every place
        // where the groups meet is in the selection.
        const double meetTolerance = Near(1e-4, 16);
        bool selectedCross = false, selectedMeet = false, covered = true;
        SBox reach[2];
        for (int g = 0; g < 2; ++g)
            for (size_t i = 0; i < faces[g].size(); ++i)
                if (selectedFace[g][i])
                    for (const SPoint& p : faces[g][i]) reach[g].Add(p);
        for (size_t i = 0; i < faces[0].size(); ++i)
            for (size_t j = 0; j < faces[1].size(); ++j) {
                const EMeet meet = MeetOf(faces[0][i], faces[1][j], meetTolerance);
                if (meet == EMeet::kApart) continue;
                const bool both = selectedFace[0][i] && selectedFace[1][j];
                covered = covered && both;
                selectedMeet = selectedMeet || both;
                // A crossing the cut must make: one that reaches along for a
                // thousandth of the model's size.
                if (both && !selectedCross && MeetOf(faces[0][i], faces[1][j], Near(1e-3, 64)) == EMeet::kCross)
                    selectedCross = true;
            }
        // Where each group crosses itself, and how often within the other's reach.
        int crossingsInReach[2] = {0, 0};
        bool crossesItself = false;
        for (int g = 0; g < 2; ++g) {
            const std::vector<SStretch> crossings = SelfCrossings(faces[g], Near(1e-5, 4));
            crossesItself = crossesItself || !crossings.empty();
            if (reach[1 - g].Empty()) continue;
            const SBox grown = reach[1 - g].Grown(Near(1e-3, 16));
            for (const SStretch& s : crossings) crossingsInReach[g] += StretchInBox(s, grown);
        }
        // The corners that lay on an edge of their group's triangles before.
        std::set<std::array<double, 3>> onEdgesBefore[2], cornersBefore[2];
        for (int g = 0; g < 2; ++g) {
            onEdgesBefore[g] = CornersOnEdges(faces[g], std::vector<bool>(faces[g].size(), true), Near(1e-5, 4));
            for (const CFace& f : faces[g])
                for (const SPoint& p : f) cornersBefore[g].insert({p.x, p.y, p.z});
        }
        std::map<const CTriangle*, CFace> placeBefore;
        for (int g = 0; g < 2; ++g)
            for (const CTriangle* t : groups[g]->triangles) placeBefore[t] = FaceOf(t);
        std::set<const CTriangle*> apart;
        for (const CGroup* g : m_doc.workingState->groups)
            if (g != a && g != b) apart.insert(g->triangles.begin(), g->triangles.end());

        const std::string before = m_folder + "/before.zlm", after = m_folder + "/after.zlm";
        EXPECT_TRUE(m_doc.OnSaveDocument(before));
        const int history = m_doc.history.GetSize();
        const int count = g_nIntersectCount;
        const size_t messagesBefore = m_messages().size();
        EXPECT_TRUE(m_doc.OnCommand(ID_EDIT_INTERSECT));
        const std::vector<std::string> all = m_messages();
        const std::vector<std::string> shown(all.begin() + static_cast<long>(messagesBefore), all.end());
        for (const CGroup* g : m_doc.workingState->groups)
            for (const CTriangle* t : g->triangles) EXPECT_FALSE(t->HasRepeatedVertex()) << "a triangle with a vertex twice";

        if (m_doc.history.GetSize() == history) {
            EXPECT_LE(shown.size(), 1u);
            EXPECT_EQ(g_nIntersectCount, count);
            EXPECT_TRUE(m_doc.OnSaveDocument(after));
            EXPECT_TRUE(doctest::ReadFileBytes(after) == doctest::ReadFileBytes(before)) << "the file changed";
            if (!shown.empty()) {
                if (m_knownOverRefusal) {
                    EXPECT_EQ(shown[0], intersect_test::kCrossesItself);
                    return EOutcome::Refused;
                }
                const bool cause = shown[0] == intersect_test::kCrossesItself && crossingsInReach[0] + crossingsInReach[1] > 0;
                EXPECT_TRUE(cause) << "refused: " << shown[0] << " (stretches where A crosses itself within B's reach: "
                                   << crossingsInReach[0] << ", B within A's: " << crossingsInReach[1] << ")";
                return EOutcome::Refused;
            }
            EXPECT_FALSE(selectedCross) << "selected triangles of the two cross but nothing was cut";
            return EOutcome::Untouched;
        }
        EXPECT_TRUE(shown.empty()) << shown[0];
        EXPECT_EQ(m_doc.history.GetSize(), history + 1);
        if (m_doc.history.GetSize() > 0) {
            EXPECT_EQ(m_doc.history[m_doc.history.GetSize() - 1]->name, "Intersection");
        }
        EXPECT_TRUE(selectedMeet) << "cut though no selected triangles of the two meet";

        // The pieces by group (by the material the output groups share with
        // their cut group), as they face and as they are meant to face.
        std::vector<CFace> pieces[2], meantPieces[2];
        std::vector<bool> fresh[2], inside[2], selectedBefore[2];
        int misplaced = 0, facingAway = 0;
        std::string misplacedAt;
        for (const CGroup* g : m_doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                if (apart.count(t) != 0) continue;
                const int from = g->material == materials[0] ? 0 : 1;
                EXPECT_TRUE(g->material == materials[from]) << "a triangle of neither group's material";
                const CFace face = FaceOf(t);
                auto was = placeBefore.find(t);
                const bool uncut = was != placeBefore.end() && SameFace(was->second, face);
                pieces[from].push_back(face);
                meantPieces[from].push_back(turned[from] ? CFace{face[0], face[2], face[1]} : face);
                fresh[from].push_back(!uncut);
                inside[from].push_back(t->selected);
                selectedBefore[from].push_back(!uncut || (was != placeBefore.end() && SelectedBefore(t)));
                const SPoint centre = CentroidOf(face), normal = NormalOf(face);
                const double area = normal.Length() / 2;
                if (area == 0) continue;
                // Facing as an input face of its group it lies on.
                int facing = 0;
                for (const CFace& f : faces[from]) {
                    const SPoint n = NormalOf(f);
                    facing += normal.Dot(n) > std::sqrt(0.5) * normal.Length() * n.Length() &&
                              DistanceToFace(centre, f) < Near(1e-5, 2);
                }
                facingAway += facing == 0;
                if (!closed[1 - from]) continue;
                if (meant[1 - from].Distance(centre) < Near(1e-4, 4)) continue;
                if (meant[1 - from].Inside(centre) != t->selected && misplaced++ == 0)
                    misplacedAt = std::string(t->selected ? "selected outside" : "left outside though inside") + " at " +
                                  PointText(centre) + " (" + (from == 0 ? "A" : "B") + ")";
            }
        EXPECT_EQ(misplaced, 0) << "triangles on the wrong side of the other surface, first " << misplacedAt;
        EXPECT_EQ(facingAway, 0) << "pieces facing away from their input";

        // No corner the cut made on an edge of a piece or of a selected
        // triangle of its own group, and no corner on a piece's edge that
        // lay on no edge before.
        for (int g = 0; g < 2; ++g) {
            const std::set<std::array<double, 3>> onEdges = CornersOnEdges(pieces[g], selectedBefore[g], Near(1e-5, 4), true);
            int made = 0;
            std::string first;
            for (const auto& p : onEdges)
                if ((cornersBefore[g].count(p) == 0 || onEdgesBefore[g].count(p) == 0) && made++ == 0)
                    first = PointText({p[0], p[1], p[2]});
            EXPECT_EQ(made, 0) << (g == 0 ? "A" : "B") << ": corners the cut left on an edge (T-junctions), first at "
                               << first;
        }

        if (closed[0] && closed[1]) {
            std::vector<CFace> whole = meantPieces[0];
            whole.insert(whole.end(), meantPieces[1].begin(), meantPieces[1].end());
            EXPECT_EQ(intersect_test::UnclosedEdgesByPlace(whole, onLine), 0) << "the model open (by place) where both groups were closed";
            if (covered && !crossesItself) {
                // Each set over the pieces that bound their group's volume: a
                // piece with its group's volume on both sides (a wall between
                // two shells, a shell nested in another) closes nothing. (Where
                // a group crosses itself, the command leaves that crossing
                // uncut, so a triangle may lie partly within its group's volume
                // and partly not, and the sets are judged as one model only.)
                // Where shells touch face to face the command leaves the
                // touching faces uncut too: a face reaching past the wall (a
                // seat's top under part of a chair's back) bounds the volume
                // only in part, and an edge left open on it or on a wall,
                // in either set, tells nothing.
                std::vector<CFace> sets[2], excused;
                std::vector<bool> setFresh[2];
                for (int g = 0; g < 2; ++g)
                    for (size_t i = 0; i < meantPieces[g].size(); ++i) {
                        const bool walled = Walled(meantPieces[g][i], meant[g]);
                        if (walled || !Bounding(meantPieces[g][i], meant[g])) excused.push_back(meantPieces[g][i]);
                        if (walled) continue;
                        sets[inside[g][i] ? 1 : 0].push_back(meantPieces[g][i]);
                        setFresh[inside[g][i] ? 1 : 0].push_back(fresh[g][i]);
                    }
                EXPECT_EQ(intersect_test::UnclosedEdgesByPlace(sets[1], onLine, &excused, &setFresh[1]), 0) << "inside set open (by place)";
                EXPECT_EQ(intersect_test::UnclosedEdgesByPlace(sets[0], onLine, &excused, &setFresh[0]), 0) << "outside set open (by place)";
            }
        }

        // One step back and forth, byte for byte.
        EXPECT_TRUE(m_doc.OnSaveDocument(after));
        m_doc.OnEditUndo();
        const std::string undone = m_folder + "/undone.zlm", redone = m_folder + "/redone.zlm";
        EXPECT_TRUE(m_doc.OnSaveDocument(undone));
        EXPECT_TRUE(doctest::ReadFileBytes(undone) == doctest::ReadFileBytes(before)) << "undo left another model";
        m_doc.OnEditRedo();
        EXPECT_TRUE(m_doc.OnSaveDocument(redone));
        EXPECT_TRUE(doctest::ReadFileBytes(redone) == doctest::ReadFileBytes(after)) << "redo left another model";
        return EOutcome::Cut;
    }

    // The triangles selected when the round was built (before the command).
    void NoteSelection(const std::vector<const CTriangle*>& selected) { m_selected.insert(selected.begin(), selected.end()); }

private:
    bool SelectedBefore(const CTriangle* t) const { return m_selected.count(t) != 0; }
    // Whether the group's volume lies in front of the face (at front) and
    // behind it (at back), clear of its surface, at its centroid and halfway
    // to each corner.
    bool VolumeAround(const CFace& f, const CSurface& own, bool front, bool back) const {
        const SPoint n = NormalOf(f);
        if (n.Length() == 0) return false;
        const SPoint offset = n * (Near(1e-3, 16) / n.Length());
        const SPoint centre = CentroidOf(f);
        for (const SPoint& q : {centre, (centre + f[0]) * 0.5, (centre + f[1]) * 0.5, (centre + f[2]) * 0.5})
            if (own.Distance(q + offset) < Near(1e-4, 4) || own.Distance(q - offset) < Near(1e-4, 4) ||
                own.Inside(q + offset) != front || own.Inside(q - offset) != back)
                return false;
        return true;
    }
    // The group's volume on both sides of the face: a wall between shells.
    bool Walled(const CFace& f, const CSurface& own) const { return VolumeAround(f, own, true, true); }
    // The face (facing outward) bounds its group's volume all over: the
    // volume behind it and not in front.
    bool Bounding(const CFace& f, const CSurface& own) const { return VolumeAround(f, own, false, true); }
    double Near(double fraction, double steps) const { return std::max(fraction * m_size, steps * m_step); }

    CZelkDoc& m_doc;
    std::function<std::vector<std::string>()> m_messages;
    std::string m_folder;
    double m_size;
    double m_step = 0;
    std::set<const CTriangle*> m_selected;

public:
    // A round still refused though sound (named in the README): it is held
    // to being refused with nothing changed, not to a cause.
    bool m_knownOverRefusal = false;
};

// --- the draws ---------------------------------------------------------------------------

// The scale and the place of a round: half of the rounds at one unit by
// the origin, the others 0.01 to 1,000 times as large and moved up to
// 10,000 units out where their shapes are still some thousands of float
// steps across there.
struct SPlacing {
    double size = 1;
    SPoint offset{0, 0, 0};
};
SPlacing DrawPlacing(CShapeDraw& d) {
    SPlacing placing;
    if (d.Integer(0, 1) == 0) return placing;
    static const double scales[] = {0.01, 0.1, 1, 10, 100, 1000};
    placing.size = scales[d.Integer(0, 5)];
    const double farthest = std::min(10000.0, 4000 * placing.size);
    if (d.Integer(0, 3) > 0) {
        const double x = d.Integer(-1000, 1000) / 1000.0, y = d.Integer(-1000, 1000) / 1000.0,
                     z = d.Integer(-1000, 1000) / 1000.0;
        placing.offset = SPoint{x, y, z} * farthest;
    }
    return placing;
}

class IntersectBuiltGroupsTable : public intersect_grid::CIntersectPairTest {
protected:
    // Runs the family's rounds, each drawn from its own seed; prints the
    // count of each outcome with the rounds that failed.
    // knownOverRefused: rounds of sound input still refused, each named in
    // the README; such a round must still be refused as it was (nothing
    // changed, the same message), and fails once it is cut, so that the
    // list only ever shrinks.
    std::array<int, 3> RunFamily(const char* family, unsigned seed, int rounds,
                                 const std::function<SRound(CShapeDraw&, CShapes&)>& build,
                                 const std::set<int>& knownOverRefused = {}) {
        rounds = std::max(1, rounds / kRoundsDivisor);
        // ZELK_WIDENED_SWEEP=n draws four times the rounds from the seed
        // moved by n, to look for faults beyond the table's own rounds.
        if (const char* sweep = std::getenv("ZELK_WIDENED_SWEEP")) {
            seed += static_cast<unsigned>(std::atoi(sweep)) * 7919u;
            rounds *= 4;
        }
        const char* only = std::getenv("ZELK_WIDENED_ROUND");
        std::array<int, 3> outcomes{};
        std::vector<int> failing;
        for (int round = 0; round < rounds; ++round) {
            if (only != nullptr && std::atoi(only) != round) continue;
            EXPECT_TRUE(doc.OnNewDocument());
            host->messages.clear();
            CShapeDraw draw(seed * 1000u + static_cast<unsigned>(round));
            CShapes shapes(doc);
            const SRound r = build(draw, shapes);
            SCOPED_TRACE(std::string(family) + " round " + std::to_string(round) + " (seed " + std::to_string(seed) +
                         "), size " + Number(r.size) + ": " + r.text);
            const int failuresBefore = Failures();
            if (r.a == nullptr || r.b == nullptr) {
                ADD_FAILURE() << "the round was not built";
                failing.push_back(round);
                continue;
            }
            EXPECT_TRUE(host->messages.empty()) << "building the groups showed a message";
            host->messages.clear();
            m_knownOverRefusal = std::getenv("ZELK_WIDENED_SWEEP") == nullptr && knownOverRefused.count(round) != 0;
            const EOutcome outcome = Check(r);
            ++outcomes[static_cast<size_t>(outcome)];
            if (m_knownOverRefusal && outcome != EOutcome::Refused)
                ADD_FAILURE() << "a round known to be refused is no longer refused: take it off the known list";
            m_knownOverRefusal = false;
            if (Failures() != failuresBefore) failing.push_back(round);
        }
        std::string list;
        for (int r : failing) list += " " + std::to_string(r);
        std::printf("[ family   ] %s: %d rounds, %d cut, %d left, %d refused; rounds failing:%s\n", family, rounds,
                    outcomes[static_cast<size_t>(EOutcome::Cut)], outcomes[static_cast<size_t>(EOutcome::Untouched)],
                    outcomes[static_cast<size_t>(EOutcome::Refused)], failing.empty() ? " none" : list.c_str());
        return outcomes;
    }

    // Gives the two groups materials of their own (the check tells their
    // pieces apart by them), keeps the selection the round made, and checks.
    EOutcome Check(const SRound& r) {
        for (CGroup* g : {r.a, r.b}) {
            auto* material = new CMaterial();
            material->SetName(std::string(g == r.a ? "A" : "B") + " own material");
            doc.materials.Add(material);
            g->material = material;
        }
        std::vector<const CTriangle*> selected;
        for (CGroup* g : {r.a, r.b})
            for (const CTriangle* t : g->triangles)
                if (t->selected) selected.push_back(t);
        doc.RebuildSelection();
        doc.CalculateNormals();
        doc.SaveState("Model");
        CWidenedCheck check(doc, [this] {
            std::vector<std::string> texts;
            for (const auto& m : host->messages) texts.push_back(m.text);
            return texts;
        }, tempDir, r.size);
        check.NoteSelection(selected);
        check.m_knownOverRefusal = m_knownOverRefusal;
        return check.Run(r.a, r.b);
    }

    bool m_knownOverRefusal = false;

    static int Failures() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }
    static int Count(const std::array<int, 3>& outcomes, EOutcome outcome) {
        return outcomes[static_cast<size_t>(outcome)];
    }

    // Both groups wholly selected.
    void SelectBoth(CGroup* a, CGroup* b) {
        doc.SelectNone();
        a->SelectAll(true);
        b->SelectAll(true);
        doc.RebuildSelection();
    }

    // --- groups whose parts cross each other ---

    // The imported model of the shared repro (its panels cross each other),
    // about two units across; the box beside it in the file removed.
    CGroup* Imported() {
        if (!doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/intersect-keeps-imported-parts-box.zlm")) return nullptr;
        CGroup* largest = nullptr;
        for (CGroup* g : doc.workingState->groups)
            if (largest == nullptr || g->triangles.GetSize() > largest->triangles.GetSize()) largest = g;
        std::vector<CTriangle*> others;
        for (CGroup* g : doc.workingState->groups)
            if (g != largest)
                for (CTriangle* t : g->triangles) others.push_back(t);
        if (!others.empty()) {
            SelectOnly(doc, others);
            doc.OnEditDeleteSelected();
        }
        doc.DeleteEmptyGroups();
        doc.SelectNone();
        return largest;
    }

    SRound SelfCrossing(CShapeDraw& d, CShapes& shapes) {
        SRound r;
        std::vector<SShapeCall> calls;
        std::string text;
        const int kind = d.Integer(0, 4);
        switch (kind) {
            case 0: {
                // A handle (a bar or a cylinder) through a lid near one end.
                const std::array<int, 3> cells = {d.Integer(1, 3), 1, d.Integer(1, 3)};
                calls.push_back(SShapeCall::Box({-2, 0, -1.5}, {2, 0.5, 1.5}, cells));
                const double x = d.Integer(0, 1) == 0 ? -1.25 : 1.25;
                if (d.Integer(0, 1) == 0)
                    calls.push_back(SShapeCall::Box({x - 0.25, -0.5, -0.25}, {x + 0.25, 1.5, 0.25}, {1, d.Integer(1, 2), 1}));
                else
                    calls.push_back(SShapeCall::Cylinder(1, {x, -0.5, 0}, d.Integer(1, 2) * 0.25, 2, 4 * d.Integer(1, 3),
                                                         d.Integer(1, 2)));
                text = "handle through a lid";
                break;
            }
            case 1: {
                // A belt through a body, round its middle or lower.
                const std::array<int, 3> cells = {d.Integer(1, 2), d.Integer(1, 3), d.Integer(1, 2)};
                calls.push_back(SShapeCall::Box({-1, -1.5, -1}, {1, 1.5, 1}, cells));
                const double y = d.Integer(-2, 0) * 0.5;
                calls.push_back(SShapeCall::Box({-1.5, y - 0.25, -0.5}, {1.5, y + 0.25, 0.5}, {d.Integer(1, 3), 1, 1}));
                text = "belt through a body";
                break;
            }
            case 2: {
                // Two boxes of the grid through each other.
                const SShapeCall first = SShapeCall::Box({-2, -1, -1}, {1, 1, 1}, {d.Integer(1, 3), d.Integer(1, 2), 1});
                calls.push_back(first);
                const SPoint lo{d.Half(-3, -2), d.Half(-2, 0) + 0.25, d.Half(-1, 0) + 0.25};
                calls.push_back(SShapeCall::Box(lo, lo + SPoint{1, d.Half(1, 2), d.Half(1, 2)}, {1, 1, d.Integer(1, 2)}));
                text = "two boxes through each other";
                break;
            }
            case 3: {
                // A torus or sphere of the tools through the end of a box.
                calls.push_back(SShapeCall::Box({-2, -0.5, -0.5}, {2, 0.5, 0.5}, {d.Integer(2, 4), 1, 1}));
                const int tool = d.Integer(0, 1) == 0 ? intersect_grid::kTorusTool : intersect_grid::kSphereTool;
                const std::array<int, 3> counts = tool == intersect_grid::kTorusTool
                                                      ? std::array<int, 3>{d.Integer(6, 10), d.Integer(6, 10), 1}
                                                      : std::array<int, 3>{d.Integer(6, 10), d.Integer(4, 6), 0};
                calls.push_back(SShapeCall::Tool(tool, counts, {d.Integer(0, 1) == 0 ? -2.0 : 2.0, 0.25, 0.125}, 1.5));
                text = "tool shape through the end of a box";
                break;
            }
            default: text = "imported model whose panels cross"; break;
        }
        CGroup* a = nullptr;
        if (kind == 4) {
            a = Imported();
            if (a == nullptr) return r;
        } else {
            std::vector<CGroup*> parts;
            for (size_t i = 0; i < calls.size(); ++i) {
                parts.push_back(calls[i].Build(shapes, "A part " + std::to_string(i)));
                text += (i == 0 ? ": " : " and ") + calls[i].Describe();
            }
            a = Regroup(doc, parts);
            text += ", regrouped";
        }
        if (d.Integer(0, 2) == 0) {
            const int how = d.Integer(1, 2);
            const unsigned seed = static_cast<unsigned>(d.Integer(1, 1 << 30));
            Unweld(doc, a, how, seed);
            text += how == 1 ? ", unwelded" : ", some unwelded (seed " + std::to_string(seed) + ")";
        }
        if (d.Integer(0, 2) == 0) {
            const int axis = d.Integer(0, 2);
            const double place = d.Half(-1, 1);
            Mirror(doc, a, axis, place);
            text += ", mirrored across " + std::string(1, "xyz"[axis]) + "=" + Number(place);
        }
        if (d.Integer(0, 3) == 0) {
            Reverse(doc, a);
            text += ", reversed";
        }
        // A bar through one of A's triangles, clear of where A crosses itself;
        // one round in five right through such a crossing.
        const std::vector<CFace> faces = FacesOf(a);
        SBox bounds;
        for (const CFace& f : faces)
            for (const SPoint& p : f) bounds.Add(p);
        const double unit = bounds.Largest() / 4;
        const std::vector<SStretch> crossings = SelfCrossings(faces, 1e-6);
        if (crossings.empty()) text += " (crossing nowhere)";
        const bool through = !crossings.empty() && d.Integer(0, 4) == 0;
        SShapeCall bar;
        bool found = false;
        for (int attempt = 0; attempt < 400 && !found; ++attempt) {
            const double half = unit * d.Integer(1, 2) / 8;
            const double reach = unit * d.Integer(2, 5) / 4;
            SPoint at;
            int axis;
            if (through) {
                const SStretch& s = crossings[static_cast<size_t>(d.Integer(0, static_cast<int>(crossings.size()) - 1))];
                at = (s.a + s.b) * 0.5;
                axis = d.Integer(0, 2);
            } else {
                const CFace& f = faces[static_cast<size_t>(d.Integer(0, static_cast<int>(faces.size()) - 1))];
                at = CentroidOf(f);
                const SPoint n = NormalOf(f);
                axis = std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z) ? 0
                       : std::fabs(n.y) >= std::fabs(n.z)                                   ? 1
                                                                                            : 2;
            }
            bar = Bar(at, axis, half, at[axis] - reach, at[axis] + reach, d.Integer(1, 3));
            SBox barBox;
            barBox.Add(bar.corner), barBox.Add(bar.hi);
            found = true;
            if (!through)
                for (const SStretch& s : crossings) found = found && !StretchInBox(s, barBox.Grown(unit / 4));
        }
        if (!found) return r;
        text = "A " + text + "; B bar " + bar.Describe() + (through ? " through where A crosses itself" : "");
        CGroup* b = bar.Build(shapes, "B");
        const SPlacing placing = DrawPlacing(d);
        ScaleAndMove(doc, placing.size, placing.offset);
        if (placing.size != 1 || placing.offset.Length() != 0)
            text += "; all scaled by " + Number(placing.size) + " and moved by " + PointText(placing.offset);
        SelectBoth(a, b);
        r.a = a, r.b = b, r.size = placing.size * std::max(1.0, unit), r.text = text;
        return r;
    }

    // --- parts of groups selected ---

    SRound PartlySelected(CShapeDraw& d, CShapes& shapes) {
        SRound r;
        SShapeCall callA;
        const int kindA = d.Integer(0, 4);
        switch (kindA) {
            case 0: callA = d.GridBox(); break;
            case 1: callA = SShapeCall::Box({d.Half(-2, -1), d.Half(-2, -1), d.Half(-2, -1)}, {1, 1, 1}, {1, 1, 1}); break;
            case 2:
                callA = SShapeCall::Tool(intersect_grid::kTorusTool, {d.Integer(6, 12), d.Integer(6, 12), 1},
                                         {d.Half(-1, 1), d.Half(-1, 1), d.Half(-1, 1)}, d.Half(2, 3));
                break;
            case 3: callA = d.AnyCylinder(4, 12); break;
            default: callA = d.ToolShape(); break;
        }
        CGroup* a = callA.Build(shapes, "A");
        SBox bounds;
        for (const CFace& f : FacesOf(a))
            for (const SPoint& p : f) bounds.Add(p);
        // B: a bar through A near its middle, a box over one of its corners,
        // or a shape of the random table crossing it.
        SShapeCall callB;
        CGroup* b = nullptr;
        for (int attempt = 0; attempt < 40; ++attempt) {
            const int kindB = d.Integer(0, 3);
            if (kindB <= 1) {
                const int axis = d.Integer(0, 2);
                const SPoint at = bounds.Middle() + SPoint{d.Integer(-2, 2) * 0.125, d.Integer(-2, 2) * 0.125,
                                                           d.Integer(-2, 2) * 0.125};
                callB = Bar(at, axis, d.Integer(1, 2) * 0.25, bounds.lo[axis] - 1, bounds.hi[axis] + 1, d.Integer(1, 3));
            } else if (kindB == 2) {
                const SPoint corner{d.Integer(0, 1) == 0 ? bounds.lo.x : bounds.hi.x,
                                    d.Integer(0, 1) == 0 ? bounds.lo.y : bounds.hi.y,
                                    d.Integer(0, 1) == 0 ? bounds.lo.z : bounds.hi.z};
                const SPoint half{d.Half(1, 2) / 2 + 0.125, d.Half(1, 2) / 2 + 0.125, d.Half(1, 2) / 2 + 0.125};
                callB = SShapeCall::Box(corner - half, corner + half, {d.Integer(1, 2), d.Integer(1, 2), d.Integer(1, 2)});
            } else {
                callB = d.Table(d.Integer(0, 1));
            }
            b = callB.Build(shapes, "B");
            bool cross = false;
            const std::vector<CFace> fa = FacesOf(a), fb = FacesOf(b);
            for (size_t i = 0; i < fa.size() && !cross; ++i)
                for (size_t j = 0; j < fb.size() && !cross; ++j) cross = MeetOf(fa[i], fb[j], 1e-3) == EMeet::kCross;
            if (cross) break;
            SelectOnly(doc, TrianglesOf(b));
            doc.OnEditDeleteSelected();
            doc.DeleteEmptyGroups();
            doc.SelectNone();
            b = nullptr;
        }
        if (b == nullptr) return r;
        std::string text = "A " + callA.Describe() + " and B " + callB.Describe();
        // Which triangles of each meet the other.
        const std::vector<CTriangle*> ta = TrianglesOf(a), tb = TrianglesOf(b);
        std::vector<CTriangle*> meetA, meetB, crossB, apartA;
        {
            std::set<CTriangle*> ma, mb;
            for (CTriangle* s : ta)
                for (CTriangle* t : tb) {
                    const EMeet meet = MeetOf(FaceOf(s), FaceOf(t), 1e-4);
                    if (meet == EMeet::kApart) continue;
                    ma.insert(s), mb.insert(t);
                    if (meet == EMeet::kCross && std::find(crossB.begin(), crossB.end(), t) == crossB.end())
                        crossB.push_back(t);
                }
            for (CTriangle* s : ta) (ma.count(s) != 0 ? meetA : apartA).push_back(s);
            for (CTriangle* t : tb)
                if (mb.count(t) != 0) meetB.push_back(t);
        }
        if (crossB.empty()) crossB = meetB;
        std::vector<CTriangle*> selectA, selectB;
        const int mode = d.Integer(0, 5);
        std::mt19937 random(static_cast<unsigned>(d.Integer(1, 1 << 30)));
        auto some = [&](std::vector<CTriangle*> from, size_t count) {
            std::shuffle(from.begin(), from.end(), random);
            from.resize(std::min(count, from.size()));
            return from;
        };
        switch (mode) {
            case 0:
                selectA = meetA, selectB = meetB;
                text += "; the faces where they meet selected";
                break;
            case 1:
                selectA = ta;
                selectB = {crossB[static_cast<size_t>(d.Integer(0, static_cast<int>(crossB.size()) - 1))]};
                text += "; A whole and one crossing triangle of B selected";
                break;
            case 2:
                selectA = some(ta, kindA == 1 ? 5 : (ta.size() * 2 + 4) / 5);
                selectB = d.Integer(0, 1) == 0 ? tb : meetB;
                text += std::string("; ") + std::to_string(selectA.size()) + " of A's " + std::to_string(ta.size()) +
                        " triangles at random and " + (selectB.size() == tb.size() ? "B whole" : "B's meeting faces") +
                        " selected";
                break;
            case 3: {
                const int axis = d.Integer(0, 2);
                const double plane = bounds.Middle()[axis] + d.Integer(-1, 1) * (bounds.hi[axis] - bounds.lo[axis]) / 4;
                for (CTriangle* t : ta)
                    if (CentroidOf(FaceOf(t))[axis] < plane) selectA.push_back(t);
                selectB = tb;
                text += "; A's triangles below " + std::string(1, "xyz"[axis]) + "=" + Number(plane) + " and B whole selected";
                break;
            }
            case 4:
                selectA = meetA, selectB = tb;
                text += "; A's meeting faces and B whole selected";
                break;
            default:
                selectA = some(apartA, 6), selectB = tb;
                text += "; " + std::to_string(selectA.size()) + " of A's triangles meeting nothing of B, and B whole selected";
                break;
        }
        if (selectA.empty()) selectA = {meetA.front()}, text += " (A: one meeting face at least)";
        if (selectB.empty()) selectB = {meetB.front()}, text += " (B: one meeting face at least)";
        const SPlacing placing = DrawPlacing(d);
        ScaleAndMove(doc, placing.size, placing.offset);
        if (placing.size != 1 || placing.offset.Length() != 0)
            text += "; all scaled by " + Number(placing.size) + " and moved by " + PointText(placing.offset);
        std::vector<CTriangle*> both = selectA;
        both.insert(both.end(), selectB.begin(), selectB.end());
        SelectOnly(doc, both);
        r.a = a, r.b = b, r.size = placing.size, r.text = text;
        return r;
    }

    // --- drilled regrouped shapes ---

    SRound Drilled(CShapeDraw& d, CShapes& shapes) {
        SRound r;
        std::vector<SShapeCall> calls;
        std::string text;
        // Where the bar goes through, and along which axis.
        SPoint at{0, 0, 0};
        int axis = 0;
        const int kind = d.Integer(0, 4);
        const double cell = d.Integer(1, 2) * 0.5;
        auto cells = [&]() { return std::array<int, 3>{d.Integer(1, 3), d.Integer(1, 3), d.Integer(1, 3)}; };
        switch (kind) {
            case 0:
            case 1: {
                // Boxes touching face to face, each on the one before along
                // axis; the second (and third) covering cells of the face it
                // rests on, in the same cells.
                axis = d.Integer(0, 2);
                const std::array<int, 3> c = cells();
                const SPoint lo{d.Half(-2, -1), d.Half(-2, -1), d.Half(-2, -1)};
                SShapeCall box = SShapeCall::Box(lo, lo + SPoint{cell * c[0], cell * c[1], cell * c[2]}, c);
                calls.push_back(box);
                const int boxes = kind == 0 ? 2 : 3;
                SPoint common = box.corner, commonHi = box.hi;
                for (int i = 1; i < boxes; ++i) {
                    const SShapeCall& under = calls.back();
                    SPoint nlo = under.corner, nhi = under.hi;
                    std::array<int, 3> nc = under.cells;
                    for (int k = 0; k < 3; ++k) {
                        if (k == axis) continue;
                        const int n = under.cells[static_cast<size_t>(k)];
                        const int from = d.Integer(0, n - 1), to = d.Integer(from + 1, n);
                        const double step = (under.hi[k] - under.corner[k]) / n;
                        double* pl[3] = {&nlo.x, &nlo.y, &nlo.z};
                        double* ph[3] = {&nhi.x, &nhi.y, &nhi.z};
                        *pl[k] = under.corner[k] + step * from;
                        *ph[k] = under.corner[k] + step * to;
                        nc[static_cast<size_t>(k)] = to - from;
                    }
                    double* pl[3] = {&nlo.x, &nlo.y, &nlo.z};
                    double* ph[3] = {&nhi.x, &nhi.y, &nhi.z};
                    const int up = d.Integer(1, 3);
                    *pl[axis] = under.hi[axis];
                    *ph[axis] = under.hi[axis] + cell * up;
                    nc[static_cast<size_t>(axis)] = up;
                    calls.push_back(SShapeCall::Box(nlo, nhi, nc));
                    if (i == 1) common = nlo, commonHi = nhi;
                }
                at = (common + commonHi) * 0.5;
                text = boxes == 2 ? "two boxes face to face" : "three boxes stacked face to face";
                break;
            }
            case 2: {
                // A box nested in another.
                const std::array<int, 3> c = cells();
                const SPoint lo{d.Half(-2, -1), d.Half(-2, -1), d.Half(-2, -1)};
                const SPoint extent{d.Half(2, 3), d.Half(2, 3), d.Half(2, 3)};
                calls.push_back(SShapeCall::Box(lo, lo + extent, c));
                // At least a half unit left across the inner box.
                const double inset = d.Integer(1, std::min({extent.x, extent.y, extent.z}) >= 3 ? 2 : 1) * 0.5;
                calls.push_back(SShapeCall::Box(lo + SPoint{inset, inset, inset}, lo + extent - SPoint{inset, inset, inset},
                                                cells()));
                at = lo + extent * 0.5;
                axis = d.Integer(0, 2);
                text = "a box nested in another";
                break;
            }
            case 3: {
                // Two boxes overlapping, no faces of the two on one plane.
                const SPoint lo{d.Half(-2, -1), d.Half(-2, -1), d.Half(-2, -1)};
                const SPoint extent{d.Half(2, 3), d.Half(2, 3), d.Half(2, 3)};
                calls.push_back(SShapeCall::Box(lo, lo + extent, cells()));
                const SPoint shift{d.Integer(1, 3) * 0.25 + 0.5, d.Integer(1, 3) * 0.25 + 0.5, d.Integer(1, 3) * 0.25 + 0.5};
                const SPoint lo2 = lo + shift;
                calls.push_back(SShapeCall::Box(lo2, lo2 + extent + SPoint{0.25, 0.25, 0.25}, cells()));
                at = (lo2 + lo + extent) * 0.5;
                axis = d.Integer(0, 2);
                text = "two boxes overlapping";
                break;
            }
            default: {
                // A chair: a seat on four legs, a back on the seat.
                const double h = d.Half(1, 2), w = d.Half(2, 3);
                calls.push_back(SShapeCall::Box({0, h, 0}, {w, h + 0.5, w}, {2, 1, 2}));
                for (int leg = 0; leg < 4; ++leg) {
                    const double x = leg % 2 == 0 ? 0 : w - 0.5, z = leg / 2 == 0 ? 0 : w - 0.5;
                    calls.push_back(SShapeCall::Box({x, 0, z}, {x + 0.5, h, z + 0.5}, {1, 1, 1}));
                }
                calls.push_back(SShapeCall::Box({0, h + 0.5, w - 0.5}, {w, h + 2, w}, {2, 1, 1}));
                at = {w / 2, h + 0.25, w / 2};
                axis = d.Integer(0, 1) == 0 ? 1 : d.Integer(0, 1) * 2;
                if (d.Integer(0, 1) == 0) at = {0.25, h, 0.25}, axis = 1;  // through a leg into the seat
                text = "a chair of boxes";
                break;
            }
        }
        std::vector<CGroup*> parts;
        for (size_t i = 0; i < calls.size(); ++i) {
            parts.push_back(calls[i].Build(shapes, "A part " + std::to_string(i)));
            text += (i == 0 ? ": " : " and ") + calls[i].Describe();
        }
        CGroup* a = Regroup(doc, parts);
        text += ", regrouped";
        if (d.Integer(0, 1) == 0) {
            Weld(doc, a);
            text += ", welded";
        }
        if (d.Integer(0, 2) == 0) {
            const int how = d.Integer(1, 2);
            const unsigned seed = static_cast<unsigned>(d.Integer(1, 1 << 30));
            Unweld(doc, a, how, seed);
            text += how == 1 ? ", unwelded" : ", some unwelded (seed " + std::to_string(seed) + ")";
        }
        SBox bounds;
        for (const CFace& f : FacesOf(a))
            for (const SPoint& p : f) bounds.Add(p);
        SShapeCall callB;
        if (d.Integer(0, 3) == 0) {
            // A slab through the walls: across the bar's axis, a half unit thick.
            SPoint lo = bounds.lo - SPoint{1, 1, 1}, hi = bounds.hi + SPoint{1, 1, 1};
            const int across = (axis + d.Integer(1, 2)) % 3;
            double* pl[3] = {&lo.x, &lo.y, &lo.z};
            double* ph[3] = {&hi.x, &hi.y, &hi.z};
            *pl[across] = at[across] - 0.25 + d.Integer(-1, 1) * 0.125;
            *ph[across] = *pl[across] + 0.5;
            callB = SShapeCall::Box(lo, hi, {d.Integer(1, 3), 1, d.Integer(1, 3)});
            text = "A " + text + "; B a slab " + callB.Describe();
        } else {
            const SPoint off{d.Integer(-1, 1) * 0.125, d.Integer(-1, 1) * 0.125, d.Integer(-1, 1) * 0.125};
            callB = Bar(at + off, axis, d.Integer(1, 2) * 0.125, bounds.lo[axis] - 1, bounds.hi[axis] + 1, d.Integer(1, 3));
            text = "A " + text + "; B a bar " + callB.Describe();
        }
        CGroup* b = callB.Build(shapes, "B");
        const SPlacing placing = DrawPlacing(d);
        ScaleAndMove(doc, placing.size, placing.offset);
        if (placing.size != 1 || placing.offset.Length() != 0)
            text += "; all scaled by " + Number(placing.size) + " and moved by " + PointText(placing.offset);
        SelectBoth(a, b);
        r.a = a, r.b = b, r.size = placing.size, r.text = text;
        return r;
    }
};

// Groups whose parts cross each other away from the other group (a handle
// through a lid, a belt through a body, boxes or a tool shape through a box,
// an imported model), unwelded, mirrored or reversed now and then, against a
// bar crossing them clear of that crossing (or, a round in five, through it).
TEST_F(IntersectBuiltGroupsTable, GroupsCrossingThemselvesElsewhere) {
    // Round 38: an imported model, unwelded, mirrored and reversed, whose
    // panels meet at a joint where one panel's edge passes through its
    // neighbour by less than a float step, and the bar's face passes right
    // through that joint: the cuts of the two panels cross inside the bar's
    // triangle, and the command refuses it as crossing itself.
    const auto outcomes = RunFamily(
        "crossing-elsewhere", 2101, 40, [this](CShapeDraw& d, CShapes& s) { return SelfCrossing(d, s); }, {38});
    EXPECT_GE(Count(outcomes, EOutcome::Cut), 20 / kRoundsDivisor);
}

// Parts of groups selected: the crossing faces, a whole box and one crossing
// triangle, five of twelve, half a torus or cylinder, faces meeting nothing.
TEST_F(IntersectBuiltGroupsTable, PartsOfGroupsSelected) {
    const auto outcomes = RunFamily("partly-selected", 2102, 48,
                                    [this](CShapeDraw& d, CShapes& s) { return PartlySelected(d, s); });
    EXPECT_GE(Count(outcomes, EOutcome::Cut), 20 / kRoundsDivisor);
}

// Boxes regrouped face to face, nested or overlapping, and a chair, drilled
// by a bar or a slab through the walls between them: every piece inside the
// other surface ends in an inside group.
TEST_F(IntersectBuiltGroupsTable, DrilledRegroupedShapes) {
    const auto outcomes =
        RunFamily("drilled", 2103, 40, [this](CShapeDraw& d, CShapes& s) { return Drilled(d, s); });
    EXPECT_GE(Count(outcomes, EOutcome::Cut), 20 / kRoundsDivisor);
}

}  // namespace
}  // namespace intersect_widened
