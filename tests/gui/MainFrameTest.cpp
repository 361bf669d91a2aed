// The main frame in process: its first-run layout and profile keys, closing
// and restoring the window state, tool switching through its buttons and
// commands, and the status bar and counters.
#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/tglbtn.h>

#include "app/CommandMap.h"
#include "app/SplitterWndEx.h"
#include "app/ToolBarEx.h"
#include "app/ToolsPanel.h"
#include "app/ZelkApp.h"
#include "resources/CommandIds.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"

namespace {

using MainFrameFirstRun = ShellFixture;

// Checks the layout of a first start: the toolbar docked at the top, the tools pane docked on the
// right, and the three list panels floating and hidden.
TEST_F(MainFrameFirstRun, LaysOutBarsViewportsAndSnapAsOnAFirstStart) {
    // The manager is reached through the toolbar window, so every pane looked up below belongs to
    // the manager that holds the toolbar.
    wxAuiManager* aui = wxAuiManager::GetManager(frame->GetMainToolBar());
    ASSERT_NE(aui, nullptr);
    wxAuiPaneInfo& toolbar = aui->GetPane("Main");
    EXPECT_TRUE(toolbar.IsToolbar());
    EXPECT_TRUE(toolbar.IsDocked());
    EXPECT_EQ(toolbar.dock_direction, wxAUI_DOCK_TOP);
    wxAuiPaneInfo& tools = aui->GetPane("Tools");
    EXPECT_TRUE(tools.IsShown());
    EXPECT_TRUE(tools.IsDocked());
    EXPECT_EQ(tools.dock_direction, wxAUI_DOCK_RIGHT);
    for (const char* name : {"Groups", "SmoothingGroups", "Materials"}) {
        EXPECT_TRUE(aui->GetPane(name).IsFloating()) << name;
        EXPECT_FALSE(aui->GetPane(name).IsShown()) << name;
    }
    // Materials is the one panel that also refuses to dock.
    EXPECT_FALSE(aui->GetPane("Materials").IsDockable());

    // Viewport n sits at row n / 2 and column n % 2, so n = 3 is (1, 1). Its index is also n. Only
    // that fourth view starts with shading mode 2.
    const int modes[4] = {0, 2, 4, 6};
    const int shading[4] = {0, 0, 0, 2};
    for (int n = 0; n < 4; ++n) {
        COpenGLView* view = frame->GetViewport(n / 2, n % 2);
        EXPECT_EQ(view->GetViewMode(), modes[n]) << n;
        EXPECT_EQ(view->GetShadingMode(), shading[n]) << n;
        EXPECT_EQ(view->GetViewportIndex(), n);
    }
    EXPECT_FLOAT_EQ(frame->GetViewport(1, 1)->pitch, 45.0f);
    EXPECT_FLOAT_EQ(frame->GetViewport(1, 1)->yaw, 45.0f);
    EXPECT_FALSE(frame->IsSnapToGrid());
    EXPECT_FLOAT_EQ(frame->GetSnapStep(), 1.0f);
    // The profile keys swap the words: "ViewMode" holds the shading mode (viewport 3: shading[3] =
    // 2) and "Projection" holds the view mode (viewport 2: modes[2] = 4).
    EXPECT_EQ(Profile().GetInt("Settings", "Viewport3ViewMode", -1), 2);
    EXPECT_EQ(Profile().GetInt("Settings", "Viewport2Projection", -1), 4);
    // The snap step is written with six decimals, so 1 becomes "1.000000".
    EXPECT_EQ(Profile().GetString("Settings", "SnapToGridValue", ""), "1.000000");
}

// Each saved layout here leaves at least one of the three working panes hidden. On restart the
// frame is expected to show all three and dock them where a first start does.
TEST_F(MainFrameFirstRun, ABarLayoutThatHidesTheWorkingPanesGivesWayToTheFirstRunLayout) {
    // An empty layout names no pane; the others keep one working pane, hidden
    // (state bit 2), and so hide the rest as well.
    const std::vector<std::string> layouts = {"layout2|", "layout2|name=Viewports;state=2|",
                                              "layout2|name=Main;state=2|", "layout2|name=Tools;state=2|"};
    // Closing first writes a real profile. Each round then overwrites only the two keys it needs.
    ASSERT_TRUE(CloseFrame());
    for (const std::string& layout : layouts) {
        SCOPED_TRACE(layout);
        // FirstRun 2 is the value a closed frame writes (see the cancelled-save test), so the
        // restart reads the saved bar state.
        Profile().WriteInt("Settings", "FirstRun", 2);
        Profile().WriteString("BarState", "Perspective", layout);
        // Stopping and starting again makes the new frame read the profile just written.
        StopProgram();
        StartProgram(false);
        wxAuiManager* aui = wxAuiManager::GetManager(frame->GetMainToolBar());
        ASSERT_NE(aui, nullptr);
        for (const char* name : {"Viewports", "Main", "Tools"}) EXPECT_TRUE(aui->GetPane(name).IsShown()) << name;
        EXPECT_TRUE(aui->GetPane("Main").IsDocked());
        EXPECT_EQ(aui->GetPane("Tools").dock_direction, wxAUI_DOCK_RIGHT);
        // The close must write back the layout the frame now shows, with a Tools record, and not
        // the broken string it was given.
        ASSERT_TRUE(CloseFrame());
        // The exit writes back the sound layout, not the broken one.
        const std::string written = Profile().GetString("BarState", "Perspective", "");
        EXPECT_NE(written, layout);
        EXPECT_NE(written.find("name=Tools;"), std::string::npos);
    }
}

// The layout the frame writes at its close, with one piece replaced.
std::string Replaced(std::string layout, const std::string& piece, const std::string& by) {
    // Only the first occurrence is replaced, e.g. Replaced("a|b|", "|", "||") gives "a||b|". A
    // missing piece adds a test failure and returns the layout unchanged.
    const size_t at = layout.find(piece);
    EXPECT_NE(at, std::string::npos) << piece << " not in " << layout;
    if (at != std::string::npos) layout.replace(at, piece.size(), by);
    return layout;
}

// The layout with the number after key (such as "floatx=") replaced by value.
std::string WithNumber(std::string layout, const std::string& key, const std::string& value) {
    // Replaces the run of digits and minus signs after key. With "floatx=120;" and value "9000",
    // from points at '1', to at ';', giving "floatx=9000;". When the number ends the string, to is
    // npos and replace runs to the end.
    const size_t at = layout.find(key);
    EXPECT_NE(at, std::string::npos) << key << " not in " << layout;
    if (at == std::string::npos) return layout;
    const size_t from = at + key.size();
    const size_t to = layout.find_first_not_of("-0123456789", from);
    return layout.replace(from, to - from, value);
}

// The pane record of the layout that starts with name=..., up to its end.
std::string PaneRecord(const std::string& layout, const std::string& name) {
    // The trailing ';' keeps "Tools" from matching a name that only starts with it. The record
    // ends before the next '|', or at the string's end if none follows. It is empty when the pane
    // is absent.
    const size_t at = layout.find("name=" + name + ";");
    return at == std::string::npos ? "" : layout.substr(at, layout.find('|', at) - at);
}

// The layout with the tools panel floating at (x, y) in a panel of w x h pixels.
std::string ToolsFloating(const std::string& layout, int x, int y, int w, int h) {
    // Only the Tools record is changed. The other records of the layout stay as the frame wrote
    // them.
    const std::string tools = PaneRecord(layout, "Tools");
    // 6 is the length of "state=", so at points at the first digit of the state number.
    const size_t at = tools.find("state=") + 6;
    const unsigned long state = std::stoul(tools.substr(at, tools.find(';', at) - at));
    // The floating option is ORed into the existing state bits, so the pane's other options are
    // kept.
    std::string floating = WithNumber(tools, "state=", std::to_string(state | wxAuiPaneInfo::optionFloating));
    floating = WithNumber(floating, "floatx=", std::to_string(x));
    floating = WithNumber(floating, "floaty=", std::to_string(y));
    floating = WithNumber(floating, "floatw=", std::to_string(w));
    floating = WithNumber(floating, "floath=", std::to_string(h));
    // The edited record is spliced back where the old one stood, leaving the order of panes
    // unchanged.
    return Replaced(layout, tools, floating);
}

// Every case below starts from the layout the frame itself wrote and damages one detail. Each
// start must print one line on standard error naming the reason, then fall back to the first-run
// layout.
TEST_F(MainFrameFirstRun, DamagedBarLayoutsGiveWayToTheFirstRunLayoutWithALineOnStandardError) {
    ASSERT_TRUE(CloseFrame());
    // The sound layout is read once and every case is derived from it, so the cases depend on the
    // field names and numbers this frame writes.
    const std::string sound = Profile().GetString("BarState", "Perspective", "");
    const std::string groups = PaneRecord(sound, "Groups"), tools = PaneRecord(sound, "Tools");
    ASSERT_FALSE(groups.empty());
    ASSERT_FALSE(tools.empty());
    // toolsState is "state=<number>" of the Tools record, cut at ";dir=", so the docked-at-the-top
    // case can change only the direction after it.
    const std::string toolsState = tools.substr(tools.find("state="), tools.find(";dir=") - tools.find("state="));
    // The client area of display 0 sizes the floating cases. For example, area.width - 199 by
    // area.height - 149 leaves the viewports 199 x 149, one pixel short of 200 x 150 each way. The
    // middle case leaves 199 on the left and right and 149 above and below.
    const wxRect area = wxDisplay(0u).GetClientArea();
    const struct {
        const char* what;
        std::string layout;
        const char* why;
    } cases[] = {
        {"another version", Replaced(sound, "layout2|", "layout3|"), "its version is not layout2"},
        {"an unknown field", Replaced(sound, "prop=", "prox="), "unknown field prox"},
        {"a field without value", Replaced(sound, ";prop=100000", ";prop"), "a pane field has no value"},
        {"a number with a letter", Replaced(sound, "layer=0", "layer=0x"), "field layer is out of range"},
        {"a layer the manager would loop to", Replaced(sound, "layer=10", "layer=100"), "field layer is out of range"},
        {"a row the manager would loop to", Replaced(sound, "row=0", "row=4000000000"), "field row is out of range"},
        {"a floating panel larger than any screen", Replaced(sound, groups, Replaced(groups, "floatw=", "floatw=99999")),
         "field floatw is out of range"},
        {"a floating panel larger than the screen", Replaced(sound, groups, WithNumber(groups, "floath=", "9000")),
         "pane Groups floats larger than the screen"},
        {"a floating panel off the screen", Replaced(sound, groups, WithNumber(groups, "floatx=", "9000")),
         "pane Groups floats off the screen"},
        {"a floating panel with a minimum larger than the screen",
         Replaced(sound, groups, WithNumber(groups, "minw=", "5000")), "pane Groups floats larger than the screen"},
        {"a floating tools panel the size of the screen",
         ToolsFloating(sound, area.x, area.y, area.width, area.height),
         "pane Tools floats over the viewports, leaving them less than 200 x 150 pixels"},
        {"a floating tools panel a pixel short of leaving the viewports their room",
         ToolsFloating(sound, area.x, area.y, area.width - 199, area.height - 149),
         "pane Tools floats over the viewports, leaving them less than 200 x 150 pixels"},
        {"a floating tools panel in the middle of the screen, too little room on every side",
         ToolsFloating(sound, area.x + 199, area.y + 149, area.width - 2 * 199, area.height - 2 * 149),
         "pane Tools floats over the viewports, leaving them less than 200 x 150 pixels"},
        {"a tools dock wider than the screen", WithNumber(sound, "dock_size(2,0,0)=", "5000"),
         "its dock sizes leave the viewports less than 200 x 150 pixels"},
        {"a dock size out of range", Replaced(sound, "dock_size(2,0,0)=", "dock_size(2,0,0)=-"),
         "a dock size is out of range"},
        {"a malformed dock size", Replaced(sound, "dock_size(2,0,0)", "dock_size[2,0,0]"), "a dock size is malformed"},
        {"the toolbar without its toolbar options", Replaced(sound, "state=2106108", "state=2099148"),
         "the options of pane Main differ"},
        {"the viewports floating", Replaced(sound, "state=768;", "state=769;"), "the options of pane Viewports differ"},
        {"the tools docked at the top", Replaced(sound, toolsState + ";dir=2", toolsState + ";dir=1"),
         "pane Tools is docked where it cannot be"},
        {"an unknown pane", Replaced(sound, "name=Groups;", "name=Colours;"), "no pane is named Colours"},
        {"a pane twice", sound + groups + "|", "pane Groups appears twice"},
        {"an empty record", Replaced(sound, "|dock_size", "||dock_size"), "a record is empty"},
        {"a control character", Replaced(sound, "caption=Main", "caption=Ma\tin"), "it holds a control character"},
        {"no pane at all", "layout2|",
         "it hides the viewports, the toolbar or the tools panel"},
    };
    // SCOPED_TRACE tags every failure inside the round with the case's description.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Profile().WriteInt("Settings", "FirstRun", 2);
        Profile().WriteString("BarState", "Perspective", c.layout);
        StopProgram();
        // Standard error is captured around the start alone, because the layout is checked and
        // rejected while the frame is built.
        testing::internal::CaptureStderr();
        StartProgram(false);
        const std::string errors = testing::internal::GetCapturedStderr();
        // The line is matched whole: fixed prefix, the case's reason, and the newline.
        EXPECT_NE(errors.find(std::string("zelk: the saved panel layout is dropped for the default layout: ") + c.why +
                              "\n"),
                  std::string::npos)
            << errors;
        wxAuiManager* aui = wxAuiManager::GetManager(frame->GetMainToolBar());
        ASSERT_NE(aui, nullptr);
        for (const char* name : {"Viewports", "Main", "Tools"}) EXPECT_TRUE(aui->GetPane(name).IsShown()) << name;
        EXPECT_TRUE(aui->GetPane("Main").IsDocked());
        // Even the cases that float the tools pane must end with it docked on the right.
        EXPECT_TRUE(aui->GetPane("Tools").IsDocked());
        EXPECT_EQ(aui->GetPane("Tools").dock_direction, wxAUI_DOCK_RIGHT);
        EXPECT_FALSE(aui->GetPane("Viewports").IsFloating());
        // Closing ends each round the way the rounds expect to begin, with the frame closed before
        // the profile keys are written.
        ASSERT_TRUE(CloseFrame());
    }
}

