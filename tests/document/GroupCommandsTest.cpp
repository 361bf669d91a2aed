// The group commands: delete, regroup, isolate, rename to the overlay names,
// and the group-list operations sort, move and replace material.
#include <set>

#include "DocFixtures.h"
#include "resources/CommandIds.h"

using namespace doctest;

namespace {

// LastLabel names the history step at historyIndex, the one last done. LastGroup is the end of the
// group list, where these tests expect new groups to land.
class GroupCommandsTest : public DocTest {
protected:
    const std::string& LastLabel() const { return doc.history.GetAt(doc.historyIndex)->name; }
    CGroup* LastGroup() const { return doc.GetGroup(doc.workingState->groups.GetSize() - 1); }

    // The document's material 0 is "[default]", so the first material added here is at index 1.
    CMaterial* AddMaterial(const std::string& name) {
        auto* material = new CMaterial();
        material->SetName(name);
        doc.materials.Add(material);
        return material;
    }

    // The number of a "Group %i" name.
    static int GroupNumber(const std::string& name) {
        // rfind with position 0 only finds the prefix at the very start. For example, "Group 12"
        // passes and substr(6) gives "12"; stoi throws if no digits follow.
        EXPECT_EQ(name.rfind("Group ", 0), 0u) << name;
        return std::stoi(name.substr(6));
    }

    std::vector<std::string> GroupNames() const {
        std::vector<std::string> names;
        for (const CGroup* group : doc.workingState->groups) names.push_back(group->name);
        return names;
    }
};

// Regroup moves the selected triangles into a new group in list order. It takes the material and
// resource of the first source group that has a non-default material: here B's wood, since A has
// "[default]".
TEST_F(GroupCommandsTest, RegroupTakesFirstRealMaterialAndResource) {
    CGroup* a = AddSquare(doc, "A");  // "[default]" material, resource "none"
    CGroup* b = AddSquare(doc, "B", 2, 0);
    CGroup* c = AddSquare(doc, "C", 4, 0);
    CMaterial* wood = AddMaterial("Wood");
    CMaterial* stone = AddMaterial("Stone");
    b->material = wood;
    b->resource = "wood";
    c->material = stone;
    c->resource = "stone";
    for (CGroup* g : {a, b, c}) g->SelectAll(true);
    // One triangle of A stays unselected, so A survives while B and C are emptied.
    a->GetTriangle(1)->SetSelected(false, false);
    doc.RebuildSelection();
    CTriangle* kept = a->GetTriangle(1);
    std::vector<CTriangle*> moved = {a->GetTriangle(0), b->GetTriangle(0), b->GetTriangle(1),
                                     c->GetTriangle(0), c->GetTriangle(1)};

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_REGROUP));

    // B and C were emptied and went; A keeps its unselected triangle.
    ASSERT_EQ(doc.workingState->groups.GetSize(), 2);
    EXPECT_EQ(doc.GetGroup(0), a);
    EXPECT_EQ(a->triangles.Items(), std::vector<CTriangle*>{kept});
    CGroup* regrouped = LastGroup();
    EXPECT_EQ(regrouped->triangles.Items(), moved);
    for (CTriangle* t : moved) {
        EXPECT_EQ(t->group, regrouped);
        EXPECT_TRUE(t->selected);
    }
    EXPECT_EQ(regrouped->material, wood);
    EXPECT_EQ(regrouped->resource, "wood");
    // Called only for its check that the name has the "Group %i" form.
    GroupNumber(regrouped->name);
    EXPECT_EQ(LastLabel(), "Regroup");
    // The groups panel must be flagged for refresh.
    EXPECT_NE(host->refreshedPanels & PANEL_GROUPS, 0u);
}

