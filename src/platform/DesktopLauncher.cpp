#include "platform/DesktopLauncher.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {
// Reads from fd until end of file or a full int; returns the bytes read.
ssize_t ReadFully(int fd, int& value) {
    ssize_t total = 0;
    auto* bytes = reinterpret_cast<char*>(&value);
    while (total < static_cast<ssize_t>(sizeof(value))) {
        ssize_t got = read(fd, bytes + total, sizeof(value) - static_cast<size_t>(total));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += got;
    }
    return total;
}
}  // namespace

bool OpenWithDefaultApplication(const std::string& path) {
    if (path.empty()) return false;
    // An absolute path: xdg-open then reads it as a file, never as an
    // option (a leading '-') or a URL (a scheme before ':').
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    if (error) return false;
    return StartDetachedProgram({"xdg-open", absolute}, "");
}

bool StartDetachedProgram(const std::vector<std::string>& arguments, const std::string& workingFolder) {
    if (arguments.empty() || arguments.front().empty()) return false;

    // Built before fork: the children only call async-signal-safe functions.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();

    // A close-on-exec pipe tells whether the exec worked: a successful exec
    // closes it empty, a failed one (or a folder that cannot be entered)
    // writes its errno.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;

    // Fork twice so the started program is nobody's child here and leaves
    // no zombie behind; the middle process exits at once.
    const pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (middle == 0) {
        close(report[0]);
        const pid_t launcher = fork();
        if (launcher == 0) {
            if (folder == nullptr || chdir(folder) == 0) execvp(argv[0], argv.data());
            int failure = errno;
            ssize_t written = write(report[1], &failure, sizeof(failure));
            (void)written;
            _exit(127);
        }
        if (launcher < 0) {
            int failure = errno;
            ssize_t written = write(report[1], &failure, sizeof(failure));
            (void)written;
        }
        _exit(0);
    }
    close(report[1]);
    int failure = 0;
    const bool failed = ReadFully(report[0], failure) > 0;
    close(report[0]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    return !failed;
}
