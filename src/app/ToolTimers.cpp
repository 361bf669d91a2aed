#include "app/ToolTimers.h"

#include "tools/Tool.h"

CToolTimers::CToolTimers(std::function<CTool*()> currentTool) : m_currentTool(std::move(currentTool)) {
    Bind(wxEVT_TIMER, &CToolTimers::OnTick, this);
}

CToolTimers::~CToolTimers() {
    for (auto& [id, timer] : m_timers) timer->Stop();
}

void CToolTimers::Start(int id, int milliseconds) {
    std::unique_ptr<wxTimer>& timer = m_timers[id];
    if (!timer) timer = std::make_unique<wxTimer>(this, id);
    timer->Start(milliseconds > 0 ? milliseconds : 1);
}

void CToolTimers::Stop(int id) {
    auto found = m_timers.find(id);
    if (found != m_timers.end()) found->second->Stop();
}

bool CToolTimers::IsRunning(int id) const {
    auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->IsRunning();
}

void CToolTimers::OnTick(wxTimerEvent& event) {
    if (CTool* tool = m_currentTool ? m_currentTool() : nullptr) tool->OnTimer(event.GetId());
}
