/*
 * Reads whitespace-separated words and lines out of text held as string_view, and parses leading
 * floats and integers from words. CTextScanner and CWordSplitter keep a position into their text
 * and move it forward on each call. The returned views point into that text, so the text must
 * outlive them. ReadFloats ties the pieces together by splitting a line into words and parsing
 * each as a float.
 */
#include "exchange/TextScanner.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <limits>
#include <string>

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Skips leading blanks, then takes the run of non-blanks; returns an empty view once only blanks
// remain.
std::string_view CTextScanner::NextWord() {
    while (m_position < m_text.size() && IsBlank(m_text[m_position])) ++m_position;
    const size_t start = m_position;
    while (m_position < m_text.size() && !IsBlank(m_text[m_position])) ++m_position;
    return m_text.substr(start, m_position - start);
}

std::string_view CTextScanner::TakeLine() {
    const size_t start = m_position;
    while (m_position < m_text.size() && !IsLineEnd(m_text[m_position])) ++m_position;
    const std::string_view line = m_text.substr(start, m_position - start);
    // Consumes just one line-end character, so "\r\n" leaves the '\n' and the next call returns an
    // empty line.
    if (m_position < m_text.size()) ++m_position;
    return line;
}

std::string_view CWordSplitter::Next() {
    while (m_position < m_line.size() && IsBlank(m_line[m_position])) ++m_position;
    const size_t start = m_position;
    while (m_position < m_line.size() && !IsBlank(m_line[m_position])) ++m_position;
    return m_line.substr(start, m_position - start);
}

std::string_view FirstWord(std::string_view line) { return CWordSplitter(line).Next(); }

namespace {

locale_t TextScannerCLocale() {
    // Created once on first call and shared by every later parse.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// strtof in the C locale on a copy of the text: the slow path for what
// from_chars does not take (a '+' sign, hexadecimal, out-of-range values).
size_t ParseFloatWithC(std::string_view text, float& value) {
    // The copy supplies the terminating null that strtof_l needs and a string_view does not
    // guarantee.
    const std::string copy(text);
    char* end = nullptr;
    const float parsed = strtof_l(copy.c_str(), &end, TextScannerCLocale());
    const size_t used = static_cast<size_t>(end - copy.c_str());
    // A zero count means nothing parsed, and the caller's value is left as it was.
    if (used > 0) value = parsed;
    return used;
}

}  // namespace

// Returns how many characters form the number; "1.5abc" gives 3 and sets value to 1.5, while "abc"
// gives 0 and leaves value untouched.
size_t ParseFloatPrefix(std::string_view text, float& value) {
    if (text.empty()) return 0;
    // A '+' sign and hexadecimal ("0x", "-0x") are C's only.
    const size_t sign = text.front() == '-' ? 1 : 0;
    const bool hexadecimal = text.size() > sign + 1 && text[sign] == '0' && (text[sign + 1] == 'x' || text[sign + 1] == 'X');
    if (text.front() == '+' || hexadecimal) return ParseFloatWithC(text, value);
    float parsed = 0.0f;
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (result.ec == std::errc()) {
        value = parsed;
        return static_cast<size_t>(result.ptr - text.data());
    }
    // Too large or too small for a float: C gives infinity or zero.
    if (result.ec == std::errc::result_out_of_range) return ParseFloatWithC(text, value);
    return 0;
}

size_t ParseIntPrefix(std::string_view text, int64_t& value) {
    size_t position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    const size_t digitsStart = position;
    // Once magnitude reaches this bound, further digits are still consumed but no longer added, so
    // long digit runs saturate instead of overflowing.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 10 - 1;
    int64_t magnitude = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        if (magnitude < kLimit) magnitude = magnitude * 10 + (text[position] - '0');
        ++position;
    }
    // A lone sign such as "-" has no digits, so it returns 0 and value is not written.
    if (position == digitsStart) return 0;
    value = negative ? -magnitude : magnitude;
    return position;
}

int ReadFloats(std::string_view line, float* values, int count) {
    for (int i = 0; i < count; ++i) values[i] = 0.0f;
    CWordSplitter words(line);
    int read = 0;
    while (read < count) {
        const std::string_view word = words.Next();
        if (word.empty()) break;
        const size_t used = ParseFloatPrefix(word, values[read]);
        if (used == 0) break;
        ++read;
        // A partly parsed word still counts but ends the read, so "1 2x 3" with count 3 gives 1,
        // 2, 0 and returns 2.
        if (used < word.size()) break;
    }
    return read;
}
