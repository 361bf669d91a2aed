/*
 * Computes the model's statistics once from the document and lays them out in read-only fields. A
 * three-column grid puts totals beside selection figures, and a two-column list shows the group,
 * smoothing-group and material counts. Every field is recorded under its control number so
 * GetFieldText can read it back. The dialog's single Close button acts as OK.
 */
#include "app/DialogModelStatistics.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "document/OptionsLogic.h"

namespace {
enum {
    IDC_TOTAL_VERTICES = 1218,
    IDC_SELECTED_VERTICES = 1219,
    IDC_TOTAL_TRIANGLES = 1220,
    IDC_SELECTED_TRIANGLES = 1221,
    IDC_GROUPS = 1222,
    IDC_SMOOTHING_GROUPS = 1223,
    IDC_SELECTION_SIZE_X = 1224,
    IDC_TOTAL_SIZE_X = 1227,
    IDC_MATERIALS = 1230,
};

wxString IntText(int value) { return std::to_string(value); }
wxString FloatText(float value) { return wxString::FromUTF8(options::FormatFloat(value)); }
}  // namespace

CDialogModelStatistics::CDialogModelStatistics(wxWindow* parent, const CZelkDoc& doc)
    : wxDialog(parent, wxID_ANY, "Model Statistics"), m_stats(doc) {
    // Three columns, with 4 pixels between rows and 8 between columns. Cells fill row by row, so
    // the header row begins with an empty label above the row names.
    auto* grid = new wxFlexGridSizer(3, 4, 8);
    auto label = [this, grid](const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    auto field = [this, grid](int control, const wxString& text) {
        grid->Add(AddField(this, control, text), 0, wxEXPAND);
    };

    label("");
    label("Total:");
    label("Selected:");
    label("Vertices:");
    field(IDC_TOTAL_VERTICES, IntText(m_stats.totalVertices));
    field(IDC_SELECTED_VERTICES, IntText(m_stats.selectedVertices));
    label("Triangles:");
    field(IDC_TOTAL_TRIANGLES, IntText(m_stats.totalTriangles));
    field(IDC_SELECTED_TRIANGLES, IntText(m_stats.selectedTriangles));
    const float total[3] = {m_stats.totalSize.x, m_stats.totalSize.y, m_stats.totalSize.z};
    const float selection[3] = {m_stats.selectionSize.x, m_stats.selectionSize.y, m_stats.selectionSize.z};
    const char* const axes[3] = {"Size:  X:", "Y:", "Z:"};
    // Each axis row puts the total before the selection, matching the header. Total size ids run
    // from 1227 to 1229 and selection size ids from 1224 to 1226, so for Z (axis 2) the fields are
    // 1229 and 1226.
    for (int axis = 0; axis < 3; ++axis) {
        label(axes[axis]);
        field(IDC_TOTAL_SIZE_X + axis, FloatText(total[axis]));
        field(IDC_SELECTION_SIZE_X + axis, FloatText(selection[axis]));
    }

    auto* single = new wxFlexGridSizer(2, 4, 8);
    auto singleRow = [this, single](const wxString& text, int control, int value) {
        single->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
        single->Add(AddField(this, control, IntText(value)), 0, wxEXPAND);
    };
    singleRow("Groups:", IDC_GROUPS, m_stats.groups);
    singleRow("Smoothing Groups:", IDC_SMOOTHING_GROUPS, m_stats.smoothingGroups);
    singleRow("Materials:", IDC_MATERIALS, m_stats.materials);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(single, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // The Close button carries wxID_OK and is made the affirmative and default button, so both a
    // click and Enter end the dialog.
    auto* close = new wxButton(this, wxID_OK, "Close");
    top->Add(close, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);
    SetAffirmativeId(wxID_OK);
    close->SetDefault();
    CentreOnParent();
}

wxTextCtrl* CDialogModelStatistics::AddField(wxWindow* parent, int control, const wxString& text) {
    auto* edit = new wxTextCtrl(parent, control, text, wxDefaultPosition, wxSize(90, -1), wxTE_READONLY);
    // A second field with the same control number replaces the first in the map.
    m_fields[control] = edit;
    return edit;
}

wxString CDialogModelStatistics::GetFieldText(int control) const {
    auto found = m_fields.find(control);
    return found != m_fields.end() ? found->second->GetValue() : wxString();
}

void ShowModelStatistics(const CZelkDoc& doc, wxWindow* parent) {
    CDialogModelStatistics dialog(parent, doc);
    dialog.ShowModal();
}