// Regroup and Isolate each keep their own counter, which rises with every use and survives a new
// document. Regroup uses regroup, regroup + 1, then regroup + 2 on the vertex-only call, so the
// next is regroup + 3. Isolate goes isolate, +1, +2, +3.
TEST_F(GroupCommandsTest, RegroupAndIsolateCountTheirOwnNamesAndNeverReset) {
    auto regroupSquare = [&](int command) {
        CGroup* g = AddSquare(doc, "S");
        doc.SelectNone();
        g->SelectAll(true);
        doc.RebuildSelection();
        doc.OnCommand(command);
        return GroupNumber(LastGroup()->name);
    };
    int regroup = regroupSquare(ID_EDIT_REGROUP);
    int isolate = regroupSquare(ID_EDIT_ISOLATE);
    EXPECT_EQ(regroupSquare(ID_EDIT_REGROUP), regroup + 1);
    EXPECT_EQ(regroupSquare(ID_EDIT_ISOLATE), isolate + 1);
    EXPECT_EQ(regroupSquare(ID_EDIT_ISOLATE), isolate + 2);

    // Only vertices selected: no group survives, but the number is used up.
    doc.SelectNone();
    // Only a vertex is selected, so no triangles move and no group remains, yet the step and the
    // number are used.
    doc.workingState->vertices.GetAt(0)->selected = true;
    doc.RebuildSelection();
    int groups = doc.workingState->groups.GetSize();
    doc.OnEditRegroup();
    EXPECT_EQ(doc.workingState->groups.GetSize(), groups);
    EXPECT_EQ(LastLabel(), "Regroup");

    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(regroupSquare(ID_EDIT_REGROUP), regroup + 3);
    EXPECT_EQ(regroupSquare(ID_EDIT_ISOLATE), isolate + 3);
}

// Isolate takes the first six triangles, faces -z, +z and -y, into a new group and gives them
// their own copies of every vertex on the cut.
TEST_F(GroupCommandsTest, IsolatingHalfABoxLeavesTheHalvesSharingNoVertex) {
    CGroup* box = AddCube(doc, "Box");
    // Faces -z, +z and -y: the first six triangles.
    std::vector<CTriangle*> half(box->triangles.begin(), box->triangles.begin() + 6);
    for (CTriangle* t : half) t->SetSelected(true, true);
    doc.RebuildSelection();
    const int vertexCount = doc.workingState->vertices.GetSize();

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_ISOLATE));

    CGroup* isolated = LastGroup();
    ASSERT_NE(isolated, box);
    EXPECT_EQ(isolated->triangles.Items(), half);
    EXPECT_EQ(box->triangles.GetSize(), 6);
    // Every vertex of the isolated half: only isolated triangles use it.
    std::set<CVertex*> isolatedCorners;
    for (CTriangle* t : isolated->triangles)
        for (CVertex* v : t->vertices) {
            isolatedCorners.insert(v);
            // Any triangle using an isolated corner belongs to the isolated group, so the box
            // keeps its original vertices.
            for (CTriangle* user : v->triangles) EXPECT_EQ(user->group, isolated);
        }
    EXPECT_EQ(isolatedCorners.size(), 8u);  // three faces of a cube touch all corners
    // All eight corners were on the cut, so all eight were copied.
    EXPECT_EQ(doc.workingState->vertices.GetSize(), vertexCount + 8);
    // Moving the isolated half does not drag the rest.
    for (CVertex* v : isolatedCorners) v->z += 10.0f;
    for (CTriangle* t : box->triangles)
        for (CVertex* v : t->vertices) EXPECT_LE(v->z, 1.0f);
    // The isolated group alone is selected.
    for (CTriangle* t : isolated->triangles) EXPECT_TRUE(t->selected);
    for (CTriangle* t : box->triangles) EXPECT_FALSE(t->selected);
    // The selection list must match the visible selected vertices exactly, all eight copies.
    EXPECT_EQ(SelectedList(doc), VisibleSelectedVertices(doc));
    EXPECT_EQ(doc.selectedVertices.GetSize(), 8);
    EXPECT_EQ(LastLabel(), "Isolate");
}

// With only a vertex selected, Isolate adds no group. It appends one selected copy at the same
// position that no triangle uses.
TEST_F(GroupCommandsTest, IsolateWithOnlyVerticesLeavesSelectedCopies) {
    CGroup* square = AddSquare(doc, "S");
    CVertex* corner = square->GetTriangle(0)->vertices[0];
    corner->selected = true;
    doc.RebuildSelection();
    const int vertexCount = doc.workingState->vertices.GetSize();
    doc.OnEditIsolate();
    EXPECT_EQ(doc.workingState->groups.GetSize(), 1);
    ASSERT_EQ(doc.workingState->vertices.GetSize(), vertexCount + 1);
    CVertex* copy = doc.workingState->vertices.GetAt(vertexCount);
    EXPECT_EQ(copy->GetPosition(), corner->GetPosition());
    EXPECT_TRUE(copy->selected);
    EXPECT_TRUE(copy->triangles.IsEmpty());
    EXPECT_EQ(LastLabel(), "Isolate");
}

