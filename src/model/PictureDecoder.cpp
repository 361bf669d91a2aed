#include "model/PictureDecoder.h"

#include <IL/il.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <limits>
#include <new>

#include "platform/BoundedChild.h"

namespace {

SPictureDecodeLimits g_limits;
std::atomic<uint64_t> g_decodesStarted{0};

// Largest pixel buffer the editor accepts. DevIL's copy and the GL upload
// take 32-bit sizes, so a bigger image could not be handed on intact.
constexpr int64_t kMaxPixelBytes = std::numeric_limits<int32_t>::max();

// What the child sends ahead of the pixels, and after them.
struct SPictureHeader {
    uint32_t magic;
    int32_t width;
    int32_t height;
    int32_t bytesPerPixel;
};
constexpr uint32_t kHeaderMagic = 0x5A504943;
constexpr uint32_t kTrailerMagic = 0x454E4421;

// Exit codes of the child, for whoever reads a trace.
enum EChildExit { kDecoded = 0, kNotLoaded = 2, kTooLarge = 3, kNoMemory = kChildOutOfMemory, kCopyFailed = 5, kWriteFailed = 6 };

// The bytes per pixel kept for a loaded image: at least 3 (grey-scale
// becomes RGB). Images of wider channels (16-bit and float) are brought down
// to 8-bit RGB, or RGBA when they carry alpha.
int KeptBytesPerPixel(int reported, int format) {
    if (reported < 3) return 3;
    if (reported <= 4) return reported;
    const bool hasAlpha = format == IL_RGBA || format == IL_BGRA || format == IL_LUMINANCE_ALPHA;
    return hasAlpha ? 4 : 3;
}

// The child: DevIL decodes the file the way the editor always called it,
// and the result goes down the pipe; the result is the exit code.
int DecodeInChild(const std::string& path, int out) {
    ilInit();
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
    while (ilGetError() != IL_NO_ERROR) {
    }
    const ILuint image = ilGenImage();
    ilBindImage(image);
    if (ilLoadImage(path.c_str()) != IL_TRUE || ilGetError() != IL_NO_ERROR) return kNotLoaded;
    const int width = ilGetInteger(IL_IMAGE_WIDTH);
    const int height = ilGetInteger(IL_IMAGE_HEIGHT);
    const int bytesPerPixel = KeptBytesPerPixel(ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL), ilGetInteger(IL_IMAGE_FORMAT));
    size_t bytes = 0;
    if (!PictureBufferBytes(width, height, bytesPerPixel, bytes)) return kTooLarge;
    uint8_t* pixels = new (std::nothrow) uint8_t[bytes];
    if (pixels == nullptr) return kNoMemory;
    // The same numbers name the formats for DevIL and OpenGL.
    const ILenum format = bytesPerPixel == 4 ? IL_RGBA : IL_RGB;
    ilCopyPixels(0, 0, 0, static_cast<ILuint>(width), static_cast<ILuint>(height), 1, format, IL_UNSIGNED_BYTE, pixels);
    if (ilGetError() != IL_NO_ERROR) return kCopyFailed;
    const SPictureHeader header = {kHeaderMagic, width, height, bytesPerPixel};
    const bool sent = WriteAllBytes(out, &header, sizeof(header)) && WriteAllBytes(out, pixels, bytes) &&
                      WriteAllBytes(out, &kTrailerMagic, sizeof(kTrailerMagic));
    return sent ? kDecoded : kWriteFailed;
}

// Reads the child's answer into picture; false when it is not a whole,
// sound answer in time.
bool ReceivePicture(int fd, SDecodedPicture& picture, BoundedClock::time_point deadline) {
    SPictureHeader header{};
    if (!ReadAllBytes(fd, &header, sizeof(header), deadline) || header.magic != kHeaderMagic) return false;
    size_t bytes = 0;
    if ((header.bytesPerPixel != 3 && header.bytesPerPixel != 4) ||
        !PictureBufferBytes(header.width, header.height, header.bytesPerPixel, bytes))
        return false;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint32_t trailer = 0;
    if (!ReadAllBytes(fd, pixels.data(), bytes, deadline) || !ReadAllBytes(fd, &trailer, sizeof(trailer), deadline) ||
        trailer != kTrailerMagic)
        return false;
    picture.width = header.width;
    picture.height = header.height;
    picture.bytesPerPixel = header.bytesPerPixel;
    picture.pixels = std::move(pixels);
    return true;
}

bool StartsWith(const uint8_t* bytes, size_t size, const char* signature, size_t length, size_t offset = 0) {
    return size >= offset + length && std::memcmp(bytes + offset, signature, length) == 0;
}

