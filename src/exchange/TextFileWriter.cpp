#include "exchange/TextFileWriter.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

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

// printf("%f") through the C library in the C locale: the case of values
// the exact integer arithmetic below does not cover.
size_t LibraryFixed6(double value, char* text) {
    CCLocaleScope cLocale;
    const int length = std::snprintf(text, kFixed6TextSize, "%f", value);
    return length < 0 ? 0 : std::min(static_cast<size_t>(length), kFixed6TextSize - 1);
}

// Writes the six decimals of millionths (below 1,000,000).
void WriteSixDecimals(uint32_t millionths, char* text) {
    for (int i = 5; i >= 0; --i) {
        text[i] = static_cast<char>('0' + millionths % 10);
        millionths /= 10;
    }
}

// quotient = round(scaled / 2^shift), ties to even, for 0 < shift < 128.
template <class Unsigned>
Unsigned RoundedShift(Unsigned scaled, int shift) {
    Unsigned quotient = scaled >> shift;
    const Unsigned remainder = scaled - (quotient << shift);
    const Unsigned half = Unsigned(1) << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
    return quotient;
}

}  // namespace

size_t FormatFixed6(double value, char* text) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0x7FF) return LibraryFixed6(value, text);  // infinities and NaNs
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    // value = +-mantissa * 2^exponent exactly; trailing zero bits dropped, a
    // float's mantissa fits in 24 bits and its millionths in 64.
    if (mantissa != 0) {
        const int zeros = __builtin_ctzll(mantissa);
        mantissa >>= zeros;
        exponent += zeros;
    }
    uint64_t whole = 0;
    uint32_t fraction = 0;
    if (mantissa == 0) {
        // zero
    } else if (exponent >= 0) {
        if (exponent > 63 || (mantissa >> (63 - exponent)) != 0) return LibraryFixed6(value, text);
        whole = mantissa << exponent;
    } else {
        const int shift = -exponent;
        if (shift < 64 && mantissa < (uint64_t{1} << 44)) {
            // mantissa * 10^6 < 2^64.
            const uint64_t millionths = RoundedShift<uint64_t>(mantissa * 1000000u, shift);
            whole = millionths / 1000000u;
            fraction = static_cast<uint32_t>(millionths % 1000000u);
        } else if (shift < 128) {
            // mantissa * 10^6 < 2^73; further right the value is below half a millionth.
            using U128 = unsigned __int128;
            const U128 millionths = RoundedShift<U128>(static_cast<U128>(mantissa) * 1000000u, shift);
            whole = static_cast<uint64_t>(millionths / 1000000u);
            fraction = static_cast<uint32_t>(millionths % 1000000u);
        }
    }
    char* at = text;
    if ((bits >> 63) != 0) *at++ = '-';
    at = std::to_chars(at, at + 21, whole).ptr;
    *at++ = '.';
    WriteSixDecimals(fraction, at);
    return static_cast<size_t>(at + 6 - text);
}

namespace {
std::string WithoutCharacters(std::string_view text, std::string_view dropped) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (dropped.find(c) == std::string_view::npos) kept += c;
    return kept;
}
}  // namespace

std::string OneLineText(std::string_view text) { return WithoutCharacters(text, "\r\n"); }

std::string QuotedFieldText(std::string_view text) { return WithoutCharacters(text, "\r\n\""); }

CTextFileWriter::~CTextFileWriter() {
    if (m_file != nullptr) std::fclose(m_file);
}

bool CTextFileWriter::Open(const std::string& path) {
    if (m_file != nullptr) std::fclose(m_file);
    m_buffer.clear();
    m_failed = false;
    m_file = std::fopen(path.c_str(), "wb");
    return m_file != nullptr;
}

void CTextFileWriter::Append(std::string_view text) {
    for (;;) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            m_buffer.append(text);
            return;
        }
        m_buffer.append(text.data(), end);
        m_buffer.append("\r\n", 2);
        text.remove_prefix(end + 1);
    }
}

void CTextFileWriter::Write(std::string_view text) {
    if (m_file == nullptr) {
        m_failed = true;
        return;
    }
    Append(text);
    if (m_buffer.size() >= kFlushSize) FlushBuffer();
}

namespace {
// The length of the conversion at format (just past its '%') when it is one
// that FormatSimple handles, else 0.
size_t SimpleConversionLength(const char* format) {
    switch (format[0]) {
    case 'f':
    case 'i':
    case 'd':
    case 's':
    case '%':
        return 1;
    case '.':
        return format[1] == '6' && format[2] == 'f' ? 3 : 0;
    default:
        return 0;
    }
}
}  // namespace

bool CTextFileWriter::FormatSimple(const char* format, std::va_list args) {
    for (const char* at = std::strchr(format, '%'); at != nullptr; at = std::strchr(at, '%')) {
        const size_t length = SimpleConversionLength(at + 1);
        if (length == 0) return false;
        at += 1 + length;
    }
    const char* text = format;
    while (const char* percent = std::strchr(text, '%')) {
        Append(std::string_view(text, static_cast<size_t>(percent - text)));
        char number[kFixed6TextSize];
        switch (percent[1]) {
        case 'f':
        case '.':
            m_buffer.append(number, FormatFixed6(va_arg(args, double), number));
            break;
        case 'i':
        case 'd':
            m_buffer.append(number, static_cast<size_t>(
                                        std::to_chars(number, number + sizeof number, va_arg(args, int)).ptr - number));
            break;
        case 's':
            Append(va_arg(args, const char*));
            break;
        default:
            m_buffer += '%';
            break;
        }
        text = percent + 1 + SimpleConversionLength(percent + 1);
    }
    Append(text);
    return true;
}

void CTextFileWriter::Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    if (m_file != nullptr && FormatSimple(format, args)) {
        va_end(args);
        if (m_buffer.size() >= kFlushSize) FlushBuffer();
        return;
    }
    va_end(args);
    char small[256];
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
    if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size()) m_failed = true;
    m_buffer.clear();
}

bool CTextFileWriter::Close() {
    if (m_file == nullptr) return !m_failed;
    FlushBuffer();
    if (std::fflush(m_file) != 0) m_failed = true;
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    return !m_failed;
}
