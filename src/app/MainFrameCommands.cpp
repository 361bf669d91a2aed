// The main frame's commands: routing by command number, tool switching,
// panel toggles, snapping, the view-wide commands and the application's
// File commands.
#include <filesystem>
#include <system_error>

#include <wx/menu.h>
#include <wx/textentry.h>

#include "animation/AnimationEditorFrame.h"
#include "animation/AnimationFileCommands.h"
#include "app/AboutDlg.h"
#include "app/CommandMap.h"
#include "app/DialogModelStatistics.h"
#include "app/DialogUnwrap.h"
#include "app/GroupsPanel.h"
#include "app/MainFrame.h"
#include "app/MainMenu.h"
#include "app/MaterialsPanel.h"
#include "app/OptionsSheet.h"
#include "app/SmoothingGroupsPanel.h"
#include "app/SplitterWndEx.h"
#include "app/ToolBarEx.h"
#include "app/ToolsPanel.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "document/ZelkDocUi.h"
#include "document/ZelkDocWeldUi.h"
#include "exchange/PluginHost.h"
#include "platform/HostServices.h"
#include "platform/ProgramPaths.h"
#include "platform/wx/WxHostServices.h"
#include "resources/CommandIds.h"
#include "tools/Tool.h"
#include "view/OpenGLView.h"

namespace {
// Both ends count: InRange(5, 5, 9) and InRange(9, 5, 9) are true, InRange(10, 5, 9) is false.
bool InRange(int value, int first, int last) { return value >= first && value <= last; }

// The tool block and the Mirror block both go through OnToolSelect to the tool switch, never to
// the document.
bool IsToolCommand(int command) {
    return InRange(command, ID_TOOL_RANGE_FIRST, ID_TOOL_RANGE_LAST) ||
           InRange(command, ID_MIRROR_VERTICAL, ID_MIRROR_CLONE_HORIZONTAL);
}

// Snap to Grid counts as a toggle here, so RunFrameCommand sends it to OnTogglePanel, which flips
// the snap state because no panel belongs to that command.
bool IsPanelToggle(int command) {
    return command == ID_VIEW_TOOLS_PANEL || command == ID_VIEW_GROUPS_PANEL ||
           command == ID_VIEW_SMOOTHING_GROUPS_PANEL || command == ID_VIEW_MATERIALS_PANEL ||
           command == ID_SNAP_TO_GRID;
}

// The commands of a viewport's context menu and keys, which go to the active view.
bool IsViewCommand(int command) {
    // RunCommandNow sends these to the active view and UpdateCommandUI asks the active view for
    // their state; with no active view they are unhandled and greyed.
    return InRange(command, ID_VIEWPORT_FRONT, ID_VIEWPORT_3D_LOOK) ||
           InRange(command, ID_VIEWPORT_OPTIONS, ID_VIEWPORT_MAXIMIZE) ||
           InRange(command, ID_VIEWPORT_WIREFRAME, ID_VIEWPORT_BACKFACES) ||
           command == ID_VIEWPORT_BACKGROUND_IMAGE || command == ID_VIEWPORT_SCREENSHOT ||
           command == ID_VIEWPORT_ROTATE_AROUND_SELECTION;
}

// Panel buttons that the panels handle themselves; they always stay enabled.
bool IsPanelButton(int command) {
    // RunFrameCommand reports these as handled without acting, so they never reach the view or the
    // document.
    return InRange(command, ID_GROUPS_PANEL_FIRST, ID_GROUPS_PANEL_LAST) ||
           InRange(command, ID_SMOOTHING_PANEL_FIRST, ID_SMOOTHING_PANEL_LAST);
}

// UpdateFrameCommandUI keeps these always enabled.
bool IsAppCommand(int command) {
    return command == ID_FILE_NEW || command == ID_FILE_OPEN || command == ID_APP_ABOUT || command == ID_APP_EXIT ||
           InRange(command, ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4);
}

}  // namespace

// --- routing ------------------------------------------------------------------

