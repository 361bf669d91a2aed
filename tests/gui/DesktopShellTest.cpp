// The main window as a desktop program, driven with real pointer and key
// events: floating panels that keep the frame active and pass its keys on
// (under a window manager), the model counts that always show their whole
// text, the toolkit's own Save As dialog, Reset Layout on the splitter's
// menu, the status prompts of the toolbar, the keypad hints of the viewport
// menu, and the tools panel and status panes at 800 x 600 (screenshot
// "zelk-main-window-800x600.png" in the build folder).
#include <dlfcn.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/aui/floatpane.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/CommandMap.h"
#include "app/CommandPrompts.h"
#include "app/GroupsPanel.h"
#include "app/MainMenu.h"
#include "app/MaterialsPanel.h"
#include "app/SmoothingGroupsPanel.h"
#include "app/SplitterWndEx.h"
#include "app/ToolBarEx.h"
#include "app/ToolsPanel.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"

#include "ScreenCapture.h"
#include "WindowManager.h"

namespace {

namespace fs = std::filesystem;

wxPoint CentreOf(const wxRect& rect) { return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2); }

void MoveTo(const wxPoint& screenPoint) {
    wxUIActionSimulator sim;
    sim.MouseMove(screenPoint);
    Pump(2);
}

void ClickAt(const wxPoint& screenPoint, int button = wxMOUSE_BTN_LEFT) {
    wxUIActionSimulator sim;
    sim.MouseMove(screenPoint);
    Pump(2);
    sim.MouseClick(button);
    Pump(2);
}

// Runs a step from inside a modal loop (a popup menu, a file dialog) as soon
// as a condition holds there: polled by a timer, once.
class CModalDriver {
public:
    CModalDriver(std::function<bool()> ready, std::function<void()> step) : m_ready(std::move(ready)), m_step(std::move(step)) {
        m_deadline = wxGetLocalTimeMillis() + 30000;
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (m_done) return;
            if (!m_ready()) {
                // A loop that never became ready is left with Escape, so a
                // failing test ends instead of hanging.
                if (wxGetLocalTimeMillis() > m_deadline) {
                    m_timer.Stop();
                    wxUIActionSimulator().Char(WXK_ESCAPE);
                }
                return;
            }
            m_done = true;
            m_timer.Stop();
            m_step();
        });
        m_timer.Start(50);
    }
    ~CModalDriver() { m_timer.Stop(); }
    bool Done() const { return m_done; }

private:
    std::function<bool()> m_ready;
    std::function<void()> m_step;
    wxLongLong m_deadline;
    wxTimer m_timer;
    bool m_done = false;
};

// The title of the window that has the keyboard focus (or of its nearest
// titled ancestor), as the X server sees it.
std::string FocusedWindowTitle() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return "";
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    std::string title;
    while (window != 0 && window != PointerRoot && window != DefaultRootWindow(display)) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name != nullptr) {
            title = name;
            XFree(name);
            break;
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) break;
        if (children != nullptr) XFree(children);
        window = parent;
    }
    XCloseDisplay(display);
    return title;
}

