// The visibility rule: a vertex used by triangles is hidden exactly when no
// visible group uses it (a loose vertex keeps its flag). Every command that
// changes which groups use a vertex must leave the rule standing, or hidden
// triangles become reachable through a vertex left visible.
#include <array>
#include <map>
#include <random>
#include <set>

#include "MeshEditFixtures.h"
#include "tools/ToolExtrude.h"

using namespace doctest;
using namespace meshtest;

namespace {

// A strip of 2 x 6 unit quads in three groups of two columns; neighbouring
// groups share the vertices of their common column line.
void AddStrip(CZelkDoc& doc, float z) {
    CVertex* grid[7][3];
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 3; ++y) grid[x][y] = AddVertexAt(doc, static_cast<float>(x), static_cast<float>(y), z);
    CGroup* groups[3];
    for (int g = 0; g < 3; ++g) {
        groups[g] = doc.GetGroup(doc.CreateGroup("G" + std::to_string(g)));
        groups[g]->material = doc.GetMaterial(0);
    }
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 2; ++y) {
            CGroup* group = groups[x / 2];
            AddTriangle(group, grid[x][y], grid[x + 1][y], grid[x + 1][y + 1]);
            AddTriangle(group, grid[x][y], grid[x + 1][y + 1], grid[x][y + 1]);
        }
    doc.CalculateNormals();
}

// Selects some visible triangles (with their corners) of some of the
// groups, so hiding them leaves other groups shown, and some more visible
// vertices.
void SelectSomething(CZelkDoc& doc, std::mt19937& random) {
    doc.SelectNone();
    for (CGroup* group : doc.workingState->groups) {
        if (!group->visible || random() % 2 == 0) continue;
        for (CTriangle* t : group->triangles)
            if (random() % 3 == 0) t->SetSelected(true, true);
    }
    for (CVertex* vertex : doc.workingState->vertices)
        if (vertex->visible && random() % 6 == 0) vertex->selected = true;
    doc.RebuildSelection();
}

// The triangles of every hidden group.
std::map<CGroup*, std::set<CTriangle*>> HiddenTriangles(const CZelkDoc& doc) {
    std::map<CGroup*, std::set<CTriangle*>> hidden;
    for (CGroup* group : doc.workingState->groups)
        if (!group->visible) hidden[group] = std::set<CTriangle*>(group->triangles.begin(), group->triangles.end());
    return hidden;
}

// The corners of each of those triangles, to tell afterwards what became of
// a triangle that went.
std::map<CTriangle*, std::array<CVertex*, 3>> CornersOf(const std::map<CGroup*, std::set<CTriangle*>>& triangles) {
    std::map<CTriangle*, std::array<CVertex*, 3>> corners;
    for (const auto& [group, set] : triangles)
        for (CTriangle* t : set) corners[t] = {t->vertices[0], t->vertices[1], t->vertices[2]};
    return corners;
}

// Whether one of the vertices is no longer in the model (the pointers are
// only compared, never followed).
bool LostACorner(const CZelkDoc& doc, const std::array<CVertex*, 3>& corners) {
    for (CVertex* corner : corners)
        if (doc.workingState->vertices.Find(corner) < 0) return true;
    return false;
}

int TriangleCount(const CZelkDoc& doc) { return doc.GetTriangleCount(false); }

// The extrude tool's typed amount in the given mode, as its dialog button applies it.
void ApplyExtrude(CToolExtrude& tool, int mode, bool leaveOriginal, const char* distance) {
    CToolDialog& dialog = tool.Dialog();
    dialog.Click(mode);
    if (tool.LeaveOriginal != leaveOriginal) dialog.Click(CToolExtrude::ID_LEAVE_ORIGINAL);
    dialog.SetEditText(CToolExtrude::ID_DISTANCE, distance);
    dialog.Click(CToolExtrude::ID_APPLY);
}

using RuleTest = DocTest;

