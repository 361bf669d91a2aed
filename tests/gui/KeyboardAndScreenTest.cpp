// Keys as a person types them (X test events under Xvfb): plain keys switch
// tools while a viewport has the focus and type text while a text field
// has it; Space maximizes the active pane, which a screenshot shows.
#include <unistd.h>

#include <string>

#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/SplitterWndEx.h"
#include "app/ToolsPanel.h"
#include "resources/CommandIds.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"

#include "ScreenCapture.h"

namespace {

bool IsBackground(const wxImage& image, int x, int y) {
    // COLOR_BACKGROUND 0xBDBDAC: red 172, green 189, blue 189.
    return std::abs(image.GetRed(x, y) - 172) <= 2 && std::abs(image.GetGreen(x, y) - 189) <= 2 &&
           std::abs(image.GetBlue(x, y) - 189) <= 2;
}

class KeyboardAndScreen : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        frame->SetSize(0, 0, 1200, 900);
        frame->Raise();
        Pump(10);
    }

    // Puts the pointer over a window and gives it the keyboard focus, as a click would.
    void FocusByPointer(wxWindow* window) {
        wxUIActionSimulator sim;
        wxRect rect = window->GetScreenRect();
        sim.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
        Pump(5);
        window->SetFocus();
        Pump(5);
    }

    void Type(const char* text) {
        wxUIActionSimulator sim;
        sim.Text(text);
        Pump(10);
    }
};

TEST_F(KeyboardAndScreen, PlainKeysSwitchToolsWhileAViewHasTheFocus) {
    COpenGLView* view = frame->GetViewport(0, 0);
    FocusByPointer(view);
    ASSERT_EQ(wxWindow::FindFocus(), view);
    Type("2");
    EXPECT_EQ(frame->GetCurrentTool(), Tool(TOOL_SELECT));
    EXPECT_EQ(Tool(TOOL_SELECT)->mode, 1);
    Type("q");
    EXPECT_EQ(frame->GetCurrentTool(), Tool(TOOL_MOVE));
    Type("q");
    EXPECT_EQ(frame->GetCurrentTool(), nullptr);
    // G also labels a menu item: the panel must toggle once, not twice.
    ASSERT_FALSE(frame->IsPanelShown(ID_VIEW_GROUPS_PANEL));
    Type("g");
    EXPECT_TRUE(frame->IsPanelShown(ID_VIEW_GROUPS_PANEL));
}

TEST_F(KeyboardAndScreen, PlainKeysTypeIntoAFocusedTextField) {
    auto* text = new wxTextCtrl(frame->GetToolsPanel(), wxID_ANY, "", wxPoint(4, 400), wxSize(150, -1));
    Pump();
    FocusByPointer(text);
    ASSERT_EQ(wxWindow::FindFocus(), text);
    Type("qw2");
    EXPECT_EQ(text->GetValue(), "qw2");
    EXPECT_EQ(frame->GetCurrentTool(), nullptr);
}

TEST_F(KeyboardAndScreen, SpaceMaximizesTheActivePaneAndBack) {
    // The view draws only its background: no grid or axis lines in the middle.
    g_settings.SetInt(GRID_PERSPECTIVE, 0);
    g_settings.SetInt(GRID_PERSPECTIVE_AXES, 0);
    COpenGLView* view = frame->GetViewport(1, 1);
    FocusByPointer(view);
    wxImage before = Screenshot(frame->GetSplitter());
    before.SaveFile(BuildFolder() + "zelk-frame.png", wxBITMAP_TYPE_PNG);
    Screenshot(frame).SaveFile(BuildFolder() + "zelk-main-window.png", wxBITMAP_TYPE_PNG);

    Type(" ");
    EXPECT_TRUE(view->maximized);
    EXPECT_TRUE(frame->GetSplitter()->IsMaximized());
    EXPECT_EQ(view->GetSize(), frame->GetSplitter()->GetClientSize());
    EXPECT_FALSE(frame->GetViewport(0, 0)->IsShown());
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            if (row != 1 || column != 1) {
                EXPECT_FALSE(frame->GetViewport(row, column)->maximized);
            }

    // The picture: the bars that split the area are gone; the view's colour fills it.
    Pump(10);
    wxImage after = Screenshot(frame->GetSplitter());
    after.SaveFile(BuildFolder() + "zelk-maximized.png", wxBITMAP_TYPE_PNG);
    const int w = after.GetWidth(), h = after.GetHeight();
    EXPECT_FALSE(IsBackground(before, w / 2, h / 2)) << "the bars cross in the middle of four panes";
    for (auto [x, y] : {std::pair{w / 2, h / 2}, {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {w / 2, 10}})
        EXPECT_TRUE(IsBackground(after, x, y)) << x << "," << y;

    Type(" ");
    EXPECT_FALSE(view->maximized);
    EXPECT_FALSE(frame->GetSplitter()->IsMaximized());
    EXPECT_TRUE(frame->GetViewport(0, 0)->IsShown());
}

}  // namespace
