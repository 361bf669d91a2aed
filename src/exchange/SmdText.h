#pragma once
// Reading SMD text (reference files and sequences) from memory.
//
// Tokens are whitespace-separated words cut at 63 characters. Number lines
// ("%i %f %f ...") keep the previous values of numbers they lack. Nothing
// here reads past the end of the text: running out inside a section is a
// read error.

#include <cstdint>
#include <string>
#include <string_view>

class CSmdText {
public:
    static constexpr size_t kTokenLength = 63;

    explicit CSmdText(std::string_view text) : m_text(text) {}

    // The next word (cut at 63 characters); empty at the end of the text.
    std::string NextToken();
    // Moves past the end of the current line (or to the end of the text).
    void SkipLine();
    // The rest of the current line, and moves past its end.
    std::string_view RestOfLine();
    // Whether only blanks remain.
    bool AtEnd();

    // Reads an integer and count floats from the next line into the values;
    // those the line lacks keep their values. Throws CExchangeError at the
    // end of the text and for a line whose first word is no integer (a
    // section's lines are taken in order: a short time block or triangle
    // would otherwise take the next one's lines as its own).
    void ReadNumberLine(int64_t& first, float* values, int count);

private:
    void SkipBlanks();

    std::string_view m_text;
    size_t m_position = 0;
};

// A node line after its index token: the quoted name (or a plain word) and
// the parent index, which keeps its value when missing.
void ParseSmdNodeRest(std::string_view rest, int64_t& parent);

// Whether the token starts a comment.
inline bool IsSmdComment(const std::string& token) { return token.compare(0, 2, "//") == 0; }
