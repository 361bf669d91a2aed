// Edit > Intersect on whole documents: preconditions, cases that change
// nothing, the names of the groups it makes, the closed surfaces it leaves,
// undo, and repeatability.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../bench/BenchModels.h"
#include "../document/DocFixtures.h"
#include "document/ZelkDoc.h"
#include "intersect/IntersectOutput.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"

namespace {

using doctest::AddTriangle;
using doctest::AddVertexAt;

// An axis-aligned box from lo to hi: 8 vertices, 12 outward-facing triangles
// in a new group with the document's first material, optionally all in one
// new smoothing group.
CGroup* AddBox(CZelkDoc& doc, const std::string& name, const CVector3& lo, const CVector3& hi, bool smoothed) {
    CGroup* group = doc.GetGroup(doc.CreateGroup(name));
    group->material = doc.GetMaterial(0);
    CVertex* v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = AddVertexAt(doc, (i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    CSmoothingGroup* smoothing = smoothed ? doc.workingState->smoothingGroups[doc.CreateSmoothingGroup(name)] : nullptr;
    for (const auto& f : faces) {
        for (CTriangle* t : {AddTriangle(group, v[f[0]], v[f[1]], v[f[2]]), AddTriangle(group, v[f[0]], v[f[2]], v[f[3]])})
            if (smoothing != nullptr) smoothing->AddTriangle(t);
    }
    doc.CalculateNormals();
    return group;
}

void Select(CZelkDoc& doc, CGroup* group) {
    group->SelectAll(true);
    doc.RebuildSelection();
}

std::vector<CTriangle*> TrianglesOf(const std::vector<CGroup*>& groups) {
    std::vector<CTriangle*> result;
    for (const CGroup* g : groups)
        for (CTriangle* t : g->triangles) result.push_back(t);
    return result;
}

// Every edge is used once in each direction: a closed, consistently oriented surface.
::testing::AssertionResult IsClosedAndOriented(const std::vector<CTriangle*>& triangles) {
    std::map<std::pair<const CVertex*, const CVertex*>, int> directed;
    for (const CTriangle* t : triangles)
        for (int k = 0; k < 3; ++k) ++directed[{t->vertices[k], t->vertices[(k + 1) % 3]}];
    int open = 0;
    for (const auto& [edge, count] : directed) {
        auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1) ++open;
    }
    if (triangles.empty()) return ::testing::AssertionFailure() << "no triangles";
    if (open != 0) return ::testing::AssertionFailure() << open << " of " << directed.size() << " directed edges unmatched";
    return ::testing::AssertionSuccess();
}

// Sorted corner positions of a triangle.
std::array<std::array<float, 3>, 3> Positions(const CTriangle* t) {
    std::array<std::array<float, 3>, 3> p;
    for (int k = 0; k < 3; ++k) p[k] = {t->vertices[k]->x, t->vertices[k]->y, t->vertices[k]->z};
    std::sort(p.begin(), p.end());
    return p;
}

class IntersectTest : public DocTest {
protected:
    void Run() { ASSERT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT)); }

    CGroup* Group(const std::string& name) const { return doc.FindGroupByName(name); }
    std::string Numbered(int n) const { return "Intersection " + std::to_string(n); }

    // The model's invariants after a cut.
    // With allUsed, every vertex of the document is a corner (the box models:
    // new vertices that no triangle uses are gone).
    void ExpectSoundModel(bool allUsed = true) {
        std::set<std::array<std::array<float, 3>, 3>> seen;
        std::set<const CVertex*> inDocument(doc.workingState->vertices.begin(), doc.workingState->vertices.end());
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                EXPECT_TRUE(seen.insert(Positions(t)).second) << "two triangles on the same three positions";
                for (const CVertex* v : t->vertices) {
                    EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
                    EXPECT_EQ(inDocument.count(v), 1u) << "a used vertex is in the document";
                }
                EXPECT_EQ(t->tag, 0);
            }
        for (const CVertex* v : doc.workingState->vertices) {
            EXPECT_EQ(v->tag, 0);
            if (allUsed) {
                EXPECT_FALSE(v->triangles.IsEmpty());
            }
        }
    }
};

