#pragma once
// Builds archive bytes by hand for tests that check the exact encoding or
// feed the reader streams the writer never produces.

#include <cstdint>
#include <string_view>
#include <vector>

struct ArchiveBytes {
    std::vector<uint8_t> v;

    ArchiveBytes& u8(uint8_t b) { v.push_back(b); return *this; }
    ArchiveBytes& u16(uint16_t w) { return u8(static_cast<uint8_t>(w)).u8(static_cast<uint8_t>(w >> 8)); }
    ArchiveBytes& u32(uint32_t d) { return u16(static_cast<uint16_t>(d)).u16(static_cast<uint16_t>(d >> 16)); }
    ArchiveBytes& i32(int32_t x) { return u32(static_cast<uint32_t>(x)); }
    ArchiveBytes& text(std::string_view s) {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    ArchiveBytes& repeat(uint8_t b, size_t n) { v.insert(v.end(), n, b); return *this; }
    // The declaration of a class seen for the first time: 0xFFFF, schema, name.
    ArchiveBytes& newClass(uint16_t schema, std::string_view name) {
        return u16(0xFFFF).u16(schema).u16(static_cast<uint16_t>(name.size())).text(name);
    }
    ArchiveBytes& append(const std::vector<uint8_t>& more) {
        v.insert(v.end(), more.begin(), more.end());
        return *this;
    }
};