// A layout the user arranged (a panel docked, the tools floating) comes
// back as it was, with nothing said.
TEST_F(MainFrameFirstRun, ALayoutTheFrameWroteComesBackAsItWas) {
    // Arranges the panes through the manager as a user would, then closes. The saved layout must
    // restore without any "panel layout" message.
    wxAuiManager* aui = wxAuiManager::GetManager(frame->GetMainToolBar());
    ASSERT_NE(aui, nullptr);
    aui->GetPane("Groups").Show().Dock().Left();
    aui->GetPane("Tools").Float().FloatingPosition(300, 200);
    // Update applies the changed pane infos, so the close records the new arrangement.
    aui->Update();
    Pump();
    ASSERT_TRUE(CloseFrame());
    StopProgram();
    testing::internal::CaptureStderr();
    StartProgram(false);
    const std::string errors = testing::internal::GetCapturedStderr();
    // No text containing "panel layout" means the saved layout was not dropped.
    EXPECT_EQ(errors.find("panel layout"), std::string::npos) << errors;
    aui = wxAuiManager::GetManager(frame->GetMainToolBar());
    ASSERT_NE(aui, nullptr);
    EXPECT_TRUE(aui->GetPane("Groups").IsShown());
    EXPECT_TRUE(aui->GetPane("Groups").IsDocked());
    EXPECT_EQ(aui->GetPane("Groups").dock_direction, wxAUI_DOCK_LEFT);
    EXPECT_TRUE(aui->GetPane("Tools").IsFloating());
}