TEST_F(IntersectTest, PreconditionsShowAMessageAndChangeNothing) {
    CGroup* a = AddBox(doc, "A", {0, 0, 0}, {2, 2, 2}, true);
    CGroup* b = AddBox(doc, "B", {1, 0.5f, 0.6f}, {3, 1.5f, 1.7f}, true);
    CGroup* c = AddBox(doc, "C", {1, -1, -1}, {1.5f, 3, 0.5f}, true);
    doc.SaveState("Boxes");
    const struct {
        const char* name;
        std::vector<std::pair<CGroup*, int>> selected;  // group, how many of its first triangles
        const char* message;
    } cases[] = {
        {"none", {}, "Select at least 2 triangles"},
        {"one triangle", {{a, 1}}, "Select at least 2 triangles"},
        {"one group", {{a, 5}}, "Select exactly 2 groups"},
        {"three groups", {{a, 2}, {b, 2}, {c, 2}}, "Select exactly 2 groups"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        doc.SelectNone();
        for (const auto& [group, count] : test.selected)
            for (int i = 0; i < count; ++i) group->triangles[i]->SetSelected(true, true);
        doc.RebuildSelection();
        const int selectedBefore = doc.GetSelectedTriangleCount();
        host->messages.clear();
        Run();
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, test.message);
        EXPECT_EQ(host->messages[0].caption, "Intersection");
        EXPECT_EQ(host->messages[0].icon, EMsgIcon::Information);
        EXPECT_EQ(host->messages[0].buttons, EMsgButtons::Ok);
        EXPECT_EQ(doc.history.GetSize(), 2);
        EXPECT_EQ(doc.workingState->groups.GetSize(), 3);
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 24);
        EXPECT_EQ(doc.GetSelectedTriangleCount(), selectedBefore);
    }
}

TEST_F(IntersectTest, NothingCrossingChangesNothing) {
    const struct {
        const char* name;
        std::vector<std::array<CVector3, 3>> first, second;
    } cases[] = {
        {"apart", {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}}, {{{{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}}}},
        {"coplanar overlap", {{{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}}}, {{{{0.5f, 0.5f, 0}, {3, 0.5f, 0}, {0.5f, 3, 0}}}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(doc.OnNewDocument());
        for (const auto* triangles : {&test.first, &test.second}) {
            CGroup* g = doc.GetGroup(doc.CreateGroup(triangles == &test.first ? "One" : "Two"));
            for (const auto& t : *triangles)
                AddTriangle(g, AddVertexAt(doc, t[0].x, t[0].y, t[0].z), AddVertexAt(doc, t[1].x, t[1].y, t[1].z),
                            AddVertexAt(doc, t[2].x, t[2].y, t[2].z));
            Select(doc, g);
        }
        doc.CalculateNormals();
        const int historyBefore = doc.history.GetSize();
        const int countBefore = g_nIntersectCount;
        host->messages.clear();
        Run();
        EXPECT_TRUE(host->messages.empty());
        EXPECT_EQ(doc.history.GetSize(), historyBefore);
        EXPECT_EQ(doc.workingState->groups.GetSize(), 2);
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 6);
        EXPECT_EQ(doc.GetSelectedTriangleCount(), 2) << "the selection stays";
        EXPECT_EQ(g_nIntersectCount, countBefore);
    }
}

// A crossing 1e-5 long beside a corner of a triangle 10 units large is a cut
// like any other: both triangles are rebuilt along it, one undo step.
TEST_F(IntersectTest, ShortCrossingCloseByACornerIsCut) {
    CGroup* one = doc.GetGroup(doc.CreateGroup("One"));
    AddTriangle(one, AddVertexAt(doc, 0, 0, 0), AddVertexAt(doc, 10, 0, 0), AddVertexAt(doc, 0, 10, 0));
    CGroup* two = doc.GetGroup(doc.CreateGroup("Two"));
    AddTriangle(two, AddVertexAt(doc, 9.99999f, -1, -1), AddVertexAt(doc, 9.99999f, -1, 1),
                AddVertexAt(doc, 9.99999f, 5, 0));
    Select(doc, one);
    Select(doc, two);
    doc.CalculateNormals();
    const int historyBefore = doc.history.GetSize();
    host->messages.clear();
    Run();
    EXPECT_TRUE(host->messages.empty());
    ASSERT_EQ(doc.history.GetSize(), historyBefore + 1);
    EXPECT_EQ(doc.history[doc.history.GetSize() - 1]->name, "Intersection");
    // Both ends of the cut are new vertices, 1e-5 apart.
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 8);
    int pieces = 0;
    for (const CGroup* g : doc.workingState->groups) pieces += g->triangles.GetSize();
    EXPECT_GT(pieces, 2);
}

