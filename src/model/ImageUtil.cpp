#include "model/ImageUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/FileBytes.h"

namespace
{
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

uint16_t ReadLittle16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t ReadLittle32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Whole-pixel index of an accumulated sampling position, kept inside [0, limit - 1] since the
// float sum can creep past the last pixel on large enlargements.
int SampleIndex(float position, int limit)
{
    const int index = static_cast<int>(std::floor(position));
    return std::clamp(index, 0, limit - 1);
}
} // namespace

int RoundUpTextureSize(int size)
{
    int texture = 64;
    while (texture < size && texture < 2048)
        texture *= 2;
    return texture;
}

void ResampleNearest(const unsigned char* source, int sourceBytesPerPixel, int sourceWidth, int sourceHeight,
                     unsigned char* destination, int bytesCopied, int destinationWidth, int destinationHeight)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return;
    const float rowStep = static_cast<float>(sourceHeight) / static_cast<float>(destinationHeight);
    const float columnStep = static_cast<float>(sourceWidth) / static_cast<float>(destinationWidth);
    // The source offset of every destination column, summed step by step as
    // the rows are, so each row is a plain gather.
    std::vector<size_t> columnOffsets(static_cast<size_t>(destinationWidth));
    float column = 0.0f;
    for (int x = 0; x < destinationWidth; ++x) {
        columnOffsets[static_cast<size_t>(x)] =
            static_cast<size_t>(sourceBytesPerPixel) * static_cast<size_t>(SampleIndex(column, sourceWidth));
        column += columnStep;
    }
    const size_t count = static_cast<size_t>(bytesCopied);
    float row = 0.0f;
    for (int y = 0; y < destinationHeight; ++y)
    {
        const unsigned char* sourceRow = source + static_cast<size_t>(sourceBytesPerPixel) *
                                                      static_cast<size_t>(SampleIndex(row, sourceHeight)) * sourceWidth;
        for (const size_t offset : columnOffsets) {
            const unsigned char* pixel = sourceRow + offset;
            for (size_t k = 0; k < count; ++k) destination[k] = pixel[k];
            destination += count;
        }
        row += rowStep;
    }
}

bool IsPaletted8BitBmp(const std::string& path)
{
    // Only the two headers are read, through the non-blocking open of the
    // regular-file reads: a FIFO or a device named as the texture is refused
    // instead of waited for.
    std::vector<uint8_t> head;
    if (!ReadFileHead(path, kFileHeaderSize + kInfoHeaderSize, head) ||
        head.size() < static_cast<size_t>(kFileHeaderSize))
        return false;
    const unsigned char* fileHeader = head.data();
    if (ReadLittle16(fileHeader + 6) != 0 || ReadLittle16(fileHeader + 8) != 0)
        return false;

    if (head.size() < static_cast<size_t>(kFileHeaderSize + kInfoHeaderSize))
        return false;
    const unsigned char* infoHeader = head.data() + kFileHeaderSize;
    const uint32_t headerSize = ReadLittle32(infoHeader);
    const uint16_t planes = ReadLittle16(infoHeader + 12);
    const uint16_t bitCount = ReadLittle16(infoHeader + 14);
    const uint32_t compression = ReadLittle32(infoHeader + 16);
    return headerSize == kInfoHeaderSize && planes == 1 && bitCount == 8 && compression == 0;
}
