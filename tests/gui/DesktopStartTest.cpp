// The real editor program under a window manager (openbox): it starts
// without a Gtk-CRITICAL message, and the floating panels of the saved
// layout come back above the main window, also after the restore question
// that follows a crash, which itself stands over the main window.

#include <wx/uiaction.h>

#include "EditorRun.h"

using namespace editor_run;

namespace {

const char* const kMainTitle = "Untitled - Zelk 1.1.9";
const char* const kPanelTitles[] = {"Groups", "Smoothing Groups", "Materials"};

class EditorRunWithWindowManager : public EditorRunWithOpenbox {
protected:
    // The top-level window (a child of the root: the manager's frame around
    // a client) that holds a window.
    Window TopLevelOf(Window window) {
        Window root = DefaultRootWindow(display);
        while (window != 0) {
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count)) return 0;
            if (children != nullptr) XFree(children);
            if (parent == root) return window;
            window = parent;
        }
        return 0;
    }

    // The position of a window in the stacking order, bottom 0; -1 when gone.
    int StackIndex(Window window) {
        Window top = TopLevelOf(window);
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        int index = -1;
        if (XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i)
                if (children[i] == top) index = static_cast<int>(i);
            if (children != nullptr) XFree(children);
        }
        return index;
    }

    // True once every shown panel lies above the main window.
    bool PanelsAboveMainWindow(double seconds) {
        return window_manager::WaitFor(
            [&] {
                Window main = FindMappedWindow(display, DefaultRootWindow(display), kMainTitle);
                if (main == 0) return false;
                for (const char* title : kPanelTitles) {
                    Window panel = FindMappedWindow(display, DefaultRootWindow(display), title);
                    if (panel == 0 || StackIndex(panel) <= StackIndex(main)) return false;
                }
                return true;
            },
            seconds);
    }

    // First run: the three panels shown with their keys G, S and M, then a normal close.
    void RunOnceWithThePanelsShown() {
        Start();
        Window main = WaitForWindow(kMainTitle);
        ASSERT_NE(main, 0u);
        ASSERT_TRUE(window_manager::WaitFor([&] { return FocusedTopLevel() == TopLevelOf(main); }, 20))
            << "the main window did not get the focus";
        wxUIActionSimulator keys;
        for (char key : {'g', 's', 'm'}) keys.Char(key);
        for (const char* title : kPanelTitles) ASSERT_NE(WaitForWindow(title), 0u) << title;
        Close(main);
        ASSERT_NE(WaitForExit(), -1);
    }

    Window FocusedTopLevel() {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        return focused == PointerRoot || focused == None ? 0 : TopLevelOf(focused);
    }
};

TEST_F(EditorRunWithWindowManager, StartPrintsNoGtkCritical) {
    errorLog = (folder / "stderr.txt").string();
    Start();
    Window main = WaitForWindow(kMainTitle);
    ASSERT_NE(main, 0u);
    Close(main);
    ASSERT_NE(WaitForExit(), -1);
    const std::string said = StandardError();
    EXPECT_EQ(said.find("Gtk-CRITICAL"), std::string::npos) << said;
}

TEST_F(EditorRunWithWindowManager, PanelsComeBackAboveTheMainWindow) {
    RunOnceWithThePanelsShown();
    Start();
    ASSERT_NE(WaitForWindow(kMainTitle), 0u);
    EXPECT_TRUE(PanelsAboveMainWindow(20)) << "a panel came back behind the main window";
    Close(WaitForWindow(kMainTitle));
    EXPECT_NE(WaitForExit(), -1);
}

TEST_F(EditorRunWithWindowManager, AfterACrashTheQuestionStandsOverTheMainWindowThenThePanels) {
    RunOnceWithThePanelsShown();
    // A run that ends without closing leaves its work to the next start.
    Start();
    ASSERT_NE(WaitForWindow(kMainTitle), 0u);
    Kill();
    WriteAutosave();
    Start();
    Window question = WaitForWindow("Automatic restore");
    ASSERT_NE(question, 0u) << "no restore offer";
    // The main window is up already (its title names no document yet).
    Window main = FindMappedWindow(display, DefaultRootWindow(display), "Zelk 1.1.9", false);
    ASSERT_NE(main, 0u) << "the question came before the main window";
    EXPECT_GT(StackIndex(question), StackIndex(main));
    // No: start with an empty document.
    Close(question);
    EXPECT_TRUE(window_manager::WaitFor(
        [&] { return FindMappedWindow(display, DefaultRootWindow(display), "Automatic restore") == 0; }, 20));
    EXPECT_TRUE(PanelsAboveMainWindow(20)) << "a panel stayed behind the main window";
    Close(WaitForWindow(kMainTitle));
    EXPECT_NE(WaitForExit(), -1);
}

}  // namespace
