#pragma once
// Reading the text formats (OBJ, MTL, SMD) from bytes in memory: words and
// lines, and numbers that read the same under any locale.
//
// Space, tab, vertical tab, form feed, CR and LF separate words; CR and LF
// each end a line, so LF and CR LF files read alike. Nothing is copied: the
// views point into the scanned text, which must outlive them.

#include <cstdint>
#include <string_view>

class CTextScanner {
public:
    explicit CTextScanner(std::string_view text) : m_text(text) {}

    // The next word, skipping blanks and line ends; empty at the end.
    std::string_view NextWord();
    // The rest of the current line (without its end), and moves past it.
    std::string_view TakeLine();
    bool AtEnd() const { return m_position >= m_text.size(); }

private:
    std::string_view m_text;
    size_t m_position = 0;
};

bool IsBlank(char c);
bool IsLineEnd(char c);

// Splits a line into words: each call returns the next one, empty at the end.
class CWordSplitter {
public:
    explicit CWordSplitter(std::string_view line) : m_line(line) {}
    std::string_view Next();

private:
    std::string_view m_line;
    size_t m_position = 0;
};

// The first word of a line; empty when the line is blank.
std::string_view FirstWord(std::string_view line);

// Parses a decimal floating-point number at the start of text the way C's
// "%f" does in the C locale (sign, digits, point, exponent, "inf", "nan",
// hexadecimal); returns how many characters it used, 0 when none form a
// number (value unchanged).
size_t ParseFloatPrefix(std::string_view text, float& value);

// Parses a decimal integer (optional sign) at the start of text; returns how
// many characters it used, 0 when none. Values beyond 64 bits saturate.
size_t ParseIntPrefix(std::string_view text, int64_t& value);

// Up to count floats from the words of the line, in order, stopping at the
// first word that does not start with a number (or that has more after its
// number); the ones not read are 0. Returns how many were read.
int ReadFloats(std::string_view line, float* values, int count);
