// The real editor program under the test display, each run with a profile
// of its own: the run marks "FirstRun" and "Crashed", a restore offer after
// the program was killed with an autosave left, and none when it left no
// autosave or is started with a file.
#include "EditorRun.h"

using namespace editor_run;

namespace {

namespace fs = std::filesystem;

const char* const kMainTitle = "Untitled - Zelk 1.1.9";

TEST_F(EditorRun, FirstStartMarksTheRunAndANormalCloseEndsIt) {
    Start();
    Window window = WaitForWindow(kMainTitle);
    ASSERT_NE(window, 0u) << "the main window did not appear";
    EXPECT_EQ(ReadSetting("FirstRun"), 1);
    EXPECT_EQ(ReadSetting("Crashed"), 1);
    Close(window);
    int status = WaitForExit();
    ASSERT_NE(status, -1) << "the editor did not exit after its window was closed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadSetting("FirstRun"), 2);
    EXPECT_EQ(ReadSetting("Crashed"), 0);
    EXPECT_EQ(ReadSetting("Viewport3Projection"), 6);
    EXPECT_EQ(ReadSetting("Viewport3ViewMode"), 2);
}

TEST_F(EditorRun, AfterBeingKilledTheNextStartOffersTheRestore) {
    Start();
    ASSERT_NE(WaitForWindow(kMainTitle), 0u);
    Kill();
    EXPECT_EQ(ReadSetting("Crashed"), 1);
    WriteAutosave();

    Start();
    EXPECT_NE(WaitForWindow("Automatic restore"), 0u) << "no restore offer after an abnormal end";
}

TEST_F(EditorRun, KilledBeforeItsFirstAutosaveTheNextStartOffersNothing) {
    Start();
    ASSERT_NE(WaitForWindow(kMainTitle), 0u);
    Kill();
    ASSERT_EQ(ReadSetting("Crashed"), 1);
    ASSERT_FALSE(fs::exists(folder / "zelk" / "autosave"));

    Start();
    Window window = WaitForWindow(kMainTitle);
    ASSERT_NE(window, 0u) << "the main window did not appear";
    EXPECT_EQ(FindMappedWindow(display, DefaultRootWindow(display), "Automatic restore"), 0u);
    Close(window);
    const int status = WaitForExit();
    ASSERT_NE(status, -1) << "the editor did not exit after its window was closed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(EditorRun, StartedWithAFileItOpensItWithoutARestoreOffer) {
    WriteSettings({{"FirstRun", 2}, {"Crashed", 1}});
    const std::string model = (folder / "model.zlm").string();
    WriteSmallestModel(model);
    WriteAutosave();

    Start({model});
    Window window = WaitForWindow("model.zlm - Zelk 1.1.9");
    ASSERT_NE(window, 0u) << "the file was not opened";
    EXPECT_EQ(FindMappedWindow(display, DefaultRootWindow(display), "Automatic restore"), 0u);
    Close(window);
    EXPECT_NE(WaitForExit(), -1);
}

}  // namespace
