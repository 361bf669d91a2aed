// The main frame's creation, its saved state and its closing.
#include "app/MainFrame.h"

#include <algorithm>
#include <cstdio>

#include <wx/aui/framemanager.h>
#include <wx/aui/floatpane.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statusbr.h>

#include "app/CommandMap.h"
#include "app/GroupsPanel.h"
#include "app/MainMenu.h"
#include "app/SavedBarLayout.h"
#include "app/MaterialsPanel.h"
#include "app/SmoothingGroupsPanel.h"
#include "app/SplitterWndEx.h"
#include "app/ToolBarEx.h"
#include "app/ToolTimers.h"
#include "app/ToolsPanel.h"
#include "app/ZelkApp.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "platform/HostServices.h"
#include "platform/Profile.h"
#include "platform/wx/WxHostServices.h"
#include "resources/CommandIds.h"
#include "tools/Tool.h"
#include "view/OpenGLView.h"

CMainFrame* g_pMainFrame = nullptr;

namespace {
const char* const kSection = kSettingsSection;
// The docking layout of the bars, as a wxAUI perspective.
const char* const kBarStateSection = "BarState";
const char* const kBarStateKey = "Perspective";
const char* const kRememberedFolders[] = {"DirBgImage", "DirImport", "DirExport",
                                          "DirOpenSave", "DirSaveUV", "DirTexture"};
// The first run's view modes and shading modes of viewports 0-3.
const int kFirstRunViewModes[4] = {0, 2, 4, 6};
const int kFirstRunShadingModes[4] = {0, 0, 0, 2};

std::string ViewportKey(int n, const char* what) { return "Viewport" + std::to_string(n) + what; }

// The frame's side of the host services.
class CMainFrameHooks : public CFrameHooks {
public:
    explicit CMainFrameHooks(CMainFrame& frame)
        : m_frame(frame), m_timers([&frame] { return frame.GetCurrentTool(); },
                                   [&frame] { return frame.IsViewportPaintPending(); }) {}
    void SetStatusText(const std::string& text, int pane) override {
        if (pane == 2) m_frame.SetToolStatusText(text);
        else if (pane >= 0 && pane < CMainFrame::STATUS_PANE_COUNT) m_frame.wxFrame::SetStatusText(wxString::FromUTF8(text), pane);
    }
    void ProgressBegin(int range) override { m_frame.ProgressBegin(range); }
    void ProgressStep() override { m_frame.ProgressStep(1); }
    void ProgressReset() override { m_frame.ProgressReset(); }
    void RedrawViews() override { m_frame.RedrawViewports(); }
    void RefreshPanels(unsigned panels) override { m_frame.RefreshPanels(panels); }
    void UpdateModelCounts() override { m_frame.UpdateModelCounts(); }
    void CancelCurrentTool() override {
        if (CTool* tool = m_frame.GetCurrentTool()) tool->Cancel();
    }
    void ActivateCurrentTool() override {
        if (CTool* tool = m_frame.GetCurrentTool()) tool->Activate();
    }
    void AddRecentFile(const std::string& path) override { m_frame.AddRecentFile(path); }
    void DocumentTitleChanged() override { m_frame.UpdateTitle(); }
    CViewServices* ActiveView() override { return m_frame.GetActiveView(); }
    void UpdateCursorStatus() override { m_frame.UpdateCursorPosition(); }
    void UpdateToolCounts() override { m_frame.UpdateToolCounts(); }
    void UpdateRotationPivots() override {
        for (int n = 0; n < 4; ++n) {
            COpenGLView* view = m_frame.GetViewport(n / 2, n % 2);
            if (view != nullptr && view->camera.IsOrbitView() && view->rotateAroundSelection)
                view->UpdateRotationPivot();
        }
    }
    bool GetViewportBackground(int pane, SViewportBackground& out) override {
        COpenGLView* view = m_frame.GetViewport(pane / 2, pane % 2);
        if (pane < 0 || pane > 3 || view == nullptr || !view->HasBackgroundImage()) return false;
        const CViewBackground& image = view->GetBackground();
        out.path = image.GetPath();
        const CVector2 corners[4] = {image.c00, image.c01, image.c10, image.c11};
        for (int k = 0; k < 4; ++k) {
            out.corners[2 * k] = corners[k].x;
            out.corners[2 * k + 1] = corners[k].y;
        }
        return true;
    }
    void SetViewportBackground(int pane, const SViewportBackground& background) override {
        COpenGLView* view = m_frame.GetViewport(pane / 2, pane % 2);
        if (pane < 0 || pane > 3 || view == nullptr) return;
        if (background.path.empty()) {
            view->RemoveBackgroundImage();
            return;
        }
        const float* c = background.corners;
        view->SetBackgroundImage(background.path, CVector2(c[0], c[1]), CVector2(c[2], c[3]), CVector2(c[4], c[5]),
                                 CVector2(c[6], c[7]));
    }
    bool ShowImageInActiveView(const std::string& path) override {
        COpenGLView* view = m_frame.GetActiveView();
        if (view == nullptr) return false;
        if (view->SetBackgroundImage(path, CVector2(), CVector2(), CVector2(), CVector2()) &&
            m_frame.GetCurrentTool() != m_frame.GetTool(TOOL_BACKGROUND_IMAGE))
            m_frame.OnToolSelect(ID_EDIT_BACKGROUND_IMAGE);
        view->Redraw();
        return true;
    }
    bool IsSnapToGrid() override { return m_frame.IsSnapToGrid(); }
    float GetSnapStep() override { return m_frame.GetSnapStep(); }
    void SelectTool(int command) override { m_frame.OnToolSelect(command); }
    void SetToolTimer(int id, int milliseconds) override { m_timers.Start(id, milliseconds); }
    void KillToolTimer(int id) override { m_timers.Stop(id); }
    void OnViewportPainted() { m_timers.OnViewPainted(); }

private:
    CMainFrame& m_frame;
    CToolTimers m_timers;
};

// Dropped files open one after the other, as if chosen with File > Open.
class CFileDropTarget : public wxFileDropTarget {
public:
    explicit CFileDropTarget(CMainFrame& frame) : m_frame(frame) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
        for (const wxString& file : files) m_frame.OpenDocumentFile(file.utf8_string());
        return true;
    }

private:
    CMainFrame& m_frame;
};

