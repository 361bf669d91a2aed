#pragma once
// Small hostile picture files made in the tests: each once took DevIL down
// (a crash, a loop, gigabytes of memory) when the editor decoded it in
// its own process.
#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

struct SPicture {
    const char* name;  // file name; DevIL picks its reader by the extension
    std::vector<uint8_t> bytes;
};

inline void PutLE32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

inline std::vector<uint8_t> FromBase64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::vector<uint8_t> out;
    int bits = 0, buffer = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) continue;
        buffer = (buffer << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

// A DDS header declaring a huge surface, no pixel data.
inline std::vector<uint8_t> HugeDds() {
    std::vector<uint8_t> b(128, 0);
    b[0] = 'D', b[1] = 'D', b[2] = 'S', b[3] = ' ';
    PutLE32(b, 4, 124);          // header size
    PutLE32(b, 8, 0x0002100F);   // caps, height, width, pitch, pixel format, linear size
    PutLE32(b, 12, 0x7FFFFFF0);  // height
    PutLE32(b, 16, 0x7FFFFFF0);  // width
    PutLE32(b, 76, 32);          // pixel format size
    PutLE32(b, 80, 0x41);        // RGB with alpha
    PutLE32(b, 88, 32);          // bits per pixel
    PutLE32(b, 92, 0x00FF0000), PutLE32(b, 96, 0x0000FF00), PutLE32(b, 100, 0x000000FF);
    PutLE32(b, 104, 0xFF000000);
    PutLE32(b, 108, 0x1000);     // caps: texture
    return b;
}

// A BMP declaring 60000 x 60000 pixels of 24 bits, and no pixels.
inline std::vector<uint8_t> HugeBmp() {
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B', b[1] = 'M';
    PutLE32(b, 2, 54);
    PutLE32(b, 10, 54);
    PutLE32(b, 14, 40);
    PutLE32(b, 18, 60000);
    PutLE32(b, 22, 60000);
    b[26] = 1;
    b[28] = 24;
    return b;
}

// A PPM whose header promises 4000 x 4000 pixels and whose data stops at once:
// the decoder allocates, then fails.
inline std::vector<uint8_t> TruncatedPpm() {
    const std::string text = "P6\n4000 4000\n255\n";
    std::vector<uint8_t> b(text.begin(), text.end());
    b.insert(b.end(), 30, 0x7F);
    return b;
}

// Every hostile picture of the table.
inline std::vector<SPicture> All() {
    return {
        // The 144-byte DDS that ended the editor.
        {"crash.dds", FromBase64("RERTIHwAAAAHEAoAAwAAAAUAAAEQAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
                                 "AAAAAAAAAAAAACAAAAAEAAAARFhUMQAAAAAAAAAAAAAAAAAAAAAAAAAAABAAAAAAAAAAAADEf+QJLoB4ncKAGGKs"
                                 "f6DF/7NT7BlV/wAA")},
        {"huge.dds", HugeDds()},
        // An ICNS element of length 0: the reader loops for ever on it.
        {"loop.icns", FromBase64("aWNucwAAABBhYmNkAAAAAA==")},
        {"empty.wal", {}},
        {"truncated.ppm", TruncatedPpm()},
        {"huge.bmp", HugeBmp()},
    };
}

}  // namespace hostile
