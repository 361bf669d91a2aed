/*
 * Builds the main menu bar from static item tables and turns key presses into command numbers. In
 * each table, SUBMENU_BEGIN and SUBMENU_END markers nest the items between them into a submenu.
 * Command numbers go to wx ids through CommandToWxId, and labels are rewritten by MenuItemLabel.
 * AcceleratorCommand searches the built bar's accelerators first, then the hidden list, and maps
 * the matched wx id back with WxIdToCommand. PlainKeyCommand looks up keys pressed without
 * modifiers in kPlainKeys. Both lookups upper-case ASCII letters and return 0 when nothing
 * matches.
 */
#include "app/MainMenu.h"

#include <memory>
#include <string>
#include <vector>

#include <wx/accel.h>
#include <wx/event.h>
#include <wx/menu.h>

#include "app/CommandMap.h"
#include "app/CommandPrompts.h"
#include "resources/CommandIds.h"

namespace {
// SEPARATOR and SUBMENU_END rows use neither command nor text. SUBMENU_BEGIN uses only the text,
// as the submenu's label.
enum EItemKind { ITEM_NORMAL, ITEM_CHECK, ITEM_SEPARATOR, ITEM_SUBMENU_BEGIN, ITEM_SUBMENU_END };

struct SMenuItem {
    EItemKind kind;
    int command;
    const char* text;
};

// index is passed by reference through the recursion, so after a submenu returns, the caller
// resumes just past that submenu's END marker. A SUBMENU_END at the top level ends the build
// early. A BEGIN without an END takes every remaining item.
void AppendItems(wxMenu* menu, const SMenuItem* items, size_t count, size_t& index) {
    while (index < count) {
        const SMenuItem& item = items[index++];
        switch (item.kind) {
            case ITEM_NORMAL:
                menu->Append(CommandToWxId(item.command), MenuItemLabel(item.text), CommandPrompt(item.command));
                break;
            case ITEM_CHECK:
                menu->AppendCheckItem(CommandToWxId(item.command), MenuItemLabel(item.text), CommandPrompt(item.command));
                break;
            case ITEM_SEPARATOR: menu->AppendSeparator(); break;
            case ITEM_SUBMENU_BEGIN: {
                auto* submenu = new wxMenu();
                AppendItems(submenu, items, count, index);
                // The submenu is attached only after it has been filled; from then on the parent
                // menu owns it.
                menu->AppendSubMenu(submenu, MenuItemLabel(item.text));
                break;
            }
            case ITEM_SUBMENU_END: return;
        }
    }
}

// N is deduced from the array, so the item count cannot drift from the table.
template <size_t N>
wxMenu* BuildMenu(const SMenuItem (&items)[N]) {
    auto* menu = new wxMenu();
    size_t index = 0;
    AppendItems(menu, items, N, index);
    return menu;
}

// Counting separators, Import is item 6 and Export is item 7, matching FILE_MENU_IMPORT_POSITION
// and FILE_MENU_EXPORT_POSITION. Inserting or removing an item above them breaks that match. Each
// "\t (*.ext)" part becomes plain label text through MenuItemLabel.
const SMenuItem kFileMenu[] = {
    {ITEM_NORMAL, ID_FILE_NEW, "&New\tCtrl+N"},
    {ITEM_NORMAL, ID_FILE_OPEN, "&Open...\tCtrl+O"},
    {ITEM_NORMAL, ID_FILE_SAVE, "&Save\tCtrl+S"},
    {ITEM_NORMAL, ID_FILE_SAVE_AS, "Save &As..."},
    {ITEM_NORMAL, ID_FILE_MERGE, "Merge...\tCtrl+Shift+O"},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_SUBMENU_BEGIN, 0, "Import"},
    {ITEM_NORMAL, ID_IMPORT_OBJ, "Wavefront Object\t (*.obj)"},
    {ITEM_NORMAL, ID_IMPORT_3DS, "3D Studio Model\t (*.3ds)"},
    {ITEM_NORMAL, ID_IMPORT_BLENDER, "Blender\t (*.blend)"},
    {ITEM_NORMAL, ID_IMPORT_FBX, "Filmbox\t (*.fbx)"},
    {ITEM_NORMAL, ID_IMPORT_COLLADA, "Collada\t (*.dae)"},
    {ITEM_NORMAL, ID_IMPORT_SMD, "Half-Life SMD\t (*.smd)"},
    {ITEM_NORMAL, ID_IMPORT_MDL, "Half-Life Model\t (*.mdl)"},
    {ITEM_NORMAL, ID_IMPORT_MS3D, "MilkShape3D Binary\t (*.ms3d)"},
    {ITEM_SUBMENU_END, 0, ""},
    {ITEM_SUBMENU_BEGIN, 0, "Export"},
    {ITEM_NORMAL, ID_EXPORT_OBJ, "Wavefront Object\t (*.obj)"},
    {ITEM_NORMAL, ID_EXPORT_3DS, "3D Studio Model\t (*.3ds)"},
    {ITEM_NORMAL, ID_EXPORT_FBX, "Filmbox\t(*.fbx)"},
    {ITEM_NORMAL, ID_EXPORT_COLLADA, "Collada\t(*.dae)"},
    {ITEM_NORMAL, ID_EXPORT_SMD, "Half-Life SMD\t (*.smd)"},
    {ITEM_NORMAL, ID_EXPORT_MDL, "Half-Life Model\t (*.mdl)"},
    {ITEM_NORMAL, ID_EXPORT_MS3D, "MilkShape3D Binary\t (*.ms3d)"},
    {ITEM_NORMAL, ID_EXPORT_PELMAR_MODEL, "Pelmar Model\t(*.tst, *.build)"},
    {ITEM_NORMAL, ID_EXPORT_PELMAR_SKELETON, "Pelmar Skeleton\t(*.skeleton)"},
    {ITEM_NORMAL, ID_EXPORT_PELMAR_FLOOR, "Pelmar Floor\t(*.floor)"},
    {ITEM_SUBMENU_END, 0, ""},
    {ITEM_SEPARATOR, 0, ""},
    // The recent files are inserted here by the file history.
    {ITEM_NORMAL, ID_APP_EXIT, "E&xit"},
};

