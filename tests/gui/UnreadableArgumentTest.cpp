// The real editor started with a path it cannot read as a file (a folder, a
// FIFO without a writer): it says so in a message box and stays open with
// an empty document, rather than ending or hanging.
#include <sys/stat.h>

#include "EditorRun.h"

using namespace editor_run;

namespace {

TEST_F(EditorRun, StartedWithAFolderOrAFifoItReportsThePathAndStaysOpen) {
    WriteSettings({{"FirstRun", 2}, {"Crashed", 0}});
    const std::string unreadable[] = {(folder / "models").string(), (folder / "pipe.zlm").string()};
    fs::create_directories(unreadable[0]);
    ASSERT_EQ(mkfifo(unreadable[1].c_str(), 0644), 0);

    for (const std::string& path : unreadable) {
        SCOPED_TRACE(path);
        Start({path});
        // The message box comes before the main window, titled with the program's name.
        Window message = WaitForWindow("Zelk");
        ASSERT_NE(message, 0u) << "no message box";
        Close(message);
        Window main = WaitForWindow("Untitled - Zelk 1.1.9");
        ASSERT_NE(main, 0u) << "the editor did not stay open";
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the editor ended";
        Close(main);
        status = WaitForExit();
        ASSERT_NE(status, -1);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
