// The viewports' event routing, driven through the tool kit: what reaches
// the tool, what the view keeps for itself (navigation, deselecting, the
// context menu, the pointer), and the order of the hooks around Escape,
// Enter and undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Settings.h"
#include "../document/DocFixtures.h"
#include "ToolDriver.h"

namespace {

// A tool that logs its hooks and answers the mouse as told.
class CHookTool : public CTool {
public:
    explicit CHookTool(std::vector<std::string>& log) : CTool(0), m_log(log) {}
    bool OnViewMouseMove(unsigned flags, SViewPoint point) override {
        if (logMoves)
            m_log.push_back("Move " + std::to_string(point.x) + " " + std::to_string(point.y) + " " +
                            std::to_string(flags));
        return takeMove;
    }
    bool OnViewLButtonDown(unsigned, SViewPoint) override {
        m_log.push_back("LButtonDown");
        return true;
    }
    bool OnViewLButtonUp(unsigned, SViewPoint) override {
        m_log.push_back("LButtonUp");
        return takeUp;
    }
    bool OnViewRButtonUp(unsigned, SViewPoint) override { return takeRightUp; }
    void OnViewKeyDown(unsigned key, unsigned, unsigned) override { m_log.push_back("KeyDown " + std::to_string(key)); }
    void OnViewKeyUp(unsigned key, unsigned, unsigned) override { m_log.push_back("KeyUp " + std::to_string(key)); }
    void Activate() override { m_log.push_back("Activate"); }
    void Cancel() override { m_log.push_back("Cancel"); }
    void OnOK() override { m_log.push_back("OnOK"); }

    bool logMoves = false;
    bool takeMove = false;
    bool takeUp = false;
    bool takeRightUp = false;

private:
    std::vector<std::string>& m_log;
};

struct RouterTest : testing::Test {
    CToolDriver driver;
    std::vector<std::string> log;
    CHookTool tool{log};

