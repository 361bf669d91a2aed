// Opening a file with the desktop's application: a stand-in "xdg-open" on
// PATH records the arguments it gets, which must be the file's absolute path
// as one argument, whatever characters it holds.
#include "platform/DesktopLauncher.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class DesktopLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelk-launch-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        const char* path = std::getenv("PATH");
        m_oldPath = path != nullptr ? path : "";
        setenv("PATH", (m_dir / "bin").c_str(), 1);
        fs::create_directories(m_dir / "bin");
    }
    void TearDown() override {
        setenv("PATH", m_oldPath.c_str(), 1);
        fs::remove_all(m_dir);
    }

    // A launcher that writes its argument count and arguments, one a line.
    void InstallRecordingLauncher() {
        const fs::path script = m_dir / "bin" / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \""
                              << (m_dir / "args.tmp").string() << "\"\n/bin/mv \"" << (m_dir / "args.tmp").string()
                              << "\" \"" << (m_dir / "args").string() << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    // What the launcher recorded, once it has run (empty after 5 s).
    std::string RecordedArguments() const {
        for (int wait = 0; wait < 500; ++wait) {
            if (fs::exists(m_dir / "args")) {
                std::ifstream file(m_dir / "args");
                std::stringstream text;
                text << file.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }

    fs::path m_dir;
    std::string m_oldPath;
};

TEST_F(DesktopLauncherTest, PassesTheAbsolutePathAsOneArgumentWithoutAShell) {
    InstallRecordingLauncher();
    const fs::path file = m_dir / "a b;$(touch pwned)'\"`x`.png";
    std::ofstream(file) << "x";
    const fs::path oldDir = fs::current_path();
    fs::current_path(m_dir);
    const bool started = OpenWithDefaultApplication(file.filename().string());
    fs::current_path(oldDir);
    EXPECT_TRUE(started);
    EXPECT_EQ(RecordedArguments(), "1\n" + file.string() + "\n");
    EXPECT_FALSE(fs::exists(m_dir / "pwned"));
}

TEST_F(DesktopLauncherTest, ReportsALauncherThatCannotStart) {
    EXPECT_FALSE(OpenWithDefaultApplication((m_dir / "picture.png").string()));
    EXPECT_FALSE(OpenWithDefaultApplication(""));
}

}  // namespace
