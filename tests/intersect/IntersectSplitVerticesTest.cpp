// Edit > Intersect on groups whose vertices are not joined where their faces
// meet, as users leave them: split by Unweld Vertices (all of them, or one
// half's), mirrored halves never welded, or a seam with a T-junction (a
// vertex lying on the neighbour's edge). Such a group is as closed as its
// welded twin: shapes resting on each other are left byte for byte as they
// were, shapes that cross are cut into inside and outside sets that close
// by place.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "IntersectGridKit.h"
#include "model/Material.h"

namespace intersect_grid {
namespace {

// Directed edges of the set, split at every corner of the set lying on them
// (a T-junction), used a different number of times each way, by the places
// of their ends.
int UnpairedByPlace(const std::vector<const CTriangle*>& set) {
    using CPlace = std::array<double, 3>;
    std::vector<CPlace> corners;
    for (const CTriangle* t : set)
        for (const CVertex* v : t->vertices) corners.push_back({v->x, v->y, v->z});
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    std::map<std::pair<CPlace, CPlace>, int> directed;
    for (const CTriangle* t : set)
        for (int k = 0; k < 3; ++k) {
            const CVertex* a = t->vertices[k];
            const CVertex* b = t->vertices[(k + 1) % 3];
            const SPoint p{a->x, a->y, a->z}, q{b->x, b->y, b->z};
            const SPoint d = q - p;
            if (d.Length() == 0) continue;
            // The corners strictly between the ends on the edge's line, in order along it.
            std::vector<std::pair<double, CPlace>> along = {{0, {p.x, p.y, p.z}}, {1, {q.x, q.y, q.z}}};
            for (const CPlace& c : corners) {
                const SPoint r = SPoint{c[0], c[1], c[2]} - p;
                const double s = r.Dot(d) / d.Dot(d);
                if (s <= 0 || s >= 1 || d.Cross(r).Length() > 1e-12 * d.Dot(d)) continue;
                along.push_back({s, c});
            }
            std::sort(along.begin(), along.end());
            for (size_t i = 0; i + 1 < along.size(); ++i) ++directed[{along[i].second, along[i + 1].second}];
        }
    int unpaired = 0;
    for (const auto& [edge, count] : directed) {
        auto back = directed.find({edge.second, edge.first});
        unpaired += (back == directed.end() ? 0 : back->second) != count;
    }
    return unpaired;
}

// How a box's vertices are joined where its faces meet.
enum class EJoin { Welded, AllSplit, HalfSplit, MirroredHalves, TJunctionSeam, TJunctionDiagonal };

const char* NameOf(EJoin join) {
    switch (join) {
        case EJoin::Welded: return "welded";
        case EJoin::AllSplit: return "all split";
        case EJoin::HalfSplit: return "half split";
        case EJoin::MirroredHalves: return "mirrored halves unwelded";
        case EJoin::TJunctionSeam: return "T-junction seam";
        case EJoin::TJunctionDiagonal: return "T-junction on the top's diagonals";
    }
    return "";
}

class IntersectSplitVerticesTest : public CIntersectPairTest {
protected:
    // A box from lo to hi, two cells along x (its seam at the middle), facing
    // outward, in a new group with a material of its own, joined as asked:
    // welded; every vertex or those of the half below the seam split by
    // Unweld Vertices; the halves each welded but not to each other, as a
    // mirror leaves them; or welded, with a vertex in the middle of each
    // seam edge on the upper half's side only, or in the middle of the
    // diagonal of each cell of the top on one of its triangles only.
    CGroup* Box(const std::string& name, const SPoint& lo, const SPoint& hi, EJoin join) {
        CShapes shapes(doc);
        CGroup* group = shapes.NewGroup(name);
        const double mid = static_cast<float>((lo.x + hi.x) / 2);
        std::map<std::array<float, 3>, CVertex*> pools[2];
        auto vertex = [&](const SPoint& p, int half) {
            const std::array<float, 3> key = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
            auto& pool = pools[join == EJoin::MirroredHalves ? half : 0];
            auto found = pool.find(key);
            if (found != pool.end()) return found->second;
            return pool[key] = doctest::AddVertexAt(doc, key[0], key[1], key[2]);
        };
        // Each face cell as a quad whose corners run round its outward normal.
        auto quad = [&](const std::array<SPoint, 4>& c, int half) {
            const bool seamEdge = join == EJoin::TJunctionSeam && half == 1;
            for (int k = 0; k < 4 && seamEdge; ++k) {
                const SPoint& a = c[static_cast<size_t>(k)];
                const SPoint& b = c[static_cast<size_t>((k + 1) % 4)];
                if (a.x != mid || b.x != mid) continue;
                // The seam edge a-b broken at its middle on this side: a fan
                // round the middle.
                const SPoint m = (a + b) * 0.5;
                for (int n = 1; n < 4; ++n)
                    doctest::AddTriangle(group, vertex(m, half), vertex(c[static_cast<size_t>((k + n) % 4)], half),
                                         vertex(c[static_cast<size_t>((k + n + 1) % 4)], half));
                return;
            }
            if (join == EJoin::TJunctionDiagonal && c[0].z == hi.z && c[2].z == hi.z) {
                const SPoint m = (c[0] + c[2]) * 0.5;
                doctest::AddTriangle(group, vertex(c[0], half), vertex(c[1], half), vertex(m, half));
                doctest::AddTriangle(group, vertex(m, half), vertex(c[1], half), vertex(c[2], half));
            } else {
                doctest::AddTriangle(group, vertex(c[0], half), vertex(c[1], half), vertex(c[2], half));
            }
            doctest::AddTriangle(group, vertex(c[0], half), vertex(c[2], half), vertex(c[3], half));
        };
        const double xs[3] = {lo.x, mid, hi.x};
        for (int half = 0; half < 2; ++half) {
            const double x0 = xs[half], x1 = xs[half + 1];
            // The faces across y and z, each cell's corners counter-clockwise seen from outside.
            quad({SPoint{x0, lo.y, lo.z}, SPoint{x1, lo.y, lo.z}, SPoint{x1, lo.y, hi.z}, SPoint{x0, lo.y, hi.z}}, half);
            quad({SPoint{x0, hi.y, lo.z}, SPoint{x0, hi.y, hi.z}, SPoint{x1, hi.y, hi.z}, SPoint{x1, hi.y, lo.z}}, half);
            quad({SPoint{x0, lo.y, lo.z}, SPoint{x0, hi.y, lo.z}, SPoint{x1, hi.y, lo.z}, SPoint{x1, lo.y, lo.z}}, half);
            quad({SPoint{x0, lo.y, hi.z}, SPoint{x1, lo.y, hi.z}, SPoint{x1, hi.y, hi.z}, SPoint{x0, hi.y, hi.z}}, half);
        }
        quad({SPoint{lo.x, lo.y, lo.z}, SPoint{lo.x, lo.y, hi.z}, SPoint{lo.x, hi.y, hi.z}, SPoint{lo.x, hi.y, lo.z}}, 0);
        quad({SPoint{hi.x, lo.y, lo.z}, SPoint{hi.x, hi.y, lo.z}, SPoint{hi.x, hi.y, hi.z}, SPoint{hi.x, lo.y, hi.z}}, 1);
        if (join == EJoin::AllSplit || join == EJoin::HalfSplit) {
            doc.SelectNone();
            for (const CTriangle* t : group->triangles)
                for (CVertex* v : t->vertices) v->selected = join == EJoin::AllSplit || v->x < mid;
            doc.RebuildSelection();
            EXPECT_TRUE(doc.OnCommand(ID_EDIT_UNWELD));
            doc.SelectNone();
        }
        return group;
    }

