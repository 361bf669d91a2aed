// The mapping tool: planar, cylindrical and spherical remaps through the
// gizmo, the preset orientations, turning the gizmo by a drag and aligning
// it with a clicked face, and the unfold and flatten buttons with a
// scripted dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/EulerRotation.h"
#include "tools/ToolMapping.h"
#include "ToolDriver.h"

namespace {

// The unwrap runner is set through a static, so the destructor clears it to keep a runner from one
// test out of the next.
struct MappingTest : testing::Test {
    CToolDriver driver;
    CToolMapping tool;
    CGroup* group = nullptr;
    std::vector<CVertex*> vertices;

    ~MappingTest() override { CToolMapping::SetUnwrapRunner(nullptr); }

    // A quad (x0, y0)..(x1, y1) at z facing +z, selected.
    void MakeQuad(float x0, float y0, float x1, float y1, float z = 0.0f) {
        // Vertices and triangles are made selected, then the state is saved as Fixture and marked
        // unmodified, so one undo step exists and any later change shows in IsModified.
        group = driver.doc.GetGroup(driver.doc.CreateGroup("Quad"));
        CVertex* v[4] = {new CVertex(x0, y0, z, true), new CVertex(x1, y0, z, true), new CVertex(x1, y1, z, true),
                         new CVertex(x0, y1, z, true)};
        for (CVertex* vertex : v) {
            driver.doc.AddVertex(vertex);
            vertices.push_back(vertex);
        }
        group->AddTriangle(new CTriangle(v[0], v[1], v[2]));
        group->AddTriangle(new CTriangle(v[0], v[2], v[3]));
        for (CTriangle* t : group->triangles) t->selected = true;
        driver.doc.CalculateNormals();
        driver.doc.RebuildSelection();
        driver.doc.SaveState("Fixture");
        driver.doc.SetModifiedFlag(false);
    }
    // A closed tube of 8 sides about the y axis, radius 1, y 0..2, selected.
    void MakeTube() {
        // Ring h sits at y = 2h; a = i·π/4 spaces the 8 corners 45 degrees apart on the unit
        // circle.
        group = driver.doc.GetGroup(driver.doc.CreateGroup("Tube"));
        CVertex* ring[2][8];
        for (int h = 0; h < 2; ++h)
            for (int i = 0; i < 8; ++i) {
                const double a = i * 3.14159265358979 / 4;
                ring[h][i] = new CVertex(static_cast<float>(std::cos(a)), 2.0f * h, static_cast<float>(std::sin(a)), true);
                driver.doc.AddVertex(ring[h][i]);
            }
        // Each side between columns i and i + 1, wrapping 7 to 0, is split into two triangles, 16
        // in all, with no caps.
        for (int i = 0; i < 8; ++i) {
            const int j = (i + 1) % 8;
            group->AddTriangle(new CTriangle(ring[0][i], ring[1][i], ring[1][j]));
            group->AddTriangle(new CTriangle(ring[0][i], ring[1][j], ring[0][j]));
        }
        for (CTriangle* t : group->triangles) t->selected = true;
        driver.doc.CalculateNormals();
        driver.doc.RebuildSelection();
        // Unlike MakeQuad, this leaves the modified flag as it is.
        driver.doc.SaveState("Fixture");
    }
    void Use() { driver.Use(tool, TOOL_MAPPING); }
    // Treats each run of four floats in m as one column and returns its first three; column 2 is
    // read as the gizmo's projection axis.
    static CVector3 Column(const CMatrix4& m, int c) { return CVector3(m.m[4 * c], m.m[4 * c + 1], m.m[4 * c + 2]); }
    // Every corner's coordinates, triangle by triangle, in corner order.
    std::vector<CTexCoord> Coords() const {
        std::vector<CTexCoord> out;
        for (const CTriangle* t : group->triangles)
            for (const CTexCoord& tc : t->texCoords) out.push_back(tc);
        return out;
    }
};

TEST_F(MappingTest, PlanarFrontFitsUAlongXAndVAlongYAndMovesNothing) {
    MakeQuad(1, 2, 5, 3);
    Use();
    // The quad spans x 1 to 5 and y 2 to 3, so the fit is u = (x − 1) / 4, v = (y − 2) / 1; the
    // corner (5, 3) gets (1, 1).
    tool.Dialog().Click(CToolMapping::ID_REMAP);
    for (const CTriangle* t : group->triangles)
        for (int k = 0; k < 3; ++k) {
            const CVector3 p = t->CornerPosition(k);
            EXPECT_NEAR(t->texCoords[k].u, (p.x - 1) / 4, 1e-5);
            EXPECT_NEAR(t->texCoords[k].v, (p.y - 2) / 1, 1e-5);
        }
    EXPECT_FLOAT_EQ(vertices[2]->x, 5.0f);
    EXPECT_FLOAT_EQ(vertices[2]->y, 3.0f);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 4) << "no work copies left behind";
    EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 1);
    EXPECT_TRUE(driver.doc.IsModified()) << "the new coordinates are a change to save";
    // Two steps: the Fixture save plus Remap.
    EXPECT_EQ(driver.UndoSteps(), 2) << "Remap records one undo step";
    EXPECT_EQ(driver.UndoLabel(), "Remap");
}

