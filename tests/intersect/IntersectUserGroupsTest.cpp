// Edit > Intersect on groups as users build them, drawn at random with fixed
// seeds: several shells in one group touching (whole and part faces, edges,
// corners) or sharing corner places, overlapping, nested either way; groups
// turned inside out (whole, or one shell) with Reverse Vertex Order; groups
// whose vertices were split by Unweld Vertices (all or some); mirrored
// halves, welded or not, with a vertex on a neighbour's edge left by Break
// Edge beside the seam; boxes made apart and put into one group with
// Regroup Selected; at sizes 0.01 to 1,000 and up to 10,000 from the origin.
//
// Each pair is checked by the property, with surfaces compared by place
// (split vertices are one corner where they lie together, a vertex on a
// neighbour's edge closes it): where a piece of one lies strictly inside
// what the other encloses (whichever way its faces turn), the cut's inside
// and outside sets are closed; where nothing does, the saved file is byte
// for byte the same; the cut joins no vertex apart from its own (the
// triangles it did not cut keep their vertex objects, and a piece of a cut
// triangle keeps that triangle's vertex at each of its corners); a refusal
// only where a group truly crosses itself where the other meets it.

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

namespace intersect_user_groups {
namespace {

using intersect_grid::AlongAxis;
using intersect_grid::At;
using intersect_grid::CentroidOf;
using intersect_grid::CFace;
using intersect_grid::CShapeDraw;
using intersect_grid::CShapes;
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

// --- surfaces by place ---------------------------------------------------------------

// A closed surface given by its faces, facing as meant: where a point lies
// (the shared surface's tests) and the box it spans.
class CPlacedSurface : public intersect_grid::CSurface {
public:
    CPlacedSurface() = default;
    explicit CPlacedSurface(std::vector<CFace> faces) : CSurface(std::move(faces)) {
        for (const CFace& f : Faces())
            for (const SPoint& p : f)
                m_lo = {std::min(m_lo.x, p.x), std::min(m_lo.y, p.y), std::min(m_lo.z, p.z)},
                m_hi = {std::max(m_hi.x, p.x), std::max(m_hi.y, p.y), std::max(m_hi.z, p.z)};
    }
    const SPoint& Lo() const { return m_lo; }
    const SPoint& Hi() const { return m_hi; }

private:
    SPoint m_lo{1e30, 1e30, 1e30}, m_hi{-1e30, -1e30, -1e30};
};

using intersect_test::UnclosedEdgesByPlace;

// Whether faces lie partly strictly inside, partly strictly outside a surface.
using SParts = intersect_grid::CIntersectCheck::SParts;
constexpr auto PartsAgainst = &intersect_grid::CIntersectCheck::PartsAgainst;

// A stretch of a line where something meets something.
struct SStretch {
    SPoint a, b;
};

// Where two triangles meet (touching or crossing, not lying on one plane):
// the stretch of the line of their planes that both reach, to within tolerance.
bool Meeting(const CFace& f, const CFace& g, double tolerance, SStretch& stretch) {
    for (int axis = 0; axis < 3; ++axis)
        if (std::max({f[0][axis], f[1][axis], f[2][axis]}) < std::min({g[0][axis], g[1][axis], g[2][axis]}) - tolerance ||
            std::max({g[0][axis], g[1][axis], g[2][axis]}) < std::min({f[0][axis], f[1][axis], f[2][axis]}) - tolerance)
            return false;
    if (NormalOf(f).Length() == 0 || NormalOf(g).Length() == 0) return false;
    auto unit = [](const SPoint& p) { return p * (1 / p.Length()); };
    const SPoint nf = unit(NormalOf(f)), ng = unit(NormalOf(g));
    const SPoint line = nf.Cross(ng);
    if (line.Length() < 1e-9) return false;
    const SPoint along = unit(line);
    // The points of the face on the other's plane: its corners there and
    // where its edges pass through it.
    auto onPlane = [&](const CFace& face, const SPoint& origin, const SPoint& n, std::vector<SPoint>& points) {
        double d[3];
        for (size_t k = 0; k < 3; ++k) d[k] = (face[k] - origin).Dot(n);
        for (size_t k = 0; k < 3; ++k) {
            const size_t next = (k + 1) % 3;
            if (std::fabs(d[k]) <= tolerance) points.push_back(face[k]);
            if ((d[k] > tolerance && d[next] < -tolerance) || (d[k] < -tolerance && d[next] > tolerance))
                points.push_back(face[k] + (face[next] - face[k]) * (d[k] / (d[k] - d[next])));
        }
        return !points.empty();
    };
    std::vector<SPoint> fp, gp;
    if (!onPlane(f, g[0], ng, fp) || !onPlane(g, f[0], nf, gp)) return false;
    auto extent = [&](const std::vector<SPoint>& points, double& lo, double& hi) {
        lo = 1e300, hi = -1e300;
        for (const SPoint& p : points) lo = std::min(lo, p.Dot(along)), hi = std::max(hi, p.Dot(along));
    };
    double f0, f1, g0, g1;
    extent(fp, f0, f1);
    extent(gp, g0, g1);
    const double from = std::max(f0, g0), to = std::min(f1, g1);
    if (to < from - tolerance) return false;
    const SPoint base = fp[0] - along * fp[0].Dot(along);
    stretch = {base + along * from, base + along * std::max(from, to)};
    return true;
}

// Where two shells of a group truly pass through each other: where they
// meet, for each pair of shells of which one has parts strictly inside the
// other's volume and parts strictly outside it. shellOf: each face's shell.
std::vector<SStretch> ShellCrossings(const std::vector<CFace>& faces, const std::vector<int>& shellOf, double tolerance) {
    const int shells = shellOf.empty() ? 0 : *std::max_element(shellOf.begin(), shellOf.end()) + 1;
    std::vector<std::vector<CFace>> byShell(static_cast<size_t>(shells));
    for (size_t i = 0; i < faces.size(); ++i) byShell[static_cast<size_t>(shellOf[i])].push_back(faces[i]);
    // Each shell facing so that it encloses its volume, whichever way it was turned.
    std::vector<CPlacedSurface> volumes;
    for (std::vector<CFace>& shell : byShell) {
        double volume = 0;
        for (const CFace& f : shell) volume += f[0].Dot(f[1].Cross(f[2]));
        std::vector<CFace> outward = shell;
        if (volume < 0)
            for (CFace& f : outward) std::swap(f[1], f[2]);
        volumes.emplace_back(outward);
    }
    std::vector<SStretch> stretches;
    for (size_t i = 0; i < byShell.size(); ++i)
        for (size_t j = i + 1; j < byShell.size(); ++j) {
            const SParts ij = PartsAgainst(byShell[i], volumes[j], tolerance, tolerance);
            const SParts ji = PartsAgainst(byShell[j], volumes[i], tolerance, tolerance);
            if (!(ij.inside && ij.outside) && !(ji.inside && ji.outside)) continue;
            for (const CFace& f : byShell[i])
                for (const CFace& g : byShell[j]) {
                    SStretch stretch;
                    if (Meeting(f, g, tolerance, stretch)) stretches.push_back(stretch);
                }
        }
    return stretches;
}

// Whether the surface comes within tolerance of the stretch.
bool Meets(const SStretch& s, const std::vector<CFace>& faces, double tolerance) {
    for (const CFace& f : faces) {
        if (DistanceToFace(s.a, f) <= tolerance || DistanceToFace(s.b, f) <= tolerance) return true;
        const SPoint n = NormalOf(f);
        if (n.Length() == 0) continue;
        const SPoint u = n * (1 / n.Length());
        const double da = (s.a - f[0]).Dot(u), db = (s.b - f[0]).Dot(u);
        if (std::fabs(da) <= tolerance && std::fabs(db) <= tolerance) {
            for (int k = 1; k < 16; ++k)
                if (DistanceToFace(s.a + (s.b - s.a) * (k / 16.0), f) <= tolerance) return true;
            continue;
        }
        if ((da > 0) == (db > 0)) continue;
        if (DistanceToFace(s.a + (s.b - s.a) * (da / (da - db)), f) <= tolerance) return true;
    }
    return false;
}

// --- groups as users build them ------------------------------------------------------

// Selects exactly the triangles (with their vertices).

// Half of a box or of a capped cylinder, open on a plane across the mirror
// axis, and its mirror image made as a user makes it: the half duplicated,
// its copy's corners mirrored across the plane and its faces turned back
// outward (Reverse Vertex Order), both put into one group; then, where
// asked, Break Edge on edges of the seam of one half (a vertex on the other
// half's edge) and the seam welded.
struct SMirrored {
    bool cylinder = false;
    int axis = 0;               // the mirror axis
    SPoint lo{0, 0, 0}, hi{0, 0, 0};  // the whole shape's bounds; the plane through their middle along axis
    std::array<int, 3> cells{1, 1, 1};  // box: cells of the whole along each axis (even along the mirror axis)
    int round = 1;              // cylinder: the axis it stands along (not the mirror axis)
    int sides = 8;              // cylinder: sides of the whole (a multiple of 4)
    bool weld = false;          // the seam welded
    int breaks = 0;             // edges of the seam broken before the weld
    unsigned seed = 0;          // which edges