// Keys pressed in a floating panel go to the frame, as if pressed in it.
void OnFloatingPanelKey(wxKeyEvent& event) {
    if (g_pMainFrame == nullptr || !g_pMainFrame->DispatchPanelKey(event)) event.Skip();
}

CToolSwitch::SHooks SwitchHooks(CMainFrame& frame, const SToolFactory& factory) {
    CToolSwitch::SHooks hooks;
    hooks.showDialog = [&frame](CTool& tool, bool show) { frame.ShowToolDialog(tool, show); };
    hooks.redrawViews = [&frame] { frame.RedrawViewports(); };
    hooks.updateToolCounts = [&frame] { frame.UpdateToolCounts(); };
    hooks.getSelectMode = factory.getSelectMode;
    hooks.setSelectMode = factory.setSelectMode;
    hooks.getMirrorMode = factory.getMirrorMode;
    hooks.setMirrorMode = factory.setMirrorMode;
    return hooks;
}
}  // namespace

wxAuiFloatingFrame* CFrameAuiManager::CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane) {
    wxAuiFloatingFrame* floating = wxAuiManager::CreateFloatingFrame(parent, pane);
    floating->Bind(wxEVT_CHAR_HOOK, &OnFloatingPanelKey);
    return floating;
}

void CMainFrame::OnViewportPainted() {
    if (m_hooks) static_cast<CMainFrameHooks&>(*m_hooks).OnViewportPainted();
}

