#pragma once
// A page of the "Options" sheet. Its values are copied from the settings
// record when the page is first shown; OK and Apply write only the page's own
// part back, and a page never shown takes no part in them. Any change of a
// control reads the page's controls back at once, with the edits' validation
// messages, and marks the page modified, which enables the sheet's Apply.

#include <functional>
#include <map>
#include <span>

#include <wx/panel.h>

#include "document/OptionsBlock.h"

class wxCheckBox;
class wxSizer;

class COptionsPage : public wxPanel {
public:
    COptionsPage(wxWindow* parent, const wxString& title);

    const wxString& GetTitle() const { return m_title; }

    // Copies the values and fills the controls, the first time only.
    void ShowFirstTime();
    bool WasShown() const { return m_shown; }

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified = true) { m_modified = modified; }

    // Reads the controls into the copy; false, after showing the message of
    // the first refused edit, when one is refused.
    virtual bool ReadControls() { return true; }
    // The page's OK and Apply step: reads the controls and writes the copy
    // back; false (nothing written) when an edit is refused. Does nothing
    // for a page never shown.
    bool Apply();

    // A check box that shows one switch of the settings record.
    struct SSwitchCheck {
        int control;
        ESettingKey key;
        const char* text;
    };

    // A switch's check box, by the control number of the page's template.
    wxCheckBox* GetCheck(int control) const;

protected:
    // Makes the check box of a switch and adds it to sizer; onChange runs on every click.
    void AddSwitchCheck(wxSizer* sizer, const SSwitchCheck& check, const std::function<void()>& onChange);
    // Sets the check boxes from the copy / reads them into it.
    void ShowSwitches(std::span<const SSwitchCheck> checks, const COptionsBlock& copy);
    void ReadSwitches(std::span<const SSwitchCheck> checks, COptionsBlock& copy) const;

    std::map<int, wxCheckBox*> m_checks;

    virtual void OnFirstShow() = 0;
    // Writes the copy (the controls are read already).
    virtual void WriteBack() = 0;

private:
    wxString m_title;
    bool m_shown = false;
    bool m_modified = false;
};
