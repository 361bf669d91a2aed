// The heap reserved in large pages at start-up: the memory the next blocks
// come from carries the large-page advice, and taking it grows nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/Allocator.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Set when the build uses the address sanitizer, detected through GCC's macro or Clang's
// __has_feature; the sanitizer brings its own malloc, so the glibc heap these tests inspect is not
// the one in use and the tests skip.
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

// The kernel marks the active mode in brackets on the file's first line; large pages count as
// offered unless the file is missing or empty or the active mode is "[never]".
bool LargePagesOffered() {
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(file, modes);
    return !modes.empty() && modes.find("[never]") == std::string::npos;
}

// The flags of the mapping that holds the address ("" when none does).
std::string MappingFlags(const void* address) {
    // Each mapping in smaps starts with a header "from-to perms ..." in hex, followed by field
    // lines and ending with its VmFlags line; inside remembers whether the last header covered the
    // address, so the first VmFlags line seen while inside belongs to that mapping.
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        // Checked before the header parse because a VmFlags line must only ever be returned or
        // skipped, never taken as a header.
        if (line.find("VmFlags:") == 0) {
            if (inside) return line;
            continue;
        }
        // Field lines such as "Anonymous:" can yield a hex number from their leading letters, but
        // the character after it is not '-', so only true headers change inside.
        if (head >> std::hex >> from >> dash >> to && dash == '-') inside = from <= at && at < to;
    }
    return "";
}

TEST(Allocator, ReservedHeapIsAdvisedForLargePagesAndServesTheNextBlocks) {
    if (kOwnAllocator || !LargePagesOffered()) GTEST_SKIP() << "no glibc heap or no large pages here";
    KeepFreedMemoryForReuse();
    ASSERT_TRUE(ReserveHeapInLargePages(size_t{48} << 20));
    // sbrk(0) gives the current program break, kept to show after the allocation that the break
    // did not move.
    void* const end = sbrk(0);
    // 8 MiB, well inside the 48 MiB reserve, and large enough that glibc may otherwise serve it by
    // growing the heap or mapping it on its own.
    void* block = std::malloc(size_t{8} << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(sbrk(0), end);  // served from the reserve, the heap did not grow
    // The probe is 4 MiB into the block, so it lies inside the block's pages whatever header the
    // allocator puts before it; " hg" is the smaps mnemonic for memory advised for huge pages.
    EXPECT_NE(MappingFlags(static_cast<char*>(block) + (size_t{4} << 20)).find(" hg"), std::string::npos);
    std::free(block);
}

TEST(Allocator, AThreadHeapGrownInLargePagesServesTheThreadsNextBlocks) {
    if (kOwnAllocator || !LargePagesOffered()) GTEST_SKIP() << "no glibc heap or no large pages here";
    KeepFreedMemoryForReuse();
    bool advised = false;
    std::string flags;
    // The worker allocates from its own heap rather than the main one; its results go to captured
    // variables that are read only after join, which orders the writes before the reads.
    std::thread worker([&] {
        advised = GrowThreadHeapInLargePages(size_t{24} << 20);
        void* block = std::malloc(size_t{8} << 20);
        // On a failed allocation flags stays empty, so the check below fails and prints the empty
        // flags.
        if (block == nullptr) return;
        flags = MappingFlags(static_cast<char*>(block) + (size_t{4} << 20));
        std::free(block);
    });
    worker.join();
    EXPECT_TRUE(advised);
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}

// Runs without the sanitizer or large-page skip: a zero size and a 1 TiB size (1 << 40) must both
// be refused.
TEST(Allocator, NothingIsReservedForZeroOrAbsurdSizes) {
    EXPECT_FALSE(ReserveHeapInLargePages(0));
    EXPECT_FALSE(ReserveHeapInLargePages(size_t{1} << 40));
}

}  // namespace
