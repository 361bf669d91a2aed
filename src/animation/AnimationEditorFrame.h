#pragma once
// The animation editor's window (GUI build): eight view buttons with undo
// and redo, the preview with its filmstrip, the animations panel, the File
// and View menus, the context menu of the preview and the playback timer.
// It runs modally over the main frame and writes the animations back into
// the document whenever it closes.

#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>

#include "animation/AnimationEditor.h"
#include "animation/AnimationPreview.h"
#include "app/OpenMenuWatch.h"
#include "platform/wx/PointerWarp.h"

class CAnimationsPanelWindow;
class wxButton;
class wxGLCanvas;
class wxGUIEventLoop;
class wxToggleButton;

class CAnimationEditorFrame : public wxFrame, public CAnimationEditor {
public:
    // sendCommand runs a command the editor does not handle (Import and
    // Export) in the main frame.
    CAnimationEditorFrame(CZelkDoc& doc, wxWindow* mainFrame, std::function<void(int)> sendCommand);
    ~CAnimationEditorFrame() override;

    // Shows the editor over its disabled main frame and returns once it closed.
    void RunModal();
    // What opening does before the window shows: places it over the main
    // frame and copies the document.
    void Open();

    // --- view modes -------------------------------------------------------------
    // F1-F8: the mode's camera and angles, without a redraw.
    void RunViewCommand(int mode);
    // The radio buttons: the mode's camera and angles, then a redraw.
    void OnViewRadio(int mode);
    // The View menu's items (33381-33388) and the shading items (158-161).
    void OnViewCommandRange(int id);
    // What the View menu's items would show: the check mark of each mode.
    bool IsViewChecked(int menuCommand) const;
    // The context menu of the preview with its check marks, or null outside
    // the main view (the caller owns it).
    wxMenu* MakeContextMenu(const wxPoint& canvasPoint) const;

    // --- hooks of the core editor ------------------------------------------------
    void PanelChanged() override;
    void UpdateUndoButtons() override;
    // Asks for a repaint of the preview (coalesced, never painted at once).
    void RedrawPreview() override;
    // Draws the preview now (tests that read its pixels back).
    void DrawPreview();
    void ScrollFilmstrip(int kind) override;
    void EnablePlayback(bool on) override;

    CAnimationPreview Preview;
    wxGLCanvas* Canvas = nullptr;
    CAnimationsPanelWindow* Panel = nullptr;
    wxButton* UndoButton = nullptr;
    wxButton* RedoButton = nullptr;
    wxToggleButton* ViewButtons[8] = {};
    wxTimer PlaybackTimer;

    // Runs once the window is shown inside its modal loop (tests drive the
    // editor from here).
    static std::function<void(CAnimationEditorFrame&)> s_onShown;

private:
    void BuildMenus();
    void BuildControls();
    void Layout(bool maximized);
    void OnPaintCanvas();
    void OnKey(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCanvasLeftDown(wxMouseEvent& event);
    void OnCanvasMotion(wxMouseEvent& event);
    void OnCanvasLeftUp(wxMouseEvent& event);
    void ShowContextMenu(const wxPoint& canvasPoint);
    void MirrorViewButtons();
    // Playback: each tick asks for one paint, and the paint starts the timer
    // for the next tick (a one-shot of at least the shortest interval); a
    // tick waits while the process has used more than its share of a core
    // since the last one, so ticks never crowd out input or paints.
    static constexpr int kMinimumTickMilliseconds = 10;
    static constexpr double kProcessorShare = 0.5;
    // A tick waits for the share at most this long: work of the process that
    // is not the playback's (another window, a thread) must not stop it.
    static constexpr double kLongestTickWait = 0.25;
    double m_lastTickProcessor = -1.0;  // processor seconds at the last tick; -1 before the first
    std::chrono::steady_clock::time_point m_lastTickWall;
    void ScheduleTick(int milliseconds);
    void OnPlaybackTimer();

    wxWindow* m_mainFrame;
    std::function<void(int)> m_sendCommand;
    wxGUIEventLoop* m_loop = nullptr;
    bool m_closed = false;
    wxMenu* m_contextMenu = nullptr;
    COpenMenuWatch m_menus;
    // The pointer of the preview's endless drags (see PointerWarp.h).
    CEndlessPointer m_pointer;
};

// The document command "Animations Editor..." (A): "Nothing to animate."
// without bones; otherwise the editor runs modally and "Edit Animations" is
// recorded when it changed the animations.
void RunAnimationEditorCommand(CZelkDoc& doc, wxWindow* mainFrame, std::function<void(int)> sendCommand);
