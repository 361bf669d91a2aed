#pragma once
// The file system the Assimp exporters write through: every file they open
// for writing is kept in memory, where a write, a seek back and an
// overwrite always succeed. The library's writers assume that their writes
// succeed (one aborts the program on a failed write), so they never touch
// the disk; the caller writes the finished bytes itself, checked.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <assimp/IOSystem.hpp>

// The files written, by the path the library opened them with.
using MemoryFiles = std::map<std::string, std::vector<uint8_t>>;

class CMemoryIOSystem : public Assimp::IOSystem {
public:
    // files receives the bytes; it must outlive the system (the library's
    // exporter owns and deletes the system itself).
    explicit CMemoryIOSystem(std::shared_ptr<MemoryFiles> files) : m_files(std::move(files)) {}

    // Only the files written so far exist; nothing is ever read from disk.
    bool Exists(const char* path) const override;
    char getOsSeparator() const override { return '/'; }
    // A stream that writes into the file of that path (emptied first); null
    // for a mode that reads.
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;

private:
    std::shared_ptr<MemoryFiles> m_files;
};