    double Plane() const { return (lo[axis] + hi[axis]) / 2; }
};

// One shell of a group: a shape of the kit, or a mirrored shape; turned
// with Reverse Vertex Order as a hollow (meant so) or inside out.
struct SShell {
    enum EFacing { kOutward, kHollow, kInsideOut };
    bool mirrored = false;
    SShapeCall call;
    SMirrored mirror;
    EFacing facing = kOutward;
};

// A group as a user builds it: its shells, each made on its own (own
// vertices), put into one group with Regroup Selected, then welded where
// asked (Weld Vertices over the group: shells joined where their corners
// lie together), unwelded (all of its vertices or some) and the whole
// turned inside out where asked.
struct SUserGroup {
    std::vector<SShell> shells;
    bool weld = false;
    int unweld = 0;  // 0 none, 1 every vertex, 2 some
    unsigned unweldSeed = 0;
    bool insideOut = false;

    std::string Describe() const;
    SUserGroup Scaled(double factor) const;
    SUserGroup Moved(const SPoint& offset) const;
};


std::string SUserGroup::Describe() const {
    std::string text = "Group{";
    for (size_t s = 0; s < shells.size(); ++s) {
        const SShell& shell = shells[s];
        if (s > 0) text += "; ";
        if (shell.mirrored) {
            const SMirrored& m = shell.mirror;
            text += std::string(m.cylinder ? "MirroredCylinder" : "MirroredBox") + "(lo=" + PointText(m.lo) +
                    ", hi=" + PointText(m.hi) + ", mirror axis=" + std::to_string(m.axis) +
                    (m.cylinder ? ", along=" + std::to_string(m.round) + ", sides=" + std::to_string(m.sides)
                                : ", cells=(" + std::to_string(m.cells[0]) + "," + std::to_string(m.cells[1]) + "," +
                                      std::to_string(m.cells[2]) + ")") +
                    (m.weld ? ", welded" : ", unwelded") +
                    (m.breaks > 0 ? ", breaks=" + std::to_string(m.breaks) + " seed=" + std::to_string(m.seed) : "") + ")";
        } else {
            text += shell.call.Describe();
        }
        if (shell.facing == SShell::kHollow) text += " reversed as a hollow";
        if (shell.facing == SShell::kInsideOut) text += " reversed inside out";
    }
    text += "}";
    if (shells.size() > 1) text += weld ? " regrouped, welded" : " regrouped";
    if (unweld == 1) text += ", unwelded";
    if (unweld == 2) text += ", some unwelded (seed " + std::to_string(unweldSeed) + ")";
    if (insideOut) text += ", whole group reversed";
    return text;
}

SUserGroup SUserGroup::Scaled(double factor) const {
    const double inverse = std::round(1 / factor);
    auto scale = [&](double x) { return factor < 1 ? x / inverse : x * factor; };
    SUserGroup g = *this;
    for (SShell& shell : g.shells) {
        shell.call = shell.call.Scaled(factor);
        shell.mirror.lo = {scale(shell.mirror.lo.x), scale(shell.mirror.lo.y), scale(shell.mirror.lo.z)};
        shell.mirror.hi = {scale(shell.mirror.hi.x), scale(shell.mirror.hi.y), scale(shell.mirror.hi.z)};
    }
    return g;
}

SUserGroup SUserGroup::Moved(const SPoint& offset) const {
    SUserGroup g = *this;
    for (SShell& shell : g.shells) {
        shell.call = shell.call.Moved(offset);
        shell.mirror.lo = shell.mirror.lo + offset;
        shell.mirror.hi = shell.mirror.hi + offset;
    }
    return g;
}

// The half of a mirrored shape on the low side of its plane, in a group of
// its own, facing outward, open on the plane.
CGroup* BuildHalf(CShapes& shapes, const SMirrored& m, const std::string& name) {
    const double plane = m.Plane();
    if (!m.cylinder) {
        SPoint hi = m.hi;
        double* h[3] = {&hi.x, &hi.y, &hi.z};
        *h[m.axis] = plane;
        std::array<int, 3> cells = m.cells;
        cells[static_cast<size_t>(m.axis)] = std::max(1, cells[static_cast<size_t>(m.axis)] / 2);
        CGroup* group = shapes.Box(name, m.lo, hi, cells);
        // The face on the plane deleted, as a user selects and deletes it.
        std::vector<CTriangle*> onPlane;
        for (CTriangle* t : group->triangles) {
            bool on = true;
            for (const CVertex* v : t->vertices) on = on && v->GetPosition()[m.axis] == static_cast<float>(plane);
            if (on) onPlane.push_back(t);
        }
        SelectOnly(shapes.Doc(), onPlane);
        shapes.Doc().OnEditDeleteSelected();
        return group;
    }
    // A capped half cylinder standing along round, its round side on the low
    // side of the plane; the corners on the plane exactly on it.
    CGroup* group = shapes.NewGroup(name);
    const int a = m.round, w = 3 - m.axis - m.round;
    const double pi = 3.14159265358979323846;
    const double radius = std::min(m.hi[m.axis] - m.lo[m.axis], m.hi[w] - m.lo[w]) / 2;
    const double middleW = (m.lo[w] + m.hi[w]) / 2;
    const int half = m.sides / 2;
    auto point = [&](int i, double along) {
        double c[3];
        const double angle = pi / 2 + pi * i / half;  // from the plane round the low side and back
        c[a] = along;
        c[m.axis] = i == 0 || i == half ? plane : plane + radius * std::cos(angle);
        c[w] = i == 0 ? middleW + radius : i == half ? middleW - radius : middleW + radius * std::sin(angle);
        return SPoint{c[0], c[1], c[2]};
    };
    auto onAxis = [&](double along) {
        double c[3];
        c[a] = along, c[m.axis] = plane, c[w] = middleW;
        return SPoint{c[0], c[1], c[2]};
    };
    const double bottom = m.lo[a], top = m.hi[a];
    for (int i = 0; i < half; ++i) {
        const SPoint p0 = point(i, bottom), p1 = point(i + 1, bottom), q1 = point(i + 1, top), q0 = point(i, top);
        shapes.Quad(group, p0, p1, q1, q0, (p0 + q1) * 0.5 - onAxis((bottom + top) / 2));
        shapes.Triangle(group, onAxis(bottom), p0, p1, AlongAxis(a, -1));
        shapes.Triangle(group, onAxis(top), q0, q1, AlongAxis(a, 1));
    }
    return group;
}

// What the check needs to know of how the groups were built: the
// triangles turned inside out (not meant so), and each triangle's shell.
struct SBuildMarks {
    std::set<const CTriangle*> reversed;
    std::map<const CTriangle*, int> shell;
};

// Builds the group, noting its triangles in marks.
CGroup* BuildUserGroup(CShapes& shapes, const SUserGroup& recipe, const std::string& name, SBuildMarks& marks) {
    std::set<const CTriangle*>& reversed = marks.reversed;
    CZelkDoc& doc = shapes.Doc();
    auto toggle = [&](const std::vector<CTriangle*>& triangles) {
        for (const CTriangle* t : triangles)
            if (!reversed.erase(t)) reversed.insert(t);
    };
    std::vector<CGroup*> parts;
    for (size_t s = 0; s < recipe.shells.size(); ++s) {
        const SShell& shell = recipe.shells[s];
        const std::string shellName = name + " shell " + std::to_string(s);
        CGroup* group = nullptr;
        if (!shell.mirrored) {
            group = shell.call.Build(shapes, shellName);
        } else {
            const SMirrored& m = shell.mirror;
            group = BuildHalf(shapes, m, shellName);
            const std::vector<CTriangle*> half = TrianglesOf(group);
            SelectOnly(doc, half);
            doc.OnCommand(ID_EDIT_DUPLICATE);
            // The copy's corners (now selected) mirrored across the plane, as
            // the mirror tool moves them, and its faces turned back outward.
            const float plane = static_cast<float>(m.Plane());
            for (CVertex* v : doc.selectedVertices) {
                CVector3 p = v->GetPosition();
                p[m.axis] = p[m.axis] + 2.0f * (plane - p[m.axis]);
                v->SetPosition(p);
            }
            doc.OnCommand(ID_EDIT_REVERSE_VERTEX_ORDER);
            std::vector<CTriangle*> both = half;
            const auto& groups = doc.workingState->groups;
            for (CTriangle* t : groups[groups.GetSize() - 1]->triangles) both.push_back(t);
            SelectOnly(doc, both);
            doc.OnCommand(ID_EDIT_REGROUP);
            group = groups[groups.GetSize() - 1];
            // Break Edge on edges of the half's seam: the new vertex lies on
            // the mirrored half's edge there.
            std::mt19937 random(m.seed);
            for (int b = 0; b < m.breaks; ++b) {
                std::vector<std::pair<CVertex*, CVertex*>> seam;
                for (CTriangle* t : group->triangles)
                    for (int k = 0; k < 3; ++k) {
                        CVertex* p = t->vertices[k];
                        CVertex* q = t->vertices[(k + 1) % 3];
                        if (p->GetPosition()[m.axis] == plane && q->GetPosition()[m.axis] == plane &&
                            p->GetPosition()[m.round] != q->GetPosition()[m.round] &&
                            std::find(half.begin(), half.end(), t) != half.end())
                            seam.emplace_back(p, q);
                    }
                if (seam.empty()) break;
                const auto [p, q] = seam[std::uniform_int_distribution<size_t>(0, seam.size() - 1)(random)];
                doc.SelectNone();
                p->selected = true, q->selected = true;
                doc.RebuildSelection();
                doc.OnCommand(ID_EDIT_BREAK_EDGE);
            }
            if (m.weld) {
                SelectOnly(doc, TrianglesOf(group));
                doc.OnCommand(ID_EDIT_WELD);
            }
        }
        if (shell.facing != SShell::kOutward) {
            SelectOnly(doc, TrianglesOf(group));
            doc.OnCommand(ID_EDIT_REVERSE_VERTEX_ORDER);
            if (shell.facing == SShell::kInsideOut) toggle(TrianglesOf(group));
        }
        parts.push_back(group);
    }
    for (size_t s = 0; s < parts.size(); ++s)
        for (const CTriangle* t : parts[s]->triangles) marks.shell[t] = static_cast<int>(s);
    CGroup* group = parts[0];
    if (parts.size() > 1) {
        std::vector<CTriangle*> all;
        for (CGroup* part : parts)
            for (CTriangle* t : part->triangles) all.push_back(t);
        SelectOnly(doc, all);
        doc.OnCommand(ID_EDIT_REGROUP);
        const auto& groups = doc.workingState->groups;
        group = groups[groups.GetSize() - 1];
        if (recipe.weld) {
            SelectOnly(doc, TrianglesOf(group));
            doc.OnCommand(ID_EDIT_WELD);
        }
    }
    if (recipe.unweld != 0) {
        doc.SelectNone();
        std::mt19937 random(recipe.unweldSeed);
        std::set<CVertex*> corners;
        for (CTriangle* t : group->triangles)
            for (CVertex* v : t->vertices) corners.insert(v);
        // In the model's order, so that the draw does not hang on addresses.
        for (CVertex* v : doc.workingState->vertices)
            if (corners.count(v) != 0 && (recipe.unweld == 1 || std::uniform_int_distribution<int>(0, 1)(random) == 1))
                v->selected = true;
        doc.RebuildSelection();
        doc.OnCommand(ID_EDIT_UNWELD);
    }
    if (recipe.insideOut) {
        SelectOnly(doc, TrianglesOf(group));
        doc.OnCommand(ID_EDIT_REVERSE_VERTEX_ORDER);
        toggle(TrianglesOf(group));
    }
    doc.SelectNone();
    return group;
}

// --- the check ------------------------------------------------------------------------

// A group's faces as they are, and facing as meant (the triangles turned
// inside out turned back).
struct SGroupFaces {
    std::vector<CFace> actual, meant;
    std::vector<bool> insideOut;
    std::vector<int> shell;
};
SGroupFaces FacesOf(const CGroup* group, const SBuildMarks& marks) {
    SGroupFaces faces;
    for (const CTriangle* t : group->triangles) {
        const CFace f = FaceOf(t);
        const bool turned = marks.reversed.count(t) != 0;
        auto shell = marks.shell.find(t);
        faces.shell.push_back(shell == marks.shell.end() ? 0 : shell->second);
        faces.actual.push_back(f);
        faces.meant.push_back(turned ? CFace{f[0], f[2], f[1]} : f);
        faces.insideOut.push_back(turned);
    }
    return faces;
}



class CUserGroupCheck {
public:
    CUserGroupCheck(CZelkDoc& doc, std::function<std::vector<std::string>()> messages, std::string folder, double size,
                    bool stillRefused = false)
        : m_doc(doc), m_messages(std::move(messages)), m_folder(std::move(folder)), m_size(size),
          m_stillRefused(stillRefused) {}

