// The document's add, remove and query operations.
#include "DocFixtures.h"

using namespace doctest;

namespace {

TEST_F(DocTest, GetMaterialFallsBackToTheDefault) {
    doc.materials.Add(new CMaterial());
    for (int index : {0, -5, 2, 1000}) EXPECT_EQ(doc.GetMaterial(index), doc.materials.GetAt(0)) << index;
    EXPECT_EQ(doc.GetMaterial(1), doc.materials.GetAt(1));
    CMaterial stray;
    EXPECT_EQ(doc.GetMaterialIndex(&stray), 0);
    EXPECT_EQ(doc.GetMaterialIndex(doc.materials.GetAt(1)), 1);
}

// CreateDefaultMaterial leaves the list at one entry and moves every group that used the old
// default onto the new material; the old pointer is only compared before the call, never used
// after it.
TEST_F(DocTest, CreateDefaultMaterialMovesItsGroupsToTheNewOne) {
    CGroup* square = AddSquare(doc, "Square");
    CMaterial* old = doc.materials.GetAt(0);
    ASSERT_EQ(square->material, old);
    CMaterial* fresh = doc.CreateDefaultMaterial();
    EXPECT_EQ(doc.materials.GetSize(), 1);
    EXPECT_EQ(doc.materials.GetAt(0), fresh);
    EXPECT_EQ(square->material, fresh);
    EXPECT_EQ(fresh->GetName(), "[default]");
}

TEST_F(DocTest, RemoveGroupsDeletesOnlyVerticesOfRemovedGroups) {
    // Five squares side by side; squares 1 and 3 share an edge with 2 through
    // welded vertices, and 1 and 3 share a vertex with each other only.
    std::vector<CGroup*> groups;
    for (int i = 0; i < 5; ++i) groups.push_back(AddSquare(doc, "G" + std::to_string(i), 2.0f * i, 0));
    // Welding takes the first corner of the group's first triangle, repoints each triangle that
    // used it onto kept, and then removes the orphaned vertex; the loop walks a copy of old's
    // triangle list rather than the list itself.
    auto weld = [&](CGroup* group, CVertex* kept) {
        CVertex* old = group->GetTriangle(0)->vertices[0];
        for (CTriangle* t : std::vector<CTriangle*>(old->triangles.begin(), old->triangles.end()))
            t->ReplaceVertex(old, kept);
        doc.RemoveVertex(old, true);
    };
    // Group 1's first triangle is (v0, v1, v2), so this is its v1, which group 2 then shares and
    // keeps after the removal.
    CVertex* sharedWith2 = groups[1]->GetTriangle(0)->vertices[1];
    weld(groups[2], sharedWith2);
    // Group 1's second triangle is (v0, v2, v3), so this is its v3, which only groups 1 and 3 use,
    // so it must go with them.
    CVertex* sharedBy1And3 = groups[1]->GetTriangle(1)->vertices[2];
    weld(groups[3], sharedBy1And3);
    // A stale tag from an earlier operation must not delete group 0's vertex.
    CVertex* unrelated = groups[0]->GetTriangle(0)->vertices[0];
    unrelated->tag = 1;

    const int indices[] = {1, 3};
    doc.RemoveGroups(indices, 2);
    // The remaining groups keep their order, with G0, G2 and G4 closing up the gaps.
    ASSERT_EQ(doc.workingState->groups.GetSize(), 3);
    EXPECT_EQ(doc.GetGroup(0)->name, "G0");
    EXPECT_EQ(doc.GetGroup(1)->name, "G2");
    EXPECT_EQ(doc.GetGroup(2)->name, "G4");
    EXPECT_GE(doc.GetVertexIndex(sharedWith2), 0);
    EXPECT_EQ(doc.GetVertexIndex(sharedBy1And3), -1);
    EXPECT_GE(doc.GetVertexIndex(unrelated), 0);
    // No surviving vertex is left without a triangle.
    for (CVertex* v : doc.workingState->vertices) EXPECT_FALSE(v->triangles.IsEmpty());
    EXPECT_NE(host->refreshedPanels & PANEL_GROUPS, 0u);
}

TEST_F(DocTest, RemovingTheLastGroupMakesTheDocumentEmpty) {
    AddSquare(doc, "Square");
    EXPECT_FALSE(doc.isEmpty);
    doc.RemoveGroupAt(0);
    EXPECT_FALSE(doc.isEmpty);  // its vertices are still there
    // The index list is used only at the end, once the document is empty.
    const int none[] = {0};
    doc.CreateGroup("Empty");
    for (CVertex* v : doc.workingState->vertices) v->selected = true;
    doc.RebuildSelection();
    doc.DeleteSelection();
    EXPECT_TRUE(doc.isEmpty);
    // Once the document is empty, both removal calls throw CInvalidArgException, even for index 0.
    EXPECT_THROW(doc.RemoveGroupAt(0), CInvalidArgException);
    EXPECT_THROW(doc.RemoveGroups(none, 1), CInvalidArgException);
}

TEST_F(DocTest, DeletingALoneSelectedVertexTakesItsTrianglesAndEmptiedGroups) {
    CGroup* square = AddSquare(doc, "Square");
    // The smoothing group holds only the square's triangles, so it empties and goes when they do.
    CSmoothingGroup* s = doc.CreateSmoothingGroupEx("S", true);
    square->AddTrianglesToSmoothingGroup(s);
    AddSquare(doc, "Keep", 5, 0);
    CVertex* corner = square->GetTriangle(0)->vertices[0];  // used by both triangles
    corner->selected = true;
    doc.RebuildSelection();
    doc.DeleteSelection();
    EXPECT_EQ(doc.GetVertexIndex(corner), -1);
    ASSERT_EQ(doc.workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc.GetGroup(0)->name, "Keep");
    EXPECT_TRUE(doc.workingState->smoothingGroups.IsEmpty());
    EXPECT_EQ(doc.GetVertexCount(false), 4 + 3);  // the square's other corners stay
    // The status text returns to "Ready", and each wait cursor shown during the delete is
    // released.
    EXPECT_EQ(host->statusTexts[0], "Ready");
    EXPECT_EQ(host->waitCursorDepth, 0);
}

TEST_F(DocTest, DeletingSelectedTrianglesKeepsBorderVertices) {
    CGroup* square = AddSquare(doc, "Square");
    square->GetTriangle(0)->SetSelected(true, true);
    doc.RebuildSelection();
    doc.DeleteSelection();
    ASSERT_EQ(square->triangles.GetSize(), 1);
    // Corners 0 and 2 are shared with the remaining triangle and stay; corner 1 goes.
    EXPECT_EQ(doc.GetVertexCount(false), 3);
    // The vertices left behind are deselected, and the selection list is cleared as well.
    for (CVertex* v : doc.workingState->vertices) EXPECT_FALSE(v->selected);
    EXPECT_TRUE(doc.selectedVertices.IsEmpty());
}

TEST_F(DocTest, DeletingAWholeSelectedGroupRemovesItAndItsVertices) {
    CGroup* first = AddSquare(doc, "First");
    AddSquare(doc, "Second", 3, 0);
    first->SelectAll(true);
    doc.RebuildSelection();
    // Stale tags elsewhere must not delete anything.
    for (CVertex* v : doc.workingState->vertices) v->tag = 1;
    doc.DeleteSelection();
    ASSERT_EQ(doc.workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc.GetGroup(0)->name, "Second");
    EXPECT_EQ(doc.GetVertexCount(false), 4);
    EXPECT_EQ(doc.GetTriangleCount(false), 2);
}

// With nothing selected, the selected bounds are the zero vector rather than some extreme value,
// while the unselected bounds still cover every vertex.
TEST_F(DocTest, SelectedBoundsAreZeroWithNothingSelected) {
    AddVertexAt(doc, -3, -4, -5);
    AddVertexAt(doc, -1, -2, -2);
    doc.RebuildSelection();
    CVector3 high = doc.GetBoundsMax(true);
    EXPECT_EQ(high.x, 0.0f);
    EXPECT_EQ(high.y, 0.0f);
    EXPECT_EQ(high.z, 0.0f);
    CVector3 low = doc.GetBoundsMin(false);
    EXPECT_EQ(low.x, -3.0f);
    // The expected 5 matches the reach down to z = -5, not the 2, 2 and 3 spans between the two
    // vertices.
    EXPECT_EQ(doc.GetMaxExtent(), 5.0f);
}

TEST_F(DocTest, PickVertexPrefersTheNearerAlongTheAxis) {
    struct SCase {
        float sign;
        float za, zb;
        int expected;  // 0: first vertex, 1: second
    } cases[] = {{1, 5, 2, 1}, {-1, 5, 2, 0}, {1, 3, 3, 0}, {-1, 3, 3, 0}};
    for (const SCase& c : cases) {
        // Each case starts from a new document, so vertices from earlier cases can't be picked.
        ASSERT_TRUE(doc.OnNewDocument());
        CVertex* a = AddVertexAt(doc, 1, 1, c.za);
        CVertex* b = AddVertexAt(doc, 1, 1, c.zb);
        AddSquare(doc, "Make it non-empty", 10, 10);
        // This vertex lies at the lowest z and would win for sign +1, so the cases show that
        // invisible vertices are skipped.
        CVertex* hidden = AddVertexAt(doc, 1, 1, -100);
        hidden->visible = false;
        // The point (1.05, 1) lies 0.05 from both vertices in x and y, inside the radius of 0.1.
        EXPECT_EQ(doc.PickVertex(CVector3(1.05f, 1, 0), 0.1f, 2, c.sign), c.expected == 0 ? a : b);
        // No vertex lies within 0.1 of (5, 5), so nothing is picked.
        EXPECT_EQ(doc.PickVertex(CVector3(5, 5, 0), 0.1f, 2, c.sign), nullptr);
    }
}

TEST_F(DocTest, RemoveMaterialMovesItsGroupsToTheDefault) {
    CGroup* square = AddSquare(doc, "Square");
    auto* wood = new CMaterial();
    doc.materials.Add(wood);
    square->material = wood;
    // Removing a material moves its groups onto material 0 instead of leaving them pointing at it.
    doc.RemoveMaterial(1);
    EXPECT_EQ(doc.materials.GetSize(), 1);
    EXPECT_EQ(square->material, doc.materials.GetAt(0));
}

TEST_F(DocTest, RemovingTheLastSmoothingGroupClearsTheRemembered) {
    CSmoothingGroup* s = doc.CreateSmoothingGroupEx("S", false);
    EXPECT_EQ(doc.lastSmoothingGroup, s);
    doc.RemoveSmoothingGroup(s);
    EXPECT_EQ(doc.lastSmoothingGroup, nullptr);
    CSmoothingGroup stray;
    // A smoothing group that isn't in the document is ignored.
    doc.RemoveSmoothingGroup(&stray);  // absent: nothing
    EXPECT_TRUE(doc.workingState->smoothingGroups.IsEmpty());
}

}  // namespace
