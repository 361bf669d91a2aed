// Normals and the smoothing-group commands.
#include <cmath>

#include "DocFixtures.h"

using namespace doctest;

namespace {

// Each component within 1e-5, enough for normals computed in float.
void ExpectNear(const CVector3& got, const CVector3& expected) {
    EXPECT_NEAR(got.x, expected.x, 1e-5f);
    EXPECT_NEAR(got.y, expected.y, 1e-5f);
    EXPECT_NEAR(got.z, expected.z, 1e-5f);
}

TEST_F(DocTest, FlatCubeHasFaceNormalsAtEveryCorner) {
    CGroup* cube = AddCube(doc, "Cube");
    for (CTriangle* t : cube->triangles) {
        // Flat means each corner shows its triangle's face normal, and every face normal is unit
        // length.
        for (const CVector3& n : t->cornerNormals) ExpectNear(n, t->faceNormal);
        EXPECT_NEAR(t->faceNormal.Length(), 1.0f, 1e-5f);
    }
    // AddCube's triangle order puts the -z face first and the +x face last.
    ExpectNear(cube->GetTriangle(0)->faceNormal, CVector3(0, 0, -1));
    ExpectNear(cube->GetTriangle(11)->faceNormal, CVector3(1, 0, 0));
}

TEST_F(DocTest, CoplanarTrianglesOfOneFaceCountOnce) {
    CGroup* cube = AddCube(doc, "Cube");
    // Each face's two triangles in a smoothing group of their own: nothing changes.
    for (int face = 0; face < 6; ++face) {
        CSmoothingGroup* s = doc.CreateSmoothingGroupEx("Face", true);
        s->AddTriangle(cube->GetTriangle(2 * face));
        s->AddTriangle(cube->GetTriangle(2 * face + 1));
    }
    doc.CalculateNormals();
    for (CTriangle* t : cube->triangles)
        for (const CVector3& n : t->cornerNormals) ExpectNear(n, t->faceNormal);
}

// At each corner three faces meet; coplanar triangles count once, so corner (1,1,1) sums
// (1,0,0)+(0,1,0)+(0,0,1) = (1,1,1), which has length sqrt(3), giving 1/sqrt(3) ≈ 0.577 on each
// axis. Counted per triangle, a face whose diagonal ends at that corner would count twice and tilt
// the result.
TEST_F(DocTest, WholeCubeInOneSmoothingGroupAveragesThreeDirections) {
    CGroup* cube = AddCube(doc, "Cube");
    CSmoothingGroup* s = doc.CreateSmoothingGroupEx("All", true);
    cube->AddTrianglesToSmoothingGroup(s);
    doc.CalculateNormals();
    const float k = 1.0f / std::sqrt(3.0f);
    for (CTriangle* t : cube->triangles) {
        for (int c = 0; c < 3; ++c) {
            const CVertex* v = t->vertices[c];
            // Corner at (x, y, z) of the unit cube: the sum of -1/+1 per axis.
            CVector3 expected(v->x > 0.5f ? k : -k, v->y > 0.5f ? k : -k, v->z > 0.5f ? k : -k);
            ExpectNear(t->cornerNormals[c], expected);
        }
    }
}

TEST_F(DocTest, AveragingLeavesOtherTrianglesAndTagsAlone) {
    CGroup* cube = AddCube(doc, "Cube");
    CSmoothingGroup* s = doc.CreateSmoothingGroupEx("Two faces", true);
    // The -z and +z faces share no vertex, so each corner only averages triangles of its own face
    // and stays at the face normal.
    for (int i = 0; i < 4; ++i) s->AddTriangle(cube->GetTriangle(i));  // -z and +z: no shared vertex
    // Every tag is set to 7 so the test can check that CalculateNormals leaves the tags unchanged.
    for (CVertex* v : doc.workingState->vertices) v->tag = 7;
    doc.CalculateNormals();
    for (CVertex* v : doc.workingState->vertices) EXPECT_EQ(v->tag, 7);
    for (int i = 4; i < 12; ++i)
        for (const CVector3& n : cube->GetTriangle(i)->cornerNormals) ExpectNear(n, cube->GetTriangle(i)->faceNormal);
    ExpectNear(cube->GetTriangle(0)->cornerNormals[0], CVector3(0, 0, -1));
}

// Opposite faces in one smoothing group cancel out at their shared corners:
// no direction is left there, and each shows its own face normal.
TEST_F(DocTest, OpposedFacesCancelOutAndShowTheirOwnFaceNormals) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("Fold"));
    CVertex* a = AddVertexAt(doc, 0, 0, 0);
    CVertex* b = AddVertexAt(doc, 1, 0, 0);
    CVertex* c = AddVertexAt(doc, 0, 1, 0);
    // Winding a, b, c gives (b-a)x(c-a) = (1,0,0)x(0,1,0) = (0,0,1); the second triangle's
    // reversed winding gives (0,0,-1), so the two sum to zero at every corner.
    AddTriangle(group, a, b, c);
    AddTriangle(group, a, c, b);
    CSmoothingGroup* s = doc.CreateSmoothingGroupEx("S", true);
    group->AddTrianglesToSmoothingGroup(s);
    doc.CalculateNormals();
    for (int k = 0; k < 3; ++k) {
        ExpectNear(group->GetTriangle(0)->cornerNormals[k], CVector3(0, 0, 1));
        ExpectNear(group->GetTriangle(1)->cornerNormals[k], CVector3(0, 0, -1));
    }
}