// A floating tools panel that leaves the viewports room beside it, to their
// right or below the menu and the toolbar, or with the manager placing it,
// is kept with nothing said. (The edges of that room are measured on the
// maximized editor, FloatingPanelsCoverXTest.)
TEST_F(MainFrameFirstRun, AFloatingPanelLeavingTheViewportsTheirRoomIsKept) {
    // These three layouts float the tools pane but still leave room. The first leaves 300 pixels
    // to its right over the full height. The second leaves 400 pixels above it over the full
    // width. The third has no position, -1 and -1, and lets the manager place the pane.
    ASSERT_TRUE(CloseFrame());
    const std::string sound = Profile().GetString("BarState", "Perspective", "");
    const wxRect area = wxDisplay(0u).GetClientArea();
    for (const std::string& layout : {ToolsFloating(sound, area.x, area.y, area.width - 300, area.height - 149),
                                      ToolsFloating(sound, area.x, area.y + 400, area.width - 199, area.height - 400),
                                      ToolsFloating(sound, -1, -1, area.width - 300, area.height - 150)}) {
        SCOPED_TRACE(layout);
        Profile().WriteInt("Settings", "FirstRun", 2);
        Profile().WriteString("BarState", "Perspective", layout);
        StopProgram();
        testing::internal::CaptureStderr();
        // Only the start is captured, so any drop message would show up in errors.
        StartProgram(false);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find("panel layout"), std::string::npos) << errors;
        wxAuiManager* aui = wxAuiManager::GetManager(frame->GetMainToolBar());
        ASSERT_NE(aui, nullptr);
        EXPECT_TRUE(aui->GetPane("Tools").IsFloating());
        ASSERT_TRUE(CloseFrame());
    }
}

