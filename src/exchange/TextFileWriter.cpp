#include "exchange/TextFileWriter.h"

#include <locale.h>

#include <cstdarg>
#include <vector>

#include "platform/FileBytes.h"

namespace {

constexpr size_t kFlushSize = 1 << 16;

// The C locale, made once; printf through it always writes '.' decimals.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Makes the C locale this thread's locale while in scope.
class CCLocaleScope {
public:
    CCLocaleScope() : m_previous(uselocale(CLocale())) {}
    ~CCLocaleScope() { uselocale(m_previous); }
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;

private:
    locale_t m_previous;
};

}  // namespace

CTextFileWriter::CTextFileWriter() = default;
CTextFileWriter::~CTextFileWriter() = default;

bool CTextFileWriter::Open(const std::string& path) {
    m_buffer.clear();
    m_failed = false;
    m_file = std::make_unique<CReplacingFileWriter>(path);
    if (!m_file->IsOpen()) m_file.reset();
    return m_file != nullptr;
}

void CTextFileWriter::Write(std::string_view text) {
    if (m_file == nullptr) {
        m_failed = true;
        return;
    }
    for (char c : text) {
        if (c == '\n') m_buffer += '\r';
        m_buffer += c;
    }
    if (m_buffer.size() >= kFlushSize) FlushBuffer();
}

void CTextFileWriter::Printf(const char* format, ...) {
    char small[256];
    std::va_list args;
    va_start(args, format);
    int length;
    {
        CCLocaleScope cLocale;
        std::va_list copy;
        va_copy(copy, args);
        length = std::vsnprintf(small, sizeof(small), format, copy);
        va_end(copy);
        if (length >= static_cast<int>(sizeof(small))) {
            std::vector<char> large(static_cast<size_t>(length) + 1);
            std::vsnprintf(large.data(), large.size(), format, args);
            va_end(args);
            Write(std::string_view(large.data(), static_cast<size_t>(length)));
            return;
        }
    }
    va_end(args);
    if (length < 0) {
        m_failed = true;
        return;
    }
    Write(std::string_view(small, static_cast<size_t>(length)));
}

void CTextFileWriter::FlushBuffer() {
    if (m_buffer.empty() || m_file == nullptr) return;
    m_block.assign(m_buffer.begin(), m_buffer.end());
    m_file->Write(m_block);
    m_buffer.clear();
}

bool CTextFileWriter::Failed() { return m_failed || (m_file != nullptr && m_file->Failed()); }

bool CTextFileWriter::Close() {
    if (m_file == nullptr) return !m_failed;
    FlushBuffer();
    // A failed text is not put in the target's place: dropping the writer
    // removes its temporary file.
    if (m_failed || !m_file->Commit()) m_failed = true;
    m_file.reset();
    return !m_failed;
}
