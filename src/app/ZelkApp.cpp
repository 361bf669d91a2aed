#include "app/ZelkApp.h"

#include <algorithm>
#include <clocale>
#include <vector>

#include <wx/cmdline.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/strconv.h>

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

// The arguments wx could not decode, as given, and the stand-ins wx got for them.
struct SKeptArgument {
    std::string bytes;
    std::string standIn;
};
std::vector<SKeptArgument> g_keptArguments;

// The bytes of a parameter wx parsed: the argument it stands in for, or its text.
std::string ArgumentBytes(const wxString& parameter) {
    const std::string text = parameter.utf8_string();
    for (const SKeptArgument& kept : g_keptArguments)
        if (kept.standIn == text) return kept.bytes;
    return text;
}
}  // namespace

void CZelkApp::KeepUndecodableArguments(int argc, char** argv) {
    g_keptArguments.reserve(static_cast<size_t>(std::max(argc, 0)));
    for (int i = 1; i < argc; ++i) {
        // The test wx makes of each argument when it starts (an option keeps its fate).
        if (argv[i][0] == '-' || wxConvLocal.cMB2WX(argv[i])) continue;
        // A control character first: no one types this as a file name.
        g_keptArguments.push_back({argv[i], "\x1b[zelk argument " + std::to_string(i) + "]"});
        argv[i] = g_keptArguments.back().standIn.data();
    }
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
    if (parser.GetParamCount() > 0) m_fileToOpen = ArgumentBytes(parser.GetParam(0));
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