// A TGA header that makes sense: colour-map type 0 or 1, a known image
// type, a size and a usual pixel depth.
bool LooksLikeTga(const uint8_t* b, size_t size) {
    if (size < 18) return false;
    const int mapType = b[1], imageType = b[2], depth = b[16];
    const int width = b[12] | (b[13] << 8), height = b[14] | (b[15] << 8);
    const bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                           imageType == 10 || imageType == 11;
    const bool usualDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return mapType <= 1 && knownType && usualDepth && width > 0 && height > 0;
}

}  // namespace

void SetPictureDecodeLimits(const SPictureDecodeLimits& limits) { g_limits = limits; }

uint64_t PictureDecodesStarted() { return g_decodesStarted.load(); }

SPictureDecodeLimits GetPictureDecodeLimits() { return g_limits; }

bool PictureBufferBytes(int64_t width, int64_t height, int64_t bytesPerPixel, size_t& bytes) {
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return false;
    if (width > kMaxPixelBytes || height > kMaxPixelBytes || bytesPerPixel > 16) return false;
    const int64_t total = width * height * bytesPerPixel;  // at most 2^31 * 2^31 * 16 / 2: no overflow
    if (total > kMaxPixelBytes) return false;
    bytes = static_cast<size_t>(total);
    return true;
}

bool DecodePictureFile(const std::string& path, SDecodedPicture& picture) {
    // A missing or unreadable file, or a folder, fails here: no child is
    // started for it (models often name textures that are not beside them).
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), R_OK) != 0) return false;
    const SPictureDecodeLimits limits = g_limits;
    ++g_decodesStarted;
    return RunBoundedChild({limits.seconds, limits.addressSpaceBytes},
                           [&path](int out) { return DecodeInChild(path, out); },
                           [&picture](int in, BoundedClock::time_point deadline) {
                               return ReceivePicture(in, picture, deadline);
                           })
        .received;
}

bool LooksLikePicture(const uint8_t* b, size_t size) {
    static const struct {
        const char* signature;
        size_t length;
        size_t offset;
    } kSignatures[] = {
        {"BM", 2, 0},                                  // bmp
        {"\xFF\xD8\xFF", 3, 0},                        // jpg, jpeg
        {"\x89PNG\r\n\x1A\n", 8, 0},                   // png
        {"GIF87a", 6, 0}, {"GIF89a", 6, 0},            // gif
        {"II*\0", 4, 0}, {"MM\0*", 4, 0},              // tif
        {"II\xBC", 3, 0},                              // hdp, wdp
        {"8BPS", 4, 0},                                // psd
        {"Paint Shop Pro Image File", 25, 0},          // psp
        {"DDS ", 4, 0},                                // dds
        {"VTF\0", 4, 0},                               // vtf
        {"\xC1\x83\x2A\x9E", 4, 0},                    // utx
        {"\xB1\x68\xDE\x3A", 4, 0},                    // dcx
        {"DICM", 4, 128},                              // dcm, dicom
        {"\x76\x2F\x31\x01", 4, 0},                    // exr
        {"SIMPLE  =", 9, 0},                           // fit, fits
        {"#?RADIANCE", 10, 0}, {"#?RGBE", 6, 0},       // hdr
        {"icns", 4, 0},                                // icns
        {"\0\0\1\0", 4, 0}, {"\0\0\2\0", 4, 0},        // ico, cur
        {"FORM", 4, 0},                                // iff, lbm
        {"IWi", 3, 0},                                 // iwi
        {"\0\0\0\x0CjP  ", 8, 0}, {"\xFF\x4F\xFF\x51", 4, 0},  // jp2
        {"Willy 7", 7, 0},                             // lif
        {"IDST", 4, 0},                                // mdl
        {"PCD_IPI", 7, 2048},                          // pcd
        {"\x53\x80\xF6\x34", 4, 0},                    // pic
        {"\x01\xDA", 2, 0},                            // sgi, bw, rgb, rgba
        {"\x00\x20\xAF\x30", 4, 0},                    // tpl
        {"/* XPM */", 9, 0},                           // xpm
    };
    for (const auto& s : kSignatures)
        if (StartsWith(b, size, s.signature, s.length, s.offset)) return true;
    // pbm, pgm, pnm, ppm: "P1" to "P6" and white space
    if (size >= 3 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6' && std::isspace(b[2])) return true;
    // pcx: manufacturer 10, a known version, run-length encoding 0 or 1
    if (size >= 128 && b[0] == 0x0A && b[1] <= 5 && b[2] <= 1) return true;
    return LooksLikeTga(b, size);
}
