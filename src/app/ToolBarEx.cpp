#include "app/ToolBarEx.h"

#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include "app/CommandMap.h"
#include "app/CommandPrompts.h"
#include "app/Icons.h"
#include "app/MainFrame.h"
#include "document/Settings.h"
#include "model/Dpi.h"
#include "resources/CommandIds.h"

namespace {
struct SToolButton {
    int command;  // 0: a separator
    bool check;   // shows a checked state
    const char* tooltip;
};

// The 28 entries of the main toolbar; their status prompts are the
// commands' prompts (app/CommandPrompts.cpp).
const SToolButton kButtons[] = {
    {ID_FILE_NEW, false, "New"},
    {ID_FILE_OPEN, false, "Open"},
    {ID_FILE_SAVE, false, "Save"},
    {0, false, ""},
    {ID_EDIT_UNDO, false, "Undo"},
    {ID_EDIT_REDO, false, "Redo"},
    {0, false, ""},
    {ID_VIEW_GROUPS_PANEL, true, "Groups"},
    {ID_VIEW_SMOOTHING_GROUPS_PANEL, true, "Smoothing Groups"},
    {ID_VIEW_MATERIALS_PANEL, true, "Materials"},
    {ID_VIEW_TOOLS_PANEL, true, "Tools"},
    {ID_SNAP_TO_GRID, true, "Snap To Grid"},
    {0, false, ""},
    {ID_MIRROR_HORIZONTAL, true, "Mirror Horizontal"},
    {ID_MIRROR_VERTICAL, true, "Mirror Vertical"},
    {ID_MIRROR_CLONE_HORIZONTAL, true, "Mirror Clone Horizontal"},
    {ID_MIRROR_CLONE_VERTICAL, true, "Mirror Clone Vertical"},
    {0, false, ""},
    {ID_EDIT_FLATTEN_X, false, "Flatten X"},
    {ID_EDIT_FLATTEN_Y, false, "Flatten Y"},
    {ID_EDIT_FLATTEN_Z, false, "Flatten Z"},
    {0, false, ""},
    {ID_EDIT_NEW_SMOOTHING_GROUP, false, "New Smoothing Group"},
    {ID_EDIT_REMOVE_SMOOTHING, false, "Remove Smoothing"},
    {ID_EDIT_AUTO_SMOOTH, false, "Auto Smooth"},
    {0, false, ""},
    {ID_VIEW_UV_EDITOR, false, "UV Editor"},
    {ID_VIEW_ANIMATION_EDITOR, false, "Animations Editor"},
};
}  // namespace

CToolBarEx::CToolBarEx(wxWindow* parent)
    : wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_PLAIN_BACKGROUND) {
    SetName("Main");
    AddButtons();
    Bind(wxEVT_RIGHT_DOWN, &CToolBarEx::OnRightDown, this);
    Bind(wxEVT_MOTION, &CToolBarEx::OnPointerMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &CToolBarEx::OnPointerLeave, this);
}

void CToolBarEx::ShowPrompt(int toolId) {
    if (toolId == m_promptTool || g_pMainFrame == nullptr) return;
    m_promptTool = toolId;
    if (toolId == wxID_NONE) g_pMainFrame->DoGiveHelp(wxEmptyString, false);
    else g_pMainFrame->DoGiveHelp(GetToolLongHelp(toolId), true);
}

void CToolBarEx::OnPointerMove(wxMouseEvent& event) {
    // The toolbar's own hover highlight runs too.
    event.Skip();
    wxAuiToolBarItem* item = FindToolByPosition(event.GetX(), event.GetY());
    // Separators and the model counts have no prompt.
    const bool isButton = item != nullptr && item->GetWindow() == nullptr && !item->GetLongHelp().empty();
    ShowPrompt(isButton ? item->GetId() : wxID_NONE);
}

void CToolBarEx::OnPointerLeave(wxMouseEvent& event) {
    event.Skip();
    ShowPrompt(wxID_NONE);
}

