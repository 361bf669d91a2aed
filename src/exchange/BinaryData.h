#pragma once
// Little-endian binary fields for the exchange formats (MS3D, the Pelmar
// game files): written field by field into memory, read field by field from
// memory with every read checked against the bytes left.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CBinaryWriter {
public:
    void U8(uint8_t value) { m_bytes.push_back(value); }
    void I8(int8_t value) { U8(static_cast<uint8_t>(value)); }
    void U16(uint16_t value);
    void I32(int32_t value);
    void F32(float value);
    // The text's bytes, cut or zero-padded to exactly size bytes.
    void FixedText(const std::string& text, size_t size);
    // An int32 length, then the text's bytes without terminator.
    void LengthText(const std::string& text);
    void Bytes(const void* data, size_t size);
    // Room for size more bytes, so large files are not moved while they grow.
    void Reserve(size_t size) { m_bytes.reserve(m_bytes.size() + size); }

    const std::vector<uint8_t>& Data() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

inline uint16_t LoadU16(const uint8_t* p);
inline uint32_t LoadU32(const uint8_t* p);
inline float LoadF32(const uint8_t* p);

// Reads from bytes that must outlive the reader; a read past the end throws
// CExchangeError.
class CBinaryReader {
public:
    CBinaryReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // The fields are read inline: a file of many small records reads
    // millions of them.
    uint8_t U8() { return *Take(1); }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16();
    int32_t I32();
    float F32();
    // The next count records of size bytes each, checked against the bytes
    // left once; the records are then decoded with the Load functions below.
    const uint8_t* Records(size_t count, size_t size) {
        if (size != 0 && count > Left() / size) ThrowEnded();
        return Take(count * size);
    }
    // size bytes as text up to the first zero byte.
    std::string FixedText(size_t size);
    void Skip(size_t size);
    size_t Left() const { return m_size - m_position; }

private:
    const uint8_t* Take(size_t size) {
        if (size > Left()) ThrowEnded();
        const uint8_t* start = m_data + m_position;
        m_position += size;
        return start;
    }
    [[noreturn]] static void ThrowEnded();

    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// Little-endian fields at p, for records taken with CBinaryReader::Records.
inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline float LoadF32(const uint8_t* p) {
    const uint32_t bits = LoadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

inline uint16_t CBinaryReader::U16() { return LoadU16(Take(2)); }
inline int32_t CBinaryReader::I32() { return static_cast<int32_t>(LoadU32(Take(4))); }
inline float CBinaryReader::F32() { return LoadF32(Take(4)); }

