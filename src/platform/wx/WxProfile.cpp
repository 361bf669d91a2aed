#include "platform/wx/WxProfile.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include <cstdio>
#include <vector>

#include "platform/FileBytes.h"

namespace {
wxString KeyPath(const std::string& section, const std::string& key) {
    return "/" + wxString::FromUTF8(section) + "/" + wxString::FromUTF8(key);
}

// What the reader of the INI file reports (a key given twice, a line it
// cannot read) goes to standard error while the file is read. The
// toolkit's own report would be a message box at start-up, before the main
// window, and the editor could not be closed while it was open.
class CProfileReadReport : public wxLog {
public:
    CProfileReadReport() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~CProfileReadReport() override { wxLog::SetActiveTarget(m_previous); }
    CProfileReadReport(const CProfileReadReport&) = delete;
    CProfileReadReport& operator=(const CProfileReadReport&) = delete;

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
        std::fprintf(stderr, "zelk: the profile: %s\n", message.utf8_string().c_str());
    }

private:
    wxLog* m_previous;
};
}  // namespace

CWxProfile::CWxProfile() {
    wxString path;
    if (!wxGetEnv("ZELK_CONFIG", &path) || path.empty())
        path = wxFileConfig::GetLocalFileName("Zelk", wxCONFIG_USE_LOCAL_FILE);
    // Absolute against the current folder, for both sides: wxFileConfig
    // would read a relative name from the home folder, while Flush writes
    // the path as given.
    wxFileName name(path);
    name.MakeAbsolute();
    path = name.GetFullPath();
    m_path = path.utf8_string();
    const CProfileReadReport report;
    m_config = std::make_unique<wxFileConfig>("Zelk", wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
}

CWxProfile::~CWxProfile() {
    if (m_config) Flush();
}

int CWxProfile::GetInt(const std::string& section, const std::string& key, int defaultValue) {
    long value = defaultValue;
    if (!m_config->Read(KeyPath(section, key), &value)) return defaultValue;
    if (value < INT32_MIN || value > INT32_MAX) return defaultValue;
    return static_cast<int>(value);
}

void CWxProfile::WriteInt(const std::string& section, const std::string& key, int value) {
    m_config->Write(KeyPath(section, key), static_cast<long>(value));
}

std::string CWxProfile::GetString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) {
    wxString value;
    if (!m_config->Read(KeyPath(section, key), &value)) return defaultValue;
    return value.utf8_string();
}

void CWxProfile::WriteString(const std::string& section, const std::string& key,
                             const std::string& value) {
    m_config->Write(KeyPath(section, key), wxString::FromUTF8(value));
}

bool CWxProfile::HasKey(const std::string& section, const std::string& key) {
    return m_config->HasEntry(KeyPath(section, key));
}

void CWxProfile::Flush() {
    // The INI text in memory first; Save marks the profile clean only when
    // it could produce the text, and wxFileConfig then writes nothing itself.
    wxMemoryOutputStream text;
    if (!m_config->Save(text)) return;
    std::vector<uint8_t> bytes(text.GetSize());
    if (!bytes.empty()) text.CopyTo(bytes.data(), bytes.size());
    WriteFileReplacing(m_path, bytes);
}
