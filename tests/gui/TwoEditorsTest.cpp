// Two real editors on one profile: the second starts without offering the
// first's autosave; when the first is killed and the second closes
// normally, the next start still offers the first's work and restores it.
#include <gtest/gtest.h>

#include "../document/DocFixtures.h"
#include "document/ZelkDoc.h"
#include "platform/RecordingHostServices.h"

// X11 after the program's headers: its macros (None, Status) clash with their names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "EditorRun.h"

using namespace editor_run;

namespace {

const char* const kUntitled = "Untitled - Zelk 1.1.9";

int CountMappedWindows(Display* display, Window window, const std::string& title) {
    int count = 0;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        XWindowAttributes attributes;
        if (title == name && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            ++count;
        XFree(name);
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n)) return count;
    for (unsigned i = 0; i < n; ++i) count += CountMappedWindows(display, children[i], title);
    if (children != nullptr) XFree(children);
    return count;
}

class TwoEditorsTest : public EditorRun {
protected:
    bool WaitForCount(const std::string& title, int count, double seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (CountMappedWindows(display, DefaultRootWindow(display), title) == count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Presses a key (with Control when asked) in the window, as the user would.
    void Press(Window window, KeySym key, bool control) {
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const KeyCode controlCode = XKeysymToKeycode(display, XK_Control_L);
        if (control) XTestFakeKeyEvent(display, controlCode, True, 0);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, 0);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, 0);
        if (control) XTestFakeKeyEvent(display, controlCode, False, 0);
        XSync(display, False);
    }

    void KillEditor(pid_t& editor) {
        // Not started, or already ended: kill(-1) would signal every process.
        if (editor <= 0) return;
        kill(editor, SIGKILL);
        waitpid(editor, nullptr, 0);
        editor = -1;
    }
};

TEST_F(TwoEditorsTest, TheKilledEditorsWorkIsOfferedAfterTheOtherClosedNormally) {
    // A square to work on, and an autosave at every step.
    const std::string model = (folder / "square.zlm").string();
    {
        CScopedRecordingHost host;
        CZelkDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doctest::AddSquare(doc, "Square");
        ASSERT_TRUE(doc.OnSaveDocument(model));
    }
    WriteSettings({{"FirstRun", 2}, {"Crashed", 0}, {"AUTO_RESTORE", 1}, {"AUTOSAVE_INTERVAL", 0}});

    // The first editor opens the square and works on it: Select All is a
    // step, and the step writes its autosave.
    Start({model});
    pid_t first = pid;
    Window firstWindow = WaitForWindow("square.zlm - Zelk 1.1.9");
    ASSERT_NE(firstWindow, 0u);
    const fs::path firstAutosave = folder / "zelk" / "autosave";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(firstAutosave) && std::chrono::steady_clock::now() < deadline) {
        Press(firstWindow, XK_a, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(fs::exists(firstAutosave)) << "the first editor wrote no autosave";

    // The second editor starts while the first runs: no restore offer.
    Start();
    pid_t second = pid;
    ASSERT_NE(WaitForWindow(kUntitled), 0u);
    EXPECT_EQ(FindMappedWindow(display, DefaultRootWindow(display), "Automatic restore"), 0u);

    KillEditor(first);
    Close(WaitForWindow(kUntitled));
    pid = second;
    const int status = WaitForExit();
    ASSERT_NE(status, -1) << "the second editor did not close";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadSetting("Crashed"), 0);  // the shared flag says nothing crashed...

    // ...yet the next start offers the first editor's work.
    Start();
    Window offer = WaitForWindow("Automatic restore");
    ASSERT_NE(offer, 0u) << "the killed editor's work was not offered";
    Press(offer, XK_Return, false);  // Yes is the default answer
    Window restored = WaitForWindow(kUntitled);
    ASSERT_NE(restored, 0u);
    // The restored square is unsaved work: closing asks to save it.
    Close(restored);
    EXPECT_NE(WaitForWindow("Zelk", 10), 0u) << "no save prompt: nothing was restored";
    Kill();
}

}  // namespace
