#pragma once
// The seam between a material's pixels and the viewports' OpenGL textures.
// Each of the four viewport panes has its own GL context and the contexts do
// not share objects, so every texture exists once per pane. The GUI build
// installs an uploader that makes each pane's context current and creates
// the texture there; the headless core keeps the null uploader, which creates
// nothing, so pixels can be produced and checked without GL.

#include <array>
#include <cstdint>

// Number of viewport panes: row 0 column 0, row 0 column 1, row 1 column 0,
// row 1 column 1, in that order.
constexpr int kViewportPaneCount = 4;

// One texture name per pane, in pane order; 0 means none.
using PaneTextureNames = std::array<uint32_t, kViewportPaneCount>;

// How a texture is sampled, one kind per picture a material makes.
enum class TextureKind {
    Image,         // loaded image: trilinear mipmaps, maximum anisotropy, repeating wrap
    Checkerboard,  // default material: trilinear mipmaps
    AxisLabel,     // axis letters and camera icons: nearest texel in both directions
};

class ITextureUploader {
public:
    virtual ~ITextureUploader() = default;

    // Creates one mipmapped texture per pane from width x height pixels of
    // bytesPerPixel bytes (3: red, green, blue; 4: with alpha), rows from the
    // bottom up, and returns their names in pane order.
    virtual PaneTextureNames CreatePaneTextures(const uint8_t* pixels, int width, int height,
                                                int bytesPerPixel, TextureKind kind) = 0;

    // Releases names made by CreatePaneTextures, each in its own pane's
    // context; zero names are skipped.
    virtual void ReleasePaneTextures(const PaneTextureNames& names) = 0;

    // Makes name the current 2-D texture of the current context.
    virtual void BindTexture(uint32_t name) = 0;
};

// The uploader materials use: the one installed, else the null uploader.
ITextureUploader& GetTextureUploader();

// Installs the uploader (not owned; it must outlive its use). Null brings
// back the null uploader.
void SetTextureUploader(ITextureUploader* uploader);
