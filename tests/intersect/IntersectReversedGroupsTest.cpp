// Edit > Intersect on groups turned inside out (every face of a shell turned
// inward, as Reverse Vertex Order leaves it): a group bounds what its surface
// encloses whichever way its faces turn. Each case is checked against the
// volumes the groups enclose as built facing outward: cut, with one step and
// no message, the pieces inside exactly where they lie inside the other
// group's volume, every piece facing as its input did, the inside and the
// outside sets each closed by place, and no two vertices of one place joined
// away from the cut.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "IntersectGridKit.h"

namespace intersect_grid {
namespace {

using CPlace = std::array<float, 3>;
CPlace PlaceOf(const CVertex* v) { return {v->x + 0.0f, v->y + 0.0f, v->z + 0.0f}; }

// Directed edges of the set, by their corners' places, used a different
// number of times each way, the triangles of turned taken the other way
// round (as the volume they bound faces); triangles with a place twice count
// as none.
int UnpairedByPlace(const std::vector<const CTriangle*>& set, const std::set<const CTriangle*>& turned) {
    std::map<std::pair<CPlace, CPlace>, int> directed;
    for (const CTriangle* t : set) {
        CPlace p[3] = {PlaceOf(t->vertices[0]), PlaceOf(t->vertices[1]), PlaceOf(t->vertices[2])};
        if (p[0] == p[1] || p[1] == p[2] || p[2] == p[0]) continue;
        if (turned.count(t) != 0) std::swap(p[1], p[2]);
        for (int k = 0; k < 3; ++k) ++directed[{p[k], p[(k + 1) % 3]}];
    }
    int unpaired = 0;
    for (const auto& [edge, count] : directed) {
        auto back = directed.find({edge.second, edge.first});
        unpaired += (back == directed.end() ? 0 : back->second) != count;
    }
    return unpaired;
}

// The surface of the group with the triangles of turned facing the other way:
// what the group encloses as its maker meant it.
CSurface Intended(CGroup* group, const std::set<const CTriangle*>& turned) {
    for (CTriangle* t : group->triangles)
        if (turned.count(t) != 0) t->FlipWinding();
    CSurface surface(group);
    for (CTriangle* t : group->triangles)
        if (turned.count(t) != 0) t->FlipWinding();
    return surface;
}

class IntersectReversedGroupsTest : public CIntersectPairTest {
protected:
    // The command on the document's selection of a and b (a's pieces told
    // apart by its material), checked as CIntersectCheck checks it but
    // against the volumes the groups enclose (intendedA, intendedB). nested:
    // whether a shell of a group may lie inside another of it (found by a
    // point well in front of each piece); where none does, every piece
    // bounds its group's volume.
    // crossing: whether shells of a group may pass through each other or lie
    // face on face facing the same way (two layers of one boundary): a
    // triangle the cut does not divide where it passes into another shell
    // bounds the volume in part, and either of two layers may be the one
    // that goes inside; a piece with its own volume on both sides of it, or
    // lying on two faces of its group facing its way, may go either way then.
    EOutcome RunAgainst(CGroup* a, CGroup* b, const CSurface& intendedA, const CSurface& intendedB, double size,
                        bool nested = true, bool crossing = false) {
        const CSurface actualA(a), actualB(b);
        const CMaterial* materialA = a->material;
        const CSurface* other[2] = {&intendedB, &intendedA};
        const CSurface* own[2] = {&intendedA, &intendedB};
        const CSurface* faces[2] = {&actualA, &actualB};
        double farthest = 0;
        // The vertex objects at each place, before.
        std::map<CPlace, std::set<const CVertex*>> before;
        for (const CGroup* g : {a, b})
            for (const CTriangle* t : g->triangles)
                for (const CVertex* v : t->vertices) {
                    before[PlaceOf(v)].insert(v);
                    farthest = std::max({farthest, std::fabs(double(v->x)), std::fabs(double(v->y)), std::fabs(double(v->z))});
                }
        const float far = static_cast<float>(farthest);
        const double step = static_cast<double>(std::nextafter(far, 2 * far + 1)) - far;
        auto near = [&](double fraction, double steps) { return std::max(fraction * size, steps * step); };
        // The volumes as the groups enclose them (a turned shell's faces taken facing outward).
        intersect_test::SGroupsBefore groupsBefore = intersect_test::SelectedGroupsBefore(doc);
        groupsBefore.faces = {intendedA.Faces(), intendedB.Faces()};
        const std::string beforeFile = TempPath("before.zlm"), afterFile = TempPath("after.zlm");
        EXPECT_TRUE(doc.OnSaveDocument(beforeFile));
        const int history = doc.history.GetSize();
        const size_t messages = host->messages.size();
        EXPECT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT));
        if (doc.history.GetSize() == history) {
            const bool refused = host->messages.size() != messages;
            for (size_t m = messages; m < host->messages.size(); ++m) ADD_FAILURE() << "refused: " << host->messages[m].text;
            EXPECT_TRUE(doc.OnSaveDocument(afterFile));
            EXPECT_TRUE(doctest::ReadFileBytes(afterFile) == doctest::ReadFileBytes(beforeFile)) << "the file changed";
            for (int g = 0; g < 2; ++g) {
                const auto parts = CIntersectCheck::PartsAgainst(own[g]->Faces(), *other[g], 1e-3 * size, 1e-5 * size);
                EXPECT_FALSE(!refused && parts.inside && parts.outside) << "the groups cross but were left as they were";
            }
            return refused ? EOutcome::Refused : EOutcome::Untouched;
        }
        EXPECT_EQ(host->messages.size(), messages);
        EXPECT_EQ(doc.history.GetSize(), history + 1);
        std::vector<const CTriangle*> inside, outside;
        std::set<const CTriangle*> turnedPieces;
        std::map<CPlace, std::set<const CVertex*>> after;
        int misplaced = 0, turned = 0;
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                EXPECT_FALSE(t->HasRepeatedVertex());
                (t->selected ? inside : outside).push_back(t);
                for (const CVertex* v : t->vertices) after[PlaceOf(v)].insert(v);
                const int from = g->material == materialA ? 0 : 1;
                const CFace face = FaceOf(t);
                const SPoint centre = CentroidOf(face), normal = NormalOf(face);
                if (normal.Length() > 0) {
                    // Facing as an input face it lies on does, give or take 45 degrees.
                    bool facing = false;
                    for (const CFace& f : faces[from]->Faces()) {
                        const SPoint n = NormalOf(f);
                        facing = facing || (normal.Dot(n) > std::sqrt(0.5) * normal.Length() * n.Length() &&
                                            DistanceToFace(centre, f) < near(1e-5, 2));
                    }
                    turned += !facing;
                }
                // A piece of a turned shell faces against the volume's face it lies on.
                SPoint outward = normal;
                for (const CFace& f : own[from]->Faces())
                    if (DistanceToFace(centre, f) < near(1e-5, 2) && NormalOf(f).Dot(normal) < 0) {
                        outward = normal * -1.0;
                        turnedPieces.insert(t);
                    }
                if (other[from]->Distance(centre) < near(1e-4, 4)) continue;
                // Where the group's own volume lies on both sides of the piece
                // (a shell nested in another of its group facing the same
                // way), the piece bounds no volume of its own.
                const SPoint front = centre + outward * (near(1e-3, 16) / outward.Length());
                if (crossing) {
                    const SPoint back = centre - outward * (near(1e-3, 16) / outward.Length());
                    if (own[from]->Distance(front) > near(1e-4, 4) && own[from]->Inside(front) && own[from]->Inside(back))
                        continue;
                    int layers = 0;
                    for (const CFace& f : own[from]->Faces())
                        layers += DistanceToFace(centre, f) < near(1e-5, 2) && NormalOf(f).Dot(outward) > 0;
                    if (layers >= 2) continue;
                }
                const bool bounds = !nested || own[from]->Distance(front) < near(1e-4, 4) || !own[from]->Inside(front);
                // Inside exactly where it lies inside the other volume, also
                // where it bounds none of its own group's.
                misplaced += other[from]->Inside(centre) != t->selected;
            }
        EXPECT_EQ(misplaced, 0) << "pieces on the wrong side of the other volume";
        EXPECT_EQ(turned, 0) << "pieces facing away from their input";
        EXPECT_FALSE(inside.empty());
        // Closed as sets, or as surfaces of the pieces that bound their
        // group's volume (walls and nested shells inside close nothing).
        const bool setsClose = UnpairedByPlace(inside, turnedPieces) == 0 && UnpairedByPlace(outside, turnedPieces) == 0;
        EXPECT_TRUE(setsClose || intersect_test::OpenBoundingEdges(groupsBefore, inside, outside) == 0) << "inside set open";
        EXPECT_TRUE(setsClose || intersect_test::OpenBoundingEdges(groupsBefore, outside, inside) == 0) << "outside set open";
        // Two vertices of one place stay two, but where the cut runs.
        int joined = 0;
        for (const auto& [place, vertices] : before) {
            auto found = after.find(place);
            if (vertices.size() < 2 || found == after.end() || found->second.size() >= vertices.size()) continue;
            const SPoint p{place[0], place[1], place[2]};
            joined += intendedA.Distance(p) > near(1e-5, 4) || intendedB.Distance(p) > near(1e-5, 4);
        }
        EXPECT_EQ(joined, 0) << "vertices joined away from the cut";
        return EOutcome::Cut;
    }

    // Weld Vertices on the group's corners at the place.
    void WeldAt(CGroup* group, const SPoint& place) {
        doc.SelectNone();
        for (CTriangle* t : group->triangles)
            for (CVertex* v : t->vertices)
                v->selected = v->x == static_cast<float>(place.x) && v->y == static_cast<float>(place.y) &&
                               v->z == static_cast<float>(place.z);
        doc.RebuildSelection();
        EXPECT_TRUE(doc.OnCommand(ID_EDIT_WELD));
        doc.SelectNone();
    }

    // Moves every triangle of from into into and deletes from.
    void Regroup(CGroup* from, CGroup* into) {
        while (!from->triangles.IsEmpty()) {
            CTriangle* t = from->triangles[0];
            from->RemoveTriangle(t);
            into->AddTriangle(t);
        }
        doc.DeleteEmptyGroups();
    }
};

