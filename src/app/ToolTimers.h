#pragma once
// The tools' window timers: each tick goes to CTool::OnTimer of the tool
// that is current at that moment. The main frame owns one set; the timers
// stop when it goes away.

#include <functional>
#include <map>
#include <memory>

#include <wx/event.h>
#include <wx/timer.h>

class CTool;

class CToolTimers : public wxEvtHandler {
public:
    explicit CToolTimers(std::function<CTool*()> currentTool);
    ~CToolTimers() override;

    // Starts timer id, or restarts it with the new period.
    void Start(int id, int milliseconds);
    void Stop(int id);
    bool IsRunning(int id) const;

private:
    void OnTick(wxTimerEvent& event);

    std::function<CTool*()> m_currentTool;
    std::map<int, std::unique_ptr<wxTimer>> m_timers;
};