    EOutcome Run(CGroup* a, CGroup* b, const SBuildMarks& marks) {
        const SGroupFaces faces[2] = {FacesOf(a, marks), FacesOf(b, marks)};
        const CPlacedSurface meant[2] = {CPlacedSurface(faces[0].meant), CPlacedSurface(faces[1].meant)};
        double farthest = 0;
        for (const SGroupFaces& g : faces)
            for (const CFace& f : g.actual)
                for (const SPoint& p : f) farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        m_step = FloatStepAt(farthest);
        const double onLine = Near(1e-6, 4);
        bool closed[2];
        for (int g = 0; g < 2; ++g) {
            closed[g] = UnclosedEdgesByPlace(faces[g].meant, onLine) == 0;
            EXPECT_TRUE(closed[g]) << (g == 0 ? "A" : "B") << " was not built closed";
        }
        const CMaterial* materialA = a->material;
        // Each triangle's corners as they were, to tell what the cut joined.
        std::map<const CTriangle*, std::array<CVertex*, 3>> cornersBefore;
        std::map<const CTriangle*, CFace> placeBefore;
        std::map<const CVertex*, int> groupOfVertex;
        for (int g = 0; g < 2; ++g)
            for (CTriangle* t : (g == 0 ? a : b)->triangles) {
                cornersBefore[t] = {t->vertices[0], t->vertices[1], t->vertices[2]};
                placeBefore[t] = FaceOf(t);
                for (const CVertex* v : t->vertices) groupOfVertex[v] = g;
            }
        const std::string before = m_folder + "/before.zlm", after = m_folder + "/after.zlm";
        EXPECT_TRUE(m_doc.OnSaveDocument(before));
        const int history = m_doc.history.GetSize();
        const size_t messagesBefore = m_messages().size();
        EXPECT_TRUE(m_doc.OnCommand(ID_EDIT_INTERSECT));
        const std::vector<std::string> all = m_messages();
        const std::vector<std::string> shown(all.begin() + static_cast<long>(messagesBefore), all.end());
        for (const CGroup* g : m_doc.workingState->groups)
            for (const CTriangle* t : g->triangles) EXPECT_FALSE(t->HasRepeatedVertex()) << "a triangle with a vertex twice";

        if (m_doc.history.GetSize() == history) {
            EXPECT_LE(shown.size(), 1u);
            EXPECT_TRUE(m_doc.OnSaveDocument(after));
            EXPECT_TRUE(doctest::ReadFileBytes(after) == doctest::ReadFileBytes(before)) << "the file changed";
            if (!shown.empty()) {
                // A group that crosses itself where the other meets it is its cause.
                bool cause = false;
                size_t stretches[2] = {0, 0};
                if (shown[0] == intersect_test::kCrossesItself)
                    for (int g = 0; g < 2; ++g) {
                        const std::vector<SStretch> crossings = ShellCrossings(faces[g].actual, faces[g].shell, Near(1e-5, 4));
                        stretches[g] = crossings.size();
                        for (const SStretch& s : crossings) cause = cause || Meets(s, faces[1 - g].actual, Near(1e-4, 16));
                    }
                // A round still open (see kStillRefused) may be refused with
                // another cause, as long as nothing changed.
                EXPECT_TRUE(cause || m_stillRefused) << "refused: " << shown[0] << " (stretches where A crosses itself: " << stretches[0]
                                   << ", B: " << stretches[1] << "; none meets the other group)";
                return EOutcome::Refused;
            }
            // Each shell on its own: a group may hold one shell wholly inside
            // the other group and another wholly outside, and nothing crosses.
            for (int g = 0; g < 2; ++g)
                if (closed[1 - g]) {
                    std::map<int, std::vector<CFace>> shells;
                    for (size_t i = 0; i < faces[g].actual.size(); ++i)
                        shells[faces[g].shell[i]].push_back(faces[g].actual[i]);
                    for (const auto& [shell, shellFaces] : shells) {
                        const SParts parts = PartsAgainst(shellFaces, meant[1 - g], 1e-3 * m_size, 1e-5 * m_size);
                        EXPECT_FALSE(parts.inside && parts.outside)
                            << (g == 0 ? "A" : "B") << " crosses the other but was left as it was (shell " << shell << ")";
                    }
                }
            return EOutcome::Untouched;
        }
        EXPECT_TRUE(shown.empty()) << shown[0];
        EXPECT_EQ(m_doc.history.GetSize(), history + 1);

        std::vector<CFace> sets[2];  // outside, inside; facing as meant
        bool severalShells[2];
        for (int g = 0; g < 2; ++g)
            severalShells[g] = std::any_of(faces[g].shell.begin(), faces[g].shell.end(),
                                           [&](int shell) { return shell != faces[g].shell.front(); });
        std::vector<CFace> excused;  // pieces that do not bound their group's volume all over
        int misplaced = 0, turned = 0, joinedUncut = 0, joinedPiece = 0;
        std::string joinedAt, uncutAt;  // the first of each
        bool crossed = false;
        std::set<const CTriangle*> present;
        for (const CGroup* g : m_doc.workingState->groups)
            for (const CTriangle* t : g->triangles) present.insert(t);
        // The triangles the cut cut: gone, or no longer where they were.
        std::vector<const CTriangle*> cutBefore[2];
        for (const auto& [t, place] : placeBefore) {
            const bool kept = present.count(t) != 0 && SameFace(FaceOf(t), place);
            if (!kept) cutBefore[groupOfVertex[cornersBefore[t][0]]].push_back(t);
        }
        for (const CGroup* g : m_doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                const int from = g->material == materialA ? 0 : 1;
                const CFace face = FaceOf(t);
                const SPoint centre = CentroidOf(face);
                const SPoint normal = NormalOf(face);
                const double area = normal.Length() / 2;
                // Facing as an input face it lies on, give or take 45 degrees;
                // how many it lies on so.
                int facingFaces = 0;
                for (const CFace& f : faces[from].actual) {
                    const SPoint n = NormalOf(f);
                    facingFaces += area > 0 && normal.Dot(n) > std::sqrt(0.5) * normal.Length() * n.Length() &&
                                   DistanceToFace(centre, f) < Near(1e-5, 2);
                }
                if (area > 0) turned += facingFaces == 0;
                // Whether the triangle it is (uncut) or it was cut from was turned
                // inside out tells how the piece is meant to face.
                const bool uncut = placeBefore.count(t) != 0 && present.count(t) != 0 && SameFace(FaceOf(t), placeBefore[t]);
                bool insideOut = uncut && marks.reversed.count(t) != 0;
                if (!uncut)
                    for (const CTriangle* source : cutBefore[from]) {
                        const CFace& sf = placeBefore[source];
                        const SPoint n = NormalOf(sf);
                        if (area > 0 && normal.Dot(n) > std::sqrt(0.5) * normal.Length() * n.Length() &&
                            DistanceToFace(centre, sf) < Near(1e-5, 2)) {
                            insideOut = marks.reversed.count(source) != 0;
                            break;
                        }
                    }
                if (uncut) {
                    const auto& was = cornersBefore[t];
                    for (int k = 0; k < 3; ++k)
                        if (t->vertices[k] != was[static_cast<size_t>(k)] && joinedUncut++ == 0)
                            uncutAt = PointText(At(t->vertices[k])) + " in a triangle of " + (from == 0 ? "A" : "B");
                } else {
                    // A piece's corner on a corner of the triangle it was cut from
                    // keeps that triangle's vertex there (or a vertex of the
                    // other group, or a new one).
                    for (const CVertex* v : t->vertices) {
                        auto owner = groupOfVertex.find(v);
                        if (owner == groupOfVertex.end() || owner->second != from) continue;
                        bool atCorner = false, same = false;
                        const SPoint p{v->x, v->y, v->z};
                        for (const CTriangle* source : cutBefore[from]) {
                            const CFace& sf = placeBefore[source];
                            const SPoint n = NormalOf(sf);
                            if (!(area > 0 && normal.Dot(n) > 0 && DistanceToFace(centre, sf) < Near(1e-5, 2))) continue;
                            for (int k = 0; k < 3; ++k)
                                if (sf[static_cast<size_t>(k)].x == p.x && sf[static_cast<size_t>(k)].y == p.y &&
                                    sf[static_cast<size_t>(k)].z == p.z) {
                                    atCorner = true;
                                    same = same || cornersBefore[source][static_cast<size_t>(k)] == v;
                                }
                        }
                        if (atCorner && !same && joinedPiece++ == 0)
                            joinedAt = PointText(p) + " in a piece of " + (from == 0 ? "A" : "B");
                    }
                }
                const CFace meantFace = insideOut ? CFace{face[0], face[2], face[1]} : face;
                // The sets close as surfaces of the pieces that bound their
                // group's volume all over: a wall between two shells, a shell
                // nested in another facing the same way, a layer of faces lying
                // on each other, a face other shells pass through, close
                // nothing, and an edge left open lying on one does not count.
                // (One shell: every piece bounds it.)
                if (severalShells[from] && !intersect_test::FullyBounding(meantFace, faces[from].meant, Near(1e-4, 16)))
                    excused.push_back(meantFace);
                else
                    sets[t->selected ? 1 : 0].push_back(meantFace);
                if (!closed[1 - from]) continue;
                const CPlacedSurface& other = meant[1 - from];
                const double toOther = other.Distance(centre);
                if (toOther > Near(1e-5, 4) && other.Inside(centre)) crossed = true;
                // Inside the other surface, by its winding number, exactly
                // where the piece lies (also where it bounds none of its own
                // group's volume); a piece on the other surface as the cut's
                // sides decide.
                if (toOther < Near(1e-4, 4) || area == 0) continue;
                misplaced += other.Inside(centre) != t->selected;
            }
        EXPECT_EQ(misplaced, 0) << "pieces on the wrong side of the other surface";
        EXPECT_EQ(turned, 0) << "pieces facing away from their input";
        EXPECT_EQ(joinedUncut, 0) << "corners of triangles the cut did not cut moved to other vertices, first at " << uncutAt;
        EXPECT_EQ(joinedPiece, 0) << "corners of pieces joined to another vertex of their group than their triangle's, "
                                     "first at " << joinedAt;
        if (closed[0] && closed[1]) {
            for (int g = 0; g < 2 && !crossed; ++g)
                crossed = PartsAgainst(faces[g].actual, meant[1 - g], 1e-5 * m_size, 1e-5 * m_size).inside;
            EXPECT_FALSE(sets[1].empty()) << "cut though nothing of either lies inside the other";
            EXPECT_TRUE(crossed) << "cut though the shapes only touch: nothing of either lies strictly inside the other";
            EXPECT_EQ(UnclosedEdgesByPlace(sets[1], onLine, &excused), 0) << "inside set open (by place)";
            EXPECT_EQ(UnclosedEdgesByPlace(sets[0], onLine, &excused), 0) << "outside set open (by place)";
        }
        return EOutcome::Cut;
    }

private:
    double Near(double fraction, double steps) const { return std::max(fraction * m_size, steps * m_step); }

