#pragma once
// The tools panel: a push-like button for every tool (the four selection
// modes among them), the vertex and triangle counters of the current tool's
// preview, and below them the tools' dialogs, of which only the current
// tool's is shown.

#include <map>

#include <wx/panel.h>
#include <wx/scrolwin.h>

class wxAnyButton;
class wxStaticText;
class wxSizer;
class CMainFrame;

class CToolsPanel : public wxPanel {
public:
    // Control numbers of the counters.
    static constexpr int ID_VERTEX_COUNTER = 1178;
    static constexpr int ID_TRIANGLE_COUNTER = 1179;

    CToolsPanel(wxWindow* parent, CMainFrame& frame);

    // The area that holds the tools' dialogs (their parent window).
    wxWindow* DialogArea() const { return m_dialogArea; }
    // The scrolled window round the dialog area.
    wxScrolledWindow* ScrolledArea() const { return m_scrolledArea; }
    // Shows or hides a tool's dialog and lays the panel out again; the
    // panel widens to a shown dialog that needs more room (it never
    // narrows again, so the views do not jump at each tool change).
    void ShowDialog(wxWindow* dialog, bool show);

    // The counters: hidden, or shown with "Vertices: %i" and "Triangles: %i".
    void ShowCounters(bool show, int vertices, int triangles);
    bool AreCountersShown() const;
    wxString GetCounterText(int counter) const;

    // The buttons' tooltips, on or off (SHOW_TOOLTIPS).
    void ApplyTooltips(bool show);

    // The button of a command number, or null.
    wxAnyButton* GetButton(int command) const;

private:
    void AddButton(wxSizer* sizer, int command, int icon, const char* tooltip, const char* label);
    void OnButton(wxCommandEvent& event);
    void OnUpdateButton(wxUpdateUIEvent& event);
    // Makes the panel (and its dock) at least width pixels wide.
    void Widen(int width);
    void ApplyWidth();

    CMainFrame& m_frame;
    std::map<int, wxAnyButton*> m_buttons;  // by command number
    std::map<wxAnyButton*, wxString> m_tooltips;
    wxStaticText* m_vertexCounter = nullptr;
    wxStaticText* m_triangleCounter = nullptr;
    wxScrolledWindow* m_scrolledArea = nullptr;
    wxWindow* m_dialogArea = nullptr;
    int m_width = 0;  // the panel's width: the buttons, the counters and the widest dialog shown
};
