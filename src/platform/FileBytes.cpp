#include "platform/FileBytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <limits>
#include <new>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Closes a descriptor when the scope ends.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Closes now and reports whether the close succeeded.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Opens the regular file at path for reading and gives its status in info;
// -1 when it cannot be opened or is no regular file. Non-blocking, so a FIFO
// without a writer cannot hang the open.
int OpenRegularFile(const std::string& path, struct stat& info) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The permission bits a new file gets from the process's umask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool WriteAllBytes(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::FILE* OpenRegularFileForWriting(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return nullptr;
    // Non-blocking and checked again once open: something put at path since
    // the look above cannot make the open wait or be written to.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0 || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) ::close(fd);
    return file;
}

std::FILE* CreateNewFileForWriting(const std::string& path) {
    // O_EXCL fails on anything at path, a symbolic link included, so the
    // file opened is always the one this call made.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) ::close(fd);
    return file;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    return ReadFileBytesUpTo(path, std::numeric_limits<uint64_t>::max(), bytes) == EFileRead::Read;
}

EFileRead ReadFileBytesUpTo(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes) {
    bytes.clear();
    struct stat info {};
    CFileDescriptor file(OpenRegularFile(path, info));
    if (file.Get() < 0) return EFileRead::CouldNotOpen;
    const uint64_t size = static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
    // A size the address space cannot hold counts as too large as well.
    const uint64_t limit = std::min<uint64_t>(maxSize, std::numeric_limits<size_t>::max() / 2);
    if (size > limit) return EFileRead::TooLarge;
    // Straight into a buffer of the file's size and one byte more, so the
    // whole file usually arrives in one read and the next one sees its end;
    // a file that grew meanwhile gets more room, up to the limit.
    size_t filled = 0;
    try {
        bytes.resize(static_cast<size_t>(size) + 1);
        for (;;) {
            if (filled == bytes.size()) {
                if (filled > limit) {
                    std::vector<uint8_t>().swap(bytes);
                    return EFileRead::TooLarge;
                }
                bytes.resize(static_cast<size_t>(std::min<uint64_t>(filled + (1 << 16), limit + 1)));
            }
            const ssize_t got = ::read(file.Get(), bytes.data() + filled, bytes.size() - filled);
            if (got == 0) {
                bytes.resize(filled);
                return EFileRead::Read;
            }
            if (got < 0) {
                if (errno == EINTR) continue;
                std::vector<uint8_t>().swap(bytes);
                return EFileRead::CouldNotOpen;
            }
            filled += static_cast<size_t>(got);
        }
    } catch (const std::bad_alloc&) {
        std::vector<uint8_t>().swap(bytes);
        return EFileRead::CouldNotOpen;
    }
}