CMainFrame::CMainFrame(SToolFactory factory)
    : wxFrame(nullptr, wxID_ANY, "Zelk 1.1.9", wxDefaultPosition, wxSize(1024, 768)),
      m_factory(std::move(factory)),
      m_hooks(std::make_unique<CMainFrameHooks>(*this)),
      m_toolSwitch(SwitchHooks(*this, m_factory)) {
    g_pMainFrame = this;
#ifdef __WXGTK__
    // Shown at once rather than after the window manager has told the
    // decoration sizes: the deferred first showing lays the menu bar out in
    // a 2-pixel window, which GTK reports as a critical error.
    m_deferShow = false;
#endif
    m_snapStep = g_settings.GetDefaultFloat(GRID_SNAP_1);
    m_snapToGrid = false;
    m_aui.SetManagedWindow(this);

    SetMenuBar(BuildMainMenuBar());
    SetAcceleratorTable(BuildHiddenAccelerators());
    CreateViewports();
    CreateMainToolBar();
    CreateStatusPanes();
    CreatePanels();

    CProfile& profile = Host().Profile();
    const bool firstRun = profile.GetInt(kSection, "FirstRun", 0) == 1;
    LayOutBars(firstRun);
    ReadRememberedFolders();
    RestoreViewports(firstRun);
    RestoreSnap(firstRun);
    g_settings.Load();
    m_toolsPanel->ApplyTooltips(g_settings.IsOn(SHOW_TOOLTIPS));
    m_groupsPanel->ApplyTooltips(g_settings.IsOn(SHOW_TOOLTIPS));
    m_smoothingGroupsPanel->ApplyTooltips(g_settings.IsOn(SHOW_TOOLTIPS));
    m_materialsPanel->ApplyTooltips(g_settings.IsOn(SHOW_TOOLTIPS));
    CreateTools();
    SetToolStatusText("");
    LoadRecentFiles();
    AddDiscoveredPlugins();

    Bind(wxEVT_MENU, &CMainFrame::OnMenuCommand, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnMenuUpdate, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    // Back from a dialog (viewport options, options) or a floating panel: the
    // layout the user settled on goes to disk.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive()) CallAfter([this] { SaveLayout(); });
    });
    Bind(wxEVT_AUI_PANE_CLOSE, [this](wxAuiManagerEvent& event) {
        event.Skip();
        CallAfter([this] { SaveLayout(); });
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        FitStatusPanes();
        // The layout manager lays the panes out at this size first.
        if (m_savedLayoutOnTrial) CallAfter(&CMainFrame::CheckSavedLayoutRoom);
    });
    SetDropTarget(new CFileDropTarget(*this));
    UpdateTitle();
}

CMainFrame::~CMainFrame() {
    // The host must not reach a frame that is gone.
    if (auto* host = dynamic_cast<CWxHostServices*>(&Host())) host->SetFrame(nullptr, nullptr);
    m_toolSwitch.ClearCurrentTool();
    m_aui.UnInit();
    m_plugins.clear();
    // The tools go in reverse order of their declaration.
    for (int slot = TOOL_COUNT - 1; slot >= 0; --slot) m_tools[slot].reset();
    if (g_pMainFrame == this) g_pMainFrame = nullptr;
}

// --- creation --------------------------------------------------------------------

void CMainFrame::CreateViewports() {
    m_splitter = new CSplitterWndEx(this, wxID_ANY);
    m_splitter->SetBarSize(CSplitterLayout::NORMAL_BAR_SIZE);
    for (int n = 0; n < 4; ++n) {
        auto* view = new COpenGLView(m_splitter, n);
        m_views[n / 2][n % 2] = view;
        m_splitter->SetPane(n / 2, n % 2, view);
    }
    m_activeView = m_views[0][0];
    m_splitterReady = true;
}

void CMainFrame::CreateMainToolBar() { m_toolBar = new CToolBarEx(this); }

