// A tool dialog as data: the exchange between controls and bound members
// both ways, refused text, spin arrows, radio runs, the enabled, shown and
// caption state, and the reactions the tool registers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/RecordingHostServices.h"
#include "tools/Tool.h"
#include "tools/ToolDialog.h"
#include "RecordingPainter.h"

namespace {

// The IDs 1001 to 1009 run in order, and ID_PREVIEW is 1016.
enum { ID_SEGMENTS = 1001, ID_RADIUS, ID_SMOOTH, ID_AXIS_X, ID_AXIS_Y, ID_AXIS_Z, ID_NAME, ID_KIND, ID_CREATE,
       ID_PREVIEW = 1016 };

// The members below are bound to the controls, and WriteControls at the end of SetUp fills the
// controls from them.
struct ToolDialogTest : testing::Test {
    CScopedRecordingHost host;
    CToolDialog dialog;
    int segments = 8;
    float radius = 2.5f;
    bool smooth = true;
    int axis = 1;
    std::string name = "Box";
    int kind = 0;
    std::vector<std::string> reactions;

    void SetUp() override {
        // Y and Z carry a trailing true. The tests show X, Y and Z acting as one radio run, bound
        // and read through ID_AXIS_X.
        dialog.SetControls({
            {ID_SEGMENTS, EControlKind::IntEdit, "Segments:"},
            {ID_RADIUS, EControlKind::NumberEdit, "Radius:"},
            {ID_SMOOTH, EControlKind::Check, "Smooth"},
            {ID_AXIS_X, EControlKind::Radio, "X"},
            {ID_AXIS_Y, EControlKind::Radio, "Y", 0, true},
            {ID_AXIS_Z, EControlKind::Radio, "Z", 0, true},
            {ID_NAME, EControlKind::Edit, "Name:"},
            {ID_KIND, EControlKind::Combo, "Kind:"},
            {ID_CREATE, EControlKind::Button, "Create"},
            {ID_PREVIEW, EControlKind::Preview, ""},
        });
        // Segments may only take values from 3 to 64, and the refused cases rely on those bounds.
        dialog.BindInt(ID_SEGMENTS, segments, 3, 64);
        dialog.BindFloat(ID_RADIUS, radius);
        dialog.BindCheck(ID_SMOOTH, smooth);
        dialog.BindRadio(ID_AXIS_X, axis);
        dialog.BindText(ID_NAME, name);
        dialog.BindChoice(ID_KIND, kind);
        dialog.SetItems(ID_KIND, {"Open", "Closed"});
        dialog.SetSpinStep(ID_RADIUS, 0.5f);
        dialog.On(ID_CREATE, CONTROL_CLICKED, [this] { reactions.push_back("create"); });
        // The quiet read inside CHANGED takes a valid radius at once and shows no message for
        // half-typed text.
        dialog.On(ID_RADIUS, CONTROL_CHANGED, [this] {
            dialog.ReadControls(true);
            reactions.push_back("radius " + std::to_string(radius));
        });
        // On KILLFOCUS the read is not quiet, so refused segment text shows its message.
        dialog.On(ID_SEGMENTS, CONTROL_KILLFOCUS, [this] { dialog.ReadControls(); });
        dialog.WriteControls();
    }
};

TEST_F(ToolDialogTest, WritingShowsTheMembersInTheControls) {
    EXPECT_EQ(dialog.GetEditText(ID_SEGMENTS), "8");
    EXPECT_EQ(dialog.GetEditText(ID_RADIUS), "2.5");
    EXPECT_TRUE(dialog.IsChecked(ID_SMOOTH));
    EXPECT_FALSE(dialog.IsChecked(ID_AXIS_X));
    EXPECT_TRUE(dialog.IsChecked(ID_AXIS_Y));
    EXPECT_EQ(dialog.GetCheckedRadio(ID_AXIS_X), 1);
    EXPECT_EQ(dialog.GetEditText(ID_NAME), "Box");
    EXPECT_EQ(dialog.GetChoice(ID_KIND), 0);
}

TEST_F(ToolDialogTest, ReadingTakesTheControlsIntoTheMembers) {
    // Spaces around a number are accepted. ReadControls returns true only when every control's
    // text is taken.
    dialog.SetEditText(ID_SEGMENTS, " 12 ");
    dialog.SetEditText(ID_RADIUS, "0.75");
    dialog.Click(ID_SMOOTH);  // toggles
    dialog.Click(ID_AXIS_Z);  // checks Z, unchecks the rest of the run
    dialog.SetEditText(ID_NAME, "Cylinder");
    dialog.SetChoice(ID_KIND, 1);
    EXPECT_TRUE(dialog.ReadControls());
    EXPECT_EQ(segments, 12);
    EXPECT_EQ(radius, 0.75f);
    EXPECT_FALSE(smooth);
    EXPECT_EQ(axis, 2);
    EXPECT_FALSE(dialog.IsChecked(ID_AXIS_Y));
    EXPECT_EQ(name, "Cylinder");
    EXPECT_EQ(kind, 1);
}

struct SRefusedCase {
    int id;
    const char* text;
    const char* message;
};

class RefusedText : public ToolDialogTest, public testing::WithParamInterface<SRefusedCase> {};

TEST_P(RefusedText, ShowsTheMessageAndKeepsTheOldValue) {
    const SRefusedCase& c = GetParam();
    // The case sets a refused text. The members keep 8 and 2.5, and exactly one message is shown.
    dialog.SetEditText(c.id, c.text);
    EXPECT_FALSE(dialog.ReadControls());
    EXPECT_EQ(segments, 8);
    EXPECT_EQ(radius, 2.5f);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, c.message);
    // Quietly (while typing) nothing is shown.
    EXPECT_FALSE(dialog.ReadControls(true));
    EXPECT_EQ(host->messages.size(), 1u);
}

