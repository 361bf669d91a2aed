/*
 * Scans SMD text held in memory with one moving position: NextToken, RestOfLine, SkipLine and
 * AtEnd all advance it, so the order of calls decides which line each one reads. ReadNumberLine
 * builds on them to read one numeric line, and ParseSmdNodeRest takes the parent index from what
 * follows a node's index.
 */
#include "exchange/SmdText.h"

#include <algorithm>

#include "exchange/ExchangeFrame.h"
#include "exchange/TextScanner.h"

void CSmdText::SkipBlanks() {
    while (m_position < m_text.size() && IsBlank(m_text[m_position])) ++m_position;
}

std::string CSmdText::NextToken() {
    SkipBlanks();
    const size_t start = m_position;
    while (m_position < m_text.size() && !IsBlank(m_text[m_position])) ++m_position;
    // The position passes the whole word even when the token is cut to 63 characters, so the rest
    // of a long word is dropped rather than read as the next token.
    return std::string(m_text.substr(start, std::min(m_position - start, kTokenLength)));
}

void CSmdText::SkipLine() { RestOfLine(); }

std::string_view CSmdText::RestOfLine() {
    const size_t start = m_position;
    while (m_position < m_text.size() && !IsLineEnd(m_text[m_position])) ++m_position;
    const std::string_view line = m_text.substr(start, m_position - start);
    // At the end of the text there is no line end to step over; "ab\r\ncd" returns "ab" and leaves
    // the position at 'c'.
    if (m_position < m_text.size()) {
        // CR LF is one line end.
        if (m_text[m_position] == '\r' && m_position + 1 < m_text.size() && m_text[m_position + 1] == '\n')
            ++m_position;
        ++m_position;
    }
    return line;
}

bool CSmdText::AtEnd() {
    SkipBlanks();
    return m_position >= m_text.size();
}

void CSmdText::ReadNumberLine(int64_t& first, float* values, int count) {
    // AtEnd also skips blanks, so the line's integer is taken from its first non-blank character.
    if (AtEnd()) throw CExchangeError("SMD text ends inside a section");
    const size_t lineStart = m_position;
    int64_t index = 0;
    const size_t used = ParseIntPrefix(m_text.substr(m_position), index);
    if (used == 0) throw CExchangeError("SMD line lacks its leading integer");
    first = index;
    m_position = lineStart + used;
    const std::string_view rest = RestOfLine();
    // A number glued to the index ("0x") ends the line's numbers, as a scan would.
    if (!rest.empty() && !IsBlank(rest.front())) return;
    CWordSplitter words(rest);
    for (int i = 0; i < count; ++i) {
        const std::string_view word = words.Next();
        if (word.empty()) break;
        const size_t taken = ParseFloatPrefix(word, values[i]);
        // Stops at the first word that is not wholly a number; no later value is read from this
        // line.
        if (taken == 0 || taken < word.size()) break;
    }
}

void ParseSmdNodeRest(std::string_view rest, int64_t& parent) {
    size_t position = 0;
    while (position < rest.size() && IsBlank(rest[position])) ++position;
    if (position < rest.size() && rest[position] == '"') {
        const size_t close = rest.find('"', position + 1);
        // An unclosed quote takes the whole rest, so the parent keeps its value; for "\"bone 1\"
        // 0" the blank inside the quotes goes with the name and the parent is 0.
        position = close == std::string_view::npos ? rest.size() : close + 1;
    } else {
        while (position < rest.size() && !IsBlank(rest[position])) ++position;
    }
    while (position < rest.size() && IsBlank(rest[position])) ++position;
    ParseIntPrefix(rest.substr(position), parent);
}
