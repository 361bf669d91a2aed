#include "model/Material.h"

#include <IL/il.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "model/AxisLabelPicture.h"
#include "model/Dpi.h"
#include "model/ImageUtil.h"
#include "platform/Archive.h"

ZELK_IMPLEMENT_SERIAL(CMaterial, 1, false)

namespace {

constexpr int kDefaultTextureSize = 256;
constexpr uint8_t kCheckerGrey = 200;
constexpr uint8_t kCheckerWhite = 255;

// Largest pixel buffer a material accepts. DevIL's copy and the GL upload
// take 32-bit sizes, so a bigger image could not be handed on intact.
constexpr int64_t kMaxPixelBytes = std::numeric_limits<int32_t>::max();

void DiscardDevilErrors()
{
    while (ilGetError() != IL_NO_ERROR) {
    }
}

// The bytes per pixel the material keeps for a loaded image: at least 3
// (grey-scale becomes RGB). Images of wider channels (16-bit and float) are
// brought down to 8-bit RGB, or RGBA when they carry alpha.
int KeptBytesPerPixel(int reported, int format)
{
    if (reported < 3) return 3;
    if (reported <= 4) return reported;
    const bool hasAlpha = format == IL_RGBA || format == IL_BGRA || format == IL_LUMINANCE_ALPHA;
    return hasAlpha ? 4 : 3;
}

// Computes width x height x bytesPerPixel in 64 bits; false when a side is
// not positive or the product exceeds what a material holds.
bool PixelBufferBytes(int64_t width, int64_t height, int64_t bytesPerPixel, size_t& bytes)
{
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return false;
    const int64_t total = width * height * bytesPerPixel;  // at most 2^31 * 2^31 * 4: no overflow
    if (total > kMaxPixelBytes) return false;
    bytes = static_cast<size_t>(total);
    return true;
}

}  // namespace

bool CMaterial::IsPixelBufferSizeAcceptable(int width, int height, int bytesPerPixel)
{
    size_t bytes = 0;
    return PixelBufferBytes(width, height, bytesPerPixel, bytes);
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
    ilInit();
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
    DiscardDevilErrors();
    const ILuint image = ilGenImage();
    ilBindImage(image);

    bool ok = ilLoadImage(path.c_str()) == IL_TRUE && ilGetError() == IL_NO_ERROR;
    int width = 0, height = 0, bytesPerPixel = 3;
    std::vector<uint8_t> pixels;
    if (ok) {
        width = ilGetInteger(IL_IMAGE_WIDTH);
        height = ilGetInteger(IL_IMAGE_HEIGHT);
        bytesPerPixel = KeptBytesPerPixel(ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL), ilGetInteger(IL_IMAGE_FORMAT));
        size_t bytes = 0;
        ok = PixelBufferBytes(width, height, bytesPerPixel, bytes);
        if (ok) {
            try {
                pixels.resize(bytes);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
    }
    if (ok) {
        // The same numbers name the formats for DevIL and OpenGL.
        const ILenum format = bytesPerPixel == 4 ? IL_RGBA : IL_RGB;
        ilCopyPixels(0, 0, 0, static_cast<ILuint>(width), static_cast<ILuint>(height), 1, format,
                     IL_UNSIGNED_BYTE, pixels.data());
        ok = ilGetError() == IL_NO_ERROR;
    }
    ilDeleteImage(image);
    ilShutDown();
    if (!ok) return false;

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
    m_thumbnailPixels.resize(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool grey = (x / square + y / square) % 2 == 0;
            uint8_t* pixel = &m_thumbnailPixels[(static_cast<size_t>(y) * size + x) * 3];
            pixel[0] = pixel[1] = pixel[2] = grey ? kCheckerGrey : kCheckerWhite;
        }
    }
    m_texturePixels.assign(static_cast<size_t>(kDefaultTextureSize) * kDefaultTextureSize * 3, 0);
    ResampleNearest(m_thumbnailPixels.data(), 3, size, size, m_texturePixels.data(), 3, kDefaultTextureSize,
                    kDefaultTextureSize);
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
