#pragma once
// The application object: start-up (the profile, the crash mark, the
// document and the main frame, the command line) and shut-down.

#include <memory>
#include <string>

#include <wx/app.h>

class CWxHostServices;
class CZelkDoc;
class wxCmdLineParser;

class CZelkApp : public wxApp {
public:
    CZelkApp();
    ~CZelkApp() override;
    // Start-up, in the order the program has always used (see the .cpp).
    bool OnInit() override;
    // Marks the run as ended normally ("Crashed" 0).
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // Readies the program's arguments for wx, before wxEntry. wx leaves out
    // every argument it cannot decode in the locale's encoding, but a file
    // name on Linux is any bytes: such an argument (one that is no option)
    // is handed to wx as a stand-in that the file parameter turns back into
    // the bytes given.
    static void KeepUndecodableArguments(int argc, char** argv);

private:
    // The end of every run that got as far as the profile, also a failed start-up.
    void ExitInstance();

    std::unique_ptr<CWxHostServices> m_host;
    std::unique_ptr<CZelkDoc> m_doc;
    std::string m_fileToOpen;
    bool m_exited = false;
};

wxDECLARE_APP(CZelkApp);

// Floats in the profile: text printed with "%f" in the C locale; text
// without a number reads as 0.0, a missing key as the default.
float GetProfileFloat(const std::string& section, const std::string& key, float defaultValue);
void WriteProfileFloat(const std::string& section, const std::string& key, float value);

// The profile's first-run and crash marks at start-up: "FirstRun" 0 becomes
// 1; "Crashed" is read (the result) and then written as 1.
bool MarkRunStarted();
// A normal end of the run: "Crashed" 0.
void MarkRunEnded();
