/*
 * Default bodies for CTool. Each view hook returns false, so the view goes on with its own
 * handling; the other virtuals do nothing or report zero, and Apply forwards to OnOK. The static
 * helpers pass straight through to the host services, which keeps tools independent of the main
 * frame.
 */
#include "tools/Tool.h"

#include "platform/HostServices.h"

// Starts false, since no key is held at startup.
bool g_bZKeyDown = false;

CTool::CTool(int dialogTemplate) : m_dialogTemplate(dialogTemplate) {}

CTool::~CTool() = default;

bool CTool::OnViewMouseMove(unsigned, SViewPoint) { return false; }
bool CTool::OnViewLButtonDown(unsigned, SViewPoint) { return false; }
bool CTool::OnViewLButtonUp(unsigned, SViewPoint) { return false; }
bool CTool::OnViewRButtonDown(unsigned, SViewPoint) { return false; }
bool CTool::OnViewRButtonUp(unsigned, SViewPoint) { return false; }
bool CTool::OnViewSetCursor() { return false; }
void CTool::OnViewKeyDown(unsigned, unsigned, unsigned) {}
void CTool::OnViewKeyUp(unsigned, unsigned, unsigned) {}
void CTool::DrawOverlay(CViewServices&) {}
void CTool::DrawInScene(CViewServices&) {}
void CTool::Activate() {}
void CTool::Cancel() {}
bool CTool::UndoStep() { return false; }
void CTool::Apply() { OnOK(); }
int CTool::GetPreviewVertexCount() const { return 0; }
int CTool::GetPreviewTriangleCount() const { return 0; }
void CTool::OnTimer(int) {}
void CTool::OnOK() {}
void CTool::OnCancel() {}

void CTool::RedrawViews() { Host().RedrawViews(); }

void CTool::SetStatusText(const std::string& text) { Host().SetStatusText(text, 2); }

void CTool::UpdateCursorStatus() { Host().UpdateCursorStatus(); }

void CTool::UpdateCounters() { Host().UpdateToolCounts(); }

CViewServices* CTool::ActiveView() { return Host().ActiveView(); }

void CTool::SetTimer(int id, int milliseconds) { Host().SetToolTimer(id, milliseconds); }

void CTool::KillTimer(int id) { Host().KillToolTimer(id); }

void CTool::SelectTool(int command) { Host().SelectTool(command); }

void CTool::OnModeChanged() {
    // The control table is read first and the dialog's own reader runs after it, so values from
    // custom controls are applied last.
    m_dialog.ReadControls(false);
    if (m_readDialog) m_readDialog();
}

void CTool::UpdateDialog() {
    // The same order in the other direction: first the table's controls, then the custom writer.
    m_dialog.WriteControls();
    if (m_writeDialog) m_writeDialog();
}
