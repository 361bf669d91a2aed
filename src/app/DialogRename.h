#pragma once
// The small modal dialog that asks for a new name: the panels set the
// current name as its text, run it, and read the text back after OK.

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

class CDialogRename : public wxDialog {
public:
    static constexpr int ID_NAME_EDIT = 1055;

    explicit CDialogRename(wxWindow* parent);

    // The name shown when the dialog opens; after OK, the name typed.
    void SetText(const std::string& text) { m_text = text; }
    std::string GetText() const { return m_text; }
    // The window caption, "Rename" unless the caller sets another.
    void SetCaption(const std::string& caption) { m_caption = caption; }
    wxTextCtrl* GetEdit() const { return m_edit; }

    // Shows the caption and the text, runs the dialog; OK takes the edited text over.
    int ShowModal() override;

private:
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    wxTextCtrl* m_edit = nullptr;
    std::string m_text;
    std::string m_caption = "Rename";
};
