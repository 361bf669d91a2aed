// Starts the real editor executable under the test display, finds its main
// window by title, asks it to close the way a window manager does, and
// checks that the program exits cleanly.
#include "EditorRun.h"

using namespace editor_run;

TEST_F(EditorRun, MainWindowOpensAndClosesCleanly) {
    Start();
    Window window = WaitForWindow("Zelk", 30, false);
    ASSERT_NE(window, 0u) << "no main window with \"Zelk\" in its title appeared";
    Close(window);
    int status = WaitForExit();
    ASSERT_NE(status, -1) << "the editor did not exit after its window was closed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
