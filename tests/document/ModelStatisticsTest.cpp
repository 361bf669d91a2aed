// The numbers of the Model Statistics dialog.
#include "DocFixtures.h"
#include "document/ModelStatistics.h"
#include "model/Material.h"

using namespace doctest;

namespace {

// EXPECT_FLOAT_EQ allows a few units in the last place, so each extent must match the expected
// whole number up to float rounding.
void ExpectSize(const CVector3& size, float x, float y, float z) {
    EXPECT_FLOAT_EQ(size.x, x);
    EXPECT_FLOAT_EQ(size.y, y);
    EXPECT_FLOAT_EQ(size.z, z);
}

// A new document already holds its default material and a first history step, but no geometry, so
// every count and both extents start at zero.
TEST_F(DocTest, StatisticsOfAnEmptyDocumentAreAllZero) {
    CModelStatistics stats(doc);
    EXPECT_EQ(stats.totalVertices, 0);
    EXPECT_EQ(stats.selectedVertices, 0);
    EXPECT_EQ(stats.totalTriangles, 0);
    EXPECT_EQ(stats.selectedTriangles, 0);
    EXPECT_EQ(stats.groups, 0);
    EXPECT_EQ(stats.smoothingGroups, 0);
    // The default material "[default]" is there but not counted.
    ASSERT_EQ(doc.materials.GetSize(), 1);
    EXPECT_EQ(stats.materials, 0);
    ExpectSize(stats.totalSize, 0, 0, 0);
    ExpectSize(stats.selectionSize, 0, 0, 0);
}

TEST_F(DocTest, SelectedTrianglesCountVisibleGroupsOnly) {
    CGroup* shown = AddCube(doc, "Shown");
    CGroup* hidden = AddSquare(doc, "Hidden", 10, 20);
    doc.materials.Add(new CMaterial());
    doc.CreateSmoothingGroup("Smooth");
    doc.SelectAll();
    hidden->visible = false;
    // RebuildSelection runs after the group is hidden, so the selection lists no longer hold the
    // hidden square's vertices and triangles.
    doc.RebuildSelection();

    CModelStatistics stats(doc);
    // These totals count the hidden square along with the cube. The triangle total is 14: the
    // cube's 12 plus the square's 2.
    EXPECT_EQ(stats.totalVertices, 12);
    EXPECT_EQ(stats.totalTriangles, 14);      // hidden groups included
    EXPECT_EQ(stats.selectedTriangles, 12);   // the cube's only
    EXPECT_EQ(stats.selectedVertices, doc.selectedVertices.GetSize());
    EXPECT_EQ(stats.groups, 2);
    EXPECT_EQ(stats.smoothingGroups, 1);
    EXPECT_EQ(stats.materials, 1);
    // The model spans the cube at the origin and the square at (10, 20).
    ExpectSize(stats.totalSize, 11, 21, 1);
    (void)shown;
}

TEST_F(DocTest, SelectionSizeSpansTheSelectedVertices) {
    AddCube(doc, "Cube");
    CGroup* square = AddSquare(doc, "Square", 4, 0);
    // Only one of the square's two triangles is selected. RebuildSelection then fills the lists
    // the statistics read.
    square->GetTriangle(0)->SetSelected(true, true);
    doc.RebuildSelection();
    CModelStatistics stats(doc);
    EXPECT_EQ(stats.selectedTriangles, 1);
    EXPECT_EQ(stats.selectedVertices, 3);
    // The selected triangle's three corners span one unit in x and y and none in z, because the
    // square lies flat.
    ExpectSize(stats.selectionSize, 1, 1, 0);
    // In x, the model reaches from the cube at 0 to the square's far edge at 4 + 1 = 5.
    ExpectSize(stats.totalSize, 5, 1, 1);
}

}  // namespace