TEST_F(RuleTest, RandomCommandSequencesKeepTheRuleAndSelectAllDeleteSparesHiddenGroups) {
    // The commands that add triangles are in the mix: their new triangles
    // must not use a vertex that stays hidden.
    const char* const names[] = {"select", "delete", "unweld", "isolate", "snap", "weld",
                                 "weld by distance", "hide", "unhide", "select all", "select all + delete",
                                 "cap holes", "convex hull", "extrude edges", "duplicate", "copy + paste",
                                 "subdivide", "break edge", "extrude", "extrude leaving the original", "inset"};
    constexpr unsigned kCommands = sizeof names / sizeof names[0];
    int hiddenSparedChecks = 0;
    int hiddenCollapsed = 0;
    CToolExtrude extrude;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        ASSERT_TRUE(doc.OnNewDocument());
        std::mt19937 random(seed);
        AddStrip(doc, 0.0f);
        for (int step = 0; step < 60; ++step) {
            if (TriangleCount(doc) < 6) AddStrip(doc, static_cast<float>(step));
            const unsigned op = random() % kCommands;
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + names[op]);
            const auto hiddenBefore = HiddenTriangles(doc);
            const auto cornersBefore = CornersOf(hiddenBefore);
            switch (op) {
                case 0: SelectSomething(doc, random); break;
                case 1: doc.OnEditDeleteSelected(); break;
                case 2: doc.OnEditUnweld(); break;
                case 3: doc.OnEditIsolate(); break;
                case 4: doc.OnEditSnapTogether(); break;
                case 5: doc.OnEditWeld(); break;
                case 6: doc.WeldByDistance(0.6f); break;
                case 7: doc.OnViewHideSelection(); break;
                case 8: doc.OnViewUnhideAll(); break;
                case 9: doc.OnEditSelectAll(); break;
                case 10: {
                    const auto hidden = HiddenTriangles(doc);
                    doc.OnEditSelectAll();
                    doc.OnEditDeleteSelected();
                    for (const auto& [group, triangles] : hidden) {
                        ASSERT_GE(doc.GetGroupIndex(group), 0) << "a hidden group was deleted";
                        EXPECT_EQ(std::set<CTriangle*>(group->triangles.begin(), group->triangles.end()), triangles);
                        ++hiddenSparedChecks;
                    }
                    break;
                }
                case 11: doc.OnEditCapHoles(); break;
                case 12: doc.OnEditConvexHull(); break;
                case 13: doc.OnEditExtrudeEdges(); break;
                case 14: doc.OnEditDuplicate(); break;
                case 15:
                    doc.OnEditCopy();
                    doc.OnEditPaste();
                    break;
                case 16: doc.OnEditSubdivide3(); break;
                case 17: doc.OnEditBreakEdge(); break;
                // The extrude tool on patches that may hold vertices at one
                // place (after a snap or an unweld) and span groups.
                case 18: ApplyExtrude(extrude, CToolExtrude::ID_EXTRUDE, false, "0.5"); break;
                case 19: ApplyExtrude(extrude, CToolExtrude::ID_EXTRUDE, true, "-0.5"); break;
                case 20: ApplyExtrude(extrude, CToolExtrude::ID_INSET, false, "0.1"); break;
            }
            ASSERT_EQ(RuleBreach(doc), "");
            ASSERT_EQ(TriangleOnOneVertexTwice(doc), "");
            // No edit of the visible model takes a triangle from a hidden
            // group (Unhide All shows them, so it does not count), but for
            // one that a weld collapsed onto one vertex: one of its corners
            // was welded away.
            if (op == 8) continue;
            // The extrude tool welds the copies it makes; a hidden triangle on
            // two selected vertices at one place loses one of them.
            const bool welds = op == 5 || op == 6 || op >= 18;
            for (const auto& [group, triangles] : hiddenBefore) {
                ASSERT_GE(doc.GetGroupIndex(group), 0) << "a hidden group was deleted";
                for (CTriangle* t : triangles) {
                    if (group->triangles.Find(t) >= 0) continue;
                    ASSERT_TRUE(welds && LostACorner(doc, cornersBefore.at(t))) << "a hidden triangle was lost";
                    ++hiddenCollapsed;
                }
            }
        }
    }
    // The sequences did reach hidden groups when everything visible went,
    // and welds that collapsed hidden triangles.
    EXPECT_GT(hiddenSparedChecks, 20);
    EXPECT_GT(hiddenCollapsed, 0);
}