TEST_F(DocTest, CalculateSmoothingGroupNormalsTakesTheLastN) {
    CGroup* cube = AddCube(doc, "Cube");
    CSmoothingGroup* first = doc.CreateSmoothingGroupEx("First", true);
    CSmoothingGroup* last = doc.CreateSmoothingGroupEx("Last", true);
    for (int i = 0; i < 6; ++i) first->AddTriangle(cube->GetTriangle(i));
    for (int i = 6; i < 12; ++i) last->AddTriangle(cube->GetTriangle(i));
    // The value 9 marks corner normals that were not recomputed.
    for (CTriangle* t : cube->triangles)
        for (CVector3& n : t->cornerNormals) n = CVector3(9, 9, 9);
    // Only the last group ("Last", triangles 6 to 11) is recomputed, so triangle 0 still holds the
    // marker.
    doc.CalculateSmoothingGroupNormals(1);
    EXPECT_EQ(cube->GetTriangle(0)->cornerNormals[0].x, 9.0f);
    EXPECT_NE(cube->GetTriangle(6)->cornerNormals[0].x, 9.0f);
    // Asking for 5 with only 2 groups recomputes both instead of failing.
    doc.CalculateSmoothingGroupNormals(5);  // more than there are: all of them
    EXPECT_NE(cube->GetTriangle(0)->cornerNormals[0].x, 9.0f);
    EXPECT_EQ(doc.lastSmoothingGroup, last);
}

TEST_F(DocTest, NewSmoothingGroupNamesCountAcrossUndoAndNeedTriangles) {
    CGroup* cube = AddCube(doc, "Cube");
    doc.SaveState("Create");
    // Only a vertex selected: nothing happens, nothing recorded.
    cube->GetTriangle(0)->vertices[0]->selected = true;
    doc.RebuildSelection();
    int index = doc.historyIndex;
    doc.OnEditNewSmoothingGroup();
    EXPECT_EQ(doc.historyIndex, index);
    EXPECT_TRUE(doc.workingState->smoothingGroups.IsEmpty());

    cube->GetTriangle(0)->SetSelected(true, true);
    cube->GetTriangle(1)->SetSelected(true, true);
    doc.RebuildSelection();
    EXPECT_TRUE(doc.OnCommand(32818));
    ASSERT_EQ(doc.workingState->smoothingGroups.GetSize(), 1);
    const std::string firstName = doc.workingState->smoothingGroups.GetAt(0)->name;
    ASSERT_EQ(firstName.rfind("Smoothing group ", 0), 0u);
    // The prefix "Smoothing group " is 16 characters, so the number starts at index 16.
    const int number = std::stoi(firstName.substr(16));
    EXPECT_EQ(doc.history.GetAt(doc.historyIndex)->name, "New Smoothing Group");
    EXPECT_EQ(doc.workingState->smoothingGroups.GetAt(0)->triangles.GetSize(), 2);

    doc.OnEditUndo();
    EXPECT_TRUE(doc.workingState->smoothingGroups.IsEmpty());
    // The cube is fetched again from the state that undo restored.
    cube = doc.GetGroup(0);
    cube->GetTriangle(5)->SetSelected(true, true);
    doc.RebuildSelection();
    doc.OnEditNewSmoothingGroup();
    // Undo removed the group but not the name counter, so the next group gets the following
    // number.
    EXPECT_EQ(doc.workingState->smoothingGroups.GetAt(0)->name, "Smoothing group " + std::to_string(number + 1));
}

