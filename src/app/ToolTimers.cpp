#include "app/ToolTimers.h"

#include "tools/Tool.h"

CToolTimers::CToolTimers(std::function<CTool*()> currentTool, std::function<bool()> paintPending)
    : m_currentTool(std::move(currentTool)), m_paintPending(std::move(paintPending)) {
    Bind(wxEVT_TIMER, &CToolTimers::OnTick, this);
}

CToolTimers::~CToolTimers() {
    for (auto& [id, timer] : m_timers) timer.timer->Stop();
}

void CToolTimers::Start(int id, int milliseconds) {
    STimer& timer = m_timers[id];
    if (!timer.timer) timer.timer = std::make_unique<wxTimer>(this, id);
    timer.period = milliseconds > 0 ? milliseconds : 1;
    timer.running = true;
    timer.waitingForPaint = false;
    timer.timer->StartOnce(timer.period);
}

void CToolTimers::Stop(int id) {
    auto found = m_timers.find(id);
    if (found == m_timers.end()) return;
    found->second.running = false;
    found->second.waitingForPaint = false;
    found->second.timer->Stop();
}

bool CToolTimers::IsRunning(int id) const {
    auto found = m_timers.find(id);
    return found != m_timers.end() && found->second.running;
}

void CToolTimers::OnViewPainted() {
    if (m_paintPending && m_paintPending()) return;
    for (auto& [id, timer] : m_timers) {
        if (!timer.running || !timer.waitingForPaint) continue;
        timer.waitingForPaint = false;
        timer.timer->StartOnce(timer.period);
    }
}

void CToolTimers::OnTick(wxTimerEvent& event) {
    auto found = m_timers.find(event.GetId());
    if (found == m_timers.end() || !found->second.running) return;
    STimer& timer = found->second;
    const bool pending = m_paintPending && m_paintPending();
    // A view has not painted what the last tick asked for yet (a repaint
    // of a view that is not on screen never comes): look again a period
    // later, asking for nothing meanwhile.
    if (timer.waitingForPaint && pending) {
        timer.timer->StartOnce(timer.period);
        return;
    }
    timer.waitingForPaint = false;
    if (CTool* tool = m_currentTool ? m_currentTool() : nullptr) tool->OnTimer(event.GetId());
    // The tool may have stopped or restarted its timer.
    if (!timer.running) return;
    timer.waitingForPaint = m_paintPending && m_paintPending();
    timer.timer->StartOnce(timer.period);
}