void CMainFrame::CreateStatusPanes() {
    m_statusBar = CreateStatusBar(STATUS_PANE_COUNT, wxSTB_DEFAULT_STYLE);
    // Each fixed pane is as wide as the longest text it shows; pane 1 (under
    // the progress bar) takes the rest. The message pane asks for a quarter
    // of the screen's width.
    const int margin = FromDIP(16);
    auto textWidth = [this, margin](const char* text) { return m_statusBar->GetTextExtent(text).x + margin; };
    m_statusDesired = {std::max(wxGetDisplaySize().x / 4, 100),
                       FromDIP(10),
                       textWidth("Long string. A place holder. Longer!*************"),
                       textWidth("X: -000.000 Y: -000.000 Z: -000.000"),
                       textWidth("Snap: 000.000"),
                       textWidth("Ortho Rotate") + FromDIP(20)};  // the size grip sits in the last pane
    m_statusMinimum = {textWidth("Ready") * 2,
                       FromDIP(10),
                       textWidth("Long string."),
                       textWidth("X: 0.000 Y: 0.000 Z: 0.000"),
                       m_statusDesired[4],
                       m_statusDesired[5]};
    FitStatusPanes();
    SetStatusBarPane(0);
    wxFrame::SetStatusText("Ready", 0);

    m_progress = new wxGauge(m_statusBar, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize,
                             wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_progressReady = true;
    PlaceProgress();
    // The status bar lays its panes out at its own size changes: follow them.
    m_statusBar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter(&CMainFrame::PlaceProgress);
    });
}

void CMainFrame::PlaceProgress() {
    wxRect rect;
    if (m_progressReady && m_statusBar->GetFieldRect(1, rect) && rect.width > 0 && rect.height > 0) {
        m_progress->SetSize(rect);
        m_progress->Raise();
    }
}

void CMainFrame::CreatePanels() {
    m_toolsPanel = new CToolsPanel(this, *this);
    m_groupsPanel = new CGroupsPanel(this);
    m_smoothingGroupsPanel = new CSmoothingGroupsPanel(this);
    m_materialsPanel = new CMaterialsPanel(this);

    m_aui.AddPane(m_splitter, wxAuiPaneInfo().Name("Viewports").CenterPane());
    m_aui.AddPane(m_toolBar, wxAuiPaneInfo().Name("Main").Caption("Main").ToolbarPane().Top().Gripper());
    m_aui.AddPane(m_toolsPanel, wxAuiPaneInfo().Name("Tools").Caption("Tools").Right().TopDockable(false)
                                    .BottomDockable(false).CloseButton(true).BestSize(m_toolsPanel->GetBestSize()));
    m_aui.AddPane(m_groupsPanel, wxAuiPaneInfo().Name("Groups").Caption("Groups").Left().TopDockable(false)
                                     .BottomDockable(false).BestSize(m_groupsPanel->GetSize()));
    m_aui.AddPane(m_smoothingGroupsPanel, wxAuiPaneInfo().Name("SmoothingGroups").Caption("Smoothing Groups").Left()
                                              .TopDockable(false).BottomDockable(false)
                                              .BestSize(m_smoothingGroupsPanel->GetSize()));
    m_aui.AddPane(m_materialsPanel, wxAuiPaneInfo().Name("Materials").Caption("Materials").Dockable(false).Float()
                                        .FloatingSize(m_materialsPanel->GetSize()));
}

namespace {
// The client area the frame has when maximized on its display: the display's
// work area less what the frame itself takes around its client area (menu
// and status bars, and the decorations once it has them).
wxSize MaximizedClientSize(const wxWindow& frame) {
    const int index = wxDisplay::GetFromWindow(&frame);
    const wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
    return display.GetClientArea().GetSize() - (frame.GetSize() - frame.GetClientSize());
}

// Where the client area's top left corner lies on the screen once the frame
// is maximized on its display: the work area's corner, past the frame's left
// border and, above the client area, its title bar and menu bar. Below the
// client area the frame keeps the status bar and a border as deep as its
// side borders.
wxPoint MaximizedClientOrigin(const wxFrame& frame) {
    const int index = wxDisplay::GetFromWindow(&frame);
    const wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
    const wxSize around = frame.GetSize() - frame.GetClientSize();
    const int side = around.x / 2;
    const wxStatusBar* status = frame.GetStatusBar();
    const int below = side + (status != nullptr && status->IsShown() ? status->GetSize().y : 0);
    return display.GetClientArea().GetTopLeft() + wxPoint(side, std::max(around.y - below, 0));
}

// The work areas of every screen, where floating panels may be.
std::vector<wxRect> WorkAreas() {
    std::vector<wxRect> areas;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) areas.push_back(wxDisplay(i).GetClientArea());
    return areas;
}