TEST_F(IntersectTest, BoxPokingThroughAFaceGivesTwoClosedSurfaces) {
    CGroup* a = AddBox(doc, "A", {0, 0, 0}, {2, 2, 2}, true);
    CGroup* b = AddBox(doc, "B", {1, 0.5f, 0.6f}, {3, 1.5f, 1.7f}, true);
    Select(doc, a);
    Select(doc, b);
    const int n = g_nIntersectCount;
    const int historyBefore = doc.history.GetSize();
    Run();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(g_nIntersectCount, n + 4);
    EXPECT_EQ(doc.history.GetSize(), historyBefore + 1);
    EXPECT_EQ(doc.history[doc.history.GetSize() - 1]->name, "Intersection");
    // The first pair found is (a triangle of A, one of B), whose second
    // triangle is recorded first: B's output groups get the first numbers.
    CGroup* outsideB = Group(Numbered(n));
    CGroup* insideB = Group(Numbered(n + 1));
    CGroup* outsideA = Group(Numbered(n + 2));
    CGroup* insideA = Group(Numbered(n + 3));
    a = Group("A");
    b = Group("B");
    ASSERT_TRUE(a && b && outsideA && insideA && outsideB && insideB);
    EXPECT_EQ(doc.FindSmoothingGroupByName("SmoothtingGroup " + std::to_string(n)), nullptr);

    EXPECT_TRUE(IsClosedAndOriented(TrianglesOf({a, outsideA, b, outsideB})));
    EXPECT_TRUE(IsClosedAndOriented(TrianglesOf({insideA, insideB})));
    ExpectSoundModel();
    for (CGroup* g : {outsideA, insideA, outsideB, insideB}) EXPECT_EQ(g->material, doc.GetMaterial(0));
    // Only the inside pieces are selected.
    for (const CGroup* g : doc.workingState->groups)
        for (const CTriangle* t : g->triangles) EXPECT_EQ(t->selected, g == insideA || g == insideB) << g->name;
    // B's end inside A went to B's inside group, the part of A's face inside B to A's.
    for (const CTriangle* t : insideB->triangles) EXPECT_LT(t->GetCentroid().x, 2.0f);
    for (const CTriangle* t : outsideB->triangles) EXPECT_GT(t->GetCentroid().x, 2.0f);
    for (const CTriangle* t : insideA->triangles) EXPECT_EQ(t->GetCentroid().x, 2.0f);
    EXPECT_EQ(a->triangles.GetSize(), 10) << "A keeps its five uncut faces";
}

TEST_F(IntersectTest, BarThroughABoxIsCutAlongBothLoops) {
    CGroup* a = AddBox(doc, "A", {0, 0, 0}, {2, 2, 2}, true);
    CGroup* b = AddBox(doc, "B", {-1, 0.5f, 0.6f}, {3.2f, 1.3f, 1.5f}, true);
    Select(doc, a);
    Select(doc, b);
    const int n = g_nIntersectCount;
    Run();
    CGroup* insideB = Group(Numbered(n + 1));
    CGroup* outsideA = Group(Numbered(n + 2));
    ASSERT_TRUE(outsideA && insideB);
    bool cutAtLeft = false, cutAtRight = false;
    for (const CTriangle* t : outsideA->triangles) {
        cutAtLeft |= t->GetCentroid().x == 0.0f;
        cutAtRight |= t->GetCentroid().x == 2.0f;
    }
    EXPECT_TRUE(cutAtLeft && cutAtRight);
    std::vector<CGroup*> outside, inside;
    for (CGroup* g : doc.workingState->groups) (g->name == Numbered(n + 3) || g == insideB ? inside : outside).push_back(g);
    EXPECT_TRUE(IsClosedAndOriented(TrianglesOf(outside)));
    EXPECT_TRUE(IsClosedAndOriented(TrianglesOf(inside)));
    ExpectSoundModel();
}

TEST_F(IntersectTest, TrianglesWithoutSmoothingGroupGetOneSplitAt45Degrees) {
    CGroup* a = AddBox(doc, "A", {0, 0, 0}, {2, 2, 2}, false);
    CGroup* b = AddBox(doc, "B", {1, 0.5f, 0.6f}, {3, 1.5f, 1.7f}, false);
    Select(doc, a);
    Select(doc, b);
    const int n = g_nIntersectCount;
    Run();
    EXPECT_EQ(g_nIntersectCount, n + 4);
    // The fallback group was split into flat faces and has gone empty.
    EXPECT_EQ(doc.FindSmoothingGroupByName("SmoothtingGroup " + std::to_string(n)), nullptr);
    std::map<const CSmoothingGroup*, CVector3> normalOf;
    for (const CGroup* g : doc.workingState->groups)
        for (const CTriangle* t : g->triangles) {
            ASSERT_NE(t->smoothingGroup, nullptr);
            auto [it, added] = normalOf.emplace(t->smoothingGroup, t->faceNormal);
            EXPECT_GT(it->second.Dot(t->faceNormal), 0.99f) << "one smoothing group per flat face";
        }
    EXPECT_GE(normalOf.size(), 6u);
}

