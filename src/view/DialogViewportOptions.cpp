/*
 * Shows and edits one viewport of the main frame's 2 x 2 grid. The choices m_mode and m_pane are
 * copied from the buttons by ReadControls and back into them by WriteControls; each handler reads
 * them and applies the change to the viewport at once. A mode change sets the edited view's mode
 * and copies that mode's projection indicator into the preview; a pane change makes that pane's
 * viewport the edited one and re-applies its own mode. The preview's GL is set up on the canvas's
 * first paint, which also runs Start; left-button drags on the canvas are forwarded to the preview
 * in screen coordinates.
 */
#include "platform/wx/PointerWarp.h"
#include "view/DialogViewportOptions.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/glcanvas.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>

#include "app/MainFrame.h"
#include "document/ViewportOptionsLogic.h"
#include "model/Dpi.h"
#include "tools/Tool.h"
#include "view/OpenGLView.h"

using namespace viewport_options;

namespace {
// Button ids follow on from these in index order, so button i has id FIRST + i.
enum {
    IDC_PREVIEW = 1016,
    IDC_MODE_FIRST = 1021,  // 1021..1028
    IDC_PANE_FIRST = 1029,  // 1029..1032
};

// Entry i labels mode button i.
const char* const kModeTexts[CDialogViewportOptions::MODE_BUTTONS] = {
    "Front", "Back", "Left", "Right", "Top", "Bottom", "3D Rotate", "3D Look"};

COpenGLView* ViewOfPane(int pane) {
    // RowOfPane and ColumnOfPane give the pane's place in the grid; without a main frame there is
    // no view.
    return g_pMainFrame != nullptr ? g_pMainFrame->GetViewport(RowOfPane(pane), ColumnOfPane(pane)) : nullptr;
}
}  // namespace

CDialogViewportOptions::CDialogViewportOptions(wxWindow* parent, COpenGLView* view)
    : wxDialog(parent, wxID_ANY, "Viewport Options"), m_view(view) {
    // If view is none of the four viewports, m_pane stays 0.
    for (int pane = 0; pane < PANES; ++pane)
        if (ViewOfPane(pane) == view) m_pane = pane;
    m_mode = view != nullptr ? ModeButtonOfViewMode(view->GetViewMode()) : -1;

    m_canvas = COpenGLPreview::CreateTargetCanvas(this, IDC_PREVIEW);
    m_canvas->SetMinSize(wxSize(ScaleForDpi(240), ScaleForDpi(180)));

    auto* modes = new wxBoxSizer(wxVERTICAL);
    for (int button = 0; button < MODE_BUTTONS; ++button) {
        m_modeButtons[button] = new wxRadioButton(this, IDC_MODE_FIRST + button, kModeTexts[button],
                                                  wxDefaultPosition, wxDefaultSize, button == 0 ? wxRB_GROUP : 0);
        modes->Add(m_modeButtons[button], 0, wxALL, 2);
        m_modeButtons[button]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnModeChanged(); });
    }
    // A radio group always has a checked member; this hidden one stands for none.
    m_noMode = new wxRadioButton(this, wxID_ANY, "");
    m_noMode->Hide();

    auto* panes = new wxGridSizer(2, 2, 2, 2);
    for (int pane = 0; pane < PANES; ++pane) {
        m_paneButtons[pane] = new wxToggleButton(this, IDC_PANE_FIRST + pane, "", wxDefaultPosition,
                                                 wxSize(ScaleForDpi(64), -1));
        panes->Add(m_paneButtons[pane], 0, wxEXPAND);
        // Toggle buttons are not exclusive on their own: the handler presses only the clicked one,
        // so a click on the pressed button leaves it pressed.
        m_paneButtons[pane]->Bind(wxEVT_TOGGLEBUTTON, [this, pane](wxCommandEvent&) {
            for (int other = 0; other < PANES; ++other) m_paneButtons[other]->SetValue(other == pane);
            OnPaneChanged();
        });
    }

    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(panes, 0, wxALL, 4);
    side->AddStretchSpacer();
    side->Add(new wxButton(this, wxID_OK, "Close"), 0, wxALIGN_RIGHT | wxALL, 4);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_canvas, 1, wxEXPAND | wxALL, 6);
    top->Add(modes, 0, wxALL, 6);
    top->Add(side, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);
    // Close is both the affirmative and the escape button, so Enter, Escape and Close all end the
    // dialog; there is nothing to cancel because every choice is already applied.
    SetAffirmativeId(wxID_OK);
    SetEscapeId(wxID_OK);
    CentreOnParent();

    // The buttons show the view's mode and pane before the first paint.
    WriteControls();
    RelabelPanes();

    m_canvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
    m_canvas->Bind(wxEVT_LEFT_DOWN, &CDialogViewportOptions::OnLeftDown, this);
    m_canvas->Bind(wxEVT_LEFT_UP, &CDialogViewportOptions::OnLeftUp, this);
    m_canvas->Bind(wxEVT_MOTION, &CDialogViewportOptions::OnMouseMove, this);
    // A lost capture ends the drag, so later moves are not forwarded as dragging.
    m_canvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragging = false; });
}

void CDialogViewportOptions::OnPaint() {
    wxPaintDC dc(m_canvas);
    // If InitGL fails, each later paint tries again, and DrawPreview draws nothing meanwhile.
    if (!m_preview.IsInitialised()) {
        m_preview.SetTarget(m_canvas);
        m_preview.InitGL();
        if (m_preview.IsInitialised()) Start();
    }
    DrawPreview();
}