// The shared model: a closed box with every face turned inward and a bar
// through it. It is cut as the box facing outward is.
TEST_F(IntersectReversedGroupsTest, InsideOutBoxWithBarIsCut) {
    ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/intersect-groups-inside-out-box-bar.zlm"));
    host->messages.clear();
    const std::vector<CGroup*> groups = SelectedGroupsApart();
    ASSERT_EQ(groups.size(), 2u);
    // The box is the group of negative volume.
    std::set<const CTriangle*> turned[2];
    for (int g = 0; g < 2; ++g) {
        double volume = 0;
        for (const CTriangle* t : groups[g]->triangles) {
            const CFace f = FaceOf(t);
            volume += f[0].Dot(f[1].Cross(f[2]));
        }
        if (volume < 0) turned[g].insert(groups[g]->triangles.begin(), groups[g]->triangles.end());
    }
    ASSERT_EQ(turned[0].size() + turned[1].size(), groups[0]->triangles.GetSize() + 0u);
    const CSurface intendedA = Intended(groups[0], turned[0]), intendedB = Intended(groups[1], turned[1]);
    EXPECT_EQ(RunAgainst(groups[0], groups[1], intendedA, intendedB, 1), EOutcome::Cut);
}

// What a case builds: the two groups (a first), and the triangles to turn.
struct SBuilt {
    CGroup* a = nullptr;
    CGroup* b = nullptr;
    std::vector<CTriangle*> turn;
};

