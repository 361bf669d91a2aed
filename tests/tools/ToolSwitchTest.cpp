// The rules by which the tools-panel buttons and the Mirror commands choose
// and leave tools: which hooks run, in which order, and what shows checked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resources/CommandIds.h"
#include "tools/ToolSwitch.h"
#include "tools/ToolTable.h"
#include "RecordingTool.h"

namespace {

// Fixture whose CToolSwitch hooks all report back here. Dialog show and hide go into the same log
// the recording tools write to, as "<Name>.Show" and "<Name>.Hide", so one vector holds the full
// order of hook calls and tool calls. Redraws and counter refreshes are only counted, and the mode
// hooks read and write the recording tool's mode field.
struct ToolSwitchFixture : testing::Test {
    // One ordered trace shared by the hooks and every recording tool; the table test clears it
    // after the "before" presses, so only the effects of the pressed commands are compared.
    std::vector<std::string> log;
    // Pushed in slot order, so a slot's EToolSlot value is also its index here, which Tool()
    // relies on.
    std::vector<std::unique_ptr<CRecordingTool>> tools;
    std::unique_ptr<CToolSwitch> toolSwitch;
    int redraws = 0;
    int countUpdates = 0;

    void SetUp() override {
        CToolSwitch::SHooks hooks;
        hooks.showDialog = [this](CTool& tool, bool show) {
            log.push_back(static_cast<CRecordingTool&>(tool).Name() + (show ? ".Show" : ".Hide"));
        };
        hooks.redrawViews = [this] { ++redraws; };
        hooks.updateToolCounts = [this] { ++countUpdates; };
        // The select-mode and mirror-mode hooks both use the same mode field; this is harmless
        // only because TOOL_SELECT and TOOL_MIRROR are different recording tools.
        hooks.getSelectMode = [](const CTool& tool) { return static_cast<const CRecordingTool&>(tool).mode; };
        hooks.setSelectMode = [](CTool& tool, int mode) { static_cast<CRecordingTool&>(tool).mode = mode; };
        hooks.getMirrorMode = [](const CTool& tool) { return static_cast<const CRecordingTool&>(tool).mode; };
        hooks.setMirrorMode = [](CTool& tool, int command) { static_cast<CRecordingTool&>(tool).mode = command; };
        toolSwitch = std::make_unique<CToolSwitch>(hooks);
        // Fills every slot from 0 to TOOL_COUNT - 1, naming each tool by the table's class name so
        // log entries read like "CToolBox.Show"; ToolsThatDoNotExistCannotBeChosen later empties
        // one slot on purpose.
        for (int slot = 0; slot < TOOL_COUNT; ++slot) {
            auto info = ToolSlotInfo(static_cast<EToolSlot>(slot));
            tools.push_back(std::make_unique<CRecordingTool>(info.className, log, info.dialogTemplate));
            toolSwitch->SetTool(static_cast<EToolSlot>(slot), tools.back().get());
        }
        // Gives the mirror tool a known starting mode, because the mirror rows depend on whether
        // the pressed mirror command matches the tool's current mode.
        tools[TOOL_MIRROR]->mode = ID_MIRROR_VERTICAL;
    }

