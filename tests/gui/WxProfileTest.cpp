// The profile named by ZELK_CONFIG with a relative path is read and written
// in the same file, beside the current folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/wx/WxProfile.h"

namespace {

namespace fs = std::filesystem;

TEST(WxProfileTest, ARelativeProfilePathIsWrittenAndReadBackInTheCurrentFolder) {
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the new folder's path; a null
    // return stops the test before anything changes.
    char pattern[] = "/tmp/zelk-profile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const fs::path oldFolder = fs::current_path();
    const char* oldConfig = getenv("ZELK_CONFIG");
    // The value is copied now, because the setenv call below may overwrite the storage getenv
    // returned.
    const std::string savedConfig = oldConfig != nullptr ? oldConfig : "";
    // Entering the folder first makes the relative name resolve inside it.
    fs::current_path(folder);
    setenv("ZELK_CONFIG", "relative.ini", 1);
    {
        CWxProfile profile;
        profile.WriteInt("Settings", "GRID_SIZE", 37);
        profile.Flush();
    }
    EXPECT_TRUE(fs::is_regular_file(folder / "relative.ini"));
    {
        // A fresh profile reads 37 back only if it opens the same file the first one wrote.
        CWxProfile profile;
        EXPECT_EQ(profile.GetInt("Settings", "GRID_SIZE", 0), 37) << "the profile read another file than it wrote";
    }
    if (oldConfig != nullptr) setenv("ZELK_CONFIG", savedConfig.c_str(), 1);
    else unsetenv("ZELK_CONFIG");
    fs::current_path(oldFolder);
    fs::remove_all(folder);
}

}  // namespace