void CToolBarEx::AddButtons() {
    // 32-pixel pictures on screens above 96 pixels per inch.
    const int size = GetScreenDpi() > 96 ? 32 : 16;
    SetToolBitmapSize(wxSize(size, size));
    for (const SToolButton& button : kButtons) {
        if (button.command == 0) {
            AddSeparator();
            continue;
        }
        AddTool(CommandToWxId(button.command), button.tooltip, LoadToolbarBitmap(button.command, size), wxNullBitmap,
                button.check ? wxITEM_CHECK : wxITEM_NORMAL, button.tooltip, CommandPrompt(button.command), nullptr);
    }
    AddSeparator();
    m_modelCounts = new wxStaticText(this, CommandToWxId(ID_VIEW_MODEL_STATISTICS), "Vertices: 0   Triangles: 0");
    m_modelCounts->SetCursor(wxCursor(wxCURSOR_HAND));
    m_modelCounts->Bind(wxEVT_LEFT_UP, [](wxMouseEvent&) {
        if (g_pMainFrame != nullptr) g_pMainFrame->RunCommand(ID_VIEW_MODEL_STATISTICS);
    });
    AddControl(m_modelCounts);
    Realize();
}

void CToolBarEx::ApplyTooltips(bool show) {
    // The toolbar shows a button's short help as its tooltip; without one it shows none.
    m_tooltipsShown = show;
    for (const SToolButton& button : kButtons)
        if (button.command != 0) SetToolShortHelp(CommandToWxId(button.command), show ? button.tooltip : "");
    if (!show) UnsetToolTip();
}

void CToolBarEx::SetModelCountText(const wxString& text) {
    if (m_modelCounts->GetLabel() == text) return;
    m_modelCounts->SetLabel(text);
    // The item keeps the size it was added with: give it the new text's
    // size, then the toolbar's pane the toolbar's new width.
    // Measured from the text: the label's own best size does not shrink on GTK.
    const wxSize best(m_modelCounts->GetTextExtent(text).x + FromDIP(4), m_modelCounts->GetBestSize().y);
    wxAuiToolBarItem* item = FindTool(m_modelCounts->GetId());
    if (item == nullptr || item->GetMinSize() == best) return;
    m_modelCounts->SetSize(best);
    item->SetMinSize(best);
    Realize();
    InvalidateBestSize();
    if (wxAuiManager* manager = wxAuiManager::GetManager(this)) {
        wxAuiPaneInfo& pane = manager->GetPane(this);
        if (pane.IsOk()) {
            pane.BestSize(GetBestSize());
            manager->Update();
        }
    }
}

wxString CToolBarEx::GetModelCountText() const { return m_modelCounts->GetLabel(); }

wxMenu* CToolBarEx::BuildSnapMenu() {
    auto* menu = new wxMenu();
    menu->AppendCheckItem(CommandToWxId(ID_SNAP_NONE), "No Snap");
    int count = std::min(g_settings.GetInt(GRID_SNAP_COUNT), SETTINGS_MAX_SNAP_VALUES);
    for (int i = 0; i < count; ++i) {
        menu->AppendCheckItem(CommandToWxId(ID_SNAP_VALUE_0 + i),
                              wxString::FromCDouble(g_settings.GetSnapValue(i)));
    }
    return menu;
}

bool CToolBarEx::ShowSnapMenuAt(const wxPoint& point) {
    wxRect rect = GetToolRect(CommandToWxId(ID_SNAP_TO_GRID));
    if (!rect.Contains(point)) return false;
    wxMenu* menu = BuildSnapMenu();
    // The frame owns the menu's commands; it shows the menu at the button's lower right corner.
    wxWindow* owner = g_pMainFrame != nullptr ? static_cast<wxWindow*>(g_pMainFrame) : this;
    wxPoint corner = owner->ScreenToClient(ClientToScreen(rect.GetBottomRight()));
    owner->PopupMenu(menu, corner);
    delete menu;
    return true;
}

void CToolBarEx::OnRightDown(wxMouseEvent& event) {
    // Right clicks elsewhere on the toolbar do nothing at all.
    ShowSnapMenuAt(event.GetPosition());
}
