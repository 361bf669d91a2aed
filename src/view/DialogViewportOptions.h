#pragma once
// "Viewport Options": picks one of the four viewports by its place in the
// 2 x 2 layout and sets its view mode; every choice applies at once, and
// only "Close" ends the dialog. A GL preview shows the model under an orbit
// camera with the chosen projection; dragging in it with the left button
// turns the preview's camera.

#include <wx/dialog.h>

#include "view/PreviewProjection.h"

class COpenGLView;
class wxGLCanvas;
class wxMouseEvent;
class wxRadioButton;
class wxToggleButton;

class CDialogViewportOptions : public wxDialog {
public:
    static constexpr int MODE_BUTTONS = 8;
    static constexpr int PANES = 4;

    // For view, which must be one of the main frame's four viewports.
    CDialogViewportOptions(wxWindow* parent, COpenGLView* view);

    COpenGLView* GetEditedView() const { return m_view; }
    // The checked mode button (0..7: Front..Bottom, 3D Rotate, 3D Look), -1 for none.
    int GetModeChoice() const { return m_mode; }
    int GetPaneChoice() const { return m_pane; }
    wxRadioButton* GetModeButton(int button) const { return m_modeButtons[button]; }
    wxToggleButton* GetPaneButton(int pane) const { return m_paneButtons[pane]; }
    wxGLCanvas* GetPreviewCanvas() const { return m_canvas; }
    CPreviewProjection& GetPreview() { return m_preview; }

    // What the first paint does: the handlers run once with the view's own
    // choices (which changes nothing). Runs only once.
    void Start();
    // A click on a mode button (0..7) or a pane button (0..3).
    void ChooseMode(int button);
    void ChoosePane(int pane);

private:
    void OnPaint();
    // Reads the controls into the choices.
    void ReadControls();
    // Shows the choices in the controls.
    void WriteControls();
    // Applies the chosen mode to the edited view and updates the preview.
    void OnModeChanged();
    // Edits the viewport of the chosen pane, showing its mode.
    void OnPaneChanged();
    void RelabelPanes();
    void DrawPreview();
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);

    COpenGLView* m_view = nullptr;
    CPreviewProjection m_preview;
    int m_mode = -1;
    int m_pane = 0;
    wxGLCanvas* m_canvas = nullptr;
    wxRadioButton* m_modeButtons[MODE_BUTTONS] = {};
    // Checked to show that no mode button is (a view in Ortho Rotate).
    wxRadioButton* m_noMode = nullptr;
    wxToggleButton* m_paneButtons[PANES] = {};
    bool m_started = false;
    bool m_dragging = false;
};

// The context menu's "Options...": runs the dialog for view.
void RunViewportOptions(COpenGLView* view);