    CZelkDoc& m_doc;
    std::function<std::vector<std::string>()> m_messages;
    std::string m_folder;
    double m_size;
    bool m_stillRefused = false;
    double m_step = 0;
};

// --- the draws -------------------------------------------------------------------------

struct SUserPair {
    SUserGroup a, b;
    double size = 1;
};

SUserGroup Single(const SShapeCall& call) {
    SUserGroup g;
    g.shells.push_back({false, call, {}, SShell::kOutward});
    return g;
}
SShell ShellOf(const SShapeCall& call, SShell::EFacing facing = SShell::kOutward) {
    return {false, call, {}, facing};
}

class CUserDraw {
public:
    explicit CUserDraw(unsigned seed) : m_draw(seed) {}

    int Integer(int lo, int hi) { return m_draw.Integer(lo, hi); }
    double Half(int lo, int hi) { return m_draw.Half(lo, hi); }
    unsigned Seed() { return static_cast<unsigned>(Integer(1, 1 << 30)); }

    // Welded or not, some or all unwelded, now and then.
    void Joining(SUserGroup& g, int unweldOneIn) {
        g.weld = Integer(0, 1) == 1;
        if (Integer(1, unweldOneIn) == 1) {
            g.unweld = Integer(1, 2);
            g.unweldSeed = Seed();
        }
    }

