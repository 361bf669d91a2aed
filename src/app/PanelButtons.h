#pragma once
// The push buttons of the groups, smoothing-groups and materials panels:
// 16-pixel icon buttons with tooltips, or text buttons, each known by its
// control number and calling its handler when pressed.

#include <functional>
#include <map>

#include <wx/anybutton.h>
#include <wx/string.h>

class wxWindow;

class CPanelButtons {
public:
    explicit CPanelButtons(wxWindow* panel) : m_panel(panel) {}

    // An icon button (icon resource number) with its tooltip.
    wxAnyButton* AddIcon(int control, int icon, const char* tooltip, const char* label, std::function<void()> onPress);
    // A button with a text label and no tooltip.
    wxAnyButton* AddText(int control, const char* label, std::function<void()> onPress);

    // The buttons' tooltips, on or off (SHOW_TOOLTIPS).
    void ApplyTooltips(bool show);
    // The button of a control number, or null.
    wxAnyButton* Get(int control) const;

private:
    wxWindow* m_panel;
    std::map<int, wxAnyButton*> m_buttons;
    std::map<wxAnyButton*, wxString> m_tooltips;
};
