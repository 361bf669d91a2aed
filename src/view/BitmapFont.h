#pragma once
// A bitmap font for text in GL views: every glyph of a character range is
// rendered with wx into a monochrome bitmap and kept as a glBitmap display
// list of the current GL context, so glCallLists draws text at the current
// raster position. The lists belong to the context that was current when
// the font was built.

#include <cstdarg>
#include <string>

class CBitmapFont {
public:
    CBitmapFont() = default;
    ~CBitmapFont();
    CBitmapFont(const CBitmapFont&) = delete;
    CBitmapFont& operator=(const CBitmapFont&) = delete;

    // Builds the lists for the characters first..last (at most 32..255) with
    // a sans-serif font pixelHeight pixels high. fixedBase 0 takes fresh
    // lists from glGenLists; otherwise the lists of character c are
    // fixedBase + c - first. False when no lists could be had.
    bool Build(int first, int last, int pixelHeight, unsigned fixedBase = 0);
    // Deletes the lists (the owning context must be current).
    void Release();
    bool IsBuilt() const { return m_count > 0; }
    // The list of the first character.
    unsigned GetBase() const { return m_base; }

    // Draws the text at the current raster position. Bytes outside the
    // built range are skipped, so no foreign display list is ever called.
    void Print(const std::string& text) const;

    // printf-style formatting bounded to 255 characters: longer results
    // are cut, never written past the buffer.
    static std::string FormatBounded(const char* format, va_list args);

    // The glyph cell height in pixels and the advance of a character.
    int GetHeight() const { return m_height; }
    int GetAdvance(unsigned char c) const;

private:
    unsigned m_base = 0;
    int m_first = 0;
    int m_count = 0;
    int m_height = 0;
    bool m_generated = false;
    int m_advances[256] = {};
};
