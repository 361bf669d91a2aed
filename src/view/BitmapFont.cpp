/*
 * Builds one display list per character from wx-drawn glyphs and plays them back as text. Build
 * picks the list names (fresh from glGenLists or from fixedBase), measures a cell height and
 * descent once, then for each printable character draws the glyph white on black into a bitmap,
 * turns it into rows of bits with GlyphBits and compiles it into a glBitmap list that moves the
 * raster position by the glyph's width. Print maps each byte to its absolute list name and calls
 * the lists. Build and Release work on the GL context that is current when they run, and Release
 * deletes only lists that Build generated itself.
 */
#include "view/BitmapFont.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

namespace {
// Room for 255 characters plus the terminator that vsnprintf always writes.
constexpr size_t kFormatBuffer = 256;
// Glyphs are drawn antialiased; thin strokes of small text stay lighter
// than half intensity, so a pixel counts as ink from a quarter on.
constexpr int kInkThreshold = 64;

// The glyph as rows of bits, bottom row first, each row padded to whole
// bytes: what glBitmap takes with an unpack alignment of 1.
std::vector<GLubyte> GlyphBits(const wxImage& image) {
    const int w = image.GetWidth(), h = image.GetHeight();
    // Each row is rounded up to whole bytes: a glyph 10 pixels wide takes 2 bytes per row, and
    // bits 10..15 stay zero.
    const int rowBytes = (w + 7) / 8;
    std::vector<GLubyte> bits(static_cast<size_t>(rowBytes * h), 0);
    for (int y = 0; y < h; ++y) {
        const int row = h - 1 - y;  // glBitmap rows run upwards
        // The text is white on black, so the red channel alone gives the intensity; pixel x sets
        // bit 7 - x % 8 of its byte, so the leftmost pixel is the byte's most significant bit.
        for (int x = 0; x < w; ++x)
            if (image.GetRed(x, y) >= kInkThreshold) bits[static_cast<size_t>(row * rowBytes + x / 8)] |= static_cast<GLubyte>(0x80 >> (x % 8));
    }
    return bits;
}
}  // namespace

CBitmapFont::~CBitmapFont() = default;

bool CBitmapFont::Build(int first, int last, int pixelHeight, unsigned fixedBase) {
    // The range is clamped to 0..255 and last is kept at least first, so count is at least 1:
    // Build(300, 10) gives first = last = 255 and count 1.
    first = std::clamp(first, 0, 255);
    last = std::clamp(last, first, 255);
    const int count = last - first + 1;
    // With a fixedBase the lists are not ours, so Release leaves them alone.
    m_generated = fixedBase == 0;
    m_base = m_generated ? glGenLists(count) : fixedBase;
    // glGenLists gives 0 when it cannot supply count consecutive names.
    if (m_base == 0) return false;
    m_first = first;
    m_count = count;

    wxFont font(wxFontInfo(wxSize(0, std::max(pixelHeight, 1))).Family(wxFONTFAMILY_SWISS).FaceName("Verdana"));
    // If the named face cannot be had, the plain sans-serif family of the same pixel height is
    // used.
    if (!font.IsOk()) font = wxFont(wxFontInfo(wxSize(0, std::max(pixelHeight, 1))).Family(wxFONTFAMILY_SWISS));
    wxBitmap probe(8, 8, 24);
    wxMemoryDC dc(probe);
    dc.SetFont(font);
    wxCoord cellHeight = 0, descent = 0;
    // "Xg" has both a cap height and a descender, so its extent gives a cell tall enough for every
    // glyph; descent later lifts each bitmap so the baseline sits on the raster position.
    dc.GetTextExtent("Xg", nullptr, &cellHeight, &descent);
    m_height = std::max<int>(cellHeight, 1);
    dc.SelectObject(wxNullBitmap);

    // Rows from GlyphBits are padded only to bytes, not to 4, so the unpack alignment must be 1
    // while the glBitmap data is compiled into the lists.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int c = first; c <= last; ++c) {
        const unsigned list = m_base + static_cast<unsigned>(c - first);
        glNewList(list, GL_COMPILE);
        // Control characters and DEL get empty lists: calling them draws nothing, and their
        // advance stays 0.
        if (c >= 32 && c != 127) {
            wxCoord width = 0;
            const wxString glyph(static_cast<wxChar>(c));
            wxMemoryDC measure(probe);
            measure.SetFont(font);
            measure.GetTextExtent(glyph, &width, nullptr);
            measure.SelectObject(wxNullBitmap);
            // A glyph that measures 0 wide still gets a 1-pixel bitmap, so the bitmap is valid.
            width = std::max<wxCoord>(width, 1);
            wxBitmap bitmap(width, m_height, 24);
            {
                wxMemoryDC draw(bitmap);
                draw.SetBackground(*wxBLACK_BRUSH);
                draw.Clear();
                draw.SetFont(font);
                draw.SetTextForeground(*wxWHITE);
                draw.DrawText(glyph, 0, 0);
            }
            const wxImage image = bitmap.ConvertToImage();
            const std::vector<GLubyte> bits = GlyphBits(image);
            glBitmap(width, m_height, 0.0f, static_cast<GLfloat>(descent), static_cast<GLfloat>(width), 0.0f,
                     bits.data());
            m_advances[c] = width;
        }
        glEndList();
    }
    return true;
}

void CBitmapFont::Release() {
    if (m_count > 0 && m_generated) glDeleteLists(m_base, m_count);
    m_count = 0;
    m_base = 0;
}

void CBitmapFont::Print(const std::string& text) const {
    if (m_count == 0 || text.empty()) return;
    std::vector<GLuint> lists;
    lists.reserve(text.size());
    for (unsigned char c : text)
        if (c >= m_first && c < m_first + m_count) lists.push_back(m_base + (c - m_first));
    if (lists.empty()) return;
    glPushAttrib(GL_LIST_BIT);
    // The names in lists are already absolute, so the list base is set to 0 and restored by the
    // attribute pop.
    glListBase(0);
    glCallLists(static_cast<GLsizei>(lists.size()), GL_UNSIGNED_INT, lists.data());
    glPopAttrib();
}

std::string CBitmapFont::FormatBounded(const char* format, va_list args) {
    if (format == nullptr) return std::string();
    char buffer[kFormatBuffer];
    // vsnprintf returns the length the whole result would have had, so a 300-character result
    // gives 300 here and is cut to 255 below.
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (written < 0) return std::string();
    return std::string(buffer, std::min(static_cast<size_t>(written), sizeof buffer - 1));
}

// Any unsigned char indexes the 256-entry table; characters never built, or below 32, give 0.
int CBitmapFont::GetAdvance(unsigned char c) const { return m_advances[c]; }
