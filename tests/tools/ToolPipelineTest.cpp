// The loft tool driven through the tool kit in the Front view: counts with
// and without caps, fillet arcs and mitred corners (section turns measured
// row by row), the radius limits of a fillet drag, closed outlines,
// collinear points, repeated releases, the Section Editor seam, Cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/SectionEditModel.h"
#include "tools/ToolPipeline.h"
#include "ToolDriver.h"

namespace {

constexpr float kPi = 3.14159265f;

struct LoftToolTest : testing::Test {
    CToolDriver driver;
    CToolPipeline tool;

    LoftToolTest() {
        for (FakeView& view : driver.views) view.canWarp = false;
        driver.Use(tool, TOOL_LOFT);
    }
    ~LoftToolTest() override { CToolPipeline::SetSectionEditor(nullptr); }

    void ClickPath(std::initializer_list<CVector3> points) {
        for (const CVector3& p : points) driver.Click(p);
    }
    void SetSegments(int segments) {
        tool.Dialog().SetEditText(CToolPipeline::ID_FILLET_SEGMENTS, std::to_string(segments));
        tool.Dialog().Notify(CToolPipeline::ID_FILLET_SEGMENTS, CONTROL_CHANGED);
    }
    // The unit normal of the section ring of grid row r.
    CVector3 RowNormal(int r) const {
        const auto& row = tool.Grid()[static_cast<size_t>(r)];
        const CVector3 a = row[0]->GetPosition(), b = row[row.size() / 4]->GetPosition(),
                       c = row[row.size() / 2]->GetPosition();
        return (b - a).Cross(c - a).Normalized();
    }
    static float Degrees(const CVector3& a, const CVector3& b) {
        return std::acos(std::clamp(std::fabs(a.Dot(b)), 0.0f, 1.0f)) * 180.0f / kPi;
    }
    CGroup* Loft() const { return driver.doc.FindGroupByName("Loft 1"); }
};

TEST_F(LoftToolTest, TwoPointsWithTheTwelveSidedCircle) {
    ClickPath({{0, 0, 0}, {5, 0, 0}});
    EXPECT_EQ(tool.GetPreviewVertexCount(), 24);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 24);
    // The ring faces along the path.
    EXPECT_NEAR(std::fabs(RowNormal(0).x), 1.0f, 1e-4);
    tool.Dialog().Click(CToolPipeline::ID_CREATE);
    ASSERT_EQ(driver.UndoLabel(), "Create Loft");
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 24);
    EXPECT_EQ(Loft()->triangles.GetSize(), 24);
    EXPECT_EQ(tool.PathSize(), 0);

    tool.Dialog().Click(CToolPipeline::ID_CLOSE_CAPS);
    ClickPath({{0, 5, 0}, {5, 5, 0}});
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 44);
    tool.OnOK();
    CGroup* second = driver.doc.FindGroupByName("Loft 2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->triangles.GetSize(), 44);
    const CSmoothingGroup* caps = driver.doc.FindSmoothingGroupByName("Loft 2 - Caps");
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->triangles.GetSize(), 20);
}

TEST_F(LoftToolTest, RightAngleWithThreeFilletSegmentsTurnsThreeTimesThirtyDegrees) {
    ClickPath({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
    const float r = tool.GetRadius();
    EXPECT_NEAR(r, 0.4f, 1e-5);
    const auto& path = tool.FilletedPath();
    ASSERT_EQ(path.size(), 6u);
    EXPECT_NEAR((path[1]->GetPosition() - CVector3(4, 0, 0)).Length(), r, 1e-4);
    EXPECT_NEAR((path[4]->GetPosition() - CVector3(4, 0, 0)).Length(), r, 1e-4);
    EXPECT_FALSE(path[2]->visible);
    EXPECT_FALSE(path[3]->visible);
    EXPECT_TRUE(path[4]->visible);
    const float expected[6] = {0, 0, 30, 30, 30, 0};
    for (int g = 1; g < 6; ++g) EXPECT_NEAR(Degrees(RowNormal(g), RowNormal(g - 1)), expected[g], 0.05f) << g;
    EXPECT_NEAR(Degrees(RowNormal(5), CVector3(0, 1, 0)), 0.0f, 0.05f);
}

TEST_F(LoftToolTest, WithoutFilletSegmentsTheCornerIsMitred) {
    SetSegments(0);
    ClickPath({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
    ASSERT_EQ(tool.FilletedPath().size(), 3u);
    EXPECT_NEAR(Degrees(RowNormal(1), RowNormal(0)), 45.0f, 0.05f);
    EXPECT_NEAR(Degrees(RowNormal(2), RowNormal(0)), 90.0f, 0.05f);
}

TEST_F(LoftToolTest, FilletDragStaysWithinTheLimitAndAboveATenth) {
    ClickPath({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}});
    EXPECT_FLOAT_EQ(tool.GetRadiusLimit(), 2.0f);
    tool.Dialog().Click(CToolPipeline::ID_FILLET);
    driver.DragAt({100, 100}, {400, 100}, 3);
    EXPECT_LE(tool.GetRadius(), tool.GetRadiusLimit());
    EXPECT_GT(tool.GetRadius(), 1.99f);
    driver.DragAt({300, 100}, {0, 100}, 3);
    EXPECT_FLOAT_EQ(tool.GetRadius(), 0.01f);
    for (const CVertex* p : tool.FilletedPath()) {
        EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z));
    }
}

TEST_F(LoftToolTest, CloseOutlineOnATriangleMakesALoop) {
    tool.Dialog().Click(CToolPipeline::ID_CLOSE_CAPS);
    ClickPath({{0, 0, 0}, {6, 0, 0}, {3, 5, 0}});
    ASSERT_TRUE(tool.Dialog().IsEnabled(CToolPipeline::ID_CLOSE_OUTLINE));
    tool.Dialog().Click(CToolPipeline::ID_CLOSE_OUTLINE);
    EXPECT_TRUE(tool.IsClosed());
    EXPECT_FALSE(tool.CloseCaps);
    EXPECT_FALSE(tool.Dialog().IsEnabled(CToolPipeline::ID_CLOSE_CAPS));
    const int f = static_cast<int>(tool.FilletedPath().size());
    const int s = tool.Section().GetSize();
    EXPECT_EQ(tool.GetPreviewVertexCount(), (f - 2) * s);
    tool.Dialog().Click(CToolPipeline::ID_CREATE);
    ASSERT_EQ(driver.UndoLabel(), "Create Loft");
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), (f - 2) * s);
    EXPECT_TRUE(tool.Dialog().IsEnabled(CToolPipeline::ID_CLOSE_CAPS));
}

