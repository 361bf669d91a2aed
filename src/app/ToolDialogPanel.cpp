/*
 * Builds a panel of widgets from a tool dialog's control specs and keeps the two in step. The
 * constructor walks the specs in order, packing controls into horizontal rows inside one vertical
 * column, then registers Mirror as the dialog's listener and mirrors every control once. User
 * actions flow out through handlers bound per control kind, which write values into the dialog and
 * call Notify, Click or Spin. State flows back through Mirror, which copies texts, checks, choices
 * and the enabled and shown flags onto the widgets. m_mirroring mutes the text handler while the
 * panel writes a field itself, and a null m_dialog turns every handler into a no-op.
 */
#include "app/ToolDialogPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/choice.h>
#include <wx/glcanvas.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "app/Icons.h"
#include "tools/Tool.h"
#include "tools/ToolDialog.h"
#include "view/GLPainter.h"
#include "view/OpenGLPreview.h"

namespace {
// Dialog strings are UTF-8 std::strings; every text handed to a widget goes through this
// conversion.
wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text); }

// The widest number a tool's field shows whole.
const char* const kWidestNumber = "-00000.000";

// The three edit kinds share one text-field path: each gets a leading label when its text is
// non-empty, and the two numeric kinds also get spin arrows.
bool IsEdit(EControlKind kind) {
    return kind == EControlKind::Edit || kind == EControlKind::IntEdit || kind == EControlKind::NumberEdit;
}
}  // namespace

CToolDialogPanel::CToolDialogPanel(wxWindow* parent, CToolDialog& dialog) : wxPanel(parent, wxID_ANY), m_dialog(&dialog) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* row = nullptr;
    const auto& specs = m_dialog->Controls();
    for (size_t i = 0; i < specs.size(); ++i) {
        // The first spec always opens a row because row is still null; after that a spec starts a
        // new row unless it has sameRow. For example, specs A, B(sameRow), C give the rows [A B]
        // and [C].
        if (row == nullptr || !specs[i].sameRow) {
            row = new wxBoxSizer(wxHORIZONTAL);
            column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(4));
        }
        AddControl(row, static_cast<int>(i));
    }
    SetSizer(column);
    // The listener is set before the first mirror so that later changes reach the widgets.
    // Mirror(0) then copies the current state of every control, since the widgets were created
    // with only their spec text.
    m_dialog->SetListener([this](int id) { Mirror(id); });
    Mirror(0);
}

CToolDialogPanel::~CToolDialogPanel() {
    // Detaching the listener stops the dialog from calling into a destroyed panel; it is skipped
    // once Mirror(-1) has cleared m_dialog.
    if (m_dialog != nullptr) m_dialog->SetListener(nullptr);
}

wxWindow* CToolDialogPanel::GetControl(int id) const {
    auto found = m_controls.find(id);
    // Only the main window is returned, never the label or spin of that control.
    return found == m_controls.end() ? nullptr : found->second.window;
}

