#pragma once
// Drives the modal Unfold and Flatten dialog from a timer: each tick runs
// the next step on the open dialog while its modal loop runs.

#include <wx/timer.h>

#include <functional>
#include <utility>
#include <vector>

#include "app/DialogUnwrap.h"

class CDialogScript : public wxTimer {
public:
    explicit CDialogScript(std::vector<std::function<void(CDialogUnwrap*)>> steps) : m_steps(std::move(steps)) {}
    void Notify() override {
        CDialogUnwrap* dialog = CDialogUnwrap::Current();
        if (dialog == nullptr && m_next == 0) return;  // not open yet
        if (m_next < m_steps.size()) m_steps[m_next++](dialog);
        if (m_next >= m_steps.size()) Stop();
    }
    // The number of steps run so far.
    size_t Done() const { return m_next; }

private:
    std::vector<std::function<void(CDialogUnwrap*)>> m_steps;
    size_t m_next = 0;
};
