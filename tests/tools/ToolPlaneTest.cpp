// The plane tool driven through the tool kit: the diagonals of every turn-edge
// pattern (in the model and in the dialog's preview), the vertex order
// whatever the drag direction, counts, the face towards the viewer in all
// six axis views, clicks and cancels creating nothing, and the range message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolPlane.h"
#include "ToolDriver.h"

namespace {

// Each test gets a fresh driver and plane tool, and the constructor makes the tool the driver's
// active TOOL_PLANE before the test body runs.
struct PlaneToolTest : testing::Test {
    CToolDriver driver;
    CToolPlane tool;

    PlaneToolTest() { driver.Use(tool, TOOL_PLANE); }

    CGroup* LastGroup() const {
        const CState& s = *driver.doc.workingState;
        // Returns null when there are no groups so that callers can assert on it; otherwise it
        // returns the most recently appended group.
        return s.groups.IsEmpty() ? nullptr : s.groups.GetAt(s.groups.GetSize() - 1);
    }
    // V[i][j] of the finished plane: the working state's vertices row by row.
    CVertex* V(int i, int j) const { return driver.doc.workingState->vertices.GetAt(i * (tool.Columns + 1) + j); }
    // Whether the triangles of cell (i, j) are split along V(i, j)-V(i+1, j+1).
    bool SplitOnMainDiagonal(int i, int j) const {
        // Assumes a plane has already been created, since the group is used without a null check.
        const CGroup* group = LastGroup();
        // Each cell holds two triangles stored row by row, so the first triangle of cell (i, j) is
        // at 2 * (i * Columns + j); for example, with 4 columns, cell (1, 2) starts at index 12.
        const CTriangle* first = group->triangles.GetAt(2 * (i * tool.Columns + j));
        return first->HasVertex(V(i, j)) && first->HasVertex(V(i + 1, j + 1));
    }
};

TEST_F(PlaneToolTest, OneCellSplitsAlongTheMainDiagonalOrInverted) {
    // With the default single row and column, this drag gives 2 by 2 vertices and two triangles.
    driver.Drag(CVector3(0, 0, 0), CVector3(2, 1, 0));
    ASSERT_EQ(driver.UndoLabel(), "Create Plane");
    CGroup* group = LastGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, "Plane 1");
    EXPECT_FALSE(group->underConstruction);
    ASSERT_EQ(group->triangles.GetSize(), 2);
    // With one column, V(i, j) is at index i * 2 + j, so a, c, b and d are vertices 0, 1, 2 and 3.
    CVertex *a = V(0, 0), *b = V(1, 0), *c = V(0, 1), *d = V(1, 1);
    // Row 0 on the larger y, column 0 on the smaller x.
    EXPECT_EQ(a->GetPosition(), CVector3(0, 1, 0));
    EXPECT_EQ(d->GetPosition(), CVector3(2, 0, 0));
    const CTriangle* t0 = group->triangles.GetAt(0);
    const CTriangle* t1 = group->triangles.GetAt(1);
    // Both triangles contain a and d, so the cell is split along the main diagonal a-d.
    EXPECT_EQ(t0->vertices[0], a);
    EXPECT_EQ(t0->vertices[1], d);
    EXPECT_EQ(t0->vertices[2], c);
    EXPECT_EQ(t1->vertices[0], a);
    EXPECT_EQ(t1->vertices[1], b);
    EXPECT_EQ(t1->vertices[2], d);
    ASSERT_EQ(driver.doc.workingState->smoothingGroups.GetSize(), 1);
    EXPECT_EQ(driver.doc.workingState->smoothingGroups.GetAt(0)->name, "Plane 1");
    EXPECT_EQ(t0->smoothingGroup, driver.doc.workingState->smoothingGroups.GetAt(0));
    EXPECT_TRUE(t0->selected && a->selected);

