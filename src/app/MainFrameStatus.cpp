// The main frame's status bar panes, progress bar, model counts and the
// tools panel's counters.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <wx/gauge.h>
#include <wx/statusbr.h>

#include "app/MainFrame.h"
#include "app/ToolBarEx.h"
#include "app/ToolsPanel.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "tools/Tool.h"
#include "view/OpenGLView.h"

namespace {
constexpr int PANE_TOOL = 2;
constexpr int PANE_CURSOR = 3;
constexpr int PANE_SNAP = 4;
constexpr int PANE_VIEW_MODE = 5;

std::string Printf(const char* format, double a, double b, double c) {
    char text[128];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

std::string CursorText(const CVector3& point) { return Printf("X: %3.3f Y: %3.3f Z: %3.3f", point.x, point.y, point.z); }
}  // namespace

void CMainFrame::DoGiveHelp(const wxString& text, bool show) {
    if (m_statusBar == nullptr) return;
    wxFrame::SetStatusText(show ? text : wxString("Ready"), 0);
}

std::vector<int> CMainFrame::FitStatusWidths(int available, const std::vector<int>& desired,
                                             const std::vector<int>& minimum) {
    std::vector<int> widths = desired;
    int excess = -available;
    for (int width : widths) excess += width;
    for (int pane : {PANE_CURSOR, PANE_TOOL, 0}) {
        if (excess <= 0) break;
        const int cut = std::min(excess, std::max(widths[pane] - minimum[pane], 0));
        widths[pane] -= cut;
        excess -= cut;
    }
    // Pane 1 lies under the progress bar and takes whatever is left.
    widths[1] = -1;
    return widths;
}

void CMainFrame::FitStatusPanes() {
    if (m_statusBar == nullptr || m_statusDesired.size() != STATUS_PANE_COUNT) return;
    const std::vector<int> widths = FitStatusWidths(GetClientSize().x, m_statusDesired, m_statusMinimum);
    m_statusBar->SetStatusWidths(STATUS_PANE_COUNT, widths.data());
    PlaceProgress();
}

void CMainFrame::SetToolStatusText(const std::string& text) {
    wxFrame::SetStatusText(wxString::FromUTF8(text), PANE_TOOL);
    if (m_statusBar != nullptr) m_statusBar->Update();
}

void CMainFrame::UpdateCursorPosition() {
    if (m_activeView == nullptr) return;
    wxFrame::SetStatusText(CursorText(m_activeView->GetCursorPoint()), PANE_CURSOR);
}

void CMainFrame::UpdateSnapText() {
    char text[64];
    if (m_snapToGrid) std::snprintf(text, sizeof(text), "Snap: %.3f", static_cast<double>(m_snapStep));
    else std::snprintf(text, sizeof(text), "Snap: NO");
    wxFrame::SetStatusText(text, PANE_SNAP);
}

void CMainFrame::OnUpdateStatusPanes() {
    // Panes 3 and 5 follow the active view; without one they keep their last texts.
    if (m_activeView == nullptr || m_statusBar == nullptr) return;
    std::string mode = COpenGLView::ViewModeName(m_activeView->GetViewMode());
    if (mode != m_viewModeText || m_statusBar->GetStatusText(PANE_VIEW_MODE).empty()) {
        m_viewModeText = mode;
        wxFrame::SetStatusText(mode, PANE_VIEW_MODE);
    }
    wxString cursor = CursorText(m_activeView->GetCursorPoint());
    if (m_statusBar->GetStatusText(PANE_CURSOR) != cursor) wxFrame::SetStatusText(cursor, PANE_CURSOR);
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
    OnUpdateStatusPanes();
    event.Skip();
}

wxString CMainFrame::GetPaneText(int pane) const {
    return m_statusBar != nullptr ? m_statusBar->GetStatusText(pane) : wxString();
}

std::string CMainFrame::FormatModelCounts(const CZelkDoc& doc, int statsType) {
    char text[128];
    const int selectedVertices = doc.selectedVertices.GetSize();
    switch (statsType) {
        case 0:
            std::snprintf(text, sizeof(text), "Vertices: %i   Triangles: %i", doc.GetVertexCount(false),
                          doc.GetTriangleCount(false));
            break;
        case 1:
            std::snprintf(text, sizeof(text), "Vertices: %i   Triangles: %i", doc.GetVertexCount(true),
                          doc.GetTriangleCount(true));
            break;
        case 2:
            std::snprintf(text, sizeof(text), "Vertices: %i   Triangles: %i", selectedVertices,
                          doc.GetSelectedTriangleCount());
            break;
        case 3:
            std::snprintf(text, sizeof(text), "Vertices: %i/%i   Triangles: %i/%i", doc.GetVertexCount(false),
                          selectedVertices, doc.GetTriangleCount(false), doc.GetSelectedTriangleCount());
            break;
        default:
            std::snprintf(text, sizeof(text), "Vertices: %i/%i   Triangles: %i/%i", doc.GetVertexCount(true),
                          selectedVertices, doc.GetTriangleCount(true), doc.GetSelectedTriangleCount());
            break;
    }
    return text;
}

void CMainFrame::UpdateModelCounts() {
    if (g_pDoc == nullptr || g_pDoc->workingState == nullptr || m_toolBar == nullptr) return;
    m_toolBar->SetModelCountText(wxString::FromUTF8(FormatModelCounts(*g_pDoc, g_settings.GetInt(MODEL_STATS_TYPE))));
}

void CMainFrame::UpdateToolCounts() {
    CTool* tool = GetCurrentTool();
    int vertices = tool != nullptr ? tool->GetPreviewVertexCount() : 0;
    // A preview without vertices hides both counters, whatever it says of triangles.
    if (vertices == 0) m_toolsPanel->ShowCounters(false, 0, 0);
    else m_toolsPanel->ShowCounters(true, vertices, tool->GetPreviewTriangleCount());
}

// --- progress ---------------------------------------------------------------------

void CMainFrame::ProgressBegin(int range) {
    // The whole range is kept: a long operation of more than 65535 steps
    // still fills the bar once, not several times over.
    m_progressRange = std::max(range, 0);
    m_progressPosition = 0;
    m_progress->SetRange(std::max(m_progressRange, 1));
    m_progress->SetValue(0);
}

void CMainFrame::ProgressStep(int steps) {
    m_progressPosition += steps;
    m_progress->SetValue(std::clamp(m_progressPosition, 0, m_progress->GetRange()));
}

void CMainFrame::ProgressReset() {
    m_progressPosition = 0;
    m_progress->SetValue(0);
}