// Notes the modal dialogs shown, the toolkit's own ones included.
class CDialogWatch : public wxModalDialogHook {
public:
    CDialogWatch() { Register(); }
    ~CDialogWatch() override { Unregister(); }
    wxDialog* dialog = nullptr;

protected:
    int Enter(wxDialog* shown) override {
        dialog = shown;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { dialog = nullptr; }
};

// --- without a window manager ------------------------------------------------------

using DesktopShell = ShellFixture;

TEST_F(DesktopShell, CountsLabelShowsItsWholeTextForALargeModel) {
    // 100,000 triangles in a strip over 50,002 vertices.
    const int triangles = 100000;
    std::vector<CVertex*> vertices;
    for (int i = 0; i < triangles + 2; ++i) {
        vertices.push_back(new CVertex(static_cast<float>(i / 2), static_cast<float>(i % 2), 0.0f, false));
        doc->AddVertex(vertices.back());
    }
    CGroup* group = doc->GetGroup(doc->CreateGroup("Strip"));
    for (int i = 0; i < triangles; ++i) group->AddTriangle(new CTriangle(vertices[i], vertices[i + 1], vertices[i + 2]));
    frame->UpdateModelCounts();
    Pump(5);

    CToolBarEx* toolBar = frame->GetMainToolBar();
    auto* label = dynamic_cast<wxStaticText*>(toolBar->FindWindow(CommandToWxId(ID_VIEW_MODEL_STATISTICS)));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Vertices: 100002   Triangles: 100000");
    const wxSize text = label->GetTextExtent(label->GetLabel());
    EXPECT_GE(label->GetSize().x, text.x);
    // The label lies inside the toolbar, and the toolbar inside the frame.
    const wxRect labelRect = label->GetScreenRect();
    const wxRect barRect = toolBar->GetScreenRect();
    EXPECT_TRUE(barRect.Contains(labelRect)) << labelRect.GetRight() << " > " << barRect.GetRight();
    EXPECT_LE(barRect.GetRight(), frame->GetScreenRect().GetRight());

    // Back to a small model: the label shrinks with its text.
    doc->OnNewDocument();
    frame->UpdateModelCounts();
    Pump(2);
    EXPECT_EQ(label->GetLabel(), "Vertices: 0   Triangles: 0");
    EXPECT_LT(label->GetSize().x, text.x);
}

TEST_F(DesktopShell, ResetLayoutOnTheSplitterMenuIsEnabledAndResets) {
    CSplitterWndEx* splitter = frame->GetSplitter();
    // Drag the column bar to the right with the mouse.
    const SSplitterRect bar = splitter->Layout().ColumnBarRect();
    const wxPoint onBar = splitter->ClientToScreen(wxPoint(bar.x + bar.width / 2, bar.y + bar.height / 4));
    wxUIActionSimulator sim;
    MoveTo(onBar);
    sim.MouseDown();
    Pump(2);
    MoveTo(onBar + wxPoint(120, 0));
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return splitter->Layout().columnFraction > 0.55f; }));

    // A right click on the bar opens the menu; the test reads its item and
    // chooses it with the keyboard, as a person would.
    bool enabled = false;
    wxString label;
    wxMenu* shown = nullptr;
    splitter->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        event.Skip();
        if (event.GetMenu() != nullptr) shown = event.GetMenu();
    });
    CModalDriver driver([&] { return shown != nullptr; },
                        [&] {
                            wxMenuItem* item = shown->FindItemByPosition(0);
                            label = item->GetItemLabelText();
                            enabled = item->IsEnabled();
                            wxUIActionSimulator keys;
                            keys.Char(WXK_DOWN);
                            keys.Char(WXK_RETURN);
                        });
    const SSplitterRect moved = splitter->Layout().ColumnBarRect();
    ClickAt(splitter->ClientToScreen(wxPoint(moved.x + moved.width / 2, moved.y + moved.height / 4)), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return driver.Done(); })) << "the splitter's menu did not open";
    EXPECT_EQ(label, "Reset Layout");
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(PumpUntil([&] { return splitter->Layout().columnFraction == 0.5f; })) << "Reset Layout did not reset";
    EXPECT_EQ(splitter->Layout().rowFraction, 0.5f);
}

