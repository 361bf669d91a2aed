#pragma once
// The single top-level window: the main toolbar, the status bar with its
// progress bar, the tools panel with every tool, the groups,
// smoothing-groups and materials panels, the 2 x 2 viewport splitter, the
// plug-in list and the grid-snap state. It restores the window layout and
// the per-viewport state from the profile's "Settings" section when it is
// created and writes them back when it is closed. Menu commands, toolbar
// buttons and keys carry the program's command numbers; the frame routes
// them to itself, the active view or the document.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include "app/PluginInfo.h"
#include "app/SavedBarLayout.h"
#include "app/ToolFactory.h"
#include "tools/ToolSwitch.h"
#include "tools/ToolTable.h"

class CProfile;

struct SCommandUI;
class CSplitterWndEx;
class CToolBarEx;
class CToolsPanel;
class CGroupsPanel;
class CSmoothingGroupsPanel;
class CMaterialsPanel;
class COpenGLView;
class CTool;
class CZelkDoc;
class wxGauge;
class wxStatusBar;
class wxMenuItem;
class CFrameHooks;
class wxAuiFloatingFrame;

// The docking manager of the frame's bars. The floating panels it makes pass
// their keys on to the frame, so shortcuts work wherever the user clicked.
class CFrameAuiManager : public wxAuiManager {
public:
    wxAuiFloatingFrame* CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane) override;
};

class CMainFrame : public wxFrame {
public:
    static constexpr int STATUS_PANE_COUNT = 6;
    static constexpr int MAX_RECENT_FILES = 4;

    explicit CMainFrame(SToolFactory factory = DefaultToolFactory());
    ~CMainFrame() override;

    // The hooks through which the host services reach this frame.
    CFrameHooks& Hooks() { return *m_hooks; }

    // The first showing also shows the floating panels of the saved layout,
    // so that they come up over the frame, not before it.
    bool Show(bool show = true) override;
    // Brings the shown floating panels to the front (after start-up and its
    // restore question).
    void RaiseFloatingPanels();
    // The frame counts as active while it or one of its own floating panels
    // has the focus.
    bool IsFrameOrPanelActive();

    // --- views -----------------------------------------------------------------
    // The view in a pane of the splitter (rows and columns 0 and 1).
    COpenGLView* GetViewport(int row, int column) const;
    COpenGLView* GetActiveView() const { return m_activeView; }
    void SetActiveView(COpenGLView* view);
    CSplitterWndEx* GetSplitter() const { return m_splitter; }
    // Asks the four views for a repaint (COpenGLView::Redraw). While a
    // command runs the request is only noted and made when it returns.
    void RedrawViewports();
    // True while a view on screen has a repaint to make that was asked for.
    bool IsViewportPaintPending() const;
    // Called by a view after it painted: the tools' timers wait for that.
    void OnViewportPainted();
    // A view's "Maximize" (Space): that pane fills the splitter, or all four come back.
    void ToggleMaximizeViewport(COpenGLView* view);
    void OnFitAll();
    void OnFitSelection();
    void OnResetAll();

    // --- tools -----------------------------------------------------------------
    CTool* GetCurrentTool() const { return m_toolSwitch.GetCurrentTool(); }
    CTool* GetTool(EToolSlot slot) const { return m_toolSwitch.GetTool(slot); }
    // The tool's panel in the tools panel, built the first time it is asked for.
    wxWindow* GetToolDialog(EToolSlot slot);
    // Chooses or leaves a tool: the tools-panel buttons, "Edit Background
    // Image" and the Mirror commands.
    void OnToolSelect(int command);
    void SelectTool(int command) { OnToolSelect(command); }
    CToolsPanel* GetToolsPanel() const { return m_toolsPanel; }
    CGroupsPanel* GetGroupsPanel() const { return m_groupsPanel; }
    CSmoothingGroupsPanel* GetSmoothingGroupsPanel() const { return m_smoothingGroupsPanel; }
    CMaterialsPanel* GetMaterialsPanel() const { return m_materialsPanel; }
    // Rebuilds the lists of the panels named by the PANEL_... bits.
    void RefreshPanels(unsigned panels);
    // Shows or hides a tool's dialog in the tools panel.
    void ShowToolDialog(CTool& tool, bool show);
    // Puts the progress bar over status pane 1.
    void PlaceProgress();

