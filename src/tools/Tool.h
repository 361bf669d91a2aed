#pragma once
// The base of every editing tool. The main frame owns one object of each
// tool and holds at most one as the current tool; the viewports offer their
// mouse, key, cursor and paint events to the current tool before they use
// them themselves. A tool reads its viewport through CViewServices and
// reaches the main frame through the host services, so it runs headless in
// tests. Its dialog (the options in the tools panel) is made by the GUI.

#include <functional>
#include <string>

#include "model/Vector3.h"
#include "tools/ToolDialog.h"

class CViewServices;

// Mouse key state passed with every mouse hook.
enum EMouseFlags : unsigned {
    MK_LBUTTON = 0x01,
    MK_RBUTTON = 0x02,
    MK_SHIFT = 0x04,
    MK_CONTROL = 0x08,
    MK_MBUTTON = 0x10,
};

// Key codes passed to the key hooks: letters and digits are their upper-case
// characters ('A'..'Z', '0'..'9'); the rest follow these numbers.
enum EViewKey : unsigned {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_NUMPAD0 = 0x60,  // .. VK_NUMPAD0 + 9
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_F1 = 0x70,       // .. VK_F1 + 11
};

// A point in a view's client area, in pixels, y downwards.
struct SViewPoint {
    int x = 0;
    int y = 0;
};

// Set while the Z key is held in a view; tools read it as their constraint modifier.
extern bool g_bZKeyDown;

class CTool {
public:
    // dialogTemplate: the number of the tool's dialog (its options panel).
    explicit CTool(int dialogTemplate);
    virtual ~CTool();
    CTool(const CTool&) = delete;
    CTool& operator=(const CTool&) = delete;

    int GetDialogTemplate() const { return m_dialogTemplate; }

    // --- hooks the views call; TRUE means the tool used the event ---------
    // true: the view does not navigate its camera.
    virtual bool OnViewMouseMove(unsigned flags, SViewPoint point);
    // The result is ignored by the view.
    virtual bool OnViewLButtonDown(unsigned flags, SViewPoint point);
    // true: the view does not clear the selection.
    virtual bool OnViewLButtonUp(unsigned flags, SViewPoint point);
    // true: the view skips its default handling.
    virtual bool OnViewRButtonDown(unsigned flags, SViewPoint point);
    // true: the view shows no context menu.
    virtual bool OnViewRButtonUp(unsigned flags, SViewPoint point);
    // true: the tool has set the cursor shape.
    virtual bool OnViewSetCursor();
    virtual void OnViewKeyDown(unsigned key, unsigned repeatCount, unsigned keyFlags);
    virtual void OnViewKeyUp(unsigned key, unsigned repeatCount, unsigned keyFlags);
    // Drawn after the view has cleared its depth buffer.
    virtual void DrawOverlay(CViewServices& view);
    // Drawn with the scene's model-view matrix and depth buffer.
    virtual void DrawInScene(CViewServices& view);

    // --- life of the current tool -------------------------------------------
    // The tool becomes current (also after undo, redo and open).
    virtual void Activate();
    // Drops any unfinished gesture and every pointer into the model; runs
    // when the tool is left, on Escape, and before Activate after undo,
    // redo and open have replaced the working state.
    virtual void Cancel();
    virtual bool UndoStep();
    // Enter in a view: reaches the tool's OnOK.
    virtual void Apply();
    // The size of the shape the tool would create (the tools panel's counters).
    virtual int GetPreviewVertexCount() const;
    virtual int GetPreviewTriangleCount() const;
    // A timer of the tool went off (see SetTimer).
    virtual void OnTimer(int id);

    // Enter and Escape inside the tool's dialog never close it; a tool that
    // commits something on Enter overrides OnOK.
    virtual void OnOK();
    virtual void OnCancel();

    // --- helpers every tool calls ---------------------------------------------
    // Repaints the four viewports at once.
    static void RedrawViews();
    // Status pane 2: live measurements, "" when idle.
    static void SetStatusText(const std::string& text);
    // Status pane 3 from the active view's cursor point.
    static void UpdateCursorStatus();
    // The tools panel's vertex and triangle counters.
    static void UpdateCounters();
    // The viewport the tool works in (the frame's active view), or null.
    static CViewServices* ActiveView();
    // Starts (or restarts) timer id of the tool, going off every
    // milliseconds until KillTimer; each tick reaches OnTimer while the tool
    // is current.
    static void SetTimer(int id, int milliseconds);
    static void KillTimer(int id);
    // Makes the tool of a tools-panel command current (as its button does).
    static void SelectTool(int command);
    // Reads the dialog's controls into the tool's members.
    void OnModeChanged();
    // Shows the tool's members in the dialog's controls (the other direction).
    void UpdateDialog();
    // Installed by a dialog with controls of its own beyond the control
    // table: copies its controls into the tool, and the tool into them.
    void SetDialogReader(std::function<void()> reader) { m_readDialog = std::move(reader); }
    void SetDialogWriter(std::function<void()> writer) { m_writeDialog = std::move(writer); }

    // The tool's options dialog as data: its controls, their bindings to the
    // tool's members, their enabled, shown and caption state, and the
    // tool's reactions to them (tools/ToolDialog.h). The GUI builds the
    // dialog in the tools panel from it.
    CToolDialog& Dialog() { return m_dialog; }
    const CToolDialog& Dialog() const { return m_dialog; }

    // --- state the views read and the dragging tools share ------------------
    bool ShowSnapCrosshair = false;  // draw the snap crosshair at the snapped cursor
    unsigned char ToolFlag = 0;      // free for the subclass
    int BusyState = 0;               // nonzero mid-gesture: the views do not navigate
    bool Pressed = false;            // a left-button drag is under way
    CVector3 PressPoint;             // model point where the drag began
    CVector3 CursorPoint;            // model point reached by the drag's last move
    int ButtonDownX = 0;             // client pixel of the last accepted left press
    int ButtonDownY = 0;
    int LastMouseX = 0;              // client pixel of the last mouse event used
    int LastMouseY = 0;
    int PressMouseX = 0;             // a client pixel kept by the tool
    int PressMouseY = 0;

private:
    int m_dialogTemplate;
    std::function<void()> m_readDialog;
    std::function<void()> m_writeDialog;
    CToolDialog m_dialog;
};
