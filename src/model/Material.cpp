/*
 * Gives each material a picture: thumbnail pixels, texture pixels and one texture name per
 * viewport pane. LoadTexture gets a picture through PictureOfFile, which hands out the one a
 * material already holds for the same file, and otherwise decodes the file with ReadImage and
 * uploads the result. A process-wide map of weak pointers, keyed by file identity and guarded by a
 * mutex, lets materials share a picture without keeping it alive. The pane textures are released
 * when the last holder lets go. CreateDefaultTexture and CreateAxisLabelTexture build pictures
 * that never enter the map: a cached checkerboard and an axis-label image.
 */
#include "model/Material.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <map>
#include <new>
#include <tuple>

#include <sys/stat.h>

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

// The byte count PictureBufferBytes works out is thrown away; only whether it accepts the sizes is
// returned.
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

// Viewports 0 to 2 get their own pane; any other index, -1 or 7 for example, uses the last pane.
int CMaterial::PaneForViewport(int viewportIndex)
{
    return viewportIndex >= 0 && viewportIndex <= 2 ? viewportIndex : kViewportPaneCount - 1;
}

void CMaterial::BindTexture(int viewportIndex) const
{
    GetTextureUploader().BindTexture(GetTextureNames()[static_cast<size_t>(PaneForViewport(viewportIndex))]);
}

CMaterial::~CMaterial() = default;

CMaterial::SPicture::~SPicture()
{
    // Only a name set that differs from a default-constructed one is released, so a picture that
    // never uploaded releases nothing.
    if (textureNames != PaneTextureNames{}) GetTextureUploader().ReleasePaneTextures(textureNames);
}

const std::vector<uint8_t>& CMaterial::GetThumbnailPixels() const
{
    // A static empty vector lets the getter return a reference even when no picture is held.
    static const std::vector<uint8_t> none;
    return m_picture ? m_picture->thumbnailPixels : none;
}

const std::vector<uint8_t>& CMaterial::GetTexturePixels() const
{
    static const std::vector<uint8_t> none;
    return m_picture ? m_picture->texturePixels : none;
}

const PaneTextureNames& CMaterial::GetTextureNames() const
{
    static const PaneTextureNames none{};
    return m_picture ? m_picture->textureNames : none;
}

void CMaterial::FreeTexture()
{
    // Other materials loading the same file may share this picture, so its textures go only when
    // the last holder drops it.
    m_picture.reset();
}

namespace {

// A picture file as the file system knows it: the same key for every
// spelling of its path and every link to it, another one once the file is
// written again.
struct SPictureFileKey {
    dev_t device;
    ino_t inode;
    // Size and the change times are part of the key, so a file rewritten in place under the same
    // inode gets a new key.
    off_t size;
    int64_t modified, modifiedNanoseconds, changed, changedNanoseconds;
    bool operator<(const SPictureFileKey& o) const
    {
        return std::tie(device, inode, size, modified, modifiedNanoseconds, changed, changedNanoseconds) <
               std::tie(o.device, o.inode, o.size, o.modified, o.modifiedNanoseconds, o.changed,
                        o.changedNanoseconds);
    }
    // Equality comes from the ordering, so it matches the map's own idea of equal keys.
    bool operator==(const SPictureFileKey& o) const { return !(*this < o) && !(o < *this); }
};

bool PictureFileKey(const std::string& path, SPictureFileKey& key)
{
    struct stat info {};
    // stat follows links; a path that is not a regular file gets no key, so its picture is decoded
    // every time and never shared.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    key = {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ctim.tv_sec,
           info.st_ctim.tv_nsec};
    return true;
}

// The pictures materials hold, by file; an entry lives as long as a
// material holds its picture.
std::map<SPictureFileKey, std::weak_ptr<const CMaterial::SPicture>>& HeldPictures()
{
    static std::map<SPictureFileKey, std::weak_ptr<const CMaterial::SPicture>> pictures;
    return pictures;
}

std::mutex g_heldPicturesLock;

}  // namespace

std::shared_ptr<const CMaterial::SPicture> CMaterial::PictureOfFile(const std::string& path)
{
    SPictureFileKey key{};
    const bool known = PictureFileKey(path, key);
    if (known) {
        std::lock_guard<std::mutex> lock(g_heldPicturesLock);
        auto held = HeldPictures().find(key);
        if (held != HeldPictures().end()) {
            // An expired entry locks to null and the file is decoded again, as if no entry
            // existed.
            if (std::shared_ptr<const SPicture> picture = held->second.lock()) return picture;
        }
    }
    // The lock is not held while decoding, so two threads can decode the same file; the later
    // one's picture replaces the entry.
    std::shared_ptr<SPicture> picture = ReadImage(path);
    if (!picture) return nullptr;
    picture->textureNames = GetTextureUploader().CreatePaneTextures(
        picture->texturePixels.data(), picture->textureWidth, picture->textureHeight, picture->bytesPerPixel,
        TextureKind::Image);
    // Kept for later materials only when the file did not change while it
    // was decoded.
    SPictureFileKey after{};
    if (known && PictureFileKey(path, after) && after == key) {
        std::lock_guard<std::mutex> lock(g_heldPicturesLock);
        auto& pictures = HeldPictures();
        // Expired entries are pruned on each insertion, so the map only holds entries for files
        // some material still holds.
        for (auto it = pictures.begin(); it != pictures.end();) it = it->second.expired() ? pictures.erase(it) : ++it;
        pictures[key] = picture;
    }
    return picture;
}

