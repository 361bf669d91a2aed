// The box, plane and extrude tools in the main frame with the real tools:
// chosen by their buttons, driven by mouse events in the Front view, their
// results in the document, the Edit menu's undo label and the tools panel's
// counters; a screenshot of the result is saved in the build folder.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include "app/MainFrame.h"
#include "app/ToolDialogPanel.h"
#include "app/ToolsPanel.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "tools/ToolPipeline.h"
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

class ShapeToolsGui : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        RestartWithProgramTools();
        g_settings.SetInt(HIDE_CURSOR, 0);
        front = frame->GetViewport(0, 0);
        centre = wxPoint(front->GetClientSize().x / 2, front->GetClientSize().y / 2);
    }
    void Event(wxEventType type, wxPoint at, bool left) {
        auto event = MouseAt(type, front, at, left);
        Send(front, event);
    }
    // Hover, press, drag in steps, release.
    void Drag(wxPoint from, wxPoint to) {
        Event(wxEVT_MOTION, from, false);
        Event(wxEVT_LEFT_DOWN, from, true);
        for (int step = 1; step <= 4; ++step)
            Event(wxEVT_MOTION, from + wxPoint((to.x - from.x) * step / 4, (to.y - from.y) * step / 4), true);
        Event(wxEVT_LEFT_UP, to, false);
        Pump(2);
    }
    void Click(wxPoint at) {
        Event(wxEVT_MOTION, at, false);
        Event(wxEVT_LEFT_DOWN, at, true);
        Event(wxEVT_LEFT_UP, at, false);
        Pump(2);
    }

    COpenGLView* front = nullptr;
    wxPoint centre;
};