    CRecordingTool* Tool(EToolSlot slot) { return tools[slot].get(); }
    // Sends each command through OnToolSelect in order, like successive button presses.
    void Press(std::initializer_list<int> commands) {
        for (int command : commands) toolSwitch->OnToolSelect(command);
    }
};

// One table row: the commands that set up the starting state, the commands under test, the exact
// log they must produce, and the class name of the tool left current.
struct SSwitchCase {
    const char* name;
    std::vector<int> before;  // pressed first; the log is cleared after them
    std::vector<int> pressed;
    std::vector<std::string> expectedLog;
    const char* expectedCurrent;  // class name, or "" for no tool
};

class ToolSwitchTable : public ToolSwitchFixture, public testing::WithParamInterface<SSwitchCase> {};

TEST_P(ToolSwitchTable, RunsHooksInOrderAndLeavesTheRightToolCurrent) {
    const SSwitchCase& c = GetParam();
    // The setup presses also log, so the log is cleared only after all of them have run.
    for (int command : c.before) toolSwitch->OnToolSelect(command);
    log.clear();
    for (int command : c.pressed) toolSwitch->OnToolSelect(command);
    EXPECT_EQ(log, c.expectedLog);
    CTool* current = toolSwitch->GetCurrentTool();
    // A null current tool becomes an empty string, so rows expecting no tool compare against "".
    EXPECT_EQ(current ? static_cast<CRecordingTool*>(current)->Name() : std::string(), c.expectedCurrent);
}

// In BoxToMove, the old tool's Hide and Cancel come before the new tool's Show and Activate.
// Mirror rows never show a dialog on entry, and each Activate follows a Cancel. The same mirror
// command again logs Hide and Cancel twice and leaves nothing current, while another mirror
// command logs Hide and Cancel, then Cancel and Activate. In the last row, 1070 and ID_TOOL_VERT
// both leave the log and the tool unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolSwitchTable,
    testing::Values(
        SSwitchCase{"FromNothingToBox", {}, {ID_TOOL_BOX}, {"CToolBox.Show", "CToolBox.Activate"}, "CToolBox"},
        SSwitchCase{"BoxToMove", {ID_TOOL_BOX}, {ID_TOOL_MOVE},
                    {"CToolBox.Hide", "CToolBox.Cancel", "CToolMove.Show", "CToolMove.Activate"}, "CToolMove"},
        SSwitchCase{"SameButtonTwiceLeavesNoTool", {ID_TOOL_BOX}, {ID_TOOL_BOX},
                    {"CToolBox.Hide", "CToolBox.Cancel"}, ""},
        SSwitchCase{"DoorsButtonWorksLikeTheOthers", {}, {ID_TOOL_DOORS, ID_TOOL_DOORS},
                    {"CToolDoors.Show", "CToolDoors.Activate", "CToolDoors.Hide", "CToolDoors.Cancel"}, ""},
        SSwitchCase{"SelectModeChangeKeepsTheToolWithoutHooks", {ID_TOOL_SELECT_VERTEX}, {ID_TOOL_SELECT_TRIANGLE},
                    {}, "CToolSelect"},
        SSwitchCase{"SameSelectModeAgainLeavesNoTool", {ID_TOOL_SELECT_VERTEX, ID_TOOL_SELECT_TRIANGLE},
                    {ID_TOOL_SELECT_TRIANGLE}, {"CToolSelect.Hide", "CToolSelect.Cancel"}, ""},
        SSwitchCase{"MirrorFromNothing", {}, {ID_MIRROR_VERTICAL},
                    {"CToolMirror.Cancel", "CToolMirror.Activate"}, "CToolMirror"},
        SSwitchCase{"MirrorSameModeTwiceCancelsTwice", {ID_MIRROR_VERTICAL}, {ID_MIRROR_VERTICAL},
                    {"CToolMirror.Hide", "CToolMirror.Cancel", "CToolMirror.Hide", "CToolMirror.Cancel"}, ""},
        SSwitchCase{"MirrorOtherModeReactivates", {ID_MIRROR_VERTICAL}, {ID_MIRROR_HORIZONTAL},
                    {"CToolMirror.Hide", "CToolMirror.Cancel", "CToolMirror.Cancel", "CToolMirror.Activate"},
                    "CToolMirror"},
        SSwitchCase{"MirrorFromAnotherTool", {ID_TOOL_BOX}, {ID_MIRROR_CLONE_VERTICAL},
                    {"CToolBox.Hide", "CToolBox.Cancel", "CToolMirror.Cancel", "CToolMirror.Activate"},
                    "CToolMirror"},
        SSwitchCase{"LeavingMirrorForAnotherTool", {ID_MIRROR_VERTICAL}, {ID_TOOL_MOVE},
                    {"CToolMirror.Hide", "CToolMirror.Cancel", "CToolMove.Show", "CToolMove.Activate"}, "CToolMove"},
        SSwitchCase{"BackgroundImageCommand", {}, {ID_EDIT_BACKGROUND_IMAGE},
                    {"CToolEditBGImage.Show", "CToolEditBGImage.Activate"}, "CToolEditBGImage"},
        SSwitchCase{"NumberNamingNoToolChangesNothing", {ID_TOOL_BOX}, {1070, ID_TOOL_VERT}, {}, "CToolBox"}),
    [](const testing::TestParamInfo<SSwitchCase>& info) { return std::string(info.param.name); });

// Pressing triangle a second time turns the select tool off, yet setSelectMode has still run: the
// mode field holds 1, the value expected from that last press.
TEST_F(ToolSwitchFixture, SelectModeIsSetEvenWhenTheSameModeTurnsTheToolOff) {
    Press({ID_TOOL_SELECT_VERTEX, ID_TOOL_SELECT_TRIANGLE, ID_TOOL_SELECT_TRIANGLE});
    EXPECT_EQ(toolSwitch->GetCurrentTool(), nullptr);
    EXPECT_EQ(Tool(TOOL_SELECT)->mode, 1);
}

// IsChecked needs both the current tool and, for select and mirror, the matching mode: after the
// mirror press the polygon command is no longer checked, and an unchosen mirror mode never is.
TEST_F(ToolSwitchFixture, CheckStatesFollowTheCurrentToolAndItsMode) {
    Press({ID_TOOL_SELECT_POLYGON});
    EXPECT_TRUE(toolSwitch->IsChecked(ID_TOOL_SELECT_POLYGON));
    EXPECT_FALSE(toolSwitch->IsChecked(ID_TOOL_SELECT_VERTEX));
    EXPECT_FALSE(toolSwitch->IsChecked(ID_TOOL_BOX));
    Press({ID_MIRROR_CLONE_HORIZONTAL});
    EXPECT_TRUE(toolSwitch->IsChecked(ID_MIRROR_CLONE_HORIZONTAL));
    EXPECT_FALSE(toolSwitch->IsChecked(ID_MIRROR_VERTICAL));
    EXPECT_FALSE(toolSwitch->IsChecked(ID_TOOL_SELECT_POLYGON));
    // Tools with a single command simply show that command checked once they are current.
    for (int command : {ID_TOOL_MOVE, ID_TOOL_DOORS, ID_EDIT_BACKGROUND_IMAGE}) {
        Press({command});
        EXPECT_TRUE(toolSwitch->IsChecked(command)) << command;
    }
}