void SayLayoutDropped(const std::string& fault) {
    std::fprintf(stderr, "zelk: the saved panel layout is dropped for the default layout: %s\n",
                 fault.empty() ? "it was not understood" : fault.c_str());
}
}  // namespace

void CMainFrame::LayOutBars(bool firstRun) {
    CProfile& profile = Host().Profile();
    const std::string perspective = profile.GetString(kBarStateSection, kBarStateKey, "");
    // The panes as made, for a layout that is dropped after loading.
    m_madeLayout = m_aui.SavePerspective();
    bool loaded = false;
    if (!firstRun && !perspective.empty()) {
        std::string fault = FindBarLayoutFault(perspective, m_aui);
        loaded = fault.empty() && m_aui.LoadPerspective(wxString::FromUTF8(perspective), false);
        // A layout that hides the viewports, the toolbar or the tools panel (an
        // empty one names no pane at all) would leave nothing to work with;
        // so would one whose docked panes crowd the viewports out of the
        // maximized window, or whose floating panels are out of reach or
        // cover the viewports (measured once the layout stands, below).
        if (loaded && !(m_aui.GetPane("Viewports").IsShown() && m_aui.GetPane("Main").IsShown() &&
                        m_aui.GetPane("Tools").IsShown())) {
            loaded = false;
            fault = "it hides the viewports, the toolbar or the tools panel";
        }
        if (loaded) {
            fault = FindCrowdedViewportsFault(m_aui, perspective, MaximizedClientSize(*this));
            if (fault.empty()) fault = FindFloatingPaneFault(m_aui, WorkAreas());
            loaded = fault.empty();
        }
        if (!loaded) {
            SayLayoutDropped(fault);
            m_aui.LoadPerspective(m_madeLayout, false);
        }
    }
    if (!loaded) ApplyDefaultLayout();
    HoldBackFloatingPanels();
    m_savedFloatingPanels = FloatingPanels(m_aui, m_floatingToShow, WorkAreas());
    // Laid out in the client area the maximized frame will have, the
    // viewports of a saved layout are measured, with what the floating
    // panels leave of them in sight; they are measured again once the frame
    // is maximized on the screen (CheckSavedLayoutRoom). Before the window
    // manager has decorated the frame, its title bar is not known: the
    // viewports are taken to lie as high as the frame without it lets them.
    if (loaded) SetClientSize(MaximizedClientSize(*this));
    m_aui.Update();
    if (loaded) {
        std::string fault = FindViewportsRoomFault(m_splitter->GetSize());
        if (fault.empty())
            fault = FindCoveredViewportsFault(
                wxRect(MaximizedClientOrigin(*this) + m_splitter->GetPosition(), m_splitter->GetSize()),
                m_savedFloatingPanels);
        m_savedLayoutOnTrial = fault.empty();
        if (!fault.empty()) DropSavedLayout(fault);
    }
    if (firstRun) {
        static const char* const flags[] = {"WireOverlay", "Backfaces", "RAS"};
        for (int n = 0; n < 4; ++n) {
            profile.WriteInt(kSection, ViewportKey(n, "Projection"), kFirstRunViewModes[n]);
            profile.WriteInt(kSection, ViewportKey(n, "ViewMode"), kFirstRunShadingModes[n]);
            for (const char* flag : flags) profile.WriteInt(kSection, ViewportKey(n, flag), 0);
        }
        profile.WriteInt(kSection, "SnapToGrid", 0);
        profile.WriteString(kSection, "SnapToGridValue", FormatProfileFloat(m_snapStep));
    }
}