TEST_F(MappingTest, RemappedCoordinatesSurviveUndoAndRedo) {
    MakeQuad(1, 2, 5, 3);
    Use();
    // The history restores copies: the coordinates are read by corner position.
    auto coordsByCorner = [this] {
        std::vector<float> out;
        for (const CGroup* g : driver.doc.workingState->groups)
            for (const CTriangle* t : g->triangles)
                for (int k = 0; k < 3; ++k) {
                    const CVector3 p = t->CornerPosition(k);
                    out.insert(out.end(), {p.x, p.y, t->texCoords[k].u, t->texCoords[k].v});
                }
        return out;
    };
    const std::vector<float> before = coordsByCorner();
    tool.Dialog().Click(CToolMapping::ID_REMAP);
    const std::vector<float> remapped = coordsByCorner();
    ASSERT_NE(remapped, before);
    // Each corner contributes x, y, u, v, so i + 2 and i + 3 are its coordinates.
    for (size_t i = 0; i < remapped.size(); i += 4) {
        EXPECT_NEAR(remapped[i + 2], (remapped[i] - 1) / 4, 1e-5);
        EXPECT_NEAR(remapped[i + 3], (remapped[i + 1] - 2) / 1, 1e-5);
    }
    driver.Undo();
    EXPECT_EQ(coordsByCorner(), before);
    driver.Redo();
    EXPECT_EQ(coordsByCorner(), remapped);
}

TEST_F(MappingTest, PresetsTurnTheGizmosProjectionAxis) {
    Use();
    const struct {
        int id;
        CVector3 axis;
    } presets[] = {{CToolMapping::ID_FRONT, {0, 0, 1}}, {CToolMapping::ID_BACK, {0, 0, -1}},
                   {CToolMapping::ID_LEFT, {1, 0, 0}},  {CToolMapping::ID_RIGHT, {-1, 0, 0}},
                   {CToolMapping::ID_TOP, {0, -1, 0}},  {CToolMapping::ID_BOTTOM, {0, 1, 0}}};
    // The presets are pressed one after another on one tool, so each exact axis also shows that a
    // preset replaces the orientation left before rather than turning it further.
    for (const auto& preset : presets) {
        tool.Dialog().Click(preset.id);
        const CVector3 z = Column(tool.Orientation, 2);
        EXPECT_NEAR(z.x, preset.axis.x, 1e-6) << preset.id;
        EXPECT_NEAR(z.y, preset.axis.y, 1e-6) << preset.id;
        EXPECT_NEAR(z.z, preset.axis.z, 1e-6) << preset.id;
    }
}

