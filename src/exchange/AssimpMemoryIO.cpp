/*
 * Backs CMemoryIOSystem: each path opened for writing gets a stream over its own entry in the
 * shared file map, emptied on open. Writes and seeks grow that vector as needed, so neither can
 * fail for lack of room. Reading is not offered: Open refuses modes without 'w' and a stream's
 * Read returns 0.
 */
#include "exchange/AssimpMemoryIO.h"

#include <algorithm>
#include <cstring>

#include <assimp/IOStream.hpp>

namespace {

// A file being written: bytes go in at the cursor, which a seek may move
// back (the binary writers fill in sizes afterwards) or past the end (the
// gap reads as zeros).
class CMemoryOutStream : public Assimp::IOStream {
public:
    explicit CMemoryOutStream(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    size_t Read(void*, size_t, size_t) override { return 0; }

    size_t Write(const void* buffer, size_t size, size_t count) override {
        if (size == 0 || count == 0) return 0;
        const size_t length = size * count;
        // Writing past the end grows the file first. Example: 10 bytes, cursor 8, 4 bytes written
        // make it 12 bytes long.
        if (m_cursor + length > m_bytes.size()) m_bytes.resize(m_cursor + length);
        std::memcpy(m_bytes.data() + m_cursor, buffer, length);
        m_cursor += length;
        // Returns the number of items, not bytes, as the library's writers count them.
        return count;
    }

    aiReturn Seek(size_t offset, aiOrigin origin) override {
        size_t base = 0;
        if (origin == aiOrigin_CUR) base = m_cursor;
        else if (origin == aiOrigin_END) base = m_bytes.size();
        else if (origin != aiOrigin_SET) return aiReturn_FAILURE;
        // For aiOrigin_SET the base stays 0, so offset is the absolute position.
        m_cursor = base + offset;
        // A seek past the end fills the gap with zeros. Example: 10 bytes and a seek to 16 leave
        // 16 bytes, 10 to 15 zero.
        if (m_cursor > m_bytes.size()) m_bytes.resize(m_cursor);
        return aiReturn_SUCCESS;
    }

    size_t Tell() const override { return m_cursor; }
    size_t FileSize() const override { return m_bytes.size(); }
    void Flush() override {}

private:
    std::vector<uint8_t>& m_bytes;
    size_t m_cursor = 0;
};

}  // namespace

bool CMemoryIOSystem::Exists(const char* path) const { return path != nullptr && m_files->count(path) > 0; }

Assimp::IOStream* CMemoryIOSystem::Open(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr || std::strchr(mode, 'w') == nullptr) return nullptr;
    // operator[] makes the entry on first open; a second open of the same path empties what was
    // written before.
    std::vector<uint8_t>& bytes = (*m_files)[path];
    bytes.clear();
    return new CMemoryOutStream(bytes);
}

void CMemoryIOSystem::Close(Assimp::IOStream* stream) { delete stream; }
