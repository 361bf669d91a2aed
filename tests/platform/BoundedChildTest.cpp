#include "platform/BoundedChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The descriptors open in a child (below 64), and whether the one at
// kChildSharedFd is the file given to it, as the child reports them.
struct SOpenInChild {
    uint64_t open = 0;  // bit n: descriptor n is open
    uint8_t sharedIsTheFile = 0;
};

SOpenInChild RunAndReport(int shared) {
    struct stat given {};
    if (shared >= 0) fstat(shared, &given);
    SOpenInChild report;
    const SChildOutcome outcome = RunBoundedChild(
        {10.0, 1ull << 30},
        [&](int out) {
            SOpenInChild seen;
            for (int fd = 0; fd < 64; ++fd)
                if (fcntl(fd, F_GETFD) != -1) seen.open |= uint64_t{1} << fd;
            struct stat at {};
            seen.sharedIsTheFile = shared >= 0 && fstat(kChildSharedFd, &at) == 0 && at.st_ino == given.st_ino &&
                                   at.st_dev == given.st_dev;
            return WriteAllBytes(out, &seen, sizeof seen) ? 0 : 1;
        },
        [&](int in, BoundedClock::time_point deadline) { return ReadAllBytes(in, &report, sizeof report, deadline); },
        {}, shared);
    EXPECT_TRUE(outcome.received);
    EXPECT_EQ(outcome.exitCode, 0);
    return report;
}

TEST(BoundedChildTest, OnlyThePipeAndTheSharedFileStayOpenInTheChild) {
    // Files the editor has open must not reach the child.
    std::vector<int> editorFiles;
    for (int i = 0; i < 4; ++i) editorFiles.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    const uint64_t standard = (uint64_t{1} << 0) | (uint64_t{1} << 1) | (uint64_t{1} << 2);
    const uint64_t openHere = [&] {
        uint64_t open = 0;
        for (int fd = 0; fd < 3; ++fd)
            if (fcntl(fd, F_GETFD) != -1) open |= uint64_t{1} << fd;
        return open;
    }();
    ASSERT_EQ(openHere & ~standard, 0u);

    const SOpenInChild plain = RunAndReport(-1);
    EXPECT_EQ(plain.open, openHere | (uint64_t{1} << 3));

    const int shared = memfd_create("bounded-child-test", MFD_CLOEXEC);
    ASSERT_GE(shared, 0);
    const SOpenInChild withShared = RunAndReport(shared);
    EXPECT_EQ(withShared.open, openHere | (uint64_t{1} << 3) | (uint64_t{1} << kChildSharedFd));
    EXPECT_TRUE(withShared.sharedIsTheFile);
    close(shared);
    for (int fd : editorFiles) close(fd);
}

// A child that answers and then does not end (code run on its way out that
// hangs) is stopped after the deadline: the answer counts, the editor goes on.
TEST(BoundedChildTest, AChildThatAnswersAndThenHangsIsStoppedAtTheDeadline) {
    char answer = 0;
    const SChildOutcome outcome = RunBoundedChild(
        {1.0, 1ull << 30},
        [](int out) {
            const char sent = 'A';
            if (!WriteAllBytes(out, &sent, 1)) return 1;
            ::close(out);
            for (;;) ::pause();
        },
        [&](int in, BoundedClock::time_point deadline) { return ReadAllBytes(in, &answer, 1, deadline); });
    EXPECT_TRUE(outcome.received);
    EXPECT_EQ(answer, 'A');
    EXPECT_EQ(outcome.signal, SIGKILL);
}

// Children side by side: one that never answers keeps its place until the
// deadline while the others pass through the second place, each judged on
// its own.
TEST(BoundedChildTest, ChildrenSideBySideAreEachJudgedWithinOneDeadline) {
    auto writes = [](std::string text, int code) {
        return [text, code](int out) { return WriteAllBytes(out, text.data(), text.size()) ? code : 99; };
    };
    struct SCase {
        const char* what;
        std::function<int(int)> work;
        bool received;
        bool timedOut;
        std::string answer;
        int exitCode;
        int signal;
    };
    const SCase cases[] = {
        {"never answers", [](int) -> int { for (;;) ::pause(); }, false, true, "", -1, SIGKILL},
        {"answers", writes("answer", 0), true, false, "answer", 0, 0},
        {"answers too much and waits",
         [](int out) -> int {
             WriteAllBytes(out, std::string(100, 'x').data(), 100);
             for (;;) ::pause();
         },
         false, false, std::string(9, 'x'), -1, SIGKILL},
        {"fails", writes("", 3), true, false, "", 3, 0},
        {"crashes after a part",
         [](int out) {
             WriteAllBytes(out, "p", 1);
             std::abort();
             return 0;
         },
         true, false, "p", -1, SIGABRT},
        {"answers again", writes("again", 0), true, false, "again", 0, 0},
    };
    std::vector<SChildRun> runs(std::size(cases));
    for (size_t i = 0; i < runs.size(); ++i) runs[i].work = cases[i].work;
    RunBoundedChildren({2.0, 1ull << 30}, runs, 8, 2);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_TRUE(runs[i].started);
        EXPECT_EQ(runs[i].outcome.received, cases[i].received);
        EXPECT_EQ(runs[i].outcome.timedOut, cases[i].timedOut);
        EXPECT_EQ(runs[i].answer, cases[i].answer);
        EXPECT_EQ(runs[i].outcome.exitCode, cases[i].exitCode);
        EXPECT_EQ(runs[i].outcome.signal, cases[i].signal);
    }
}

}  // namespace

namespace {

// The work done while a child is waited for, counted; after a number of
// slices the writer sends a byte (or never, for a negative count).
struct SWaitRun {
    int slices = 0;
    bool readable = false;
};

SWaitRun WaitForWriterAfter(int writeAfterSlices, std::chrono::milliseconds within) {
    int channel[2];
    EXPECT_EQ(pipe(channel), 0);
    SWaitRun run;
    const auto deadline = BoundedClock::now() + within;
    run.readable = WaitUntilReadable(
        channel[0], deadline,
        [&] {
            if (++run.slices == writeAfterSlices) EXPECT_EQ(write(channel[1], "x", 1), 1);
        },
        std::chrono::milliseconds(5));
    close(channel[0]);
    close(channel[1]);
    return run;
}

}  // namespace

TEST(BoundedChildTest, WaitingForAnAnswerRunsTheWaitersWorkUntilItComes) {
    const SWaitRun answered = WaitForWriterAfter(3, std::chrono::seconds(30));
    EXPECT_TRUE(answered.readable);
    EXPECT_EQ(answered.slices, 3) << "the work ran on after the answer came";
    // No answer: the work runs slice after slice until the deadline.
    const SWaitRun silent = WaitForWriterAfter(-1, std::chrono::milliseconds(60));
    EXPECT_FALSE(silent.readable);
    EXPECT_GE(silent.slices, 2);
}
