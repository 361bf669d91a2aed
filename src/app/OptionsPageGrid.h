#pragma once
// The "Grid" page of the Options: the grid switches and sizes of settings
// 46-54 and the custom snap values (55-65) in a sorted list with Add and
// Delete. Every fill of the list sets the main frame's snap step to the
// smallest value at once, whether the sheet is then confirmed or not.

#include <map>

#include "app/OptionsPage.h"
#include "document/OptionsBlock.h"
#include "document/SnapValueList.h"

class wxButton;
class wxCheckBox;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

class COptionsPageGrid : public COptionsPage {
public:
    explicit COptionsPageGrid(wxWindow* parent);

    const COptionsBlock& GetCopy() const { return m_copy; }
    wxTextCtrl* GetEdit(int control) const;
    wxListBox* GetSnapList() const { return m_snapList; }
    wxButton* GetAddButton() const { return m_add; }
    wxButton* GetDeleteButton() const { return m_delete; }

    // "Add": asks for a new value with the Add dialog until one is accepted
    // or the dialog is cancelled.
    void OnAdd();
    // "Add" with the dialog replaced (tests): askValue gives each answer,
    // nullopt for Cancel.
    void AddWith(const std::function<std::optional<float>()>& askValue);
    // "Delete": removes the selected value.
    void OnDelete();

    bool ReadControls() override;

protected:
    void OnFirstShow() override;
    void WriteBack() override;

private:
    void WriteControls();
    void UpdateEnabledStates();
    // Refills the list from the copy (sorted), selects the first line and
    // sets the frame's snap step to it.
    void FillSnapList();
    void OnControlChanged();

    COptionsBlock m_copy = COptionsBlock::Grid();
    CSnapValueList m_snapValues{m_copy};
    std::map<int, wxTextCtrl*> m_edits;
    std::map<int, wxStaticText*> m_labels;
    wxListBox* m_snapList = nullptr;
    wxButton* m_add = nullptr;
    wxButton* m_delete = nullptr;
    bool m_writing = false;
};