    // Invert flips the diagonal for the next plane.
    tool.Dialog().Click(CToolPlane::ID_INVERT);
    driver.Drag(CVector3(0, 0, 0), CVector3(2, 1, 0));
    ASSERT_EQ(LastGroup()->name, "Plane 2");
    // The second plane's vertices follow the four vertices of the first plane, which keeps the
    // same row-by-row order.
    const int base = 4;
    CVertex* b2 = driver.doc.workingState->vertices.GetAt(base + 2);  // V(1, 0)
    CVertex* c2 = driver.doc.workingState->vertices.GetAt(base + 1);  // V(0, 1)
    const CTriangle* inverted = LastGroup()->triangles.GetAt(0);
    EXPECT_TRUE(inverted->HasVertex(b2) && inverted->HasVertex(c2));
    EXPECT_TRUE(LastGroup()->triangles.GetAt(1)->HasVertex(b2) && LastGroup()->triangles.GetAt(1)->HasVertex(c2));
}

// With 3 rows and 4 columns there are 12 cells, which gives 24 triangles in the model and 12 line
// strips in the preview.
TEST_F(PlaneToolTest, PatternsInTheModelAndInThePreview) {
    tool.Rows = 3;
    tool.Columns = 4;
    tool.UpdateDialog();
    struct SCase {
        int radio;
        bool invert;
    } cases[] = {{CToolPlane::ID_PATTERN_NONE, false},   {CToolPlane::ID_PATTERN_COLUMN, false},
                 {CToolPlane::ID_PATTERN_ROW, false},    {CToolPlane::ID_PATTERN_CHECKER, false},
                 {CToolPlane::ID_PATTERN_CHECKER, true}};
    for (const SCase& c : cases) {
        tool.Dialog().Click(c.radio);
        if (tool.Invert != c.invert) tool.Dialog().Click(CToolPlane::ID_INVERT);
        // The pattern index is the radio's offset from ID_PATTERN_NONE, and the assertion checks
        // it against the tool's own Pattern field.
        const int pattern = c.radio - CToolPlane::ID_PATTERN_NONE;
        ASSERT_EQ(tool.Pattern, pattern);
        // Starting a new document empties the working state, so V and LastGroup index only this
        // plane.
        driver.doc.OnNewDocument();
        driver.Drag(CVector3(0, 0, 0), CVector3(4, 3, 0));
        ASSERT_EQ(LastGroup()->triangles.GetSize(), 24);
        CRecordingPainter preview;
        tool.Dialog().DrawPreview(preview);
        const auto quads = preview.Batches(EPrimitive::LineStrip);
        ASSERT_EQ(quads.size(), 12u);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) {
                // Flag 0 means the main diagonal. The column pattern alternates on j, the row
                // pattern on i, and the checker pattern on i + j; for example, checker cell (1, 2)
                // gives 3 % 2 = 1, the other diagonal, and inverting it gives 0.
                int expected = pattern == 1 ? j % 2 : pattern == 2 ? i % 2 : pattern == 3 ? (i + j) % 2 : 0;
                if (c.invert) expected = 1 - expected;
                EXPECT_EQ(SplitOnMainDiagonal(i, j), expected == 0) << pattern << " cell " << i << " " << j;
                // The preview draws the same diagonal: a strip from a (flag 0) or from b (flag 1).
                const SPaintCall& strip = *quads[i * 4 + j];
                ASSERT_EQ(strip.points.size(), 6u);
                // The preview spans 100 units, so each cell is 100/3 high and 25 wide; for
                // example, cell (2, 1) with flag 1 starts its strip at x = 25, y = 100.
                const float h = 100.0f / 3.0f, g = 100.0f / 4.0f;
                EXPECT_FLOAT_EQ(strip.points[0].x, j * g);
                EXPECT_NEAR(strip.points[0].y, (expected == 0 ? i : i + 1) * h, 1e-3);
            }
    }
}

