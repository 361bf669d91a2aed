// Replays every fuzzing seed under tests/fuzz/seeds through its reader (in
// `make test`, and so under the sanitizers too). With ZELK_WRITE_FUZZ_SEEDS
// set to a folder, the seeds are written there first from the program's own
// save paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzTargets.h"

namespace fs = std::filesystem;

namespace {

TEST(FuzzSeedReplay, EverySeedOfEveryTargetIsReadWithoutHarm) {
    if (const char* folder = std::getenv("ZELK_WRITE_FUZZ_SEEDS")) fuzz::WriteSeeds(folder);
    const fs::path seeds = fs::path(ZELK_TEST_DATA).parent_path() / "fuzz" / "seeds";
    for (const fuzz::STarget& target : fuzz::Targets()) {
        SCOPED_TRACE(target.name);
        int replayed = 0;
        for (const auto& entry : fs::directory_iterator(seeds / target.name)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(target.run(bytes.data(), bytes.size()), 0) << entry.path();
            ++replayed;
        }
        EXPECT_GT(replayed, 0) << "no seeds";
    }
}

}  // namespace