// "Cap Holes\t" has nothing after its tab, so MenuItemLabel drops the tab and no accelerator is
// set. The Mirror entries are check items.
const SMenuItem kEditMenu[] = {
    {ITEM_NORMAL, ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
    {ITEM_NORMAL, ID_EDIT_REDO, "Redo\tCtrl+Y"},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_NORMAL, ID_EDIT_COPY, "Copy\tCtrl+C"},
    {ITEM_NORMAL, ID_EDIT_PASTE, "Paste\tCtrl+V"},
    {ITEM_NORMAL, ID_EDIT_DUPLICATE, "Duplicate\tCtrl+D"},
    {ITEM_NORMAL, ID_EDIT_DELETE_SELECTED, "Delete Selected\tDel"},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_NORMAL, ID_EDIT_SELECT_ALL, "Select All\tCtrl+A"},
    {ITEM_NORMAL, ID_EDIT_SELECT_NONE, "Select None\tCtrl+Shift+A"},
    {ITEM_NORMAL, ID_EDIT_INVERT_SELECTION, "Invert Selection\tCtrl+I"},
    {ITEM_NORMAL, ID_EDIT_INVERT_LOCAL_SELECTION, "Invert Local Selection\tCtrl+Shift+I"},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_NORMAL, ID_EDIT_REGROUP, "Regroup Selected\tCtrl+R"},
    {ITEM_NORMAL, ID_EDIT_ISOLATE, "Isolate Selected\tCtrl+T"},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_NORMAL, ID_EDIT_WELD, "Weld Vertices\tCtrl+W"},
    {ITEM_NORMAL, ID_EDIT_UNWELD, "Unweld Vertices"},
    {ITEM_NORMAL, ID_EDIT_SNAP_TOGETHER, "Snap Vertices Together\tCtrl+Alt+W"},
    {ITEM_NORMAL, ID_EDIT_WELD_BY_DISTANCE, "Weld By Distance..."},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_NORMAL, ID_EDIT_SUBDIVIDE3, "Subdivide 3"},
    {ITEM_NORMAL, ID_EDIT_TURN_EDGE, "Turn Edge\tCtrl+E"},
    {ITEM_NORMAL, ID_EDIT_BREAK_EDGE, "Break Edge\tCtrl+B"},
    {ITEM_NORMAL, ID_EDIT_REVERSE_VERTEX_ORDER, "Reverse Vertex Order\tCtrl+Shift+R"},
    {ITEM_SUBMENU_BEGIN, 0, "Flatten"},
    {ITEM_NORMAL, ID_EDIT_FLATTEN_X, "X"},
    {ITEM_NORMAL, ID_EDIT_FLATTEN_Y, "Y"},
    {ITEM_NORMAL, ID_EDIT_FLATTEN_Z, "Z"},
    {ITEM_SUBMENU_END, 0, ""},
    {ITEM_SUBMENU_BEGIN, 0, "Mirror"},
    {ITEM_CHECK, ID_MIRROR_VERTICAL, "Vertical"},
    {ITEM_CHECK, ID_MIRROR_HORIZONTAL, "Horizontal"},
    {ITEM_CHECK, ID_MIRROR_CLONE_VERTICAL, "Clone Vertical"},
    {ITEM_CHECK, ID_MIRROR_CLONE_HORIZONTAL, "Clone Horizontal"},
    {ITEM_SUBMENU_END, 0, ""},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_NORMAL, ID_EDIT_CAP_HOLES, "Cap Holes\t"},
    {ITEM_NORMAL, ID_EDIT_CONVEX_HULL, "Create Convex Hull\tH"},
    {ITEM_NORMAL, ID_EDIT_EXTRUDE_EDGES, "Extrude Edges"},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_NORMAL, ID_EDIT_INTERSECT, "Intersect"},
};

