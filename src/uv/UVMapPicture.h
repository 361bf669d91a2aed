#pragma once
// The UV map as a 1024 x 1024 picture on the clipboard: the packed 24-bit
// device-independent bitmap block the picture is stored as (a 40-byte
// header, then the frame buffer's rows bottom-up with their bytes as read,
// red, green, blue), and the pixels a bitmap reader decodes from it, which
// sees each pixel's bytes as blue, green, red.

#include <cstdint>
#include <vector>

constexpr int kUVMapPictureSize = 1024;

// The block of a frame buffer read as RGB bytes, bottom row first; empty
// when pixels is not 1024 x 1024 x 3 bytes.
std::vector<uint8_t> BuildUVMapBitmapBlock(const std::vector<uint8_t>& framePixels);

// The picture a bitmap reader makes of such a block: RGB bytes, top row
// first. Empty when the block is not one of a 1024 x 1024 24-bit bitmap.
std::vector<uint8_t> DecodeUVMapBitmapBlock(const std::vector<uint8_t>& block);
