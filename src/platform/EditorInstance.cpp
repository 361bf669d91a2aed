#include "platform/EditorInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kSlots = 64;
const char kRunning[] = "running";
const char kClosed[] = "closed";

int g_slotFd = -1;
int g_slot = -1;

std::string SlotPath(const std::string& folder, int slot) {
    return folder + "editor-" + std::to_string(slot) + ".lock";
}

// Locks the slot's file without waiting; the descriptor, or -1 when another
// editor holds it or the file cannot be opened.
int LockSlot(const std::string& folder, int slot, bool create) {
    const int fd = ::open(SlotPath(folder, slot).c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool MarkedRunning(int fd) {
    char mark[sizeof(kRunning)] = {};
    const ssize_t got = ::pread(fd, mark, sizeof(mark) - 1, 0);
    return got == static_cast<ssize_t>(sizeof(kRunning) - 1) && std::strcmp(mark, kRunning) == 0;
}

void WriteMark(int fd, const char* mark) {
    if (::ftruncate(fd, 0) != 0) return;
    if (::pwrite(fd, mark, std::strlen(mark), 0) < 0) return;
    ::fsync(fd);
}

}  // namespace

bool ClaimEditorSlot(const std::string& folder) {
    if (g_slotFd >= 0) {
        // Given up without the closed mark: as if this run had ended abnormally.
        ::close(g_slotFd);
        g_slotFd = -1;
        g_slot = -1;
    }
    if (folder.empty()) return false;
    // Two editors starting at once may go for the same free slot: whoever
    // loses the lock looks again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int crashed = -1, free = -1;
        for (int slot = 0; slot < kSlots && crashed < 0; ++slot) {
            const int fd = LockSlot(folder, slot, false);
            if (fd < 0) {
                if (free < 0 && ::access(SlotPath(folder, slot).c_str(), F_OK) != 0) free = slot;
                continue;
            }
            if (MarkedRunning(fd)) crashed = slot;
            else if (free < 0) free = slot;
            ::close(fd);
        }
        const int slot = crashed >= 0 ? crashed : free;
        if (slot < 0) return false;
        const int fd = LockSlot(folder, slot, true);
        if (fd < 0) continue;
        const bool wasRunning = MarkedRunning(fd);
        WriteMark(fd, kRunning);
        g_slotFd = fd;
        g_slot = slot;
        return wasRunning;
    }
    return false;
}

void ReleaseEditorSlot() {
    if (g_slotFd < 0) return;
    WriteMark(g_slotFd, kClosed);
    ::close(g_slotFd);
    g_slotFd = -1;
    g_slot = -1;
}

int CurrentEditorSlot() { return g_slot; }

std::string AutosaveFileName(int slot) { return slot <= 0 ? "autosave" : "autosave-" + std::to_string(slot); }