TEST_F(ShapeToolsGui, BoxPlaneAndExtrudeInTheFrontView) {
    frame->RunCommand(ID_TOOL_BOX);
    ASSERT_NE(frame->GetCurrentTool(), nullptr);
    Pump(2);
    EXPECT_EQ(frame->GetToolsPanel()->GetCounterText(CToolsPanel::ID_VERTEX_COUNTER), "Vertices: 8");
    EXPECT_EQ(frame->GetToolsPanel()->GetCounterText(CToolsPanel::ID_TRIANGLE_COUNTER), "Triangles: 12");

    // Base, then length by a move without the button, then a click.
    Drag(centre + wxPoint(-60, 40), centre + wxPoint(20, -40));
    Event(wxEVT_MOTION, centre + wxPoint(80, -40), false);
    Click(centre + wxPoint(80, -40));
    CGroup* box = doc->FindGroupByName("Box 1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(doc->workingState->vertices.GetSize(), 8);
    EXPECT_EQ(box->triangles.GetSize(), 12);
    for (const CTriangle* triangle : box->triangles) EXPECT_TRUE(triangle->selected);
    EXPECT_EQ(doc->selectedVertices.GetSize(), 8);
    EXPECT_EQ(UndoText(), "Undo \"Create Box\"\tCtrl+Z");

    // A plane beside it.
    frame->RunCommand(ID_TOOL_PLANE);
    Drag(centre + wxPoint(-200, 100), centre + wxPoint(-120, 60));
    ASSERT_NE(doc->FindGroupByName("Plane 1"), nullptr);
    EXPECT_EQ(UndoText(), "Undo \"Create Plane\"\tCtrl+Z");

    // Extrude the plane's face (selected after its creation) by a drag in the Front view.
    frame->RunCommand(ID_TOOL_EXTRUDE);
    const int vertices = doc->workingState->vertices.GetSize();
    Drag(centre, centre + wxPoint(30, 0));
    EXPECT_EQ(UndoText(), "Undo \"Extrude\"\tCtrl+Z");
    EXPECT_EQ(doc->workingState->vertices.GetSize(), vertices + 4);
    for (const CVertex* vertex : doc->selectedVertices) EXPECT_GT(std::fabs(vertex->z), 0.0f);
    Pump(3);
    Screenshot(frame).SaveFile(BuildFolder() + "zelk-shape-tools.png", wxBITMAP_TYPE_PNG);
}

// The extrude tool's Linear axis cross, read back from the Front view: the
// x and y arrows in their axis colours (times 0.8) and the centre lines in
// the active colour inside the 100 x 100 pixel square at the view's centre;
// a locked axis's centre line in its arrow colour; nothing By Normals or in
// Bevel mode.
TEST_F(ShapeToolsGui, ExtrudeLinearAxisCrossInTheFrontView) {
    frame->RunCommand(ID_TOOL_EXTRUDE);
    ASSERT_NE(frame->GetCurrentTool(), nullptr);
    CToolDialog& dialog = frame->GetCurrentTool()->Dialog();
    struct SCounts {
        int x = 0, y = 0, active = 0;
    };
    auto near = [](const uint8_t* p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8;
    };
    // Colours of the square at the centre (the cross's arrows reach 50 pixels).
    auto count = [&] {
        int width = 0, height = 0;
        const std::vector<uint8_t> rgb = front->ReadFramePixels(width, height);
        SCounts c;
        for (int y = height / 2 - 52; y <= height / 2 + 52; ++y)
            for (int x = width / 2 - 52; x <= width / 2 + 52; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                if (near(p, 204, 0, 0)) ++c.x;
                if (near(p, 0, 204, 0)) ++c.y;
                if (near(p, 255, 255, 0)) ++c.active;
            }
        return c;
    };
    const SCounts normals = count();
    EXPECT_EQ(normals.x, 0);
    EXPECT_EQ(normals.y, 0);

    dialog.Click(1155);  // "Linear"
    Event(wxEVT_MOTION, centre + wxPoint(80, 80), false);
    Pump(2);
    const SCounts linear = count();
    EXPECT_GT(linear.x, 100);  // two arrows of about 20 x 7 pixels each
    EXPECT_GT(linear.y, 100);
    EXPECT_GT(linear.active, 150);  // two centre lines 2 pixels wide

    // On the vertical centre line the horizontal axis (x) is locked: its
    // centre line turns red.
    Event(wxEVT_MOTION, centre + wxPoint(1, 20), false);
    Pump(2);
    const SCounts locked = count();
    EXPECT_GT(locked.x, linear.x + 60);
    EXPECT_LT(locked.active, linear.active - 60);
    Screenshot(frame).SaveFile(BuildFolder() + "zelk-extrude-axis-cross.png", wxBITMAP_TYPE_PNG);

    dialog.Click(1182);  // "Bevel"
    Pump(2);
    const SCounts bevel = count();
    EXPECT_EQ(bevel.x, 0);
    EXPECT_EQ(bevel.y, 0);
    dialog.Click(1181);  // "Extrude" again: Linear is still chosen
    Pump(2);
    EXPECT_GT(count().x, 100);
    dialog.Click(1154);  // "By Normals"
    Pump(2);
    EXPECT_EQ(count().x, 0);
}

TEST_F(ShapeToolsGui, LatheFromAnOutlineClickedInTheFrontView) {
    frame->RunCommand(ID_TOOL_LATHE);
    ASSERT_NE(frame->GetCurrentTool(), nullptr);
    CToolDialog& dialog = frame->GetCurrentTool()->Dialog();
    for (int colour : {1157, 1158, 1165}) EXPECT_TRUE(dialog.IsShown(colour)) << colour;
    Click(centre + wxPoint(20, 40));
    Click(centre + wxPoint(60, 40));
    Click(centre + wxPoint(60, -30));
    EXPECT_TRUE(dialog.IsEnabled(1161));
    dialog.Click(1161);  // "Create"
    Pump(2);
    ASSERT_NE(doc->FindGroupByName("Lathe 1"), nullptr);
    EXPECT_EQ(UndoText(), "Undo \"Create Lathe\"\tCtrl+Z");
    Screenshot(frame).SaveFile(BuildFolder() + "zelk-lathe-tool.png", wxBITMAP_TYPE_PNG);
}

TEST_F(ShapeToolsGui, LoftFromTwoPathClicksAndTheSectionEditorsCancel) {
    frame->RunCommand(ID_TOOL_LOFT);
    ASSERT_NE(frame->GetCurrentTool(), nullptr);
    CToolDialog& dialog = frame->GetCurrentTool()->Dialog();
    Click(centre + wxPoint(-60, 0));
    Click(centre + wxPoint(60, 20));
    EXPECT_TRUE(dialog.IsEnabled(1177));

    // A click in the preview opens the Section Editor; a mirror and then the
    // close box leave the section as it was.
    auto* panel = dynamic_cast<CToolDialogPanel*>(frame->GetToolDialog(TOOL_LOFT));
    ASSERT_NE(panel, nullptr);
    wxWindow* preview = panel->GetControl(1016);
    ASSERT_NE(preview, nullptr);
    bool opened = false;
    wxTheApp->CallAfter([&opened] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* editor = dynamic_cast<wxDialog*>(window);
            if (editor == nullptr || editor->GetTitle() != "Section Editor") continue;
            opened = true;
            for (wxWindow* child : editor->GetChildren())
                if (auto* button = dynamic_cast<wxBitmapButton*>(child);
                    button != nullptr && button->GetToolTipText() == "Mirror Vertical") {
                    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
                    press.SetEventObject(button);
                    button->GetEventHandler()->ProcessEvent(press);
                }
            editor->Close();
        }
    });
    auto* loft = dynamic_cast<CToolPipeline*>(frame->GetCurrentTool());
    ASSERT_NE(loft, nullptr);
    std::vector<CVector3> before;
    for (const CVertex* point : loft->Section()) before.push_back(point->GetPosition());
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(preview);
    up.SetPosition(wxPoint(10, 10));
    preview->GetEventHandler()->ProcessEvent(up);
    EXPECT_TRUE(opened);
    ASSERT_EQ(loft->Section().GetSize(), static_cast<int>(before.size()));
    for (int i = 0; i < loft->Section().GetSize(); ++i) EXPECT_EQ(loft->Section()[i]->GetPosition(), before[i]);

    dialog.Click(1177);  // "Create"
    Pump(2);
    ASSERT_NE(doc->FindGroupByName("Loft 1"), nullptr);
    EXPECT_EQ(UndoText(), "Undo \"Create Loft\"\tCtrl+Z");
    Screenshot(frame).SaveFile(BuildFolder() + "zelk-loft-tool.png", wxBITMAP_TYPE_PNG);
}

}  // namespace