TEST_F(DocTest, NewSmoothingGroupMovesTrianglesOutOfTheirOldGroup) {
    CGroup* cube = AddCube(doc, "Cube");
    CSmoothingGroup* old = doc.CreateSmoothingGroupEx("Old", true);
    old->AddTriangle(cube->GetTriangle(0));
    old->AddTriangle(cube->GetTriangle(1));
    cube->GetTriangle(0)->SetSelected(true, true);
    doc.RebuildSelection();
    // The new group is appended after "Old", at index 1, and triangle 0 leaves "Old" for it.
    doc.OnEditNewSmoothingGroup();
    ASSERT_EQ(doc.workingState->smoothingGroups.GetSize(), 2);
    EXPECT_EQ(old->triangles.GetSize(), 1);
    EXPECT_EQ(cube->GetTriangle(0)->smoothingGroup, doc.workingState->smoothingGroups.GetAt(1));
    // Moving the last member of a group leaves it empty: it is deleted.
    cube->GetTriangle(0)->SetSelected(false, true);
    cube->GetTriangle(1)->SetSelected(true, true);
    doc.RebuildSelection();
    // Triangle 1 was the last member of "Old"; the count stays 2 because one group was added and
    // "Old" was deleted.
    doc.OnEditNewSmoothingGroup();
    EXPECT_EQ(doc.workingState->smoothingGroups.GetSize(), 2);
    EXPECT_EQ(doc.FindSmoothingGroupByName("Old"), nullptr);
}

TEST_F(DocTest, RemoveSmoothingFlattensSelectionAndDropsEmptiedGroup) {
    CGroup* cube = AddCube(doc, "Cube");
    CSmoothingGroup* s = doc.CreateSmoothingGroupEx("All", true);
    for (int i = 0; i < 4; ++i) s->AddTriangle(cube->GetTriangle(i));
    doc.CalculateNormals();
    doc.SaveState("Create");
    // Nothing selected: nothing happens.
    doc.OnCommand(32823);
    EXPECT_EQ(doc.history.GetAt(doc.historyIndex)->name, "Create");

    for (int i = 0; i < 4; ++i) cube->GetTriangle(i)->SetSelected(true, true);
    doc.RebuildSelection();
    doc.OnCommand(32823);
    EXPECT_EQ(doc.history.GetAt(doc.historyIndex)->name, "Remove Smoothing");
    EXPECT_TRUE(doc.workingState->smoothingGroups.IsEmpty());
    // Each freed triangle is flat again: its corners show its own face normal.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cube->GetTriangle(i)->smoothingGroup, nullptr);
        for (const CVector3& n : cube->GetTriangle(i)->cornerNormals) ExpectNear(n, cube->GetTriangle(i)->faceNormal);
    }
}

