#pragma once
// Running untrusted work (a library reading a hostile file) in a child
// process with a time limit and an address-space limit, so that a crash, a
// hang or a runaway allocation ends the child and never the editor. The
// child writes its answer into a pipe; the parent reads it before the
// deadline and then collects the child.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileBytes.h"  // WriteAllBytes, for the child's answer

struct SChildLimits {
    double seconds = 10.0;                    // wall-clock time of the whole run
    uint64_t addressSpaceBytes = 3ull << 30;  // memory the child may map on top of what it has
};

// Exit code of a child whose allocation failed under its memory limit.
constexpr int kChildOutOfMemory = 4;

// How a bounded child ended.
struct SChildOutcome {
    bool received = false;   // the parent's receive function accepted the answer
    bool timedOut = false;   // the deadline passed before the answer was complete
    int exitCode = -1;       // the child's exit code, -1 when it was ended by a signal
    int signal = 0;          // the signal that ended the child, 0 when it exited
    int startError = 0;      // why no child could be started (errno of the refused start), 0 when one was
};

using BoundedClock = std::chrono::steady_clock;

// The descriptor a child finds the shared file given to RunBoundedChild at,
// and the exit code of a child that could not put it there.
constexpr int kChildSharedFd = 4;
constexpr int kChildNoDescriptors = 7;

// Forks a child that runs work (out: the pipe's writing end) bounded by
// limits and _exits with work's result; the parent calls receive (in: the
// pipe's reading end, deadline) and stops the child when receive fails.
// After an answer was received, whileEnding (when given) runs while the
// child ends by itself; the child is collected after it, also when it
// throws (the exception then goes on to the caller).
// Inside the child: only the pipe stays open (and shared, when given, as
// kChildSharedFd: a file the child may write its answer into), no core file, CPU time a
// little over the wall-clock limit, the address space it has plus the
// allowance, a failed operator new exits with kChildOutOfMemory, and crash
// signals end it plainly (no handler of a fuzzer or sanitizer reports for
// it). The editor's buffered standard output is written out before the
// child is made, so that nothing the child writes (or flushes on its way
// out) repeats it. A start the system refuses (a process or file limit
// reached) is tried again for a while; a child that could not be started
// counts as not received, with startError set. The child is killed when the
// thread that started it ends (the editor with it), and runs in a process
// group of its own that is stopped with it.
SChildOutcome RunBoundedChild(const SChildLimits& limits, const std::function<int(int out)>& work,
                              const std::function<bool(int in, BoundedClock::time_point deadline)>& receive,
                              const std::function<void()>& whileEnding = {}, int shared = -1);

// One piece of work of RunBoundedChildren, and what came of it.
struct SChildRun {
    std::function<int(int out)> work;
    bool started = false;   // a child was started for it (outcome.startError says why not)
    std::string answer;     // what the child wrote, up to one byte past the limit
    SChildOutcome outcome;  // received: the child closed its end, within the limit, before its deadline
};

// Whether the bytes read so far are a whole answer.
using AnswerIsWhole = std::function<bool(const std::string& answer)>;

// The most children RunBoundedChildren runs at once, whatever it is asked.
constexpr size_t kMostChildrenAtOnce = 64;

// Runs each work in a bounded child as RunBoundedChild does, side by side, in
// order of the runs. At most `parallel` children run at once, and never more
// than the editor's process and file limits leave room for (kMostChildrenAtOnce
// at the most); the next work starts as soon as a place frees. Each child has
// a deadline of its own, limits.seconds from its start, so a child that never
// answers costs its own place for that time and no other child's answer. A
// child's answer is every byte it writes until it closes its end, or, when
// whole is given, until what it wrote is whole (a process the child started
// may keep the pipe open after the child is gone); one that writes more than
// maxAnswerBytes is stopped at once; at its deadline whatever already lies in
// its pipe is taken first, and only a child whose answer is still not there
// is stopped (timedOut). One that answered gets the grace RunBoundedChild
// gives to end. A start the system refuses is tried again when a place frees
// (or, while none of these children runs, for up to limits.seconds); work
// that still could not be started has started false and the refusal's errno
// in outcome.startError. Every child is collected before the return, and
// whatever is left in its process group is stopped as it is collected.
void RunBoundedChildren(const SChildLimits& limits, std::vector<SChildRun>& runs, size_t maxAnswerBytes,
                        size_t parallel, const AnswerIsWhole& whole = {});

// Reads exactly size bytes before the deadline; false on end of file, an
// error or the deadline. Bytes already waiting at the deadline are still
// taken: only an answer that has not come is late.
bool ReadAllBytes(int fd, void* data, size_t size, BoundedClock::time_point deadline);

// Waits until fd has something to read (or its writer is gone), running
// whileWaiting every slice of the wait (the editor keeps its windows
// painted); false when the deadline passes with nothing to read.
bool WaitUntilReadable(int fd, BoundedClock::time_point deadline, const std::function<void()>& whileWaiting,
                       std::chrono::milliseconds slice = std::chrono::milliseconds(40));