    // A box resting on a face of box (face: 2 * axis + side): its footprint
    // the whole face, inside it, over an edge, round it, along an edge or a
    // corner only; 1 to 2 units high.
    SShapeCall RestingOn(const SShapeCall& box, int face) {
        const int axis = face / 2, side = face % 2;
        double lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            if (k == axis) continue;
            const double from = box.corner[k], to = box.hi[k];
            const double in = (to - from) > 1 ? 0.5 : (to - from) / 4;
            switch (Integer(0, 6)) {
                case 0: lo[k] = from, hi[k] = to; break;
                case 1: lo[k] = from + in, hi[k] = to - in; break;
                case 2: lo[k] = from + in, hi[k] = to + Half(1, 2); break;
                case 3: lo[k] = from - Half(1, 2), hi[k] = to - in; break;
                case 4: lo[k] = from - 0.5, hi[k] = to + 0.5; break;
                case 5: lo[k] = to, hi[k] = to + Half(1, 2); break;
                default: lo[k] = from - Half(1, 2), hi[k] = from; break;
            }
        }
        const double plane = side == 1 ? box.hi[axis] : box.corner[axis];
        const double height = Half(1, 2);
        lo[axis] = side == 1 ? plane : plane - height;
        hi[axis] = side == 1 ? plane + height : plane;
        const std::array<int, 3> cells = {Integer(1, 2), Integer(1, 2), Integer(1, 2)};
        return SShapeCall::Box({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}, cells);
    }

    // A bar a half unit across along an axis, through the point, reaching
    // a unit beyond lo and hi along the axis.
    SShapeCall Bar(const SPoint& through, int axis, const SPoint& lo, const SPoint& hi) {
        SPoint barLo = through - SPoint{0.25, 0.25, 0.25}, barHi = through + SPoint{0.25, 0.25, 0.25};
        double* l[3] = {&barLo.x, &barLo.y, &barLo.z};
        double* h[3] = {&barHi.x, &barHi.y, &barHi.z};
        *l[axis] = lo[axis] - 1;
        *h[axis] = hi[axis] + 1;
        return SShapeCall::Box(barLo, barHi, {Integer(1, 3), 1, 1});
    }