TEST_F(DocTest, AutoSmoothSplitsAtSharpCreasesAndRecordsItsStep) {
    CGroup* cube = AddCube(doc, "Cube");
    doc.SaveState("Create");
    doc.SelectAll();
    // Adjacent cube faces meet at 90 degrees, more than 45, so only each face's two coplanar
    // triangles (0 degrees apart) are joined.
    doc.AutoSmooth(45.0f);
    EXPECT_EQ(doc.history.GetAt(doc.historyIndex)->name, "Auto Smooth");
    // Faces meet at 90 degrees: six smoothing groups, two triangles each.
    ASSERT_EQ(doc.workingState->smoothingGroups.GetSize(), 6);
    for (CSmoothingGroup* s : doc.workingState->smoothingGroups) EXPECT_EQ(s->triangles.GetSize(), 2);
    for (CTriangle* t : cube->triangles)
        for (const CVector3& n : t->cornerNormals) ExpectNear(n, t->faceNormal);
    EXPECT_EQ(host->statusTexts[0], "Ready");

    // Undo brings back the unsmoothed cube, which is selected again before the second run.
    doc.OnEditUndo();
    doc.SelectAll();
    // At 120 degrees the 90-degree creases are smoothed over, so all twelve triangles end up in
    // one group.
    doc.AutoSmooth(120.0f);
    ASSERT_EQ(doc.workingState->smoothingGroups.GetSize(), 1);
    EXPECT_EQ(doc.workingState->smoothingGroups.GetAt(0)->triangles.GetSize(), 12);
}

TEST_F(DocTest, AutoSmoothWithOnlyVerticesSelectedLeavesOtherGroupsAlone) {
    CGroup* cube = AddCube(doc, "Cube");
    CSmoothingGroup* s = doc.CreateSmoothingGroupEx("Existing", true);
    cube->AddTrianglesToSmoothingGroup(s);
    doc.CalculateNormals();
    doc.SaveState("Create");
    cube->GetTriangle(0)->vertices[0]->selected = true;
    doc.RebuildSelection();
    // No triangle is selected, so the existing group keeps all twelve triangles and no step is
    // recorded.
    doc.AutoSmooth(45.0f);
    ASSERT_EQ(doc.workingState->smoothingGroups.GetSize(), 1);
    EXPECT_EQ(doc.workingState->smoothingGroups.GetAt(0)->name, "Existing");
    EXPECT_EQ(doc.workingState->smoothingGroups.GetAt(0)->triangles.GetSize(), 12);
    EXPECT_EQ(doc.history.GetAt(doc.historyIndex)->name, "Create");
}

TEST_F(DocTest, AutoSmoothWithOnlyVerticesSelectedChangesNothing) {
    // An empty group and an empty smoothing group: a clean-up would delete them.
    CGroup* cube = AddCube(doc, "Cube");
    doc.CreateGroup("Empty");
    doc.CreateSmoothingGroupEx("Empty", true);
    doc.SaveState("Create");
    const int groups = doc.workingState->groups.GetSize();
    cube->GetTriangle(0)->vertices[0]->selected = true;
    doc.RebuildSelection();

    // If an empty group and an empty smoothing group are still there afterwards, AutoSmooth
    // returned before any clean-up ran.
    doc.AutoSmooth(45.0f);

    EXPECT_EQ(doc.workingState->groups.GetSize(), groups);
    ASSERT_EQ(doc.workingState->smoothingGroups.GetSize(), 1);
    EXPECT_EQ(doc.workingState->smoothingGroups.GetAt(0)->name, "Empty");
    EXPECT_EQ(doc.history.GetAt(doc.historyIndex)->name, "Create");
    // The history index is still at the last entry, so no step was added or cut off.
    EXPECT_EQ(doc.historyIndex, doc.history.GetSize() - 1);
}

TEST_F(DocTest, AutoSmoothWithNothingSelectedDoesNothing) {
    AddCube(doc, "Cube");
    doc.SaveState("Create");
    // With nothing selected no smoothing group is made and no step is recorded.
    doc.AutoSmooth(45.0f);
    EXPECT_TRUE(doc.workingState->smoothingGroups.IsEmpty());
    EXPECT_EQ(doc.history.GetAt(doc.historyIndex)->name, "Create");
}

}  // namespace
