#pragma once
// The settings profile on wxFileConfig: an INI file for the application
// "Zelk" in the user's home (ZELK_CONFIG names another file, for tests).

#include <memory>

#include "platform/Profile.h"

class wxFileConfig;

class CWxProfile : public CProfile {
public:
    CWxProfile();
    ~CWxProfile() override;
    int GetInt(const std::string& section, const std::string& key, int defaultValue) override;
    void WriteInt(const std::string& section, const std::string& key, int value) override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) override;
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override;
    bool HasKey(const std::string& section, const std::string& key) override;
    // Writes the whole profile now through the replacing writer: a
    // temporary file beside it, flushed to disk and renamed, so an editor
    // killed at any moment leaves either the old profile or the new one.
    void Flush() override;
    wxFileConfig& Config() { return *m_config; }

private:
    std::unique_ptr<wxFileConfig> m_config;
    std::string m_path;  // the INI file
};