TEST_F(IntersectTest, SecondRunNumbersOnAndUndoRestoresTheSavedBytes) {
    CGroup* a = AddBox(doc, "A", {0, 0, 0}, {2, 2, 2}, true);
    CGroup* b = AddBox(doc, "B", {1, 0.5f, 0.6f}, {3, 1.5f, 1.7f}, true);
    Select(doc, a);
    Select(doc, b);
    doc.SaveState("Boxes");
    ASSERT_TRUE(doc.OnSaveDocument(TempPath("before.zlm")));
    const int n = g_nIntersectCount;
    Run();
    EXPECT_NE(Group(Numbered(n + 1)), nullptr);
    doc.OnEditUndo();
    ASSERT_TRUE(doc.OnSaveDocument(TempPath("undone.zlm")));
    EXPECT_EQ(doctest::ReadFileBytes(TempPath("undone.zlm")), doctest::ReadFileBytes(TempPath("before.zlm")));

    // The undone model again, selected as before: the numbers go on.
    Select(doc, Group("A"));
    Select(doc, Group("B"));
    Run();
    EXPECT_EQ(g_nIntersectCount, n + 8);
    EXPECT_NE(Group(Numbered(n + 5)), nullptr);
    EXPECT_NE(Group(Numbered(n + 7)), nullptr);
}

TEST_F(IntersectTest, IdenticalRunsGiveTheSameTriangleOrder) {
    std::vector<std::vector<std::array<float, 9>>> runs;
    for (int copy = 0; copy < 2; ++copy) {
        ASSERT_TRUE(doc.OnNewDocument());
        CGroup* a = AddBox(doc, "A", {0, 0, 0}, {2, 2, 2}, false);
        CGroup* b = AddBox(doc, "B", {-1, 0.5f, 0.6f}, {3.2f, 1.3f, 1.5f}, false);
        Select(doc, a);
        Select(doc, b);
        Run();
        std::vector<std::array<float, 9>> triangles;
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                std::array<float, 9> corners;
                for (int k = 0; k < 3; ++k) {
                    corners[3 * k] = t->vertices[k]->x;
                    corners[3 * k + 1] = t->vertices[k]->y;
                    corners[3 * k + 2] = t->vertices[k]->z;
                }
                triangles.push_back(corners);
            }
        runs.push_back(triangles);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(IntersectTest, TinyCutTriangleInsideTheOtherGroup) {
    CGroup* a = AddBox(doc, "A", {0, 0, 0}, {2, 2, 2}, true);
    // A sliver of area 0.0006 piercing A's +x face, its centroid inside A.
    CGroup* sliver = doc.GetGroup(doc.CreateGroup("Sliver"));
    AddTriangle(sliver, AddVertexAt(doc, 1.90f, 1, 1), AddVertexAt(doc, 2.02f, 1, 1), AddVertexAt(doc, 1.96f, 1.01f, 1));
    doc.CalculateNormals();
    Select(doc, a);
    Select(doc, sliver);
    Run();
    // The sliver's own corners stay in the document, unused, like other old vertices.
    ExpectSoundModel(false);
    EXPECT_EQ(doc.history[doc.history.GetSize() - 1]->name, "Intersection");
}

// An uncut triangle with a corner twice that lies inside the other group is
// moved to its inside group and swept there, in the same step: it is gone
// from every group and smoothing group list, and every other triangle is
// where its group and smoothing group say, with smoothing groups given or
// made for the command.
TEST_F(IntersectTest, UncutTriangleWithACornerTwiceInsideIsSwept) {
    for (const bool smoothed : {true, false}) {
        SCOPED_TRACE(smoothed ? "smoothed" : "fallback smoothing group");
        ASSERT_TRUE(doc.OnNewDocument());
        CGroup* a = AddBox(doc, "A", {0, 0, 0}, {2, 2, 2}, smoothed);
        CGroup* b = AddBox(doc, "B", {1, 0.5f, 0.6f}, {3, 1.5f, 1.7f}, smoothed);
        // On B's face inside A, along the edge of two of B's corners there.
        CVertex* inside[2] = {nullptr, nullptr};
        for (CVertex* v : doc.workingState->vertices)
            if (v->x == 1 && v->z == 0.6f) inside[v->y == 0.5f ? 0 : 1] = v;
        ASSERT_TRUE(inside[0] && inside[1]);
        CTriangle* doubled = AddTriangle(b, inside[0], inside[0], inside[1]);
        if (smoothed) doc.FindSmoothingGroupByName("B")->AddTriangle(doubled);
        Select(doc, a);
        Select(doc, b);
        Run();
        EXPECT_TRUE(host->messages.empty());
        size_t inGroups = 0;
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                ++inGroups;
                EXPECT_FALSE(t->HasRepeatedVertex()) << g->name;
                EXPECT_EQ(t->group, g);
                ASSERT_NE(t->smoothingGroup, nullptr);
                const auto& listed = t->smoothingGroup->triangles.Items();
                EXPECT_EQ(std::count(listed.begin(), listed.end(), t), 1);
            }
        size_t inSmoothingGroups = 0;
        for (const CSmoothingGroup* s : doc.workingState->smoothingGroups) inSmoothingGroups += s->triangles.Items().size();
        EXPECT_EQ(inSmoothingGroups, inGroups);
        ExpectSoundModel();
    }
}