// A modified document's close asks to save. A Cancel answer keeps the frame, but the settings are
// still written.
TEST_F(MainFrameFirstRun, CancelledSavePromptKeepsTheFrameButWritesTheState) {
    doc->SaveState("Move");  // the document is now modified
    // The scripted host hands out queued answers in order, one per prompt.
    host->answers.push_back(EMsgAnswer::Cancel);
    EXPECT_FALSE(CloseFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    ASSERT_EQ(host->messages.size(), 1u);
    // The recorded message starts with "|", and the test matches that form as it stands.
    EXPECT_EQ(host->messages[0], "|Save changes to Untitled?");
    // FirstRun and Viewport0RAS are in the profile although the close was cancelled, so the
    // settings are written before or regardless of the prompt.
    EXPECT_EQ(Profile().GetInt("Settings", "FirstRun", 0), 2);
    EXPECT_TRUE(Profile().HasKey("Settings", "Viewport0RAS"));

    // Answering No lets the frame close without saving, which also ends the test with the frame
    // gone.
    host->answers.push_back(EMsgAnswer::No);
    EXPECT_TRUE(CloseFrame());
}

// Every setting changed here maps to one profile key checked after the close. Each must come back
// after a restart.
TEST_F(MainFrameFirstRun, NormalCloseWritesEveryKeyAndARestartRestoresThem) {
    frame->GetViewport(0, 1)->SetViewMode(8);
    frame->GetViewport(1, 0)->SetShadingMode(3);
    frame->GetViewport(1, 0)->wireOverlay = true;
    frame->GetViewport(0, 0)->drawBackfaces = true;
    frame->GetViewport(1, 1)->rotateAroundSelection = true;
    g_settings.SetFloat(GRID_SNAP_2, 2.5f);
    // ID_SNAP_VALUE_0 + 2 picks the third step, GRID_SNAP_2 set to 2.5 just above. It also turns
    // snapping on: SnapToGrid 1 and "2.500000" below.
    frame->RunCommand(ID_SNAP_VALUE_0 + 2);
    host->SetRememberedFolder("DirImport", "/tmp/imports");
    host->SetRememberedFolder("DirSaveUV", "/tmp/uv");
    ASSERT_TRUE(CloseFrame());

    EXPECT_EQ(Profile().GetInt("Settings", "FirstRun", 0), 2);
    // Viewport (0, 1) is index 1 and (1, 0) is index 2. The view mode lands under "Projection" and
    // the shading mode under "ViewMode".
    EXPECT_EQ(Profile().GetInt("Settings", "Viewport1Projection", -1), 8);
    EXPECT_EQ(Profile().GetInt("Settings", "Viewport2ViewMode", -1), 3);
    EXPECT_EQ(Profile().GetInt("Settings", "Viewport2WireOverlay", -1), 1);
    EXPECT_EQ(Profile().GetInt("Settings", "Viewport0Backfaces", -1), 1);
    EXPECT_EQ(Profile().GetInt("Settings", "Viewport3RAS", -1), 1);
    EXPECT_EQ(Profile().GetInt("Settings", "SnapToGrid", -1), 1);
    EXPECT_EQ(Profile().GetString("Settings", "SnapToGridValue", ""), "2.500000");
    EXPECT_EQ(Profile().GetString("Settings", "DirImport", ""), "/tmp/imports");
    // These folders were never set in this test, yet the close writes a key for each.
    for (const char* key : {"DirBgImage", "DirExport", "DirOpenSave", "DirTexture"})
        EXPECT_TRUE(Profile().HasKey("Settings", key)) << key;
    EXPECT_FALSE(Profile().GetString("BarState", "Perspective", "").empty());

    StopProgram();
    StartProgram(false);
    EXPECT_EQ(frame->GetViewport(0, 1)->GetViewMode(), 8);
    // Mode 8 is restored with pitch 0, whatever pitch it had.
    EXPECT_FLOAT_EQ(frame->GetViewport(0, 1)->pitch, 0.0f);  // a 3D Look view comes back level
    EXPECT_EQ(frame->GetViewport(1, 0)->GetShadingMode(), 3);
    EXPECT_TRUE(frame->GetViewport(1, 0)->wireOverlay);
    EXPECT_TRUE(frame->GetViewport(0, 0)->drawBackfaces);
    EXPECT_TRUE(frame->GetViewport(1, 1)->rotateAroundSelection);
    EXPECT_TRUE(frame->IsSnapToGrid());
    EXPECT_FLOAT_EQ(frame->GetSnapStep(), 2.5f);
    // DirSaveUV is checked only through the host after the restart, not as a profile key.
    EXPECT_EQ(host->GetRememberedFolder("DirImport"), "/tmp/imports");
    EXPECT_EQ(host->GetRememberedFolder("DirSaveUV"), "/tmp/uv");
}

// Bad values are written straight into the profile while no program runs. The next start must
// bring each into range.
TEST_F(MainFrameFirstRun, OutOfRangeProfileValuesAreClamped) {
    StopProgram();
    // A fresh scripted host gives access to the profile file without a frame.
    host = std::make_unique<CScriptedWxHost>();
    CProfile& profile = host->Profile();
    profile.WriteInt("Settings", "FirstRun", 2);
    profile.WriteInt("Settings", "Viewport0Projection", 42);
    profile.WriteInt("Settings", "Viewport1Projection", -3);
    profile.WriteInt("Settings", "Viewport2ViewMode", 99);
    profile.WriteString("Settings", "SnapToGridValue", "0.000000");
    // Flush, then destroy the host, so the values are on disk before StartProgram reads them.
    profile.Flush();
    host.reset();
    StartProgram(false);
    // The results put the ends of the ranges in view: 42 becomes view mode 8, -3 becomes 0,
    // shading 99 becomes 3, and a zero snap step becomes 1.0.
    EXPECT_EQ(frame->GetViewport(0, 0)->GetViewMode(), 8);
    EXPECT_EQ(frame->GetViewport(0, 1)->GetViewMode(), 0);
    EXPECT_EQ(frame->GetViewport(1, 0)->GetShadingMode(), 3);
    EXPECT_FLOAT_EQ(frame->GetSnapStep(), 1.0f);
}

// --- tools --------------------------------------------------------------------

using MainFrameTools = ShellFixture;

// The same command switches a tool on, then off. The button's checked state follows only after an
// update-UI pass over the panel.
TEST_F(MainFrameTools, ButtonsSwitchToolsShowTheirDialogsAndCheckThemselves) {
    CToolsPanel* panel = frame->GetToolsPanel();
    auto* box = dynamic_cast<wxToggleButton*>(panel->GetButton(ID_TOOL_BOX));
    ASSERT_NE(box, nullptr);
    frame->RunCommand(ID_TOOL_BOX);
    // Update-UI events are what set the toggle button's value and enabled state, so they are sent
    // before those are read.
    panel->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_EQ(frame->GetCurrentTool(), Tool(TOOL_BOX));
    EXPECT_TRUE(frame->GetToolDialog(TOOL_BOX)->IsShown());
    EXPECT_TRUE(box->GetValue());
    EXPECT_TRUE(box->IsEnabled());
    // log records the calls the tools receive. Choosing Box yields exactly one Activate.
    EXPECT_EQ(log, (std::vector<std::string>{"CToolBox.Activate"}));

    // Running the current tool's command again leaves no tool chosen, hides its panel and hides
    // the counters.
    frame->RunCommand(ID_TOOL_BOX);
    panel->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_EQ(frame->GetCurrentTool(), nullptr);
    EXPECT_FALSE(frame->GetToolDialog(TOOL_BOX)->IsShown());
    EXPECT_FALSE(box->GetValue());
    EXPECT_FALSE(panel->AreCountersShown());
}

// A tool's panel is built when the tool is first chosen, not at start-up,
// and takes its fixed place among the panels built before it.
TEST_F(MainFrameTools, ToolPanelsAreBuiltWhenFirstShownInTheirFixedOrder) {
    // No tool panel exists before any tool is chosen.
    wxWindow* area = frame->GetToolsPanel()->DialogArea();
    EXPECT_EQ(area->GetChildren().GetCount(), 0u);
    frame->RunCommand(ID_TOOL_BOX);
    frame->RunCommand(ID_TOOL_MOVE);
    frame->RunCommand(ID_TOOL_TORUS);
    // Choosing Box again builds nothing new: three children remain.
    frame->RunCommand(ID_TOOL_BOX);
    ASSERT_EQ(area->GetChildren().GetCount(), 3u);
    wxSizer* sizer = area->GetSizer();
    ASSERT_EQ(sizer->GetItemCount(), 3u);
    // Sizer order is Move, Box, Torus while build order was Box, Move, Torus. Each panel is
    // inserted at its fixed place, not appended.
    EXPECT_EQ(sizer->GetItem(size_t{0})->GetWindow(), frame->GetToolDialog(TOOL_MOVE));
    EXPECT_EQ(sizer->GetItem(size_t{1})->GetWindow(), frame->GetToolDialog(TOOL_BOX));
    EXPECT_EQ(sizer->GetItem(size_t{2})->GetWindow(), frame->GetToolDialog(TOOL_TORUS));
    EXPECT_TRUE(frame->GetToolDialog(TOOL_BOX)->IsShown());
    EXPECT_FALSE(frame->GetToolDialog(TOOL_MOVE)->IsShown());
    EXPECT_FALSE(frame->GetToolDialog(TOOL_TORUS)->IsShown());
    EXPECT_EQ(area->GetChildren().GetCount(), 3u);
}

// Undo and redo each send Cancel then Activate to the current tool, so it drops any work in
// progress and restarts on the restored state.
TEST_F(MainFrameTools, UndoAndRedoCancelThenActivateTheCurrentTool) {
    doc->SaveState("Move");
    frame->RunCommand(ID_TOOL_MOVE);
    // Clearing the log after choosing Move leaves only the calls caused by undo and redo.
    log.clear();
    frame->RunCommand(ID_EDIT_UNDO);
    frame->RunCommand(ID_EDIT_REDO);
    EXPECT_EQ(log, (std::vector<std::string>{"CToolMove.Cancel", "CToolMove.Activate", "CToolMove.Cancel",
                                             "CToolMove.Activate"}));
}

// The counters show only while the tool's preview has vertices. Triangles alone are not enough.
TEST_F(MainFrameTools, CountersShowThePreviewOnlyWhenItHasVertices) {
    Tool(TOOL_BOX)->previewVertices = 8;
    Tool(TOOL_BOX)->previewTriangles = 12;
    frame->RunCommand(ID_TOOL_BOX);
    EXPECT_TRUE(frame->GetToolsPanel()->AreCountersShown());
    EXPECT_EQ(frame->GetToolsPanel()->GetCounterText(CToolsPanel::ID_VERTEX_COUNTER), "Vertices: 8");
    EXPECT_EQ(frame->GetToolsPanel()->GetCounterText(CToolsPanel::ID_TRIANGLE_COUNTER), "Triangles: 12");
    // With vertices at 0 but triangles still 12, an explicit UpdateToolCounts hides the counters.
    Tool(TOOL_BOX)->previewVertices = 0;
    frame->UpdateToolCounts();
    EXPECT_FALSE(frame->GetToolsPanel()->AreCountersShown());
}

// With no background image in the document, the command's update reports it disabled.
TEST_F(MainFrameTools, BackgroundImageCommandIsGreyedWithoutABackground) {
    SCommandUI ui;
    frame->UpdateCommandUI(ID_EDIT_BACKGROUND_IMAGE, ui);
    EXPECT_FALSE(ui.enabled);
}

// This fixture starts the program itself in SetUp with its own arguments instead of running
// ShellFixture::SetUp.
class MainFrameWithoutTools : public ShellFixture {
protected:
    void SetUp() override { StartProgram(true, false); }
};

TEST_F(MainFrameWithoutTools, EveryToolIsBuiltSoEveryButtonIsEnabledAndChoosesItsTool) {
    CToolsPanel* panel = frame->GetToolsPanel();
    panel->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    // Each listed button must be enabled after the update pass, and Doors must become the current
    // tool when its command runs.
    for (int command : {ID_TOOL_SELECT_VERTEX, ID_TOOL_MOVE, ID_TOOL_ROTATE, ID_TOOL_SCALE, ID_TOOL_NODES,
                        ID_TOOL_FENCES, ID_TOOL_SKELETON, ID_TOOL_DOORS})
        EXPECT_TRUE(panel->GetButton(command)->IsEnabled()) << command;
    frame->RunCommand(ID_TOOL_DOORS);
    EXPECT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_DOORS));
}