bool ReadFileBytesInto(const std::string& path, const std::function<uint8_t*(size_t capacity)>& room,
                       size_t& size) {
    size = 0;
    struct stat info {};
    CFileDescriptor file(OpenRegularFile(path, info));
    if (file.Get() < 0) return false;
    const size_t capacity = static_cast<size_t>(std::max<off_t>(info.st_size, 0)) + 1;
    uint8_t* data = room(capacity);
    if (data == nullptr) return false;
    size_t filled = 0;
    for (;;) {
        // The room is full only when the file grew: then its end is not known.
        if (filled == capacity) return false;
        const ssize_t got = ::read(file.Get(), data + filled, capacity - filled);
        if (got == 0) {
            size = filled;
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
}

bool ReadFileHead(const std::string& path, size_t count, std::vector<uint8_t>& bytes) {
    bytes.clear();
    struct stat info {};
    CFileDescriptor file(OpenRegularFile(path, info));
    if (file.Get() < 0) return false;
    try {
        bytes.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t filled = 0;
    while (filled < count) {
        const ssize_t got = ::read(file.Get(), bytes.data() + filled, count - filled);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    bytes.resize(filled);
    return true;
}

std::string ResolveSaveTarget(const std::string& path) {
    std::string target = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
        char link[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), link, sizeof(link) - 1);
        if (length < 0) return {};
        link[length] = '\0';
        // A relative link is relative to the folder that holds the link.
        target = link[0] == '/' ? std::string(link) : FolderOf(target) + "/" + link;
    }
    return {};
}

namespace {

// --- temporary files of saves that were cut short ---------------------------------
// A replacing write's temporary file is named ".zlm-<pid>-XXXXXX": the id of
// the process that writes it, then mkstemp's six letters or digits. A save
// killed midway leaves it behind; a later save into the same folder removes
// every such file whose writer is gone.

constexpr char kTemporaryPrefix[] = ".zlm-";
constexpr size_t kTemporaryPrefixLength = sizeof kTemporaryPrefix - 1;
constexpr int kTemporaryUniqueLength = 6;  // mkstemp's XXXXXX

// The mkstemp template of this process's temporary files in folder.
std::string TemporaryTemplate(const std::string& folder) {
    return folder + "/" + kTemporaryPrefix + std::to_string(::getpid()) + "-" +
           std::string(kTemporaryUniqueLength, 'X');
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetterOrDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The writer's process id when name is exactly that of a temporary file;
// 0 for any other name.
pid_t TemporaryWriter(const char* name) {
    if (std::strncmp(name, kTemporaryPrefix, kTemporaryPrefixLength) != 0) return 0;
    const char* at = name + kTemporaryPrefixLength;
    if (!IsAsciiDigit(*at) || *at == '0') return 0;
    long long pid = 0;
    for (int digits = 0; IsAsciiDigit(*at); ++at, ++digits) {
        if (digits == 10) return 0;
        pid = pid * 10 + (*at - '0');
    }
    if (*at++ != '-' || pid > std::numeric_limits<pid_t>::max()) return 0;
    for (int i = 0; i < kTemporaryUniqueLength; ++i)
        if (!IsAsciiLetterOrDigit(at[i])) return 0;
    return at[kTemporaryUniqueLength] == '\0' ? static_cast<pid_t>(pid) : 0;
}

// Whether a process of that id runs on this system (one of another user's
// counts too).
bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Marks the open temporary file as being written: a lock of the open file
// (not of the process), which the system drops with the writer's last
// descriptor or its end. It tells a save still running apart where the
// process id cannot: in another process namespace, or on another machine
// that shares the folder. Where the file system has no such locks, the
// process id decides alone.
void MarkBeingWritten(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

bool IsMarkedBeingWritten(int fd) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Whether the entry name of the open folder is a temporary file that no
// save is writing any more: a regular file (links are not followed), not
// the target (in any of its names), whose writer has ended and left no
// mark on it.
bool IsAbandonedTemporary(int folder, const char* name, const struct stat* target) {
    const pid_t writer = TemporaryWriter(name);
    if (writer <= 0 || writer == ::getpid() || ProcessRuns(writer)) return false;
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return false;
    if (target != nullptr && info.st_dev == target->st_dev && info.st_ino == target->st_ino) return false;
    CFileDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) return errno == EACCES;  // unreadable: the process id decides
    struct stat opened {};
    if (::fstat(file.Get(), &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)
        return false;
    return !IsMarkedBeingWritten(file.Get());
}

// Removes the temporary files in folder that saves cut short left behind,
// and nothing else: never the target (the file at target, followed through
// links), a link, a folder, another name, or the file of a save that is
// still running.
void RemoveAbandonedTemporaries(const std::string& folder, const std::string& target) {
    CFileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.Get() < 0) return;
    struct stat targetInfo {};
    const bool targetExists = ::stat(target.c_str(), &targetInfo) == 0;
    const int listing = ::dup(handle.Get());
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    std::vector<std::string> abandoned;
    while (const struct dirent* entry = ::readdir(entries))
        if (IsAbandonedTemporary(handle.Get(), entry->d_name, targetExists ? &targetInfo : nullptr))
            abandoned.emplace_back(entry->d_name);
    ::closedir(entries);
    for (const std::string& name : abandoned) ::unlinkat(handle.Get(), name.c_str(), 0);
}

// Checks that the file at path may be replaced and makes the temporary file
// that will replace it: target gets the file a save writes (through symbolic
// links), temporary the new file's name; the descriptor, or -1.
int OpenReplacement(const std::string& path, std::string& target, std::string& temporary) {
    target = ResolveSaveTarget(path);
    if (target.empty()) return -1;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) return -1;
    // A file the user may not write is not replaced behind its back: the
    // rename would only need the folder's permission. A file without any
    // write bit counts as read-only for root as well.
    if (exists && (::access(target.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0)) return -1;

    // A short unique name in the target's own folder: the rename stays on
    // one file system, and no file of the user's is ever taken over.
    const std::string folder = FolderOf(target);
    RemoveAbandonedTemporaries(folder, target);
    temporary = TemporaryTemplate(folder);
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return -1;
    MarkBeingWritten(fd);
    const mode_t mode = exists ? (existing.st_mode & 07777) : NewFileMode();
    if (::fchmod(fd, mode) != 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return -1;
    }
    return fd;
}

// Flushes a folder's entries to disk, so that a rename into it survives a
// crash. A file system that cannot flush folders (EINVAL) and a folder the
// user may write but not read (EACCES) leave nothing that could be done.
bool SyncFolder(const std::string& folder) {
    CFileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.Get() < 0) return errno == EACCES;
    return ::fsync(handle.Get()) == 0 || errno == EINVAL;
}

// Closes fd on a short-lived thread of its own; closes it at once when no
// thread can be started.
void ReleaseInBackground(int fd) {
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
    }
}

// Flushes the written temporary file to disk and closes it; true when it
// was written and all succeeded. The file stays under its temporary name.
bool CompleteTemporary(int fd, bool written) {
    CFileDescriptor file(fd);
    if (written && ::fsync(file.Get()) != 0) written = false;
    if (!file.Close()) written = false;
    return written;
}

// Renames the completed temporary file over the target, then flushes the
// target's folder; the temporary file is removed when the rename fails.
bool PutInPlace(const std::string& target, const std::string& temporary) {
    // The file being replaced is held open across the rename: the rename
    // then leaves it to this descriptor to free the old file's cached pages
    // and blocks, which for a large model takes milliseconds that nobody
    // needs to wait for, so the descriptor is closed on a thread of its own.
    const int replaced = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        if (replaced >= 0) ::close(replaced);
        ::unlink(temporary.c_str());
        return false;
    }
    // The new file is in place; a crash before the folder reaches the disk
    // could still bring back the old one, which counts as a failed save.
    const bool durable = SyncFolder(FolderOf(target));
    // Freed after the folder's flush, which then need not wait for it.
    if (replaced >= 0) ReleaseInBackground(replaced);
    return durable;
}

// Completes the written temporary file and puts it in the target's place;
// the temporary file is removed when the file could not be completed. True
// when all succeeded.
bool FinishReplacement(int fd, bool written, const std::string& target, const std::string& temporary) {
    if (!CompleteTemporary(fd, written)) {
        ::unlink(temporary.c_str());
        return false;
    }
    return PutInPlace(target, temporary);
}

}  // namespace

bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string target, temporary;
    const int fd = OpenReplacement(path, target, temporary);
    if (fd < 0) return false;
    return FinishReplacement(fd, WriteAllBytes(fd, bytes.data(), bytes.size()), target, temporary);
}

// --- writing in blocks -------------------------------------------------------------

// The writer's thread: writes the blocks handed to it in order and starts
// their write-back a megabyte at a time (handing dirty pages to the disk
// costs about as much as writing them; this way both happen while the rest
// of the file is still being produced). The write-back is only a head start:
// the flush before the rename writes whatever it did not reach, and reports
// every failure.
struct CReplacingFileWriter::SWriter {
    // In small steps the write-back contends with the writes for the file's
    // pages and slows them down.
    static constexpr int64_t kWriteBackStep = 1 << 20;
    // The room of the blocks handed over and not yet written, at most: the
    // memory a slow disk can make the writer hold (64 blocks of 128 KB, 8 of
    // a megabyte). Encoding runs faster than the thread writes and starts
    // the write-back, so a short queue would keep the caller waiting; a
    // longer one would only make more blocks, each new to the cache.
    static constexpr size_t kMostWaitingBytes = size_t{8} << 20;

    // A block handed over: the bytes of one of the two kinds and the count
    // of them that belong to the file.
    struct SPending {
        std::vector<uint8_t> plain;
        CFileBlock uncleared;
        bool isPlain = true;
        size_t size = 0;
        const uint8_t* Data() const { return isPlain ? plain.data() : uncleared.data(); }
        size_t Room() const { return isPlain ? plain.capacity() : uncleared.capacity(); }
    };