TEST_F(DesktopShell, ViewportMenuShowsItsKeypadHintsAsText) {
    // Labels: real keys stay accelerators, keypad hints and file patterns become text.
    EXPECT_EQ(MenuItemLabel("Wireframe\tF1"), "Wireframe\tF1");
    EXPECT_EQ(MenuItemLabel("Front\tNum 1"), "Front   Num 1");
    EXPECT_EQ(MenuItemLabel("Wavefront Object\t (*.obj)"), "Wavefront Object (*.obj)");
    EXPECT_EQ(MenuItemLabel("Cap Holes\t"), "Cap Holes");

    // The menu a right click on a view opens.
    COpenGLView* view = frame->GetViewport(0, 0);
    std::vector<wxString> labels;
    std::vector<bool> bound;
    wxMenu* shown = nullptr;
    view->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        event.Skip();
        if (event.GetMenu() != nullptr) shown = event.GetMenu();
    });
    CModalDriver driver([&] { return shown != nullptr; },
                        [&] {
                            for (wxMenuItem* item : shown->GetMenuItems()) {
                                if (item->IsSeparator()) continue;
                                labels.push_back(item->GetItemLabel());
                                std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
                                bound.push_back(accel != nullptr);
                            }
                            wxUIActionSimulator keys;
                            keys.Char(WXK_ESCAPE);
                        });
    ClickAt(CentreOf(view->GetScreenRect()), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return driver.Done(); })) << "the viewport menu did not open";
    Pump(5);
    auto find = [&](const wxString& start) {
        for (size_t i = 0; i < labels.size(); ++i)
            if (labels[i].StartsWith(start)) return static_cast<int>(i);
        return -1;
    };
    for (const char* hint : {"Front   Num 1", "Back   Num 7", "Left   Num 4", "Right   Num 6", "Top   Num 8",
                             "Bottom   Num 2", "3D Rotate   Num 5"}) {
        const int index = find(hint);
        ASSERT_GE(index, 0) << hint;
        EXPECT_FALSE(bound[index]) << hint << " must not be bound as a key";
    }
    const int textured = find("Textured");
    ASSERT_GE(textured, 0);
    EXPECT_TRUE(bound[textured]) << "F4 stays the Textured item's key";
}

TEST_F(DesktopShell, HoveringTheSnapButtonShowsItsPromptThenReady) {
    CToolBarEx* toolBar = frame->GetMainToolBar();
    const wxRect snap = toolBar->GetToolRect(CommandToWxId(ID_SNAP_TO_GRID));
    ASSERT_FALSE(snap.IsEmpty());
    MoveTo(toolBar->ClientToScreen(CentreOf(snap)));
    EXPECT_TRUE(PumpUntil([&] { return frame->GetPaneText(0) == "Use right mouse button to acces snap menu"; }))
        << frame->GetPaneText(0);
    const wxRect undo = toolBar->GetToolRect(CommandToWxId(ID_EDIT_UNDO));
    MoveTo(toolBar->ClientToScreen(CentreOf(undo)));
    EXPECT_TRUE(PumpUntil([&] { return frame->GetPaneText(0) == "Undo the last action"; })) << frame->GetPaneText(0);
    MoveTo(CentreOf(frame->GetSplitter()->GetScreenRect()));
    EXPECT_TRUE(PumpUntil([&] { return frame->GetPaneText(0) == "Ready"; })) << frame->GetPaneText(0);

    // Menu items carry the same prompts, which the frame shows while one is highlighted.
    wxMenuBar* menuBar = frame->GetMenuBar();
    EXPECT_EQ(menuBar->GetHelpString(CommandToWxId(ID_EDIT_UNDO)), "Undo the last action");
    frame->DoGiveHelp(menuBar->GetHelpString(CommandToWxId(ID_FILE_SAVE_AS)), true);
    EXPECT_EQ(frame->GetPaneText(0), "Save the active document with a new name");
    frame->DoGiveHelp("", false);
    EXPECT_EQ(frame->GetPaneText(0), "Ready");
}

TEST_F(DesktopShell, StatusPanesShrinkTheCursorPaneFirst) {
    const std::vector<int> desired = {200, 10, 300, 220, 90, 100};
    const std::vector<int> minimum = {60, 10, 80, 160, 90, 100};
    const struct {
        int available;
        std::vector<int> expected;
    } cases[] = {
        {1200, {200, -1, 300, 220, 90, 100}},  // everything fits
        {900, {200, -1, 300, 200, 90, 100}},   // the cursor pane gives 20
        {800, {200, -1, 240, 160, 90, 100}},   // then the tool pane
        {500, {60, -1, 80, 160, 90, 100}},     // then the message pane, down to their minimums
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMainFrame::FitStatusWidths(c.available, desired, minimum), c.expected) << c.available;
}