// Cap Holes in a visible frame around a hole whose corner i0 is also a
// corner of a hidden triangle lying in the hole: the cap is made of the
// hole's own visible vertices, never of the hidden triangle's.
TEST_F(RuleTest, CapHolesUsesNoVertexOfAHiddenGroup) {
    CGroup* frame = doc.GetGroup(doc.CreateGroup("Frame"));
    CGroup* hidden = doc.GetGroup(doc.CreateGroup("Hidden"));
    CVertex* inner[4];
    CVertex* outer[4];
    // The hole's sharpest corner is i0, so the cap starts there.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-0.2f, 1}};
    for (int k = 0; k < 4; ++k) inner[k] = AddVertexAt(doc, corners[k][0], corners[k][1], 0);
    for (int k = 0; k < 4; ++k) outer[k] = AddVertexAt(doc, 2 * corners[k][0], 2 * corners[k][1], 0);
    CVertex* h1 = AddVertexAt(doc, -0.5f, -0.9f, 0);
    CVertex* h2 = AddVertexAt(doc, -0.9f, -0.5f, 0);
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        AddTriangle(frame, outer[k], outer[n], inner[n]);
        AddTriangle(frame, outer[k], inner[n], inner[k]);
        // Between the frame's triangles at i0: i0's border neighbours are i1,
        // h1, h2 and i3 in the order of its triangles.
        if (k == 0) AddTriangle(hidden, inner[0], h1, h2);
    }
    doc.CalculateNormals();
    hidden->SetVisible(false);
    doc.UpdateVertexVisibility();
    doc.SelectNone();
    for (CVertex* vertex : inner) vertex->selected = true;
    doc.RebuildSelection();
    ASSERT_FALSE(h1->visible);
    ASSERT_EQ(doc.selectedVertices.GetSize(), 4);
    ASSERT_EQ(RuleBreach(doc), "");

    doc.OnEditCapHoles();
    EXPECT_EQ(RuleBreach(doc), "");
    const CGroup* cap = LastGroup(doc);
    ASSERT_EQ(cap->name, "Cap");
    for (const CTriangle* t : cap->triangles)
        for (const CVertex* corner : t->vertices) EXPECT_TRUE(corner == inner[0] || corner == inner[1] ||
                                                              corner == inner[2] || corner == inner[3]);
    EXPECT_EQ(cap->triangles.GetSize(), 2);
}

// The single cases behind the rule, one command each, on two squares
// sharing an edge: "Left" stays visible, "Right" is hidden.
class RuleCaseTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        left = doc.GetGroup(doc.CreateGroup("Left"));
        right = doc.GetGroup(doc.CreateGroup("Right"));
        for (int i = 0; i < 6; ++i) v[i] = AddVertexAt(doc, static_cast<float>(i % 3), static_cast<float>(i / 3), 0);
        // 0 1 2 along y = 0, 3 4 5 along y = 1; the edge 1-4 is shared.
        AddTriangle(left, v[0], v[1], v[4]);
        AddTriangle(left, v[0], v[4], v[3]);
        AddTriangle(right, v[1], v[2], v[5]);
        AddTriangle(right, v[1], v[5], v[4]);
        doc.CalculateNormals();
        right->SetVisible(false);
        doc.RebuildSelection();
        ASSERT_TRUE(v[1]->visible);
        ASSERT_FALSE(v[2]->visible);
    }

    CGroup* left = nullptr;
    CGroup* right = nullptr;
    CVertex* v[6] = {};
};

