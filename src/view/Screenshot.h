#pragma once
// "Take Screenshot...": the frame the view has just drawn, read from the GL
// back buffer through DevIL's ILUT before the buffers are swapped, and saved
// in the format the file name's extension names.

#include <string>
#include <vector>

class CScreenshot {
public:
    // Starts DevIL and copies the current context's frame buffer (the
    // viewport's size) into a new image. The view's context must be current
    // and the frame drawn but not yet swapped.
    CScreenshot();
    // Deletes the image and shuts DevIL down, whatever happened.
    ~CScreenshot();
    CScreenshot(const CScreenshot&) = delete;
    CScreenshot& operator=(const CScreenshot&) = delete;

    bool IsCaptured() const { return m_captured; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Saves the image, overwriting an existing file; false when it could not be written.
    bool Save(const std::string& path);

    // Saves RGB pixels (bottom row first, as GL reads them) in the format
    // the path's extension names, overwriting an existing file; false when
    // DevIL cannot write it. Starts and shuts down DevIL itself.
    static bool SavePixels(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb);

    // The file dialog's filters in order (label, pattern); filter 1 is the
    // first, "All files(*.*)" the eighth.
    static const std::vector<std::pair<std::string, std::string>>& Filters();
    // The name to save under: as typed when it ends (in any case) in a known
    // image extension or "All files" was chosen, else with the chosen
    // filter's extension appended.
    static std::string FileNameForFilter(const std::string& chosen, int filterIndex);

private:
    unsigned m_image = 0;
    bool m_captured = false;
    int m_width = 0;
    int m_height = 0;
};