// The plugin commands end at PLUGIN_COMMAND_COUNT. One more AddPlugin fails and adds nothing,
// leaving 300 plugins numbered ID_PLUGIN_FIRST through ID_PLUGIN_LAST.
TEST_F(MainFrameTools, PluginCommandsStopAtThreeHundred) {
    msPluginInfo info;
    info.title = "Some Format";
    info.type = 1;
    for (int i = 0; i < PLUGIN_COMMAND_COUNT; ++i) ASSERT_TRUE(frame->AddPlugin(info)) << i;
    EXPECT_FALSE(frame->AddPlugin(info));
    ASSERT_EQ(frame->GetPlugins().size(), 300u);
    EXPECT_EQ(frame->GetPlugins().front()->command, ID_PLUGIN_FIRST);
    EXPECT_EQ(frame->GetPlugins().back()->command, ID_PLUGIN_LAST);
}

// --- status bar and counts --------------------------------------------------------

using MainFrameStatus = ShellFixture;

// Status panes by index: 0 "Ready", 2 tool text, 3 cursor coordinates, 4 snap, 5 active view's
// name.
TEST_F(MainFrameStatus, PanesShowReadySnapCursorAndViewMode) {
    EXPECT_EQ(frame->GetPaneText(0), "Ready");
    EXPECT_EQ(frame->GetPaneText(4), "Snap: NO");
    frame->RunCommand(ID_SNAP_TO_GRID);
    EXPECT_EQ(frame->GetPaneText(4), "Snap: 1.000");
    frame->RunCommand(ID_SNAP_NONE);
    EXPECT_EQ(frame->GetPaneText(4), "Snap: NO");
    // "No Snap" only turns snapping off. The step 1.000 comes back when snapping is switched on
    // again.
    frame->RunCommand(ID_SNAP_TO_GRID);  // the step survived "No Snap"
    EXPECT_EQ(frame->GetPaneText(4), "Snap: 1.000");

    frame->SetActiveView(frame->GetViewport(1, 0));
    // The panes are refreshed explicitly after each change of the active view before they are
    // read.
    frame->OnUpdateStatusPanes();
    EXPECT_EQ(frame->GetPaneText(5), "Top");
    EXPECT_EQ(frame->GetPaneText(3), "X: 0.000 Y: 0.000 Z: 0.000");
    frame->SetActiveView(frame->GetViewport(1, 1));
    frame->OnUpdateStatusPanes();
    EXPECT_EQ(frame->GetPaneText(5), "3D Rotate");

    // CTool::SetStatusText is static and writes pane 2 of the frame.
    CTool::SetStatusText("Radius: 2.5");
    EXPECT_EQ(frame->GetPaneText(2), "Radius: 2.5");
}

