// The game-data tools in the program's main frame: the tools-panel buttons
// "nodes" and "bones", the nodes tool's "Add Wall" radio button, clicks in
// the Top view, the undo label on the Edit menu, and the walls read back
// from the viewport's pixels.
#include <cmath>
#include <filesystem>
#include <string>

#include <wx/radiobut.h>
#include <wx/tglbtn.h>

#include "app/ToolDialogPanel.h"
#include "app/ToolsPanel.h"
#include "document/ZelkDoc.h"
#include "resources/CommandIds.h"
#include "tools/ToolNodes.h"
#include "tools/ToolTable.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"
// X11 (under the screen capture) defines names that clash with GoogleTest's: last.
#include "ScreenCapture.h"

namespace {

wxMouseEvent MouseAt(wxEventType type, wxWindow* window, wxPoint at, bool left) {
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetPosition(at);
    event.m_leftDown = left;
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP) event.m_clickCount = 1;
    return event;
}

void Send(wxWindow* window, wxEvent& event) { window->GetEventHandler()->ProcessEvent(event); }

class GameDataToolsGuiTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        RestartWithProgramTools();
    }
    // A click on a tools-panel button, as the user makes it.
    void PressToolButton(int command) {
        wxAnyButton* button = frame->GetToolsPanel()->GetButton(command);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsEnabled()) << command;
        wxCommandEvent press(wxEVT_TOGGLEBUTTON, button->GetId());
        press.SetEventObject(button);
        press.SetInt(1);
        Send(button, press);
        Pump(2);
    }
    // The client pixel of a view under which the cursor lands on the model point.
    static wxPoint PixelOf(COpenGLView* view, const CVector3& point) {
        const wxSize size = view->GetClientSize();
        const CViewCamera& c = view->camera;
        const CVector2 p = c.ToPlanePoint(point);
        const int cx = static_cast<int>(std::lround(size.x / 2.0 + (p.x + c.panX) * c.zoom));
        const int cy = static_cast<int>(std::lround(size.y / 2.0 - (p.y + c.panY) * c.zoom));
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                CVector3 cursor;
                c.CursorFromMouse(cx + dx, cy + dy, size.x, size.y, cursor);
                const CVector2 plane = c.ToPlanePoint(cursor);
                if (std::fabs(plane.x - p.x) < 1e-4f && std::fabs(plane.y - p.y) < 1e-4f) return wxPoint(cx + dx, cy + dy);
            }
        ADD_FAILURE() << "no pixel shows " << point.x << ", " << point.z;
        return wxPoint(cx, cy);
    }
    void ClickAt(COpenGLView* view, const CVector3& point) {
        const wxPoint at = PixelOf(view, point);
        auto hover = MouseAt(wxEVT_MOTION, view, at, false);
        Send(view, hover);
        auto down = MouseAt(wxEVT_LEFT_DOWN, view, at, true);
        Send(view, down);
        auto up = MouseAt(wxEVT_LEFT_UP, view, at, false);
        Send(view, up);
        Pump(1);
    }
};

TEST_F(GameDataToolsGuiTest, WallsAndABoneChainInTheTopView) {
    COpenGLView* top = frame->GetViewport(1, 0);
    top->SetViewMode(VIEW_TOP);
    top->camera.zoom = 4.0f;
    top->camera.panX = top->camera.panY = 0.0f;

    // Button 1100 "nodes", then "Add Wall".
    PressToolButton(ID_TOOL_NODES);
    ASSERT_NE(frame->GetCurrentTool(), nullptr);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_NODES));
    auto* panel = dynamic_cast<CToolDialogPanel*>(frame->GetToolDialog(TOOL_NODES));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsShown());
    auto* addWall = dynamic_cast<wxRadioButton*>(panel->GetControl(CToolNodes::ID_ADD_NODE + static_cast<int>(CToolNodes::MODE_ADD_WALL)));
    ASSERT_NE(addWall, nullptr);
    EXPECT_EQ(addWall->GetLabel(), "Add Wall");
    addWall->SetValue(true);
    wxCommandEvent choose(wxEVT_RADIOBUTTON, addWall->GetId());
    choose.SetEventObject(addWall);
    Send(addWall, choose);
    EXPECT_EQ(static_cast<CToolNodes*>(frame->GetCurrentTool())->Mode, CToolNodes::MODE_ADD_WALL);

    ClickAt(top, {-20, 0, -10});
    ClickAt(top, {20, 0, -10});
    ClickAt(top, {20, 0, 20});
    const COwnedObjArray<CWall>& walls = doc->workingState->walls;
    ASSERT_EQ(walls.GetSize(), 3) << "two finished walls and the one in progress";
    EXPECT_EQ(walls[0]->x1, -20.0f);
    EXPECT_EQ(walls[0]->x2, 20.0f);
    EXPECT_EQ(walls[1]->z2, 20.0f);
    EXPECT_EQ(UndoText(), "Undo \"Create Wall\"\tCtrl+Z");

    // Button 1102 "bones": leaving the nodes tool drops the unfinished wall.
    PressToolButton(ID_TOOL_SKELETON);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_SKELETON));
    EXPECT_FALSE(panel->IsShown());
    EXPECT_EQ(walls.GetSize(), 2);
    ClickAt(top, {-10, 0, 0});
    ClickAt(top, {10, 0, 5});
    const COwnedObjArray<CBone>& bones = doc->workingState->bones;
    ASSERT_EQ(bones.GetSize(), 2);
    EXPECT_EQ(bones[0]->parentIndex, -1);
    EXPECT_EQ(bones[1]->parentIndex, 0);
    EXPECT_EQ(bones[1]->x, 10.0f);
    EXPECT_EQ(bones[1]->z, 5.0f);
    EXPECT_EQ(UndoText(), "Undo \"Create Bone\"\tCtrl+Z");

    // Back in the nodes tool the Top view draws the first wall (build part
    // -1) in light green: look along its middle.
    PressToolButton(ID_TOOL_NODES);
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = top->ReadFramePixels(width, height);
    ASSERT_FALSE(pixels.empty());
    const wxPoint middle = PixelOf(top, {0, 0, -10});
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; ++dy)
        for (int dx = -2; dx <= 2 && !found; ++dx) {
            const int x = middle.x + dx, y = middle.y + dy;
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            const size_t at = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
            found = std::abs(pixels[at] - 128) < 24 && pixels[at + 1] > 230 && std::abs(pixels[at + 2] - 128) < 24;
        }
    EXPECT_TRUE(found) << "a light green wall pixel near " << middle.x << ", " << middle.y;
    Screenshot(frame).SaveFile(BuildFolder() + "zelk-game-data-tools.png", wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(std::filesystem::exists(BuildFolder() + "zelk-game-data-tools.png"));
}

}  // namespace