TEST_F(LoftToolTest, CollinearPointsCauseNoTurn) {
    ClickPath({{0, 0, 0}, {2, 0, 0}, {5, 0, 0}});
    const int rows = static_cast<int>(tool.Grid().size());
    for (int g = 1; g < rows; ++g) EXPECT_NEAR(Degrees(RowNormal(g), RowNormal(0)), 0.0f, 0.05f) << g;
}

TEST_F(LoftToolTest, TwoReleasesOnOnePointAddOnePoint) {
    ClickPath({{0, 0, 0}, {3, 0, 0}, {3, 0, 0}});
    EXPECT_EQ(tool.PathSize(), 2);
    ClickPath({{3, 3, 0}});
    EXPECT_EQ(tool.PathSize(), 3);
    for (const auto& row : tool.Grid())
        for (const CVertex* v : row) EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}

TEST_F(LoftToolTest, SectionEditorRunsOnTheSectionAndItsCancelRestoresIt) {
    const std::vector<CVector3> circle = [&] {
        std::vector<CVector3> p;
        for (const CVertex* v : tool.Section()) p.push_back(v->GetPosition());
        return p;
    }();
    CToolPipeline::SetSectionEditor([](CVertexArray& section) {
        CSectionEditModel model(section);
        model.MirrorVertical();
        model.Cancel();
    });
    tool.Dialog().Notify(CToolPipeline::ID_PREVIEW, CONTROL_CLICKED);
    EXPECT_EQ(tool.SectionType, CToolPipeline::SECTION_USER);
    ASSERT_EQ(tool.Section().GetSize(), static_cast<int>(circle.size()));
    for (int i = 0; i < tool.Section().GetSize(); ++i) EXPECT_EQ(tool.Section()[i]->GetPosition(), circle[i]);
    // An edit kept with OK sweeps the user section.
    CToolPipeline::SetSectionEditor([](CVertexArray& section) {
        CSectionEditModel model(section);
        while (section.GetSize() > 4) {
            delete section[section.GetSize() - 1];
            section.RemoveAt(section.GetSize() - 1);
        }
        model.Ok();
    });
    tool.Dialog().Notify(CToolPipeline::ID_PREVIEW, CONTROL_CLICKED);
    ClickPath({{0, 0, 0}, {4, 0, 0}});
    EXPECT_EQ(tool.GetPreviewVertexCount(), 8);
    CRecordingPainter preview;
    tool.Dialog().DrawPreview(preview);
    ASSERT_EQ(preview.Batches(EPrimitive::LineLoop).size(), 1u);
    EXPECT_EQ(preview.Batches(EPrimitive::LineLoop)[0]->points.size(), 4u);
}

TEST_F(LoftToolTest, OversizedSweepShowsThePathOnlyAndIsRefusedAtCreate) {
    tool.Dialog().SetEditText(CToolPipeline::ID_SIDES, "32767");
    tool.Dialog().Notify(CToolPipeline::ID_SIDES, CONTROL_KILLFOCUS);
    SetSegments(200);
    ClickPath({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}});
    EXPECT_EQ(tool.FilletedPath().size(), 203u);
    EXPECT_TRUE(tool.Grid().empty());
    EXPECT_GT(driver.Paint(0).Count("Batch"), 0);  // the path is still drawn
    tool.Dialog().Click(CToolPipeline::ID_CREATE);
    ASSERT_EQ(driver.host.MessageTexts().size(), 1u);
    EXPECT_EQ(driver.host.MessageTexts()[0], "The shape is too large (more than 4000000 vertices or triangles).");
    EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 0);
    EXPECT_EQ(driver.UndoSteps(), 0);
    EXPECT_EQ(tool.PathSize(), 3);
}

TEST_F(LoftToolTest, CancelDropsThePathAndTheOverlay) {
    ClickPath({{0, 0, 0}, {4, 0, 0}});
    EXPECT_GT(driver.Paint(0).Count("Batch"), 0);
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(tool.PathSize(), 0);
    EXPECT_TRUE(tool.Grid().empty());
    EXPECT_EQ(driver.Paint(0).Count("Batch"), 0);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 0);
}

}  // namespace