TEST_F(RuleCaseTest, DeletingTheVisibleSideHidesTheSharedVerticesAndSelectAllDeleteSparesThem) {
    left->SelectAll(true);
    doc.RebuildSelection();
    doc.OnEditDeleteSelected();
    EXPECT_FALSE(v[1]->visible);
    EXPECT_FALSE(v[4]->visible);
    EXPECT_EQ(RuleBreach(doc), "");
    doc.OnEditSelectAll();
    doc.OnEditDeleteSelected();
    EXPECT_EQ(right->triangles.GetSize(), 2);
}

TEST_F(RuleCaseTest, UnweldGivesTheHiddenSideHiddenCopies) {
    doc.SelectNone();
    v[1]->selected = true;
    doc.RebuildSelection();
    doc.OnEditUnweld();
    EXPECT_EQ(RuleBreach(doc), "");
    // The copies of vertex 1 that the hidden triangles got are hidden.
    int hiddenCopies = 0;
    for (CTriangle* t : right->triangles)
        for (CVertex* corner : t->vertices)
            if (corner->GetPosition() == CVector3(1, 0, 0)) {
                EXPECT_NE(corner, v[1]);
                EXPECT_FALSE(corner->visible);
                ++hiddenCopies;
            }
    EXPECT_EQ(hiddenCopies, 2);
}

TEST_F(RuleCaseTest, IsolateLeavesTheOriginalsToTheHiddenGroupHidden) {
    left->SelectAll(true);
    doc.RebuildSelection();
    doc.OnEditIsolate();
    EXPECT_EQ(RuleBreach(doc), "");
    EXPECT_FALSE(v[1]->visible);
    EXPECT_FALSE(v[4]->visible);
}

TEST_F(RuleCaseTest, SnapTogetherThatCollapsesTheVisibleSideHidesWhatOnlyTheHiddenSideUses) {
    doc.SelectNone();
    for (int i : {0, 3, 4}) v[i]->selected = true;
    doc.RebuildSelection();
    doc.OnEditSnapTogether();  // the left triangle (0, 4, 3) collapses and goes
    EXPECT_EQ(RuleBreach(doc), "");
}

TEST_F(RuleCaseTest, ALooseVertexKeepsItsFlag) {
    CVertex* loose = AddVertexAt(doc, 9, 9, 9);
    loose->visible = false;
    doc.UpdateVertexVisibility();
    EXPECT_FALSE(loose->visible);
    loose->visible = true;
    doc.UpdateVertexVisibility();
    EXPECT_TRUE(loose->visible);
}

TEST_F(RuleCaseTest, IsolateKeepsTheBoneOfTheVerticesItCopies) {
    right->SetVisible(true);
    for (int i = 0; i < 6; ++i) v[i]->boneIndex = 10 + i;
    left->SelectAll(true);
    doc.RebuildSelection();
    doc.OnEditIsolate();
    CGroup* isolated = LastGroup(doc);
    ASSERT_NE(isolated, left);
    ASSERT_NE(isolated, right);
    for (CTriangle* t : isolated->triangles)
        for (CVertex* corner : t->vertices) {
            // Copies stand where an original of the same bone stood.
            const int original = static_cast<int>(corner->x) + 3 * static_cast<int>(corner->y);
            EXPECT_EQ(corner->boneIndex, 10 + original);
        }
    EXPECT_NE(isolated->GetTriangle(0)->vertices[1], v[1]) << "the shared vertex was not copied";
}

// The edits that collapse the shared edge 1-4: the visible triangle (0, 1, 4)
// collapses and goes. The hidden triangle (1, 5, 4) collapses too: after a
// snap its corners are still three vertices and it stays with its group
// (vertex 1 is then used by the hidden group only, so a later weld of the
// selection leaves it alone); after a weld it holds vertex 1 twice and goes,
// but the hidden (1, 2, 5) stays, also through a later Select All + Delete.
struct SCollapseCase {
    const char* name;
    void (*edit)(CZelkDoc&);
    bool welds;
};

class CollapseSharedEdgeTest : public RuleCaseTest, public ::testing::WithParamInterface<SCollapseCase> {};

