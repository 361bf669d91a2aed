/*
 * Builds the panel's wx controls, records each one under its control number in m_controls and
 * binds it to a handler of the editor's CAnimationsPanelLogic. Every handler goes through Run,
 * which calls it and then Mirror, so after any user input the controls show the logic's fields.
 * Import and Export skip the logic and pass their control number to sendCommand. Name requests go
 * to the editor's AskName hook when one is set, otherwise to a modal CDialogRename.
 */
#include "animation/AnimationsPanelWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "animation/AnimationEditor.h"
#include "app/DialogRename.h"
#include "model/Dpi.h"

CAnimationsPanelWindow::CAnimationsPanelWindow(wxWindow* parent, CAnimationEditor& editor,
                                               std::function<void(int)> sendCommand)
    : wxPanel(parent, wxID_ANY), m_editor(editor), m_sendCommand(std::move(sendCommand)) {
    CAnimationsPanelLogic& logic = m_editor.AnimationsPanel;
    // Registering the button in m_controls is what lets Mirror apply the logic's enabled state to
    // it.
    auto button = [this](int id, const char* text, const std::function<void()>& handler) {
        auto* b = new wxButton(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        b->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) { Run(handler); });
        m_controls[id] = b;
        return b;
    };
    // Any result other than OK, including closing the dialog, counts as cancelled.
    auto ask = [this](const std::string& caption, const std::string& text) -> std::optional<std::string> {
        if (m_editor.AskName) return m_editor.AskName(caption, text);
        CDialogRename dialog(wxGetTopLevelParent(this));
        dialog.SetCaption(caption);
        dialog.SetText(text);
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        return dialog.GetText();
    };

    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(ScaleForDpi(180), ScaleForDpi(260)));
    m_controls[IDC_ANIMATION_LIST] = m_list;
    // The list reports the clicked index; the logic ignores it when it names the current
    // animation.
    m_list->Bind(wxEVT_LISTBOX, [this, &logic](wxCommandEvent& event) {
        const int index = event.GetSelection();
        Run([&logic, index] { logic.OnSelectionChange(index); });
    });
    auto* listButtons = new wxBoxSizer(wxVERTICAL);
    for (auto [id, text] : {std::pair<int, const char*>{IDC_ANIMATION_IMPORT, "Import"}, {IDC_ANIMATION_EXPORT, "Export"}}) {
        const int command = id;
        // Nothing happens when no sendCommand was given.
        listButtons->Add(button(id, text, [this, command] { if (m_sendCommand) m_sendCommand(command); }), 0,
                         wxEXPAND | wxBOTTOM, 4);
    }
    // ask is captured by value so the handlers keep their own copy after the constructor's local
    // is gone.
    listButtons->Add(button(IDC_ANIMATION_ADD, "Add", [&logic, ask] { logic.OnAdd(ask); }), 0, wxEXPAND | wxBOTTOM, 4);
    listButtons->Add(button(IDC_ANIMATION_DELETE, "Delete", [&logic] { logic.OnDelete(); }), 0, wxEXPAND | wxBOTTOM, 4);
    listButtons->Add(button(IDC_ANIMATION_RENAME, "Rename", [&logic, ask] { logic.OnRename(ask); }), 0, wxEXPAND);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_list, 1, wxEXPAND | wxRIGHT, 6);
    top->Add(listButtons, 0);

    auto* frameButtons = new wxBoxSizer(wxVERTICAL);
    frameButtons->Add(button(IDC_FRAME_INSERT, "Insert frame", [&logic] { logic.OnInsertFrame(); }), 0, wxEXPAND | wxBOTTOM, 3);
    frameButtons->Add(button(IDC_FRAME_INTERPOLATE, "Interpolate frame", [&logic] { logic.OnInterpolateFrame(); }), 0,
                      wxEXPAND | wxBOTTOM, 3);
    frameButtons->Add(button(IDC_FRAME_DELETE, "Delete frame", [&logic] { logic.OnDeleteFrame(); }), 0, wxEXPAND | wxBOTTOM, 3);
    frameButtons->Add(button(IDC_FRAME_MOVE_LEFT, "Move frame <", [&logic] { logic.OnMoveFrame(-1); }), 0, wxEXPAND | wxBOTTOM, 3);
    frameButtons->Add(button(IDC_FRAME_MOVE_RIGHT, "Move frame >", [&logic] { logic.OnMoveFrame(+1); }), 0, wxEXPAND);

    auto* playback = new wxStaticBoxSizer(wxVERTICAL, this);
    // Controls placed in a wxStaticBoxSizer are created as children of its static box.
    m_preview = new wxCheckBox(playback->GetStaticBox(), wxID_ANY, "Preview animation");
    m_controls[IDC_PREVIEW_ANIMATION] = m_preview;
    m_preview->Bind(wxEVT_CHECKBOX, [this, &logic](wxCommandEvent& event) {
        const bool checked = event.IsChecked();
        Run([&logic, checked] { logic.OnPreview(checked); });
    });
    m_fps = new wxTextCtrl(playback->GetStaticBox(), wxID_ANY);
    m_controls[IDC_FPS] = m_fps;
    // wxEVT_TEXT fires on every keystroke, so the logic sees each partial entry; Mirror writes
    // with ChangeValue, which sends no such event, so its writes do not come back here.
    m_fps->Bind(wxEVT_TEXT, [this, &logic](wxCommandEvent&) {
        const std::string text = m_fps->GetValue().utf8_string();
        Run([&logic, text] { logic.OnFpsChanged(text); });
    });
    m_frameCount = new wxTextCtrl(playback->GetStaticBox(), wxID_ANY);
    m_controls[IDC_FRAME_COUNT] = m_frameCount;
    m_frameCount->Bind(wxEVT_TEXT, [this, &logic](wxCommandEvent&) {
        const std::string text = m_frameCount->GetValue().utf8_string();
        Run([&logic, text] { logic.OnFrameCountChanged(text); });
    });
    playback->Add(m_preview, 0, wxALL, 4);
    playback->Add(new wxStaticText(playback->GetStaticBox(), wxID_ANY, "FPS:"), 0, wxLEFT | wxRIGHT, 4);
    playback->Add(m_fps, 0, wxEXPAND | wxALL, 4);
    playback->Add(new wxStaticText(playback->GetStaticBox(), wxID_ANY, "Frames count:"), 0, wxLEFT | wxRIGHT, 4);
    playback->Add(m_frameCount, 0, wxEXPAND | wxALL, 4);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(frameButtons, 1, wxRIGHT, 6);
    bottom->Add(playback, 1);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND | wxALL, 6);
    column->Add(bottom, 0, wxEXPAND | wxALL, 6);
    SetSizer(column);
}

