/*
 * Tests the image helpers: texture size rounding, nearest-neighbour resampling between packed
 * pixel buffers, and the check that a file on disk is an uncompressed 8-bit paletted BMP.
 * BmpHeader and WriteBmp write small 2 x 2 bitmaps into the test temp folder with one header field
 * changed or the file cut short. Each case of the paletted check therefore differs from a valid
 * file in exactly one way, and the test can tell which field or truncation the check rejects.
 */
#include "model/ImageUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace
{
// Header fields a case may override; the defaults describe a valid uncompressed 8-bit bitmap with
// a 40-byte info header, which the check accepts.
struct BmpHeader
{
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t infoSize = 40;
    uint16_t planes = 1;
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    size_t truncateTo = 0; // 0 keeps the whole file
};

// Appends the low size bytes of value, least significant first, as BMP stores its fields; with
// size 2 the upper half of value is dropped.
void PutLittle(std::vector<unsigned char>& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Writes a 2 x 2 bitmap with the given header fields (and a palette when it has 8 bits).
std::string WriteBmp(const std::string& name, const BmpHeader& h)
{
    // Only 8-bit bitmaps carry a palette here: 256 entries of 4 bytes each.
    const uint32_t paletteSize = h.bitCount == 8 ? 256 * 4 : 0;
    // Rows are padded to a multiple of 4 bytes: 2 pixels at 8 bits are 2 bytes, rounded to 4; at
    // 24 bits they are 6 bytes, rounded to 8.
    const uint32_t rowSize = ((2 * h.bitCount / 8) + 3) / 4 * 4;
    // The info header written below always holds 40 bytes of fields, whatever infoSize declares,
    // so only the declared size differs between the header cases.
    const uint32_t dataOffset = 14 + 40 + paletteSize;
    std::vector<unsigned char> bytes = {'B', 'M'};
    // File size field: the headers, palette and both rows.
    PutLittle(bytes, dataOffset + rowSize * 2, 4);
    PutLittle(bytes, h.reserved1, 2);
    PutLittle(bytes, h.reserved2, 2);
    PutLittle(bytes, dataOffset, 4);
    PutLittle(bytes, h.infoSize, 4);
    PutLittle(bytes, 2, 4);  // width
    PutLittle(bytes, 2, 4);  // height
    PutLittle(bytes, h.planes, 2);
    PutLittle(bytes, h.bitCount, 2);
    PutLittle(bytes, h.compression, 4);
    PutLittle(bytes, rowSize * 2, 4);
    PutLittle(bytes, 2835, 4);
    PutLittle(bytes, 2835, 4);
    // Colours-used count: the full palette for 8 bits, none otherwise.
    PutLittle(bytes, h.bitCount == 8 ? 256 : 0, 4);
    PutLittle(bytes, 0, 4);
    // The palette and pixel rows are left as zeros; only the headers matter to the check.
    bytes.resize(bytes.size() + paletteSize + rowSize * 2, 0);
    // Truncation comes after the headers are built, so their sizes and offsets still describe the
    // whole file.
    if (h.truncateTo != 0)
        bytes.resize(h.truncateTo);

    // The case name keeps the files apart; trunc replaces a file left by an earlier run.
    const std::string path = testing::TempDir() + "zelk_imageutil_" + name + ".bmp";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}
} // namespace

TEST(ImageUtilTest, RoundUpTextureSizeStopsAt2048)
{
    struct Case { int size, expected; };
    // Sizes round up to the next power of two, with 64 as the smallest result and 2048 as the
    // largest; 0 and negative sizes also give 64.
    const Case cases[] = {
        {1, 64}, {64, 64}, {65, 128}, {100, 128}, {300, 512}, {1000, 1024},
        {2047, 2048}, {2048, 2048}, {3000, 2048}, {5000, 2048}, {0, 64}, {-5, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundUpTextureSize(c.size), c.expected) << c.size;
}

TEST(ImageUtilTest, ResampleNearestShrinksAndEnlarges)
{
    // 4 x 4 one-byte pixels numbered row * 10 + column.
    std::vector<unsigned char> source;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            source.push_back(static_cast<unsigned char>(row * 10 + column));
    std::vector<unsigned char> shrunk(4, 0xEE);
    // Halving picks every second source pixel: destination pixel (1, 1) reads source row 2, column
    // 2, value 22. The 0xEE fill shows every destination byte is written.
    ResampleNearest(source.data(), 1, 4, 4, shrunk.data(), 1, 2, 2);
    EXPECT_EQ(shrunk, (std::vector<unsigned char>{0, 2, 20, 22}));

    // 2 x 2 RGB source enlarged to 4 x 4, copying all three bytes.
    const std::vector<unsigned char> small = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    std::vector<unsigned char> large(4 * 4 * 3);
    // Each source pixel becomes a 2 x 2 block of the 4 x 4 result.
    ResampleNearest(small.data(), 3, 2, 2, large.data(), 3, 4, 4);
    const int expectedPixel[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    for (int i = 0; i < 16; ++i)
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(large[i * 3 + b], expectedPixel[i]) << "pixel " << i;
}

TEST(ImageUtilTest, ResampleNearestCopiesFewerBytesThanThePixelHolds)
{
    // RGBA source, only RGB copied: the destination is packed at three bytes per pixel.
    const std::vector<unsigned char> rgba = {10, 11, 12, 255, 20, 21, 22, 255};
    std::vector<unsigned char> rgb(6);
    // The source advances 4 bytes per pixel and the destination 3, so each alpha byte is skipped.
    ResampleNearest(rgba.data(), 4, 2, 1, rgb.data(), 3, 2, 1);
    EXPECT_EQ(rgb, (std::vector<unsigned char>{10, 11, 12, 20, 21, 22}));
}

TEST(ImageUtilTest, ResampleNearestStaysInsideTheSource)
{
    // Large enlargements accumulate rounding in the float position: stepping 5 / 30000 thirty
    // thousand times creeps past the fifth pixel. The byte behind the row must never be read.
    std::vector<unsigned char> source(5, 7);
    // The 99 sits just past the 5-pixel row, so any read beyond the row would show up as 99 in the
    // destination.
    source.push_back(99);
    std::vector<unsigned char> destination(30000, 0);
    ResampleNearest(source.data(), 1, 5, 1, destination.data(), 1, 30000, 1);
    for (unsigned char value : destination)
        ASSERT_EQ(value, 7);

    std::vector<unsigned char> untouched(4, 9);
    // With a zero-size source the destination must keep its 9s, so nothing is read or written.
    ResampleNearest(source.data(), 1, 0, 0, untouched.data(), 1, 2, 2);
    EXPECT_EQ(untouched, std::vector<unsigned char>(4, 9));
}

TEST(ImageUtilTest, PalettedBmpCheckReadsBothHeaders)
{
    struct Case { const char* name; BmpHeader header; bool expected; };
    // headers_only, cut at 54 bytes, still passes, so the check reads only the two headers;
    // short_info_header stops one byte short of them and fails.
    const Case cases[] = {
        {"paletted", {}, true},
        {"truecolour", {.bitCount = 24}, false},
        {"rle8", {.compression = 1}, false},
        {"two_planes", {.planes = 2}, false},
        {"core_header", {.infoSize = 12}, false},
        {"v5_header", {.infoSize = 124}, false},
        {"reserved1", {.reserved1 = 1}, false},
        {"reserved2", {.reserved2 = 0x100}, false},
        {"short_file_header", {.truncateTo = 10}, false},
        {"short_info_header", {.truncateTo = 14 + 39}, false},
        {"headers_only", {.truncateTo = 14 + 40}, true},
    };
    for (const Case& c : cases)
    {
        const std::string path = WriteBmp(c.name, c.header);
        EXPECT_EQ(IsPaletted8BitBmp(path), c.expected) << c.name;
        // Each case's file is removed before the next one is written.
        std::remove(path.c_str());
    }
    // A file that does not exist gives false.
    EXPECT_FALSE(IsPaletted8BitBmp(testing::TempDir() + "zelk_imageutil_missing.bmp"));
}
