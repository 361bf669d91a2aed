// Every tool's dialog in the tools panel, as a person sees it: in the
// maximized frame on a 1280 x 1024 screen with the first-start layout each
// shown control gets at least its best size and lies wholly inside the
// visible dialog area; in a 760 x 600 window each control can be scrolled
// into view; the counters show every digit; showing a dialog logs no Gtk
// warning.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/scrolwin.h>

#include "app/ToolsPanel.h"
#include "resources/CommandIds.h"
#include "tools/ToolDialog.h"
#include "tools/ToolSphere.h"
#include "tools/ToolTable.h"
#include "ManagedShellFixture.h"

namespace {

// Standard error of this process goes to a file while it lives; Text() is
// what was written meanwhile.
class CStderrCapture {
public:
    explicit CStderrCapture(const std::string& path) : m_path(path) {
        std::fflush(stderr);
        m_saved = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
    }
    ~CStderrCapture() { Restore(); }
    std::string Text() {
        Restore();
        std::ifstream file(m_path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    void Restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }
    std::string m_path;
    int m_saved = -1;
};

struct SToolCase {
    EToolSlot slot;
    int command;
};

// Every tool with a dialog, by the command that chooses it (the mirror
// tool shows none).
std::vector<SToolCase> ToolsWithDialogs() {
    std::vector<SToolCase> cases;
    for (int slot = 0; slot < TOOL_COUNT; ++slot) {
        const auto toolSlot = static_cast<EToolSlot>(slot);
        if (toolSlot == TOOL_MIRROR) continue;
        cases.push_back({toolSlot, ToolSlotInfo(toolSlot).command});
    }
    return cases;
}

std::string Describe(wxWindow* control) {
    std::string text = wxString(control->GetClassInfo()->GetClassName()).utf8_string();
    const wxString label = control->GetLabel();
    if (!label.empty()) text += " \"" + label.utf8_string() + "\"";
    return text;
}

class ToolDialogLayout : public ManagedShellFixture {
protected:
    wxScrolledWindow* ScrolledArea() { return frame->GetToolsPanel()->ScrolledArea(); }

    // Chooses the tool and waits until its dialog is on screen.
    wxWindow* ShowToolDialog(const SToolCase& tool) {
        frame->OnToolSelect(tool.command);
        // Choosing the current tool again leaves it: choose once more.
        if (frame->GetCurrentTool() != frame->GetTool(tool.slot)) frame->OnToolSelect(tool.command);
        wxWindow* dialog = frame->GetToolDialog(tool.slot);
        if (dialog == nullptr) return nullptr;
        PumpUntil([&] { return dialog->IsShownOnScreen(); });
        Pump(3);
        return dialog;
    }

    // The part of the dialog area a person sees, in screen pixels.
    wxRect VisibleArea() {
        wxWindow* area = ScrolledArea();
        wxRect rect = area->GetClientRect();
        rect.SetPosition(area->ClientToScreen(rect.GetPosition()));
        wxRect frameRect = frame->GetClientRect();
        frameRect.SetPosition(frame->ClientToScreen(frameRect.GetPosition()));
        return rect.Intersect(frameRect);
    }

    static wxRect ScreenRect(wxWindow* control) {
        return wxRect(control->GetScreenPosition(), control->GetSize());
    }