    // --- commands ----------------------------------------------------------------
    // Runs a program command number: the frame's own, the application's,
    // the active view's or the document's. False when nobody handles it.
    bool RunCommand(int command);
    // The state of a command's menu item or button; disabled when nobody handles it.
    void UpdateCommandUI(int command, SCommandUI& ui);
    void OnTogglePanel(int command);
    void OnSnapValue(int command);
    // Whether a panel (148 tools, 149 groups, 150 smoothing groups, 22837 materials) is shown.
    bool IsPanelShown(int command) const;
    // A key without modifiers that the frame dispatches itself; false when
    // it is none of them or a text field has the focus.
    bool DispatchPlainKey(const wxKeyEvent& event);
    // A key pressed in a floating panel: the frame's plain keys and
    // accelerators, unless a text field has the focus. False when it is
    // none of them.
    bool DispatchPanelKey(const wxKeyEvent& event);

    // --- snapping ---------------------------------------------------------------
    bool IsSnapToGrid() const { return m_snapToGrid; }
    float GetSnapStep() const { return m_snapStep; }
    // The Options' Grid page sets the step to its smallest custom value.
    void SetSnapStep(float step);
    // Switches the tooltips of the main toolbar and the panels on or off as
    // SHOW_TOOLTIPS says (the Options' Apply).
    void ApplyTooltipSetting();

    // --- status bar and counters ------------------------------------------------
    void SetToolStatusText(const std::string& text);
    void UpdateCursorPosition();
    void UpdateSnapText();
    void UpdateModelCounts();
    void UpdateToolCounts();
    // Idle update of the cursor and view-mode panes from the active view.
    void OnUpdateStatusPanes();
    // Status pane 0 shows a menu item's or toolbar button's prompt while it
    // is highlighted, then "Ready".
    void DoGiveHelp(const wxString& text, bool show) override;
    // Gives the status panes widths that fit their texts in the frame's
    // width; when it is too narrow the cursor pane shrinks first, then the
    // tool pane, then the message pane.
    void FitStatusPanes();
    // The pane widths for an available width: desired widths, shrunk in the
    // order 3, 2, 0 down to their minimums. Pane 1 (-1) takes what is left.
    static std::vector<int> FitStatusWidths(int available, const std::vector<int>& desired,
                                            const std::vector<int>& minimum);
    void ProgressBegin(int range);
    void ProgressStep(int steps = 1);
    void ProgressReset();
    wxString GetPaneText(int pane) const;
    wxGauge* GetProgress() const { return m_progress; }
    CToolBarEx* GetMainToolBar() const { return m_toolBar; }
    // The text of the model counts for a kind of count (MODEL_STATS_TYPE).
    static std::string FormatModelCounts(const CZelkDoc& doc, int statsType);

    // --- document ---------------------------------------------------------------
    // Asks to save a modified document: false when the user cancelled.
    bool SaveModified();
    // File > New, File > Open, a recent file, a dropped file, the command line.
    bool OnFileNew();
    void OnFileOpen();
    bool OpenDocumentFile(const std::string& path);
    void UpdateTitle();
    void AddRecentFile(const std::string& path);
    const std::vector<std::string>& GetRecentFiles() const { return m_recentFiles; }

    // --- plug-ins ---------------------------------------------------------------
    // Adds a found plug-in with the next command number and its menu item;
    // false once the 300 plug-in commands are used up.
    bool AddPlugin(const msPluginInfo& info);
    // Lists the plug-ins of the plug-in folder under File > Import and
    // Export, each submenu's formats closed by a separator (none of this
    // when the plug-ins' model library is missing).
    void AddDiscoveredPlugins();
    const std::vector<std::unique_ptr<msPluginInfo>>& GetPlugins() const { return m_plugins; }
    void OnPluginCommand(int command);

