#include "model/Material.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>

#include "model/AxisLabelPicture.h"
#include "model/Dpi.h"
#include "model/ImageUtil.h"
#include "model/PictureDecoder.h"
#include "platform/Archive.h"

ZELK_IMPLEMENT_SERIAL(CMaterial, 1, false)

namespace {

constexpr int kDefaultTextureSize = 256;
constexpr uint8_t kCheckerGrey = 200;
constexpr uint8_t kCheckerWhite = 255;

}  // namespace

bool CMaterial::IsPixelBufferSizeAcceptable(int width, int height, int bytesPerPixel)
{
    size_t bytes = 0;
    return PictureBufferBytes(width, height, bytesPerPixel, bytes);
}

void CMaterial::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_name << m_texturePath;
    else
        ar >> m_name >> m_texturePath;
}

int CMaterial::GetThumbnailSize()
{
    return std::max(1, ScaleForDpi(128));
}

int CMaterial::PaneForViewport(int viewportIndex)
{
    return viewportIndex >= 0 && viewportIndex <= 2 ? viewportIndex : kViewportPaneCount - 1;
}

void CMaterial::BindTexture(int viewportIndex) const
{
    GetTextureUploader().BindTexture(m_textureNames[static_cast<size_t>(PaneForViewport(viewportIndex))]);
}

CMaterial::~CMaterial()
{
    ReleaseTextureNames();
}

void CMaterial::ReleaseTextureNames()
{
    if (m_textureNames == PaneTextureNames{}) return;
    GetTextureUploader().ReleasePaneTextures(m_textureNames);
    m_textureNames = PaneTextureNames{};
}

void CMaterial::FreeTexture()
{
    // clear() would keep the capacity; swapping with empty buffers frees it.
    std::vector<uint8_t>().swap(m_thumbnailPixels);
    std::vector<uint8_t>().swap(m_texturePixels);
    ReleaseTextureNames();
}

bool CMaterial::LoadTexture(const std::string& path)
{
    FreeTexture();
    const bool result = ReadImage(path);
    if (result) {
        m_textureNames = GetTextureUploader().CreatePaneTextures(
            m_texturePixels.data(), m_textureWidth, m_textureHeight, m_bytesPerPixel, TextureKind::Image);
    }
    m_texturePath = path;
    m_loaded = result;
    return result;
}

bool CMaterial::ReadImage(const std::string& path)
{
    // DevIL runs in a child process: a hostile file cannot take the editor down.
    SDecodedPicture picture;
    if (!DecodePictureFile(path, picture)) return false;
    const int width = picture.width, height = picture.height, bytesPerPixel = picture.bytesPerPixel;
    std::vector<uint8_t>& pixels = picture.pixels;

    const int thumbnail = GetThumbnailSize();
    m_thumbnailPixels.assign(static_cast<size_t>(thumbnail) * thumbnail * 3, 0);
    ResampleNearest(pixels.data(), bytesPerPixel, width, height, m_thumbnailPixels.data(), 3, thumbnail, thumbnail);

    const int textureWidth = RoundUpTextureSize(width);
    const int textureHeight = RoundUpTextureSize(height);
    if (textureWidth != width || textureHeight != height) {
        m_texturePixels.assign(static_cast<size_t>(textureWidth) * textureHeight * bytesPerPixel, 0);
        ResampleNearest(pixels.data(), bytesPerPixel, width, height, m_texturePixels.data(), bytesPerPixel,
                        textureWidth, textureHeight);
    } else {
        m_texturePixels = std::move(pixels);
    }
    m_imageWidth = width;
    m_imageHeight = height;
    m_textureWidth = textureWidth;
    m_textureHeight = textureHeight;
    m_bytesPerPixel = bytesPerPixel;
    return true;
}

bool CMaterial::ReloadTexture()
{
    const std::string path = m_texturePath;
    return LoadTexture(path);
}

void CMaterial::CreateDefaultTexture()
{
    FreeTexture();
    const int size = GetThumbnailSize();
    // A screen below 12 DPI would scale the squares to nothing.
    const int square = std::max(1, ScaleForDpi(4));
    // Every new document and every material made without a picture gets this
    // checkerboard: its pixels are made once per thumbnail size and square
    // and copied after that.
    struct SCheckerboard {
        int size = -1, square = -1;
        std::vector<uint8_t> thumbnail, texture;
    };
    static std::mutex cacheLock;
    static SCheckerboard cache;
    {
        std::lock_guard<std::mutex> lock(cacheLock);
        if (cache.size != size || cache.square != square) {
            cache.thumbnail.resize(static_cast<size_t>(size) * size * 3);
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const bool grey = (x / square + y / square) % 2 == 0;
                    uint8_t* pixel = &cache.thumbnail[(static_cast<size_t>(y) * size + x) * 3];
                    pixel[0] = pixel[1] = pixel[2] = grey ? kCheckerGrey : kCheckerWhite;
                }
            }
            cache.texture.assign(static_cast<size_t>(kDefaultTextureSize) * kDefaultTextureSize * 3, 0);
            ResampleNearest(cache.thumbnail.data(), 3, size, size, cache.texture.data(), 3, kDefaultTextureSize,
                            kDefaultTextureSize);
            cache.size = size;
            cache.square = square;
        }
        m_thumbnailPixels = cache.thumbnail;
        m_texturePixels = cache.texture;
    }
    m_textureNames = GetTextureUploader().CreatePaneTextures(m_texturePixels.data(), kDefaultTextureSize,
                                                             kDefaultTextureSize, 3, TextureKind::Checkerboard);
    m_textureWidth = m_textureHeight = kDefaultTextureSize;
    m_bytesPerPixel = 3;
    m_loaded = true;
}

void CMaterial::CreateAxisLabelTexture()
{
    ReleaseTextureNames();
    const std::vector<uint8_t> picture = BuildAxisLabelPicture();
    m_textureNames = GetTextureUploader().CreatePaneTextures(picture.data(), kAxisLabelWidth, kAxisLabelHeight, 4,
                                                             TextureKind::AxisLabel);
}