TEST_F(DesktopShell, AtEightHundredBySixHundredEveryPaneIsReadable) {
    frame->SetSize(0, 0, 800, 600);
    frame->UpdateModelCounts();
    ASSERT_TRUE(PumpUntil([&] { return frame->GetSize() == wxSize(800, 600); }));
    Pump(10);

    // The tools panel is as wide as its dialogs are laid out for (144 dialog
    // units) and no wider: the views keep most of the frame.
    const int toolsWidth = frame->GetToolsPanel()->GetSize().x;
    EXPECT_GE(toolsWidth, 100);
    EXPECT_LE(toolsWidth, frame->GetToolsPanel()->ConvertDialogToPixels(wxSize(144, 0)).x + 24);
    for (int command : {ID_TOOL_NODES, ID_TOOL_FENCES, ID_TOOL_SKELETON, ID_TOOL_DOORS}) {
        wxWindow* button = frame->GetToolsPanel()->GetButton(command);
        EXPECT_GE(button->GetSize().x, button->GetTextExtent(button->GetLabel()).x) << command;
    }

    // Every status pane lies inside the frame and is wide enough for its text.
    wxStatusBar* status = frame->GetStatusBar();
    frame->SetToolStatusText("");
    for (int pane : {0, 3, 4, 5}) {
        wxRect field;
        ASSERT_TRUE(status->GetFieldRect(pane, field));
        EXPECT_LE(field.GetRight(), status->GetClientSize().x) << pane;
        EXPECT_GE(field.width, status->GetTextExtent(status->GetStatusText(pane)).x) << pane << " "
                                                                                       << status->GetStatusText(pane);
    }
    // The model counts stay on the toolbar, inside the frame.
    wxWindow* counts = frame->GetMainToolBar()->FindWindow(CommandToWxId(ID_VIEW_MODEL_STATISTICS));
    ASSERT_NE(counts, nullptr);
    EXPECT_LE(counts->GetScreenRect().GetRight(), frame->GetScreenRect().GetRight());

    Screenshot(frame).SaveFile(BuildFolder() + "zelk-main-window-800x600.png", wxBITMAP_TYPE_PNG);
}

// --- under a window manager ------------------------------------------------------

class DesktopShellWithWindowManager : public ShellFixture {
protected:
    static void SetUpTestSuite() {
        ShellFixture::SetUpTestSuite();
        s_managed = window_manager::COpenbox::Start();
    }
    static void TearDownTestSuite() { window_manager::COpenbox::Stop(); }
    void SetUp() override {
        ASSERT_TRUE(s_managed) << "openbox did not start on the test display";
        ShellFixture::SetUp();
        frame->Raise();
        ASSERT_TRUE(PumpUntil([&] { return frame->IsActive(); })) << "the window manager did not activate the frame";
    }

    wxAuiFloatingFrame* FloatingFrameOf(wxWindow* panel) {
        return wxDynamicCast(wxGetTopLevelParent(panel), wxAuiFloatingFrame);
    }

    // A step of the model that Ctrl+Z takes back: one vertex more.
    void AddVertexStep() {
        doc->AddVertex(new CVertex(1.0f, 2.0f, 3.0f, false));
        doc->SaveState("Add Vertex");
    }

    static bool s_managed;
};

bool DesktopShellWithWindowManager::s_managed = false;