// The layout of a first start: the toolbar docked at the top, the tools
// panel at the right, the other panels floating hidden.
void CMainFrame::ApplyDefaultLayout() {
    m_aui.GetPane("Viewports").Show();
    m_aui.GetPane("Main").Top().Dock().Show();
    m_aui.GetPane("Tools").Right().Dock().Show();
    const wxPoint floatAt[3] = {wxPoint(100, 100), wxPoint(200, 100), wxPoint(30, 100)};
    wxWindow* panels[3] = {m_groupsPanel, m_smoothingGroupsPanel, m_materialsPanel};
    for (int i = 0; i < 3; ++i) m_aui.GetPane(panels[i]).Hide().Float().FloatingPosition(floatAt[i]);
}

void CMainFrame::HoldBackFloatingPanels() {
    // A saved layout must not turn the materials panel into a docked one.
    m_aui.GetPane(m_materialsPanel).Dockable(false).Float();
    // Floating panels would appear before the frame and end up behind it:
    // they are shown once the frame is (ShowFloatingPanels).
    m_floatingToShow.clear();
    if (m_shownOnce) return;
    for (wxWindow* panel : {static_cast<wxWindow*>(m_groupsPanel), static_cast<wxWindow*>(m_smoothingGroupsPanel),
                            static_cast<wxWindow*>(m_materialsPanel), static_cast<wxWindow*>(m_toolsPanel)}) {
        wxAuiPaneInfo& pane = m_aui.GetPane(panel);
        if (pane.IsFloating() && pane.IsShown()) {
            m_floatingToShow.push_back(panel);
            pane.Hide();
        }
    }
}

void CMainFrame::CheckSavedLayoutRoom() {
    // The window manager may give the frame less room than the screen's work
    // area promised (its decorations come after the first maximized size), or
    // a screen of another size: every size the frame takes while it stays
    // maximized from the start is measured. Once the user restores the
    // frame to a smaller size, the layout has passed.
    if (!m_savedLayoutOnTrial || !IsShown()) return;
    if (!IsMaximized()) {
        if (m_savedLayoutMaximized) m_savedLayoutOnTrial = false;
        return;
    }
    m_savedLayoutMaximized = true;
    std::string fault = FindViewportsRoomFault(m_splitter->GetSize());
    if (fault.empty())
        fault = FindCoveredViewportsFault(wxRect(ClientToScreen(m_splitter->GetPosition()), m_splitter->GetSize()),
                                          m_savedFloatingPanels);
    if (fault.empty()) return;
    DropSavedLayout(fault);
    SaveLayout();
}

void CMainFrame::DropSavedLayout(const std::string& fault) {
    SayLayoutDropped(fault);
    m_savedLayoutOnTrial = false;
    m_aui.LoadPerspective(m_madeLayout, false);
    ApplyDefaultLayout();
    HoldBackFloatingPanels();
    m_aui.Update();
}

void CMainFrame::ReadRememberedFolders() {
    CProfile& profile = Host().Profile();
    for (const char* name : kRememberedFolders)
        Host().SetRememberedFolder(name, profile.GetString(kSection, name, Host().GetRememberedFolder(name)));
}

void CMainFrame::RestoreViewports(bool) {
    CProfile& profile = Host().Profile();
    for (int n = 0; n < 4; ++n) {
        COpenGLView* view = GetViewport(n / 2, n % 2);
        // Values from the profile are brought into range: a hand-edited
        // file must not give a view a mode it cannot draw.
        view->SetViewMode(std::clamp(profile.GetInt(kSection, ViewportKey(n, "Projection"), 0), 0,
                                     COpenGLView::VIEW_MODE_COUNT - 1));
        view->SetShadingMode(profile.GetInt(kSection, ViewportKey(n, "ViewMode"), 0));
        view->wireOverlay = profile.GetInt(kSection, ViewportKey(n, "WireOverlay"), 0) != 0;
        view->drawBackfaces = profile.GetInt(kSection, ViewportKey(n, "Backfaces"), 0) != 0;
        view->rotateAroundSelection = profile.GetInt(kSection, ViewportKey(n, "RAS"), 0) != 0;
        view->SetViewportIndex(n);
    }
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            COpenGLView* view = GetViewport(row, column);
            if (view->GetViewMode() == 6) view->pitch = view->yaw = 45.0f;
            if (view->GetViewMode() == 8) view->pitch = view->yaw = 0.0f;
        }
    }
}

