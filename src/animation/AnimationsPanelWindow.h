#pragma once
// The animations panel's window: the controls of the animation editor's
// right-hand strip, mirroring CAnimationsPanelLogic and handing user input
// to it (GUI build).

#include <wx/panel.h>

#include <functional>
#include <map>

class CAnimationEditor;
class wxCheckBox;
class wxListBox;
class wxTextCtrl;

class CAnimationsPanelWindow : public wxPanel {
public:
    CAnimationsPanelWindow(wxWindow* parent, CAnimationEditor& editor, std::function<void(int)> sendCommand);

    // Moves the panel into the right-hand S(303) pixels of the editor's
    // client area, from S(20) below its top.
    void Place(const wxRect& client);
    // Copies the logic's list, fields, switch and enabled states into the controls.
    void Mirror();

    wxListBox* List() const { return m_list; }
    wxWindow* Control(int id) const;

private:
    // Runs a handler of the logic, then mirrors what it changed.
    void Run(const std::function<void()>& handler);

    CAnimationEditor& m_editor;
    std::function<void(int)> m_sendCommand;
    wxListBox* m_list = nullptr;
    wxCheckBox* m_preview = nullptr;
    wxTextCtrl* m_fps = nullptr;
    wxTextCtrl* m_frameCount = nullptr;
    std::map<int, wxWindow*> m_controls;  // by the logic's control number
};
