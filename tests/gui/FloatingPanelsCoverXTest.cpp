// The real editor program, maximized under openbox, started with saved
// panel layouts whose floating panels stand in front of the viewports. What
// counts is what the viewports keep in sight once the whole layout stands
// (every floating panel, the docked panels, the menu and the toolbar): a
// layout that leaves them no 200 x 150 pixels is dropped for the default
// layout with its line on standard error; one that leaves them that much is
// kept as written.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "XTestDriver.h"

using namespace xtest;

namespace {

const char* const kMainTitle = "Untitled - Zelk 1.1.9";
const std::string kDropped = "zelk: the saved panel layout is dropped for the default layout: ";
const std::string kCovered = " over the viewports, leaving them less than 200 x 150 pixels\n";

const std::string kRest = ";maxw=-1;maxh=-1;";
const std::string kViewports = "name=Viewports;caption=;state=768;dir=5;layer=0;row=0;pos=0;prop=100000;bestw=20;"
                               "besth=20;minw=-1;minh=-1;maxw=-1;maxh=-1;floatx=-1;floaty=-1;floatw=-1;floath=-1|";
const std::string kToolbar = "name=Main;caption=Main;state=2106108;dir=1;layer=10;row=0;pos=0;prop=100000;bestw=763;"
                             "besth=26;minw=-1;minh=-1;maxw=-1;maxh=-1;floatx=-1;floaty=-1;floatw=-1;floath=-1|";

// The record of the tools or groups panel floating (shown unless hidden)
// with its frame at x, y and w x h pixels.
std::string Floating(const std::string& name, int x, int y, int w, int h, bool hidden = false) {
    return "name=" + name + ";caption=" + name + ";state=" + (hidden ? "2099151" : "2099149") +
           ";dir=2;layer=0;row=0;pos=0;prop=100000;bestw=288;besth=227;minw=-1;minh=-1;maxw=-1;maxh=-1;floatx=" +
           std::to_string(x) + ";floaty=" + std::to_string(y) + ";floatw=" + std::to_string(w) +
           ";floath=" + std::to_string(h) + "|";
}

// The groups panel docked at the left in a dock of the given width.
std::string GroupsDockedLeft(int width) {
    return "name=Groups;caption=Groups;state=2099148;dir=4;layer=0;row=0;pos=0;prop=100000;bestw=288;besth=227;"
           "minw=-1;minh=-1;maxw=-1;maxh=-1;floatx=-1;floaty=-1;floatw=-1;floath=-1|dock_size(4,0,0)=" +
           std::to_string(width) + "|";
}

std::string Layout(const std::string& tools, const std::string& groups) {
    return "layout2|" + kViewports + kToolbar + tools + groups;
}

// The pane records and dock sizes of a layout ("|record|"), but its version.
std::vector<std::string> Records(const std::string& layout) {
    std::vector<std::string> records;
    for (size_t at = layout.find('|'); at != std::string::npos && at + 1 < layout.size();) {
        const size_t end = layout.find('|', at + 1);
        if (end == std::string::npos) break;
        records.push_back(layout.substr(at, end - at + 1));
        at = end;
    }
    return records;
}

// The tools panel's record up to its side: its options (docked or
// floating, shown or hidden) and where it docks.
std::string ToolsPlacement(const std::string& layout) {
    const size_t at = layout.find("|name=Tools;");
    return at == std::string::npos ? "" : layout.substr(at, layout.find(";layer=", at) - at);
}

std::string Place(const SRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

class FloatingPanelsCoverXTest : public EditorXTest {
protected:
    void SetUp() override {
        EditorXTest::SetUp();
        errorLog = (folder / "errors.txt").string();
    }

    // Starts the editor on the saved layout (none: a first start), waits
    // until its viewports are on the screen and, when a line is expected on
    // standard error, until it is said; then closes the editor. What it said,
    // the layout it wrote back, and the viewports' place on the screen.
    struct SRun {
        std::string said;
        std::string written;
        SRect viewports;
        SRect tools;  // the floating tools panel on the screen, empty when none is shown
    };
    SRun Run(const std::string& layout, const std::string& awaited = "") {
        SRun run;
        WriteSettings({{"FirstRun", layout.empty() ? 1 : 2}});
        {
            wxFileConfig profile("Zelk", wxEmptyString, config, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
            profile.DeleteGroup("/BarState");
            if (!layout.empty()) profile.Write("/BarState/Perspective", wxString::FromUTF8(layout));
            profile.Flush();
        }
        const Window main = StartEditor({}, kMainTitle);
        EXPECT_NE(main, 0u) << "no main window";
        if (main == 0) return run;
        // The four views (native windows of their own) laid out in the maximized window.
        WaitUntil([&] {
            run.viewports = Views(main);
            return x->MappedDescendants(main, 100 * 100).size() >= 4 && run.viewports.width > 0 &&
                   Geometry(main).height >= x->ScreenHeight() - 100;
        });
        if (!awaited.empty()) {
            // Dropped: the tools panel goes back to its dock.
            WaitUntil([&] { return StandardError().find(awaited) != std::string::npos; });
            WaitUntil([&] { return PanelOnScreen("Tools").width == 0; });
        } else {
            WaitUntil([&] { return PanelOnScreen("Tools").width > 0; }, 5);
        }
        run.tools = PanelOnScreen("Tools");
        Close(main);
        const int status = WaitForExit();
        EXPECT_NE(status, -1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        run.said = StandardError();
        wxFileConfig profile("Zelk", wxEmptyString, config, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        run.written = profile.Read("/BarState/Perspective", "").utf8_string();
        return run;
    }

    SRect Geometry(Window window) { return x->Geometry(window); }

    // The smallest rectangle holding the four views of the main window.
    SRect Views(Window main) {
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        const std::vector<Window> views = x->MappedDescendants(main, 100 * 100);
        if (views.size() != 4) return SRect();
        for (Window view : views) {
            const SRect r = x->Geometry(view);
            left = std::min(left, r.x);
            top = std::min(top, r.y);
            right = std::max(right, r.x + r.width);
            bottom = std::max(bottom, r.y + r.height);
        }
        return SRect{left, top, right - left, bottom - top};
    }

    // The geometry of the mapped top-level window with this title, or an empty rectangle.
    SRect PanelOnScreen(const std::string& title) {
        const Window window = editor_run::FindMappedWindow(display, x->Root(), title);
        return window == 0 ? SRect() : x->Geometry(window);
    }
};

// The first start's layout (the tools panel docked, the others floating
// hidden) is what a dropped layout gives way to. Two small floating panels
// are kept as written; from the viewports' place then, layouts are made
// whose floating panels together leave them exactly 200 x 150 pixels
// (kept), or a pixel less either way (dropped), and the layouts of the
// issue, each of which left a strip of the screen beside one panel: two
// panels covering the viewports together, a panel whose free strip lies
// over a docked panel, a 150-pixel strip of which the menu and the toolbar
// take most, and a panel partly off the screen, which the window manager
// shows moved onto it.
TEST_F(FloatingPanelsCoverXTest, ALayoutIsKeptExactlyWhenItsFloatingPanelsLeaveTheViewportsTheirRoom) {
    const SRun first = Run("");
    ASSERT_FALSE(first.written.empty());
    EXPECT_EQ(first.said.find("panel layout"), std::string::npos) << first.said;
    EXPECT_EQ(first.tools.width, 0);

    const std::string twoSmall = Layout(Floating("Tools", 0, 0, 300, 400), Floating("Groups", 980, 600, 300, 400));
    const SRun small = Run(twoSmall);
    EXPECT_EQ(small.said.find("panel layout"), std::string::npos) << small.said;
    for (const std::string& record : Records(twoSmall)) EXPECT_NE(small.written.find(record), std::string::npos) << record;
    EXPECT_EQ(Place(small.tools), "0,0 300x400");
    const SRect v = small.viewports;
    ASSERT_GT(v.width, 400);
    ASSERT_GT(v.height, 400);
    const int screenW = x->ScreenWidth(), screenH = x->ScreenHeight();

    // The tools panel covers the viewports right of a column, the groups
    // panel left of it from a row down: the clearing is the viewports' top
    // left corner, clearW x clearH pixels. (Each panel is larger than its
    // content's least size, so it is shown at the size saved.)
    auto cornerLeft = [&](int clearW, int clearH) {
        const int row = v.y + clearH, column = v.x + clearW;
        return Layout(Floating("Tools", column, 0, screenW - column, screenH),
                      Floating("Groups", 0, row, column, screenH - row));
    };
    const struct {
        const char* what;
        std::string layout;
        const char* why;  // null: kept, with the tools panel shown at tools
        SRect tools;
    } cases[] = {
        {"a clearing of exactly 200 x 150 pixels", cornerLeft(200, 150), nullptr,
         SRect{v.x + 200, 0, screenW - v.x - 200, screenH}},
        {"a clearing a pixel narrower", cornerLeft(199, 150), "panes Tools and Groups float", {}},
        {"a clearing a pixel lower", cornerLeft(200, 149), "panes Tools and Groups float", {}},
        {"two panels each leaving a strip of the screen, together covering the viewports",
         Layout(Floating("Tools", 0, 0, 1080, 1024), Floating("Groups", 1080, 0, 200, 1024)),
         "panes Tools and Groups float", {}},
        {"a panel whose free strip lies over a docked panel",
         Layout(Floating("Tools", 250, 0, 1030, 1024), GroupsDockedLeft(250)), "pane Tools floats", {}},
        {"a 150-pixel strip of the screen, menu and toolbar in it",
         Layout(Floating("Tools", 0, 150, 1280, 874), Floating("Groups", 980, 600, 300, 400, true)),
         "pane Tools floats", {}},
        // The window manager keeps a panel on the screen: saved, it covers
        // only the top 200 rows; shown, it is moved down to cover the viewports.
        {"a panel partly above the screen, moved onto it",
         Layout(Floating("Tools", 0, -800, 1280, 1000), Floating("Groups", 980, 600, 300, 400, true)),
         "pane Tools floats", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.why == nullptr) {
            const SRun run = Run(c.layout);
            EXPECT_EQ(run.said.find("panel layout"), std::string::npos) << run.said;
            for (const std::string& record : Records(c.layout))
                EXPECT_NE(run.written.find(record), std::string::npos) << record << " in " << run.written;
            EXPECT_EQ(Place(run.tools), Place(c.tools));
            continue;
        }
        const std::string line = kDropped + c.why + kCovered;
        const SRun run = Run(c.layout, line);
        EXPECT_NE(run.said.find(line), std::string::npos) << run.said;
        EXPECT_EQ(ToolsPlacement(run.written), ToolsPlacement(first.written));
        for (const std::string& record : Records(c.layout))
            if (record.find("floatx=-1") == std::string::npos) {
                EXPECT_EQ(run.written.find(record), std::string::npos) << record;
            }
        EXPECT_EQ(run.tools.width, 0);
    }
}

}  // namespace
