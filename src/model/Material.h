#pragma once
// A named texture: an image file, its pixels rounded to a power-of-two size,
// a thumbnail for the materials panel and one texture per viewport pane.
// Images are read through DevIL; the textures are made through the
// installed ITextureUploader, so the pixels work without GL.
//
// The picture (pixels, thumbnail, pane textures) is shared: materials
// naming one file, however the path is spelled, hold one picture, decoded
// and uploaded once, as long as any of them holds it. A file is known by
// its device and inode, size and change times, so a file changed on disk
// is decoded again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/TextureUploader.h"
#include "platform/Object.h"

class CMaterial : public CObject {
    ZELK_DECLARE_SERIAL(CMaterial)

public:
    // Empty name and path, image size 256 x 256, no pixels, not loaded.
    CMaterial() = default;
    // Lets go of the picture; its pane textures are released with the last
    // material holding it, so no texture outlives its materials.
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
    bool HasThumbnail() const { return !GetThumbnailPixels().empty(); }
    // Thumbnail: GetThumbnailSize() squared pixels of red, green, blue, rows bottom-up.
    const std::vector<uint8_t>& GetThumbnailPixels() const;
    // textureWidth x textureHeight pixels of bytesPerPixel bytes, rows bottom-up.
    const std::vector<uint8_t>& GetTexturePixels() const;
    const PaneTextureNames& GetTextureNames() const;
    // Whether both materials show one picture held once.
    bool SharesPictureWith(const CMaterial& other) const { return m_picture && m_picture == other.m_picture; }

    // A picture as materials hold it: shared, its pane textures released
    // with the last material holding it.
    struct SPicture {
        SPicture() = default;
        ~SPicture();
        SPicture(const SPicture&) = delete;
        SPicture& operator=(const SPicture&) = delete;
        int32_t imageWidth = 0, imageHeight = 0, textureWidth = 0, textureHeight = 0, bytesPerPixel = 3;
        std::vector<uint8_t> thumbnailPixels;
        std::vector<uint8_t> texturePixels;
        PaneTextureNames textureNames{};
    };

private:
    // Lets go of the picture (its pixels and pane textures go with the last
    // material holding it).
    void FreeTexture();
    // Decodes the image through DevIL into a new picture; null on failure.
    static std::unique_ptr<SPicture> ReadImage(const std::string& path);
    // The picture of the file at path: the one a material holds already,
    // or a new one decoded and uploaded; null when it cannot be read.
    static std::shared_ptr<const SPicture> PictureOfFile(const std::string& path);

    int32_t m_imageWidth = 256;
    int32_t m_imageHeight = 256;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    std::shared_ptr<const SPicture> m_picture;
    bool m_loaded = false;
    std::string m_texturePath;
    std::string m_name;
    int32_t m_bytesPerPixel = 3;
};