    // Scrolls the dialog area so that the control's top left corner comes
    // as near to the area's top left as the scroll range allows.
    void ScrollTo(wxWindow* control) {
        wxScrolledWindow* area = ScrolledArea();
        const wxPoint inArea = area->ScreenToClient(control->GetScreenPosition());
        const wxPoint virtualPoint = area->CalcUnscrolledPosition(inArea);
        int unitX = 1, unitY = 1;
        area->GetScrollPixelsPerUnit(&unitX, &unitY);
        area->Scroll(unitX > 0 ? virtualPoint.x / unitX : -1, unitY > 0 ? virtualPoint.y / unitY : -1);
        Pump(2);
    }
};

TEST_F(ToolDialogLayout, EveryControlShowsWholeInTheMaximizedFrame) {
    ASSERT_TRUE(MaximizeFrame());
    CStderrCapture errors(tempDir + "/stderr.txt");
    for (const SToolCase& tool : ToolsWithDialogs()) {
        wxWindow* dialog = ShowToolDialog(tool);
        const char* name = ToolSlotInfo(tool.slot).className;
        ASSERT_NE(dialog, nullptr) << name;
        const wxRect visible = VisibleArea();
        for (wxWindow* control : dialog->GetChildren()) {
            if (!control->IsShown()) continue;
            // Its best size, or what its layout fixes for it (the number
            // fields are narrower than the toolkit's default field).
            const wxSize size = control->GetSize(), best = control->GetEffectiveMinSize();
            EXPECT_GE(size.x, best.x) << name << ": " << Describe(control) << " is cut";
            EXPECT_GE(size.y, best.y) << name << ": " << Describe(control) << " is cut";
            EXPECT_TRUE(visible.Contains(ScreenRect(control)))
                << name << ": " << Describe(control) << " lies outside the visible area";
        }
    }
    const std::string logged = errors.Text();
    EXPECT_EQ(logged.find("Gtk-CRITICAL"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("Gtk-WARNING"), std::string::npos) << logged;
}

TEST_F(ToolDialogLayout, EveryControlCanBeScrolledIntoViewInASmallWindow) {
    frame->SetSize(760, 600);
    ASSERT_TRUE(PumpUntil([&] { return frame->GetSize() == wxSize(760, 600); }));
    Pump(5);
    CStderrCapture errors(tempDir + "/stderr.txt");
    for (const SToolCase& tool : ToolsWithDialogs()) {
        wxWindow* dialog = ShowToolDialog(tool);
        const char* name = ToolSlotInfo(tool.slot).className;
        ASSERT_NE(dialog, nullptr) << name;
        for (wxWindow* control : dialog->GetChildren()) {
            if (!control->IsShown()) continue;
            ScrollTo(control);
            EXPECT_TRUE(VisibleArea().Contains(ScreenRect(control)))
                << name << ": " << Describe(control) << " cannot be scrolled into view";
            EXPECT_GE(control->GetSize().x, control->GetEffectiveMinSize().x) << name << ": " << Describe(control) << " is cut";
        }
        ScrolledArea()->Scroll(0, 0);
    }
    const std::string logged = errors.Text();
    EXPECT_EQ(logged.find("Gtk-CRITICAL"), std::string::npos) << logged;
}

// The counters under the buttons show every digit of the largest geosphere.
TEST_F(ToolDialogLayout, CountersShowEveryDigit) {
    ASSERT_TRUE(MaximizeFrame());
    ASSERT_NE(ShowToolDialog({TOOL_SPHERE, ID_TOOL_SPHERE}), nullptr);
    CToolDialog& dialog = frame->GetTool(TOOL_SPHERE)->Dialog();
    dialog.Click(CToolSphere::ID_TYPE_GEOSPHERE);
    dialog.SetEditText(CToolSphere::ID_ITERATIONS, "5");
    dialog.Notify(CToolSphere::ID_ITERATIONS, CONTROL_CHANGED);
    Pump(3);
    CToolsPanel* panel = frame->GetToolsPanel();
    EXPECT_EQ(panel->GetCounterText(CToolsPanel::ID_VERTEX_COUNTER), "Vertices: 10242");
    EXPECT_EQ(panel->GetCounterText(CToolsPanel::ID_TRIANGLE_COUNTER), "Triangles: 20480");
    for (int id : {CToolsPanel::ID_VERTEX_COUNTER, CToolsPanel::ID_TRIANGLE_COUNTER}) {
        wxWindow* counter = panel->FindWindow(id);
        ASSERT_NE(counter, nullptr);
        EXPECT_TRUE(counter->IsShownOnScreen());
        EXPECT_GE(counter->GetSize().x, counter->GetBestSize().x) << counter->GetLabel();
        wxRect panelRect(panel->GetScreenPosition(), panel->GetClientSize());
        EXPECT_TRUE(panelRect.Contains(ScreenRect(counter))) << counter->GetLabel();
    }
}

}  // namespace