    // Writes "FirstRun" 2, the bar state, the per-viewport values, the snap
    // state and the remembered folders (the first step of closing).
    void SaveWindowState();
    // Writes the bar state (panel layout), the per-viewport values and the
    // snap state when one differs from the profile, and then puts the profile
    // on disk: what the user arranged survives the editor dying. Nothing
    // while panels still wait for the frame to be shown.
    void SaveLayout();

private:
    bool WriteLayout(CProfile& profile);
    // Creation, in this order.
    void CreateViewports();
    void CreateMainToolBar();
    void CreateStatusPanes();
    void CreatePanels();
    void LayOutBars(bool firstRun);
    void ApplyDefaultLayout();
    void HoldBackFloatingPanels();
    // The viewports measured at the size the frame first has maximized.
    void CheckSavedLayoutRoom();
    void DropSavedLayout(const std::string& fault);
    void ShowFloatingPanels();
    void ReadRememberedFolders();
    void RestoreViewports(bool firstRun);
    void RestoreSnap(bool firstRun);
    void CreateTools();
    void LoadRecentFiles();

    wxWindow* PanelOfCommand(int command) const;
    bool AnyViewHasBackground() const;
    bool UpdateFrameCommandUI(int command, SCommandUI& ui);
    bool RunFrameCommand(int command);
    bool RunCommandNow(int command);
    // Leaves a command; the outermost one repaints the views once when any
    // redraw was asked for meanwhile.
    void EndCommandRedraws();
    void RefreshRecentFilesMenu();
    void SaveRecentFiles();

    void OnMenuCommand(wxCommandEvent& event);
    void OnMenuUpdate(wxUpdateUIEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnIdle(wxIdleEvent& event);

    SToolFactory m_factory;
    std::unique_ptr<CFrameHooks> m_hooks;
    CFrameAuiManager m_aui;
    // Floating panels of the saved layout, shown once the frame is.
    std::vector<wxWindow*> m_floatingToShow;
    bool m_shownOnce = false;
    // The panes as the frame made them, to fall back to from a saved layout.
    wxString m_madeLayout;
    // A saved layout is in use whose viewports are measured at each size of
    // the frame maximized at start-up (CheckSavedLayoutRoom), and whether
    // the frame has been measured maximized.
    bool m_savedLayoutOnTrial = false;
    bool m_savedLayoutMaximized = false;
    // The floating panels of the saved layout, in front of the viewports.
    SFloatingPanels m_savedFloatingPanels;
    std::vector<int> m_statusDesired, m_statusMinimum;
    CToolsPanel* m_toolsPanel = nullptr;
    CToolBarEx* m_toolBar = nullptr;
    wxStatusBar* m_statusBar = nullptr;
    wxGauge* m_progress = nullptr;
    bool m_progressReady = false;
    int m_progressRange = 0;
    int m_progressPosition = 0;
    std::array<std::unique_ptr<CTool>, TOOL_COUNT> m_tools;
    std::array<wxWindow*, TOOL_COUNT> m_toolDialogs{};
    CToolSwitch m_toolSwitch;
    CGroupsPanel* m_groupsPanel = nullptr;
    int m_groupsPanelShown = 0;
    CSmoothingGroupsPanel* m_smoothingGroupsPanel = nullptr;
    CMaterialsPanel* m_materialsPanel = nullptr;
    CSplitterWndEx* m_splitter = nullptr;
    bool m_splitterReady = false;
    COpenGLView* m_views[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    COpenGLView* m_activeView = nullptr;
    int m_commandDepth = 0;           // commands running (they can nest)
    bool m_redrawRequested = false;   // a redraw was asked for while one ran
    std::string m_viewModeText;
    std::vector<std::unique_ptr<msPluginInfo>> m_plugins;
    float m_snapStep = 1.0f;
    bool m_snapToGrid = false;
    std::vector<std::string> m_recentFiles;
    wxMenuItem* m_recentSeparator = nullptr;
};

// The main frame; the program has exactly one.
extern CMainFrame* g_pMainFrame;
