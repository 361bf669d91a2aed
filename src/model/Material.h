#pragma once
// A named texture: an image file, its pixels rounded to a power-of-two size,
// a thumbnail for the materials panel and one texture per viewport pane.
// Images are read through DevIL; the textures are made through the
// installed ITextureUploader, so the pixels work without GL.

#include <cstdint>
#include <string>
#include <vector>

#include "model/TextureUploader.h"
#include "platform/Object.h"

class CMaterial : public CObject {
    ZELK_DECLARE_SERIAL(CMaterial)

public:
    // Empty name and path, image size 256 x 256, no pixels, not loaded.
    CMaterial() = default;
    // Releases the pane textures, so no texture outlives its material.
    ~CMaterial() override;
    CMaterial(const CMaterial&) = delete;
    CMaterial& operator=(const CMaterial&) = delete;

    // Name, then texture path; the document reloads the texture after opening.
    void Serialize(CArchive& ar) override;

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

    // Loads the image at path: its pixels (rows bottom-up), a thumbnail and
    // the pane textures. The path is kept whether or not loading succeeds.
    // A file DevIL cannot read, or an image too large to hold in memory,
    // leaves the material without pixels and returns false; no message.
    bool LoadTexture(const std::string& path);

    // Loads the kept path again; the caller redraws the views.
    bool ReloadTexture();

    // The default material's grey and white checkerboard (grey in the
    // first corner, squares of ScaleForDpi(4) pixels), 256 x 256 RGB.
    void CreateDefaultTexture();

    // The pane textures of the axis-label picture (48 x 32 RGBA); no other
    // field changes.
    void CreateAxisLabelTexture();

    // Binds the texture of the pane that the view with this index draws in.
    void BindTexture(int viewportIndex) const;

    // The pane whose texture serves a viewport index: 0, 1 and 2 are their
    // own pane, any other value the last pane.
    static int PaneForViewport(int viewportIndex);

    // Whether an image of this size fits a material's pixel buffer: the size
    // is computed in 64 bits and must stay within 2^31 - 1 bytes.
    static bool IsPixelBufferSizeAcceptable(int width, int height, int bytesPerPixel);

    // Side of the square thumbnail in pixels: 128 scaled to the screen DPI.
    static int GetThumbnailSize();

    int GetImageWidth() const { return m_imageWidth; }
    int GetImageHeight() const { return m_imageHeight; }
    int GetTextureWidth() const { return m_textureWidth; }
    int GetTextureHeight() const { return m_textureHeight; }
    int GetBytesPerPixel() const { return m_bytesPerPixel; }
    bool IsLoaded() const { return m_loaded; }
    const std::string& GetTexturePath() const { return m_texturePath; }
    // Whether pixel buffers exist (the thumbnail and texture pixels go together).
    bool HasThumbnail() const { return !m_thumbnailPixels.empty(); }
    // Thumbnail: GetThumbnailSize() squared pixels of red, green, blue, rows bottom-up.
    const std::vector<uint8_t>& GetThumbnailPixels() const { return m_thumbnailPixels; }
    // textureWidth x textureHeight pixels of bytesPerPixel bytes, rows bottom-up.
    const std::vector<uint8_t>& GetTexturePixels() const { return m_texturePixels; }
    const PaneTextureNames& GetTextureNames() const { return m_textureNames; }

private:
    // Frees both pixel buffers and releases the pane textures.
    void FreeTexture();
    // Releases the pane textures only.
    void ReleaseTextureNames();
    // Reads the image through DevIL into the pixel buffers; false on failure.
    bool ReadImage(const std::string& path);

    int32_t m_imageWidth = 256;
    int32_t m_imageHeight = 256;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    std::vector<uint8_t> m_thumbnailPixels;
    std::vector<uint8_t> m_texturePixels;
    bool m_loaded = false;
    PaneTextureNames m_textureNames{};
    std::string m_texturePath;
    std::string m_name;
    int32_t m_bytesPerPixel = 3;
};
