/*
 * Shows the drawing colours as a list of names over a working copy of the settings. Each button
 * edits the selected colour, or all colours, in the copy, marks the page modified and repaints the
 * preview at once. The preview is a child window painted by PaintPreview, which fills it with the
 * copy's background colour and strokes a frame and diagonal in the selected colour. WriteBack
 * saves the copy into g_settings and repaints the views.
 */
#include "app/OptionsPageColors.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/pen.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "document/Settings.h"
#include "model/Dpi.h"
#include "platform/HostServices.h"

namespace {
enum {
    IDC_COLOR_LIST = 1254,
    IDC_CHOOSE_COLOR = 1255,
    IDC_USE_DEFAULT = 1256,
    IDC_RESET_COLORS = 1257,
};

// The preview's place on the page at 96 DPI: the filled area from (267, 26)
// to (370, 86); the drawing inside it is given in page pixels too.
constexpr int kPreviewLeft = 267;
constexpr int kPreviewTop = 26;
constexpr int kPreviewRight = 370;
constexpr int kPreviewBottom = 86;
// The frame (270, 29)-(366, 82) and its diagonal as one line path.
const wxPoint kPreviewPath[] = {{270, 29}, {366, 82}, {366, 29}, {270, 29}, {270, 82}, {366, 82}};

// Unpacks a colour stored with red in the low byte, green in the next and blue in the third, so
// 0x0000FF gives pure red; the top byte is ignored.
wxColour ToWxColour(int colour) {
    const auto value = static_cast<uint32_t>(colour);
    return wxColour(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// A page point in the preview window's scaled client pixels.
wxPoint PreviewPoint(const wxPoint& page) {
    // Each coordinate and the origin are scaled separately, the same way previewSize is computed,
    // so points round the same way as the window's edges; when scaling leaves values unchanged,
    // (270, 29) maps to (3, 3).
    return wxPoint(ScaleForDpi(page.x) - ScaleForDpi(kPreviewLeft), ScaleForDpi(page.y) - ScaleForDpi(kPreviewTop));
}
}  // namespace

COptionsPageColors::COptionsPageColors(wxWindow* parent) : COptionsPage(parent, "Colors") {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_list = new wxListBox(this, IDC_COLOR_LIST, wxDefaultPosition, wxSize(ScaleForDpi(240), ScaleForDpi(300)));
    top->Add(m_list, 1, wxEXPAND | wxALL, 5);

    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* choose = new wxButton(this, IDC_CHOOSE_COLOR, "Choose Color");
    side->Add(choose, 0, wxEXPAND | wxALL, 3);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Color Preview");
    // The window covers exactly the preview area, 103 by 60 page pixels before scaling.
    const wxSize previewSize(ScaleForDpi(kPreviewRight) - ScaleForDpi(kPreviewLeft),
                             ScaleForDpi(kPreviewBottom) - ScaleForDpi(kPreviewTop));
    m_preview = new wxWindow(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, previewSize);
    m_preview->SetMinSize(previewSize);
    // The paint handler fills the whole client area itself, so no separate background erase is
    // needed.
    m_preview->SetBackgroundStyle(wxBG_STYLE_PAINT);
    box->Add(m_preview, 0, wxALL, 3);
    side->Add(box, 0, wxEXPAND | wxALL, 3);
    auto* useDefault = new wxButton(this, IDC_USE_DEFAULT, "Use Default");
    auto* reset = new wxButton(this, IDC_RESET_COLORS, "Reset Colors");
    side->Add(useDefault, 0, wxEXPAND | wxALL, 3);
    side->Add(reset, 0, wxEXPAND | wxALL, 3);
    top->Add(side, 0, wxALL, 5);
    SetSizer(top);

    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { RedrawPreview(); });
    choose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseColor(); });
    useDefault->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUseDefault(); });
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetColors(); });
    m_preview->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(m_preview);
        PaintPreview(dc);
    });
}

void COptionsPageColors::OnFirstShow() {
    m_list->Clear();
    for (int k = SETTINGS_FIRST_COLOR; k < SETTINGS_FIRST_COLOR + SETTINGS_COLOR_COUNT; ++k)
        m_list->Append(wxString::FromUTF8(CSettings::Info(static_cast<ESettingKey>(k)).shownAs));
    m_list->SetSelection(0);
    m_copy.CopyFrom(g_settings);
    RedrawPreview();
}

ESettingKey COptionsPageColors::SelectedKey() const {
    const int selected = m_list->GetSelection();
    // wxNOT_FOUND (-1) and any index past the colour keys fall back to COLOR_X.
    if (selected < 0 || selected >= SETTINGS_COLOR_COUNT) return COLOR_X;
    return static_cast<ESettingKey>(SETTINGS_FIRST_COLOR + selected);
}

void COptionsPageColors::SelectEntry(int index) {
    if (index < 0 || index >= static_cast<int>(m_list->GetCount())) return;
    m_list->SetSelection(index);
    RedrawPreview();
}

void COptionsPageColors::PaintPreview(wxDC& dc) const {
    const wxSize size = m_preview->GetClientSize();
    const wxColour background = ToWxColour(m_copy.GetInt(COLOR_BACKGROUND));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetPen(wxPen(ToWxColour(m_copy.GetInt(SelectedKey())), 1, wxPENSTYLE_SOLID));
    // Six points make one connected stroke: the diagonal from top left to bottom right, then the
    // right, top, left and bottom sides.
    wxPoint path[std::size(kPreviewPath)];
    for (size_t i = 0; i < std::size(kPreviewPath); ++i) path[i] = PreviewPoint(kPreviewPath[i]);
    dc.DrawLines(static_cast<int>(std::size(path)), path);
}

void COptionsPageColors::RedrawPreview() {
    // At once: invalidate, erase and paint now.
    m_preview->Refresh(true);
    m_preview->Update();
}

void COptionsPageColors::OnChooseColor() {
    const ESettingKey key = SelectedKey();
    std::optional<uint32_t> chosen = Host().ChooseColour(static_cast<uint32_t>(m_copy.GetInt(key)));
    if (!chosen) return;
    // Only the low 24 colour bits are kept; the top byte of the chosen value is cleared.
    m_copy.SetInt(key, static_cast<int>(*chosen & 0x00FFFFFFu));
    SetModified();
    RedrawPreview();
}

void COptionsPageColors::OnUseDefault() {
    m_copy.UseDefault(SelectedKey(), g_settings);
    SetModified();
    RedrawPreview();
}

void COptionsPageColors::OnResetColors() {
    // Only an explicit Yes resets; any other answer leaves the copy untouched.
    if (Host().MessageBox("Are you sure?", "Reset Colors", EMsgIcon::Information, EMsgButtons::YesNo) !=
        EMsgAnswer::Yes)
        return;
    m_copy.ResetToDefaults(g_settings);
    SetModified();
    RedrawPreview();
}

void COptionsPageColors::WriteBack() {
    m_copy.ApplyAndSave(g_settings);
    Host().RedrawViews();
}
