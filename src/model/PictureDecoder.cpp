#include "model/PictureDecoder.h"

#include <IL/il.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/ExpendableChild.h"

namespace {

SPictureDecodeLimits g_limits;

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
enum EChildExit { kDecoded = 0, kNotLoaded = 2, kTooLarge = 3, kNoMemory = 4, kCopyFailed = 5, kWriteFailed = 6 };

// The bytes per pixel kept for a loaded image: at least 3 (grey-scale
// becomes RGB). Images of wider channels (16-bit and float) are brought down
// to 8-bit RGB, or RGBA when they carry alpha.
int KeptBytesPerPixel(int reported, int format) {
    if (reported < 3) return 3;
    if (reported <= 4) return reported;
    const bool hasAlpha = format == IL_RGBA || format == IL_BGRA || format == IL_LUMINANCE_ALPHA;
    return hasAlpha ? 4 : 3;
}

// The address space the process has mapped now, in bytes (0 when unknown).
uint64_t MappedBytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128] = {};
    const ssize_t got = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    if (got <= 0) return 0;
    return std::strtoull(text, nullptr, 10) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Bounds the child: CPU time a little over the wall-clock
// limit, and the address space it has plus the allowed amount (relative, so
// a process that reserved a lot up front, as a sanitizer does, still works).
void LimitChild(const SPictureDecodeLimits& limits) {
    const rlim_t cpu = static_cast<rlim_t>(std::ceil(limits.seconds)) + 1;
    const struct rlimit cpuLimit = {cpu, cpu + 1};
    ::setrlimit(RLIMIT_CPU, &cpuLimit);
    const uint64_t mapped = MappedBytes();
    if (mapped > 0) {
        const struct rlimit space = {mapped + limits.addressSpaceBytes, mapped + limits.addressSpaceBytes};
        ::setrlimit(RLIMIT_AS, &space);
    }
}

// The child: DevIL decodes the file the way the editor always called it,
// and the result goes down the pipe. Never returns.
[[noreturn]] void DecodeInChild(const std::string& path, int out, const SPictureDecodeLimits& limits) {
    LimitChild(limits);
    ilInit();
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
    while (ilGetError() != IL_NO_ERROR) {
    }
    const ILuint image = ilGenImage();
    ilBindImage(image);
    if (ilLoadImage(path.c_str()) != IL_TRUE || ilGetError() != IL_NO_ERROR) ::_exit(kNotLoaded);
    const int width = ilGetInteger(IL_IMAGE_WIDTH);
    const int height = ilGetInteger(IL_IMAGE_HEIGHT);
    const int bytesPerPixel = KeptBytesPerPixel(ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL), ilGetInteger(IL_IMAGE_FORMAT));
    size_t bytes = 0;
    if (!PictureBufferBytes(width, height, bytesPerPixel, bytes)) ::_exit(kTooLarge);
    uint8_t* pixels = new (std::nothrow) uint8_t[bytes];
    if (pixels == nullptr) ::_exit(kNoMemory);
    // The same numbers name the formats for DevIL and OpenGL.
    const ILenum format = bytesPerPixel == 4 ? IL_RGBA : IL_RGB;
    ilCopyPixels(0, 0, 0, static_cast<ILuint>(width), static_cast<ILuint>(height), 1, format, IL_UNSIGNED_BYTE, pixels);
    if (ilGetError() != IL_NO_ERROR) ::_exit(kCopyFailed);
    const SPictureHeader header = {kHeaderMagic, width, height, bytesPerPixel};
    const bool sent = WriteFull(out, &header, sizeof(header)) && WriteFull(out, pixels, bytes) &&
                      WriteFull(out, &kTrailerMagic, sizeof(kTrailerMagic));
    ::_exit(sent ? kDecoded : kWriteFailed);
}

using Clock = std::chrono::steady_clock;

// Reads the child's answer into picture; false when it is not a whole,
// sound answer in time.
bool ReceivePicture(int fd, SDecodedPicture& picture, Clock::time_point deadline) {
    SPictureHeader header{};
    if (!ReadFullBefore(fd, &header, sizeof(header), deadline) || header.magic != kHeaderMagic) return false;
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
    if (!ReadFullBefore(fd, pixels.data(), bytes, deadline) || !ReadFullBefore(fd, &trailer, sizeof(trailer), deadline) ||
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
    int in = -1;
    const pid_t child = StartExpendableChild([&](int out) { DecodeInChild(path, out, limits); }, in);
    if (child < 0) return false;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(limits.seconds));
    const bool received = ReceivePicture(in, picture, deadline);
    // A child that sent everything is ending by itself; any other is stopped.
    EndExpendableChild(child, in, !received);
    return received;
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
