#pragma once
// "Model Statistics": the counts and sizes of the current model, computed
// once when the dialog is made and shown in read-only fields.

#include <map>

#include <wx/dialog.h>

#include "document/ModelStatistics.h"

class CZelkDoc;
class wxTextCtrl;

class CDialogModelStatistics : public wxDialog {
public:
    CDialogModelStatistics(wxWindow* parent, const CZelkDoc& doc);

    const CModelStatistics& GetStatistics() const { return m_stats; }
    // The text of a value field by the template's control number (1218-1230);
    // empty for another number.
    wxString GetFieldText(int control) const;

private:
    wxTextCtrl* AddField(wxWindow* parent, int control, const wxString& text);

    CModelStatistics m_stats;
    std::map<int, wxTextCtrl*> m_fields;
};

// The model counter's click: shows the statistics of doc modally; nothing changes.
void ShowModelStatistics(const CZelkDoc& doc, wxWindow* parent);