// Each drag runs between opposite corners of the same rectangle, and the 3 by 4 vertex layout must
// come out identical for all four.
TEST_F(PlaneToolTest, VertexOrderDoesNotDependOnTheDragDirection) {
    tool.Rows = 2;
    tool.Columns = 3;
    const CVector3 corners[4][2] = {{{0, 0, 0}, {3, 2, 0}}, {{3, 2, 0}, {0, 0, 0}}, {{0, 2, 0}, {3, 0, 0}},
                                    {{3, 0, 0}, {0, 2, 0}}};
    std::vector<CVector3> first;
    for (const auto& drag : corners) {
        driver.doc.OnNewDocument();
        driver.Drag(drag[0], drag[1]);
        ASSERT_EQ(driver.doc.workingState->vertices.GetSize(), 12);
        EXPECT_EQ(driver.doc.GetTriangleCount(false), 12);
        std::vector<CVector3> positions;
        for (const CVertex* v : driver.doc.workingState->vertices) positions.push_back(v->GetPosition());
        // The first drag's positions become the reference that the other drags are compared
        // against.
        if (first.empty()) first = positions;
        EXPECT_EQ(positions, first);
    }
    // The first vertex is the top-left corner (smallest x, largest y), and the last is the
    // bottom-right corner.
    EXPECT_EQ(first.front(), CVector3(0, 2, 0));
    EXPECT_EQ(first.back(), CVector3(3, 0, 0));
}

TEST_F(PlaneToolTest, CountsAndFacingInEveryAxisView) {
    tool.Rows = 3;
    tool.Columns = 5;
    // The counts are known before any drag: (3+1) * (5+1) = 24 vertices and 2 * 3 * 5 = 30
    // triangles.
    EXPECT_EQ(tool.GetPreviewVertexCount(), 24);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 30);
    for (int mode = 0; mode < 6; ++mode) {
        driver.doc.OnNewDocument();
        driver.Active().SetViewMode(mode);
        // The drag is given in pixels, so the same gesture builds a plane in each of the six axis
        // views.
        driver.DragAt({180, 160}, {240, 120}, 3);
        ASSERT_EQ(driver.UndoLabel(), "Create Plane") << mode;
        EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 24);
        EXPECT_EQ(driver.doc.GetTriangleCount(false), 30);
        const int axis = driver.Active().GetViewAxis();
        const int sign = driver.Active().GetViewAxisSign();
        // The plane lies at coordinate 0 along the view's axis.
        for (const CVertex* v : driver.doc.workingState->vertices) EXPECT_EQ(v->GetPosition()[axis], 0.0f);
        for (const CTriangle* t : LastGroup()->triangles) {
            // Multiplying the normal's axis component by the view's axis sign must give a negative
            // value for every triangle, in every mode.
            EXPECT_LT(t->faceNormal[axis] * static_cast<float>(sign), 0.0f) << "view " << mode;
            for (const CTexCoord& uv : t->texCoords) {
                EXPECT_GE(uv.u, 0.0f);
                EXPECT_LE(uv.u, 1.0f);
            }
        }
    }
}

// A click without movement creates nothing and records no undo step, yet the next plane is still
// named "Plane 2".
TEST_F(PlaneToolTest, ClickCreatesNothingButAdvancesTheCounter) {
    driver.Click(CVector3(1, 1, 0));
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 0);
    EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 0);
    EXPECT_EQ(driver.UndoSteps(), 0);
    driver.Drag(CVector3(0, 0, 0), CVector3(1, 1, 0));
    EXPECT_EQ(LastGroup()->name, "Plane 2");
}

TEST_F(PlaneToolTest, OverlayDuringTheDragAndCancelDropsIt) {
    tool.Rows = 2;
    tool.Columns = 2;
    driver.Move(CVector3(0, 0, 0));
    driver.Press(CVector3(0, 0, 0));
    EXPECT_EQ(driver.Paint(0).Count("Batch"), 0);  // nothing while the cursor rests on the press
    driver.Move(CVector3(2, 2, 0));
    // The status bar shows the drag rectangle's height and width to three decimals.
    EXPECT_EQ(driver.host.statusTexts[2], "Height: 2.000 Width: 2.000");
    CRecordingPainter& painter = driver.Paint(0);
    // Four batches are drawn for the 2 by 2 grid.
    EXPECT_EQ(painter.Count("Batch"), 4);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 0);  // not in the model until the release
    // Escape ends the drag, so the later release adds no vertices and records no undo step.
    driver.Key(VK_ESCAPE);
    EXPECT_FALSE(tool.IsDragging());
    driver.Release(CVector3(2, 2, 0));
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 0);
    EXPECT_EQ(driver.UndoSteps(), 0);
}