void CMainFrame::RestoreSnap(bool) {
    CProfile& profile = Host().Profile();
    m_snapToGrid = profile.GetInt(kSection, "SnapToGrid", 0) != 0;
    float step = GetProfileFloat(kSection, "SnapToGridValue", g_settings.GetDefaultFloat(GRID_SNAP_1));
    // A step that is not a positive finite number would divide the snapping by zero.
    m_snapStep = step > 0.0f && step < 1e30f ? step : g_settings.GetDefaultFloat(GRID_SNAP_1);
    UpdateSnapText();
}

void CMainFrame::CreateTools() {
    for (int slot = 0; slot < TOOL_COUNT; ++slot) {
        auto toolSlot = static_cast<EToolSlot>(slot);
        m_tools[slot] = m_factory.makeTool ? m_factory.makeTool(toolSlot) : nullptr;
        m_toolSwitch.SetTool(toolSlot, m_tools[slot].get());
    }
    // The tools' panels are built when first shown (GetToolDialog): most of
    // them are never opened in a session, and building them all was much of
    // the start-up.
    m_toolSwitch.ClearCurrentTool();
}

wxWindow* CMainFrame::GetToolDialog(EToolSlot slot) {
    if (slot < 0 || slot >= TOOL_COUNT) return nullptr;
    if (m_toolDialogs[slot] != nullptr || !m_tools[slot] || !m_factory.makeDialog) return m_toolDialogs[slot];
    wxWindow* dialog = m_factory.makeDialog(slot, *m_tools[slot], m_toolsPanel->DialogArea());
    if (dialog == nullptr) return nullptr;
    dialog->Hide();
    // The panels keep their fixed order in the tools panel, whenever each is built.
    const EToolSlot* order = ToolDialogCreationOrder();
    size_t position = 0;
    for (int i = 0; i < TOOL_COUNT && order[i] != slot; ++i)
        if (m_toolDialogs[order[i]] != nullptr) ++position;
    m_toolsPanel->DialogArea()->GetSizer()->Insert(position, dialog, 0, wxEXPAND);
    m_toolDialogs[slot] = dialog;
    return dialog;
}

// --- showing ---------------------------------------------------------------------

bool CMainFrame::Show(bool show) {
    const bool changed = wxFrame::Show(show);
    if (show && !m_shownOnce) {
        m_shownOnce = true;
        ShowFloatingPanels();
    }
    return changed;
}

void CMainFrame::ShowFloatingPanels() {
    if (m_floatingToShow.empty()) return;
    for (wxWindow* panel : m_floatingToShow) m_aui.GetPane(panel).Show();
    m_floatingToShow.clear();
    m_aui.Update();
    RaiseFloatingPanels();
}

void CMainFrame::RaiseFloatingPanels() {
    wxAuiPaneInfoArray& panes = m_aui.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
        if (panes[i].IsFloating() && panes[i].IsShown() && panes[i].frame != nullptr) panes[i].frame->Raise();
}

bool CMainFrame::IsFrameOrPanelActive() {
    if (IsActive()) return true;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* floating = wxDynamicCast(window, wxAuiFloatingFrame);
        if (floating != nullptr && floating->GetParent() == this && floating->IsActive()) return true;
    }
    return false;
}

// --- closing -----------------------------------------------------------------

// Writes the layout values; true when one of them differed from the profile.
bool CMainFrame::WriteLayout(CProfile& profile) {
    bool changed = false;
    auto write = [&profile, &changed](const char* section, const std::string& key, const std::string& value) {
        if (profile.HasKey(section, key) && profile.GetString(section, key, "") == value) return;
        profile.WriteString(section, key, value);
        changed = true;
    };
    write(kBarStateSection, kBarStateKey, m_aui.SavePerspective().utf8_string());
    for (int n = 0; n < 4; ++n) {
        const COpenGLView* view = GetViewport(n / 2, n % 2);
        write(kSection, ViewportKey(n, "Projection"), std::to_string(view->GetViewMode()));
        write(kSection, ViewportKey(n, "ViewMode"), std::to_string(view->GetShadingMode()));
        write(kSection, ViewportKey(n, "WireOverlay"), view->wireOverlay ? "1" : "0");
        write(kSection, ViewportKey(n, "Backfaces"), view->drawBackfaces ? "1" : "0");
        write(kSection, ViewportKey(n, "RAS"), view->rotateAroundSelection ? "1" : "0");
    }
    write(kSection, "SnapToGrid", m_snapToGrid ? "1" : "0");
    write(kSection, "SnapToGridValue", FormatProfileFloat(m_snapStep));
    return changed;
}