TEST_F(DesktopShellWithWindowManager, AfterAClickInAFloatingPanelViewsAndShortcutsStillWork) {
    wxWindow* panels[3] = {frame->GetGroupsPanel(), frame->GetSmoothingGroupsPanel(), frame->GetMaterialsPanel()};
    for (int command : {ID_VIEW_GROUPS_PANEL, ID_VIEW_SMOOTHING_GROUPS_PANEL, ID_VIEW_MATERIALS_PANEL})
        frame->RunCommand(command);
    ASSERT_TRUE(PumpUntil([&] {
        for (wxWindow* panel : panels)
            if (!panel->IsShownOnScreen() || FloatingFrameOf(panel) == nullptr) return false;
        return true;
    }));
    // Side by side below the frame, so that a click reaches each one.
    for (int i = 0; i < 3; ++i) FloatingFrameOf(panels[i])->Move(20 + 400 * i, 720);
    Pump(5);

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // A view made active, then a click in the panel.
        COpenGLView* view = frame->GetViewport(i / 2, i % 2);
        MoveTo(CentreOf(view->GetScreenRect()));
        MoveTo(CentreOf(view->GetScreenRect()) + wxPoint(5, 5));
        ASSERT_TRUE(PumpUntil([&] { return frame->GetActiveView() == view; }));
        view->SetShadingMode(0);
        wxAuiFloatingFrame* floating = FloatingFrameOf(panels[i]);
        ClickAt(panels[i]->ClientToScreen(wxPoint(6, 6)));
        ASSERT_TRUE(PumpUntil([&] { return floating->IsActive() && !frame->IsActive(); }))
            << "the click did not activate the floating panel";
        EXPECT_TRUE(frame->IsFrameOrPanelActive());

        // The frame's keys work from the panel: F4 shades the active view
        // textured, Ctrl+Z undoes, Ctrl+Shift+A selects nothing.
        wxUIActionSimulator keys;
        keys.Char(WXK_F4);
        EXPECT_TRUE(PumpUntil([&] { return view->GetShadingMode() == 3; })) << "F4 did nothing";
        AddVertexStep();
        const int vertices = doc->GetVertexCount(false);
        keys.Char('z', wxMOD_CONTROL);
        EXPECT_TRUE(PumpUntil([&] { return doc->GetVertexCount(false) == vertices - 1; })) << "Ctrl+Z did nothing";
        AddVertexStep();
        doc->SelectAll();
        ASSERT_FALSE(doc->IsSelectionEmpty(true));
        keys.Char('a', wxMOD_CONTROL | wxMOD_SHIFT);
        EXPECT_TRUE(PumpUntil([&] { return doc->IsSelectionEmpty(true); })) << "Ctrl+Shift+A did nothing";
        ASSERT_TRUE(floating->IsActive());

        // The views still follow the pointer: another one becomes the active view.
        COpenGLView* other = frame->GetViewport(1, 1);
        MoveTo(CentreOf(other->GetScreenRect()));
        MoveTo(CentreOf(other->GetScreenRect()) + wxPoint(5, 5));
        EXPECT_TRUE(PumpUntil([&] { return frame->GetActiveView() == other; })) << "the view ignored the pointer";
    }
}

TEST_F(DesktopShellWithWindowManager, SaveAsAddsTheExtensionInAFolderWithADot) {
    const std::string folder = tempDir + "/my.models";
    fs::create_directories(folder);
    g_settings.SetInt(REMEMBER_SEPARATE_DIRS, 1);
    host->SetRememberedFolder("DirOpenSave", folder);
    host->realFileDialogs = true;

    // The toolkit's dialog, titled "Save As" and in front: read what it
    // proposes, put in the name, press Enter.
    wxString proposed;
    CDialogWatch watch;
    auto openDialog = [&watch] { return wxDynamicCast(watch.dialog, wxFileDialog); };
    CModalDriver driver([&] { return openDialog() != nullptr && FocusedWindowTitle() == "Save As"; },
                        [&] {
                            wxFileDialog* dialog = openDialog();
                            proposed = dialog->GetFilename();
                            dialog->SetFilename("cube");
                            // Enter in the name field presses Save.
                            wxUIActionSimulator().Char(WXK_RETURN);
                        });
    frame->RunCommand(ID_FILE_SAVE_AS);
    ASSERT_TRUE(driver.Done()) << "no file dialog was shown";
    // The toolkit may already have put the chosen filter's extension on the
    // proposed name when the dialog is read; the name itself is the editor's.
    EXPECT_TRUE(proposed == "Untitled" || proposed == "Untitled.zlm") << proposed;
    EXPECT_EQ(doc->GetPathName(), folder + "/cube.zlm");
    EXPECT_TRUE(fs::exists(folder + "/cube.zlm"));
    EXPECT_FALSE(fs::exists(folder + "/cube"));
}

}  // namespace