// A hidden group's stale selected flags are ignored by both commands. The new group gets only the
// one visible selected triangle, and the hidden triangles stay in their group.
TEST_F(GroupCommandsTest, HiddenGroupsNeverGiveTriangles) {
    for (int command : {ID_EDIT_REGROUP, ID_EDIT_ISOLATE}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(doc.OnNewDocument());
        CGroup* shown = AddSquare(doc, "Shown");
        CGroup* hidden = AddSquare(doc, "Hidden", 3, 0);
        hidden->SetVisible(false);
        for (CTriangle* t : hidden->triangles) t->selected = true;  // stale flags
        shown->GetTriangle(0)->SetSelected(true, true);
        doc.RebuildSelection();
        doc.OnCommand(command);
        EXPECT_EQ(hidden->triangles.GetSize(), 2);
        for (CTriangle* t : hidden->triangles) EXPECT_EQ(t->group, hidden);
        EXPECT_EQ(LastGroup()->triangles.GetSize(), 1);
        EXPECT_EQ(shown->triangles.GetSize(), 1);
    }
}

// With nothing selected, historyIndex does not move and the single group stays.
TEST_F(GroupCommandsTest, EmptySelectionRecordsNothingForDeleteRegroupAndIsolate) {
    AddSquare(doc, "S");
    for (int command : {ID_EDIT_DELETE_SELECTED, ID_EDIT_REGROUP, ID_EDIT_ISOLATE}) {
        int before = doc.historyIndex;
        ASSERT_TRUE(doc.OnCommand(command));
        EXPECT_EQ(doc.historyIndex, before);
        EXPECT_EQ(doc.workingState->groups.GetSize(), 1);
    }
}

TEST_F(GroupCommandsTest, DeleteSelectedRemovesTheSelectionAndRecords) {
    CGroup* square = AddSquare(doc, "S");
    square->GetTriangle(0)->SetSelected(true, true);
    doc.RebuildSelection();
    ASSERT_TRUE(doc.OnCommand(ID_EDIT_DELETE_SELECTED));
    EXPECT_EQ(LastLabel(), "Delete Selection");
    // One of the square's two triangles remains.
    EXPECT_EQ(doc.GetTriangleCount(false), 1);
}

// Renames every group that holds a selected triangle. Unlike Regroup, this includes the hidden
// group whose triangle is flagged, so the names become {name, "Other", name}.
TEST_F(GroupCommandsTest, RenameSelectedGroupsToOverlayNames) {
    const struct {
        int id;
        const char* name;
        const char* label;
    } cases[] = {
        {ID_EDIT_RENAME_TO_OCCUPIED, "_occupied", "Rename selected to _occupied"},
        {ID_EDIT_RENAME_TO_EMPTY, "_empty", "Rename selected to _empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        CGroup* picked = AddSquare(doc, "Picked");
        CGroup* other = AddSquare(doc, "Other", 2, 0);
        CGroup* hidden = AddSquare(doc, "Hidden", 4, 0);
        picked->GetTriangle(1)->SetSelected(true, true);
        hidden->SetVisible(false);
        hidden->GetTriangle(0)->selected = true;
        doc.RebuildSelection();
        ASSERT_TRUE(doc.OnCommand(c.id));
        EXPECT_EQ(GroupNames(), (std::vector<std::string>{c.name, "Other", c.name}));
        EXPECT_EQ(LastLabel(), c.label);
        (void)other;

        // With nothing selected the step is still recorded.
        doc.SelectNone();
        hidden->GetTriangle(0)->selected = false;
        int before = doc.historyIndex;
        doc.OnCommand(c.id);
        // With nothing selected the rename still records a step and changes no name.
        EXPECT_EQ(doc.historyIndex, before + 1);
        EXPECT_EQ(GroupNames(), (std::vector<std::string>{c.name, "Other", c.name}));
    }
}

// Byte order puts "B" before any lowercase name, and "a10" before "a2" because '1' < '2'. The sort
// is stable, so the two "x" groups keep their order: groups[1], then groups[4].
TEST_F(GroupCommandsTest, SortIsByteWiseAndStable) {
    const char* names[] = {"b", "x", "B", "a10", "x", "a2", "a"};
    std::vector<CGroup*> groups;
    for (const char* name : names) groups.push_back(doc.GetGroup(doc.CreateGroup(name)));
    doc.SortGroupsByName();
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"B", "a", "a10", "a2", "b", "x", "x"}));
    // Both groups named x are there, in their earlier order.
    EXPECT_EQ(doc.GetGroup(5), groups[1]);
    EXPECT_EQ(doc.GetGroup(6), groups[4]);
}