// With two steps the snap menu holds "No Snap" and one item per step. Choosing a step checks only
// its item.
TEST_F(MainFrameStatus, SnapMenuChecksTheStepThatEqualsAValue) {
    g_settings.SetInt(GRID_SNAP_COUNT, 2);
    g_settings.SetFloat(GRID_SNAP_0, 0.1f);
    g_settings.SetFloat(GRID_SNAP_1, 2.5f);
    std::unique_ptr<wxMenu> menu(CToolBarEx::BuildSnapMenu());
    // GRID_SNAP_COUNT 2 gives 3 items, "No Snap" first, then each value with its short label.
    ASSERT_EQ(menu->GetMenuItemCount(), 3u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "No Snap");
    EXPECT_EQ(menu->FindItemByPosition(1)->GetItemLabelText(), "0.1");
    EXPECT_EQ(menu->FindItemByPosition(2)->GetItemLabelText(), "2.5");

    frame->RunCommand(ID_SNAP_VALUE_0 + 1);
    SCommandUI none, first, second;
    frame->UpdateCommandUI(ID_SNAP_NONE, none);
    frame->UpdateCommandUI(ID_SNAP_VALUE_0, first);
    frame->UpdateCommandUI(ID_SNAP_VALUE_0 + 1, second);
    EXPECT_FALSE(none.checked);
    EXPECT_FALSE(first.checked);
    EXPECT_TRUE(second.checked);
    EXPECT_EQ(frame->GetPaneText(4), "Snap: 2.500");

    // A count of 0 leaves only "No Snap".
    g_settings.SetInt(GRID_SNAP_COUNT, 0);
    menu.reset(CToolBarEx::BuildSnapMenu());
    EXPECT_EQ(menu->GetMenuItemCount(), 1u);
}

