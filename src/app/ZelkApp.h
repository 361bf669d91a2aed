#pragma once
// The application object: sets up the host services and the main window.

#include <memory>

#include <wx/app.h>

class CWxHostServices;

class CZelkApp : public wxApp {
public:
    CZelkApp();
    ~CZelkApp() override;
    bool OnInit() override;
    int OnExit() override;

private:
    std::unique_ptr<CWxHostServices> m_host;
};

wxDECLARE_APP(CZelkApp);
