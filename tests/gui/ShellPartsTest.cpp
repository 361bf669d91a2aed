// The parts of the shell that work without the frame: the splitter's
// proportional layout, the fit zoom, profile floats, the command-number
// map and the rename dialog.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "app/CommandMap.h"
#include "app/DialogRename.h"
#include "app/SplitterLayout.h"
#include "app/ZelkApp.h"
#include "platform/RecordingHostServices.h"
#include "resources/CommandIds.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"

namespace {

// IdealSizes splits the total by the fraction alone, with no bar taken off: 400 × 0.25 gives 100
// to the first pane, and the remaining 300 goes to the second.
TEST(SplitterLayout, IdealSizesFollowTheFraction) {
    int first = 0, second = 0;
    CSplitterLayout::IdealSizes(400, 0.25f, first, second);
    EXPECT_EQ(first, 100);
    EXPECT_EQ(second, 300);
}

// At 400 wide, the column fraction 0.25 gives column 0 100 pixels, and column 1 gets 400 − 100 − 5
// = 295. A 0 × 0 size must leave the stored fraction as it was, so that 800 pixels give column 0
// another 200.
TEST(SplitterLayout, ProportionsSurviveResizingAndAZeroSize) {
    CSplitterLayout layout;
    layout.columnFraction = 0.25f;
    layout.ApplyLayout(400, 300);
    EXPECT_EQ(layout.PaneRect(0, 0).width, 100);
    EXPECT_EQ(layout.PaneRect(0, 1).width, 295);  // the bar takes its 5 pixels from column 1
    layout.ApplyLayout(0, 0);                    // minimized
    layout.ReadFractions();                      // no division by the zero size
    EXPECT_FLOAT_EQ(layout.columnFraction, 0.25f);
    layout.ApplyLayout(800, 600);
    EXPECT_EQ(layout.PaneRect(0, 0).width, 200);
}

// Dragging the column bar to 960 of 1000 leaves column 1 less than the 5 % (50 pixels) the snap
// keeps, so the fraction reads as 1.0 rather than 0.96. The row bar at 300 of 800 reads back as
// plainly 300 / 800 = 0.375.
TEST(SplitterLayout, ABarDraggedCloseToTheEdgeGivesTheWholeWidth) {
    CSplitterLayout layout;
    layout.ApplyLayout(1000, 800);
    layout.DragColumnTo(960);  // leaves less than 5 % to column 1
    layout.ReadFractions();
    EXPECT_FLOAT_EQ(layout.columnFraction, 1.0f);
    layout.DragRowTo(300);
    layout.ReadFractions();
    EXPECT_FLOAT_EQ(layout.rowFraction, 0.375f);
}

// Dragging the column to 300 of 1000 gives a fraction of 0.3, and the row keeps its default 0.5.
// Maximizing pane (1, 1) sets both fractions to 0 and the bar to 1, so that pane gets all 1000 ×
// 800. A second MaximizePane on the same pane toggles back to 0.3, 0.5 and a 5-pixel bar.
// ResetLayout does nothing until that restore.
TEST(SplitterLayout, MaximizingBottomRightAndRestoringBringsBackTheProportions) {
    CSplitterLayout layout;
    layout.ApplyLayout(1000, 800);
    layout.DragColumnTo(300);
    layout.ReadFractions();
    layout.MaximizePane(1, 1);
    EXPECT_TRUE(layout.IsMaximized());
    EXPECT_FLOAT_EQ(layout.columnFraction, 0.0f);
    EXPECT_FLOAT_EQ(layout.rowFraction, 0.0f);
    EXPECT_EQ(layout.barSize, 1);
    SSplitterRect pane = layout.PaneRect(1, 1);
    EXPECT_EQ(pane.width, 1000);
    EXPECT_EQ(pane.height, 800);
    EXPECT_TRUE(layout.PaneRect(0, 0).IsEmpty());
    layout.ResetLayout();  // ignored while maximized
    EXPECT_TRUE(layout.maximized);
    layout.MaximizePane(1, 1);
    EXPECT_FALSE(layout.IsMaximized());
    EXPECT_FLOAT_EQ(layout.columnFraction, 0.3f);
    EXPECT_FLOAT_EQ(layout.rowFraction, 0.5f);
    EXPECT_EQ(layout.barSize, 5);
    layout.ResetLayout();
    EXPECT_FLOAT_EQ(layout.columnFraction, 0.5f);
}

// Pane (0, 0) takes the whole 640 × 480, and pane (1, 1) and the column bar come out empty.
TEST(SplitterLayout, MaximizingTopLeftGivesItEverything) {
    CSplitterLayout layout;
    layout.ApplyLayout(640, 480);
    layout.MaximizePane(0, 0);
    EXPECT_EQ(layout.PaneRect(0, 0).width, 640);
    EXPECT_EQ(layout.PaneRect(0, 0).height, 480);
    EXPECT_TRUE(layout.PaneRect(1, 1).IsEmpty());
    EXPECT_TRUE(layout.ColumnBarRect().IsEmpty());
}

// The model box extents, the viewport size in pixels, and the zoom ComputeFitZoom should give for
// them.
struct SFitCase {
    float dx, dy;
    int width, height;
    float expected;
};

// In the non-zero cases the expected zoom is 0.9 × viewport / extent on the deciding side: 400 /
// 100 = 4 gives 3.6, 400 / 200 = 2 gives 1.8, and 400 / 0.005 gives 72000. A box of 0.0005 returns
// the current zoom of 5, and 10000 clamps to 0.5.
TEST(FitZoom, FitsTheLongerSideAndNeverDividesByZero) {
    const SFitCase cases[] = {
        {100.0f, 10.0f, 400, 400, 0.9f * 4.0f},     // wide box: the width decides
        {10.0f, 200.0f, 400, 400, 0.9f * 2.0f},     // tall box: the height decides
        {0.0f, 0.005f, 400, 400, 0.9f * 80000.0f},  // near-square tie with a zero width: the height decides
        {0.0005f, 0.0005f, 400, 300, 5.0f},         // a point: the zoom stays
        {10000.0f, 10000.0f, 400, 300, 0.5f},       // a huge box: never below 0.5
    };
    for (const SFitCase& c : cases) {
        // The last argument, 5.0, is the zoom returned unchanged for a point-sized box.
        float zoom = COpenGLView::ComputeFitZoom(c.dx, c.dy, c.width, c.height, 5.0f);
        // The tolerance is relative (1e-4 of the expected value), because the expected zooms range
        // from 0.5 to 72000.
        EXPECT_NEAR(zoom, c.expected, c.expected * 1e-4f) << c.dx << " x " << c.dy;
        EXPECT_TRUE(std::isfinite(zoom));
    }
}

// Text that does not parse reads as 0, not as the default; only a missing key gives the default.
// Writes use six decimals, so 5 is stored as "5.000000" and 0.0000004 rounds to "0.000000", which
// reads back as 0.
TEST(ProfileFloat, ReadsTextWritesSixDecimalsAndFallsBack) {
    CScopedRecordingHost host;
    host->profile.WriteString("Settings", "Bad", "abc");
    EXPECT_FLOAT_EQ(GetProfileFloat("Settings", "Bad", 3.0f), 0.0f);
    EXPECT_FLOAT_EQ(GetProfileFloat("Settings", "Missing", 3.5f), 3.5f);
    WriteProfileFloat("Settings", "Five", 5.0f);
    EXPECT_EQ(host->profile.GetString("Settings", "Five", ""), "5.000000");
    WriteProfileFloat("Settings", "Tiny", 0.0000004f);
    EXPECT_FLOAT_EQ(GetProfileFloat("Settings", "Tiny", 1.0f), 0.0f);
}

// MarkRunStarted returns whether the run before left Crashed set. A fresh profile returns false
// and writes FirstRun 1 and Crashed 1. A second start without MarkRunEnded therefore returns true,
// and MarkRunEnded clears Crashed to 0. A FirstRun of 2 is left untouched.
TEST(RunMarks, FirstRunAndCrashedFollowTheRuns) {
    CScopedRecordingHost host;
    EXPECT_FALSE(MarkRunStarted());
    EXPECT_EQ(host->profile.GetInt("Settings", "FirstRun", 0), 1);
    EXPECT_EQ(host->profile.GetInt("Settings", "Crashed", 0), 1);
    EXPECT_TRUE(MarkRunStarted());  // the run before did not end normally
    MarkRunEnded();
    EXPECT_EQ(host->profile.GetInt("Settings", "Crashed", 1), 0);
    host->profile.WriteInt("Settings", "FirstRun", 2);
    EXPECT_FALSE(MarkRunStarted());
    EXPECT_EQ(host->profile.GetInt("Settings", "FirstRun", 0), 2);
}

TEST(CommandMap, EveryProgramNumberGetsAUsableIdBothWays) {
    // 165 is a plain number beside the named commands. Each one must map into 6000 … 0x7FFE, give
    // the same id when asked twice, and map back to itself.
    for (int command : {int(ID_FILE_NEW), int(ID_APP_ABOUT), int(ID_PLUGIN_LAST), int(ID_TOOL_BOX), 165}) {
        int id = CommandToWxId(command);
        EXPECT_GT(id, 5999) << command;  // clear of the toolkit's own ids
        EXPECT_LT(id, 0x7FFF) << command;
        EXPECT_EQ(CommandToWxId(command), id);
        EXPECT_EQ(WxIdToCommand(id), command);
    }
    // A toolkit id that no command was mapped to gives 0.
    EXPECT_EQ(WxIdToCommand(wxID_OK), 0);
}

// Runs the dialog; once it is up, types a name (or not) and presses a button.
int RunRenameDialog(CDialogRename& dialog, const wxString* typed, int button) {
    // CallAfter runs the lambda only once ShowModal's event loop is turning. The button event is
    // sent through the button's own handler, as a click would be, and ShowModal returns the
    // pressed button's id.
    dialog.CallAfter([&dialog, typed, button] {
        if (typed != nullptr) dialog.GetEdit()->SetValue(*typed);
        wxCommandEvent press(wxEVT_BUTTON, button);
        press.SetEventObject(dialog.FindWindow(button));
        dialog.FindWindow(button)->GetEventHandler()->ProcessEvent(press);
    });
    return dialog.ShowModal();
}

TEST(DialogRename, OkTakesTheTypedNameEvenWhenEmpty) {
    CDialogRename dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Rename");
    dialog.SetText("Group 1");
    dialog.SetCaption("Rename Group");
    wxString empty;
    // An empty name is taken with OK, and the caption set before showing becomes the title.
    EXPECT_EQ(RunRenameDialog(dialog, &empty, wxID_OK), wxID_OK);
    EXPECT_EQ(dialog.GetText(), "");
    EXPECT_EQ(dialog.GetTitle(), "Rename Group");
}

TEST(DialogRename, CancelKeepsTheCallersText) {
    CDialogRename dialog(nullptr);
    dialog.SetText("Group 1");
    wxString typed = "Wheel";
    EXPECT_EQ(RunRenameDialog(dialog, &typed, wxID_CANCEL), wxID_CANCEL);
    // Cancel must not write the typed "Wheel" back; GetText keeps what SetText gave.
    EXPECT_EQ(dialog.GetText(), "Group 1");
}

}  // namespace
