// The real editor program, maximized under a window manager (openbox),
// started with profiles a user cannot repair from inside it: a saved panel
// layout whose minimum pane sizes are within range but larger than the
// window (the viewports would be pushed out of sight, and the layout written
// back on exit), or whose dock sizes do the same, and keys given twice (the toolkit's warning box kept the
// editor from ending).
#include <fstream>
#include <map>
#include <regex>

#include "EditorRun.h"

#include <X11/Xutil.h>

using namespace editor_run;

namespace {

const char* const kMainTitle = "Untitled - Zelk 1.1.9";

class ProfileAtStartTest : public EditorRunWithOpenbox {
protected:
    void SetUp() override {
        EditorRunWithOpenbox::SetUp();
        errorLog = (folder / "errors.txt").string();
    }

    // Pixels of the window in the viewports' background colour (the
    // default 0xBDBDAC: red 0xAC, green and blue 0xBD), as the X server shows it.
    long ViewportBackgroundPixels(Window window) {
        XImage* image = WindowImage(display, window);
        if (image == nullptr) return 0;
        long count = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                if (((pixel >> 16) & 0xFF) == 0xAC && ((pixel >> 8) & 0xFF) == 0xBD && (pixel & 0xFF) == 0xBD)
                    ++count;
            }
        XDestroyImage(image);
        return count;
    }
};