    void SetUp() override {
        g_settings.SetInt(HIDE_CURSOR, 0);
        driver.Use(tool, TOOL_MOVE);
        log.clear();
    }
};

struct SNavigationCase {
    const char* name;
    bool toolTakesMove;
    int busy;
    bool pressInView;  // the drag began in this view, which holds the capture
    bool navigates;
};

class NavigationTable : public RouterTest, public testing::WithParamInterface<SNavigationCase> {};

TEST_P(NavigationTable, OnlyADeclinedIdleCapturedDragMovesTheCamera) {
    const SNavigationCase& c = GetParam();
    driver.SetActiveView(3);  // 3D Rotate: a plain left drag rotates
    tool.takeMove = c.toolTakesMove;
    tool.BusyState = c.busy;
    FakeView& view = driver.Active();
    const float yawBefore = view.camera.yaw;
    driver.MoveAt({100, 100});
    if (c.pressInView) driver.PressAt({100, 100});
    driver.MoveAt({120, 100}, c.pressInView ? 0u : static_cast<unsigned>(MK_LBUTTON));
    EXPECT_EQ(view.Count("Navigate"), c.navigates ? 1 : 0);
    EXPECT_EQ(view.camera.yaw != yawBefore, c.navigates);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationTable,
    testing::Values(SNavigationCase{"Declined", false, 0, true, true},
                    SNavigationCase{"ToolUsedTheMove", true, 0, true, false},
                    SNavigationCase{"ToolBusy", false, 1, true, false},
                    SNavigationCase{"NoCapture", false, 0, false, false},
                    SNavigationCase{"UsedAndBusy", true, 2, true, false}),
    [](const testing::TestParamInfo<SNavigationCase>& info) { return std::string(info.param.name); });

TEST_F(RouterTest, EndlessDragsHideAndWarpThePointerUnlessTheDisplayCannot) {
    g_settings.SetInt(HIDE_CURSOR, 1);
    driver.SetActiveView(3);
    FakeView& view = driver.Active();
    driver.PressAt({100, 100});
    driver.MoveAt({110, 100});
    driver.MoveAt({120, 100});
    EXPECT_EQ(view.Count("HideCursor"), 2);  // asked every step; the view hides once
    EXPECT_EQ(view.Count("Warp 100 100"), 2);  // the pointer goes back; the last point stays
    driver.ReleaseAt({120, 100});
    EXPECT_FALSE(view.cursorHidden);

    view.log.clear();
    view.canWarp = false;  // Wayland: as if HIDE_CURSOR were off
    const float yaw = view.camera.yaw;
    driver.PressAt({100, 100});
    driver.MoveAt({110, 100});
    driver.MoveAt({120, 100});
    EXPECT_EQ(view.Count("HideCursor"), 0);
    EXPECT_EQ(view.camera.yaw, yaw + 10.0f);  // 20 pixels in two steps, half a degree each
}

struct SClickCase {
    const char* name;
    unsigned flags;
    bool moved;
    bool toolTakesUp;
    bool deselects;
};

class ClickTable : public RouterTest, public testing::WithParamInterface<SClickCase> {};

TEST_P(ClickTable, AClickWithoutMotionDeselectsUnlessShiftOrTheTool) {
    const SClickCase& c = GetParam();
    CGroup* cube = doctest::AddCube(driver.doc, "Cube");
    (void)cube;
    driver.doc.SelectAll();
    tool.takeUp = c.toolTakesUp;
    driver.MoveAt({50, 50}, c.flags);
    driver.PressAt({50, 50}, c.flags);
    if (c.moved) driver.MoveAt({55, 50}, c.flags);
    driver.ReleaseAt({c.moved ? 55 : 50, 50}, c.flags);
    EXPECT_EQ(driver.doc.IsSelectionEmpty(false), c.deselects);
    EXPECT_EQ(driver.Active().Count("SelectNone"), c.deselects ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClickTable,
                         testing::Values(SClickCase{"PlainClick", 0, false, false, true},
                                         SClickCase{"WithShift", MK_SHIFT, false, false, false},
                                         SClickCase{"AfterAMove", 0, true, false, false},
                                         SClickCase{"ToolUsedTheRelease", 0, false, true, false}),
                         [](const testing::TestParamInfo<SClickCase>& info) { return std::string(info.param.name); });

// The toolkit leaves out moves of a busy program: a press reaches the tool
// after a move to its own point, with the buttons held before it, so the
// tool hovers what lies under the press; a release away from the last mouse
// event comes after a move there, and where the pointer did not move before
// a release, nothing is added.
TEST_F(RouterTest, APressOrAReleaseAwayFromTheLastMoveComesAfterAMoveThere) {
    tool.logMoves = true;
    driver.MoveAt({10, 10});
    driver.PressAt({20, 15});
    driver.ReleaseAt({60, 40});
    EXPECT_EQ(log, (std::vector<std::string>{"Move 10 10 0", "Move 20 15 0", "LButtonDown", "Move 60 40 1",
                                             "LButtonUp"}));
    log.clear();
    driver.DragAt({60, 40}, {80, 40});
    EXPECT_EQ(log, (std::vector<std::string>{"Move 60 40 0", "Move 60 40 0", "LButtonDown", "Move 65 40 1",
                                             "Move 70 40 1", "Move 75 40 1", "Move 80 40 1", "LButtonUp"}));
    // A release away from the last move is no click: nothing is deselected.
    doctest::AddCube(driver.doc, "Cube");
    driver.doc.SelectAll();
    driver.PressAt({80, 40});
    driver.ReleaseAt({90, 40});
    EXPECT_FALSE(driver.doc.IsSelectionEmpty(false));
}

// What lies under a still pointer can change without a move the tool saw:
// the move came while the program was in the background, or the pointer
// was only put there. The press still reaches the tool after a move to its
// own point, and the view's cursor is there.
TEST_F(RouterTest, APressWhereTheToolSawNoMoveComesAfterAMoveThere) {
    tool.logMoves = true;
    FakeView& view = driver.Active();
    view.programActive = false;  // another program's window was active
    driver.MoveAt({30, 20});
    EXPECT_TRUE(log.empty());
    driver.PressAt({30, 20});
    driver.ReleaseAt({30, 20});
    EXPECT_EQ(log, (std::vector<std::string>{"Move 30 20 0", "LButtonDown", "LButtonUp"}));
    CVector3 atPress;
    view.camera.CursorFromMouse(30, 20, view.width, view.height, atPress);
    EXPECT_EQ(view.GetOrthoCursor(), atPress);

    view.programActive = true;
    log.clear();
    view.router.PointerPutAt({50, 50});
    driver.PressAt({50, 50}, MK_SHIFT);
    EXPECT_EQ(log, (std::vector<std::string>{"Move 50 50 " + std::to_string(MK_SHIFT), "LButtonDown"}));
    driver.ReleaseAt({50, 50});
}

TEST_F(RouterTest, EscapeRunsKeyUpThenCancelThenShowsThePointerOnce) {
    FakeView& view = driver.Active();
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(log, (std::vector<std::string>{"KeyDown 27", "KeyUp 27", "Cancel"}));
    EXPECT_EQ(view.Count("ShowCursor"), 1);
}

TEST_F(RouterTest, EnterReachesTheToolsOnOK) {
    driver.Key(VK_RETURN);
    EXPECT_EQ(log, (std::vector<std::string>{"KeyDown 13", "KeyUp 13", "OnOK"}));
}

TEST_F(RouterTest, ZIsHeldBetweenItsKeyDownAndKeyUp) {
    driver.HoldZ(true);
    EXPECT_TRUE(g_bZKeyDown);
    driver.HoldZ(false);
    EXPECT_FALSE(g_bZKeyDown);
}

TEST_F(RouterTest, UndoCancelsThenActivatesTheToolBeforeTheRepaint) {
    doctest::AddSquare(driver.doc, "Square");
    driver.doc.SaveState("Square");
    driver.host.events.clear();
    driver.Undo();
    EXPECT_EQ(log, (std::vector<std::string>{"Cancel", "Activate"}));
    ASSERT_GE(driver.host.events.size(), 3u);
    EXPECT_EQ(driver.host.events[0], "Cancel");
    EXPECT_EQ(driver.host.events[1], "Activate");
    EXPECT_EQ(driver.host.events[2], "RedrawViews");
}

TEST_F(RouterTest, TheRightButtonOpensTheMenuUnlessTheToolTakesTheRelease) {
    FakeView& view = driver.Active();
    EXPECT_TRUE(driver.RightPressAt({30, 40}));  // declined: the window's default handling
    driver.RightReleaseAt({30, 40});
    EXPECT_EQ(view.Count("ContextMenu 30 40"), 1);
    tool.takeRightUp = true;
    driver.RightReleaseAt({30, 40});
    EXPECT_EQ(view.Count("ContextMenu 30 40"), 1);
}

TEST(RouterWithoutTool, DragsNavigateAndARightPressIsDropped) {
    CToolDriver driver;
    driver.SetActiveView(3);
    FakeView& view = driver.Active();
    driver.PressAt({100, 100});
    driver.MoveAt({100, 120});
    EXPECT_EQ(view.Count("Navigate"), 1);
    EXPECT_FALSE(driver.RightPressAt({10, 10}));
    driver.RightReleaseAt({10, 10});
    EXPECT_EQ(view.Count("ContextMenu 10 10"), 1);
}

TEST(RouterWithoutTool, ACameraDragWithItsMovesLeftOutEndsWhereTheButtonWentUp) {
    CToolDriver driver;
    g_settings.SetInt(HIDE_CURSOR, 0);
    driver.SetActiveView(3);
    FakeView& view = driver.Active();
    const float yaw = view.camera.yaw;
    driver.MoveAt({100, 100});
    driver.PressAt({100, 100});
    driver.ReleaseAt({120, 100});
    EXPECT_EQ(view.camera.yaw, yaw + 10.0f);  // 20 pixels, half a degree each
}

// In an endless drag the pointer is back where the drag began after every
// step, so a release at the last step's pixel comes after a step whose move
// was not reported: it still counts.
TEST(RouterWithoutTool, AnEndlessCameraDragCountsAStepLeftOutBeforeTheRelease) {
    CToolDriver driver;
    const int hideCursor = g_settings.GetInt(HIDE_CURSOR);
    g_settings.SetInt(HIDE_CURSOR, 1);
    driver.SetActiveView(3);
    FakeView& view = driver.Active();
    const float yaw = view.camera.yaw;
    driver.MoveAt({100, 100});
    driver.PressAt({100, 100});
    driver.MoveAt({110, 100});
    ASSERT_EQ(view.Count("Warp 100 100"), 1);
    driver.ReleaseAt({110, 100});
    EXPECT_EQ(view.camera.yaw, yaw + 10.0f);  // two steps of 10 pixels, half a degree each
    g_settings.SetInt(HIDE_CURSOR, hideCursor);
}

TEST(RouterMoves, ActivateTheViewUnderTheMouseAndFeedItsCursor) {
    CToolDriver driver;
    driver.host.activeView = &driver.views[1];
    driver.views[1].router.MouseMove(0, driver.ToPixel(driver.views[1], {0, 2, 3}));
    EXPECT_EQ(driver.host.activeView, &driver.views[1]);
    // Left view: the plane point (z, y).
    EXPECT_EQ(driver.views[1].GetCursorPoint(), CVector3(0, 2, 3));
    driver.views[1].programActive = false;  // a foreign window in front: nothing happens
    driver.views[1].router.MouseMove(0, driver.ToPixel(driver.views[1], {0, 5, 5}));
    EXPECT_EQ(driver.views[1].GetCursorPoint(), CVector3(0, 2, 3));
}

TEST(RouterMoves, TheSnappedCursorFollowsTheHostsGrid) {
    CToolDriver driver;
    driver.host.snapToGrid = true;
    driver.host.snapStep = 1.0f;
    driver.Move({1.3f, -2.6f, 0});
    EXPECT_EQ(driver.Active().GetCursorPoint(), CVector3(1, -3, 0));
    EXPECT_EQ(driver.Active().GetOrthoCursor().x, 1.3f);
    // The crosshair follows the cursor: each move redraws the axis view.
    EXPECT_EQ(driver.Active().redraws, 1);
}

}  // namespace