    static void Bounds(const SUserGroup& g, SPoint& lo, SPoint& hi) {
        lo = {1e30, 1e30, 1e30}, hi = {-1e30, -1e30, -1e30};
        for (const SShell& s : g.shells) {
            const SPoint a = s.mirrored ? s.mirror.lo : s.call.corner, b = s.mirrored ? s.mirror.hi : s.call.hi;
            lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
            hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
        }
    }

    // The other group against a group of boxes: a bar through a point of it,
    // a floor box the group is sunk into, a box the group rests on, or a
    // shape of the random table.
    SUserGroup Against(const SUserGroup& g, const SPoint& through) {
        SPoint lo, hi;
        Bounds(g, lo, hi);
        switch (Integer(0, 4)) {
            case 0:
            case 1: {
                const int axis = Integer(0, 2);
                const double off = Integer(-1, 1) * 0.25;
                return Single(Bar(through + SPoint{off, off, off}, axis, lo, hi));
            }
            case 2: {
                // A floor under the group, its top a quarter or half unit up into it.
                const int up = Integer(0, 2);
                SPoint floorLo = lo - SPoint{1, 1, 1}, floorHi = hi + SPoint{1, 1, 1};
                double* fl[3] = {&floorLo.x, &floorLo.y, &floorLo.z};
                double* fh[3] = {&floorHi.x, &floorHi.y, &floorHi.z};
                *fh[up] = lo[up] + Integer(1, 2) * 0.25;
                *fl[up] = lo[up] - 1;
                return Single(SShapeCall::Box(floorLo, floorHi, {Integer(1, 3), 1, Integer(1, 3)}));
            }
            case 3: {
                // A box under the group that it rests on.
                const int up = Integer(0, 2);
                SPoint floorLo = lo - SPoint{0.5, 0.5, 0.5}, floorHi = hi + SPoint{0.5, 0.5, 0.5};
                double* fl[3] = {&floorLo.x, &floorLo.y, &floorLo.z};
                double* fh[3] = {&floorHi.x, &floorHi.y, &floorHi.z};
                *fh[up] = lo[up];
                *fl[up] = lo[up] - 1;
                return Single(SShapeCall::Box(floorLo, floorHi, {Integer(1, 2), Integer(1, 2), Integer(1, 2)}));
            }
            default: {
                const int kind = Integer(0, 1);
                return Single(m_draw.Table(kind));
            }
        }
    }

    // Two or three boxes in one group, each resting on the one before (on a
    // face, part of one, an edge or a corner), made apart and regrouped,
    // welded or not; against a bar, a floor, a box or a table shape.
    SUserPair TouchingShells() {
        SUserGroup a;
        const SShapeCall first = m_draw.GridBox();
        a.shells.push_back(ShellOf(first));
        const int face = Integer(0, 5);
        const SShapeCall second = RestingOn(first, face);
        a.shells.push_back(ShellOf(second));
        if (Integer(0, 2) == 0) a.shells.push_back(ShellOf(RestingOn(second, face)));  // a staircase
        Joining(a, 4);
        // Through the middle of where the first two meet.
        SPoint through = (first.corner + first.hi) * 0.5;
        const int axis = face / 2;
        const double plane = face % 2 == 1 ? first.hi[axis] : first.corner[axis];
        double* t[3] = {&through.x, &through.y, &through.z};
        *t[axis] = plane;
        for (int k = 0; k < 3; ++k)
            if (k != axis) *t[k] = (std::max(first.corner[k], second.corner[k]) + std::min(first.hi[k], second.hi[k])) / 2;
        return {a, Against(a, through)};
    }

    // Two boxes of one group overlapping, their corners on the same grid
    // points, made apart and regrouped; a bar through the overlap or past
    // it, or another shape.
    SUserPair OverlappingShells() {
        SUserGroup a;
        const SShapeCall first = m_draw.GridBox();
        const SPoint shift{Half(0, 1), Half(0, 1), Half(0, 1)};
        const SPoint extent{Half(1, 2), Half(1, 2), Half(1, 2)};
        const SPoint lo = first.corner + shift;
        const SShapeCall second = SShapeCall::Box(lo, lo + extent, {Integer(1, 2), Integer(1, 2), Integer(1, 2)});
        a.shells = {ShellOf(first), ShellOf(second)};
        Joining(a, 4);
        SPoint overlapLo{std::max(first.corner.x, second.corner.x), std::max(first.corner.y, second.corner.y),
                         std::max(first.corner.z, second.corner.z)};
        SPoint overlapHi{std::min(first.hi.x, second.hi.x), std::min(first.hi.y, second.hi.y),
                         std::min(first.hi.z, second.hi.z)};
        return {a, Against(a, (overlapLo + overlapHi) * 0.5)};
    }

    // Two or three boxes inside each other, made apart and regrouped, the
    // inner ones facing inward (hollows) or outward, the whole group
    // reversed now and then; a bar through or a table shape.
    SUserPair NestedShells() {
        SUserGroup a;
        const int levels = Integer(2, 3);
        static const int facings[3] = {0, 2, 4};
        const int inward = facings[Integer(0, levels - 1)];
        const SPoint lo{Half(-2, -1), Half(-2, -1), Half(-2, -1)};
        const SPoint extent{Half(3, 4), Half(3, 4), Half(3, 4)};
        const std::array<int, 3> cells = {Integer(1, 2), Integer(1, 2), Integer(1, 2)};
        for (int level = 0; level < levels; ++level) {
            const SPoint in{0.5 * level, 0.5 * level, 0.5 * level};
            a.shells.push_back(ShellOf(SShapeCall::Box(lo + in, lo + extent - in, cells),
                                       (inward >> level & 1) != 0 ? SShell::kHollow : SShell::kOutward));
        }
        Joining(a, 3);
        a.insideOut = Integer(0, 2) == 0;
        const SPoint middle = lo + extent * 0.5;
        return {a, Against(a, middle)};
    }