void CMainFrame::OnMenuCommand(wxCommandEvent& event) {
    // WxIdToCommand gives 0 for an id that is no program command; such events, and commands nobody
    // handles, are skipped so that wxWidgets goes on looking for another handler.
    int command = WxIdToCommand(event.GetId());
    if (command == 0 || !RunCommand(command)) event.Skip();
}

void CMainFrame::OnMenuUpdate(wxUpdateUIEvent& event) {
    int command = WxIdToCommand(event.GetId());
    if (command == 0) {
        event.Skip();
        return;
    }
    // A fresh SCommandUI for each event, filled by the same routing that RunCommand uses.
    SCommandUI ui;
    UpdateCommandUI(command, ui);
    event.Enable(ui.enabled);
    if (event.GetEventObject() != nullptr) event.Check(ui.checked);
    // The label is replaced only when a handler supplied a text; otherwise the item keeps its own.
    if (ui.hasText) event.SetText(wxString::FromUTF8(ui.text));
}

bool CMainFrame::RunCommand(int command) {
    // One command, one repaint: a command asks for redraws at several steps
    // (its edit, its undo step, its panels), each a full repaint of four
    // views on a large model.
    ++m_commandDepth;
    // The depth is raised before the command runs, so every RedrawViewports inside it only sets
    // m_redrawRequested; the catch lowers the depth again before rethrowing, so an exception
    // cannot leave all later redraws deferred.
    bool handled = false;
    try {
        handled = RunCommandNow(command);
    } catch (...) {
        EndCommandRedraws();
        throw;
    }
    EndCommandRedraws();
    return handled;
}

// Example: the animation editor's callback runs RunCommand inside a running command, so the depth
// reaches 2; the inner end drops it to 1 and returns, the outer end drops it to 0 and repaints
// once if anything asked for it.
void CMainFrame::EndCommandRedraws() {
    if (--m_commandDepth > 0 || !m_redrawRequested) return;
    // The flag is cleared first; at depth 0 RedrawViewports then repaints at once instead of
    // deferring again.
    m_redrawRequested = false;
    RedrawViewports();
}

// Frame commands are tried first, then view commands go only to the active view, and the rest go
// to the document.
bool CMainFrame::RunCommandNow(int command) {
    if (RunFrameCommand(command)) return true;
    if (IsViewCommand(command)) return m_activeView != nullptr && m_activeView->OnViewCommand(command);
    if (g_pDoc == nullptr) return false;
    bool handled = g_pDoc->OnCommand(command);
    // The title is refreshed after every document command the document handled, so it follows
    // whatever title the document has afterwards.
    if (handled) UpdateTitle();
    return handled;
}