void CMainFrame::SaveLayout() {
    if (!m_floatingToShow.empty() || !IsShown()) return;
    CProfile& profile = Host().Profile();
    if (WriteLayout(profile)) profile.Flush();
}

void CMainFrame::SaveWindowState() {
    CProfile& profile = Host().Profile();
    profile.WriteInt(kSection, "FirstRun", 2);
    // Panels still waiting for the frame to be shown count as shown.
    for (wxWindow* panel : m_floatingToShow) m_aui.GetPane(panel).Show();
    WriteLayout(profile);
    for (const char* name : kRememberedFolders) profile.WriteString(kSection, name, Host().GetRememberedFolder(name));
    SaveRecentFiles();
    profile.Flush();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    // The state is written even when the user then cancels at the save prompt.
    SaveWindowState();
    if (event.CanVeto() && !SaveModified()) {
        event.Veto();
        return;
    }
    if (CTool* tool = GetCurrentTool()) tool->Cancel();
    m_toolSwitch.ClearCurrentTool();
    Destroy();
}

// --- recent files ----------------------------------------------------------------

void CMainFrame::LoadRecentFiles() {
    CProfile& profile = Host().Profile();
    m_recentFiles.clear();
    for (int i = 1; i <= MAX_RECENT_FILES; ++i) {
        std::string path = profile.GetString("Recent File List", "File" + std::to_string(i), "");
        if (!path.empty()) m_recentFiles.push_back(path);
    }
    RefreshRecentFilesMenu();
}

void CMainFrame::SaveRecentFiles() {
    CProfile& profile = Host().Profile();
    for (int i = 0; i < MAX_RECENT_FILES; ++i) {
        std::string key = "File" + std::to_string(i + 1);
        std::string value = i < static_cast<int>(m_recentFiles.size()) ? m_recentFiles[i] : std::string();
        if (!value.empty() || profile.HasKey("Recent File List", key)) profile.WriteString("Recent File List", key, value);
    }
}

void CMainFrame::AddRecentFile(const std::string& path) {
    if (path.empty()) return;
    m_recentFiles.erase(std::remove(m_recentFiles.begin(), m_recentFiles.end(), path), m_recentFiles.end());
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > MAX_RECENT_FILES) m_recentFiles.resize(MAX_RECENT_FILES);
    RefreshRecentFilesMenu();
}

void CMainFrame::RefreshRecentFilesMenu() {
    wxMenu* file = FileMenuOf(GetMenuBar());
    if (file == nullptr) return;
    for (int i = 0; i < MAX_RECENT_FILES; ++i) {
        int id = CommandToWxId(ID_FILE_MRU_FILE1 + i);
        if (file->FindItem(id) != nullptr) file->Destroy(id);
    }
    if (m_recentSeparator != nullptr) {
        file->Destroy(m_recentSeparator);
        m_recentSeparator = nullptr;
    }
    if (m_recentFiles.empty()) return;
    // The list sits between the Export submenu's separator and Exit, with a separator of its own.
    size_t position = file->GetMenuItemCount() - 1;
    for (size_t i = 0; i < m_recentFiles.size(); ++i) {
        wxString label = wxString::Format("&%zu %s", i + 1, DisplayText(m_recentFiles[i]));
        file->Insert(position + i, CommandToWxId(ID_FILE_MRU_FILE1 + static_cast<int>(i)), label);
    }
    m_recentSeparator = file->InsertSeparator(position + m_recentFiles.size());
}
