// Starts the real editor executable under the test display, finds its main
// window by title, asks it to close the way a window manager does, and
// checks that the program exits cleanly, also from a damaged panel layout.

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

// A panel layout in the profile whose layer or row number is in the billions
// (the layout manager loops over every number up to it, so no window ever
// showed): the editor starts with the default layout, says so on standard
// error and writes back the layout it used.
TEST_F(EditorRun, ADamagedPanelLayoutGivesWayToTheDefaultLayout) {
    const std::string pane = ";minw=-1;minh=-1;maxw=-1;maxh=-1;floatx=-1;floaty=-1;floatw=-1;floath=-1|";
    const std::string viewports =
        "name=Viewports;caption=;state=768;dir=5;layer=0;row=0;pos=0;prop=100000;bestw=20;besth=20" + pane;
    const std::string tools =
        "name=Tools;caption=Tools;state=2099148;dir=2;layer=0;row=0;pos=0;prop=100000;bestw=288;besth=227" + pane;
    auto toolbar = [&](const char* layer, const char* row) {
        return std::string("name=Main;caption=Main;state=2106108;dir=1;layer=") + layer + ";row=" + row +
               ";pos=0;prop=100000;bestw=763;besth=26" + pane;
    };
    const std::string damaged[] = {"layout2|" + viewports + toolbar("2000000010", "0") + tools,
                                   "layout2|" + viewports + toolbar("10", "2000000000") + tools};
    errorLog = (folder / "errors.txt").string();
    for (const std::string& layout : damaged) {
        SCOPED_TRACE(layout);
        WriteSettings({{"FirstRun", 2}, {"Crashed", 0}});
        {
            wxFileConfig profile("Zelk", wxEmptyString, config, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
            profile.Write("/BarState/Perspective", wxString(layout));
            profile.Flush();
        }
        Start();
        Window window = WaitForWindow("Untitled - Zelk 1.1.9");
        ASSERT_NE(window, 0u) << "no main window: start-up hangs";
        Close(window);
        const int status = WaitForExit();
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        const std::string said = StandardError();
        EXPECT_NE(said.find("zelk: the saved panel layout is dropped for the default layout"), std::string::npos)
            << said;
        wxFileConfig profile("Zelk", wxEmptyString, config, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        const std::string written = profile.Read("/BarState/Perspective", "").utf8_string();
        EXPECT_EQ(written.find("000000"), std::string::npos) << written;
        EXPECT_NE(written.find("name=Tools;"), std::string::npos) << written;
    }
}