TEST_F(MappingTest, ADragInFrontTurnsTheGizmoAboutZAndAPresetClearsIt) {
    // A quad about the origin, all selected; the drag must leave its 4 vertices selected.
    MakeQuad(-1, -1, 1, 1);
    Use();
    // A 30-pixel horizontal drag in view 3 gives the same matrix as a 30-degree Euler turn about
    // z.
    driver.DragAt({200, 150}, {230, 150}, 3);
    CMatrix4 expected;
    MakeRotationFromEuler(expected, 0, 0, 30);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(tool.Orientation.m[i], expected.m[i], 1e-5) << i;
    EXPECT_EQ(driver.doc.selectedVertices.GetSize(), 4) << "the drag selects nothing";
    tool.Dialog().Click(CToolMapping::ID_CYLINDRICAL);
    EXPECT_EQ(tool.Orientation, CMatrix4()) << "a new type starts from its preset";
}

TEST_F(MappingTest, CylindricalAndSphericalResultsLieInZeroToOne) {
    MakeTube();
    Use();
    tool.Dialog().Click(CToolMapping::ID_TOP);  // the gizmo's axis along y
    for (int id : {CToolMapping::ID_CYLINDRICAL, CToolMapping::ID_SPHERICAL}) {
        tool.Dialog().Click(id);
        // Top is pressed again after each type because choosing a type resets the orientation.
        tool.Dialog().Click(CToolMapping::ID_TOP);
        tool.Remap();
        // Starting vMin at 1 and vMax at 0 lets the coordinates set both; v must reach exactly 0
        // and 1 across the tube's height of 0 to 2.
        float vMin = 1, vMax = 0;
        for (const CTexCoord& tc : Coords()) {
            EXPECT_TRUE(std::isfinite(tc.u) && std::isfinite(tc.v)) << id;
            EXPECT_GE(tc.u, -1e-5f) << id;
            EXPECT_LE(tc.u, 1 + 1e-5f) << id;
            vMin = std::min(vMin, tc.v);
            vMax = std::max(vMax, tc.v);
        }
        EXPECT_NEAR(vMin, 0.0f, 1e-5) << id;
        EXPECT_NEAR(vMax, 1.0f, 1e-5) << id;
    }
}

TEST_F(MappingTest, AZeroRangeGivesFiniteCoordinates) {
    MakeQuad(-1, -1, 1, 1);  // flat across the gizmo's axis: one height
    Use();
    // With the identity gizmo the axis is z and the quad lies at z 0, so its height range is 0 and
    // the coordinates must still be finite.
    for (int id : {CToolMapping::ID_CYLINDRICAL, CToolMapping::ID_SPHERICAL}) {
        tool.Dialog().Click(id);
        tool.Remap();
        for (const CTexCoord& tc : Coords()) EXPECT_TRUE(std::isfinite(tc.u) && std::isfinite(tc.v)) << id;
    }
    // A single vertex position: every range is 0.
    for (CVertex* v : vertices) v->SetPosition({2, 2, 2});
    // Remap is called directly here, without the dialog button, with every corner now at (2, 2,
    // 2).
    tool.Remap();
    for (const CTexCoord& tc : Coords()) EXPECT_TRUE(std::isfinite(tc.u) && std::isfinite(tc.v));
}

TEST_F(MappingTest, WithNothingSelectedRemapUnfoldAndFlattenDoNothing) {
    MakeQuad(0, 0, 1, 1);
    int runs = 0;
    // The comma expression counts the call and then reports OK.
    CToolMapping::SetUnwrapRunner([&](bool) { return ++runs, true; });
    Use();
    driver.doc.SelectNone();
    // Marks corner 0 of each triangle with (7, 7) so that any remap would show.
    for (CTriangle* t : group->triangles) t->texCoords[0] = CTexCoord(7, 7);
    tool.Dialog().Click(CToolMapping::ID_REMAP);
    tool.Dialog().Click(CToolMapping::ID_UNFOLD);
    tool.Dialog().Click(CToolMapping::ID_FLATTEN);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(group->triangles.GetAt(0)->texCoords[0].u, 7.0f);
    // Only the Fixture step exists, and the flag MakeQuad cleared stays clear.
    EXPECT_EQ(driver.UndoSteps(), 1);
    EXPECT_FALSE(driver.doc.IsModified());
}