    explicit SWriter(int descriptor) : fd(descriptor) {}

    const int fd;
    std::mutex mutex;
    std::condition_variable handedOver;  // to the thread: a block, or closing
    std::condition_variable written;     // to the caller: a block is done
    std::deque<SPending> waiting;
    size_t waitingBytes = 0;  // the room of the blocks waiting
    // Written blocks, their room and bytes kept.
    std::vector<std::vector<uint8_t>> sparePlain;
    std::vector<CFileBlock> spareUncleared;
    bool busy = false;     // the thread is writing a block
    bool closing = false;  // no more blocks will come
    std::atomic<bool> failed{false};
    std::thread thread;
    int64_t bytesWritten = 0;     // by the thread (or the caller, without one)
    int64_t writeBackStarted = 0;

    // Writes the first size bytes of a block at the end of the file (one
    // thread at a time).
    void WriteBlock(const uint8_t* data, size_t size) {
        if (failed) return;
        if (!WriteAllBytes(fd, data, size)) {
            failed = true;
            return;
        }
        bytesWritten += static_cast<int64_t>(size);
        if (bytesWritten - writeBackStarted >= kWriteBackStep) {
#ifdef SYNC_FILE_RANGE_WRITE
            ::sync_file_range(fd, writeBackStarted, bytesWritten - writeBackStarted, SYNC_FILE_RANGE_WRITE);
#endif
            writeBackStarted = bytesWritten;
        }
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            handedOver.wait(lock, [&] { return !waiting.empty() || closing; });
            if (waiting.empty()) return;
            SPending block = std::move(waiting.front());
            waiting.pop_front();
            busy = true;
            lock.unlock();
            WriteBlock(block.Data(), block.size);
            lock.lock();
            waitingBytes -= block.Room();
            if (block.isPlain) sparePlain.push_back(std::move(block.plain));
            else spareUncleared.push_back(std::move(block.uncleared));
            busy = false;
            written.notify_all();
        }
    }

    // Waits until every block handed over is written.
    void WaitUntilWritten() {
        std::unique_lock<std::mutex> lock(mutex);
        written.wait(lock, [&] { return waiting.empty() && !busy; });
    }

    static void Put(SPending& pending, std::vector<uint8_t>&& block) {
        pending.plain = std::move(block);
        pending.isPlain = true;
    }
    static void Put(SPending& pending, CFileBlock&& block) {
        pending.uncleared = std::move(block);
        pending.isPlain = false;
    }
    std::vector<std::vector<uint8_t>>& SpareOf(const std::vector<uint8_t>&) { return sparePlain; }
    std::vector<CFileBlock>& SpareOf(const CFileBlock&) { return spareUncleared; }
};

CReplacingFileWriter::CReplacingFileWriter(const std::string& path, EWriting writing) : m_writing(writing) {
    m_fd = OpenReplacement(path, m_target, m_temporary);
}

CReplacingFileWriter::~CReplacingFileWriter() {
    // Given up: what is still waiting need not be written.
    if (m_writer) m_writer->failed = true;
    StopWriter();
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temporary.c_str());
    } else if (m_completed) {
        ::unlink(m_temporary.c_str());
    }
}

bool CReplacingFileWriter::IsOpen() const { return m_fd >= 0; }

bool CReplacingFileWriter::FailureKnown() const { return m_fd < 0 || (m_writer && m_writer->failed); }

bool CReplacingFileWriter::Failed() {
    if (m_writer && m_writer->thread.joinable()) m_writer->WaitUntilWritten();
    return FailureKnown();
}

void CReplacingFileWriter::Write(std::vector<uint8_t>& block) {
    Write(block, block.size());
    block.clear();
}

void CReplacingFileWriter::Write(std::vector<uint8_t>& block, size_t size) { HandOver(block, size); }

void CReplacingFileWriter::Write(CFileBlock& block, size_t size) { HandOver(block, size); }