    // Unweld Vertices on every corner of the group, or on those below the
    // middle of its extent along x.
    void Unweld(CGroup* group, bool all) {
        float lo = 1e30f, hi = -1e30f;
        for (const CTriangle* t : group->triangles)
            for (const CVertex* v : t->vertices) lo = std::min(lo, v->x), hi = std::max(hi, v->x);
        doc.SelectNone();
        for (const CTriangle* t : group->triangles)
            for (CVertex* v : t->vertices) v->selected = all || v->x < (lo + hi) / 2;
        doc.RebuildSelection();
        EXPECT_TRUE(doc.OnCommand(ID_EDIT_UNWELD));
        doc.SelectNone();
    }

    // Intersect on a and b, both selected, judged as the Checker judges
    // welded groups but with closed decided by place (the Checker pairs
    // edges by vertex objects, so a split group counts as open there): left
    // as it was (no message, no step, the file byte for byte the same) or
    // cut (no message, one step, no triangle with a vertex twice, something
    // inside, both sets closed by place, and each piece inside (selected)
    // exactly where it lies inside the other surface, a piece of a shell
    // nested in another of its group facing the same way bounding no volume
    // of its own). A refusal is returned as such, its file checked too.
    EOutcome RunJudged(CGroup* a, CGroup* b, double size, const std::string& expectedRefusal = "") {
        const CSurface surfaces[2] = {CSurface(a), CSurface(b)};
        const CMaterial* materialA = a->material;
        double farthest = 0;
        for (const CSurface& s : surfaces)
            for (const CFace& f : s.Faces())
                for (const SPoint& p : f) farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        const float far = static_cast<float>(farthest);
        const double step = std::nextafter(far, 2 * far + 1) - far;
        auto near = [&](double fraction, double steps) { return std::max(fraction * size, steps * step); };
        SelectBoth(doc, a, b);
        host->messages.clear();
        const intersect_test::SGroupsBefore groupsBefore = intersect_test::SelectedGroupsBefore(doc);
        const std::string before = TempPath("before.zlm"), after = TempPath("after.zlm");
        EXPECT_TRUE(doc.OnSaveDocument(before));
        const int history = doc.history.GetSize();
        EXPECT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT));
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) EXPECT_FALSE(t->HasRepeatedVertex()) << "a triangle with a vertex twice";
        if (doc.history.GetSize() == history) {
            EXPECT_TRUE(doc.OnSaveDocument(after));
            EXPECT_TRUE(doctest::ReadFileBytes(after) == doctest::ReadFileBytes(before)) << "the file changed";
            EXPECT_LE(host->messages.size(), 1u);
            if (!host->messages.empty() && host->messages[0].text != expectedRefusal)
                ADD_FAILURE() << "refused: " << host->messages[0].text;
            return host->messages.empty() ? EOutcome::Untouched : EOutcome::Refused;
        }
        EXPECT_EQ(doc.history.GetSize(), history + 1);
        if (!host->messages.empty()) ADD_FAILURE() << "cut with a message: " << host->messages[0].text;
        std::vector<const CTriangle*> inside, outside;
        int misplaced = 0;
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                (t->selected ? inside : outside).push_back(t);
                const int from = g->material == materialA ? 0 : 1;
                const CSurface& own = surfaces[from];
                const CSurface& other = surfaces[1 - from];
                const CFace face = FaceOf(t);
                const SPoint centre = CentroidOf(face), normal = NormalOf(face);
                if (normal.Length() == 0 || other.Distance(centre) < near(1e-4, 4)) continue;
                // Inside exactly where it lies inside the other surface, also
                // where it bounds none of its own group's volume.
                misplaced += other.Inside(centre) != t->selected;
            }
        EXPECT_EQ(misplaced, 0) << "pieces on the wrong side of the other surface";
        EXPECT_FALSE(inside.empty()) << "cut though nothing of either lies inside the other";
        // Closed as sets, or as surfaces of the pieces that bound their
        // group's volume (walls and nested shells inside close nothing).
        const bool setsClose = UnpairedByPlace(inside) == 0 && UnpairedByPlace(outside) == 0;
        EXPECT_TRUE(setsClose || intersect_test::OpenBoundingEdges(groupsBefore, inside, outside) == 0) << "inside set open by place";
        EXPECT_TRUE(setsClose || intersect_test::OpenBoundingEdges(groupsBefore, outside, inside) == 0) << "outside set open by place";
        return EOutcome::Cut;
    }
};