// Creates the widgets for one spec, adds them to row and records them in m_controls under the spec
// id; a later spec with the same id replaces the map entry.
void CToolDialogPanel::AddControl(wxSizer* row, int index) {
    const SControlSpec& spec = m_dialog->Controls()[static_cast<size_t>(index)];
    SControl control;
    control.id = spec.id;
    const wxString text = FromUtf8(spec.text);
    // Only edits and combos get a separate label in front; every other kind carries its text on
    // the widget itself.
    if (IsEdit(spec.kind) || spec.kind == EControlKind::Combo) {
        if (!spec.text.empty()) {
            control.label = new wxStaticText(this, wxID_ANY, text);
            row->Add(control.label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
        }
    }
    switch (spec.kind) {
        case EControlKind::Label: control.window = new wxStaticText(this, wxID_ANY, text); break;
        case EControlKind::Group: {
            auto* caption = new wxStaticText(this, wxID_ANY, text);
            caption->SetFont(caption->GetFont().Bold());
            control.window = caption;
            break;
        }
        case EControlKind::Button: {
            auto* button = new wxButton(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                        spec.icon != 0 ? wxBU_EXACTFIT : 0);
            if (spec.icon != 0) SetButtonIcon(button, spec.icon, 16, 16);
            control.window = button;
            break;
        }
        case EControlKind::Check: control.window = new wxCheckBox(this, wxID_ANY, text); break;
        case EControlKind::Radio: {
            if (spec.icon != 0) {
                // A push-like radio button showing its icon; the text becomes its tooltip.
                auto* toggle = new wxBitmapToggleButton(this, wxID_ANY, LoadIconBitmap(spec.icon, 16));
                toggle->SetToolTip(text);
                control.window = toggle;
                break;
            }
            // A plain radio button starts a new group when it is first in the table or follows a
            // spec of another kind, so consecutive radio specs form one exclusive group. For
            // example, Check, Radio, Radio, Label, Radio gives two groups.
            const bool first = index == 0 || m_dialog->Controls()[static_cast<size_t>(index - 1)].kind != EControlKind::Radio;
            control.window = new wxRadioButton(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                               first ? wxRB_GROUP : 0);
            break;
        }
        case EControlKind::Edit:
        case EControlKind::IntEdit:
        case EControlKind::NumberEdit:
            control.window = new wxTextCtrl(this, wxID_ANY);
            // Narrower than the toolkit's default field, wide enough for
            // every digit of the values the tools take.
            control.window->SetInitialSize(
                static_cast<wxTextCtrl*>(control.window)->GetSizeFromTextSize(control.window->GetTextExtent(kWidestNumber).x));
            // Only IntEdit and NumberEdit get arrows; a plain Edit is a bare field.
            if (spec.kind != EControlKind::Edit)
                control.spin = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
            break;
        case EControlKind::Combo: control.window = new wxChoice(this, wxID_ANY); break;
        case EControlKind::Preview:
            // The panel owns the preview through m_preview, and the canvas paints only through
            // OnPaintPreview. Its minimum size is 160x120 device-independent pixels.
            m_previewCanvas = COpenGLPreview::CreateTargetCanvas(this);
            m_previewCanvas->SetMinSize(FromDIP(wxSize(160, 120)));
            m_preview = std::make_unique<COpenGLPreview>();
            m_preview->SetTarget(m_previewCanvas);
            m_previewCanvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaintPreview(); });
            // A click in the preview reaches the tool (the loft opens its Section Editor).
            m_previewCanvas->Bind(wxEVT_LEFT_UP, [this, id = spec.id](wxMouseEvent& event) {
                // Skip lets the canvas handle the click as usual as well.
                event.Skip();
                if (m_dialog != nullptr) m_dialog->Notify(id, CONTROL_CLICKED);
            });
            control.window = m_previewCanvas;
            break;
    }
    // Only the preview stretches along its row; every other control keeps its best width.
    const int proportion = spec.kind == EControlKind::Preview ? 1 : 0;
    row->Add(control.window, proportion, wxALIGN_CENTER_VERTICAL);
    if (control.spin != nullptr) row->Add(control.spin, 0, wxALIGN_CENTER_VERTICAL);
    m_controls[spec.id] = control;
    // The kind goes in as an int, which BindEvents casts back to EControlKind.
    BindEvents(control, static_cast<int>(spec.kind));
}