// Minimum sizes in range but larger than the 1280 x 1024 window, on the
// toolbar (docked at the top) and on the tools panel (docked at the right):
// the editor starts with the default layout, says so on standard error,
// shows its viewports, and writes back the layout it used.
TEST_F(ProfileAtStartTest, ALayoutCrowdingOutTheViewportsGivesWayToTheDefaultLayout) {
    const std::string rest = ";maxw=-1;maxh=-1;floatx=-1;floaty=-1;floatw=-1;floath=-1|";
    const std::string viewports = "name=Viewports;caption=;state=768;dir=5;layer=0;row=0;pos=0;prop=100000;"
                                  "bestw=20;besth=20;minw=-1;minh=-1" + rest;
    auto toolbar = [&](const char* minimum) {
        return std::string("name=Main;caption=Main;state=2106108;dir=1;layer=10;row=0;pos=0;prop=100000;"
                           "bestw=763;besth=26;") + minimum + rest;
    };
    auto tools = [&](const char* minimum) {
        return std::string("name=Tools;caption=Tools;state=2099148;dir=2;layer=0;row=0;pos=0;prop=100000;"
                           "bestw=288;besth=227;") + minimum + rest;
    };
    const std::string crowded[] = {
        "layout2|" + viewports + toolbar("minw=-1;minh=2000") + tools("minw=-1;minh=-1"),
        "layout2|" + viewports + toolbar("minw=-1;minh=-1") + tools("minw=3000;minh=-1"),
    };
    for (const std::string& layout : crowded) {
        SCOPED_TRACE(layout);
        WriteSettings({{"FirstRun", 2}, {"Crashed", 0}});
        {
            wxFileConfig profile("Zelk", wxEmptyString, config, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
            profile.Write("/BarState/Perspective", wxString(layout));
            profile.Flush();
        }
        Start();
        const Window window = WaitForWindow(kMainTitle);
        ASSERT_NE(window, 0u) << "no main window";
        // The four viewports fill most of the maximized window.
        long shown = 0;
        const bool visible = window_manager::WaitFor(
            [&] { return (shown = ViewportBackgroundPixels(window)) >= 400L * 300L; }, 30);
        EXPECT_TRUE(visible) << shown << " pixels of the viewports' background";
        Close(window);
        const int status = WaitForExit();
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        const std::string said = StandardError();
        EXPECT_NE(said.find("zelk: the saved panel layout is dropped for the default layout: its minimum pane "
                            "sizes leave the viewports less than 200 x 150 pixels"),
                  std::string::npos)
            << said;
        wxFileConfig profile("Zelk", wxEmptyString, config, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        const std::string written = profile.Read("/BarState/Perspective", "").utf8_string();
        EXPECT_EQ(written.find("minh=2000"), std::string::npos) << written;
        EXPECT_EQ(written.find("minw=3000"), std::string::npos) << written;
        EXPECT_NE(written.find("name=Tools;"), std::string::npos) << written;
    }
}

// The dock sizes "dock_size(side,layer,row)=size" of a saved layout, by place.
std::map<std::string, long> DockSizes(const std::string& layout) {
    std::map<std::string, long> sizes;
    const std::regex dock(R"(dock_size\(([0-9]+,[0-9]+,[0-9]+)\)=([0-9]+))");
    for (auto it = std::sregex_iterator(layout.begin(), layout.end(), dock); it != std::sregex_iterator(); ++it)
        sizes[(*it)[1]] = std::stol((*it)[2]);
    return sizes;
}

// A layout the editor wrote, with one dock made deeper than the window can
// hold beside the viewports: the tools panel (docked at the right, side 2)
// or the toolbar (docked at the top, side 1, layer 10). The editor starts
// with the default layout, says so on standard error, shows its viewports
// and writes back a layout with docks of the default depth. The layout as
// written starts as it is, with nothing said.
TEST_F(ProfileAtStartTest, DockSizesCrowdingOutTheViewportsGiveWayToTheDefaultLayout) {
    WriteSettings({{"FirstRun", 1}, {"Crashed", 0}});
    Start();
    Window window = WaitForWindow(kMainTitle);
    ASSERT_NE(window, 0u) << "no main window";
    Close(window);
    ASSERT_NE(WaitForExit(), -1);
    std::string written;
    {
        wxFileConfig profile("Zelk", wxEmptyString, config, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        written = profile.Read("/BarState/Perspective", "").utf8_string();
    }
    const std::map<std::string, long> sound = DockSizes(written);
    ASSERT_EQ(sound.count("2,0,0"), 1u) << written;
    ASSERT_EQ(sound.count("1,10,0"), 1u) << written;

    const struct {
        const char* dock;
        const char* size;
    } cases[] = {{"2,0,0", nullptr}, {"2,0,0", "5000"}, {"2,0,0", "1200"}, {"1,10,0", "2000"}, {"1,10,0", "900"}};
    const std::string soundLayout = written;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dock) + " at " + (c.size ? c.size : "its written size"));
        std::string layout = soundLayout;
        if (c.size != nullptr) {
            const std::string key = std::string("dock_size(") + c.dock + ")=";
            const size_t at = layout.find(key) + key.size();
            layout.replace(at, layout.find('|', at) - at, c.size);
        }
        WriteSettings({{"FirstRun", 2}, {"Crashed", 0}});
        {
            wxFileConfig profile("Zelk", wxEmptyString, config, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
            profile.Write("/BarState/Perspective", wxString::FromUTF8(layout));
            profile.Flush();
        }
        Start();
        window = WaitForWindow(kMainTitle);
        ASSERT_NE(window, 0u) << "no main window";
        // The four viewports fill most of the maximized window.
        long shown = 0;
        const bool visible = window_manager::WaitFor(
            [&] { return (shown = ViewportBackgroundPixels(window)) >= 400L * 300L; }, 30);
        EXPECT_TRUE(visible) << shown << " pixels of the viewports' background";
        Close(window);
        const int status = WaitForExit();
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        const std::string said = StandardError();
        const std::string dropped = "zelk: the saved panel layout is dropped for the default layout: its dock sizes "
                                    "leave the viewports less than 200 x 150 pixels\n";
        if (c.size != nullptr)
            EXPECT_NE(said.find(dropped), std::string::npos) << said;
        else
            EXPECT_EQ(said.find("panel layout"), std::string::npos) << said;
        wxFileConfig profile("Zelk", wxEmptyString, config, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        written = profile.Read("/BarState/Perspective", "").utf8_string();
        const std::map<std::string, long> docks = DockSizes(written);
        EXPECT_EQ(docks.count("2,0,0"), 1u) << written;
        EXPECT_EQ(docks.count("1,10,0"), 1u) << written;
        for (const auto& [dock, size] : docks)
            EXPECT_LE(size, sound.count(dock) ? sound.at(dock) : 0) << dock << " in " << written;
    }
}

// Keys given twice in the profile: a line on standard error, no message box
// in the way, and closing the main window ends the editor.
TEST_F(ProfileAtStartTest, KeysGivenTwiceAreAnsweredOnStandardError) {
    std::ofstream(config) << "[Settings]\nFirstRun=2\nCrashed=0\nCrashed=0\nGRID_SIZE=10\nGRID_SIZE=12\n";
    Start();
    const Window window = WaitForWindow(kMainTitle);
    ASSERT_NE(window, 0u) << "no main window";
    Close(window);
    const int status = WaitForExit();
    ASSERT_NE(status, -1) << "the editor did not end when its main window was closed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string said = StandardError();
    EXPECT_NE(said.find("zelk: the profile: file '" + config + "', line"), std::string::npos) << said;
    EXPECT_NE(said.find("'GRID_SIZE'"), std::string::npos) << said;
    EXPECT_NE(said.find("'Crashed'"), std::string::npos) << said;
}

}  // namespace
