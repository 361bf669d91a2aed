/*
 * Multi-byte fields are written low byte first through U8, and reads draw their bytes through
 * Take, which throws CExchangeError once fewer bytes are left than asked for.
 */
#include "exchange/BinaryData.h"

#include <cstring>

#include "exchange/ExchangeFrame.h"

void CBinaryWriter::U16(uint16_t value) {
    U8(static_cast<uint8_t>(value & 0xFF));
    U8(static_cast<uint8_t>(value >> 8));
}

void CBinaryWriter::I32(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    // Shifts of 0, 8, 16 and 24 put the low byte first: -2 is written as FE FF FF FF.
    for (int shift = 0; shift < 32; shift += 8) U8(static_cast<uint8_t>((bits >> shift) & 0xFF));
}

void CBinaryWriter::F32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // The float's bit pattern goes out unchanged as four bytes, which LoadF32 turns back into the
    // same bits.
    I32(static_cast<int32_t>(bits));
}

void CBinaryWriter::FixedText(const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i) U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void CBinaryWriter::LengthText(const std::string& text) {
    I32(static_cast<int32_t>(text.size()));
    Bytes(text.data(), text.size());
}

void CBinaryWriter::Bytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

void CBinaryReader::ThrowEnded() { throw CExchangeError("binary data ends early"); }

std::string CBinaryReader::FixedText(size_t size) {
    const uint8_t* b = Take(size);
    // The text stops at the first zero byte, but all size bytes are consumed either way.
    size_t length = 0;
    while (length < size && b[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(b), length);
}

void CBinaryReader::Skip(size_t size) { Take(size); }