// Each handler captures only the control id and checks m_dialog first. Labels, groups and the
// preview bind nothing here; the preview's click handler is bound in AddControl.
void CToolDialogPanel::BindEvents(const SControl& control, int kindValue) {
    const int id = control.id;
    const auto kind = static_cast<EControlKind>(kindValue);
    switch (kind) {
        case EControlKind::Button:
            control.window->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) {
                if (m_dialog != nullptr) m_dialog->Notify(id, CONTROL_CLICKED);
            });
            break;
        case EControlKind::Check:
            control.window->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent& event) {
                if (m_dialog == nullptr) return;
                // The new check state is stored before Notify, so the tool reads the updated value
                // when it reacts.
                m_dialog->SetChecked(id, event.IsChecked());
                m_dialog->Notify(id, CONTROL_CLICKED);
            });
            break;
        case EControlKind::Radio:
            // Both event types are bound because a radio control is either a wxRadioButton or an
            // icon toggle. Neither handler calls SetChecked; the checked state reaches the widgets
            // only through Mirror.
            control.window->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) {
                if (m_dialog != nullptr) m_dialog->Click(id);
            });
            control.window->Bind(wxEVT_TOGGLEBUTTON, [this, id](wxCommandEvent&) {
                if (m_dialog != nullptr) m_dialog->Click(id);
            });
            break;
        case EControlKind::Edit:
        case EControlKind::IntEdit:
        case EControlKind::NumberEdit: {
            auto* field = static_cast<wxTextCtrl*>(control.window);
            field->Bind(wxEVT_TEXT, [this, id, field](wxCommandEvent&) {
                // Text written while the panel mirrors the dialog is not reported back, so a
                // mirror never echoes as a user change.
                if (m_mirroring || m_dialog == nullptr) return;
                m_dialog->SetEditText(id, field->GetValue().utf8_string());
                // The edit text is stored before CONTROL_CHANGED is sent, so the tool sees the new
                // value.
                m_dialog->Notify(id, CONTROL_CHANGED);
            });
            field->Bind(wxEVT_KILL_FOCUS, [this, id](wxFocusEvent& event) {
                if (m_dialog != nullptr) m_dialog->Notify(id, CONTROL_KILLFOCUS);
                // Skip keeps the toolkit's own focus handling.
                event.Skip();
            });
            if (control.spin != nullptr) {
                // Because every step is vetoed below, the arrows' position never moves, so the
                // range only has to leave room on both sides.
                control.spin->SetRange(-1000000, 1000000);
                control.spin->Bind(wxEVT_SPIN_UP, [this, id](wxSpinEvent& event) {
                    if (m_dialog != nullptr) m_dialog->Spin(id, +1);
                    event.Veto();  // the field shows the value; the arrows keep no count
                });
                control.spin->Bind(wxEVT_SPIN_DOWN, [this, id](wxSpinEvent& event) {
                    if (m_dialog != nullptr) m_dialog->Spin(id, -1);
                    event.Veto();
                });
            }
            break;
        }
        case EControlKind::Combo:
            control.window->Bind(wxEVT_CHOICE, [this, id](wxCommandEvent& event) {
                if (m_dialog == nullptr) return;
                // The selected index is stored before Notify, as for checks and edits.
                m_dialog->SetChoice(id, event.GetSelection());
                m_dialog->Notify(id, CONTROL_CHANGED);
            });
            break;
        default:
            break;
    }
}

void CToolDialogPanel::Mirror(int id) {
    // An id of -1 detaches the dialog for good, 0 refreshes every control, and any other id
    // refreshes just that control. An id with no widget is ignored.
    if (id == -1) {
        m_dialog = nullptr;
        return;
    }
    if (m_dialog == nullptr) return;
    if (id != 0) {
        auto found = m_controls.find(id);
        if (found != m_controls.end()) MirrorControl(found->second);
        return;
    }
    for (const auto& [controlId, control] : m_controls) MirrorControl(control);
}

