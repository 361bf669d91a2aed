#pragma once
// The settings profile: named values in sections, like the registry profile
// of a Windows build. The editor stores it in an INI file (wxFileConfig);
// tests and headless tools use the in-memory CMemoryProfile.

#include <map>
#include <string>
#include <utility>

// The section the editor's own settings live in.
inline constexpr const char* kSettingsSection = "Settings";

class CProfile {
public:
    virtual ~CProfile() = default;
    virtual int GetInt(const std::string& section, const std::string& key, int defaultValue) = 0;
    virtual void WriteInt(const std::string& section, const std::string& key, int value) = 0;
    virtual std::string GetString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) = 0;
    virtual void WriteString(const std::string& section, const std::string& key,
                             const std::string& value) = 0;
    virtual bool HasKey(const std::string& section, const std::string& key) = 0;
    virtual void Flush() {}
};

class CMemoryProfile : public CProfile {
public:
    int GetInt(const std::string& section, const std::string& key, int defaultValue) override;
    void WriteInt(const std::string& section, const std::string& key, int value) override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) override;
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override;
    bool HasKey(const std::string& section, const std::string& key) override;

    // Every value, as text, keyed by (section, key).
    const std::map<std::pair<std::string, std::string>, std::string>& Values() const { return m_values; }
    void Clear() { m_values.clear(); }

private:
    std::map<std::pair<std::string, std::string>, std::string> m_values;
};