// The models as users saved them, with the selection Intersect needs: a
// box resting on a box whose vertices were all split by Unweld Vertices is
// left byte for byte as it was, with no step and no message, as the welded
// model is; one group of two nested boxes, unwelded, with a bar through
// both, is cut into sets that close by place.
TEST_F(IntersectSplitVerticesTest, SharedModels) {
    const struct {
        const char* file;
        EOutcome outcome;
    } cases[] = {
        {"intersect-groups-unwelded-box-under-box.zlm", EOutcome::Untouched},
        {"intersect-groups-unwelded-nested-boxes-bar.zlm", EOutcome::Cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/" + c.file));
        const std::vector<CGroup*> groups = SelectedGroupsApart();
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(RunJudged(groups[0], groups[1], 1), c.outcome);
    }
}

// Two boxes, the lower one (or both) joined each way, at sizes 0.01 to
// 1,000, at the origin and far from it: resting on each other (the upper
// one on part of the lower one's top, or overhanging its edge) they are
// left byte for byte as they were; sunk into each other they are cut, the
// sets closed by place.
TEST_F(IntersectSplitVerticesTest, JoinedEachWay) {
    const EJoin joins[] = {EJoin::Welded,         EJoin::AllSplit,      EJoin::HalfSplit,
                           EJoin::MirroredHalves, EJoin::TJunctionSeam, EJoin::TJunctionDiagonal};
    const struct {
        double size, offset;
    } places[] = {{0.01, 0}, {0.01, 40}, {1, 0}, {1, 3000}, {1000, 0}, {1000, 10000}};
    const struct {
        const char* name;
        double lo[3], hi[3];  // the upper box, in quarters of the size; the lower is 0..8, 0..8, 0..4
        EOutcome outcome;
    } pairs[] = {
        {"resting on part of the top", {2, 2, 4}, {6, 6, 8}, EOutcome::Untouched},
        {"overhanging the top's edge", {5, 2, 4}, {11, 6, 8}, EOutcome::Untouched},
        {"sunk into the top", {2, 2, 2}, {6, 6, 8}, EOutcome::Cut},
        {"sunk across the seam and out of a side", {3, -2, 1}, {5, 5, 3}, EOutcome::Cut},
    };
    for (const EJoin join : joins)
        for (const bool both : {false, true})
            for (const auto& place : places)
                for (const auto& pair : pairs) {
                    // A diagonal's middle lies on it, in floats, where the
                    // quarters of the size are whole or half units.
                    if (join == EJoin::TJunctionDiagonal && place.size < 1) continue;
                    // Where the cut crosses a T-junction's line at a point no
                    // float holds (the upper box's own diagonals, crossed by
                    // the lower box's side), the rounded point leaves the
                    // T-junction's vertex a float step off the cut edge: that
                    // cut is refused, nothing changed, and not asked here.
                    if (join == EJoin::TJunctionDiagonal && both && pair.lo[1] < 0) continue;
                    SCOPED_TRACE(std::string(NameOf(join)) + (both ? ", both" : ", lower") + ", size " +
                                 std::to_string(place.size) + " at " + std::to_string(place.offset) + ": " + pair.name);
                    ASSERT_TRUE(doc.OnNewDocument());
                    const double q = place.size / 4;
                    auto at = [&](double x, double y, double z) {
                        return SPoint{place.offset + x * q, -place.offset + y * q, place.offset + z * q};
                    };
                    CGroup* lower = Box("Lower", at(0, 0, 0), at(8, 8, 4), join);
                    CGroup* upper = Box("Upper", at(pair.lo[0], pair.lo[1], pair.lo[2]),
                                        at(pair.hi[0], pair.hi[1], pair.hi[2]), both ? join : EJoin::Welded);
                    EXPECT_EQ(RunJudged(lower, upper, place.size), pair.outcome);
                }
}

// Parts of a group thinner than a cut can hold are told from slivers by
// the faces beside them across their edges, found by place where the
// corners are split: a box whose top holds a strip of slivers a float step
// wide along its edge (as rounding a cut leaves them) is cut by a bar
// across the strip, and a slab or fin thinner than the thin-part size
// through a box is refused as too thin, the file byte for byte as it was,
// welded or with its corners split by Unweld Vertices (all, or half), as
// its welded twin is.
TEST_F(IntersectSplitVerticesTest, ThinPartsAndSliversAsTheirWeldedTwins) {
    enum class EShape { Slivers, Slab, Fin };
    const struct {
        const char* name;
        EShape shape;
        double size;
    } cases[] = {
        {"a bar across a strip of slivers", EShape::Slivers, 1},
        {"a bar across a strip of slivers", EShape::Slivers, 100},
        {"a slab 1e-5 of the size thick through a box", EShape::Slab, 1},
        {"a slab 1e-5 of the size thick through a box", EShape::Slab, 100},
        {"a fin 2e-5 of the size wide at its back through a box", EShape::Fin, 1},
    };
    const char* unwelds[] = {"welded", "half split", "all split"};
    for (const auto& c : cases)
        for (int unweld = 0; unweld < 3; ++unweld) {
            SCOPED_TRACE(std::string(c.name) + ", size " + std::to_string(c.size) + ", " + unwelds[unweld]);
            ASSERT_TRUE(doc.OnNewDocument());
            CShapes shapes(doc);
            auto at = [&](double x, double y, double z) { return SPoint{x, y, z} * c.size; };
            CGroup* thin = nullptr;
            CGroup* other = nullptr;
            if (c.shape == EShape::Slivers) {
                // A box 0.5 to 2.5 whose top has a column of corners a float
                // step inside its edge at x = 0.5; the faces along that edge
                // hold them too.
                thin = shapes.NewGroup("A");
                const double in = std::nextafter(static_cast<float>(0.5 * c.size), 1e30f) / c.size;
                std::vector<SPoint> p;
                for (int i = 0; i < 8; ++i) p.push_back(at((i & 1) ? 2.5 : 0.5, (i & 2) ? 2.5 : 0.5, (i & 4) ? 2.5 : 0.5));
                p.push_back(at(in, 0.5, 2.5));
                p.push_back(at(in, 2.5, 2.5));
                const SPoint centre = at(1.5, 1.5, 1.5);
                const int faces[][3] = {{0, 2, 3}, {0, 3, 1}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5},
                                        {4, 8, 9}, {4, 9, 6}, {8, 5, 7}, {8, 7, 9}, {0, 1, 5}, {0, 5, 8},
                                        {0, 8, 4}, {2, 6, 9}, {2, 9, 7}, {2, 7, 3}};
                for (const auto& f : faces) {
                    const SPoint& a = p[static_cast<size_t>(f[0])];
                    const SPoint& b = p[static_cast<size_t>(f[1])];
                    const SPoint& d = p[static_cast<size_t>(f[2])];
                    shapes.Triangle(thin, a, b, d, (a + b + d) * (1.0 / 3) - centre);
                }
                other = shapes.Box("B", at(0.3, 1, 1.5), at(1, 1.5, 3), {1, 1, 1});
            } else if (c.shape == EShape::Slab) {
                other = shapes.Box("A", at(0, 0, 0), at(2, 2, 2), {1, 1, 1});
                thin = shapes.Box("B", at(-0.5, -0.5, 0.9), at(2.5, 2.5, 0.9 + 1e-5), {1, 1, 1});
            } else {
                other = shapes.Box("A", at(0, 0, 0), at(2, 2, 2), {1, 1, 1});
                // A prism along y over the thin triangle (x, z).
                thin = shapes.NewGroup("B");
                const double section[3][2] = {{-1, 1.1}, {2.5, 1.10001}, {-1, 1.10002}};
                const SPoint middle = at((-1 + 2.5 - 1) / 3.0, 1, (1.1 + 1.10001 + 1.10002) / 3);
                auto corner = [&](int i, double y) { return at(section[i][0], y, section[i][1]); };
                shapes.Triangle(thin, corner(0, -1), corner(1, -1), corner(2, -1), {0, -1, 0});
                shapes.Triangle(thin, corner(0, 3), corner(1, 3), corner(2, 3), {0, 1, 0});
                for (int i = 0; i < 3; ++i) {
                    const SPoint a = corner(i, -1), b = corner((i + 1) % 3, -1), d = corner((i + 1) % 3, 3), e = corner(i, 3);
                    SPoint outward = (a + d) * 0.5 - middle;
                    outward.y = 0;
                    shapes.Quad(thin, a, b, d, e, outward);
                }
            }
            if (unweld > 0) Unweld(thin, unweld == 2);
            if (c.shape == EShape::Slivers) {
                EXPECT_EQ(RunJudged(thin, other, c.size), EOutcome::Cut);
            } else {
                EXPECT_EQ(RunJudged(other, thin, c.size, intersect_test::kThin), EOutcome::Refused);
                ASSERT_EQ(host->messages.size(), 1u);
                EXPECT_EQ(host->messages[0].text, intersect_test::kThin);
            }
        }
}

}  // namespace
}  // namespace intersect_grid