// The plain-letter accelerators here (G, S, M, T, A) also appear in kPlainKeys, which
// PlainKeyCommand consults for unmodified keys.
const SMenuItem kViewMenu[] = {
    {ITEM_NORMAL, ID_VIEW_HIDE_SELECTION, "Hide Selection\tCtrl+H"},
    {ITEM_NORMAL, ID_VIEW_HIDE_ALL, "Hide All"},
    {ITEM_NORMAL, ID_VIEW_SWAP_HIDDEN, "Swap Hidden"},
    {ITEM_NORMAL, ID_VIEW_UNHIDE_ALL, "Unhide All\tCtrl+U"},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_CHECK, ID_VIEW_GHOST_MODE, "Ghost Mode"},
    {ITEM_CHECK, ID_VIEW_FILTER_TEXTURES, "Filter textures"},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_NORMAL, ID_VIEW_FIT_SELECTION, "Fit Selection\tCtrl+F"},
    {ITEM_NORMAL, ID_VIEW_FIT_ALL, "Fit All\tCtrl+Shift+F"},
    {ITEM_NORMAL, ID_VIEW_RESET_ALL, "Reset All"},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_CHECK, ID_SNAP_TO_GRID, "Snap To Grid"},
    {ITEM_CHECK, ID_EDIT_BACKGROUND_IMAGE, "Edit Background Image"},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_CHECK, ID_VIEW_TOOLS_PANEL, "Tools"},
    {ITEM_CHECK, ID_VIEW_GROUPS_PANEL, "Groups\tG"},
    {ITEM_CHECK, ID_VIEW_SMOOTHING_GROUPS_PANEL, "Smoothing Groups\tS"},
    {ITEM_CHECK, ID_VIEW_MATERIALS_PANEL, "Materials\tM"},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_NORMAL, ID_VIEW_UV_EDITOR, "UV Editor...\tT"},
    {ITEM_NORMAL, ID_VIEW_ANIMATION_EDITOR, "Animations Editor...\tA"},
    {ITEM_SEPARATOR, 0, ""},
    {ITEM_NORMAL, ID_VIEW_OPTIONS, "Options..."},
};

const SMenuItem kHelpMenu[] = {
    {ITEM_NORMAL, ID_APP_ABOUT, "&About Zelk..."},
};

// Pairs a wx key code, with letters in upper case, with a command number.
struct SKeyCommand {
    int key;
    int command;
};