void CDialogViewportOptions::Start() {
    if (m_started) return;
    m_started = true;
    WriteControls();
    OnModeChanged();
    OnPaneChanged();
}

void CDialogViewportOptions::ReadControls() {
    // m_mode restarts at -1 so that only the hidden button being checked yields -1; m_pane keeps
    // its value when no pane button is pressed.
    m_mode = -1;
    for (int button = 0; button < MODE_BUTTONS; ++button)
        if (m_modeButtons[button]->GetValue()) m_mode = button;
    for (int pane = 0; pane < PANES; ++pane)
        if (m_paneButtons[pane]->GetValue()) m_pane = pane;
}

void CDialogViewportOptions::WriteControls() {
    // A mode outside 0..7 checks the hidden button, which unchecks every visible one.
    if (m_mode >= 0 && m_mode < MODE_BUTTONS) m_modeButtons[m_mode]->SetValue(true);
    else m_noMode->SetValue(true);
    for (int pane = 0; pane < PANES; ++pane) m_paneButtons[pane]->SetValue(pane == m_pane);
}

void CDialogViewportOptions::ChooseMode(int button) {
    if (button < 0 || button >= MODE_BUTTONS) return;
    m_modeButtons[button]->SetValue(true);
    OnModeChanged();
}

void CDialogViewportOptions::ChoosePane(int pane) {
    if (pane < 0 || pane >= PANES) return;
    for (int other = 0; other < PANES; ++other) m_paneButtons[other]->SetValue(other == pane);
    OnPaneChanged();
}

void CDialogViewportOptions::OnModeChanged() {
    ReadControls();
    if (m_view == nullptr) return;
    m_preview.perspective = false;
    // No checked button (a view in Ortho Rotate) leaves the view as it is.
    const int mode = ViewModeOfModeButton(m_mode);
    if (mode >= 0) m_view->SetViewMode(mode);
    // The indicator comes from the view's actual mode, so with no button checked it still shows
    // the view's current projection.
    const SProjectionIndicator indicator = IndicatorOfViewMode(m_view->GetViewMode());
    m_preview.indicatorPitch = indicator.pitch;
    m_preview.indicatorYaw = indicator.yaw;
    m_preview.perspective = indicator.perspective;
    // The edited pane's label follows its new mode.
    RelabelPanes();
    m_view->Redraw();
    DrawPreview();
}

void CDialogViewportOptions::OnPaneChanged() {
    ReadControls();
    // A pane with no viewport keeps the current edited view.
    if (COpenGLView* view = ViewOfPane(m_pane)) m_view = view;
    if (m_view == nullptr) return;
    // The buttons are set from the newly edited view's mode, so OnModeChanged reads that same mode
    // back and changes nothing in the view.
    m_mode = ModeButtonOfViewMode(m_view->GetViewMode());
    WriteControls();
    // Applies the same mode again and shows its indicator.
    OnModeChanged();
    DrawPreview();
}

void CDialogViewportOptions::RelabelPanes() {
    for (int pane = 0; pane < PANES; ++pane) {
        const COpenGLView* view = ViewOfPane(pane);
        m_paneButtons[pane]->SetLabel(view != nullptr ? PaneLabelOfViewMode(view->GetViewMode()) : "");
    }
}

void CDialogViewportOptions::DrawPreview() {
    if (m_preview.IsInitialised()) m_preview.Draw();
}

void CDialogViewportOptions::OnLeftDown(wxMouseEvent& event) {
    // The preview takes screen coordinates, so the canvas position is converted first.
    const wxPoint screen = m_canvas->ClientToScreen(PointerOfEvent(*m_canvas, event).GetPosition());
    m_preview.OnLButtonDown(MK_LBUTTON, screen.x, screen.y);
    m_dragging = true;
    // With the mouse captured, a drag keeps reaching the canvas when the pointer leaves it;
    // OnLeftUp releases the capture.
    if (!m_canvas->HasCapture()) m_canvas->CaptureMouse();
    event.Skip();
}

void CDialogViewportOptions::OnLeftUp(wxMouseEvent& event) {
    const wxPoint screen = m_canvas->ClientToScreen(PointerOfEvent(*m_canvas, event).GetPosition());
    // The drag goes as far as the pointer went before the button came up,
    // also when the last moves were not reported.
    if (m_dragging) m_preview.OnMouseMove(MK_LBUTTON, screen.x, screen.y);
    // Flags 0: the button is no longer down.
    m_preview.OnLButtonUp(0, screen.x, screen.y);
    m_dragging = false;
    if (m_canvas->HasCapture()) m_canvas->ReleaseMouse();
    event.Skip();
}

void CDialogViewportOptions::OnMouseMove(wxMouseEvent& event) {
    if (m_dragging) {
        const wxMouseState at = PointerOfEvent(*m_canvas, event);
        const wxPoint screen = m_canvas->ClientToScreen(at.GetPosition());
        // The drag is forwarded without the button flag when the left button is no longer down,
        // e.g. when it came up without an up event.
        m_preview.OnMouseMove(at.LeftIsDown() ? MK_LBUTTON : 0u, screen.x, screen.y);
    }
    event.Skip();
}

void RunViewportOptions(COpenGLView* view) {
    // ShowModal returns only when the dialog is closed.
    CDialogViewportOptions dialog(g_pMainFrame, view);
    dialog.ShowModal();
}
