#pragma once
// The 2 x 2 splitter that holds the four viewports. The split position is
// kept as fractions of the window size (CSplitterLayout); one pane can fill
// the whole window and back; a double-click on a bar or "Reset Layout" on
// its context menu gives the four panes equal size again.

#include <wx/window.h>

#include "app/SplitterLayout.h"

class CSplitterWndEx : public wxWindow {
public:
    CSplitterWndEx(wxWindow* parent, wxWindowID id);

    // Puts a child window into a pane; the splitter sizes it from then on.
    void SetPane(int row, int column, wxWindow* pane);
    wxWindow* GetPane(int row, int column) const { return m_panes[row & 1][column & 1]; }

    void SetBarSize(int size) { m_layout.barSize = size; }
    // Takes the fractions from the current layout.
    void ReadFractions() { m_layout.ReadFractions(); }
    // Sizes rows and columns from the fractions and lays the panes out.
    void ApplyLayout();
    bool IsMaximized() { return m_layout.IsMaximized(); }
    // Toggles maximization of one pane.
    void MaximizePane(int row, int column);
    void RestoreLayout();
    // "Reset Layout" and a double-click on a bar.
    void OnResetLayout();

    const CSplitterLayout& Layout() const { return m_layout; }

private:
    enum EDrag { DRAG_NONE = 0, DRAG_COLUMN = 1, DRAG_ROW = 2 };

    // Moves the children to the layout's rectangles and repaints the bars.
    void PlacePanes();
    int BarsAt(const wxPoint& point) const;
    void UpdateCursor(int bars);

    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    // The bars being dragged to a client point.
    void DragBarsTo(const wxPoint& at);
    void OnLeftDClick(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    CSplitterLayout m_layout;
    wxWindow* m_panes[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    int m_drag = DRAG_NONE;
};