// "32767" and "2" are integers outside 3 .. 64. A comma is not taken as a decimal point, and "inf"
// and an empty edit are refused as numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedText,
    testing::Values(SRefusedCase{ID_SEGMENTS, "abc", "Please enter an integer."},
                    SRefusedCase{ID_SEGMENTS, "32767", "Please enter an integer between 3 and 64."},
                    SRefusedCase{ID_SEGMENTS, "2", "Please enter an integer between 3 and 64."},
                    SRefusedCase{ID_RADIUS, "1,5", "Please enter a number."},
                    SRefusedCase{ID_RADIUS, "inf", "Please enter a number."},
                    SRefusedCase{ID_RADIUS, "", "Please enter a number."}));

TEST_F(ToolDialogTest, ReactionsRunOnTheirControlsEvents) {
    dialog.Click(ID_CREATE);
    dialog.SetEditText(ID_RADIUS, "4");
    dialog.Notify(ID_RADIUS, CONTROL_CHANGED);
    dialog.Notify(ID_RADIUS, CONTROL_KILLFOCUS);  // nothing registered
    // std::to_string prints six decimals, which gives "radius 4.000000".
    EXPECT_EQ(reactions, (std::vector<std::string>{"create", "radius 4.000000"}));
    dialog.Enable(ID_CREATE, false);
    dialog.Click(ID_CREATE);  // a disabled button does nothing
    EXPECT_EQ(reactions.size(), 2u);
}

TEST_F(ToolDialogTest, SpinArrowsStepTheValueAndStayInRange) {
    // A step of 0.5 takes 2.5 to 3. The CHANGED reaction then reads it into radius.
    dialog.Spin(ID_RADIUS, +1);
    EXPECT_EQ(dialog.GetEditText(ID_RADIUS), "3");
    EXPECT_EQ(radius, 3.0f);  // through the CHANGED reaction
    dialog.SetEditText(ID_SEGMENTS, "64");
    // At the maximum 64 the up arrow leaves the text as it is, and the down arrow steps by 1.
    dialog.Spin(ID_SEGMENTS, +1);
    EXPECT_EQ(dialog.GetEditText(ID_SEGMENTS), "64");
    dialog.Spin(ID_SEGMENTS, -1);
    EXPECT_EQ(dialog.GetEditText(ID_SEGMENTS), "63");
    dialog.SetEditText(ID_RADIUS, "x");
    dialog.Spin(ID_RADIUS, -1);  // refused text stays as it is
    EXPECT_EQ(dialog.GetEditText(ID_RADIUS), "x");
}

