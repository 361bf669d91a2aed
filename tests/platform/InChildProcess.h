#pragma once
// Runs a piece of a test in a forked child process, so that what it changes
// of its process (a resource limit, its open descriptors, where its standard
// streams go) leaves the test's own process as it was. The piece reports
// through text it returns, which the test then checks.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace childtest {

// What the piece returned, or a text naming how its process ended when it
// did not return (a crash, an exit of its own).
inline std::string RunInChildProcess(const std::function<std::string()>& body) {
    char pattern[] = "/tmp/zelk-child-report-XXXXXX";
    const int report = mkstemp(pattern);
    if (report < 0) return "no report file";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const std::string text = body();
        std::fflush(nullptr);
        const bool written = pwrite(report, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
        _exit(written ? 0 : 120);
    }
    close(report);
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    std::ifstream in(pattern, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    unlink(pattern);
    if (!waited) return "no child process";
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exited with " + std::to_string(WEXITSTATUS(status));
    return text.str();
}

// Lowers the process's file limit (as `ulimit -n` does); false when refused.
inline bool LimitOpenFiles(rlim_t files) {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    limit.rlim_cur = files;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Opens descriptors until the process has none left, then closes `free` of
// them again; the number left open by this call.
inline int TakeAllDescriptorsBut(int free) {
    std::vector<int> taken;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    for (int i = 0; i < free && !taken.empty(); ++i) {
        close(taken.back());
        taken.pop_back();
    }
    return static_cast<int>(taken.size());
}

// Sends the process's standard output (or error) to a new file of the
// path; false when it cannot.
inline bool RedirectTo(int standard, const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool moved = dup2(fd, standard) == standard;
    close(fd);
    return moved;
}

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace childtest
