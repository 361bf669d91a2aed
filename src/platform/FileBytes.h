#pragma once
// Whole-file reads and writes of the native documents.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Reads the regular file at path; false when it cannot be opened or read.
// A folder, a FIFO, a device or a socket is refused without blocking on it,
// and no read error escapes as an exception.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// The largest model file the editor reads, native files and imports alike:
// a gigabyte, far beyond any model it can hold in memory (a model takes
// several times its file's size once read), so a larger file (a sparse file
// of zeros, one named by mistake, one that keeps growing) is refused at once
// instead of filling the memory.
constexpr uint64_t kMaxModelFileBytes = uint64_t(1) << 30;

// What a read of at most a given size found.
enum class EFileRead { Read, CouldNotOpen, TooLarge };

// ReadFileBytes for a file of at most maxSize bytes: a larger one (or one
// that grows past maxSize while it is read) is TooLarge, refused before its
// bytes are allocated; bytes is then empty. Memory is never asked for more
// than maxSize + 1 bytes.
EFileRead ReadFileBytesUpTo(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes);

// The same into storage of the caller's: room(capacity) is asked once, for
// the file's size and one byte more, and returns that many writable bytes
// (or null to give up); size receives the count read. False as with
// ReadFileBytes, when room gives nothing, and when the file grew while it
// was read (the caller may then read it with ReadFileBytes).
bool ReadFileBytesInto(const std::string& path, const std::function<uint8_t*(size_t capacity)>& room,
                       size_t& size);

// The first count bytes of the regular file at path, opened as ReadFileBytes
// opens it (a FIFO, a device or a folder is refused without blocking on it);
// fewer when the file is shorter. False when it cannot be opened or read.
bool ReadFileHead(const std::string& path, size_t count, std::vector<uint8_t>& bytes);

// std::allocator, except that a resize leaves the new elements of a plain
// type uninitialised: a block about to be overwritten is not cleared first.
template <class T>
struct CUnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = CUnclearedAllocator<U>;
    };
    CUnclearedAllocator() = default;
    template <class U>
    CUnclearedAllocator(const CUnclearedAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A block of a file being written whose room is filled without clearing it
// first (CReplacingFileWriter::Write hands written blocks back).
using CFileBlock = std::vector<uint8_t, CUnclearedAllocator<uint8_t>>;

// Writes all size bytes to the descriptor, again after interruptions;
// false on an error.
bool WriteAllBytes(int fd, const void* data, size_t size);

// Creates the regular file at path, or empties the one there, and opens it
// for writing ("wb"); null when it cannot. A FIFO, a device, a folder or a
// socket at path is refused without being opened for writing or waited on.
std::FILE* OpenRegularFileForWriting(const std::string& path);

// Creates a new regular file at path and opens it for writing ("wb"); null
// when anything is at path already (a file, a folder, a FIFO, a symbolic
// link, even one to nothing) or the file cannot be created. What was there
// is never opened, followed or emptied.
std::FILE* CreateNewFileForWriting(const std::string& path);

// The file a save to path writes: path itself, or the final target of the
// symbolic link(s) at path (which need not exist yet). Empty when the links
// loop or nest too deep.
std::string ResolveSaveTarget(const std::string& path);

// Replaces the file at path (through symbolic links: the link's target is
// written and the link stays) with bytes. The bytes go to a uniquely named
// temporary file in the target's folder, with the target's permission bits,
// are flushed to disk and renamed over the target, so a failed or
// interrupted write never destroys the file that was there. A target the
// user may not write (or with no write bit at all) is refused. False (and no
// temporary file left) when anything fails. The temporary files that saves
// cut short (a killed editor) left in the target's folder are removed
// first; those of saves still running are kept.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes);

// Writes the file that replaces the one at path (as WriteFileReplacing does)
// in blocks, while the caller is still producing the rest: each block is
// written to the temporary file and started on its way to the disk, so
// little is left to wait for when the whole file is flushed. Commit
// flushes the file to disk, renames it over the target and flushes the
// folder that holds it. A writer destroyed without a Commit removes its
// temporary file; the target stays as it was.
class CReplacingFileWriter {
public:
    // Where the blocks are written.
    enum class EWriting {
        // On a thread of the writer's own: the caller goes on at once.
        OwnThread,
        // By the caller, as each block is handed over: the block's bytes are
        // still in the processor's cache, where they were just put, and the
        // copy into the system's file cache costs less than another
        // thread's copy of them, which fetches them from this core first.
        // For callers that fill one block again and again (the text
        // exports): the processor time of the whole process is less.
        Caller,
    };

    explicit CReplacingFileWriter(const std::string& path, EWriting writing = EWriting::OwnThread);
    ~CReplacingFileWriter();
    CReplacingFileWriter(const CReplacingFileWriter&) = delete;
    CReplacingFileWriter& operator=(const CReplacingFileWriter&) = delete;

    // False when the target is refused or no temporary file could be made.
    bool IsOpen() const;
    // True when not open or once a write has failed; later blocks are then
    // dropped and Commit fails. Waits for the blocks handed over so far to
    // be written.
    bool Failed();
    // Failed without the wait: true once a failure is known (that of a
    // block still being written shows later).
    bool FailureKnown() const;
    // Hands over block, the next part of the file, and gives back an empty
    // block (with room for the next one). Waits only while several
    // megabytes of blocks are still to be written.
    void Write(std::vector<uint8_t>& block);
    // Hands over the first size bytes of block as the next part of the
    // file, and gives back a block with at least the same room: empty, or
    // a written block with its size and bytes as they were. A caller that
    // fills blocks of one size then need not clear a block each time.
    void Write(std::vector<uint8_t>& block, size_t size);
    // The same for a block that is never cleared: a caller that fills blocks
    // of one size only makes a new one (without clearing its room) while the
    // blocks it handed over are all still waiting to be written.
    void Write(CFileBlock& block, size_t size);
    // Writes what was handed over and flushes the file to disk, without
    // putting it in the target's place: files that belong together (a
    // model and its material library) are all completed before the first
    // of them replaces its target, so a failed write keeps every old one.
    // False (and the temporary file removed) when anything failed; true
    // again when called once more.
    bool Complete();
    // Completes the file (unless Complete did), renames it over the target
    // and flushes its folder; false (and the target as it was, unless only
    // the folder's flush failed) when anything failed. Once only.
    bool Commit();
    // Commit for files that belong together (a model and its material
    // library), all or none: every file is completed before the first one
    // is renamed, and when one cannot be put in place, the targets renamed
    // before it get back the files that were there (kept under a hard link
    // meanwhile; where the file system has none, such a target keeps its
    // new file). Null entries (a file not written) are passed over.
    static bool CommitTogether(std::initializer_list<CReplacingFileWriter*> writers);

private:
    struct SWriter;
    template <class Block>
    void HandOver(Block& block, size_t size);
    // Waits until every block handed over is written, then ends the thread.
    void StopWriter();

    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    bool m_completed = false;  // the temporary file is complete and not yet in place
    EWriting m_writing;
    std::unique_ptr<SWriter> m_writer;
};
