#pragma once
// A host that records what the core asked of it and answers from a script:
// the silent default host of the core and the fake of the tests.

#include <chrono>
#include <deque>
#include <memory>

#include "platform/HostServices.h"
#include "platform/Profile.h"

class CRecordingHostServices : public CHostServices {
public:
    struct SMessage {
        std::string text;
        std::string caption;
        EMsgIcon icon;
        EMsgButtons buttons;
        EMsgAnswer answer;
    };

    EMsgAnswer MessageBox(const std::string& text, const std::string& caption, EMsgIcon icon,
                          EMsgButtons buttons) override;
    void SetStatusText(const std::string& text, int pane) override;
    void ProgressBegin(int range) override { progressRange = range; progressPosition = 0; ++progressBegins; }
    void ProgressStep() override { ++progressPosition; }
    void ProgressReset() override { progressRange = 0; progressPosition = 0; ++progressResets; }
    void BeginWaitCursor() override { ++waitCursorDepth; ++waitCursorCount; }
    void EndWaitCursor() override { --waitCursorDepth; }
    void RedrawViews() override { ++redraws; }
    void RefreshPanels(unsigned panels) override { refreshedPanels |= panels; ++panelRefreshes; }
    void UpdateModelCounts() override { ++countUpdates; }
    void CancelCurrentTool() override { ++toolCancels; }
    void ActivateCurrentTool() override { ++toolActivations; }
    void UpdateRotationPivots() override { ++pivotUpdates; }
    bool SetClipboardBlock(const std::vector<uint8_t>& block) override;
    std::optional<std::vector<uint8_t>> GetClipboardBlock() override;
    void ClearClipboard() override { clipboard.reset(); }
    std::optional<std::string> ChooseFile(const SFileDialogRequest& request) override;
    bool SetClipboardPicture(int width, int height, const std::vector<uint8_t>& rgb) override {
        pictureWidth = width;
        pictureHeight = height;
        picture = rgb;
        return true;
    }
    std::optional<uint32_t> ChooseColour(uint32_t initial) override;
    CProfile& Profile() override { return profile; }
    double Now() override;
    void AddRecentFile(const std::string& path) override { recentFiles.push_back(path); }
    bool GetViewportBackground(int pane, SViewportBackground& out) override;
    void SetViewportBackground(int pane, const SViewportBackground& background) override;
    bool ShowImageInActiveView(const std::string& path) override;

    // The default answer of a box: Ok, Yes (Yes/No) or Yes (Yes/No/Cancel)
    // unless answers were scripted, which are used first in order.
    std::deque<EMsgAnswer> scriptedAnswers;
    std::deque<std::optional<std::string>> scriptedFiles;
    std::deque<std::optional<uint32_t>> scriptedColours;

    std::vector<SMessage> messages;
    std::vector<SFileDialogRequest> fileRequests;
    std::string statusTexts[8];
    std::vector<std::string> statusHistory;  // every pane-0 text, in order
    int progressRange = 0;
    int progressPosition = 0;
    int progressBegins = 0;
    int progressResets = 0;
    int waitCursorDepth = 0;
    int waitCursorCount = 0;
    int redraws = 0;
    unsigned refreshedPanels = 0;
    int panelRefreshes = 0;
    int countUpdates = 0;
    int toolCancels = 0;
    int toolActivations = 0;
    int pivotUpdates = 0;
    std::optional<std::vector<uint8_t>> clipboard;
    // The latest clipboard picture (RGB, top row first) and its size.
    std::vector<uint8_t> picture;
    int pictureWidth = 0, pictureHeight = 0;
    std::optional<double> fixedClock;
    std::vector<std::string> recentFiles;
    SViewportBackground backgrounds[4];
    bool hasActiveView = false;  // whether an image opened as a document has a view to go to
    std::vector<std::string> imagesShown;
    CMemoryProfile profile;
};

// Installs a recording host for the lifetime of the object (tests).
class CScopedRecordingHost {
public:
    CScopedRecordingHost() { SetHost(&host); }
    ~CScopedRecordingHost() { SetHost(nullptr); }
    CRecordingHostServices* operator->() { return &host; }
    CRecordingHostServices host;
};