// The normals after a cut are those computing every normal of the model
// gives, bit for bit: on a model far from the origin (cut in a moved frame,
// where the pieces are made), with smoothing groups and without, beside a
// group that takes no part, and whether face normals were current before
// the command or not (a stale one, in a cut group or elsewhere).
TEST_F(IntersectTest, NormalsAreThoseOfTheWholeRecompute) {
    struct SCase {
        const char* name;
        CVector3 at;        // where the spheres lie
        bool smoothed;      // the first sphere in a smoothing group of its own
        int staleIn;        // a face normal out of date before the cut: none (-1), the first sphere (0), the bystander (2)
    };
    const SCase cases[] = {
        {"near the origin, no smoothing groups", {0, 0, 0}, false, -1},
        {"far from the origin, one sphere smoothed", {1000.5f, -2000.25f, 300}, true, -1},
        {"a stale face normal in the group taking no part", {1000.5f, -2000.25f, 300}, true, 2},
        {"a stale face normal in a cut group", {-40, 7, 0.5f}, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        CGroup* one = bench::AddSelectedSphere(doc, "One", c.at, 9, 20);
        bench::AddSelectedSphere(doc, "Two", c.at + CVector3(0.7f, 0.31f, 0.13f), 9, 20);
        AddBox(doc, "Bystander", c.at + CVector3(5, 5, 5), c.at + CVector3(6, 6.5f, 7), false);
        if (c.smoothed) {
            CSmoothingGroup* smoothing = doc.workingState->smoothingGroups[doc.CreateSmoothingGroup("One")];
            for (CTriangle* t : one->triangles) smoothing->AddTriangle(t);
        }
        doc.CalculateNormals();
        doc.RebuildSelection();
        if (c.staleIn >= 0) {
            // A triangle far from the cut: the one of least x (the other sphere lies towards +x).
            CGroup* stale = doc.GetGroup(c.staleIn);
            CTriangle* farthest = stale->triangles[0];
            for (CTriangle* t : stale->triangles)
                if (t->GetCentroid().x < farthest->GetCentroid().x) farthest = t;
            farthest->faceNormal = CVector3(0.6f, 0.8f, 0);
        }
        const int n = g_nIntersectCount;
        Run();
        ASSERT_NE(Group(Numbered(n)), nullptr) << "the spheres were cut";
        std::vector<CVector3> after;
        auto gather = [&](std::vector<CVector3>& normals) {
            normals.clear();
            for (const CGroup* g : doc.workingState->groups)
                for (const CTriangle* t : g->triangles) {
                    normals.push_back(t->faceNormal);
                    for (const CVector3& corner : t->cornerNormals) normals.push_back(corner);
                }
            for (const CVertex* v : doc.workingState->vertices) normals.push_back(v->normal);
        };
        gather(after);
        doc.CalculateNormals();
        std::vector<CVector3> whole;
        gather(whole);
        ASSERT_EQ(after.size(), whole.size());
        size_t differing = 0;
        for (size_t i = 0; i < after.size(); ++i)
            differing += std::memcmp(&after[i], &whole[i], sizeof(CVector3)) != 0;
        EXPECT_EQ(differing, 0u) << "of " << after.size() << " normals";
    }
}

}  // namespace
