#pragma once
// The tool test kit: drives one editing tool headless, through the same
// event routing as the program's viewports.
//
// How a tool test is written
// --------------------------
//     #include "ToolDriver.h"
//
//     TEST(BoxTool, DragMakesABox) {
//         CToolDriver driver;               // host, new document, four views
//         CToolBox tool;
//         driver.Use(tool, TOOL_BOX);       // the tools-panel button: Activate
//         driver.Drag({0, 0, 0}, {2, 3, 0}); // press, moves, release in the Front view
//         EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 1);
//         EXPECT_EQ(driver.UndoLabel(), "Create Box");
//     }
//
// What the driver holds (all public, set them before the gesture):
// - `host` (CFakeToolHost, tests/tools/FakeToolHost.h): installed as Host();
//   messages and their answers (`host.scriptedAnswers`, `host.MessageTexts()`),
//   status panes (`host.statusTexts[2]`), Snap To Grid (`host.snapToGrid`,
//   `host.snapStep`), timers (`host.timers`, `host.FireTimer(id)`), the ordered
//   `host.events` ("Cancel", "Activate", "RedrawViews", "SelectTool n", ...).
// - `doc`: a new document, which is g_pDoc; build fixtures in it directly.
// - `views[4]` (FakeView, tests/tools/FakeView.h): Front, Left, Top and
//   3D Rotate as on a first start, 400 x 300 pixels, zoom 10 (one model unit is
//   10 pixels); `views[i].camera` sets mode, zoom and pan; `SetImage` gives a
//   background image; `painter` records what the tool drew; `log` what the view
//   did itself ("Navigate", "SelectNone", "ContextMenu x y", "ShowCursor",
//   "HideCursor", "Warp x y", "Capture", "Release", "Redraw").
// - `toolSwitch`: the tools panel's switch; `Use` puts the tool in its slot.
//
// Gestures go to the active view (`SetActiveView(i)`, view 0 at start) and
// take model points in axis views (`ToPixel` maps them; pick points that
// fall on whole pixels: multiples of 0.1 at zoom 10) or pixels (`...At`).
// Press, Move while pressed and Drag add MK_LBUTTON; pass MK_SHIFT or
// MK_CONTROL in `flags`. `HoldZ(true)` holds the constraint key Z.
// The tool's options dialog is data (CTool::Dialog(), tools/ToolDialog.h):
// type with `tool.Dialog().SetEditText(id, "12")` and
// `Notify(id, CONTROL_CHANGED)` or `CONTROL_KILLFOCUS`, click with
// `Click(id)`, read `IsEnabled`, `IsShown`, `GetText`. A timer the tool set
// ticks with `host.FireTimer(id)`.
// `Paint(i)` runs the tool's DrawInScene and DrawOverlay into
// `views[i].painter` as the view's paint does. `Undo()` and `Redo()` go
// through the document, which cancels and re-activates the current tool.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "resources/CommandIds.h"
#include "tools/Tool.h"
#include "tools/ToolSwitch.h"
#include "tools/ToolTable.h"
#include "FakeToolHost.h"
#include "FakeView.h"

class CToolDriver {
public:
    CToolDriver() : toolSwitch(SwitchHooks()) {
        m_savedSettings = g_settings;
        g_settings = CSettings();
        g_bZKeyDown = false;
        // The autosave of SaveState lands in a private folder.
        if (const char* old = getenv("XDG_DATA_HOME")) m_oldXdg = old, m_hadXdg = true;
        char pattern[] = "/tmp/zelk-tool-test-XXXXXX";
        if (mkdtemp(pattern) != nullptr) m_tempDir = pattern;
        setenv("XDG_DATA_HOME", m_tempDir.c_str(), 1);

        SetHost(&host);
        host.toolSwitch = &toolSwitch;
        const int modes[4] = {VIEW_FRONT, VIEW_LEFT, VIEW_TOP, VIEW_3D_ROTATE};
        for (int i = 0; i < 4; ++i) {
            FakeView& view = views[i];
            view.index = i;
            view.camera.SetViewMode(modes[i]);
            view.camera.zoom = 10.0f;
            view.currentTool = [this] { return toolSwitch.GetCurrentTool(); };
            view.onActivate = [this](FakeView& v) { host.activeView = &v; };
        }
        host.activeView = &views[0];
        doc.OnNewDocument();
    }