// True for every branch it recognises, even one that does nothing (no document, a panel button, a
// recent-file slot past the end of the list), so such commands stop here and never reach the view
// or the document.
bool CMainFrame::RunFrameCommand(int command) {
    if (IsToolCommand(command)) {
        OnToolSelect(command);
    } else if (IsPanelToggle(command)) {
        OnTogglePanel(command);
    } else if (InRange(command, ID_SNAP_NONE, ID_SNAP_VALUE_9)) {
        OnSnapValue(command);
    } else if (command == ID_VIEW_FIT_SELECTION) {
        OnFitSelection();
    } else if (command == ID_VIEW_FIT_ALL) {
        OnFitAll();
    } else if (command == ID_VIEW_RESET_ALL) {
        OnResetAll();
    } else if (InRange(command, ID_PLUGIN_FIRST, ID_PLUGIN_LAST)) {
        OnPluginCommand(command);
    } else if (IsPanelButton(command)) {
        // The panels' own buttons: nothing for the frame to do.
    } else if (command == ID_FILE_NEW) {
        OnFileNew();
    } else if (command == ID_FILE_OPEN) {
        OnFileOpen();
    } else if (InRange(command, ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4)) {
        // Example: ID_FILE_MRU_FILE1 + 2 gives index 2, the third remembered path; with only two
        // paths remembered the command does nothing.
        size_t index = static_cast<size_t>(command - ID_FILE_MRU_FILE1);
        if (index < m_recentFiles.size()) {
            std::string path = m_recentFiles[index];
            std::error_code error;
            // An entry is dropped only when opening fails and the file does not exist; a file that
            // exists but fails to open stays. With the error_code overload exists does not throw,
            // and it returns false on an error, so such an entry is dropped too.
            if (!OpenDocumentFile(path) && !std::filesystem::exists(path, error)) {
                // A file that is gone leaves the list.
                m_recentFiles.erase(m_recentFiles.begin() + static_cast<long>(index));
                RefreshRecentFilesMenu();
            }
        }
    } else if (command == ID_EDIT_AUTO_SMOOTH) {
        if (g_pDoc != nullptr) RunAutoSmoothCommand(*g_pDoc, this);
    } else if (command == ID_ANIMATION_IMPORT) {
        RunAnimationImportCommand();
    } else if (command == ID_ANIMATION_EXPORT) {
        RunAnimationExportCommand();
    } else if (command == ID_VIEW_ANIMATION_EDITOR) {
        // The editor gets a callback into RunCommand, so the commands it issues take the same
        // routing and redraw batching, nested inside this command.
        if (g_pDoc != nullptr) RunAnimationEditorCommand(*g_pDoc, this, [this](int id) { RunCommand(id); });
    } else if (command == ID_EDIT_WELD_BY_DISTANCE) {
        if (g_pDoc != nullptr) RunWeldByDistanceCommand(*g_pDoc, this);
    } else if (command == ID_VIEW_UV_EDITOR) {
        if (g_pDoc != nullptr) RunUVEditorCommand(*g_pDoc, this);
    } else if (command == ID_EDIT_UNFOLD) {
        if (g_pDoc != nullptr) RunUnwrapCommand(*g_pDoc, this, true);
    } else if (command == ID_VIEW_OPTIONS) {
        RunOptionsSheet(this);
    } else if (command == ID_VIEW_MODEL_STATISTICS) {
        // Statistics need a working state besides the document; without one the command is taken
        // and nothing is shown.
        if (g_pDoc != nullptr && g_pDoc->workingState != nullptr) ShowModelStatistics(*g_pDoc, this);
    } else if (command == ID_APP_ABOUT) {
        CAboutDlg about(this);
        about.ShowModal();
    } else if (command == ID_APP_EXIT) {
        // Close sends a close event instead of destroying the frame, so Exit takes the same path
        // as closing the window.
        Close();
    } else {
        return false;
    }
    return true;
}

// Follows RunCommand's order (frame, then active view, then document), so an item shown enabled
// reaches the handler that enabled it.
void CMainFrame::UpdateCommandUI(int command, SCommandUI& ui) {
    if (UpdateFrameCommandUI(command, ui)) return;
    if (IsViewCommand(command)) {
        if (m_activeView == nullptr || !m_activeView->OnUpdateViewCommand(command, ui)) ui.Enable(false);
        return;
    }
    // Without a handler a command is greyed, as the class library does.
    if (g_pDoc == nullptr || !g_pDoc->OnUpdateCommand(command, ui)) ui.Enable(false);
}

