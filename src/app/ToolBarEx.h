#pragma once
// The main toolbar "Main". A right click on its Snap To Grid button opens
// the snap menu ("No Snap" and the GRID_SNAP values); the model counts sit
// at its right end, where a click opens the model statistics (a GTK menu
// bar cannot hold a right-aligned item of its own).

#include <wx/aui/auibar.h>

class wxStaticText;

class CToolBarEx : public wxAuiToolBar {
public:
    explicit CToolBarEx(wxWindow* parent);

    // The model counts' text ("Vertices: 0   Triangles: 0").
    void SetModelCountText(const wxString& text);
    wxString GetModelCountText() const;

    // The snap menu: "No Snap", then one item per snap value.
    static wxMenu* BuildSnapMenu();
    // Shows the snap menu when the point (toolbar client pixels) lies on the
    // Snap To Grid button; false when it does not.
    bool ShowSnapMenuAt(const wxPoint& point);
    // The buttons' tooltips on or off (the Options' Apply of SHOW_TOOLTIPS).
    void ApplyTooltips(bool show);
    bool AreTooltipsShown() const { return m_tooltipsShown; }

private:
    void AddButtons();
    void OnRightDown(wxMouseEvent& event);
    // Status pane 0 shows the prompt of the button under the pointer.
    void OnPointerMove(wxMouseEvent& event);
    void OnPointerLeave(wxMouseEvent& event);
    void ShowPrompt(int toolId);

    wxStaticText* m_modelCounts = nullptr;
    bool m_tooltipsShown = true;
    int m_promptTool = wxID_NONE;
};
