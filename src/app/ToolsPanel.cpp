#include "app/ToolsPanel.h"

#include <algorithm>

#include <wx/aui/framemanager.h>
#include <wx/bmpbuttn.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include "app/CommandMap.h"
#include "app/CompactButton.h"
#include "app/Icons.h"
#include "app/MainFrame.h"
#include "document/ZelkDoc.h"
#include "resources/CommandIds.h"
#include "tools/ToolTable.h"

namespace {
// The icon grid: 16-pixel pictures on 24-pixel buttons, 2 pixels apart,
// 3 pixels from the panel's edges: 108 pixels across.
constexpr int kButtonSize = 24;
constexpr int kButtonGap = 2;
constexpr int kPanelMargin = 3;
// The tool dialogs are laid out for this width in dialog units, so the
// panel has it from the start and the views do not shrink at the first
// tool; a dialog that needs more on this display widens the panel before
// it is shown.
constexpr int kDialogWidthDlu = 144;
// The height the dialog area keeps at least; below it, it scrolls.
constexpr int kMinDialogAreaHeight = 40;

// The buttons in rows of four, as the panel shows them (0 ends a row early).
struct SButtonPlace {
    int command;
    bool hidden;
};

const SButtonPlace kButtonRows[][4] = {
    {{ID_TOOL_SELECT_VERTEX, false}, {ID_TOOL_SELECT_TRIANGLE, false}, {ID_TOOL_SELECT_POLYGON, false}, {ID_TOOL_SELECT_GROUP, false}},
    {{ID_TOOL_MOVE, false}, {ID_TOOL_ROTATE, false}, {ID_TOOL_SCALE, false}, {ID_TOOL_EXTRUDE, false}},
    {{ID_TOOL_TRIANGLE, false}, {ID_TOOL_PLANE, false}, {ID_TOOL_BOX, false}, {ID_TOOL_SPHERE, false}},
    {{ID_TOOL_CYLINDER, false}, {ID_TOOL_TUBE, false}, {ID_TOOL_TORUS, false}, {ID_TOOL_LATHE, false}},
    {{ID_TOOL_LOFT, false}, {ID_TOOL_MAPPING, false}, {ID_TOOL_VERT, true}, {ID_TOOL_CLIP, true}},
    {{ID_TOOL_NODES, false}, {ID_TOOL_FENCES, false}, {ID_TOOL_SKELETON, false}, {ID_TOOL_DOORS, false}},
};

struct SButtonLook {
    int icon = 0;
    const char* tooltip = "";
    const char* label = "";
};

SButtonLook LookOf(int command) {
    SButtonLook look;
    for (int mode = 0; mode < 4; ++mode) {
        if (command == SELECT_MODE_COMMANDS[mode]) {
            look.icon = SELECT_MODE_ICONS[mode];
            look.tooltip = SELECT_MODE_TOOLTIPS[mode];
            return look;
        }
    }
    if (command == ID_TOOL_VERT) {
        look.label = "vert";
        return look;
    }
    EToolSlot slot = ToolSlotOfCommand(command);
    if (slot != TOOL_COUNT) {
        const SToolSlotInfo& info = ToolSlotInfo(slot);
        look.icon = info.icon;
        look.tooltip = info.tooltip;
        look.label = info.label;
    }
    return look;
}
}  // namespace

CToolsPanel::CToolsPanel(wxWindow* parent, CMainFrame& frame) : wxPanel(parent, wxID_ANY), m_frame(frame) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Icon buttons four to a row; the labelled game-tool buttons two to a
    // row, so their words fit in the same width.
    auto* icons = new wxGridSizer(4, kButtonGap, kButtonGap);
    auto* labelled = new wxGridSizer(2, kButtonGap, kButtonGap);
    for (const auto& row : kButtonRows) {
        for (const SButtonPlace& place : row) {
            SButtonLook look = LookOf(place.command);
            // Hidden buttons take no place in the grids.
            wxSizer* grid = place.hidden ? nullptr : look.icon != 0 ? icons : labelled;
            AddButton(grid, place.command, look.icon, look.tooltip, look.label);
            if (place.hidden) m_buttons[place.command]->Hide();
        }
    }
    column->Add(icons, 0, wxLEFT | wxRIGHT | wxTOP, kPanelMargin);
    column->Add(labelled, 0, wxEXPAND | wxALL, kPanelMargin);

    m_vertexCounter = new wxStaticText(this, ID_VERTEX_COUNTER, "Vertices:");
    m_triangleCounter = new wxStaticText(this, ID_TRIANGLE_COUNTER, "Triangles:");
    column->Add(m_vertexCounter, 0, wxLEFT | wxRIGHT, 6);
    column->Add(m_triangleCounter, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    m_vertexCounter->Hide();
    m_triangleCounter->Hide();

    // The dialogs scroll when the window is too short (or the panel too
    // narrow) for the current one. They sit on a panel of their own inside
    // the scrolled area: scrolling moves the area's children, and the toolkit
    // refuses to move the hidden dialogs.
    m_scrolledArea = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxHSCROLL);
    m_scrolledArea->SetScrollRate(FromDIP(8), FromDIP(8));
    m_dialogArea = new wxPanel(m_scrolledArea, wxID_ANY);
    m_dialogArea->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_scrolledArea->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_scrolledArea->GetSizer()->Add(m_dialogArea, 1, wxEXPAND);
    column->Add(m_scrolledArea, 1, wxEXPAND);
    SetSizer(column);
    m_width = std::max(column->GetMinSize().x, ConvertDialogToPixels(wxSize(kDialogWidthDlu, 0)).x);
    ApplyWidth();
    Fit();

    // A layout saved with a narrower panel is widened again once applied.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (GetSize().x < m_width) CallAfter(&CToolsPanel::ApplyWidth);
    });
    Bind(wxEVT_TOGGLEBUTTON, &CToolsPanel::OnButton, this);
    Bind(wxEVT_UPDATE_UI, &CToolsPanel::OnUpdateButton, this);
}