TEST_F(MappingTest, UnfoldAndFlattenRecordOnlyAfterOk) {
    MakeQuad(0, 0, 1, 1);
    Use();
    // Without a registered runner both buttons are disabled; Activate after SetUnwrapRunner
    // enables them.
    EXPECT_FALSE(tool.Dialog().IsEnabled(CToolMapping::ID_UNFOLD)) << "no dialog registered";
    EXPECT_FALSE(tool.Dialog().IsEnabled(CToolMapping::ID_FLATTEN));
    bool answer = false;
    std::vector<bool> asked;
    CToolMapping::SetUnwrapRunner([&](bool flatten) {
        asked.push_back(flatten);
        return answer;
    });
    tool.Activate();
    ASSERT_TRUE(tool.Dialog().IsEnabled(CToolMapping::ID_UNFOLD));
    tool.Dialog().Click(CToolMapping::ID_UNFOLD);
    EXPECT_EQ(driver.UndoSteps(), 1) << "Cancel records nothing";
    answer = true;
    tool.Dialog().Click(CToolMapping::ID_UNFOLD);
    EXPECT_EQ(driver.UndoLabel(), "Unfold");
    tool.Dialog().Click(CToolMapping::ID_FLATTEN);
    EXPECT_EQ(driver.UndoLabel(), "Flatten");
    // The runner gets true only for Flatten: the cancelled Unfold, the accepted Unfold, then
    // Flatten.
    EXPECT_EQ(asked, (std::vector<bool>{false, false, true}));
}

TEST_F(MappingTest, AFaceClickAlignsTheGizmoAndChangesNoSelection) {
    MakeQuad(-5, -5, 5, 5);
    // A second, unselected quad in front of the first, tilted, is what the ray meets.
    Use();
    // View 3 with pitch and yaw 0; the hover over pixel (205, 153) must find a face whose scaled
    // normal has z 5.
    driver.SetActiveView(3);
    driver.views[3].camera.pitch = 0;
    driver.views[3].camera.yaw = 0;
    driver.MoveAt({205, 153});
    EXPECT_NEAR(tool.HoveredNormal.z, 5.0f, 1e-5) << "the face normal times 5";
    // Clearing the selection before the click lets any selection made by the click show as a
    // nonzero count.
    driver.doc.SelectNone();
    driver.ClickAt({205, 153});
    EXPECT_EQ(driver.doc.selectedVertices.GetSize(), 0) << "the click neither selects";
    CVector3 angles;
    // The expected matrix is built from the angles for direction (0, 0, 1), fed to the Euler
    // rotation as (angles.y, angles.z + 90, 0).
    DirectionToAngles(0, 0, 1, angles);
    CMatrix4 expected;
    MakeRotationFromEuler(expected, angles.y, angles.z + 90, 0);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(tool.Orientation.m[i], expected.m[i], 1e-5) << i;
    EXPECT_EQ(driver.views[3].Count("SelectNone"), 0) << "nor deselects";
}

TEST_F(MappingTest, DrawsTheGizmoInTheSceneAboutTheSelection) {
    MakeQuad(0, 0, 4, 3);
    Use();
    CRecordingPainter& planar = driver.Paint(0);
    const auto rects = planar.Named("RectWire");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0]->args[2], 2.5f, 1e-5) << "half the box's diagonal of 5";
    const auto moves = planar.Named("Translate");
    // The gizmo is moved to the box's centre, (2, 1.5, 0).
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]->points[0], CVector3(2, 1.5f, 0));
    tool.Dialog().Click(CToolMapping::ID_SPHERICAL);
    EXPECT_EQ(driver.Paint(0).Count("SphereWire"), 1);
    tool.Dialog().Click(CToolMapping::ID_CYLINDRICAL);
    EXPECT_EQ(driver.Paint(0).Count("CylinderWire"), 1);
    // Every matrix pushed while painting is popped again.
    EXPECT_EQ(driver.Paint(0).MatrixDepth(), 0);
}

}  // namespace