TEST_F(PlaneToolTest, RowsAndColumnsOutsideTheRangeBringTheMessage) {
    CToolDialog& dialog = tool.Dialog();
    // A value of 1025 is one above the limit, so losing focus brings the message and puts 1 back
    // into the field and into Rows.
    dialog.SetEditText(CToolPlane::ID_ROWS, "1025");
    dialog.Notify(CToolPlane::ID_ROWS, CONTROL_KILLFOCUS);
    ASSERT_EQ(driver.host.MessageTexts().size(), 1u);
    EXPECT_EQ(driver.host.MessageTexts()[0], "Enter an integer between 1 and 1024.");
    EXPECT_EQ(tool.Rows, 1);
    EXPECT_EQ(dialog.GetEditText(CToolPlane::ID_ROWS), "1");
    dialog.SetEditText(CToolPlane::ID_COLUMNS, "0");
    dialog.Notify(CToolPlane::ID_COLUMNS, CONTROL_KILLFOCUS);
    EXPECT_EQ(tool.Columns, 1);
    // The out-of-range Columns value is set to 1 without adding a second message.
    EXPECT_EQ(driver.host.MessageTexts().size(), 1u);
    const int updates = driver.host.toolCountUpdates;
    // A value of 1024 is accepted at the change notification, raises the host's count updates, and
    // gives 2 * 1 * 1024 = 2048 triangles.
    dialog.SetEditText(CToolPlane::ID_COLUMNS, "1024");
    dialog.Notify(CToolPlane::ID_COLUMNS, CONTROL_CHANGED);
    EXPECT_EQ(tool.Columns, 1024);
    EXPECT_GT(driver.host.toolCountUpdates, updates);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 2048);
}

// Typing 2000 reads the field at each key; the message box then takes the
// focus from the field, whose focus loss reads it again: still one message,
// and the field and the rows keep the last valid value.
TEST_F(PlaneToolTest, TypedRowsOutOfRangeBringOneMessageAndKeepTheLastValidValue) {
    CToolDialog& dialog = tool.Dialog();
    // This stands in for the focus loss that the message box causes, so the field is read again
    // while the message is still open.
    driver.host.whileNextMessageOpen = [&] { dialog.Notify(CToolPlane::ID_ROWS, CONTROL_KILLFOCUS); };
    // Of these entries, only "2000" is out of range; the earlier ones are each accepted as they
    // are typed.
    for (const char* text : {"2", "20", "200", "2000"}) {
        dialog.SetEditText(CToolPlane::ID_ROWS, text);
        dialog.Notify(CToolPlane::ID_ROWS, CONTROL_CHANGED);
    }
    ASSERT_EQ(driver.host.MessageTexts().size(), 1u);
    EXPECT_EQ(driver.host.MessageTexts()[0], "Enter an integer between 1 and 1024.");
    EXPECT_EQ(tool.Rows, 200);
    EXPECT_EQ(dialog.GetEditText(CToolPlane::ID_ROWS), "200");
    // The field losing the focus afterwards brings no message.
    dialog.Notify(CToolPlane::ID_ROWS, CONTROL_KILLFOCUS);
    EXPECT_EQ(driver.host.MessageTexts().size(), 1u);
}

TEST_F(PlaneToolTest, OnlyAxisViewsWithoutShiftOrCtrl) {
    // A drag in view 3 and a drag with Ctrl held in view 0 must each leave the document without
    // groups.
    driver.SetActiveView(3);
    driver.DragAt({100, 100}, {150, 150});
    driver.SetActiveView(0);
    driver.Drag(CVector3(0, 0, 0), CVector3(1, 1, 0), 2, MK_CONTROL);
    EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 0);
}

}  // namespace
