/*
 * Builds the panels' push buttons and records each under its control number; icon buttons also
 * keep their tooltip text here, so ApplyTooltips can later clear it and put it back.
 */
#include "app/PanelButtons.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>

#include "app/Icons.h"

wxAnyButton* CPanelButtons::AddIcon(int control, int icon, const char* tooltip, const char* label,
                                    std::function<void()> onPress) {
    // If no 16-pixel bitmap can be loaded, the button shows the text label instead but still gets
    // its tooltip.
    wxBitmap bitmap = LoadIconBitmap(icon, 16);
    wxAnyButton* button = nullptr;
    // The panels' own ids stay out of the program's command numbers, so the
    // frame's command updates never grey these buttons.
    if (bitmap.IsOk()) button = new wxBitmapButton(m_panel, wxID_ANY, bitmap);
    else button = new wxButton(m_panel, wxID_ANY, wxString::FromUTF8(label), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    button->Bind(wxEVT_BUTTON, [onPress](wxCommandEvent&) { onPress(); });
    // Reusing a control number replaces the earlier entry, so Get finds only the later button.
    m_buttons[control] = button;
    m_tooltips[button] = wxString::FromUTF8(tooltip);
    button->SetToolTip(m_tooltips[button]);
    return button;
}

wxAnyButton* CPanelButtons::AddText(int control, const char* label, std::function<void()> onPress) {
    auto* button = new wxButton(m_panel, wxID_ANY, wxString::FromUTF8(label), wxDefaultPosition, wxDefaultSize,
                                wxBU_EXACTFIT);
    button->Bind(wxEVT_BUTTON, [onPress](wxCommandEvent&) { onPress(); });
    m_buttons[control] = button;
    return button;
}

void CPanelButtons::ApplyTooltips(bool show) {
    // Only buttons made by AddIcon are listed here; off sets an empty tooltip, and on restores the
    // kept text.
    for (const auto& [button, text] : m_tooltips) button->SetToolTip(show ? text : wxString());
}

wxAnyButton* CPanelButtons::Get(int control) const {
    auto found = m_buttons.find(control);
    return found == m_buttons.end() ? nullptr : found->second;
}