void CToolsPanel::AddButton(wxSizer* sizer, int command, int icon, const char* tooltip, const char* label) {
    const wxSize size = FromDIP(wxSize(kButtonSize, kButtonSize));
    wxAnyButton* button = nullptr;
    if (icon != 0) {
        button = new wxBitmapToggleButton(this, CommandToWxId(command), LoadIconBitmap(icon, 16), wxDefaultPosition, size);
    } else {
        button = new wxToggleButton(this, CommandToWxId(command), wxString::FromUTF8(label), wxDefaultPosition,
                                    wxSize(-1, size.y), wxBU_EXACTFIT);
    }
    MakeButtonCompact(button);
    button->SetMinSize(wxSize(icon != 0 ? size.x : -1, size.y));
    if (tooltip[0] != '\0') m_tooltips[button] = wxString::FromUTF8(tooltip);
    m_buttons[command] = button;
    if (sizer != nullptr) sizer->Add(button, 0, wxEXPAND);
}

void CToolsPanel::ApplyTooltips(bool show) {
    for (const auto& [button, text] : m_tooltips) button->SetToolTip(show ? text : wxString());
}

void CToolsPanel::ShowDialog(wxWindow* dialog, bool show) {
    if (dialog == nullptr) return;
    if (show) {
        // The dialog's width with room for the area's vertical scroll bar,
        // before it is shown: the toolkit warns about controls given less
        // than their least size.
        const int scrollBar = std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), 0);
        Widen(dialog->GetBestSize().x + scrollBar);
        m_scrolledArea->Scroll(0, 0);
    }
    dialog->Show(show);
    m_dialogArea->Layout();
    m_scrolledArea->FitInside();
    m_scrolledArea->Layout();
    Layout();
}

void CToolsPanel::Widen(int width) {
    if (width > m_width) m_width = width;
    ApplyWidth();
}

void CToolsPanel::ApplyWidth() {
    SetMinSize(wxSize(m_width, -1));
    // The area asks for the width only: its height comes from the panel,
    // and what does not fit scrolls.
    m_scrolledArea->SetMinSize(wxSize(m_width, FromDIP(kMinDialogAreaHeight)));
    // A docked panel is as wide as its dock: the dock keeps at least the
    // pane's minimum width, also over a layout saved with a narrower one.
    wxAuiManager* manager = wxAuiManager::GetManager(this);
    if (manager == nullptr) return;
    wxAuiPaneInfo& pane = manager->GetPane(this);
    if (!pane.IsOk() || pane.min_size.x >= m_width) return;
    pane.MinSize(wxSize(m_width, -1)).BestSize(wxSize(m_width, std::max(pane.best_size.y, GetBestSize().y)));
    if (pane.IsFloating()) pane.FloatingSize(wxSize(std::max(m_width, pane.floating_size.x), pane.floating_size.y));
    manager->Update();
}

void CToolsPanel::ShowCounters(bool show, int vertices, int triangles) {
    if (show) {
        m_vertexCounter->SetLabel(wxString::Format("Vertices: %i", vertices));
        m_triangleCounter->SetLabel(wxString::Format("Triangles: %i", triangles));
    }
    m_vertexCounter->Show(show);
    m_triangleCounter->Show(show);
    // Every digit shows, however large the count.
    if (show) Widen(std::max(m_vertexCounter->GetBestSize().x, m_triangleCounter->GetBestSize().x) + 2 * FromDIP(6));
    Layout();
}

bool CToolsPanel::AreCountersShown() const { return m_vertexCounter->IsShown() && m_triangleCounter->IsShown(); }

wxString CToolsPanel::GetCounterText(int counter) const {
    return counter == ID_VERTEX_COUNTER ? m_vertexCounter->GetLabel() : m_triangleCounter->GetLabel();
}

wxAnyButton* CToolsPanel::GetButton(int command) const {
    auto found = m_buttons.find(command);
    return found == m_buttons.end() ? nullptr : found->second;
}

void CToolsPanel::OnButton(wxCommandEvent& event) {
    int command = WxIdToCommand(event.GetId());
    if (command == 0) {
        event.Skip();
        return;
    }
    m_frame.RunCommand(command);
    // The button toggled itself; show the state the switch decided.
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

void CToolsPanel::OnUpdateButton(wxUpdateUIEvent& event) {
    int command = WxIdToCommand(event.GetId());
    if (command == 0 || m_buttons.count(command) == 0) {
        event.Skip();
        return;
    }
    SCommandUI ui;
    m_frame.UpdateCommandUI(command, ui);
    event.Enable(ui.enabled);
    event.Check(ui.checked);
}