// Shells turned inside out, whole groups or one of several, at sizes 0.01
// to 250 and up to 10,000 units from the origin: each is cut as the same
// shapes facing outward are. A reversed shell inside another of its group
// stays a hollow when the whole group is turned.
TEST_F(IntersectReversedGroupsTest, TurnedShellsAreCutAsTheyEnclose) {
    using CBuild = std::function<SBuilt(CShapes&, const std::function<SPoint(double, double, double)>&)>;
    const auto all = [](CGroup* g) { return std::vector<CTriangle*>(g->triangles.begin(), g->triangles.end()); };
    const struct {
        const char* name;
        CBuild build;
    } cases[] = {
        {"box turned, bar through it",
         [&](CShapes& s, const auto& at) {
             CGroup* a = s.Box("A", at(0, 0, 0), at(4, 4, 4), {2, 2, 2});
             CGroup* b = s.Box("B", at(1.5, 1.5, -1), at(2.5, 2.25, 5), {1, 1, 3});
             return SBuilt{a, b, all(a)};
         }},
        {"one of two boxes of a group turned, bar through both",
         [&](CShapes& s, const auto& at) {
             CGroup* a = s.Box("A", at(0, 0, 0), at(2, 2, 2), {1, 1, 1});
             CGroup* second = s.Box("A second", at(3, 0, 0), at(5, 2, 2), {1, 1, 1});
             std::vector<CTriangle*> turn = all(second);
             Regroup(second, a);
             CGroup* b = s.Box("B", at(-1, 0.7, 0.6), at(6, 1.3, 1.4), {3, 1, 1});
             return SBuilt{a, b, turn};
         }},
        {"the smaller of two boxes of a group turned, resting on the other's corner welded there, bar through it",
         [&](CShapes& s, const auto& at) {
             CGroup* a = s.Box("A", at(0, 0, 0), at(2, 2, 2), {1, 1, 1});
             CGroup* second = s.Box("A second", at(2, 2, 2), at(3, 3, 3), {1, 1, 1});
             std::vector<CTriangle*> turn = all(second);
             Regroup(second, a);
             WeldAt(a, at(2, 2, 2));
             CGroup* b = s.Box("B", at(2.25, 2.375, 1), at(2.75, 2.625, 4), {1, 1, 2});
             return SBuilt{a, b, turn};
         }},
        {"overlapping boxes, both turned",
         [&](CShapes& s, const auto& at) {
             CGroup* a = s.Box("A", at(0, 0, 0), at(3, 3, 3), {1, 1, 1});
             CGroup* b = s.Box("B", at(1.5, 1.25, 1.125), at(4.5, 4.25, 4.125), {1, 1, 1});
             std::vector<CTriangle*> turn = all(a), more = all(b);
             turn.insert(turn.end(), more.begin(), more.end());
             return SBuilt{a, b, turn};
         }},
        {"overlapping boxes, the second turned",
         [&](CShapes& s, const auto& at) {
             CGroup* a = s.Box("A", at(0, 0, 0), at(3, 3, 3), {1, 1, 1});
             CGroup* b = s.Box("B", at(1.5, 1.25, 1.125), at(4.5, 4.25, 4.125), {1, 1, 1});
             return SBuilt{a, b, all(b)};
         }},
        {"sphere turned, through a slab",
         [&](CShapes& s, const auto& at) {
             const SPoint c = at(2, 2, 2), e = at(3, 2, 2);
             CGroup* a = SShapeCall::Tool(kSphereTool, {10, 6, 0}, c, 3 * (e.x - c.x)).Build(s, "A");
             CGroup* b = s.Box("B", at(0, 0, 1.75), at(4, 4, 2.375), {2, 2, 1});
             return SBuilt{a, b, all(a)};
         }},
        {"box with a hollow turned, bar through both walls",
         [&](CShapes& s, const auto& at) {
             const SPoint unit = at(1, 0, 0) - at(0, 0, 0);
             CGroup* a = s.NestedBoxes("A", at(0, 0, 0), at(4, 4, 4), 2, 0b10, unit.x, {1, 1, 1});
             CGroup* b = s.Box("B", at(1.5, 1.5, -1), at(2.5, 2.25, 5), {1, 1, 3});
             return SBuilt{a, b, all(a)};
         }},
        {"boxes nested facing one way turned, bar through both",
         [&](CShapes& s, const auto& at) {
             const SPoint unit = at(1, 0, 0) - at(0, 0, 0);
             CGroup* a = s.NestedBoxes("A", at(0, 0, 0), at(4, 4, 4), 2, 0, unit.x, {1, 1, 1});
             CGroup* b = s.Box("B", at(1.5, 1.5, -1), at(2.5, 2.25, 5), {1, 1, 3});
             return SBuilt{a, b, all(a)};
         }},
    };
    const struct {
        double size;
        SPoint origin;
    } places[] = {{1, {0, 0, 0}}, {0.01, {0, 0, 0}}, {250, {0, 0, 0}}, {1, {3000, -3000, 3000}}, {2, {10000, 0, -10000}}};
    for (const auto& c : cases)
        for (const auto& p : places) {
            SCOPED_TRACE(std::string(c.name) + ", size " + std::to_string(p.size) + " at " + std::to_string(p.origin.x));
            ASSERT_TRUE(doc.OnNewDocument());
            host->messages.clear();
            CShapes shapes(doc);
            const auto at = [&](double x, double y, double z) { return p.origin + SPoint{x, y, z} * p.size; };
            const SBuilt built = c.build(shapes, at);
            // The volumes as built, facing outward; then the faces turned.
            const CSurface intendedA(built.a), intendedB(built.b);
            for (CTriangle* t : built.turn) t->FlipWinding();
            SelectBoth(doc, built.a, built.b);
            EXPECT_EQ(RunAgainst(built.a, built.b, intendedA, intendedB, p.size), EOutcome::Cut);
        }
}

