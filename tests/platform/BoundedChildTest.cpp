#include "platform/BoundedChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "InChildProcess.h"
#include "exchange/AssimpChildRead.h"
#include "exchange/ExchangeFrame.h"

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

// Children side by side: one that never answers keeps its place until its
// deadline while the others pass through the other places, each judged on
// its own; with a single place each waits for the one before it and still
// has its whole time.
TEST(BoundedChildTest, ChildrenSideBySideAreEachJudgedWithinTheirOwnDeadline) {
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
    for (size_t places : {1, 3}) {
        SCOPED_TRACE(places);
        std::vector<SChildRun> runs(std::size(cases));
        for (size_t i = 0; i < runs.size(); ++i) runs[i].work = cases[i].work;
        RunBoundedChildren({2.0, 1ull << 30}, runs, 8, places);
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
}

// An answer that lies whole in its pipe when its child's deadline passes
// counts, however late the editor comes to look at it: here the editor is
// held (in its check of the first child's answer) until after the second
// child has answered and its deadline has passed.
TEST(BoundedChildTest, AnAnswerAlreadyInItsPipeAtItsDeadlineCounts) {
    char pattern[] = "/tmp/zelk-answered-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string answered = std::string(pattern) + "/answered";
    const SChildLimits limits = {1.0, 1ull << 30};
    std::vector<SChildRun> runs(2);
    runs[0].work = [](int out) { return WriteAllBytes(out, "a", 1) ? 0 : 1; };
    runs[1].work = [&answered](int out) {
        if (!WriteAllBytes(out, "b", 1)) return 1;
        const int mark = open(answered.c_str(), O_WRONLY | O_CREAT, 0644);
        return mark >= 0 ? 0 : 2;
    };
    bool held = false;
    RunBoundedChildren(limits, runs, 8, 2, [&](const std::string& answer) {
        if (answer == "a" && !held) {
            held = true;
            while (access(answered.c_str(), F_OK) != 0) usleep(1000);
            std::this_thread::sleep_for(std::chrono::duration<double>(limits.seconds + 0.2));
        }
        return true;
    });
    unlink(answered.c_str());
    rmdir(pattern);
    ASSERT_TRUE(held);
    for (const SChildRun& run : runs) {
        EXPECT_TRUE(run.outcome.received);
        EXPECT_FALSE(run.outcome.timedOut);
    }
    EXPECT_EQ(runs[0].answer, "a");
    EXPECT_EQ(runs[1].answer, "b");
}

// What the editor had written to its standard output but not yet flushed
// appears once, also when a library in a child writes there, flushes and
// crashes (the child's copy of the buffer must not go out a second time).
TEST(BoundedChildTest, TheEditorsOutputIsWrittenOnceWhateverAChildFlushes) {
    const auto flushAndCrash = [](int) -> int {
        std::printf("child\n");
        std::fflush(stdout);
        std::abort();
    };
    const struct {
        const char* what;
        std::function<void()> run;
        std::string output;
    } cases[] = {
        {"one child",
         [&] {
             RunBoundedChild({10.0, 1ull << 30}, flushAndCrash, [](int in, BoundedClock::time_point deadline) {
                 char answer = 0;
                 return ReadAllBytes(in, &answer, 1, deadline);
             });
         },
         "editor\nchild\n"},
        {"children side by side",
         [&] {
             std::vector<SChildRun> runs(2);
             for (SChildRun& run : runs) run.work = flushAndCrash;
             RunBoundedChildren({10.0, 1ull << 30}, runs, 8, 2);
         },
         "editor\nchild\nchild\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string output = childtest::RunInChildProcess([&] {
            char pattern[] = "/tmp/zelk-output-XXXXXX";
            const int file = mkstemp(pattern);
            if (file < 0) return std::string("no output file");
            close(file);
            if (!childtest::RedirectTo(STDOUT_FILENO, pattern)) return std::string("no redirection");
            std::printf("editor\n");  // a file: kept in the buffer
            c.run();
            std::fflush(stdout);
            const std::string text = childtest::FileText(pattern);
            unlink(pattern);
            return text;
        });
        EXPECT_EQ(output, c.output);
    }
}

// Starts the system refuses (the file limit reached while children run) are
// tried again as places free: every child is started and answers.
TEST(BoundedChildTest, ARefusedStartIsTriedAgainWhenAPlaceFrees) {
    const std::string report = childtest::RunInChildProcess([] {
        if (!childtest::LimitOpenFiles(64)) return std::string("no limit");
        std::vector<SChildRun> runs(12);
        for (SChildRun& run : runs) run.work = [](int out) { return WriteAllBytes(out, "x", 1) ? 0 : 1; };
        // At the first answer the editor takes every descriptor left: the
        // next starts are refused until children end and give theirs back.
        int taken = -1;
        RunBoundedChildren({10.0, 1ull << 30}, runs, 8, 4, [&](const std::string&) {
            if (taken < 0) taken = childtest::TakeAllDescriptorsBut(0);
            return true;
        });
        std::string text = "taken " + std::string(taken > 0 ? "some" : "none") + "\n";
        for (const SChildRun& run : runs)
            text += std::to_string(run.started) + std::to_string(run.outcome.received) + run.answer + "\n";
        return text;
    });
    std::string expected = "taken some\n";
    for (int i = 0; i < 12; ++i) expected += "11x\n";
    EXPECT_EQ(report, expected);
}

// With no descriptor left for a pipe, no child can be started: each bounded
// child says so (the refusal's errno), and the Assimp reader says it is the
// editor's limit, not the file.
TEST(BoundedChildTest, AStartTheEditorsLimitRefusesIsToldApart) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "With no descriptor left, the sanitizers' own checks fail in the child";
#endif
    const std::string report = childtest::RunInChildProcess([] {
        if (!childtest::LimitOpenFiles(64)) return std::string("no limit");
        SetAssimpReadLimits({1.0, 1ull << 30});
        childtest::TakeAllDescriptorsBut(1);
        std::string text;
        const SChildOutcome one = RunBoundedChild(
            {1.0, 1ull << 30}, [](int) { return 0; }, [](int, BoundedClock::time_point) { return true; });
        text += "one: " + std::to_string(one.received) + " " + std::strerror(one.startError) + "\n";
        std::vector<SChildRun> runs(3);
        for (SChildRun& run : runs) run.work = [](int) { return 0; };
        RunBoundedChildren({1.0, 1ull << 30}, runs, 8, 2);
        for (const SChildRun& run : runs)
            text += "run: " + std::to_string(run.started) + " " + std::strerror(run.outcome.startError) + "\n";
        try {
            ReadAssimpSceneInChild("/nowhere/model.dae", [](const SAssimpScene&) {});
            text += "read\n";
        } catch (const CExchangeMessage& message) {
            text += std::string(message.what()) + "\n";
        } catch (const std::exception& error) {
            text += std::string("other failure: ") + error.what() + "\n";
        }
        return text;
    });
    EXPECT_EQ(report,
              "one: 0 Too many open files\n"
              "run: 0 Too many open files\nrun: 0 Too many open files\nrun: 0 Too many open files\n"
              "The file could not be read: the editor could not start a process to read it (Too many open files).\n");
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
