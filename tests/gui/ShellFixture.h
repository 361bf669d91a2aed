#pragma once
// An in-process main frame for GUI tests: a fresh profile, a host that
// answers message boxes from a script, a new document and the frame with
// recording tools in every slot.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/time.h>
#include <wx/utils.h>

#include "app/MainFrame.h"
#include "app/ToolFactory.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "platform/Profile.h"
#include "platform/wx/WxHostServices.h"
#include "platform/wx/WxProfile.h"
#include "resources/CommandIds.h"
#include "view/OpenGLView.h"
#include "../tools/RecordingTool.h"

// A wx host whose message boxes and file choosers answer from a script.
class CScriptedWxHost : public CWxHostServices {
public:
    EMsgAnswer MessageBox(const std::string& text, const std::string& caption, EMsgIcon, EMsgButtons) override {
        messages.push_back(caption + "|" + text);
        if (answers.empty()) return EMsgAnswer::No;
        EMsgAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> ChooseFile(const SFileDialogRequest& request) override {
        fileRequests.push_back(request);
        if (realFileDialogs) return CWxHostServices::ChooseFile(request);
        if (chosenFiles.empty()) return std::nullopt;
        std::string chosen = chosenFiles.front();
        chosenFiles.pop_front();
        return chosen;
    }
    std::optional<std::string> ChooseFileAndFilter(const SFileDialogRequest& request, int& filterIndex) override {
        if (realFileDialogs) return CWxHostServices::ChooseFileAndFilter(request, filterIndex);
        fileRequests.push_back(request);
        filterIndex = request.filterIndex;
        if (!chosenFilters.empty()) {
            filterIndex = chosenFilters.front();
            chosenFilters.pop_front();
        }
        if (chosenFiles.empty()) return std::nullopt;
        std::string chosen = chosenFiles.front();
        chosenFiles.pop_front();
        return chosen;
    }
    bool SetClipboardPicture(int width, int height, const std::vector<uint8_t>& rgb) override {
        pictureWidth = width;
        pictureHeight = height;
        picture = rgb;
        return CWxHostServices::SetClipboardPicture(width, height, rgb);
    }
    bool realFileDialogs = false;  // the toolkit's own file dialogs, driven by the test
    std::deque<int> chosenFilters;  // filters left chosen in the file dialogs, in turn (else the first offered)
    std::vector<uint8_t> picture;   // the latest clipboard picture, RGB top row first
    int pictureWidth = 0, pictureHeight = 0;
    std::deque<EMsgAnswer> answers;
    std::deque<std::string> chosenFiles;  // file dialogs answer these in turn, then Cancel
    std::vector<std::string> messages;
    std::vector<SFileDialogRequest> fileRequests;
};

// Runs the event loop until idle, a few times, so layout and paint happen.
inline void Pump(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxTheApp->ProcessIdle();
        wxMilliSleep(10);
    }
}

// Pumps the event loop until the condition holds; false when it still does
// not after the given seconds (generous: machines are shared and slow).
template <class Condition>
bool PumpUntil(Condition condition, double seconds = 20) {
    const wxLongLong deadline = wxGetLocalTimeMillis() + static_cast<long>(seconds * 1000);
    while (!condition()) {
        if (wxGetLocalTimeMillis() > deadline) return false;
        Pump(1);
    }
    return true;
}

// A tool factory whose tools record their hooks into one log.
inline SToolFactory RecordingToolFactory(std::vector<std::string>& log) {
    SToolFactory factory = DefaultToolFactory();
    factory.makeTool = [&log](EToolSlot slot) -> std::unique_ptr<CTool> {
        const SToolSlotInfo& info = ToolSlotInfo(slot);
        auto tool = std::make_unique<CRecordingTool>(info.className, log, info.dialogTemplate);
        if (slot == TOOL_MIRROR) tool->mode = 32838;
        return tool;
    };
    factory.getSelectMode = [](const CTool& tool) { return static_cast<const CRecordingTool&>(tool).mode; };
    factory.setSelectMode = [](CTool& tool, int mode) { static_cast<CRecordingTool&>(tool).mode = mode; };
    factory.getMirrorMode = factory.getSelectMode;
    factory.setMirrorMode = factory.setSelectMode;
    return factory;
}

class ShellFixture : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelk-gui-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tempDir = pattern;
        StartProgram(true);
    }

    // Errors go to the test output: a modal log window would stop the run.
    static void SetUpTestSuite() {
        delete wxLog::SetActiveTarget(new wxLogStderr());
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler());
    }
    void TearDown() override {
        StopProgram();
        std::error_code error;
        std::filesystem::remove_all(tempDir, error);
    }

    // What start-up does: the profile marks, the settings, a document and the frame.
    void StartProgram(bool clearProfile, bool withTools = true) {
        host = std::make_unique<CScriptedWxHost>();
        if (clearProfile) static_cast<CWxProfile&>(host->Profile()).Config().DeleteAll();
        SetHost(host.get());
        CProfile& profile = host->Profile();
        if (profile.GetInt("Settings", "FirstRun", 0) == 0) profile.WriteInt("Settings", "FirstRun", 1);
        g_settings = CSettings();
        doc = std::make_unique<CZelkDoc>();
        frame = withTools ? new CMainFrame(RecordingToolFactory(log)) : new CMainFrame();
        host->SetFrame(frame, &frame->Hooks());
        doc->OnNewDocument();
        frame->SetSize(1000, 700);
        frame->Show();
        Pump();
    }

    // The program with its own tools in place of the recording ones, the
    // frame raised and the views on screen before the test begins.
    void RestartWithProgramTools() {
        StopProgram();
        StartProgram(true, false);
        frame->Raise();
        for (int i = 0; i < 50 && !frame->GetViewport(1, 1)->IsShownOnScreen(); ++i) Pump(1);
        Pump(3);
    }

    // The Edit menu's Undo item as the user reads it.
    std::string UndoText() {
        SCommandUI ui;
        frame->UpdateCommandUI(ID_EDIT_UNDO, ui);
        return ui.text;
    }

    void StopProgram() {
        if (frame != nullptr) {
            frame->Destroy();
            frame = nullptr;
            Pump(2);
        }
        doc.reset();
        SetHost(nullptr);
        host.reset();
    }

    // Closes the frame the way the window manager does; true when it went away.
    bool CloseFrame() {
        bool closed = frame->Close(false);
        Pump(2);
        if (closed) frame = nullptr;
        return closed;
    }

    CRecordingTool* Tool(EToolSlot slot) { return static_cast<CRecordingTool*>(frame->GetTool(slot)); }
    CProfile& Profile() { return host->Profile(); }

    std::vector<std::string> log;
    std::unique_ptr<CScriptedWxHost> host;
    std::unique_ptr<CZelkDoc> doc;
    CMainFrame* frame = nullptr;
    std::string tempDir;  // a private scratch folder, removed after the test
};