TEST_P(CollapseSharedEdgeTest, KeepsTheSoundHiddenTriangles) {
    std::set<CTriangle*> hidden(right->triangles.begin(), right->triangles.end());
    CTriangle* sharing = right->GetTriangle(1);  // (1, 5, 4)
    if (GetParam().welds) hidden.erase(sharing);
    SelectOnly(doc, {v[1], v[4]});
    GetParam().edit(doc);
    EXPECT_EQ(RuleBreach(doc), "");
    EXPECT_EQ(TriangleOnOneVertexTwice(doc), "");
    EXPECT_EQ(std::set<CTriangle*>(right->triangles.begin(), right->triangles.end()), hidden);
    EXPECT_EQ(left->triangles.GetSize(), 1);

    doc.OnEditSelectAll();
    doc.OnEditDeleteSelected();
    ASSERT_GE(doc.GetGroupIndex(right), 0);
    EXPECT_EQ(std::set<CTriangle*>(right->triangles.begin(), right->triangles.end()), hidden);

    // Shown again, the group has no broken triangle either.
    doc.OnViewUnhideAll();
    EXPECT_EQ(TriangleOnOneVertexTwice(doc), "");
}

INSTANTIATE_TEST_SUITE_P(
    Edits, CollapseSharedEdgeTest,
    ::testing::Values(SCollapseCase{"SnapTogether", [](CZelkDoc& doc) { doc.OnEditSnapTogether(); }, false},
                      SCollapseCase{"WeldByDistance", [](CZelkDoc& doc) { doc.WeldByDistance(1.5f); }, true},
                      SCollapseCase{"SnapThenWeld",
                                    [](CZelkDoc& doc) {
                                        doc.OnEditSnapTogether();
                                        doc.OnEditWeld();
                                    },
                                    false}),
    [](const ::testing::TestParamInfo<SCollapseCase>& info) { return std::string(info.param.name); });

TEST_F(RuleCaseTest, AHiddenGroupThatAWeldEmptiesStaysEmptyAndHidden) {
    right->DeleteTriangle(right->GetTriangle(0));  // "Right" keeps only (1, 5, 4)
    doc.UpdateVertexVisibility();
    SelectOnly(doc, {v[1], v[4]});
    doc.WeldByDistance(1.5f);
    EXPECT_EQ(TriangleOnOneVertexTwice(doc), "");
    ASSERT_GE(doc.GetGroupIndex(right), 0);
    EXPECT_TRUE(right->triangles.IsEmpty());
    EXPECT_FALSE(right->visible);
    EXPECT_EQ(RuleBreach(doc), "");
    EXPECT_EQ(LastLabel(doc), "Weld By Distance");
}

TEST_F(RuleCaseTest, DeletingASharedVertexAloneDeletesOnlyItsVisibleTriangles) {
    const std::set<CTriangle*> hidden(right->triangles.begin(), right->triangles.end());
    SelectOnly(doc, {v[1]});
    doc.OnEditDeleteSelected();
    EXPECT_EQ(RuleBreach(doc), "");
    EXPECT_EQ(std::set<CTriangle*>(right->triangles.begin(), right->triangles.end()), hidden);
    // (0, 1, 4) went with the vertex; (0, 4, 3) did not use it.
    ASSERT_EQ(left->triangles.GetSize(), 1);
    EXPECT_EQ(left->GetTriangle(0)->CornerOf(v[1]), -1);
    // The vertex stays for the hidden side, hidden itself now.
    EXPECT_GE(doc.workingState->vertices.Find(v[1]), 0);
    EXPECT_FALSE(v[1]->visible);
}

TEST_F(RuleCaseTest, DeletingAnUnsharedVertexAloneStillDeletesIt) {
    SelectOnly(doc, {v[0]});
    doc.OnEditDeleteSelected();
    EXPECT_EQ(doc.workingState->vertices.Find(v[0]), -1);
    // Both triangles of "Left" used it: the emptied group goes.
    EXPECT_EQ(doc.GetGroupIndex(left), -1);
    EXPECT_EQ(right->triangles.GetSize(), 2);
}

}  // namespace
