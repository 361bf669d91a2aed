// The move, rotate and scale tools in the main frame with the program's own
// tools: a selected box dragged with the mouse in the Front view, each drag
// one undo step that the Edit menu names; a screenshot of the frame after.
#include <cmath>
#include <string>

#include <wx/button.h>

#include "app/ToolDialogPanel.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "tools/ToolClip.h"
#include "tools/ToolMapping.h"
#include "tools/ToolScale.h"
#include "tools/ToolTable.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"
// X11 (under the screen capture) defines names that clash with GoogleTest's: last.
#include "ScreenCapture.h"

namespace {

// Builds a synthetic mouse event at a point; m_leftDown marks a held button, and only press and
// release get a click count of 1.
wxMouseEvent TransformToolsMouseAt(wxEventType type, wxWindow* window, wxPoint at, bool left) {
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetPosition(at);
    event.m_leftDown = left;
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP) event.m_clickCount = 1;
    return event;
}

// Handled synchronously by the window's own handler.
void TransformToolsSend(wxWindow* window, wxEvent& event) { window->GetEventHandler()->ProcessEvent(event); }

// Drives the move, rotate, scale, mirror, clip and mapping tools with synthetic input; SetUp
// restarts the shell with the program's own tools.
class TransformToolsGuiTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        RestartWithProgramTools();
    }
    // The client pixel of the Front view nearest to a plane point.
    static wxPoint PixelOf(COpenGLView* view, float x, float y) {
        const wxSize size = view->GetClientSize();
        const CViewCamera& c = view->camera;
        return wxPoint(static_cast<int>(std::lround(size.x / 2.0 + (x + c.panX) * c.zoom)),
                       static_cast<int>(std::lround(size.y / 2.0 - (y + c.panY) * c.zoom)));
    }
    // Hover, press, four moves and release: dx pixels to the right.
    void DragRight(COpenGLView* view, wxPoint from, int dx) {
        auto hover = TransformToolsMouseAt(wxEVT_MOTION, view, from, false);
        TransformToolsSend(view, hover);
        auto down = TransformToolsMouseAt(wxEVT_LEFT_DOWN, view, from, true);
        TransformToolsSend(view, down);
        for (int step = 1; step <= 4; ++step) {
            auto move = TransformToolsMouseAt(wxEVT_MOTION, view, wxPoint(from.x + dx * step / 4, from.y), true);
            TransformToolsSend(view, move);
        }
        auto up = TransformToolsMouseAt(wxEVT_LEFT_UP, view, wxPoint(from.x + dx, from.y), false);
        TransformToolsSend(view, up);
        Pump(2);
    }
    // A selected box of side 10 round the origin.
    void MakeSelectedBox() {
        CGroup* box = doc->GetGroup(doc->CreateGroup("Box"));
        for (int i = 0; i < 8; ++i) {
            corner[i] = new CVertex((i & 1) ? 5.0f : -5.0f, (i & 2) ? 5.0f : -5.0f, (i & 4) ? 5.0f : -5.0f, true);
            doc->AddVertex(corner[i]);
        }
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            box->AddTriangle(new CTriangle(corner[f[0]], corner[f[1]], corner[f[2]]));
            box->AddTriangle(new CTriangle(corner[f[0]], corner[f[2]], corner[f[3]]));
        }
        for (CTriangle* t : box->triangles) t->selected = true;
        doc->CalculateNormals();
        doc->RebuildSelection();
        doc->SaveState("Box");
    }
    // A click on a button of a tool's dialog in the tools panel.
    void ClickToolButton(EToolSlot slot, int id) {
        auto* panel = dynamic_cast<CToolDialogPanel*>(frame->GetToolDialog(slot));
        ASSERT_NE(panel, nullptr);
        auto* button = dynamic_cast<wxButton*>(panel->GetControl(id));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsEnabled());
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
        Pump(2);
    }
    // Hover, press and release at one point, with no motion between.
    void Click(COpenGLView* view, wxPoint at) {
        auto hover = TransformToolsMouseAt(wxEVT_MOTION, view, at, false);
        TransformToolsSend(view, hover);
        auto down = TransformToolsMouseAt(wxEVT_LEFT_DOWN, view, at, true);
        TransformToolsSend(view, down);
        auto up = TransformToolsMouseAt(wxEVT_LEFT_UP, view, at, false);
        TransformToolsSend(view, up);
        Pump(2);
    }
    // Filled by MakeSelectedBox; corner[7] starts at (5, 5, 5).
    CVertex* corner[8] = {};
};