    // A shape of the kit turned inside out (Reverse Vertex Order): a box, a
    // tool shape, a cylinder, boxes side by side with one reversed, two
    // overlapping boxes with one or both reversed; against a table shape, a
    // bar, or a shape of the same draw, itself reversed now and then.
    SUserGroup ReversedGroup() {
        SUserGroup g;
        switch (Integer(0, 5)) {
            case 0: g = Single(m_draw.GridBox()); break;
            case 1: g = Single(m_draw.ToolShape()); break;
            case 2: g = Single(m_draw.AnyCylinder(4, 12)); break;
            case 3: {
                // Apart by a unit: one of them reversed.
                const SShapeCall first = m_draw.GridBox();
                const int axis = Integer(0, 2);
                const SShapeCall second = first.Moved(AlongAxis(axis, first.hi[axis] - first.corner[axis] + 1));
                g.shells = {ShellOf(first), ShellOf(second)};
                g.shells[static_cast<size_t>(Integer(0, 1))].facing = SShell::kInsideOut;
                return g;
            }
            default: {
                const SShapeCall first = m_draw.GridBox();
                const SPoint shift{Half(0, 1), Half(0, 1), Half(0, 1)};
                const SPoint lo = first.corner + shift;
                const SPoint extent{Half(1, 2), Half(1, 2), Half(1, 2)};
                const int cells = Integer(1, 2);
                g.shells = {ShellOf(first), ShellOf(SShapeCall::Box(lo, lo + extent, {1, cells, 1}))};
                // One box inside the other with only one turned would leave it
                // open to reading (a hollow, or a slip), and so would boxes
                // touching face to face (two faces on one place facing one
                // way): both are turned then.
                const SShapeCall& inner = g.shells[1].call;
                const bool within = inner.hi.x <= first.hi.x && inner.hi.y <= first.hi.y && inner.hi.z <= first.hi.z;
                bool apart = false, overlap = true;
                for (int axis = 0; axis < 3; ++axis) {
                    const double from = std::max(first.corner[axis], inner.corner[axis]);
                    const double to = std::min(first.hi[axis], inner.hi[axis]);
                    apart = apart || to < from;
                    overlap = overlap && to > from;
                }
                const int drawn = within ? 2 : Integer(0, 2);
                const int which = !apart && !overlap ? 2 : drawn;
                if (which != 1) g.shells[0].facing = SShell::kInsideOut;
                if (which != 0) g.shells[1].facing = SShell::kInsideOut;
                return g;
            }
        }
        g.insideOut = true;
        return g;
    }
    SUserPair Reversed() {
        SUserPair pair;
        pair.a = ReversedGroup();
        switch (Integer(0, 2)) {
            case 0: pair.b = Single(m_draw.Table(Integer(0, 1))); break;
            case 1: {
                SPoint lo, hi;
                Bounds(pair.a, lo, hi);
                if (pair.a.shells[0].call.kind == SShapeCall::kTool || pair.a.shells[0].call.kind == SShapeCall::kCylinder)
                    lo = pair.a.shells[0].call.corner - SPoint{1, 1, 1}, hi = pair.a.shells[0].call.corner + SPoint{1, 1, 1};
                // A slab or bar through the middle.
                pair.b = Single(Bar((lo + hi) * 0.5, Integer(0, 2), lo, hi));
                break;
            }
            default: pair.b = ReversedGroup(); break;
        }
        if (Integer(0, 1) == 1) std::swap(pair.a, pair.b);
        return pair;
    }

    // A box, touching boxes or nested boxes, unwelded (every vertex or
    // some); against a box it rests on, a bar or a table shape, unwelded too
    // now and then.
    SUserPair Unwelded() {
        SUserPair pair;
        const SShapeCall box = m_draw.GridBox();
        switch (Integer(0, 2)) {
            case 0: pair.a = Single(box); break;
            case 1: pair.a.shells = {ShellOf(box), ShellOf(RestingOn(box, Integer(0, 5)))}; break;
            default:
                pair.a.shells = {ShellOf(SShapeCall::Box(box.corner - SPoint{1, 1, 1}, box.hi + SPoint{1, 1, 1},
                                                         {Integer(1, 2), Integer(1, 2), Integer(1, 2)})),
                                 ShellOf(box)};
                break;
        }
        pair.a.unweld = Integer(1, 2);
        pair.a.unweldSeed = Seed();
        if (Integer(0, 2) == 0) {
            // A box resting on a face of the box: left as it was.
            pair.b = Single(RestingOn(box, Integer(0, 5)));
        } else {
            pair.b = Against(pair.a, (box.corner + box.hi) * 0.5);
        }
        if (Integer(0, 2) == 0) {
            pair.b.unweld = Integer(1, 2);
            pair.b.unweldSeed = Seed();
        }
        return pair;
    }

    // A mirrored box or cylinder, its halves welded or not; breaks: edges
    // of the seam broken (a vertex on the other half's edge).
    SMirrored Mirrored(int breaks) {
        SMirrored m;
        m.cylinder = Integer(0, 1) == 1;
        m.axis = Integer(0, 2);
        m.round = (m.axis + Integer(1, 2)) % 3;
        const SPoint lo{Half(-2, -1), Half(-2, -1), Half(-2, -1)};
        m.lo = lo;
        m.hi = lo + SPoint{static_cast<double>(Integer(1, 3)), static_cast<double>(Integer(1, 3)),
                           static_cast<double>(Integer(1, 3))};
        m.cells = {Integer(1, 2), Integer(1, 2), Integer(1, 2)};
        m.cells[static_cast<size_t>(m.axis)] = 2 * Integer(1, 2);
        m.sides = 4 * Integer(1, 3);
        m.weld = Integer(0, 1) == 1;
        m.breaks = breaks;
        m.seed = Seed();
        return m;
    }
    SUserPair MirroredHalves(int breaks) {
        SUserPair pair;
        SShell shell;
        shell.mirrored = true;
        shell.mirror = Mirrored(breaks);
        pair.a.shells = {shell};
        SPoint through = (shell.mirror.lo + shell.mirror.hi) * 0.5;
        // Across the seam, or along it.
        pair.b = Integer(0, 3) == 0 ? Single(m_draw.Table(Integer(0, 1)))
                                    : Single(Bar(through, Integer(0, 2), shell.mirror.lo, shell.mirror.hi));
        return pair;
    }

    // Two boxes made apart (a gap, or touching) and put into one group; a
    // bar through both or a table shape.
    SUserPair Regrouped() {
        SUserPair pair;
        const SShapeCall first = m_draw.GridBox();
        const int axis = Integer(0, 2);
        const double gap = Integer(0, 2) * 0.5;
        SShapeCall second = m_draw.GridBox();
        second = second.Moved(AlongAxis(axis, first.hi[axis] + gap - second.corner[axis]));
        pair.a.shells = {ShellOf(first), ShellOf(second)};
        SPoint lo, hi;
        Bounds(pair.a, lo, hi);
        SPoint through = (lo + hi) * 0.5;
        double* t[3] = {&through.x, &through.y, &through.z};
        for (int k = 0; k < 3; ++k)
            if (k != axis) *t[k] = (std::max(first.corner[k], second.corner[k]) + std::min(first.hi[k], second.hi[k])) / 2;
        pair.b = Integer(0, 3) == 0 ? Single(m_draw.Table(Integer(0, 1))) : Single(Bar(through, axis, lo, hi));
        return pair;
    }