// True when the frame set the state itself; false hands the command on to the view or the
// document.
bool CMainFrame::UpdateFrameCommandUI(int command, SCommandUI& ui) {
    if (IsToolCommand(command)) {
        // A tool that does not exist in this build stays greyed.
        ui.Enable(m_toolSwitch.IsAvailable(command) &&
                  (command != ID_EDIT_BACKGROUND_IMAGE || AnyViewHasBackground()));
        ui.SetCheck(m_toolSwitch.IsChecked(command));
    } else if (IsPanelToggle(command)) {
        if (command == ID_SNAP_TO_GRID) {
            ui.SetCheck(m_snapToGrid);
        } else {
            if (command == ID_VIEW_GROUPS_PANEL) {
                // The views mark the groups chosen in the panel only while it is visible.
                int shown = IsPanelShown(ID_VIEW_GROUPS_PANEL) ? 1 : 0;
                // Menu updates run again and again, so m_groupsPanelShown keeps the visibility
                // last seen and the views are repainted only when it changes, however the panel
                // was shown or hidden.
                if (shown != m_groupsPanelShown) {
                    m_groupsPanelShown = shown;
                    RedrawViewports();
                }
            }
            ui.SetCheck(IsPanelShown(command));
        }
    } else if (InRange(command, ID_SNAP_NONE, ID_SNAP_VALUE_9)) {
        // No Snap is checked exactly when snapping is off. A value is checked when snapping is on
        // and the step equals that slot's setting exactly, so a step from SetSnapStep that no slot
        // holds leaves every value unchecked.
        if (command == ID_SNAP_NONE) ui.SetCheck(!m_snapToGrid);
        else ui.SetCheck(m_snapToGrid && m_snapStep == g_settings.GetSnapValue(command - ID_SNAP_VALUE_0));
    } else if (InRange(command, ID_PLUGIN_FIRST, ID_PLUGIN_LAST)) {
        // Example: with three plug-ins, ID_PLUGIN_FIRST + 0 to + 2 are enabled and + 3 onward are
        // greyed.
        ui.Enable(command - ID_PLUGIN_FIRST < static_cast<int>(m_plugins.size()));
    } else if (command == ID_EDIT_AUTO_SMOOTH || command == ID_EDIT_WELD_BY_DISTANCE ||
               command == ID_VIEW_MODEL_STATISTICS || command == ID_VIEW_ANIMATION_EDITOR ||
               command == ID_VIEW_UV_EDITOR || command == ID_EDIT_UNFOLD) {
        // Commands that ask in a dialog before the document changes the model.
        ui.Enable(g_pDoc != nullptr);
    } else if (IsAppCommand(command) || IsPanelButton(command) || command == ID_VIEW_OPTIONS ||
               command == ID_VIEW_FIT_SELECTION ||
               command == ID_VIEW_FIT_ALL || command == ID_VIEW_RESET_ALL) {
        ui.Enable(true);
    } else {
        return false;
    }
    return true;
}

// --- keys -----------------------------------------------------------------------

bool CMainFrame::DispatchPlainKey(const wxKeyEvent& event) {
    // PlainKeyCommand gives 0 for a key that maps to no command; the key then goes on as normal.
    int command = PlainKeyCommand(event);
    if (command == 0) return false;
    // Typing in a text field (a tool's option, a panel's name) keeps its letters.
    if (dynamic_cast<wxTextEntry*>(FindFocus()) != nullptr) return false;
    SCommandUI ui;
    // The key's command runs only when its item would be enabled, but the key is consumed either
    // way, so a disabled command's key does not reach other handlers.
    UpdateCommandUI(command, ui);
    if (ui.enabled) RunCommand(command);
    // The tools panel's buttons are updated at once, so a tool chosen by key shows checked without
    // waiting for the idle update.
    if (m_toolsPanel != nullptr) m_toolsPanel->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    return true;
}

bool CMainFrame::DispatchPanelKey(const wxKeyEvent& event) {
    // The text-field test comes before the accelerators as well, which would otherwise take a
    // field's keys. Plain keys are tried first, then the menu bar's accelerators.
    if (dynamic_cast<wxTextEntry*>(FindFocus()) != nullptr) return false;
    if (DispatchPlainKey(event)) return true;
    const int command = AcceleratorCommand(GetMenuBar(), event);
    if (command == 0) return false;
    SCommandUI ui;
    UpdateCommandUI(command, ui);
    if (ui.enabled) RunCommand(command);
    return true;
}

void CMainFrame::OnCharHook(wxKeyEvent& event) {
    // Keys the frame does not dispatch are skipped, so the focused control and the accelerators
    // still get them.
    if (!DispatchPlainKey(event)) event.Skip();
}

