#include "platform/FileBytes.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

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

bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string target = ResolveSaveTarget(path);
    if (target.empty()) return false;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) return false;

    // A short unique name in the target's own folder: the rename stays on
    // one file system, and no file of the user's is ever taken over.
    std::string temporary = FolderOf(target) + "/.zlm-XXXXXX";
    CFileDescriptor file(::mkstemp(temporary.data()));
    if (file.Get() < 0) return false;
    const mode_t mode = exists ? (existing.st_mode & 07777) : NewFileMode();
    bool written = ::fchmod(file.Get(), mode) == 0 && WriteAll(file.Get(), bytes.data(), bytes.size()) &&
                   ::fsync(file.Get()) == 0;
    if (!file.Close()) written = false;
    if (written && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}