    // A pair of another family, 0.01 to 1,000 times as large, moved up to
    // 10,000 units from the origin where its shapes are still some
    // thousands of float steps across there.
    SUserPair Placed() {
        SUserPair pair;
        switch (Integer(0, 6)) {
            case 0: pair = TouchingShells(); break;
            case 1: pair = OverlappingShells(); break;
            case 2: pair = NestedShells(); break;
            case 3: pair = Reversed(); break;
            case 4: pair = Unwelded(); break;
            case 5: pair = MirroredHalves(Integer(0, 2)); break;
            default: pair = Regrouped(); break;
        }
        static const double scales[] = {0.01, 0.1, 1, 10, 100, 1000};
        const double size = scales[Integer(0, 5)];
        const double farthest = std::min(10000.0, 4000 * size);
        SPoint offset{0, 0, 0};
        if (Integer(0, 3) > 0) {
            const double x = Integer(-1000, 1000) / 1000.0, y = Integer(-1000, 1000) / 1000.0,
                         z = Integer(-1000, 1000) / 1000.0;
            offset = SPoint{x, y, z} * farthest;
        }
        return {pair.a.Scaled(size).Moved(offset), pair.b.Scaled(size).Moved(offset), size};
    }

private:
    CShapeDraw m_draw;
};

// --- the table ---------------------------------------------------------------------------

class IntersectUserGroupsTable : public intersect_grid::CIntersectPairTest {
protected:
    // Runs the family's rounds; returns the count of each outcome and prints
    // them with the rounds that failed.
    // Rounds in stillRefused are layouts the command still refuses though
    // they are sound (touching or overlapping shells whose faces lie on each
    // other where the other group crosses them, inside-out shells sharing
    // faces): they must leave the file as it was, with any cause; cut, they
    // are checked like the others. Rounds in skipped are not run.
    std::array<int, 3> RunFamily(const char* family, unsigned seed, int rounds,
                                 const std::function<SUserPair(CUserDraw&)>& drawPair,
                                 const std::set<int>& stillRefused = {}, const std::set<int>& skipped = {}) {
        rounds = std::max(1, rounds / kRoundsDivisor);
        // ZELK_USER_GROUPS_SWEEP=n draws four times the rounds from the seed
        // moved by n: other layouts of each family, to look for faults beyond
        // the table's own rounds (its still-refused and skipped sets are then
        // not used).
        const char* sweep = std::getenv("ZELK_USER_GROUPS_SWEEP");
        if (sweep != nullptr) {
            seed += static_cast<unsigned>(std::atoi(sweep));
            rounds *= 4;
        }
        std::array<int, 3> outcomes{};
        std::vector<int> failing;
        CUserDraw draw(seed);
        const char* only = std::getenv("ZELK_USER_GROUPS_ROUND");
        for (int round = 0; round < rounds; ++round) {
            const SUserPair pair = drawPair(draw);
            if (only != nullptr && std::atoi(only) != round) continue;
            if (sweep == nullptr && skipped.count(round) != 0) continue;
            SCOPED_TRACE(std::string(family) + " round " + std::to_string(round) + " (seed " + std::to_string(seed) +
                         "), size " + Number(pair.size) + ": A " + pair.a.Describe() + " and B " + pair.b.Describe());
            const int failuresBefore = Failures();
            ++outcomes[static_cast<size_t>(RunUserPair(pair, sweep == nullptr && stillRefused.count(round) != 0))];
            if (Failures() != failuresBefore) failing.push_back(round);
        }
        std::string list;
        for (int r : failing) list += " " + std::to_string(r);
        std::printf("[ family   ] %s: %d rounds, %d cut, %d left, %d refused; rounds failing:%s\n", family, rounds,
                    outcomes[static_cast<size_t>(EOutcome::Cut)], outcomes[static_cast<size_t>(EOutcome::Untouched)],
                    outcomes[static_cast<size_t>(EOutcome::Refused)], failing.empty() ? " none" : list.c_str());
        return outcomes;
    }

    EOutcome RunUserPair(const SUserPair& pair, bool stillRefused) {
        EXPECT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        CShapes shapes(doc);
        SBuildMarks marks;
        CGroup* a = BuildUserGroup(shapes, pair.a, "A", marks);
        CGroup* b = BuildUserGroup(shapes, pair.b, "B", marks);
        EXPECT_EQ(doc.workingState->groups.GetSize(), 2) << "the groups were not built as two";
        EXPECT_TRUE(host->messages.empty()) << "building the groups showed a message";
        host->messages.clear();
        intersect_grid::SelectBoth(doc, a, b);
        CUserGroupCheck check(doc, [this] {
            std::vector<std::string> texts;
            for (const auto& m : host->messages) texts.push_back(m.text);
            return texts;
        }, tempDir, pair.size, stillRefused);
        return check.Run(a, b, marks);
    }

    // The failures recorded so far in this test.
    static int Failures() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }
    static int Count(const std::array<int, 3>& outcomes, EOutcome outcome) {
        return outcomes[static_cast<size_t>(outcome)];
    }
};

// Boxes of one group resting on each other (whole face, part of one, an
// edge, a corner; a staircase), welded or not, against a bar through where
// they meet, a floor they are sunk into, a box they rest on or another shape.
TEST_F(IntersectUserGroupsTable, TouchingShells) {
    const auto outcomes = RunFamily("touching-shells", 1101, 40, [](CUserDraw& d) { return d.TouchingShells(); });
    EXPECT_GE(Count(outcomes, EOutcome::Cut) + Count(outcomes, EOutcome::Refused), 10 / kRoundsDivisor);
}

// Two overlapping boxes of one group, corners on the same grid points.
TEST_F(IntersectUserGroupsTable, OverlappingShells) {
    const auto outcomes = RunFamily("overlapping-shells", 1102, 30, [](CUserDraw& d) { return d.OverlappingShells(); });
    EXPECT_GE(Count(outcomes, EOutcome::Cut) + Count(outcomes, EOutcome::Refused), 8 / kRoundsDivisor);
}

// Boxes inside each other, hollows or not, the whole group reversed now and then.
TEST_F(IntersectUserGroupsTable, NestedShells) {
    const auto outcomes = RunFamily("nested-shells", 1103, 30, [](CUserDraw& d) { return d.NestedShells(); });
    EXPECT_GE(Count(outcomes, EOutcome::Cut) + Count(outcomes, EOutcome::Refused), 8 / kRoundsDivisor);
}

// Groups turned inside out, whole or one shell of them.
TEST_F(IntersectUserGroupsTable, ReversedGroups) {
    const auto outcomes = RunFamily("reversed", 1104, 40, [](CUserDraw& d) { return d.Reversed(); });
    EXPECT_GE(Count(outcomes, EOutcome::Cut) + Count(outcomes, EOutcome::Refused), 10 / kRoundsDivisor);
}

// Groups after Unweld Vertices, all of them or some.
TEST_F(IntersectUserGroupsTable, UnweldedGroups) {
    const auto outcomes = RunFamily("unwelded", 1105, 40, [](CUserDraw& d) { return d.Unwelded(); });
    EXPECT_GE(Count(outcomes, EOutcome::Cut) + Count(outcomes, EOutcome::Refused), 10 / kRoundsDivisor);
}

// Mirrored halves, welded or not.
TEST_F(IntersectUserGroupsTable, MirroredHalves) {
    const auto outcomes = RunFamily("mirrored", 1106, 30, [](CUserDraw& d) { return d.MirroredHalves(0); });
    EXPECT_GE(Count(outcomes, EOutcome::Cut) + Count(outcomes, EOutcome::Refused), 8 / kRoundsDivisor);
}

// Mirrored halves with an edge of the seam broken: a vertex on the other half's edge.
TEST_F(IntersectUserGroupsTable, TJunctions) {
    const auto outcomes =
        RunFamily("t-junction", 1107, 30, [](CUserDraw& d) { return d.MirroredHalves(d.Integer(1, 3)); });
    EXPECT_GE(Count(outcomes, EOutcome::Cut) + Count(outcomes, EOutcome::Refused), 8 / kRoundsDivisor);
}

// Two boxes made apart and put into one group.
TEST_F(IntersectUserGroupsTable, RegroupedBoxes) {
    const auto outcomes = RunFamily("regrouped", 1108, 30, [](CUserDraw& d) { return d.Regrouped(); });
    EXPECT_GE(Count(outcomes, EOutcome::Cut) + Count(outcomes, EOutcome::Refused), 8 / kRoundsDivisor);
}

// Pairs of the families above 0.01 to 1,000 units large, up to 10,000 from the origin.
TEST_F(IntersectUserGroupsTable, SizesAndPlaces) {
    const auto outcomes = RunFamily("placed", 1109, 50, [](CUserDraw& d) { return d.Placed(); });
    EXPECT_GE(Count(outcomes, EOutcome::Cut) + Count(outcomes, EOutcome::Refused), 12 / kRoundsDivisor);
}

}  // namespace
}  // namespace intersect_user_groups
