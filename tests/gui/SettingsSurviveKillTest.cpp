// Options accepted with OK are on disk at once: the real editor, driven
// through the X server, is killed right after the Options dialog closed,
// and the profile it leaves holds the choice, which the next start takes.
#include "XTestDriver.h"

using namespace xtest;

namespace {
const char* const kSettingsSurviveKillMainTitle = "Untitled - Zelk 1.1.9";

class SettingsSurviveKill : public EditorXTest {};

TEST_F(SettingsSurviveKill, OptionsAcceptedWithOkSurviveAKill) {
    ASSERT_EQ(ReadSetting("MODEL_STATS_TYPE", 0), 0);
    Window main = StartEditor({}, kSettingsSurviveKillMainTitle);
    ASSERT_NE(main, 0u) << "the main window did not appear";

    // View > Options... (the menu's last item).
    x->Chord({XK_Alt_L, XK_v});
    x->Key(XK_Up);
    x->Key(XK_Return);
    Window options = x->WaitForWindow("Options");
    ASSERT_NE(options, 0u) << "the Options dialog did not open";
    ASSERT_TRUE(x->Focus(options));

    // On the General page the counter's choices stand last, above the
    // buttons: "Total / Selected" is the second from the bottom; OK is the
    // right-hand button of the bottom row.
    const SRect dialog = x->Geometry(options);
    x->MoveTo(options, 26, dialog.height - 90);
    x->Click();
    x->MoveTo(options, dialog.width - 59, dialog.height - 24);
    x->Click();
    ASSERT_TRUE(x->WaitForWindowGone("Options")) << "OK did not close the dialog";

    // Killed at once: nothing of a normal end runs.
    ASSERT_TRUE(WaitUntil([&] { return ReadSetting("MODEL_STATS_TYPE", 0) == 3; }, 10))
        << "the choice is not on disk after OK";
    Kill();
    EXPECT_EQ(ReadSetting("MODEL_STATS_TYPE", 0), 3);
    EXPECT_EQ(ReadSetting("Crashed", 0), 1) << "the profile is whole: the run's own mark is there too";

    // The next start takes the choice and keeps it.
    WriteSettings({{"Crashed", 0}});
    main = StartEditor({}, kSettingsSurviveKillMainTitle);
    ASSERT_NE(main, 0u);
    Close(main);
    ASSERT_NE(WaitForExit(), -1);
    EXPECT_EQ(ReadSetting("MODEL_STATS_TYPE", 0), 3);
}

}  // namespace
