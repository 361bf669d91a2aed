#pragma once
// The UV editor's window: a top-level frame run modally over the main
// window (a dialog has no menu bar on GTK), with the material filter, the
// select-mode and command buttons, the option boxes, the menu, and the map
// and model areas. It routes keys and the mouse to the editor (uv/) and
// its two previews, and asks for a repaint of a view when the editor
// redraws it (the views paint when the toolkit gets to them).

#include <wx/frame.h>

#include "app/OpenMenuWatch.h"
#include "platform/wx/PointerWarp.h"
#include "uv/UVEditor.h"
#include "uv/UVPreviews.h"

class wxAnyButton;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxGLCanvas;
class wxGUIEventLoop;
class wxPanel;
class wxToggleButton;

class CUVEditorFrame : public wxFrame, public CUVEditorViews {
public:
    // Sized to the rectangle of sizeLike (the main window) at (0, 0).
    CUVEditorFrame(CUVEditor& editor, wxWindow* sizeLike);
    ~CUVEditorFrame() override;

    // Shows the editor with every other window disabled and returns when it closes.
    void RunModal();
    // The editor window open at the moment, or null.
    static CUVEditorFrame* Current();

    // Runs one of the editor's command numbers (menu, buttons, keys).
    void RunCommand(int command);
    // The editor's keys; false for keys it leaves to the focused control.
    bool HandleKey(const wxKeyEvent& event);
    void Close();

    CUVMapPreview& MapPreview() { return m_map; }
    CUVModelPreview& ModelPreview() { return m_model; }
    wxGLCanvas* MapCanvas() const { return m_mapCanvas; }
    wxGLCanvas* ModelCanvas() const { return m_modelCanvas; }
    wxPanel* Client() const { return m_panel; }
    wxChoice* MaterialCombo() const { return m_combo; }
    // 0 split, 1 map maximized, 2 model maximized.
    int Maximized() const;

    // --- CUVEditorViews
    // Each asks for one repaint of its view; requests before it comes make one frame.
    void RedrawMap() override;
    void RedrawModel() override;
    void UpdateUndoButtons(bool canUndo, bool canRedo) override;
    void ClearPickedVertex() override { m_map.view.pickedVertex = nullptr; }
    void HideCursorAndMoveBack(int dx, int dy) override;
    void ShowCursor() override;

private:
    void BuildMenu();
    void BuildControls();
    void ControlsFromEditor();
    void LayoutAreas();
    COpenGLPreview* HitTestPreview(const wxPoint& client) const;
    void OnCanvasMouse(wxMouseEvent& event);
    // A move to p, when the last one reported went elsewhere.
    void CatchUpMove(unsigned flags, const wxPoint& p);
    void OnCanvasPaint(wxPaintEvent& event);
    void OnCanvasSetCursor(wxSetCursorEvent& event);
    void OnCommandEvent(wxCommandEvent& event);
    void OnUpdateItem(wxUpdateUIEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnOptionControl(int command);
    void ToggleMaximized();
    // Copy, Copy Y and Copy Normals: the map as a picture on the clipboard.
    void OnCopyMap(CUVMapPreview::EPicture kind);
    // Save: the shaded map picture in an image file.
    void OnSaveMap();
    // The map area goes back to its place in the split layout.
    void PutMapAreaBack();

    CUVEditor& m_editor;
    CUVMapPreview m_map;
    CUVModelPreview m_model;
    wxPanel* m_panel = nullptr;
    wxGLCanvas* m_mapCanvas = nullptr;
    wxGLCanvas* m_modelCanvas = nullptr;
    wxChoice* m_combo = nullptr;
    wxToggleButton* m_modeButtons[4] = {};
    wxButton* m_undo = nullptr;
    wxButton* m_redo = nullptr;
    wxCheckBox* m_tile = nullptr;
    wxCheckBox* m_snap = nullptr;
    wxCheckBox* m_wire = nullptr;
    COpenGLPreview* m_active = nullptr;
    COpenGLPreview* m_maximized = nullptr;
    wxPoint m_lastMove{-1, -1};  // client point of the last mouse move
    COpenMenuWatch m_menus;
    wxGUIEventLoop* m_loop = nullptr;
    bool m_closed = false;
    bool m_cursorHidden = false;
    // The pointer of the previews' endless drags (see PointerWarp.h).
    CEndlessPointer m_pointer;
};

// The UV Editor command of the main window: the editor on the document's
// selection, run modally over parent.
class CZelkDoc;
void RunUVEditorWindow(CZelkDoc& doc, wxWindow* parent);
