/*
 * Keeps every profile value as text in one map keyed by (section, key). Integers are written as
 * decimal text and parsed back when read, so a value stored with WriteString can also be read with
 * GetInt.
 */
#include "platform/Profile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

int CMemoryProfile::GetInt(const std::string& section, const std::string& key, int defaultValue) {
    auto it = m_values.find({section, key});
    if (it == m_values.end()) return defaultValue;
    const char* text = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // Returns the default when no digits were read, when strtol reports overflow, or when the long
    // does not fit in an int (possible where long is 64 bits). Text after the digits is ignored,
    // so "12px" reads as 12.
    if (end == text || errno != 0 || value < INT_MIN || value > INT_MAX) return defaultValue;
    return static_cast<int>(value);
}

void CMemoryProfile::WriteInt(const std::string& section, const std::string& key, int value) {
    m_values[{section, key}] = std::to_string(value);
}

std::string CMemoryProfile::GetString(const std::string& section, const std::string& key,
                                      const std::string& defaultValue) {
    auto it = m_values.find({section, key});
    return it == m_values.end() ? defaultValue : it->second;
}

void CMemoryProfile::WriteString(const std::string& section, const std::string& key,
                                 const std::string& value) {
    m_values[{section, key}] = value;
}

bool CMemoryProfile::HasKey(const std::string& section, const std::string& key) {
    return m_values.count({section, key}) != 0;
}