    ~CToolDriver() {
        toolSwitch.ClearCurrentTool();
        SetHost(nullptr);
        g_settings = m_savedSettings;
        g_bZKeyDown = false;
        if (m_hadXdg) setenv("XDG_DATA_HOME", m_oldXdg.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        if (!m_tempDir.empty()) std::filesystem::remove_all(m_tempDir, ignored);
    }
    CToolDriver(const CToolDriver&) = delete;
    CToolDriver& operator=(const CToolDriver&) = delete;

    CFakeToolHost host;
    CZelkDoc doc;
    FakeView views[4];
    CToolSwitch toolSwitch;
    // The select tool's and the mirror tool's modes, for tests of those tools.
    std::function<int(const CTool&)> getSelectMode;
    std::function<void(CTool&, int)> setSelectMode;
    std::function<int(const CTool&)> getMirrorMode;
    std::function<void(CTool&, int)> setMirrorMode;

    // --- tools -------------------------------------------------------------------------
    // Puts the tool in its slot and presses its button (the tool is
    // activated). The tool must outlive the driver's use of it.
    void Use(CTool& tool, EToolSlot slot) {
        toolSwitch.SetTool(slot, &tool);
        if (toolSwitch.GetCurrentTool() != &tool) toolSwitch.OnToolSelect(ToolSlotInfo(slot).command);
    }
    CTool* Current() const { return toolSwitch.GetCurrentTool(); }
    // A tools-panel button or tool command (1066-1104, 1099, 32838-32841).
    void Switch(int command) { toolSwitch.OnToolSelect(command); }

    // --- views ---------------------------------------------------------------------------
    FakeView& Active() { return *static_cast<FakeView*>(host.activeView); }
    void SetActiveView(int index) { host.activeView = &views[index]; }
    // The pixel of the active view at which a model point appears.
    SViewPoint ToPixel(const CVector3& point) { return ToPixel(Active(), point); }
    static SViewPoint ToPixel(const FakeView& view, const CVector3& point) {
        const CViewCamera& c = view.camera;
        if (c.IsAxisView()) {
            // The inverse of the cursor mapping: u = (a + pan x) zoom from the centre.
            const CVector2 plane = c.ToPlanePoint(point);
            return SViewPoint{view.width / 2 + Round((plane.x + c.panX) * c.zoom),
                              view.height / 2 - Round((plane.y + c.panY) * c.zoom)};
        }
        const CVector2 pixel = c.ProjectToPixel(point, view.width, view.height);
        return SViewPoint{Round(pixel.x), Round(pixel.y)};
    }

    // --- mouse in the active view (model points) -------------------------------------------
    void Move(const CVector3& point, unsigned flags = 0) { MoveAt(ToPixel(point), flags); }
    void Press(const CVector3& point, unsigned flags = 0) { PressAt(ToPixel(point), flags); }
    void Release(const CVector3& point, unsigned flags = 0) { ReleaseAt(ToPixel(point), flags); }
    // Move to from, press, `steps` moves to `to`, release.
    void Drag(const CVector3& from, const CVector3& to, int steps = 4, unsigned flags = 0) {
        DragAt(ToPixel(from), ToPixel(to), steps, flags);
    }
    // Move there, press and release without motion.
    void Click(const CVector3& point, unsigned flags = 0) { ClickAt(ToPixel(point), flags); }

    // --- mouse in the active view (pixels) ---------------------------------------------
    void MoveAt(SViewPoint pixel, unsigned flags = 0) {
        Active().router.MouseMove(flags | (m_leftDown ? MK_LBUTTON : 0u), pixel);
    }
    void PressAt(SViewPoint pixel, unsigned flags = 0) {
        m_leftDown = true;
        Active().router.ButtonDown(flags | MK_LBUTTON, pixel);
    }
    void ReleaseAt(SViewPoint pixel, unsigned flags = 0) {
        m_leftDown = false;
        Active().router.ButtonUp(flags & ~static_cast<unsigned>(MK_LBUTTON), pixel);
    }
    void DragAt(SViewPoint from, SViewPoint to, int steps = 4, unsigned flags = 0) {
        MoveAt(from, flags);
        PressAt(from, flags);
        for (int i = 1; i <= steps; ++i)
            MoveAt(SViewPoint{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}, flags);
        ReleaseAt(to, flags);
    }
    void ClickAt(SViewPoint pixel, unsigned flags = 0) {
        MoveAt(pixel, flags);
        PressAt(pixel, flags);
        ReleaseAt(pixel, flags);
    }
    // The right button; true when the press was left to the window.
    bool RightPressAt(SViewPoint pixel, unsigned flags = 0) {
        return Active().router.RightButtonDown(flags | MK_RBUTTON, pixel);
    }
    void RightReleaseAt(SViewPoint pixel, unsigned flags = 0) {
        Active().router.RightButtonUp(flags & ~static_cast<unsigned>(MK_RBUTTON), pixel);
    }
    // The cursor shape over the active view; true when the tool set one.
    bool SetCursor() { return Active().router.SetCursor(); }

    // --- keys ------------------------------------------------------------------------------
    void KeyDown(unsigned key) { Active().router.KeyDown(key); }
    void KeyUp(unsigned key) { Active().router.KeyUp(key); }
    void Key(unsigned key) {
        KeyDown(key);
        KeyUp(key);
    }
    void HoldZ(bool held) { held ? KeyDown('Z') : KeyUp('Z'); }

    // --- painting ------------------------------------------------------------------------
    // The tool's drawings in view i, as the view's paint makes them.
    CRecordingPainter& Paint(int index) {
        FakeView& view = views[index];
        view.painter.Clear();
        if (CTool* tool = Current()) {
            view.painter.PushMatrix();
            tool->DrawInScene(view);
            view.painter.ClearDepth();
            tool->DrawOverlay(view);
            view.painter.PopMatrix();
        }
        return view.painter;
    }

    // --- document -------------------------------------------------------------------------
    void Undo() { doc.OnEditUndo(); }
    void Redo() { doc.OnEditRedo(); }
    // The label of the last recorded undo step ("" when there is none).
    std::string UndoLabel() const {
        if (doc.historyIndex <= 0 || doc.historyIndex >= doc.history.GetSize()) return std::string();
        return doc.history.GetAt(doc.historyIndex)->name;
    }
    int UndoSteps() const { return doc.historyIndex; }

private:
    static int Round(float value) { return static_cast<int>(value < 0 ? value - 0.5f : value + 0.5f); }
    CToolSwitch::SHooks SwitchHooks() {
        CToolSwitch::SHooks hooks;
        hooks.redrawViews = [this] { host.RedrawViews(); };
        hooks.updateToolCounts = [this] { host.UpdateToolCounts(); };
        hooks.getSelectMode = [this](const CTool& tool) { return getSelectMode ? getSelectMode(tool) : 0; };
        hooks.setSelectMode = [this](CTool& tool, int mode) {
            if (setSelectMode) setSelectMode(tool, mode);
        };
        hooks.getMirrorMode = [this](const CTool& tool) { return getMirrorMode ? getMirrorMode(tool) : 0; };
        hooks.setMirrorMode = [this](CTool& tool, int command) {
            if (setMirrorMode) setMirrorMode(tool, command);
        };
        return hooks;
    }

    bool m_leftDown = false;
    CSettings m_savedSettings;
    std::string m_oldXdg;
    bool m_hadXdg = false;
    std::string m_tempDir;
};
