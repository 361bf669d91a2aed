#pragma once
// The "General" page of the Options: automatic restore and its interval,
// the undo depths, the switches of settings 66-79 and the kind of the model
// counter. Apply also refreshes the model counter and switches the
// tooltips.

#include <map>

#include "app/OptionsPage.h"
#include "document/OptionsBlock.h"

class wxCheckBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class COptionsPageGeneral : public COptionsPage {
public:
    explicit COptionsPageGeneral(wxWindow* parent);

    // The page's working copy of settings 66-79.
    const COptionsBlock& GetCopy() const { return m_copy; }
    // The controls, by the numbers of the page's template.
    wxTextCtrl* GetEdit(int control) const;
    wxRadioButton* GetRadio(int statsType) const;

    bool ReadControls() override;

protected:
    void OnFirstShow() override;
    void WriteBack() override;

private:
    void WriteControls();
    void UpdateEnabledStates();
    // Any check box, radio button or edit changed: read back and mark modified.
    void OnControlChanged();

    COptionsBlock m_copy = COptionsBlock::General();
    std::map<int, wxTextCtrl*> m_edits;
    wxStaticText* m_autosaveBefore = nullptr;
    wxStaticText* m_autosaveAfter = nullptr;
    wxRadioButton* m_statsTypes[5] = {};
    bool m_writing = false;
};
