// The real editor program under the test display, each run with a profile
// of its own: the run marks "FirstRun" and "Crashed", a restore offer after
// the program was killed, and none when it is started with a file.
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

    Start();
    EXPECT_NE(WaitForWindow("Automatic restore"), 0u) << "no restore offer after an abnormal end";
}

TEST_F(EditorRun, StartedWithAFileItOpensItWithoutARestoreOffer) {
    WriteSettings({{"FirstRun", 2}, {"Crashed", 1}});
    // The smallest native file: the version, four empty viewport records and ten empty lists.
    std::vector<unsigned char> bytes = {0x01, 0xDF, 0x8E, 0x01};
    for (int pane = 0; pane < 4; ++pane) bytes.insert(bytes.end(), 33, 0);
    bytes.insert(bytes.end(), 20, 0);
    std::string model = (folder / "model.zlm").string();
    FILE* file = std::fopen(model.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    Start({model});
    Window window = WaitForWindow("model.zlm - Zelk 1.1.9");
    ASSERT_NE(window, 0u) << "the file was not opened";
    EXPECT_EQ(FindMappedWindow(display, DefaultRootWindow(display), "Automatic restore"), 0u);
    Close(window);
    EXPECT_NE(WaitForExit(), -1);
}

}  // namespace
