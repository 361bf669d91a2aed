#pragma once
// Decoding picture files with DevIL without letting a hostile file take the
// editor down. DevIL crashes, frees twice, loops or allocates gigabytes on
// small malformed files, so every decode runs in a child process with a time
// limit and an address-space limit and hands the pixels back through a pipe;
// a crash, a hang or a file over the limits is simply a picture that did not
// load. The pixels are those DevIL gives the editor directly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SDecodedPicture {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;        // 3 (RGB) or 4 (RGBA), 8 bits a channel
    std::vector<uint8_t> pixels;  // rows from the bottom up (lower-left origin)
};

struct SPictureDecodeLimits {
    double seconds = 10.0;                      // wall-clock time of one decode
    uint64_t addressSpaceBytes = 3ull << 30;    // memory the decoder may map on top of what it has
};

// The limits of every later decode (tests shorten them).
void SetPictureDecodeLimits(const SPictureDecodeLimits& limits);
SPictureDecodeLimits GetPictureDecodeLimits();

// Decodes the picture file; false (picture untouched) when DevIL cannot read
// it, when the decoder crashes, runs past the time limit or needs more memory
// than allowed, or when the picture has more pixels than the editor holds
// (2^31 bytes).
bool DecodePictureFile(const std::string& path, SDecodedPicture& picture);

// How many decodes DecodePictureFile has started (a decoder child each).
uint64_t PictureDecodesStarted();

// Whether the leading bytes of a file match the signature of a format of the
// "Picture files" list, so the file may be probed as a picture at all. Formats
// without a signature (TGA is checked for a plausible header) are not probed.
bool LooksLikePicture(const uint8_t* bytes, size_t size);

// Decodes width x height x bytesPerPixel sizes as the editor does: false when
// a side is not positive or the buffer would exceed 2^31 - 1 bytes.
bool PictureBufferBytes(int64_t width, int64_t height, int64_t bytesPerPixel, size_t& bytes);