wxWindow* CAnimationsPanelWindow::Control(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CAnimationsPanelWindow::Place(const wxRect& client) {
    const int width = ScaleForDpi(303);
    // Example at 96 pixels per inch: a client rectangle from x 0 to 999 and 600 high puts the
    // 303-wide panel at x 697, 20 below the top and 580 high.
    SetSize(client.GetRight() + 1 - width, client.GetTop() + ScaleForDpi(20), width,
            client.GetHeight() - ScaleForDpi(20));
    Layout();
    Refresh();
}

void CAnimationsPanelWindow::Run(const std::function<void()>& handler) {
    handler();
    // Mirroring after every handler carries back all fields a handler changed, including clamped
    // ones, such as FPS "0" shown as "1".
    Mirror();
}

void CAnimationsPanelWindow::Mirror() {
    const CAnimationsPanelLogic& logic = m_editor.AnimationsPanel;
    wxArrayString names;
    for (const std::string& name : logic.names) names.Add(wxString::FromUTF8(name));
    // The list is rebuilt only when its strings differ from the logic's names.
    if (m_list->GetStrings() != names) m_list->Set(names);
    // A selection outside the list clears the list's selection.
    if (logic.selection >= 0 && logic.selection < static_cast<int>(m_list->GetCount())) m_list->SetSelection(logic.selection);
    else m_list->SetSelection(wxNOT_FOUND);
    // ChangeValue sends no event: the logic already ran its field handlers.
    if (m_fps->GetValue().utf8_string() != logic.fpsText) m_fps->ChangeValue(wxString::FromUTF8(logic.fpsText));
    if (m_frameCount->GetValue().utf8_string() != logic.frameCountText)
        m_frameCount->ChangeValue(wxString::FromUTF8(logic.frameCountText));
    // wxCheckBox::SetValue sends no event, so this does not call OnPreview again.
    m_preview->SetValue(logic.previewChecked);
    // Every registered control is set each time; controls the logic never switched end up enabled.
    for (auto& [id, window] : m_controls) window->Enable(logic.IsEnabled(id));
}
