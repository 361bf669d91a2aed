// DevIL comes before anything that could pull in wx, which redefines the
// character type DevIL's headers were built with.
#include <IL/il.h>
#define ILUT_USE_OPENGL
#include <IL/ilut.h>

#include "view/Screenshot.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>

namespace {
// ILUT, the GL side of DevIL, is loaded when the first screenshot is taken:
// it brings some forty libraries of its own (sound, SDL, Allegro and more),
// whose loading was a good part of every start of the editor.
struct SIlut {
    // Both pointers stay null when ILUT or either of its two functions cannot be found, and the
    // screenshot then reports nothing captured.
    ILboolean (*renderer)(ILenum) = nullptr;
    ILboolean (*glScreen)() = nullptr;
};

// The lambda runs once, on the first call, through the function-local static. It tries the
// versioned name before the plain one. The library handle is kept open, so the function pointers
// stay usable for the rest of the program.
const SIlut& Ilut() {
    static const SIlut ilut = [] {
        SIlut loaded;
        void* library = nullptr;
        for (const char* name : {"libILUT.so.1", "libILUT.so"})
            if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
        if (library == nullptr) return loaded;
        loaded.renderer = reinterpret_cast<ILboolean (*)(ILenum)>(dlsym(library, "ilutRenderer"));
        loaded.glScreen = reinterpret_cast<ILboolean (*)()>(dlsym(library, "ilutGLScreen"));
        // One missing function clears both pointers, so either both are set or neither is.
        if (loaded.renderer == nullptr || loaded.glScreen == nullptr) loaded = SIlut();
        return loaded;
    }();
    return ilut;
}

// Filters 1 to 7 in Filters() match these entries in order, and FileNameForFilter indexes them
// with filterIndex - 1.
const char* const kExtensions[7] = {".bmp", ".jpg", ".tga", ".png", ".psd", ".dds", ".vtf"};

// A suffix longer than the text gives false before compare could be handed an out-of-range
// position.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

// The renderer must be set to OpenGL before ilutGLScreen reads the frame. When ILUT is missing or
// the read fails, m_captured is false and the width and height stay 0.
CScreenshot::CScreenshot() {
    ilInit();
    const SIlut& ilut = Ilut();
    if (ilut.renderer != nullptr) ilut.renderer(ILUT_OPENGL);
    ilGenImages(1, &m_image);
    ilBindImage(m_image);
    m_captured = ilut.glScreen != nullptr && ilut.glScreen() == IL_TRUE;
    if (m_captured) {
        m_width = ilGetInteger(IL_IMAGE_WIDTH);
        m_height = ilGetInteger(IL_IMAGE_HEIGHT);
    }
}

CScreenshot::~CScreenshot() {
    if (m_image != 0) ilDeleteImages(1, &m_image);
    // This pairs with the ilInit in the constructor and runs even when nothing was captured.
    ilShutDown();
}

bool CScreenshot::Save(const std::string& path) {
    if (!m_captured || path.empty()) return false;
    // The image is bound again because DevIL keeps one bound image for the process, and SavePixels
    // or another CScreenshot may have bound a different one since construction.
    ilBindImage(m_image);
    ilEnable(IL_FILE_OVERWRITE);
    return ilSaveImage(path.c_str()) == IL_TRUE;
}

bool CScreenshot::SavePixels(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
    // The buffer must hold exactly three bytes per pixel: a 4 x 2 image needs 24 bytes, and any
    // other size is refused before DevIL is started.
    if (path.empty() || width <= 0 || height <= 0 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return false;
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    bool saved = false;
    if (ilTexImage(static_cast<ILuint>(width), static_cast<ILuint>(height), 1, 3, IL_RGB, IL_UNSIGNED_BYTE,
                   const_cast<unsigned char*>(rgb.data())) == IL_TRUE) {
        // The rows come bottom-up, as GL reads them.
        ilRegisterOrigin(IL_ORIGIN_LOWER_LEFT);
        ilEnable(IL_FILE_OVERWRITE);
        saved = ilSaveImage(path.c_str()) == IL_TRUE;
    }
    // The temporary image is deleted and DevIL shut down whether or not the save succeeded.
    ilDeleteImages(1, &image);
    ilShutDown();
    return saved;
}

const std::vector<std::pair<std::string, std::string>>& CScreenshot::Filters() {
    static const std::vector<std::pair<std::string, std::string>> filters = {
        {"Bitmap files (*.bmp)", "*.bmp"},
        {"JPEG files (*.jpg;*.jpeg)", "*.jpg;*.jpeg"},
        {"TGA files (*.tga)", "*.tga"},
        {"Portable Network Graphics (*.png)", "*.png"},
        {"Adobe Photoshop (*.psd)", "*.psd"},
        {"DirectDraw Surface (*.dds)", "*.dds"},
        {"Valve Texture Format(*.vtf)", "*.vtf"},
        {"All files(*.*)", "*.*"},
    };
    return filters;
}

std::string CScreenshot::FileNameForFilter(const std::string& chosen, int filterIndex) {
    std::string lower = chosen;
    // Lowercasing only the copy lets "SHOT.PNG" match ".png" while the name is returned as the
    // user typed it.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* extension : kExtensions)
        if (EndsWith(lower, extension)) return chosen;
    // ".jpeg" is not in kExtensions, but filter 2 accepts it, so it also counts as already named.
    if (EndsWith(lower, ".jpeg")) return chosen;
    // "shot" with filter 4 becomes "shot.png". Filter 8 ("All files") and any index outside 1..7
    // leave the name unchanged.
    if (filterIndex >= 1 && filterIndex <= 7) return chosen + kExtensions[filterIndex - 1];
    return chosen;
}
