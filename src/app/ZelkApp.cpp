#include "app/ZelkApp.h"

#include <wx/frame.h>

#include "app/MainFrame.h"
#include "platform/Profile.h"
#include "platform/wx/WxHostServices.h"

CZelkApp::CZelkApp() = default;
CZelkApp::~CZelkApp() = default;

bool CZelkApp::OnInit() {
    if (!wxApp::OnInit()) return false;
    SetAppName("Zelk");
    m_host = std::make_unique<CWxHostServices>();
    SetHost(m_host.get());

    auto* frame = new CMainFrame();
    m_host->SetFrame(frame, nullptr);
    SetTopWindow(frame);
    frame->Show();
    return true;
}

int CZelkApp::OnExit() {
    SetHost(nullptr);
    if (m_host) m_host->Profile().Flush();
    m_host.reset();
    return wxApp::OnExit();
}