// Move, Rotate and Scale drags on a selected box each record one undo step, and three undos return
// to the box.
TEST_F(TransformToolsGuiTest, DragsInTheFrontViewMoveTurnAndScaleTheSelection) {
    MakeSelectedBox();
    // The command toggles snapping, so it runs only when snapping is on; snapping would round the
    // drag distances.
    if (frame->IsSnapToGrid()) frame->RunCommand(ID_SNAP_TO_GRID);
    ASSERT_FALSE(frame->IsSnapToGrid());
    COpenGLView* front = frame->GetViewport(0, 0);
    ASSERT_EQ(front->GetViewMode(), VIEW_FRONT);
    // Zoom 5 and zero pan make 40 pixels exactly 8 units.
    front->camera.zoom = 5.0f;
    front->camera.panX = front->camera.panY = 0.0f;

    // Move: 40 pixels at zoom 5 are 8 units, from a point away from the centre handles.
    frame->RunCommand(ID_TOOL_MOVE);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_MOVE));
    // (-20, 15) lies outside the box; the box moves from x -5..5 to 3..13, and y keeps its top at
    // 5.
    DragRight(front, PixelOf(front, -20, 15), 40);
    EXPECT_FLOAT_EQ(doc->GetBoundsMin(true).x, 3.0f);
    EXPECT_FLOAT_EQ(doc->GetBoundsMax(true).x, 13.0f);
    EXPECT_FLOAT_EQ(doc->GetBoundsMax(true).y, 5.0f);
    EXPECT_EQ(UndoText(), "Undo \"Move\"\tCtrl+Z");

    // Rotate about the box's centre (8, 0) from a point 20 units above it.
    frame->RunCommand(ID_TOOL_ROTATE);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_ROTATE));
    const CVector3 before = corner[7]->GetPosition();
    // The press is 20 units above the centre (8, 0), and the drag goes sideways across it.
    DragRight(front, PixelOf(front, 8, 20), 40);
    const CVector3 after = corner[7]->GetPosition();
    EXPECT_GT((after - before).Length(), 1.0f) << "the corner turned";
    // Distance from the pivot in the view plane is kept; corner 7 at (13, 5) starts about 7.07
    // away.
    EXPECT_NEAR((after - CVector3(8, 0, after.z)).Length(), (before - CVector3(8, 0, before.z)).Length(), 1e-3)
        << "about the pivot";
    EXPECT_EQ(UndoText(), "Undo \"Rotate\"\tCtrl+Z");

    // Scale: handle 4 (the right edge) 8 units further right, handle 8 stays.
    frame->RunCommand(ID_TOOL_SCALE);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_SCALE));
    const CVector3 lo = doc->GetBoundsMin(true), hi = doc->GetBoundsMax(true);
    // Bounds after the rotation, so the handle sits on the turned box's edge.
    const CVector3 handle = CToolScale::HandlePositionIn(VIEW_FRONT, lo, hi, 4);
    DragRight(front, PixelOf(front, handle.x, handle.y), 40);
    EXPECT_NEAR(doc->GetBoundsMax(true).x, hi.x + 8.0f, 1e-3);
    EXPECT_NEAR(doc->GetBoundsMin(true).x, lo.x, 1e-3);
    EXPECT_NEAR(doc->GetBoundsMax(true).y, hi.y, 1e-3);
    EXPECT_EQ(UndoText(), "Undo \"Scale\"\tCtrl+Z");
    // The index reaches 4 after Box and the three drags.
    EXPECT_EQ(doc->historyIndex, 4);

    front->Refresh();
    Pump(3);
    Screenshot(frame).SaveFile(BuildFolder() + "zelk-transform-tools.png", wxBITMAP_TYPE_PNG);

    // Undo runs back through the three steps.
    frame->RunCommand(ID_EDIT_UNDO);
    frame->RunCommand(ID_EDIT_UNDO);
    frame->RunCommand(ID_EDIT_UNDO);
    // Three undos return to the Box step, where the right edge is 5 again.
    EXPECT_FLOAT_EQ(doc->GetBoundsMax(true).x, 5.0f);
    EXPECT_EQ(UndoText(), "Undo \"Box\"\tCtrl+Z");
}

