#pragma once

#include <string>

// Image helpers for loading textures and for exporting to engines that want 8-bit paletted bitmaps.

// The smallest of 64, 128, 256, 512, 1024, 2048 not below the size; 2048 and more give 2048.
int RoundUpTextureSize(int size);

// Fills the destination by nearest-neighbour sampling of the source, copying bytesCopied bytes
// per destination pixel. Sampling positions stay inside the source; an empty source or
// destination leaves the destination untouched.
void ResampleNearest(const unsigned char* source, int sourceBytesPerPixel, int sourceWidth, int sourceHeight,
                     unsigned char* destination, int bytesCopied, int destinationWidth, int destinationHeight);

// True when the file is a Windows bitmap with 8 bits per pixel, one plane and no compression.
// The two-letter signature is not examined. A path that names no regular file
// (a FIFO, a device, a folder) gives false without waiting on it.
bool IsPaletted8BitBmp(const std::string& path);