bool CMaterial::LoadTexture(const std::string& path)
{
    FreeTexture();
    // The old picture is freed first: when this material held the only reference, reloading the
    // same file decodes it again.
    m_picture = PictureOfFile(path);
    const bool result = m_picture != nullptr;
    if (result) {
        m_imageWidth = m_picture->imageWidth;
        m_imageHeight = m_picture->imageHeight;
        m_textureWidth = m_picture->textureWidth;
        m_textureHeight = m_picture->textureHeight;
        m_bytesPerPixel = m_picture->bytesPerPixel;
    }
    // The path is kept even on failure, so ReloadTexture tries it again; the sizes keep their
    // earlier values.
    m_texturePath = path;
    m_loaded = result;
    return result;
}

std::unique_ptr<CMaterial::SPicture> CMaterial::ReadImage(const std::string& path)
{
    // DevIL runs in a child process: a hostile file cannot take the editor down.
    SDecodedPicture decoded;
    if (!DecodePictureFile(path, decoded)) return nullptr;
    const int width = decoded.width, height = decoded.height, bytesPerPixel = decoded.bytesPerPixel;
    std::vector<uint8_t>& pixels = decoded.pixels;
    auto picture = std::make_unique<SPicture>();

    const int thumbnail = GetThumbnailSize();
    // The thumbnail is always 3 bytes per pixel, because ResampleNearest copies only the first 3
    // bytes of each source pixel; a fourth byte is dropped.
    picture->thumbnailPixels.assign(static_cast<size_t>(thumbnail) * thumbnail * 3, 0);
    ResampleNearest(pixels.data(), bytesPerPixel, width, height, picture->thumbnailPixels.data(), 3, thumbnail,
                    thumbnail);

    // For example, a 300 by 100 image gets a 512 by 128 texture, and a width of 3000 is scaled
    // down to 2048.
    const int textureWidth = RoundUpTextureSize(width);
    const int textureHeight = RoundUpTextureSize(height);
    if (textureWidth != width || textureHeight != height) {
        picture->texturePixels.assign(static_cast<size_t>(textureWidth) * textureHeight * bytesPerPixel, 0);
        ResampleNearest(pixels.data(), bytesPerPixel, width, height, picture->texturePixels.data(), bytesPerPixel,
                        textureWidth, textureHeight);
    } else {
        // When both sides already fit a texture size from 64 to 2048, the decoded buffer is moved
        // in without copying.
        picture->texturePixels = std::move(pixels);
    }
    picture->imageWidth = width;
    picture->imageHeight = height;
    picture->textureWidth = textureWidth;
    picture->textureHeight = textureHeight;
    picture->bytesPerPixel = bytesPerPixel;
    return picture;
}

bool CMaterial::ReloadTexture()
{
    // The path is copied because LoadTexture takes it by reference and assigns it to the very
    // member it would otherwise alias.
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
    auto picture = std::make_shared<SPicture>();
    {
        std::lock_guard<std::mutex> lock(cacheLock);
        // The cache is rebuilt when a change of DPI alters the thumbnail size or the square size;
        // otherwise it is reused.
        if (cache.size != size || cache.square != square) {
            cache.thumbnail.resize(static_cast<size_t>(size) * size * 3);
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    // With squares of 4, pixel (5, 0) gives 1 + 0, which is odd, so it is white;
                    // the top-left square is grey.
                    const bool grey = (x / square + y / square) % 2 == 0;
                    uint8_t* pixel = &cache.thumbnail[(static_cast<size_t>(y) * size + x) * 3];
                    pixel[0] = pixel[1] = pixel[2] = grey ? kCheckerGrey : kCheckerWhite;
                }
            }
            cache.texture.assign(static_cast<size_t>(kDefaultTextureSize) * kDefaultTextureSize * 3, 0);
            // The texture is the thumbnail enlarged to 256 by 256; a 128-pixel thumbnail turns
            // each of its pixels into a 2 by 2 block.
            ResampleNearest(cache.thumbnail.data(), 3, size, size, cache.texture.data(), 3, kDefaultTextureSize,
                            kDefaultTextureSize);
            cache.size = size;
            cache.square = square;
        }
        // The copies are made under the lock, so another thread rebuilding for another size cannot
        // change them mid-copy.
        picture->thumbnailPixels = cache.thumbnail;
        picture->texturePixels = cache.texture;
    }
    picture->textureNames = GetTextureUploader().CreatePaneTextures(
        picture->texturePixels.data(), kDefaultTextureSize, kDefaultTextureSize, 3, TextureKind::Checkerboard);
    // The image sizes are carried over from the material, so its recorded image dimensions survive
    // the switch to the checkerboard.
    picture->imageWidth = m_imageWidth;
    picture->imageHeight = m_imageHeight;
    picture->textureWidth = picture->textureHeight = kDefaultTextureSize;
    m_picture = std::move(picture);
    m_textureWidth = m_textureHeight = kDefaultTextureSize;
    m_bytesPerPixel = 3;
    m_loaded = true;
}

void CMaterial::CreateAxisLabelTexture()
{
    // Only the pane textures change: the sizes and the loaded state stay.
    FreeTexture();
    const std::vector<uint8_t> pixels = BuildAxisLabelPicture();
    auto picture = std::make_shared<SPicture>();
    // The axis-label picture is uploaded with 4 bytes per pixel.
    picture->textureNames = GetTextureUploader().CreatePaneTextures(pixels.data(), kAxisLabelWidth, kAxisLabelHeight,
                                                                    4, TextureKind::AxisLabel);
    // This picture holds no thumbnail or texture pixels, so both pixel getters return empty
    // vectors while it is held.
    m_picture = std::move(picture);
}