// --- tools --------------------------------------------------------------------

void CMainFrame::OnToolSelect(int command) { m_toolSwitch.OnToolSelect(command); }

void CMainFrame::ShowToolDialog(CTool& tool, bool show) {
    // The tool's slot is found by address. Showing builds the dialog through GetToolDialog if
    // needed; hiding uses m_toolDialogs[slot] and builds nothing.
    for (int slot = 0; slot < TOOL_COUNT; ++slot)
        if (m_tools[slot].get() == &tool)
            m_toolsPanel->ShowDialog(show ? GetToolDialog(static_cast<EToolSlot>(slot)) : m_toolDialogs[slot], show);
}

bool CMainFrame::AnyViewHasBackground() const {
    // Stops at the first view with a background image.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            if (GetViewport(row, column)->HasBackgroundImage()) return true;
    return false;
}

// --- panels and snapping ------------------------------------------------------

wxWindow* CMainFrame::PanelOfCommand(int command) const {
    // Snap to Grid and every other command map to no panel, which OnTogglePanel and IsPanelShown
    // read as "not a panel".
    switch (command) {
        case ID_VIEW_TOOLS_PANEL: return m_toolsPanel;
        case ID_VIEW_GROUPS_PANEL: return m_groupsPanel;
        case ID_VIEW_SMOOTHING_GROUPS_PANEL: return m_smoothingGroupsPanel;
        case ID_VIEW_MATERIALS_PANEL: return m_materialsPanel;
        default: return nullptr;
    }
}

bool CMainFrame::IsPanelShown(int command) const {
    wxWindow* panel = PanelOfCommand(command);
    if (panel == nullptr) return false;
    // wxAuiManager::GetPane is not const, hence the const_cast; for a window the manager does not
    // know, the pane info is not IsOk and the panel counts as hidden.
    const wxAuiPaneInfo& pane = const_cast<CFrameAuiManager&>(m_aui).GetPane(panel);
    return pane.IsOk() && pane.IsShown();
}

void CMainFrame::RefreshPanels(unsigned panels) {
    // A bit counts only when its panel exists, so a call before the panels are made does nothing.
    // Example: PANEL_GROUPS | PANEL_MATERIALS rebuilds two lists and leaves the smoothing groups
    // alone.
    if ((panels & PANEL_GROUPS) && m_groupsPanel != nullptr) m_groupsPanel->RefreshList();
    if ((panels & PANEL_SMOOTHING_GROUPS) && m_smoothingGroupsPanel != nullptr) m_smoothingGroupsPanel->RefreshList();
    if ((panels & PANEL_MATERIALS) && m_materialsPanel != nullptr) m_materialsPanel->RefreshList();
}

void CMainFrame::OnTogglePanel(int command) {
    if (wxWindow* panel = PanelOfCommand(command)) {
        wxAuiPaneInfo& pane = m_aui.GetPane(panel);
        pane.Show(!pane.IsShown());
        // Update applies the changed pane to the layout, and SaveLayout then writes it out at
        // once, so the toggle survives.
        m_aui.Update();
        SaveLayout();
        return;
    }
    if (command == ID_SNAP_TO_GRID) {
        bool wasOn = m_snapToGrid;
        m_snapToGrid = !m_snapToGrid;
        // Only switching snapping off repaints the views; switching it on leaves them as they are.
        if (wasOn) RedrawViewports();
        UpdateSnapText();
        SaveLayout();
    }
}

// Sets only the step and the status text: it neither turns snapping on nor saves the layout.
void CMainFrame::SetSnapStep(float step) {
    m_snapStep = step;
    UpdateSnapText();
}