template <class Block>
void CReplacingFileWriter::HandOver(Block& block, size_t size) {
    if (FailureKnown()) return;
    if (!m_writer) {
        m_writer = std::make_unique<SWriter>(m_fd);
        try {
            SWriter* writer = m_writer.get();
            if (m_writing == EWriting::OwnThread) m_writer->thread = std::thread([writer] { writer->Run(); });
        } catch (const std::system_error&) {
            // No thread: the blocks are written as they come.
        }
    }
    SWriter& writer = *m_writer;
    if (!writer.thread.joinable()) {
        writer.WriteBlock(block.data(), size);
        return;
    }
    const size_t room = block.capacity();
    {
        std::unique_lock<std::mutex> lock(writer.mutex);
        writer.written.wait(lock, [&] { return writer.waitingBytes < SWriter::kMostWaitingBytes; });
        SWriter::SPending& pending = writer.waiting.emplace_back();
        SWriter::Put(pending, std::move(block));
        pending.size = size;
        writer.waitingBytes += room;
        block = Block();
        std::vector<Block>& spare = writer.SpareOf(block);
        if (!spare.empty()) {
            block = std::move(spare.back());
            spare.pop_back();
        }
    }
    writer.handedOver.notify_one();
    if (block.capacity() < room) block.reserve(room);
}

void CReplacingFileWriter::StopWriter() {
    if (!m_writer || !m_writer->thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_writer->mutex);
        m_writer->closing = true;
    }
    m_writer->handedOver.notify_one();
    m_writer->thread.join();
}

bool CReplacingFileWriter::Complete() {
    if (m_fd < 0) return m_completed;
    StopWriter();
    const bool failed = m_writer && m_writer->failed;
    const int fd = m_fd;
    m_fd = -1;
    m_completed = CompleteTemporary(fd, !failed);
    if (!m_completed) ::unlink(m_temporary.c_str());
    return m_completed;
}

bool CReplacingFileWriter::Commit() {
    if (!Complete()) return false;
    m_completed = false;
    return PutInPlace(m_target, m_temporary);
}

namespace {

// Keeps the file at target under a second name (a hard link in its folder,
// named as this process's temporary files, so that a crash leaves it to the
// clean-up) while its replacement is renamed over it. Empty when there is
// no file or the file system makes no hard links.
std::string KeepOldFile(const std::string& target) {
    std::string kept = TemporaryTemplate(FolderOf(target));
    const int fd = ::mkstemp(kept.data());
    if (fd < 0) return {};
    ::close(fd);
    // The name carries this process's id: no other writer makes it meanwhile.
    if (::unlink(kept.c_str()) != 0 || ::link(target.c_str(), kept.c_str()) != 0) return {};
    return kept;
}

// A target renamed into place, and how to put back what was there.
struct SPlacedFile {
    std::string target;
    std::string kept;  // the old file's second name; empty when none was kept
    bool existed;
};

void PutBack(const SPlacedFile& placed) {
    if (!placed.kept.empty()) ::rename(placed.kept.c_str(), placed.target.c_str());
    else if (!placed.existed) ::unlink(placed.target.c_str());
}

}  // namespace

bool CReplacingFileWriter::CommitTogether(std::initializer_list<CReplacingFileWriter*> writers) {
    for (CReplacingFileWriter* writer : writers)
        if (writer != nullptr && !writer->Complete()) return false;
    std::vector<SPlacedFile> placed;
    for (CReplacingFileWriter* writer : writers) {
        if (writer == nullptr) continue;
        struct stat info {};
        const bool existed = ::lstat(writer->m_target.c_str(), &info) == 0;
        std::string kept = existed ? KeepOldFile(writer->m_target) : std::string();
        writer->m_completed = false;
        if (::rename(writer->m_temporary.c_str(), writer->m_target.c_str()) != 0) {
            ::unlink(writer->m_temporary.c_str());
            if (!kept.empty()) ::unlink(kept.c_str());
            // The writers still completed remove their files when they go.
            for (auto it = placed.rbegin(); it != placed.rend(); ++it) PutBack(*it);
            return false;
        }
        placed.push_back({writer->m_target, std::move(kept), existed});
    }
    bool durable = true;
    for (const SPlacedFile& file : placed) durable = SyncFolder(FolderOf(file.target)) && durable;
    for (const SPlacedFile& file : placed)
        if (!file.kept.empty()) ::unlink(file.kept.c_str());
    return durable;
}
