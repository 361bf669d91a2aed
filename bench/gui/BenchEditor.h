#pragma once
// The real editor in a benchmark's own process under a display: a fresh
// profile and data folder in a folder of the run's own (first run, no
// autosave left behind), the program's host services, a
// new document and the main frame filling a 1280 x 1024 screen, shown with
// its four views on screen. Closing it destroys the frame and ends wx.

#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/init.h>

#include "app/MainFrame.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "platform/Profile.h"
#include "platform/wx/WxHostServices.h"
#include "view/OpenGLView.h"
#include "../ScratchFolder.h"
#include "GuiBenchPump.h"

namespace bench {

class CBenchEditor {
public:
    // Starts wx and shows the frame; Started() tells whether wx started.
    explicit CBenchEditor(char** argv) {
        // The profile, and the autosave and crash mark of the per-user data
        // folder, go into the run's own folder.
        setenv("ZELK_CONFIG", (m_scratch.Path() + "/zelk-bench.ini").c_str(), 1);
        setenv("XDG_DATA_HOME", m_scratch.Path().c_str(), 1);
        wxApp::SetInstance(new wxApp());
        int wxArgc = 1;  // the benchmark's own arguments are not wx options
        if (!wxEntryStart(wxArgc, argv)) return;
        wxTheApp->CallOnInit();
        m_started = true;
        m_host = std::make_unique<CWxHostServices>();
        SetHost(m_host.get());
        m_host->Profile().WriteInt("Settings", "FirstRun", 1);
        g_settings = CSettings();
        m_doc = std::make_unique<CZelkDoc>();
        m_frame = new CMainFrame();
        m_host->SetFrame(m_frame, &m_frame->Hooks());
        m_doc->OnNewDocument();
        m_frame->SetSize(0, 0, 1280, 1024);
        m_frame->Show();
        for (int i = 0; i < 400 && !m_frame->GetViewport(1, 1)->IsShownOnScreen(); ++i) Pump(1);
        Pump(20);
    }
    ~CBenchEditor() {
        if (m_started) {
            m_frame->Destroy();
            Pump(5);
            SetHost(nullptr);
            wxEntryCleanup();
        }
        // The host writes the profile when it goes: before the scratch
        // folder (the last member to go) is removed with it.
        m_doc.reset();
        m_host.reset();
    }
    CBenchEditor(const CBenchEditor&) = delete;
    CBenchEditor& operator=(const CBenchEditor&) = delete;

    bool Started() const { return m_started; }
    CMainFrame& Frame() const { return *m_frame; }
    CZelkDoc& Doc() const { return *m_doc; }

private:
    CScratchFolder m_scratch{"zelk-bench"};  // first: it goes last
    bool m_started = false;
    std::unique_ptr<CWxHostServices> m_host;
    std::unique_ptr<CZelkDoc> m_doc;
    CMainFrame* m_frame = nullptr;
};

}  // namespace bench
