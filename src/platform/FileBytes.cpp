#include "platform/FileBytes.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The permission bits a new file gets from the process's umask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // Non-blocking, so a FIFO without a writer cannot hang the open.
    CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) return false;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Straight into a buffer of the file's size and one byte more, so the
    // whole file usually arrives in one read and the next one sees its end;
    // a file that grew meanwhile gets more room.
    size_t filled = 0;
    bytes.resize(static_cast<size_t>(std::max<off_t>(info.st_size, 0)) + 1);
    for (;;) {
        if (filled == bytes.size()) bytes.resize(filled + (1 << 16));
        const ssize_t got = ::read(file.Get(), bytes.data() + filled, bytes.size() - filled);
        if (got == 0) {
            bytes.resize(filled);
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return false;
        }
        filled += static_cast<size_t>(got);
    }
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
    temporary = FolderOf(target) + "/.zlm-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return -1;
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

// Flushes the written temporary file to disk, closes it and renames it over
// the target, then flushes the target's folder. The temporary file is
// removed when the file could not be completed; true when all succeeded.
bool FinishReplacement(int fd, bool written, const std::string& target, const std::string& temporary) {
    CFileDescriptor file(fd);
    if (written && ::fsync(file.Get()) != 0) written = false;
    if (!file.Close()) written = false;
    // The file being replaced is held open across the rename: the rename
    // then leaves it to this descriptor to free the old file's cached pages
    // and blocks, which for a large model takes milliseconds that nobody
    // needs to wait for, so the descriptor is closed on a thread of its own.
    const int replaced = written ? ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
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

}  // namespace

bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string target, temporary;
    const int fd = OpenReplacement(path, target, temporary);
    if (fd < 0) return false;
    return FinishReplacement(fd, WriteAll(fd, bytes.data(), bytes.size()), target, temporary);
}

// --- writing in blocks -------------------------------------------------------------

// Starts the write-back of what the writer has written, on a thread of its
// own: handing dirty pages to the disk costs the caller's thread about as
// much as writing them, and this way it happens while the rest of the file
// is still being produced. Only a head start; the flush before the rename
// writes whatever it did not reach, and reports every failure.
struct CReplacingFileWriter::SWriteBack {
    // Write-back started a megabyte at a time: in small steps it contends
    // with the writes for the file's pages and slows them down.
    static constexpr int64_t kWriteBackStep = 1 << 20;

    std::mutex mutex;
    std::condition_variable changed;
    int64_t written = 0;   // bytes in the file so far
    bool closing = false;  // no more bytes will come
    std::thread thread;

    void Run(int fd) {
        int64_t started = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return written - started >= kWriteBackStep || closing; });
            if (closing) return;
            const int64_t end = written;
            lock.unlock();
#ifdef SYNC_FILE_RANGE_WRITE
            ::sync_file_range(fd, started, end - started, SYNC_FILE_RANGE_WRITE);
#endif
            started = end;
            lock.lock();
        }
    }
};

CReplacingFileWriter::CReplacingFileWriter(const std::string& path) {
    m_fd = OpenReplacement(path, m_target, m_temporary);
}

CReplacingFileWriter::~CReplacingFileWriter() {
    StopWriteBack();
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temporary.c_str());
    }
}

bool CReplacingFileWriter::IsOpen() const { return m_fd >= 0; }

bool CReplacingFileWriter::Failed() const { return m_fd < 0 || m_failed; }

void CReplacingFileWriter::Write(std::vector<uint8_t>& block) {
    if (!Failed() && !WriteAll(m_fd, block.data(), block.size())) m_failed = true;
    m_written += static_cast<int64_t>(block.size());
    block.clear();
    if (Failed()) return;
    if (!m_writeBack) {
        m_writeBack = std::make_unique<SWriteBack>();
        m_writeBack->written = m_written;
        try {
            const int fd = m_fd;
            SWriteBack* writeBack = m_writeBack.get();
            m_writeBack->thread = std::thread([writeBack, fd] { writeBack->Run(fd); });
        } catch (const std::system_error&) {
            // No thread: the flush before the rename does all the work.
        }
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_writeBack->mutex);
        m_writeBack->written = m_written;
    }
    m_writeBack->changed.notify_one();
}

// Ends the write-back thread (before the file it works on is closed).
void CReplacingFileWriter::StopWriteBack() {
    if (!m_writeBack || !m_writeBack->thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_writeBack->mutex);
        m_writeBack->closing = true;
    }
    m_writeBack->changed.notify_one();
    m_writeBack->thread.join();
}

bool CReplacingFileWriter::Commit() {
    if (m_fd < 0) return false;
    StopWriteBack();
    const int fd = m_fd;
    m_fd = -1;
    return FinishReplacement(fd, !m_failed, m_target, m_temporary);
}