void CToolDialogPanel::MirrorControl(const SControl& control) {
    const SControlSpec* spec = m_dialog->FindControl(control.id);
    // A control whose id the dialog no longer finds keeps its widgets as they are.
    if (spec == nullptr) return;
    // The flag stays set for the whole update and is cleared before any relayout.
    m_mirroring = true;
    const int id = control.id;
    const wxString caption = FromUtf8(m_dialog->GetText(id));
    switch (spec->kind) {
        case EControlKind::Label:
        case EControlKind::Group:
        case EControlKind::Button:
            // The caption is set only when it differs. Buttons with an icon keep the text given at
            // creation.
            if (control.window->GetLabel() != caption && spec->icon == 0) control.window->SetLabel(caption);
            break;
        case EControlKind::Check: {
            auto* check = static_cast<wxCheckBox*>(control.window);
            if (check->GetLabel() != caption) check->SetLabel(caption);
            check->SetValue(m_dialog->IsChecked(id));
            break;
        }
        case EControlKind::Radio: {
            // An icon radio mirrors only its checked state; its caption lives in the tooltip set
            // in AddControl and is not updated here.
            if (auto* toggle = dynamic_cast<wxBitmapToggleButton*>(control.window)) {
                toggle->SetValue(m_dialog->IsChecked(id));
                break;
            }
            auto* radio = static_cast<wxRadioButton*>(control.window);
            if (radio->GetLabel() != caption) radio->SetLabel(caption);
            // Only true is pushed to a plain radio: selecting one button of a group clears the
            // others, so false needs no call.
            if (m_dialog->IsChecked(id)) radio->SetValue(true);
            break;
        }
        case EControlKind::Edit:
        case EControlKind::IntEdit:
        case EControlKind::NumberEdit: {
            auto* field = static_cast<wxTextCtrl*>(control.window);
            const wxString value = FromUtf8(m_dialog->GetEditText(id));
            // ChangeValue does not emit a text event, and the write is skipped when the text
            // already matches.
            if (field->GetValue() != value) field->ChangeValue(value);
            if (control.label != nullptr && control.label->GetLabel() != caption) control.label->SetLabel(caption);
            break;
        }
        case EControlKind::Combo: {
            auto* choice = static_cast<wxChoice*>(control.window);
            const std::vector<std::string> items = m_dialog->GetItems(id);
            // The list is rebuilt only when the count or any string differs. For example, an
            // unchanged {"a","b"} keeps its entries, and only the selection is reapplied.
            bool same = choice->GetCount() == items.size();
            for (size_t i = 0; same && i < items.size(); ++i) same = choice->GetString(static_cast<unsigned>(i)) == FromUtf8(items[i]);
            if (!same) {
                choice->Clear();
                for (const std::string& item : items) choice->Append(FromUtf8(item));
            }
            choice->SetSelection(m_dialog->GetChoice(id));
            break;
        }
        case EControlKind::Preview:
            // The preview is repainted without erasing its background.
            m_previewCanvas->Refresh(false);
            break;
    }
    // The enabled and shown flags apply to the widget, its label and its spin alike.
    const bool enabled = m_dialog->IsEnabled(id), shown = m_dialog->IsShown(id);
    bool relayout = false;
    for (wxWindow* window : {control.window, static_cast<wxWindow*>(control.label), static_cast<wxWindow*>(control.spin)}) {
        if (window == nullptr) continue;
        window->Enable(enabled);
        // A relayout is needed only when visibility actually changed, not for enabling.
        if (window->IsShown() != shown) {
            window->Show(shown);
            relayout = true;
        }
    }
    m_mirroring = false;
    if (relayout) {
        // The parent is laid out too, because showing or hiding a control changes this panel's
        // best size.
        Layout();
        if (GetParent() != nullptr) GetParent()->Layout();
    }
}

void CToolDialogPanel::OnPaintPreview() {
    // The paint DC is created before any early return, as the toolkit requires inside a paint
    // handler.
    wxPaintDC dc(m_previewCanvas);
    if (m_dialog == nullptr) return;
    // GL is set up on the first paint. If the context cannot be made current, nothing is drawn.
    if (!m_preview->IsInitialised()) m_preview->InitGL();
    if (!m_preview->MakeCurrent()) return;
    // The dialog draws through a painter over this preview, and the swap puts the frame on screen.
    CGLPainter painter(nullptr, m_preview.get());
    m_dialog->DrawPreview(painter);
    m_preview->SwapBuffers();
}

wxWindow* BuildToolDialog(CTool& tool, wxWindow* parent) {
    // The panel keeps a pointer to the tool's dialog and starts hidden; the caller decides when to
    // show it.
    auto* panel = new CToolDialogPanel(parent, tool.Dialog());
    panel->Hide();
    return panel;
}
