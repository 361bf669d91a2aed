/*
 * Wraps a 1024 x 1024 RGB frame buffer in a packed 24-bit bitmap block and decodes such a block
 * back into top-down RGB pixels. Both functions return an empty vector for any size other than the
 * exact one. Building copies the buffer unchanged after the 40-byte header, so decoding reverses
 * the row order and swaps the outer bytes of each pixel.
 */
#include "uv/UVMapPicture.h"

#include <cstring>

namespace {
constexpr size_t kHeaderSize = 40;
constexpr size_t kRowBytes = kUVMapPictureSize * 3;
constexpr size_t kPixelBytes = kRowBytes * kUVMapPictureSize;

// Writes a little-endian value at byte offset at; the vector must already be large enough.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

uint32_t Get32(const std::vector<uint8_t>& in, size_t at) {
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24;
}
}  // namespace

std::vector<uint8_t> BuildUVMapBitmapBlock(const std::vector<uint8_t>& framePixels) {
    if (framePixels.size() != kPixelBytes) return {};
    // The zero fill leaves the header fields from byte 24 on at 0.
    std::vector<uint8_t> block(kHeaderSize + kPixelBytes, 0);
    Put32(block, 0, kHeaderSize);
    Put32(block, 4, kUVMapPictureSize);
    Put32(block, 8, kUVMapPictureSize);  // positive: bottom row first
    // Offset 12 holds the plane count and 14 the bit depth; offset 16 (0) means uncompressed, and
    // 20 holds the pixel byte count.
    Put16(block, 12, 1);
    Put16(block, 14, 24);
    Put32(block, 16, 0);
    Put32(block, 20, static_cast<uint32_t>(kPixelBytes));
    std::memcpy(block.data() + kHeaderSize, framePixels.data(), kPixelBytes);
    return block;
}

std::vector<uint8_t> DecodeUVMapBitmapBlock(const std::vector<uint8_t>& block) {
    if (block.size() != kHeaderSize + kPixelBytes || Get32(block, 0) != kHeaderSize ||
        Get32(block, 4) != kUVMapPictureSize || Get32(block, 8) != kUVMapPictureSize || block[14] != 24)
        return {};
    std::vector<uint8_t> picture(kPixelBytes);
    for (size_t row = 0; row < kUVMapPictureSize; ++row) {
        // Picture row 0 comes from the last stored row because stored rows run bottom-up; with
        // 3072-byte rows it starts at 40 + 1023 * 3072.
        const uint8_t* from = block.data() + kHeaderSize + (kUVMapPictureSize - 1 - row) * kRowBytes;
        uint8_t* to = picture.data() + row * kRowBytes;
        for (size_t x = 0; x < kUVMapPictureSize; ++x) {
            // A bitmap pixel is blue, green, red.
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    return picture;
}
