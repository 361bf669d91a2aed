// The records of a vertex and a triangle in the native file, as their
// Serialize functions store them (little-endian, no padding), and their
// decoding: shared by the objects' own loading and by the open, which reads
// the records without making an object of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// x, y, z, the selection and, from schema 2 on, the bone index.
struct SVertexRecord {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool selected = false;
    int32_t boneIndex = -1;
};
constexpr size_t kVertexRecordSize = 17;
constexpr size_t kVertexRecordSizeNoBone = 13;  // schema 1

// kVertexRecordSize bytes, or kVertexRecordSizeNoBone without the bone index.
inline SVertexRecord DecodeVertexRecord(const uint8_t* bytes, bool withBone) {
    SVertexRecord record;
    std::memcpy(&record.x, bytes, sizeof(float));
    std::memcpy(&record.y, bytes + 4, sizeof(float));
    std::memcpy(&record.z, bytes + 8, sizeof(float));
    record.selected = bytes[12] != 0;
    if (withBone) std::memcpy(&record.boneIndex, bytes + 13, sizeof(int32_t));
    return record;
}

// Three corner indices, the selection, the smoothing group's index (-1 for
// none) and three texture coordinates (u, v).
struct STriangleRecord {
    int32_t corners[3] = {0, 0, 0};
    bool selected = false;
    int32_t smoothingGroup = -1;
    float texCoords[6] = {0, 0, 0, 0, 0, 0};
};
constexpr size_t kTriangleRecordSize = 41;

inline STriangleRecord DecodeTriangleRecord(const uint8_t* bytes) {
    STriangleRecord record;
    std::memcpy(record.corners, bytes, sizeof(record.corners));
    record.selected = bytes[12] != 0;
    std::memcpy(&record.smoothingGroup, bytes + 13, sizeof(int32_t));
    std::memcpy(record.texCoords, bytes + 17, sizeof(record.texCoords));
    return record;
}
