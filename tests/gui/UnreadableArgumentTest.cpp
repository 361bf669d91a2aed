// The real editor started with a path it cannot read as a file (a folder, a
// FIFO without a writer): it says so in a message box and stays open with
// an empty document, rather than ending or hanging.
#include "../document/DocFixtures.h"
#include "document/ZelkDoc.h"
#include "platform/RecordingHostServices.h"

// X11 after the program's headers: its macros (None, Status) clash with their names.
#include <sys/stat.h>

#include <fstream>

#include "EditorRun.h"

using namespace editor_run;

namespace {

// A name that is no UTF-8 (a Latin-1 e acute): any bytes make a file name on
// Linux. The title shows the byte as U+FFFD.
const char* const kLatin1Name = "caf\xE9.zlm";
const char* const kLatin1Title = "caf\xEF\xBF\xBD.zlm - Zelk 1.1.9";

void WriteModel(const std::string& path) {
    CScopedRecordingHost host;
    CZelkDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doctest::AddSquare(doc, "Square");
    ASSERT_TRUE(doc.OnSaveDocument(path));
}

// Waits for the end of the editor after its main window was closed.
void ExpectCleanExit(int status) {
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(EditorRun, AModelWhoseNameIsNoUtf8OpensFromTheCommandLine) {
    WriteSettings({{"FirstRun", 2}, {"Crashed", 0}});
    const std::string model = (folder / kLatin1Name).string();
    WriteModel(model);
    errorLog = (folder / "errors.txt").string();
    Start({model});
    Window main = WaitForWindow(kLatin1Title);
    ASSERT_NE(main, 0u) << "the model was not opened";
    EXPECT_EQ(FindMappedWindow(display, DefaultRootWindow(display), "Zelk"), 0u) << "a message box showed";
    Close(main);
    ExpectCleanExit(WaitForExit());
    std::ifstream errors(errorLog);
    const std::string said((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said.find("ignored"), std::string::npos) << said;
}

// A name that is no UTF-8 of a file that is not there: the message box says
// so, and the editor stays open with an empty document.
TEST_F(EditorRun, AMissingFileWhoseNameIsNoUtf8IsReportedInAMessageBox) {
    WriteSettings({{"FirstRun", 2}, {"Crashed", 0}});
    Start({(folder / kLatin1Name).string()});
    Window message = WaitForWindow("Zelk");
    ASSERT_NE(message, 0u) << "no message box";
    Close(message);
    Window main = WaitForWindow("Untitled - Zelk 1.1.9");
    ASSERT_NE(main, 0u) << "the editor did not stay open";
    Close(main);
    ExpectCleanExit(WaitForExit());
}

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
