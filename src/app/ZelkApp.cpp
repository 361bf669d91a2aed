#include "app/ZelkApp.h"

#include <clocale>

#include <wx/cmdline.h>
#include <wx/dcscreen.h>
#include <wx/display.h>

#include "app/MainFrame.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Dpi.h"
#include "platform/Allocator.h"
#include "platform/EditorInstance.h"
#include "platform/Profile.h"
#include "platform/ProgramPaths.h"
#include "platform/wx/WxHostServices.h"
#include "tools/Tool.h"
#include "view/GLTextureUploader.h"

namespace {
const char* const kSection = kSettingsSection;
}

float GetProfileFloat(const std::string& section, const std::string& key, float defaultValue) {
    return ParseProfileFloat(Host().Profile().GetString(section, key, FormatProfileFloat(defaultValue)));
}

void WriteProfileFloat(const std::string& section, const std::string& key, float value) {
    Host().Profile().WriteString(section, key, FormatProfileFloat(value));
}

bool MarkRunStarted() {
    CProfile& profile = Host().Profile();
    if (profile.GetInt(kSection, "FirstRun", 0) == 0) profile.WriteInt(kSection, "FirstRun", 1);
    profile.WriteInt(kSection, "Crashed", 1);
    // On disk at once: a run that is killed must leave the mark behind.
    profile.Flush();
    // The profile's "Crashed" is shared by every editor on the profile; whether
    // this editor takes over the work of one that died is decided by the
    // editor slots, each with its own crash mark and autosave.
    return ClaimEditorSlot(GetUserDataFolder());
}

void MarkRunEnded() {
    Host().Profile().WriteInt(kSection, "Crashed", 0);
    Host().Profile().Flush();
    ReleaseEditorSlot();
}

CZelkApp::CZelkApp() = default;
CZelkApp::~CZelkApp() = default;

void CZelkApp::OnInitCmdLine(wxCmdLineParser& parser) {
    wxApp::OnInitCmdLine(parser);
    parser.AddParam("file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
}

bool CZelkApp::OnCmdLineParsed(wxCmdLineParser& parser) {
    if (parser.GetParamCount() > 0) m_fileToOpen = parser.GetParam(0).utf8_string();
    return wxApp::OnCmdLineParsed(parser);
}

bool CZelkApp::OnInit() {
    KeepFreedMemoryForReuse();
    // The frame buffers of the four viewports and a first model come from
    // large pages: on a software renderer, faulting them in page by page was
    // a large part of the start-up.
    ReserveHeapInLargePages(size_t{128} << 20);
    g_bZKeyDown = false;
    if (!wxApp::OnInit()) return false;
    // Numbers in files, the profile and the status bar use the C locale.
    std::setlocale(LC_NUMERIC, "C");
    SetAppName("Zelk");
    SetScreenDpi(wxScreenDC().GetPPI().x);

    m_host = std::make_unique<CWxHostServices>();
    SetHost(m_host.get());
    // Materials hand their pixels to the viewports' GL contexts from the first document on.
    SetTextureUploader(&CGLTextureUploader::Instance());
    g_bCrashed = MarkRunStarted();

    m_doc = std::make_unique<CZelkDoc>();
    auto* frame = new CMainFrame();
    m_host->SetFrame(frame, &frame->Hooks());
    SetTopWindow(frame);
    // The frame comes up first, so that the restore question and the
    // messages of a file opened at start stand over it.
    // Without a window manager (a bare X server) maximizing does nothing:
    // the frame then takes the display's work area itself.
    frame->SetSize(wxGetClientDisplayRect());
    frame->Maximize();
    frame->Show();

    bool ready = false;
    if (m_fileToOpen.empty()) {
        ready = m_doc->OnNewDocument();
        // A restore that could not be read leaves an empty document, not a closed program.
        if (!ready) ready = m_doc->OnNewDocument();
    } else {
        // A file given at start-up is opened without the restore offer,
        // which waits for the first File > New.
        bool crashed = g_bCrashed;
        g_bCrashed = false;
        ready = m_doc->OnNewDocument();
        g_bCrashed = crashed;
        if (ready && frame->OpenDocumentFile(m_fileToOpen)) {
            ready = true;
        }
    }
    if (!ready) {
        frame->Destroy();
        ExitInstance();
        return false;
    }
    frame->UpdateTitle();
    frame->UpdateModelCounts();
    // The floating panels of the saved layout stay in front of the frame.
    frame->RaiseFloatingPanels();
    return true;
}

void CZelkApp::ExitInstance() {
    if (m_exited || !m_host) return;
    m_exited = true;
    MarkRunEnded();
    SetHost(nullptr);
}

int CZelkApp::OnExit() {
    ExitInstance();
    m_doc.reset();
    m_host.reset();
    return wxApp::OnExit();
}