// Keys pressed without any modifier.
const SKeyCommand kPlainKeys[] = {
    {'1', ID_TOOL_SELECT_VERTEX},   {'2', ID_TOOL_SELECT_TRIANGLE},
    {'3', ID_TOOL_SELECT_POLYGON},  {'4', ID_TOOL_SELECT_GROUP},
    {'Q', ID_TOOL_MOVE},            {'W', ID_TOOL_ROTATE},
    {'E', ID_TOOL_SCALE},           {'R', ID_TOOL_EXTRUDE},
    {'G', ID_VIEW_GROUPS_PANEL},    {'S', ID_VIEW_SMOOTHING_GROUPS_PANEL},
    {'M', ID_VIEW_MATERIALS_PANEL}, {'H', ID_EDIT_CONVEX_HULL},
    {'T', ID_VIEW_UV_EDITOR},       {'A', ID_VIEW_ANIMATION_EDITOR},
    {'U', ID_EDIT_UNFOLD},          {'C', ID_VIEWPORT_ROTATE_AROUND_SELECTION},
    {WXK_DELETE, ID_EDIT_DELETE_SELECTED},
    {WXK_F9, ID_EXPORT_PELMAR_MODEL}, {WXK_F10, ID_EXPORT_PELMAR_FLOOR},
    {WXK_F1, ID_VIEWPORT_WIREFRAME}, {WXK_F2, ID_VIEWPORT_FLAT},
    {WXK_F3, ID_VIEWPORT_SMOOTH},    {WXK_F4, ID_VIEWPORT_TEXTURED},
    {WXK_F5, ID_VIEWPORT_WIRE_OVERLAY},
    {WXK_NUMPAD1, ID_VIEWPORT_FRONT}, {WXK_NUMPAD7, ID_VIEWPORT_BACK},
    {WXK_NUMPAD4, ID_VIEWPORT_LEFT},  {WXK_NUMPAD6, ID_VIEWPORT_RIGHT},
    {WXK_NUMPAD8, ID_VIEWPORT_TOP},   {WXK_NUMPAD2, ID_VIEWPORT_BOTTOM},
    {WXK_NUMPAD5, ID_VIEWPORT_3D_ROTATE},
};
}  // namespace

// The append order fixes the menu indices; FileMenuOf depends on File being menu 0.
wxMenuBar* BuildMainMenuBar() {
    auto* menuBar = new wxMenuBar();
    menuBar->Append(BuildMenu(kFileMenu), "&File");
    menuBar->Append(BuildMenu(kEditMenu), "&Edit");
    menuBar->Append(BuildMenu(kViewMenu), "&View");
    menuBar->Append(BuildMenu(kHelpMenu), "&Help");
    return menuBar;
}

// Returns null for a null bar instead of calling into it.
wxMenu* FileMenuOf(wxMenuBar* menuBar) { return menuBar != nullptr ? menuBar->GetMenu(0) : nullptr; }

// The list is rebuilt on each call, so the table from BuildHiddenAccelerators and the lookup in
// AcceleratorCommand always share the same entries. Ctrl+X and Shift+Delete both map to Cut.
std::vector<wxAcceleratorEntry> HiddenAcceleratorEntries() {
    return {
        {wxACCEL_CTRL, 'X', CommandToWxId(ID_EDIT_CUT)},
        {wxACCEL_SHIFT, WXK_DELETE, CommandToWxId(ID_EDIT_CUT)},
        {wxACCEL_CTRL, WXK_INSERT, CommandToWxId(ID_EDIT_COPY)},
        {wxACCEL_SHIFT, WXK_INSERT, CommandToWxId(ID_EDIT_PASTE)},
        {wxACCEL_CTRL, 'M', CommandToWxId(ID_EDIT_NEW_SMOOTHING_GROUP)},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'M', CommandToWxId(ID_EDIT_REMOVE_SMOOTHING)},
        {wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT, 'O', CommandToWxId(ID_EDIT_RENAME_TO_OCCUPIED)},
        {wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT, 'E', CommandToWxId(ID_EDIT_RENAME_TO_EMPTY)},
    };
}