void CMainFrame::ApplyTooltipSetting() {
    // Each bar or panel is skipped while it is still null, so this can run before all of them
    // exist.
    const bool show = g_settings.IsOn(SHOW_TOOLTIPS);
    if (m_toolBar != nullptr) m_toolBar->ApplyTooltips(show);
    if (m_toolsPanel != nullptr) m_toolsPanel->ApplyTooltips(show);
    if (m_groupsPanel != nullptr) m_groupsPanel->ApplyTooltips(show);
    if (m_smoothingGroupsPanel != nullptr) m_smoothingGroupsPanel->ApplyTooltips(show);
    if (m_materialsPanel != nullptr) m_materialsPanel->ApplyTooltips(show);
}

void CMainFrame::OnSnapValue(int command) {
    // Every value slot also turns snapping on. Example: ID_SNAP_VALUE_0 + 3 sets the step to
    // g_settings.GetSnapValue(3).
    m_snapToGrid = true;
    if (command == ID_SNAP_NONE) {
        // "No Snap" keeps the step for the next time snapping is turned on.
        m_snapToGrid = false;
    } else {
        m_snapStep = g_settings.GetSnapValue(command - ID_SNAP_VALUE_0);
    }
    UpdateSnapText();
}

// --- views --------------------------------------------------------------------

COpenGLView* CMainFrame::GetViewport(int row, int column) const { return m_views[row & 1][column & 1]; }

// Only records the pointer; view commands and their menu states follow it from then on.
void CMainFrame::SetActiveView(COpenGLView* view) { m_activeView = view; }

void CMainFrame::RedrawViewports() {
    // Inside a command the repaint is only noted for EndCommandRedraws; outside one each existing
    // view is asked at once, and views still null are skipped.
    if (m_commandDepth > 0) {
        m_redrawRequested = true;
        return;
    }
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            if (COpenGLView* view = GetViewport(row, column)) view->Redraw();
}

bool CMainFrame::IsViewportPaintPending() const {
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            if (const COpenGLView* view = GetViewport(row, column);
                view != nullptr && view->IsRedrawPending() && view->IsShownOnScreen())
                return true;
    return false;
}

// Each view's pane that is not the given view loses its maximized mark, and the given view's pane
// goes to MaximizePane; the view's mark is then copied from the splitter, so it ends up false when
// the panes come back.
void CMainFrame::ToggleMaximizeViewport(COpenGLView* view) {
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            if (GetViewport(row, column) == view) m_splitter->MaximizePane(row, column);
            else GetViewport(row, column)->maximized = false;
        }
    }
    if (view != nullptr) view->maximized = m_splitter->IsMaximized();
}

void CMainFrame::OnFitAll() {
    // FitView(false) fits all; Fit Selection calls it with true. All four views change, not just
    // the active one.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) GetViewport(row, column)->FitView(false);
}

void CMainFrame::OnFitSelection() {
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) GetViewport(row, column)->FitView(true);
}

void CMainFrame::OnResetAll() {
    // Resets all four views, not only the active one.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) GetViewport(row, column)->ResetView();
}

// --- plug-ins -------------------------------------------------------------------

bool CMainFrame::AddPlugin(const msPluginInfo& info) {
    // Only 300 command numbers belong to plug-ins; more would take other commands' numbers.
    if (m_plugins.size() >= static_cast<size_t>(PLUGIN_COMMAND_COUNT)) return false;
    auto record = std::make_unique<msPluginInfo>(info);
    // The command number is ID_PLUGIN_FIRST plus the list's size, the same index
    // UpdateFrameCommandUI tests. Example: the fourth plug-in gets ID_PLUGIN_FIRST + 3.
    record->command = ID_PLUGIN_FIRST + static_cast<int>(m_plugins.size());
    wxMenu* file = FileMenuOf(GetMenuBar());
    // Type 1 goes under Import; every other type goes under Export.
    int position = record->type == 1 ? FILE_MENU_IMPORT_POSITION : FILE_MENU_EXPORT_POSITION;
    // Without a File menu or that submenu the plug-in is still recorded and given its command
    // number, just without a menu item.
    if (file != nullptr && file->FindItemByPosition(position)->GetSubMenu() != nullptr)
        file->FindItemByPosition(position)->GetSubMenu()->Append(CommandToWxId(record->command),
                                                                 wxString::FromUTF8(record->title));
    m_plugins.push_back(std::move(record));
    return true;
}

