/*
 * Shows the materials held by CMaterialsPanelLogic: a list, six action buttons, a thumbnail
 * preview, a size label and a read-only texture path with a browse button. Every action first
 * copies the list's selection into the logic, then runs a logic handler, then calls ShowState.
 * ShowState copies the logic's rows, selection, path, size text and thumbnail back into the
 * controls. The logic holds the state, and the controls only mirror it after each call.
 */
#include "app/MaterialsPanel.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/RenameAsker.h"
#include "model/Dpi.h"
#include "model/Material.h"

namespace {
// The preview square: the thumbnail with a one-pixel margin, as drawn in it.
int PreviewSide() { return ScaleForDpi(130); }
}  // namespace

// The preview is sized in pixels from ScaleForDpi, the same PreviewSide value that OnPaintPreview
// and OnPreviewDoubleClick measure against.
CMaterialsPanel::CMaterialsPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, parent->FromDIP(wxSize(300, 240))), m_buttons(this) {
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(140, 120)), 0, nullptr, wxLB_SINGLE);
    left->Add(m_list, 1, wxEXPAND | wxALL, 4);
    CreateButtons(left);
    columns->Add(left, 1, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    m_preview = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxSize(PreviewSide(), PreviewSide()));
    m_preview->SetMinSize(wxSize(PreviewSide(), PreviewSide()));
    right->Add(m_preview, 0, wxALL, 4);
    m_size = new wxStaticText(this, wxID_ANY, "256x256");
    right->Add(m_size, 0, wxLEFT | wxRIGHT, 4);
    columns->Add(right, 0, wxEXPAND);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(columns, 1, wxEXPAND);
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    m_path = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    pathRow->Add(m_path, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    pathRow->Add(m_buttons.AddText(ID_BROWSE, "...", [this] { Run(&CMaterialsPanelLogic::OnBrowseTexture); }), 0);
    column->Add(pathRow, 0, wxEXPAND | wxALL, 4);
    SetSizer(column);

    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { Run(&CMaterialsPanelLogic::OnMaterialSelChange); });
    m_preview->Bind(wxEVT_PAINT, &CMaterialsPanel::OnPaintPreview, this);
    m_preview->Bind(wxEVT_LEFT_DCLICK, &CMaterialsPanel::OnPreviewDoubleClick, this);
}

// The grid has three columns, so the six buttons fill two rows. New and Rename repeat Run's three
// steps inline, because their handlers also take the name prompt.
void CMaterialsPanel::CreateButtons(wxSizer* column) {
    // Asks the user for a name, starting from the current one.
    const auto ask = [this](const std::string& current) { return AskForNewName(this, current); };
    auto* grid = new wxGridSizer(3, 2, 2);
    grid->Add(m_buttons.AddIcon(ID_NEW, 245, "New", "new", [this, ask] {
        m_logic.SetSelectedRow(m_list->GetSelection());
        m_logic.OnNewMaterial(ask);
        ShowState();
    }), 0, wxEXPAND);
    grid->Add(m_buttons.AddIcon(ID_DELETE, 244, "Delete", "del", [this] { Run(&CMaterialsPanelLogic::OnDeleteMaterial); }),
              0, wxEXPAND);
    grid->Add(m_buttons.AddIcon(ID_RENAME, 242, "Rename", "ren", [this, ask] {
        m_logic.SetSelectedRow(m_list->GetSelection());
        m_logic.OnRenameMaterial(ask);
        ShowState();
    }), 0, wxEXPAND);
    grid->Add(m_buttons.AddIcon(ID_RELOAD, 246, "Reload", "reload", [this] { Run(&CMaterialsPanelLogic::OnReloadTexture); }),
              0, wxEXPAND);
    grid->Add(m_buttons.AddIcon(ID_ASSIGN, 243, "Assign", "assign", [this] { Run(&CMaterialsPanelLogic::OnAssignMaterial); }),
              0, wxEXPAND);
    grid->Add(m_buttons.AddIcon(ID_SELECT_BY, 231, "Select By", "sel by",
                                [this] { Run(&CMaterialsPanelLogic::OnSelectByMaterial); }),
              0, wxEXPAND);
    column->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
}

void CMaterialsPanel::RefreshList() {
    m_logic.RefreshList();
    ShowState();
}

// The selection is synced before the handler so it acts on the highlighted row. A list with no
// selection passes wxNOT_FOUND.
void CMaterialsPanel::Run(void (CMaterialsPanelLogic::*handler)()) {
    m_logic.SetSelectedRow(m_list->GetSelection());
    (m_logic.*handler)();
    ShowState();
}

// The list is replaced with Set only when the row count or any row's text differs. The selection
// is then reapplied from the logic, and a negative row clears it. ChangeValue updates the path
// without raising a text event.
void CMaterialsPanel::ShowState() {
    const std::vector<std::string>& lines = m_logic.Lines();
    bool same = m_list->GetCount() == lines.size();
    for (unsigned row = 0; same && row < lines.size(); ++row) same = m_list->GetString(row).utf8_string() == lines[row];
    if (!same) {
        wxArrayString items;
        for (const std::string& line : lines) items.Add(wxString::FromUTF8(line));
        m_list->Set(items);
    }
    const int selected = m_logic.GetSelectedRow();
    if (m_list->GetSelection() != selected) {
        if (selected < 0) m_list->SetSelection(wxNOT_FOUND);
        else m_list->SetSelection(selected);
    }
    m_path->ChangeValue(wxString::FromUTF8(m_logic.GetPathText()));
    m_size->SetLabel(wxString::FromUTF8(m_logic.GetSizeText()));
    RepaintPreview();
}

// Refresh(true) also erases the background, and Update paints at once instead of waiting for the
// event loop.
void CMaterialsPanel::RepaintPreview() {
    m_preview->Refresh(true);
    m_preview->Update();
}

// wxImage takes the malloc'd buffer over and frees it itself, so picture's contents are copied
// into a fresh block.
void CMaterialsPanel::OnPaintPreview(wxPaintEvent&) {
    wxPaintDC dc(m_preview);
    int size = 0;
    std::vector<uint8_t> picture = m_logic.ThumbnailPictureTopDown(size);
    if (picture.empty() || size <= 0) return;
    // wxImage takes the pixels over (allocated with malloc).
    auto* data = static_cast<unsigned char*>(malloc(picture.size()));
    if (data == nullptr) return;
    std::copy(picture.begin(), picture.end(), data);
    wxImage image(size, size, data);
    // The thumbnail's lower-left pixel sits one pixel inside the square's lower-left corner.
    dc.DrawBitmap(wxBitmap(image), 1, PreviewSide() - 2 - (size - 1));
}

// Clicks outside the PreviewSide square are ignored; the coordinates are the preview window's own.
void CMaterialsPanel::OnPreviewDoubleClick(wxMouseEvent& event) {
    const wxPoint point = event.GetPosition();
    if (point.x < 0 || point.y < 0 || point.x >= PreviewSide() || point.y >= PreviewSide()) return;
    m_logic.SetSelectedRow(m_list->GetSelection());
    m_logic.OnThumbnailDoubleClick();
}
