#include "app/ToolBarEx.h"

#include <wx/menu.h>
#include <wx/stattext.h>

#include "app/CommandMap.h"
#include "app/Icons.h"
#include "app/MainFrame.h"
#include "document/Settings.h"
#include "model/Dpi.h"
#include "resources/CommandIds.h"

namespace {
struct SToolButton {
    int command;          // 0: a separator
    bool check;           // shows a checked state
    const char* prompt;   // status bar prompt
    const char* tooltip;
};

// The 28 entries of the main toolbar; the prompts and tooltips are the
// program's string table entries of the same numbers.
const SToolButton kButtons[] = {
    {ID_FILE_NEW, false, "Create a new document", "New"},
    {ID_FILE_OPEN, false, "Open an existing document", "Open"},
    {ID_FILE_SAVE, false, "Save the active document", "Save"},
    {0, false, "", ""},
    {ID_EDIT_UNDO, false, "Undo the last action", "Undo"},
    {ID_EDIT_REDO, false, "Redo the previously undone action", "Redo"},
    {0, false, "", ""},
    {ID_VIEW_GROUPS_PANEL, true, "Show or hide the groups panel", "Groups"},
    {ID_VIEW_SMOOTHING_GROUPS_PANEL, true, "Show or hide the smoothing groups panel", "Smoothing Groups"},
    {ID_VIEW_MATERIALS_PANEL, true, "Show or hide the materials panel", "Materials"},
    {ID_VIEW_TOOLS_PANEL, true, "Show or hide the tools panel", "Tools"},
    {ID_SNAP_TO_GRID, true, "Use right mouse button to acces snap menu", "Snap To Grid"},
    {0, false, "", ""},
    {ID_MIRROR_HORIZONTAL, true, "Mirror the selection horizontally", "Mirror Horizontal"},
    {ID_MIRROR_VERTICAL, true, "Mirror the selection vertically", "Mirror Vertical"},
    {ID_MIRROR_CLONE_HORIZONTAL, true, "Mirror a copy of the selection horizontally", "Mirror Clone Horizontal"},
    {ID_MIRROR_CLONE_VERTICAL, true, "Mirror a copy of the selection vertically", "Mirror Clone Vertical"},
    {0, false, "", ""},
    {ID_EDIT_FLATTEN_X, false, "Flatten the selection along X", "Flatten X"},
    {ID_EDIT_FLATTEN_Y, false, "Flatten the selection along Y", "Flatten Y"},
    {ID_EDIT_FLATTEN_Z, false, "Flatten the selection along Z", "Flatten Z"},
    {0, false, "", ""},
    {ID_EDIT_NEW_SMOOTHING_GROUP, false, "Assigns all selected triangles to new smoothing group", "New Smoothing Group"},
    {ID_EDIT_REMOVE_SMOOTHING, false, "Remove smoothing on all selected triangles", "Remove Smoothing"},
    {ID_EDIT_AUTO_SMOOTH, false, "Automatic smoothing by maximum angle between triangles", "Auto Smooth"},
    {0, false, "", ""},
    {ID_VIEW_UV_EDITOR, false, "Edit the texture coordinates of the selected triangles", "UV Editor"},
    {ID_VIEW_ANIMATION_EDITOR, false, "Animation Edtior", "Animations Editor"},
};
}  // namespace

CToolBarEx::CToolBarEx(wxWindow* parent)
    : wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_PLAIN_BACKGROUND) {
    SetName("Main");
    AddButtons();
    Bind(wxEVT_RIGHT_DOWN, &CToolBarEx::OnRightDown, this);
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
                button.check ? wxITEM_CHECK : wxITEM_NORMAL, button.tooltip, button.prompt, nullptr);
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
    Realize();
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
