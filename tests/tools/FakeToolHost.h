#pragma once
// The main frame as the tools see it, without a window: a recording host
// (messages, status panes, progress, redraws) that also holds the active
// view, the grid snap, the tools' timers and the tool switch, and writes
// the tool-related calls in order into `events`.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/RecordingHostServices.h"
#include "tools/Tool.h"
#include "tools/ToolSwitch.h"

class CFakeToolHost : public CRecordingHostServices {
public:
    // --- state tests set and read --------------------------------------------------------
    CViewServices* activeView = nullptr;
    bool snapToGrid = false;
    float snapStep = 1.0f;
    CToolSwitch* toolSwitch = nullptr;  // where SelectTool, Cancel and Activate go
    std::map<int, int> timers;          // running timers: id -> milliseconds
    int cursorStatusUpdates = 0;
    int toolCountUpdates = 0;
    // In order: "Cancel", "Activate" (undo, redo, open), "RedrawViews",
    // "SelectTool <command>", "SetTimer <id> <ms>", "KillTimer <id>".
    std::vector<std::string> events;

    // A tick of a running timer reaches the current tool; false when the
    // timer is not running.
    bool FireTimer(int id) {
        if (timers.count(id) == 0) return false;
        CTool* tool = toolSwitch != nullptr ? toolSwitch->GetCurrentTool() : nullptr;
        if (tool != nullptr) tool->OnTimer(id);
        return true;
    }
    // The texts of the message boxes shown, in order.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const SMessage& message : messages) texts.push_back(message.text);
        return texts;
    }

    // --- CHostServices ------------------------------------------------------------------
    CViewServices* ActiveView() override { return activeView; }
    bool IsSnapToGrid() override { return snapToGrid; }
    float GetSnapStep() override { return snapStep; }
    void UpdateCursorStatus() override { ++cursorStatusUpdates; }
    void UpdateToolCounts() override { ++toolCountUpdates; }
    void RedrawViews() override {
        CRecordingHostServices::RedrawViews();
        events.push_back("RedrawViews");
    }
    void CancelCurrentTool() override {
        CRecordingHostServices::CancelCurrentTool();
        events.push_back("Cancel");
        if (toolSwitch != nullptr) toolSwitch->CancelCurrentTool();
    }
    void ActivateCurrentTool() override {
        CRecordingHostServices::ActivateCurrentTool();
        events.push_back("Activate");
        if (toolSwitch != nullptr) toolSwitch->ActivateCurrentTool();
    }
    void SelectTool(int command) override {
        events.push_back("SelectTool " + std::to_string(command));
        if (toolSwitch != nullptr) toolSwitch->OnToolSelect(command);
    }
    // The range of every progress run begun, in order.
    std::vector<int> progressRanges;
    void ProgressBegin(int range) override {
        CRecordingHostServices::ProgressBegin(range);
        progressRanges.push_back(range);
    }
    void SetToolTimer(int id, int milliseconds) override {
        timers[id] = milliseconds;
        events.push_back("SetTimer " + std::to_string(id) + " " + std::to_string(milliseconds));
    }
    void KillToolTimer(int id) override {
        timers.erase(id);
        events.push_back("KillTimer " + std::to_string(id));
    }
    // Runs once, while the next message box is open: what the program does
    // meanwhile (an edit losing the focus to the box, say).
    std::function<void()> whileNextMessageOpen;
    EMsgAnswer MessageBox(const std::string& text, const std::string& caption, EMsgIcon icon,
                          EMsgButtons buttons) override {
        if (std::function<void()> meanwhile = std::exchange(whileNextMessageOpen, nullptr)) meanwhile();
        return CRecordingHostServices::MessageBox(text, caption, icon, buttons);
    }
};
