#pragma once
// The tools' window timers: each tick goes to CTool::OnTimer of the tool
// that is current at that moment. The main frame owns one set; the timers
// stop when it goes away.
//
// A tick only asks the views for repaints, and the next tick waits for
// them: its period counts from the moment the last view the tick asked
// paints, not from the tick. So views that paint slower than the period (a
// busy machine, software GL) still leave the period free for input after
// every frame, and the event loop runs out of work between ticks (a yield
// of the toolkit, which runs until nothing is pending, comes back).

#include <functional>
#include <map>
#include <memory>

#include <wx/event.h>
#include <wx/timer.h>

class CTool;

class CToolTimers : public wxEvtHandler {
public:
    // paintPending tells whether a view shown on screen still has a repaint
    // to make that was asked for (none: the next tick counts from now).
    CToolTimers(std::function<CTool*()> currentTool, std::function<bool()> paintPending);
    ~CToolTimers() override;

    // Starts timer id, or restarts it with the new period.
    void Start(int id, int milliseconds);
    void Stop(int id);
    bool IsRunning(int id) const;
    // A view painted: the timers whose ticks waited for it count their
    // period from now once no asked-for repaint is left.
    void OnViewPainted();

private:
    struct STimer {
        std::unique_ptr<wxTimer> timer;  // one-shot, started again after each tick
        int period = 1;
        bool running = false;
        bool waitingForPaint = false;
    };
    void OnTick(wxTimerEvent& event);

    std::function<CTool*()> m_currentTool;
    std::function<bool()> m_paintPending;
    std::map<int, STimer> m_timers;
};