// ShowSnapMenuAt returns false at the middle of other buttons and beyond the snap button. Snapping
// stays off.
TEST_F(MainFrameStatus, RightClicksAwayFromTheSnapButtonOpenNoMenu) {
    CToolBarEx* toolBar = frame->GetMainToolBar();
    ASSERT_NE(toolBar, nullptr);
    const wxRect snap = toolBar->GetToolRect(CommandToWxId(ID_SNAP_TO_GRID));
    ASSERT_FALSE(snap.IsEmpty());
    // Other buttons and the empty end of the bar: no menu, nothing changes.
    for (int command : {ID_FILE_NEW, ID_VIEW_GROUPS_PANEL, ID_MIRROR_HORIZONTAL, ID_VIEW_ANIMATION_EDITOR}) {
        const wxRect rect = toolBar->GetToolRect(CommandToWxId(command));
        ASSERT_FALSE(rect.IsEmpty()) << command;
        EXPECT_FALSE(toolBar->ShowSnapMenuAt(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2))) << command;
    }
    // A point 2 pixels right of and 40 below the snap button, outside every tool.
    EXPECT_FALSE(toolBar->ShowSnapMenuAt(wxPoint(snap.GetRight() + 2, snap.GetBottom() + 40)));
    EXPECT_FALSE(frame->IsSnapToGrid());
}