// Two shells of one group that pass through each other or lie one inside
// the other sharing faces, turned inside out or not: the group encloses the
// union of what they enclose facing outward. The shells are not cut where
// they meet, so a triangle passing into the other shell goes inside or
// outside whole with its neighbours, as the other group's cut needs it for
// the inside to close; a face lying on a face of the other shell facing the
// same way is one layer of the boundary too many, left outside. Each is cut
// as the same shapes facing outward are, never refused.
TEST_F(IntersectReversedGroupsTest, CrossingAndLayeredShellsAreCutAsTheyEnclose) {
    // Two shells (a, and second moved into a); b the other group, with
    // bSecond moved into it where there is one.
    struct SShells {
        CGroup* a;
        CGroup* second;
        CGroup* b;
        CGroup* bSecond = nullptr;
    };
    using CBuild = std::function<SShells(CShapes&, const std::function<SPoint(double, double, double)>&)>;
    const CBuild crossingBoxes = [](CShapes& s, const auto& at) {
        // Crossing each other, the sides at x = -2 and the bottoms on one
        // plane; the cylinder holds them but for the first's top, which its
        // top passes through.
        CGroup* a = s.Box("A", at(-2, -1, 0), at(-1, 0, 3), {1, 1, 3});
        CGroup* second = s.Box("A second", at(-2, -0.5, 0), at(0, 0.5, 2), {1, 2, 1});
        const SPoint base = at(-1, 0.5, -0.5), rim = at(1, 0.5, -0.5), top = at(-1, 0.5, 2.5);
        CGroup* b = s.Cylinder("B", 2, base, rim.x - base.x, top.z - base.z, 11, 1);
        return SShells{a, second, b};
    };
    const CBuild crossingBars = [](CShapes& s, const auto& at) {
        // Two bars crossing like a plus, the second taller; the other group
        // a box round where they cross that cuts all four arms. Triangles
        // of the first bar's top and sides pass into the second whole, and
        // their neighbours not: sorted one by one they left both sets open.
        CGroup* a = s.Box("A", at(-3, -0.5, 0), at(3, 0.5, 1), {6, 2, 1});
        CGroup* second = s.Box("A second", at(-0.5, -3, -0.25), at(0.5, 3, 1.25), {2, 6, 2});
        CGroup* b = s.Box("B", at(-1.5, -1.5, -1), at(1.5, 1.5, 2), {3, 3, 3});
        return SShells{a, second, b};
    };
    const CBuild boxInBox = [](CShapes& s, const auto& at) {
        // The second inside the first, sharing the faces at x = 0 and
        // y = 1; a bar through both along x.
        CGroup* a = s.Box("A", at(0, -1, -1), at(3, 1, 2), {3, 2, 3});
        CGroup* second = s.Box("A second", at(0, 0, -0.5), at(2, 1, 1), {1, 1, 1});
        CGroup* b = s.Box("B", at(-1, -0.25, 0.25), at(4, 0.25, 0.75), {3, 1, 1});
        return SShells{a, second, b};
    };
    const CBuild sharingFiveFaces = [](CShapes& s, const auto& at) {
        // The second inside the first, sharing all its faces but the one at
        // y = 1; the other group two boxes apart, the first through the
        // shared faces at x = -0.5 and z = -0.5 with a side on the plane of
        // the shared face at x = -0.5.
        CGroup* a = s.Box("A", at(-0.5, -0.5, -0.5), at(1.5, 1.5, 1.5), {2, 2, 2});
        CGroup* second = s.Box("A second", at(-0.5, -0.5, -0.5), at(1.5, 1, 1.5), {1, 2, 1});
        CGroup* b = s.Box("B", at(-0.5, -1.5, -2), at(0.5, 0.5, 1), {1, 2, 3});
        CGroup* bSecond = s.Box("B second", at(-0.5, 1.5, -2), at(0.5, 3.5, 1), {1, 2, 3});
        return SShells{a, second, b, bSecond};
    };
    const CBuild barAlongAFace = [](CShapes& s, const auto& at) {
        // Overlapping boxes whose triangles meet along where they cross; a
        // bar through their overlap with a side on the second's side.
        CGroup* a = s.Box("A", at(-1.5, -1, -0.5), at(0, 0, 0.5), {3, 2, 2});
        CGroup* second = s.Box("A second", at(-1.5, -1, 0), at(-0.5, 1, 2), {1, 2, 1});
        CGroup* b = s.Box("B", at(-1, -0.25, -1.5), at(-0.5, 0.25, 3), {2, 1, 1});
        return SShells{a, second, b};
    };
    const CBuild overlappingOnThreePlanes = [](CShapes& s, const auto& at) {
        // Overlapping boxes with their sides at x = -1, their bottoms and
        // their tops in one plane; a bar through both along x.
        CGroup* a = s.Box("A", at(-1, -1, 0), at(1, 1, 2), {2, 2, 2});
        CGroup* second = s.Box("A second", at(-1, 0, 0), at(0, 2, 2), {1, 2, 1});
        CGroup* b = s.Box("B", at(-2, 0.25, 0.75), at(2, 0.75, 1.25), {3, 1, 1});
        return SShells{a, second, b};
    };
    const CBuild overlappingInACylinder = [](CShapes& s, const auto& at) {
        // Overlapping boxes with their sides at x = 0 in one plane; a
        // cylinder holding the first but its top and its side at x = 0.
        CGroup* a = s.Box("A", at(0, -1.5, -0.5), at(1, -0.5, 1), {2, 2, 3});
        CGroup* second = s.Box("A second", at(0, -1, 0.5), at(1.5, 0.5, 1.5), {1, 1, 1});
        const SPoint base = at(1, -0.5, -1), rim = at(2.5, -0.5, -1), top = at(1, -0.5, 1);
        CGroup* b = s.Cylinder("B", 2, base, rim.x - base.x, top.z - base.z, 11, 2);
        return SShells{a, second, b};
    };
    const CBuild onACylindersBase = [](CShapes& s, const auto& at) {
        // Overlapping boxes with their bottoms at y = 0 in one plane, made
        // after the other group: a cylinder standing on that plane through
        // both. Of the two bottoms lying on the cylinder's base, only the
        // first bounds their group's volume.
        const SPoint base = at(0, 0, -0.5), rim = at(1, 0, -0.5), top = at(0, 1.5, -0.5);
        CGroup* b = s.Cylinder("B", 1, base, rim.x - base.x, top.y - base.y, 8, 3);
        CGroup* a = s.Box("A", at(-0.5, 0, -0.5), at(1, 1, 1), {3, 2, 3});
        CGroup* second = s.Box("A second", at(0, 0, 0), at(1.5, 2, 2), {1, 1, 1});
        return SShells{a, second, b};
    };
    const CBuild onAWall = [](CShapes& s, const auto& at) {
        // Boxes resting side by side, face to face at x = -0.5 along part
        // of their sides, made after the other group: two boxes apart, the
        // second's side on that plane across where they touch. The wall
        // bounds no volume of its group: the other's side there lies
        // inside it, the wall's faces outside.
        CGroup* b = s.Box("B", at(-0.5, -0.5, -2), at(1.5, 2.5, -1), {2, 3, 1});
        CGroup* bSecond = s.Box("B second", at(-0.5, -0.5, 0), at(1.5, 2.5, 1), {2, 3, 1});
        CGroup* a = s.Box("A", at(-1.5, 0, -0.5), at(-0.5, 1, 1.5), {1, 1, 2});
        CGroup* second = s.Box("A second", at(-0.5, 0, 0.5), at(0.5, 1, 2), {1, 1, 1});
        return SShells{a, second, b, bSecond};
    };
    const struct {
        const char* name;
        const CBuild* build;
        bool turnA, turnSecond, turnB;
        bool weld = false;  // Weld Vertices on the first group's corners once regrouped
    } cases[] = {
        {"boxes face to face on a side of the other group, turned, one of its boxes turned", &onAWall, true, true, true},
        {"boxes face to face on a side of the other group facing outward", &onAWall, false, false, false},
        {"overlapping boxes on a cylinder's base, both turned", &onACylindersBase, true, true, false},
        {"overlapping boxes on a cylinder's base facing outward", &onACylindersBase, false, false, false},
        {"overlapping boxes sharing a plane, both turned, in a cylinder", &overlappingInACylinder, true, true, false},
        {"overlapping boxes sharing a plane facing outward, in a cylinder", &overlappingInACylinder, false, false, false},
        {"overlapping boxes sharing three planes, both turned, a bar through both", &overlappingOnThreePlanes, true, true, false},
        {"overlapping boxes sharing three planes welded, both turned, a bar through both", &overlappingOnThreePlanes, true,
         true, false, true},
        {"overlapping boxes sharing three planes welded facing outward, a bar through both", &overlappingOnThreePlanes,
         false, false, false, true},
        {"overlapping boxes sharing three planes facing outward, a bar through both", &overlappingOnThreePlanes, false, false, false},
        {"crossing boxes, both turned, the other group turned", &crossingBoxes, true, true, true},
        {"crossing boxes facing outward", &crossingBoxes, false, false, false},
        {"crossing boxes, the first turned", &crossingBoxes, true, false, false},
        {"crossing boxes, the second turned", &crossingBoxes, false, true, false},
        {"crossing boxes facing outward, the other group turned", &crossingBoxes, false, false, true},
        {"crossing bars facing outward", &crossingBars, false, false, false},
        {"crossing bars, both turned", &crossingBars, true, true, false},
        {"crossing bars, the second turned, the other group turned", &crossingBars, false, true, true},
        {"box in a box sharing faces, both turned", &boxInBox, true, true, false},
        {"box in a box sharing faces, facing outward", &boxInBox, false, false, false},
        {"box in a box sharing five faces, both turned, one of two boxes of the other turned", &sharingFiveFaces, true,
         true, true},
        {"box in a box sharing five faces, facing outward", &sharingFiveFaces, false, false, false},
        {"overlapping boxes, the second turned, a bar along its side", &barAlongAFace, false, true, false},
        {"overlapping boxes facing outward, a bar along a side", &barAlongAFace, false, false, false},
    };
    const struct {
        double size;
        SPoint origin;
    } places[] = {{1, {0, 0, 0}}, {0.01, {0, 0, 0}}, {250, {0, 0, 0}}, {1, {3000, -3000, 3000}}, {2, {10000, 0, -10000}}};
    const auto all = [](CGroup* g) { return std::vector<CTriangle*>(g->triangles.begin(), g->triangles.end()); };
    for (const auto& c : cases)
        for (const auto& p : places) {
            SCOPED_TRACE(std::string(c.name) + ", size " + std::to_string(p.size) + " at " + std::to_string(p.origin.x));
            ASSERT_TRUE(doc.OnNewDocument());
            host->messages.clear();
            CShapes shapes(doc);
            const auto at = [&](double x, double y, double z) { return p.origin + SPoint{x, y, z} * p.size; };
            const SShells built = (*c.build)(shapes, at);
            std::vector<CTriangle*> turn;
            for (const auto& [group, turned] : {std::pair{built.a, c.turnA}, {built.second, c.turnSecond}, {built.b, c.turnB}})
                if (turned) {
                    const std::vector<CTriangle*> more = all(group);
                    turn.insert(turn.end(), more.begin(), more.end());
                }
            Regroup(built.second, built.a);
            if (built.bSecond != nullptr) Regroup(built.bSecond, built.b);
            if (c.weld) {
                doc.SelectNone();
                for (const CTriangle* t : built.a->triangles)
                    for (CVertex* v : t->vertices) v->selected = true;
                doc.RebuildSelection();
                EXPECT_TRUE(doc.OnCommand(ID_EDIT_WELD));
                doc.SelectNone();
            }
            // The volumes as built, facing outward; then the faces turned.
            const CSurface intendedA(built.a), intendedB(built.b);
            for (CTriangle* t : turn) t->FlipWinding();
            SelectBoth(doc, built.a, built.b);
            EXPECT_EQ(RunAgainst(built.a, built.b, intendedA, intendedB, p.size, true, true), EOutcome::Cut);
        }
}

