#pragma once
// Pictures and textured models that the GUI tests write for themselves.

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "document/ZelkDoc.h"
#include "model/Material.h"
#include "model/Triangle.h"

struct SBmpColour {
    uint8_t r, g, b;
};

// Writes an uncompressed 24-bit bitmap whose pixel (x, y), y counted from the
// bottom row, has the colour pixelAt(x, y).
inline void WriteBmp24(const std::string& path, int width, int height,
                       const std::function<SBmpColour(int x, int y)>& pixelAt) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t imageSize = static_cast<uint32_t>(rowBytes * height);
    std::vector<uint8_t> data(54 + imageSize, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) data[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    data[0] = 'B';
    data[1] = 'M';
    put32(2, static_cast<uint32_t>(data.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    data[26] = 1;
    data[28] = 24;
    put32(34, imageSize);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const SBmpColour c = pixelAt(x, y);
            const size_t at = 54 + static_cast<size_t>(y * rowBytes + x * 3);
            data[at] = c.b;
            data[at + 1] = c.g;
            data[at + 2] = c.r;
        }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A 64 x 64 bitmap of vertical stripes 8 pixels wide, red and blue in turn.
inline void WriteStripesBmp(const std::string& path) {
    WriteBmp24(path, 64, 64, [](int x, int) {
        return (x / 8) % 2 == 0 ? SBmpColour{255, 0, 0} : SBmpColour{0, 0, 255};
    });
}

// Gives the two triangles of a square (corners 0-1-2 and 0-2-3, as the
// document fixtures build it) a new material loaded from image, mapped once
// over the square. Returns false when the image does not load.
inline bool MapSquareWithTexture(CZelkDoc& doc, CGroup* square, const std::string& image) {
    auto* material = new CMaterial();
    material->SetName("Stripes");
    if (!material->LoadTexture(image)) {
        delete material;
        return false;
    }
    doc.materials.Add(material);
    square->material = material;
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 3; ++k) {
            square->triangles[t]->texCoords[k].u = uv[corners[t][k]][0];
            square->triangles[t]->texCoords[k].v = uv[corners[t][k]][1];
        }
    return true;
}