// The progress gauge fills status field 1. Its range and value go beyond 16 bits.
TEST_F(MainFrameStatus, ProgressBarCoversPaneOneAndCountsSteps) {
    // Resizing lays out the status bar, so the field rectangle and the gauge can be compared.
    frame->SetSize(1280, 900);
    Pump();
    wxRect field;
    ASSERT_TRUE(frame->GetStatusBar()->GetFieldRect(1, field));
    EXPECT_EQ(frame->GetProgress()->GetRect(), field);
    // 70000 steps exceed 65535. Half of them, 35000, must read back exactly, and the reset returns
    // the value to 0.
    Host().ProgressBegin(70000);  // more than 16 bits of steps still fill the bar once
    for (int i = 0; i < 35000; ++i) Host().ProgressStep();
    EXPECT_EQ(frame->GetProgress()->GetRange(), 70000);
    EXPECT_EQ(frame->GetProgress()->GetValue(), 35000);
    Host().ProgressReset();
    EXPECT_EQ(frame->GetProgress()->GetValue(), 0);
}

// Statistics kind 3 writes each count as a pair, "0/0", where the default shows a single number.
TEST_F(MainFrameStatus, ModelCountsFollowTheStatisticsKind) {
    frame->UpdateModelCounts();
    EXPECT_EQ(frame->GetMainToolBar()->GetModelCountText(), "Vertices: 0   Triangles: 0");
    g_settings.SetInt(MODEL_STATS_TYPE, 3);
    frame->UpdateModelCounts();
    EXPECT_EQ(frame->GetMainToolBar()->GetModelCountText(), "Vertices: 0/0   Triangles: 0/0");
}

// Each panel command flips its panel's visibility, and the update UI reports the new state as
// checked. Running the command a second time restores the state the panel had before.
TEST_F(MainFrameStatus, PanelTogglesShowAndHideThePanels) {
    for (int command : {ID_VIEW_GROUPS_PANEL, ID_VIEW_SMOOTHING_GROUPS_PANEL, ID_VIEW_MATERIALS_PANEL,
                        ID_VIEW_TOOLS_PANEL}) {
        bool before = frame->IsPanelShown(command);
        frame->RunCommand(command);
        EXPECT_NE(frame->IsPanelShown(command), before) << command;
        SCommandUI ui;
        frame->UpdateCommandUI(command, ui);
        EXPECT_EQ(ui.checked, !before);
        frame->RunCommand(command);
        EXPECT_EQ(frame->IsPanelShown(command), before) << command;
    }
}

}  // namespace