void CMainFrame::AddDiscoveredPlugins() {
    const SPluginDiscovery found = DiscoverPlugins(PluginFolder());
    // Without the model library nothing is listed, not even the separators.
    if (!found.libraryFound) return;
    // The plug-ins follow the formats of each submenu after a separator.
    if (wxMenu* file = FileMenuOf(GetMenuBar()))
        for (int position : {FILE_MENU_IMPORT_POSITION, FILE_MENU_EXPORT_POSITION})
            if (wxMenu* submenu = file->FindItemByPosition(position)->GetSubMenu()) submenu->AppendSeparator();
    // Stops at the first plug-in AddPlugin refuses, that is once the plug-in command numbers run
    // out; the separators are already in place even when no plug-in is found.
    for (const msPluginInfo& record : found.plugins)
        if (!AddPlugin(record)) break;
}

void CMainFrame::OnPluginCommand(int command) {
    // The plug-in host runs the record's plug-in; the frame only owns the list.
    if (g_pDoc == nullptr) return;
    // The command is matched against the number stored in each record; a number that matches no
    // record does nothing.
    for (const auto& record : m_plugins)
        if (record->command == command) {
            RunPluginCommand(PluginFolder(), *record, *g_pDoc);
            return;
        }
}

// --- the application's File commands ---------------------------------------------

bool CMainFrame::SaveModified() {
    // True means "go on": nothing is modified, the user answered No, or the save left the document
    // unmodified.
    if (g_pDoc == nullptr || !g_pDoc->IsModified()) return true;
    EMsgAnswer answer = Host().MessageBox("Save changes to " + g_pDoc->GetTitle() + "?", "", EMsgIcon::Warning,
                                          EMsgButtons::YesNoCancel);
    if (answer == EMsgAnswer::Cancel) return false;
    if (answer == EMsgAnswer::No) return true;
    // Saving goes through the document's own Save command; success is judged by the modified flag
    // afterwards, not by a return value.
    g_pDoc->OnCommand(ID_FILE_SAVE);
    // A cancelled Save As or a failed save keeps the document open.
    return !g_pDoc->IsModified();
}

bool CMainFrame::OnFileNew() {
    // Without a document, or when the user cancels the save question, nothing happens; otherwise
    // the title and views are refreshed even if OnNewDocument fails.
    if (g_pDoc == nullptr || !SaveModified()) return false;
    bool made = g_pDoc->OnNewDocument();
    UpdateTitle();
    RedrawViewports();
    return made;
}

void CMainFrame::OnFileOpen() {
    if (g_pDoc == nullptr) return;
    // ChooseFile gives no value when the user cancels; a chosen folder is remembered under
    // "DirOpenSave" even when opening fails.
    std::optional<std::string> path = Host().ChooseFile(g_pDoc->NativeFileRequest(false));
    if (!path) return;
    OpenDocumentFile(*path);
    Host().SetRememberedFolder("DirOpenSave", FolderOfPath(*path));
}

bool CMainFrame::OpenDocumentFile(const std::string& path) {
    if (g_pDoc == nullptr || !SaveModified()) return false;
    bool opened = g_pDoc->OpenDocumentFile(path);
    // Only a successful open goes to the recent files, while the title and the views are refreshed
    // either way.
    if (opened) AddRecentFile(path);
    UpdateTitle();
    RedrawViewports();
    return opened;
}

void CMainFrame::UpdateTitle() {
    // With a document its title, passed through DisplayText, is put before the program name;
    // SetTitle is called only when the text differs, since this runs after every command the
    // document handles.
    wxString title = "Zelk 1.1.9";
    if (g_pDoc != nullptr) title = DisplayText(g_pDoc->GetTitle()) + " - " + title;
    if (GetTitle() != title) SetTitle(title);
}