// Each press refreshes the counters, which gives three updates, but only a change of tool redraws:
// box redraws, the switch from box to select redraws, and vertex to triangle only changes the
// mode, so the redraw count stays at 2.
TEST_F(ToolSwitchFixture, EverySwitchRefreshesTheCountersAndRedrawsOnlyOnAChange) {
    Press({ID_TOOL_BOX});
    EXPECT_EQ(redraws, 1);
    Press({ID_TOOL_SELECT_VERTEX, ID_TOOL_SELECT_TRIANGLE});  // the second changes only the mode
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(countUpdates, 3);
}

// CancelCurrentTool and ActivateCurrentTool go straight to the current tool in the order they are
// called, without showing or hiding its dialog.
TEST_F(ToolSwitchFixture, UndoRedoAndOpenCancelThenActivateTheCurrentTool) {
    Press({ID_TOOL_LATHE});
    log.clear();
    toolSwitch->CancelCurrentTool();
    toolSwitch->ActivateCurrentTool();
    EXPECT_EQ(log, (std::vector<std::string>{"CToolLathe.Cancel", "CToolLathe.Activate"}));
}

// With the box slot set to null, the box command is ignored and move stays current. IsAvailable is
// false for the empty slot and for ID_TOOL_VERT, which names no slot at all.
TEST_F(ToolSwitchFixture, ToolsThatDoNotExistCannotBeChosen) {
    toolSwitch->SetTool(TOOL_BOX, nullptr);
    Press({ID_TOOL_MOVE, ID_TOOL_BOX});
    EXPECT_EQ(toolSwitch->GetCurrentTool(), Tool(TOOL_MOVE));
    EXPECT_FALSE(toolSwitch->IsAvailable(ID_TOOL_BOX));
    EXPECT_TRUE(toolSwitch->IsAvailable(ID_TOOL_MOVE));
    EXPECT_FALSE(toolSwitch->IsAvailable(ID_TOOL_VERT));
}

// Commands for several modes of one tool map to that tool's single slot. TOOL_COUNT is returned as
// the "no tool" answer for ID_TOOL_VERT and for commands outside the tool table.
TEST(ToolTable, CommandsMapToTheirSlots) {
    EXPECT_EQ(ToolSlotOfCommand(ID_TOOL_SELECT_GROUP), TOOL_SELECT);
    EXPECT_EQ(ToolSlotOfCommand(ID_MIRROR_CLONE_HORIZONTAL), TOOL_MIRROR);
    EXPECT_EQ(ToolSlotOfCommand(ID_EDIT_BACKGROUND_IMAGE), TOOL_BACKGROUND_IMAGE);
    EXPECT_EQ(ToolSlotOfCommand(ID_TOOL_CLIP), TOOL_CLIP);
    EXPECT_EQ(ToolSlotOfCommand(ID_TOOL_VERT), TOOL_COUNT);
    EXPECT_EQ(ToolSlotOfCommand(ID_VIEW_FIT_ALL), TOOL_COUNT);
}

// A bare CTool declines every view event by returning false, has an empty preview, is neither busy
// nor pressed, and reports the dialog template passed to its constructor.
TEST(ToolBase, DefaultsLeaveEveryEventToTheView) {
    std::vector<std::string> log;
    CTool tool(159);
    SViewPoint point{3, 4};
    EXPECT_FALSE(tool.OnViewMouseMove(MK_LBUTTON, point));
    EXPECT_FALSE(tool.OnViewLButtonUp(0, point));
    EXPECT_FALSE(tool.OnViewRButtonUp(0, point));
    EXPECT_FALSE(tool.OnViewSetCursor());
    EXPECT_FALSE(tool.UndoStep());
    EXPECT_EQ(tool.GetPreviewVertexCount(), 0);
    EXPECT_EQ(tool.BusyState, 0);
    EXPECT_FALSE(tool.Pressed);
    EXPECT_EQ(tool.GetDialogTemplate(), 159);
    CRecordingTool recording("T", log);
    // The recording tool logs the OnOK that Apply reaches as "T.OnOK".
    recording.Apply();  // Enter in a view reaches the tool's OnOK
    EXPECT_EQ(log, std::vector<std::string>{"T.OnOK"});
}

// OnModeChanged does nothing until SetDialogReader installs a reader, then calls that reader once
// per call.
TEST(ToolBase, ModeChangedReadsTheDialogThroughItsReader) {
    CTool tool(0);
    int reads = 0;
    tool.OnModeChanged();  // no dialog yet: nothing happens
    tool.SetDialogReader([&reads] { ++reads; });
    tool.OnModeChanged();
    EXPECT_EQ(reads, 1);
}

}  // namespace
