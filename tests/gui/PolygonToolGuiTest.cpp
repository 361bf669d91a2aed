// The polygon tool in the program: its button chooses it, clicks in the
// Front view make a triangle and a polygon with their undo steps, and the
// view it draws in shows the highlight frame.
#include <cmath>
#include <filesystem>
#include <string>

#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "resources/CommandIds.h"
#include "tools/ToolTable.h"
#include "tools/ToolTriangle.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"
// X11 (under the screen capture) defines names that clash with GoogleTest's: last.
#include "ScreenCapture.h"

namespace {

class PolygonToolGuiTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        StopProgram();
        StartProgram(true, false);  // the program's own tools
        frame->Raise();
        for (int i = 0; i < 50 && !frame->GetViewport(1, 1)->IsShownOnScreen(); ++i) Pump(1);
        Pump(3);
        front = frame->GetViewport(0, 0);
        ASSERT_EQ(front->GetViewMode(), VIEW_FRONT);
    }
    std::string UndoText() {
        SCommandUI ui;
        frame->UpdateCommandUI(ID_EDIT_UNDO, ui);
        return ui.text;
    }
    // The client pixel at which the Front view's cursor is the plane point (x, y).
    wxPoint PixelOf(float x, float y) {
        const wxSize size = front->GetClientSize();
        const CViewCamera& c = front->camera;
        const int cx = static_cast<int>(std::lround(size.x / 2.0 + (x + c.panX) * c.zoom));
        const int cy = static_cast<int>(std::lround(size.y / 2.0 - (y + c.panY) * c.zoom));
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                CVector3 cursor;
                c.CursorFromMouse(cx + dx, cy + dy, size.x, size.y, cursor);
                if (std::fabs(cursor.x - x) < 1e-4f && std::fabs(cursor.y - y) < 1e-4f) return wxPoint(cx + dx, cy + dy);
            }
        ADD_FAILURE() << "no pixel shows " << x << ", " << y;
        return wxPoint(cx, cy);
    }
    void Send(wxEventType type, wxPoint at, bool left) {
        wxMouseEvent event(type);
        event.SetEventObject(front);
        event.SetPosition(at);
        event.m_leftDown = left;
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP) event.m_clickCount = 1;
        front->GetEventHandler()->ProcessEvent(event);
    }
    void Click(float x, float y) {
        const wxPoint at = PixelOf(x, y);
        Send(wxEVT_MOTION, at, false);
        Send(wxEVT_LEFT_DOWN, at, true);
        Send(wxEVT_LEFT_UP, at, false);
        Pump(1);
    }
    CToolTriangle* PolyTool() { return dynamic_cast<CToolTriangle*>(frame->GetTool(TOOL_TRIANGLE)); }

    COpenGLView* front = nullptr;
};

TEST_F(PolygonToolGuiTest, ClicksInTheFrontViewMakeATriangleAndAPolygon) {
    ASSERT_NE(PolyTool(), nullptr);
    frame->RunCommand(ID_TOOL_TRIANGLE);
    ASSERT_EQ(frame->GetCurrentTool(), PolyTool());
    const float unit = 40.0f / front->camera.zoom;  // 40 pixels

    Click(0, 0);
    Click(unit, 0);
    Click(0, unit);
    ASSERT_EQ(doc->workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc->workingState->groups.GetAt(0)->triangles.GetSize(), 1);
    EXPECT_EQ(UndoText(), "Undo \"Create Triangle\"\tCtrl+Z");

    PolyTool()->Dialog().Click(CToolTriangle::ID_MODE_POLYGON);
    ASSERT_EQ(PolyTool()->Mode, CToolTriangle::MODE_POLYGON);
    const float x0 = 2 * unit, x1 = 4 * unit, y1 = 2 * unit;
    Click(x0, 0);
    Click(x1, 0);
    Click(x1, y1);
    Click(x0, y1);
    EXPECT_TRUE(front->GetHighlight());
    Pump(2);
    front->Refresh();
    front->Update();
    Pump(2);
    // The highlight frame runs along the view's border, 3 pixels wide.
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = front->ReadFramePixels(width, height);
    ASSERT_FALSE(pixels.empty());
    const uint32_t colour = static_cast<uint32_t>(g_settings.GetInt(COLOR_VIEWPORT_HIGHLIGHT));
    int framePixels = 0;
    for (int y = height / 4; y < height * 3 / 4; ++y) {
        const size_t at = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width)) * 3;  // column 0
        if (std::abs(pixels[at] - static_cast<int>(colour & 0xFF)) < 24 &&
            std::abs(pixels[at + 1] - static_cast<int>((colour >> 8) & 0xFF)) < 24 &&
            std::abs(pixels[at + 2] - static_cast<int>((colour >> 16) & 0xFF)) < 24)
            ++framePixels;
    }
    EXPECT_GT(framePixels, height / 4) << "the left border shows COLOR_VIEWPORT_HIGHLIGHT";
    const std::string shot = BuildFolder() + "zelk-polygon-tool.png";
    ASSERT_TRUE(front->SaveScreenshot(shot));
    EXPECT_TRUE(std::filesystem::exists(shot));

    Click(x0, 0);
    ASSERT_EQ(doc->workingState->groups.GetSize(), 2);
    EXPECT_EQ(doc->workingState->groups.GetAt(1)->triangles.GetSize(), 2);
    EXPECT_EQ(doc->workingState->groups.GetAt(1)->name, "Triangle Tool 2");
    EXPECT_EQ(UndoText(), "Undo \"Create Polygon\"\tCtrl+Z");
    EXPECT_FALSE(front->GetHighlight());
}

TEST_F(PolygonToolGuiTest, ComplexPolygonWithAHoleInTheFrontView) {
    frame->RunCommand(ID_TOOL_TRIANGLE);
    ASSERT_EQ(frame->GetCurrentTool(), PolyTool());
    PolyTool()->Dialog().Click(CToolTriangle::ID_MODE_COMPLEX);
    ASSERT_EQ(PolyTool()->Mode, CToolTriangle::MODE_COMPLEX);
    const float u = 20.0f / front->camera.zoom;  // 20 pixels
    auto square = [&](float half) {
        Click(-half, -half);
        Click(half, -half);
        Click(half, half);
        Click(-half, half);
        Click(-half, -half);
    };
    square(5 * u);
    PolyTool()->Dialog().Click(CToolTriangle::ID_HOLE);
    square(2 * u);
    PolyTool()->Dialog().Click(CToolTriangle::ID_TRIANGULATE);
    Pump(2);
    ASSERT_EQ(doc->workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc->workingState->groups.GetAt(0)->triangles.GetSize(), 8);
    EXPECT_EQ(UndoText(), "Undo \"Create Triangulation\"\tCtrl+Z");
    const std::string shot = BuildFolder() + "zelk-complex-polygon.png";
    ASSERT_TRUE(front->SaveScreenshot(shot));
}

}  // namespace
