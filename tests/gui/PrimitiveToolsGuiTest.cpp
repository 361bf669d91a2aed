// The primitive tools in the main frame with the program's own tools: the
// tools panel's counters, shapes dragged out with mouse events in the Front
// view, their undo steps in the Edit menu, and what the view shows.
#include <cmath>
#include <filesystem>
#include <string>

#include "app/ToolsPanel.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "resources/CommandIds.h"
#include "tools/ToolTable.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"
// X11 (under the screen capture) defines names that clash with GoogleTest's: last.
#include "ScreenCapture.h"

namespace {

class PrimitiveToolsGuiTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        RestartWithProgramTools();
        front = frame->GetViewport(0, 0);
        ASSERT_EQ(front->GetViewMode(), VIEW_FRONT);
        // The events below are made here, not by the X server: they cannot
        // follow a pointer the view puts back in an endless drag, and the
        // real pointer's moves would mix with them (endless drags are driven
        // through the server in EndlessDragXTest).
        g_settings.SetInt(HIDE_CURSOR, 0);
    }

    void Mouse(wxEventType type, int x, int y, bool left) {
        wxMouseEvent event(type);
        event.SetEventObject(front);
        event.SetPosition(wxPoint(x, y));
        event.m_leftDown = left;
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP) event.m_clickCount = 1;
        front->GetEventHandler()->ProcessEvent(event);
    }
    void Drag(wxPoint from, wxPoint to) {
        Mouse(wxEVT_MOTION, from.x, from.y, false);
        Mouse(wxEVT_LEFT_DOWN, from.x, from.y, true);
        for (int step = 1; step <= 4; ++step)
            Mouse(wxEVT_MOTION, from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4, true);
        Mouse(wxEVT_LEFT_UP, to.x, to.y, false);
        Pump(2);
    }
    void Click(wxPoint at) {
        Mouse(wxEVT_MOTION, at.x, at.y, false);
        Mouse(wxEVT_LEFT_DOWN, at.x, at.y, true);
        Mouse(wxEVT_LEFT_UP, at.x, at.y, false);
        Pump(2);
    }
    // The pixel of the Front view's model origin.
    wxPoint Middle() const {
        const wxSize size = front->GetClientSize();
        return wxPoint(size.x / 2, size.y / 2);
    }
    std::string Counter(int id) { return frame->GetToolsPanel()->GetCounterText(id).utf8_string(); }
    // The colour of a client pixel of the Front view as last drawn.
    uint32_t PixelAt(wxPoint at) {
        front->Refresh();
        front->Update();
        Pump(2);
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = front->ReadFramePixels(width, height);
        if (pixels.empty() || at.x < 0 || at.y < 0 || at.x >= width || at.y >= height) return 0xFFFFFFFF;
        const size_t i = (static_cast<size_t>(height - 1 - at.y) * static_cast<size_t>(width) + static_cast<size_t>(at.x)) * 3;
        return pixels[i] | (pixels[i + 1] << 8) | (pixels[i + 2] << 16);
    }

    COpenGLView* front = nullptr;
};

TEST_F(PrimitiveToolsGuiTest, TheSphereButtonCountsAndADragMakesSphereOne) {
    ASSERT_NE(frame->GetTool(TOOL_SPHERE), nullptr);
    frame->RunCommand(ID_TOOL_SPHERE);
    Pump(2);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_SPHERE));
    EXPECT_TRUE(frame->GetToolsPanel()->AreCountersShown());
    EXPECT_EQ(Counter(CToolsPanel::ID_VERTEX_COUNTER), "Vertices: 86");
    EXPECT_EQ(Counter(CToolsPanel::ID_TRIANGLE_COUNTER), "Triangles: 168");

    const uint32_t emptyMiddle = PixelAt(Middle());
    const int radius = static_cast<int>(std::lround(4 * front->camera.zoom));
    Drag(Middle(), wxPoint(Middle().x + radius, Middle().y));
    ASSERT_EQ(doc->workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc->workingState->groups.GetAt(0)->name, "Sphere 1");
    EXPECT_EQ(doc->GetTriangleCount(false), 168);
    EXPECT_EQ(UndoText(), "Undo \"Create Sphere\"\tCtrl+Z");
    // The view shows the sphere over its centre.
    EXPECT_NE(PixelAt(Middle()), emptyMiddle);
}