TEST_F(GroupCommandsTest, SortOfTheDocumentedExample) {
    for (const char* name : {"b", "B", "a10", "a2"}) doc.CreateGroup(name);
    doc.SortGroupsByName();
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"B", "a10", "a2", "b"}));
}

// MoveGroup(2, false) swaps index 2 with 1, and MoveGroup(0, true) swaps index 0 with 1. Moving
// the first up, the last down or any out-of-range index throws and leaves the order alone.
TEST_F(GroupCommandsTest, MoveGroupUpAndDownAndRefusesBadPlaces) {
    for (const char* name : {"A", "B", "C"}) doc.CreateGroup(name);
    doc.MoveGroup(2, false);
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"A", "C", "B"}));
    doc.MoveGroup(0, true);
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"C", "A", "B"}));
    const struct {
        int index;
        bool down;
    } bad[] = {{0, false}, {2, true}, {-1, true}, {3, false}, {7, true}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.index);
        EXPECT_THROW(doc.MoveGroup(b.index, b.down), CInvalidArgException);
        EXPECT_EQ(GroupNames(), (std::vector<std::string>{"C", "A", "B"}));
    }
}

// Index 2 is "Two", after "[default]" and "One". A and C, which point at it, are repointed to the
// replacement, B keeps "One", and the count stays 3.
TEST_F(GroupCommandsTest, ReplaceMaterialRepointsUsersAndFreesTheOld) {
    CMaterial* one = AddMaterial("One");
    AddMaterial("Two");
    CGroup* a = AddSquare(doc, "A");
    CGroup* b = AddSquare(doc, "B", 2, 0);
    CGroup* c = AddSquare(doc, "C", 4, 0);
    a->material = doc.materials.GetAt(2);
    b->material = one;
    c->material = doc.materials.GetAt(2);
    auto* replacement = new CMaterial();
    replacement->SetName("New");
    doc.ReplaceMaterial(2, replacement);
    EXPECT_EQ(doc.materials.GetAt(2), replacement);
    EXPECT_EQ(a->material, replacement);
    EXPECT_EQ(c->material, replacement);
    EXPECT_EQ(b->material, one);
    EXPECT_EQ(doc.materials.GetSize(), 3);
}

// With two materials, -1, 2 and 100 are all out of range. Each throws and leaves both the list and
// A's material as they were.
TEST_F(GroupCommandsTest, ReplaceMaterialWithBadIndexChangesNothing) {
    CMaterial* one = AddMaterial("One");
    CGroup* a = AddSquare(doc, "A");
    a->material = one;
    CMaterial* defaultMaterial = doc.materials.GetAt(0);
    for (int index : {-1, 2, 100}) {
        SCOPED_TRACE(index);
        CMaterial replacement;
        EXPECT_THROW(doc.ReplaceMaterial(index, &replacement), CInvalidArgException);
        ASSERT_EQ(doc.materials.GetSize(), 2);
        EXPECT_EQ(doc.materials.GetAt(0), defaultMaterial);
        EXPECT_EQ(doc.materials.GetAt(1), one);
        EXPECT_EQ(a->material, one);
        EXPECT_EQ(defaultMaterial->GetName(), "[default]");  // not freed (ASan)
    }
}

}  // namespace
