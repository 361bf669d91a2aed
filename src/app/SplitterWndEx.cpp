/*
 * Holds up to four child panes and keeps them in the rectangles of a CSplitterLayout. Each resize,
 * maximize, reset or drag updates the layout first, then PlacePanes moves, shows or hides the
 * children and repaints the face that shows through as bars. A drag starts with a left press over
 * a bar and captures the mouse, moves the bars on each motion, and on release turns the final
 * pixel sizes into fractions before laying out again, so later resizes keep the dragged
 * proportions.
 */
#include "app/SplitterWndEx.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "app/CommandMap.h"
#include "platform/wx/PointerWarp.h"
#include "resources/CommandIds.h"

CSplitterWndEx::CSplitterWndEx(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxCLIP_CHILDREN) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_SIZE, &CSplitterWndEx::OnSize, this);
    Bind(wxEVT_PAINT, &CSplitterWndEx::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CSplitterWndEx::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CSplitterWndEx::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &CSplitterWndEx::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &CSplitterWndEx::OnLeftDClick, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSplitterWndEx::OnCaptureLost, this);
    Bind(wxEVT_CONTEXT_MENU, &CSplitterWndEx::OnContextMenu, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnResetLayout(); }, CommandToWxId(ID_SPLITTER_RESET_LAYOUT));
    // The splitter's own command: enabled here, before the frame's command
    // update (which knows no handler for it) can grey it.
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, CommandToWxId(ID_SPLITTER_RESET_LAYOUT));
}

void CSplitterWndEx::SetPane(int row, int column, wxWindow* pane) {
    // Row and column are masked to 0 or 1, so any index lands in the 2 x 2 array; 3, for example,
    // becomes 1.
    m_panes[row & 1][column & 1] = pane;
    PlacePanes();
}

void CSplitterWndEx::ApplyLayout() {
    wxSize size = GetClientSize();
    m_layout.ApplyLayout(size.x, size.y);
    PlacePanes();
}

void CSplitterWndEx::MaximizePane(int row, int column) {
    m_layout.MaximizePane(row, column);
    PlacePanes();
}

void CSplitterWndEx::RestoreLayout() {
    m_layout.RestoreLayout();
    PlacePanes();
}

void CSplitterWndEx::OnResetLayout() {
    m_layout.ResetLayout();
    PlacePanes();
}

void CSplitterWndEx::PlacePanes() {
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            wxWindow* pane = m_panes[row][column];
            if (pane == nullptr) continue;
            SSplitterRect rect = m_layout.PaneRect(row, column);
            // A part that the layout gives zero width or height is hidden, not sized to nothing.
            if (rect.IsEmpty()) {
                pane->Hide();
                continue;
            }
            pane->SetSize(rect.x, rect.y, rect.width, rect.height);
            pane->Show();
            pane->Refresh(false);
        }
    }
    // The window paints only a plain face colour, and the bars are the parts of it that no pane
    // covers.
    Refresh();
}

int CSplitterWndEx::BarsAt(const wxPoint& point) const {
    int bars = DRAG_NONE;
    // A maximized layout offers no bar to drag.
    if (m_layout.maximized) return bars;
    // Where the two bars cross, both flags are set, so one drag moves the column and the row
    // together.
    if (m_layout.ColumnBarRect().Contains(point.x, point.y)) bars |= DRAG_COLUMN;
    if (m_layout.RowBarRect().Contains(point.x, point.y)) bars |= DRAG_ROW;
    return bars;
}

void CSplitterWndEx::UpdateCursor(int bars) {
    if (bars == (DRAG_COLUMN | DRAG_ROW)) SetCursor(wxCursor(wxCURSOR_SIZING));
    else if (bars == DRAG_COLUMN) SetCursor(wxCursor(wxCURSOR_SIZEWE));
    else if (bars == DRAG_ROW) SetCursor(wxCursor(wxCURSOR_SIZENS));
    else SetCursor(wxNullCursor);
}

void CSplitterWndEx::OnSize(wxSizeEvent& event) {
    wxSize size = event.GetSize();
    // A minimized frame gives zero sizes: keep the proportions for later.
    if (size.x > 0 && size.y > 0) ApplyLayout();
    event.Skip();
}

void CSplitterWndEx::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE)));
    dc.Clear();
}

void CSplitterWndEx::OnLeftDown(wxMouseEvent& event) {
    m_drag = BarsAt(PointerOfEvent(*this, event).GetPosition());
    // Capture keeps motion and button-up events coming if the pointer leaves the window during a
    // drag.
    if (m_drag != DRAG_NONE && !HasCapture()) CaptureMouse();
}

void CSplitterWndEx::OnMouseMove(wxMouseEvent& event) {
    // Where the pointer was when it moved, not when the move is handled.
    const wxPoint at = PointerOfEvent(*this, event).GetPosition();
    if (m_drag == DRAG_NONE) {
        UpdateCursor(BarsAt(at));
        return;
    }
    DragBarsTo(at);
}

void CSplitterWndEx::DragBarsTo(const wxPoint& at) {
    // Half the bar is taken off so the pointer stays in the bar's middle: with a bar of 5 and the
    // pointer at x 300, column 0 becomes 298 wide.
    if (m_drag & DRAG_COLUMN) m_layout.DragColumnTo(at.x - m_layout.barSize / 2);
    if (m_drag & DRAG_ROW) m_layout.DragRowTo(at.y - m_layout.barSize / 2);
    PlacePanes();
}

void CSplitterWndEx::OnLeftUp(wxMouseEvent& event) {
    if (HasCapture()) ReleaseMouse();
    if (m_drag == DRAG_NONE) return;
    // The bars end where the button came up, also when the last moves were not reported.
    DragBarsTo(PointerOfEvent(*this, event).GetPosition());
    m_drag = DRAG_NONE;
    // Fractions are read only here, at the end of a drag; ApplyLayout then derives the pixel sizes
    // from them again, which can move the bar slightly through rounding or the 0.95 snap.
    m_layout.ReadFractions();
    ApplyLayout();
}

void CSplitterWndEx::OnLeftDClick(wxMouseEvent& event) {
    if (BarsAt(event.GetPosition()) != DRAG_NONE) OnResetLayout();
}

// The drag ends without reading fractions, so the dragged sizes last only until the next
// ApplyLayout, which lays out from the fractions as they were before the drag.
void CSplitterWndEx::OnCaptureLost(wxMouseCaptureLostEvent&) { m_drag = DRAG_NONE; }

void CSplitterWndEx::OnContextMenu(wxContextMenuEvent& event) {
    // A menu requested from the keyboard has no position and is treated as the client origin; that
    // point lies inside the 3-pixel margin below, so no menu is shown.
    wxPoint point = event.GetPosition() == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(event.GetPosition());
    wxSize size = GetClientSize();
    // Only clicks well inside the splitter's own area (its bars) get the menu.
    if (point.x < 3 || point.y < 3 || point.x > size.x - 3 || point.y > size.y - 3) return;
    wxMenu menu;
    menu.Append(CommandToWxId(ID_SPLITTER_RESET_LAYOUT), "Reset Layout");
    PopupMenu(&menu, point);
}