wxAcceleratorTable BuildHiddenAccelerators() {
    std::vector<wxAcceleratorEntry> entries = HiddenAcceleratorEntries();
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

// Worked cases: "Undo\tCtrl+Z" keeps its tab; "Wavefront Object\t (*.obj)" becomes "Wavefront
// Object (*.obj)"; "Cap Holes\t" becomes "Cap Holes". Text without a tab is returned whole.
wxString MenuItemLabel(const char* text) {
    std::string label = text;
    size_t tab = label.find('\t');
    if (tab == std::string::npos) return wxString::FromUTF8(label);
    std::string after = label.substr(tab + 1);
    size_t start = after.find_first_not_of(' ');
    if (start == std::string::npos) return wxString::FromUTF8(label.substr(0, tab));
    // A file pattern or a keypad hint is no key wx can bind: shown as text after the name.
    const std::string hint = after.substr(start);
    // hint cannot be empty here, since start found a non-space character, so hint[0] is valid.
    if (hint[0] == '(') return wxString::FromUTF8(label.substr(0, tab) + " " + hint);
    if (hint.rfind("Num ", 0) == 0) return wxString::FromUTF8(label.substr(0, tab) + "   " + hint);
    return wxString::FromUTF8(label.substr(0, tab) + "\t" + hint);
}

namespace {
// Only 'a' to 'z' change; digits, punctuation and WXK_ codes pass through unchanged.
int Upper(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

// Modifier bits must match exactly, so Ctrl+Shift+M does not match a Ctrl+M entry. Any other flag
// bits on the entry are ignored.
bool Matches(const wxAcceleratorEntry& entry, int modifiers, int key) {
    const int flags = entry.GetFlags() & (wxACCEL_ALT | wxACCEL_CTRL | wxACCEL_SHIFT);
    return flags == modifiers && Upper(entry.GetKeyCode()) == key;
}

// Searches depth-first in menu order, and the first matching item wins. A submenu's own row is
// never checked for an accelerator. A 0 result from a submenu means no match there, so the search
// goes on.
int MenuAcceleratorCommand(wxMenu* menu, int modifiers, int key) {
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (wxMenu* submenu = item->GetSubMenu()) {
            if (int command = MenuAcceleratorCommand(submenu, modifiers, key)) return command;
            continue;
        }
        // GetAccel hands back an entry that the caller owns, or null when the item has none; the
        // unique_ptr frees it.
        std::unique_ptr<wxAcceleratorEntry> entry(item->GetAccel());
        if (entry && Matches(*entry, modifiers, key)) return WxIdToCommand(item->GetId());
    }
    return 0;
}
}  // namespace

// Example: Ctrl+x gives key 'X' with modifier Ctrl. No menu item carries Ctrl+X, so the hidden
// list returns ID_EDIT_CUT. A key without Alt, Ctrl or Shift returns 0 at once and is left to
// PlainKeyCommand.
int AcceleratorCommand(wxMenuBar* menuBar, const wxKeyEvent& event) {
    // wxMOD_ALT, wxMOD_CONTROL and wxMOD_SHIFT have the bits of the wxACCEL_ flags.
    const int modifiers = event.GetModifiers() & (wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT);
    if (modifiers == 0) return 0;
    const int key = Upper(event.GetKeyCode());
    if (menuBar != nullptr)
        for (size_t i = 0; i < menuBar->GetMenuCount(); ++i)
            if (int command = MenuAcceleratorCommand(menuBar->GetMenu(i), modifiers, key)) return command;
    for (const wxAcceleratorEntry& entry : HiddenAcceleratorEntries())
        if (Matches(entry, modifiers, key)) return WxIdToCommand(entry.GetCommand());
    return 0;
}

// Any modifier at all, not only Ctrl or Alt, makes this return 0. The first entry with an equal
// key code wins.
int PlainKeyCommand(const wxKeyEvent& event) {
    if (event.GetModifiers() != wxMOD_NONE) return 0;
    int key = event.GetKeyCode();
    if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
    for (const SKeyCommand& entry : kPlainKeys)
        if (entry.key == key) return entry.command;
    return 0;
}