TEST_F(ToolDialogTest, EnabledShownAndCaptionStateIsDataTheGuiMirrors) {
    std::vector<int> changed;
    // The listener receives the ID of every control whose state changes, in call order.
    dialog.SetListener([&changed](int id) { changed.push_back(id); });
    dialog.Enable(ID_RADIUS, false);
    dialog.Show(ID_KIND, false);
    dialog.SetText(ID_CREATE, "Apply");
    EXPECT_FALSE(dialog.IsEnabled(ID_RADIUS));
    EXPECT_TRUE(dialog.IsEnabled(ID_SEGMENTS));
    EXPECT_FALSE(dialog.IsShown(ID_KIND));
    EXPECT_EQ(dialog.GetText(ID_CREATE), "Apply");
    EXPECT_EQ(dialog.GetText(ID_SMOOTH), "Smooth");
    EXPECT_EQ(changed, (std::vector<int>{ID_RADIUS, ID_KIND, ID_CREATE}));
    dialog.RedrawPreview();
    EXPECT_EQ(changed.back(), ID_PREVIEW);
    // The listener captures a local by reference. The dialog tells its listener when it is
    // destroyed (see below), so the listener is cleared before that happens.
    dialog.SetListener(nullptr);
}

TEST(ToolDialogLife, TheGuiHearsWhenTheDataGoesAway) {
    int last = 0;
    {
        CToolDialog dialog;
        dialog.SetListener([&last](int id) { last = id; });
    }
    // When the dialog is destroyed, -1 goes to its listener.
    EXPECT_EQ(last, -1);
}

TEST(ToolDialogLife, ThePreviewPaintsThroughItsDrawer) {
    CToolDialog dialog;
    CRecordingPainter painter;
    dialog.DrawPreview(painter);  // no drawer: nothing
    EXPECT_TRUE(painter.calls.empty());
    dialog.SetPreviewDrawer([](CPainter& p) { p.SetupPreviewOrtho(2.0f); });
    dialog.DrawPreview(painter);
    EXPECT_EQ(painter.Count("SetupPreviewOrtho"), 1);
}

}  // namespace

namespace {

// A tool whose option is bound in its dialog table.
class CSegmentsTool : public CTool {
public:
    // Members are initialized before the constructor body runs, so segments already holds 12 when
    // it is bound and UpdateDialog writes it.
    CSegmentsTool() : CTool(0) {
        Dialog().SetControls({{ID_SEGMENTS, EControlKind::IntEdit, "Segments:"}});
        Dialog().BindInt(ID_SEGMENTS, segments, 3, 64);
        UpdateDialog();
    }
    int segments = 12;
};

TEST(ToolDialogOfATool, ModeChangedReadsAndUpdateDialogWritesBothTheTableAndAnyOwnControls) {
    CScopedRecordingHost host;
    CSegmentsTool tool;
    EXPECT_EQ(tool.Dialog().GetEditText(ID_SEGMENTS), "12");
    int reads = 0, writes = 0;
    tool.SetDialogReader([&reads] { ++reads; });
    tool.SetDialogWriter([&writes] { ++writes; });
    tool.Dialog().SetEditText(ID_SEGMENTS, "20");
    // OnModeChanged reads the table into the members, taking 20, and calls the reader.
    tool.OnModeChanged();
    EXPECT_EQ(tool.segments, 20);
    tool.segments = 5;
    tool.UpdateDialog();
    EXPECT_EQ(tool.Dialog().GetEditText(ID_SEGMENTS), "5");
    // Each hook ran exactly once. The constructor's UpdateDialog ran before the writer was set, so
    // it is not counted.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 1);
}

}  // namespace