TEST_F(PrimitiveToolsGuiTest, TheCylinderButtonADragAMoveAndAClickMakeACylinder) {
    frame->RunCommand(ID_TOOL_CYLINDER);
    Pump(2);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_CYLINDER));
    EXPECT_EQ(Counter(CToolsPanel::ID_VERTEX_COUNTER), "Vertices: 26");
    EXPECT_EQ(Counter(CToolsPanel::ID_TRIANGLE_COUNTER), "Triangles: 48");
    const int step = static_cast<int>(std::lround(3 * front->camera.zoom));
    const wxPoint rim(Middle().x + step, Middle().y);
    Drag(Middle(), rim);
    EXPECT_EQ(UndoText(), "Undo\tCtrl+Z");  // nothing recorded until the click
    Mouse(wxEVT_MOTION, rim.x + step, rim.y, false);
    Click(wxPoint(rim.x + step, rim.y));
    ASSERT_EQ(doc->workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc->workingState->groups.GetAt(0)->name, "Cylinder 1");
    EXPECT_EQ(doc->GetTriangleCount(false), 48);
    EXPECT_EQ(UndoText(), "Undo \"Create Cylinder\"\tCtrl+Z");
    EXPECT_FALSE(front->HasCapture());
    const std::string shot = BuildFolder() + "zelk-primitive-tools.png";
    Screenshot(frame).SaveFile(shot, wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(PrimitiveToolsGuiTest, TheTorusButtonADragAMoveAndAClickMakeATorus) {
    frame->RunCommand(ID_TOOL_TORUS);
    Pump(2);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_TORUS));
    EXPECT_EQ(Counter(CToolsPanel::ID_VERTEX_COUNTER), "Vertices: 144");
    const int step = static_cast<int>(std::lround(4 * front->camera.zoom));
    const wxPoint rim(Middle().x + step, Middle().y);
    Drag(Middle(), rim);
    Mouse(wxEVT_MOTION, rim.x - step / 4, rim.y, false);
    Click(wxPoint(rim.x - step / 4, rim.y));
    ASSERT_EQ(doc->workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc->workingState->groups.GetAt(0)->name, "Torus 1");
    EXPECT_EQ(doc->GetTriangleCount(false), 288);
    EXPECT_EQ(UndoText(), "Undo \"Create Torus\"\tCtrl+Z");
    EXPECT_FALSE(front->HasCapture());
}

TEST_F(PrimitiveToolsGuiTest, TheTubeButtonInCenterADragTwoMovesAndTwoClicksMakeATube) {
    frame->RunCommand(ID_TOOL_TUBE);
    Pump(2);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_TUBE));
    EXPECT_EQ(Counter(CToolsPanel::ID_VERTEX_COUNTER), "Vertices: 48");
    EXPECT_EQ(Counter(CToolsPanel::ID_TRIANGLE_COUNTER), "Triangles: 96");
    const int step = static_cast<int>(std::lround(4 * front->camera.zoom));
    const wxPoint rim(Middle().x + step, Middle().y);
    Drag(Middle(), rim);
    Mouse(wxEVT_MOTION, rim.x - step / 4, rim.y, false);
    Click(wxPoint(rim.x - step / 4, rim.y));
    Mouse(wxEVT_MOTION, rim.x + step / 2, rim.y, false);
    Click(wxPoint(rim.x + step / 2, rim.y));
    ASSERT_EQ(doc->workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc->workingState->groups.GetAt(0)->name, "Tube 1");
    EXPECT_EQ(doc->GetTriangleCount(false), 96);
    EXPECT_EQ(UndoText(), "Undo \"Create Tube\"\tCtrl+Z");
    EXPECT_FALSE(front->HasCapture());
    const std::string shot = BuildFolder() + "zelk-torus-tube-tools.png";
    Screenshot(frame).SaveFile(shot, wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
