/*
 * Answers every host request from fields the tests can set, such as the scripted queues,
 * fixedClock and hasActiveView. Each request is logged in a public field so the tests can check it
 * afterwards. Queued answers are used once each, in order, and the built-in answers apply when a
 * queue is empty.
 */
#include "platform/RecordingHostServices.h"

EMsgAnswer CRecordingHostServices::MessageBox(const std::string& text, const std::string& caption,
                                              EMsgIcon icon, EMsgButtons buttons) {
    EMsgAnswer answer = buttons == EMsgButtons::Ok || buttons == EMsgButtons::OkCancel
                            ? EMsgAnswer::Ok
                            : EMsgAnswer::Yes;
    // A scripted answer is returned even when its button was not offered.
    if (!scriptedAnswers.empty()) {
        answer = scriptedAnswers.front();
        scriptedAnswers.pop_front();
    }
    messages.push_back({text, caption, icon, buttons, answer});
    return answer;
}

void CRecordingHostServices::SetStatusText(const std::string& text, int pane) {
    // A pane outside 0 to 7 keeps no text. Only pane 0 adds to the history.
    if (pane >= 0 && pane < 8) statusTexts[pane] = text;
    if (pane == 0) statusHistory.push_back(text);
}

bool CRecordingHostServices::SetClipboardBlock(const std::vector<uint8_t>& block) {
    clipboard = block;
    return true;
}

std::optional<std::vector<uint8_t>> CRecordingHostServices::GetClipboardBlock() { return clipboard; }

std::optional<std::string> CRecordingHostServices::ChooseFile(const SFileDialogRequest& request) {
    fileRequests.push_back(request);
    // The request is logged even when no file is scripted. An empty queue and a scripted nullopt
    // both look like a cancelled dialog.
    if (scriptedFiles.empty()) return std::nullopt;
    auto file = scriptedFiles.front();
    scriptedFiles.pop_front();
    return file;
}

std::optional<uint32_t> CRecordingHostServices::ChooseColour(uint32_t initial) {
    if (scriptedColours.empty()) return std::nullopt;
    auto colour = scriptedColours.front();
    scriptedColours.pop_front();
    return colour;
}

double CRecordingHostServices::Now() {
    // When fixedClock is set, time stands still for the tests.
    if (fixedClock) return *fixedClock;
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool CRecordingHostServices::GetViewportBackground(int pane, SViewportBackground& out) {
    // A background with an empty path counts as none, so setting one like that clears the pane.
    if (pane < 0 || pane >= 4 || backgrounds[pane].path.empty()) return false;
    out = backgrounds[pane];
    return true;
}

void CRecordingHostServices::SetViewportBackground(int pane, const SViewportBackground& background) {
    if (pane >= 0 && pane < 4) backgrounds[pane] = background;
}

bool CRecordingHostServices::ShowImageInActiveView(const std::string& path) {
    if (!hasActiveView) return false;
    imagesShown.push_back(path);
    return true;
}