// A box resting on a floor, and a pillar of the floor's group hanging
// through the box's top to end a little above its bottom: a few float steps
// 3,000 and 10,000 units out, less than the distance at which the cut probes
// beside a face. The box's bottom, lying on the floor, is no part of the
// pillar's volume: the pillar's end inside the box goes inside, and the
// bottom stays outside.
TEST_F(IntersectReversedGroupsTest, PartOfTheOtherGroupJustBehindAFaceIsNotItsVolume) {
    const struct {
        double origin, gap;
        SPoint lo, hi;  // the pillar's section
    } cases[] = {
        {0, 1e-3, {0.7, 0.7, 0}, {1.3, 1.3, 0}},
        {3000, 1e-3, {0.7, 0.7, 0}, {1.3, 1.3, 0}},
        {3000, 1e-3, {0.9, 0.8, 0}, {1.1, 1.2, 0}},
        {3000, 2e-3, {0.7, 0.7, 0}, {1.3, 1.3, 0}},
        {10000, 4e-3, {0.7, 0.7, 0}, {1.3, 1.3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("pillar " + std::to_string(c.gap) + " above the bottom at " + std::to_string(c.origin));
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        CShapes shapes(doc);
        const SPoint o{c.origin, c.origin, c.origin};
        CGroup* floor = shapes.Box("B", o + SPoint{0, 0, -0.5}, o + SPoint{2, 2, 0}, {2, 2, 1});
        CGroup* pillar = shapes.Box("P", o + SPoint{c.lo.x, c.lo.y, c.gap}, o + SPoint{c.hi.x, c.hi.y, 1.5}, {1, 1, 1});
        Regroup(pillar, floor);
        CGroup* box = shapes.Box("A", o + SPoint{0.5, 0.5, 0}, o + SPoint{1.5, 1.5, 1}, {1, 1, 1});
        SelectBoth(doc, box, floor);
        const CSurface surfaceA(box), surfaceB(floor);
        EXPECT_EQ(RunAgainst(box, floor, surfaceA, surfaceB, 1, false), EOutcome::Cut);
    }
}

}  // namespace
}  // namespace intersect_grid
