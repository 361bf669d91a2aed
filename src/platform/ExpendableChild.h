#pragma once
// What a child process forked to run code that may crash, hang or allocate
// without end (a picture decoder, a plug-in's discovery) needs: only its
// answer pipe kept open, quiet deaths, and reads of its answer with a
// deadline in the parent.

#include <chrono>
#include <sys/types.h>

#include <cstddef>
#include <functional>

// Starts a child that runs work with the write end of a pipe (work ends the
// child with _exit and never returns); in receives the read end. The child is
// made expendable first (BecomeExpendableChild). The child's id, or -1 when
// none could be started (in is then not set).
pid_t StartExpendableChild(const std::function<void(int out)>& work, int& in);

// Closes in, stops the child when kill is set (it has not answered in time
// or in full), and waits for it to end; its wait status.
int EndExpendableChild(pid_t child, int in, bool kill);

// In the child, first thing after fork: keeps only descriptors 0-2 and
// fd (moved to 3 when it can be; the descriptor to write to is returned),
// so that the child holds none of the parent's files, locks or display
// connection; writes no core file; and lets a crash end it at once. A crash
// handler or a sanitizer's death callback inherited from the parent (a
// fuzzing engine writes its crash reports from them) would otherwise act
// for the parent: the child's death is the parent's handled case.
int BecomeExpendableChild(int fd);

// Writes all size bytes; false on an error.
bool WriteFull(int fd, const void* data, size_t size);

// Reads exactly size bytes before the deadline; false on end of file, an
// error or the deadline.
bool ReadFullBefore(int fd, void* data, size_t size, std::chrono::steady_clock::time_point deadline);