// Mirror clone, clip and remap, each acting on what the step before left selected.
TEST_F(TransformToolsGuiTest, MirrorCloneThenClipThenRemapTheSelection) {
    MakeSelectedBox();
    if (frame->IsSnapToGrid()) frame->RunCommand(ID_SNAP_TO_GRID);
    COpenGLView* front = frame->GetViewport(0, 0);
    front->camera.zoom = 5.0f;
    front->camera.panX = front->camera.panY = 0.0f;

    // Edit > Mirror > Clone Vertical, one click on the box's top edge.
    frame->RunCommand(ID_MIRROR_CLONE_VERTICAL);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_MIRROR));
    // (0, 5) is on the box's top edge; the copy mirrored across y = 5 spans y 5..15.
    Click(front, PixelOf(front, 0, 5));
    EXPECT_EQ(frame->GetCurrentTool(), nullptr) << "the tool turned itself off";
    // Two groups and 8 + 8 vertices; the selected bounds are the copy's, 5 to 15, not -5 to 15.
    ASSERT_EQ(doc->workingState->groups.GetSize(), 2);
    EXPECT_EQ(doc->workingState->groups.GetAt(1)->name, "Box - Mirror");
    EXPECT_EQ(doc->workingState->vertices.GetSize(), 16);
    EXPECT_FLOAT_EQ(doc->GetBoundsMin(true).y, 5.0f);
    EXPECT_FLOAT_EQ(doc->GetBoundsMax(true).y, 15.0f);
    EXPECT_EQ(UndoText(), "Undo \"Mirror\"\tCtrl+Z");

    // Command 1104, a line across both boxes, then "Clip".
    frame->RunCommand(ID_TOOL_CLIP);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_CLIP));
    // The line runs at x = 2 from y = 25 down to -25, crossing both boxes, which span y -5 to 15.
    const wxPoint top = PixelOf(front, 2, 25);
    auto hover = TransformToolsMouseAt(wxEVT_MOTION, front, top, false);
    TransformToolsSend(front, hover);
    auto down = TransformToolsMouseAt(wxEVT_LEFT_DOWN, front, top, true);
    TransformToolsSend(front, down);
    const wxPoint bottom = PixelOf(front, 2, -25);
    for (int step = 1; step <= 4; ++step) {
        // x stays fixed while y moves a quarter of the way toward bottom each step.
        auto move = TransformToolsMouseAt(wxEVT_MOTION, front, wxPoint(top.x, top.y + (bottom.y - top.y) * step / 4), true);
        TransformToolsSend(front, move);
    }
    auto up = TransformToolsMouseAt(wxEVT_LEFT_UP, front, bottom, false);
    TransformToolsSend(front, up);
    Pump(2);
    // The count before Clip; cutting splits triangles, so the total grows.
    const int triangles = doc->GetTriangleCount(false);
    ClickToolButton(TOOL_CLIP, CToolClip::ID_CLIP);
    EXPECT_GT(doc->GetTriangleCount(false), triangles) << "the selected copy is cut at x = 2";
    EXPECT_EQ(UndoText(), "Undo \"Clip\"\tCtrl+Z");

    // Button 1098 shows dialog 182; "Remap" maps what is still selected.
    frame->RunCommand(ID_TOOL_MAPPING);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_MAPPING));
    Pump(2);
    EXPECT_TRUE(frame->GetToolDialog(TOOL_MAPPING)->IsShown());
    // True when any selected triangle has a texture coordinate other than (0, 0).
    auto anyMapped = [&] {
        for (const CGroup* group : doc->workingState->groups)
            for (const CTriangle* t : group->triangles)
                for (const CTexCoord& tc : t->texCoords)
                    if (t->selected && (tc.u != 0.0f || tc.v != 0.0f)) return true;
        return false;
    };
    // Nothing selected is mapped yet, so a later true can only come from Remap.
    ASSERT_FALSE(anyMapped());
    const int steps = doc->historyIndex;
    ClickToolButton(TOOL_MAPPING, CToolMapping::ID_REMAP);
    EXPECT_TRUE(anyMapped());
    EXPECT_EQ(doc->historyIndex, steps + 1) << "Remap records one step";
    EXPECT_EQ(UndoText(), "Undo \"Remap\"\tCtrl+Z");
    EXPECT_TRUE(doc->IsModified());

    front->Refresh();
    Pump(3);
    Screenshot(frame).SaveFile(BuildFolder() + "zelk-mirror-clip-mapping.png", wxBITMAP_TYPE_PNG);
}

}  // namespace
