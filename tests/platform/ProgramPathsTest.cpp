/*
 * Checks the program's path helpers, the in-memory profile and the recording host. The program
 * folder ends in a slash and holds the test executable. The user data folder is XDG_DATA_HOME plus
 * "zelk/" and is created when asked for, with the autosave file inside it. FolderOfPath and
 * WithDefaultExtension look only at the last path part. Profile reads fall back to the default on
 * missing or bad values. The recording host plays scripted answers, then default buttons, and
 * counts nested wait cursors.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ProgramPaths.h"
#include "platform/Profile.h"
#include "platform/RecordingHostServices.h"

namespace fs = std::filesystem;

TEST(ProgramPaths, ProgramFolderHoldsTheRunningExecutable) {
    std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::exists(folder + "zelk_core_tests"));
}

TEST(ProgramPaths, UserDataFolderIsCreatedWhenMissing) {
    // The process id keeps runs side by side apart. Removing the folder first makes sure
    // GetUserDataFolder has to create it.
    fs::path base = fs::temp_directory_path() / ("zelk-paths-" + std::to_string(::getpid()));
    fs::remove_all(base);
    // The old value is saved so the end of the test can restore or unset it.
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", base.c_str(), 1);

    std::string folder = GetUserDataFolder();
    EXPECT_EQ(folder, (base / "zelk").string() + "/");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(GetAutosavePath(), folder + "autosave");

    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
    fs::remove_all(base);
}

TEST(ProgramPaths, FolderOfPathCutsAtTheLastSlashOfEitherKind) {
    struct Case { const char* path; const char* folder; };
    // The cut drops the slash itself, so a file at the root gives "" rather than "/".
    const Case cases[] = {
        {"/home/a/model.zlm", "/home/a"},
        {"C:\\models\\box.zlm", "C:\\models"},
        {"/mixed\\dir/file", "/mixed\\dir"},
        {"model.zlm", ""},
        {"/model.zlm", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
}

TEST(MemoryProfile, MissingOrMalformedValuesGiveTheDefault) {
    CMemoryProfile profile;
    EXPECT_EQ(profile.GetInt("Settings", "FirstRun", 7), 7);
    profile.WriteString("Settings", "FirstRun", "not a number");
    EXPECT_EQ(profile.GetInt("Settings", "FirstRun", 7), 7);
    // This value is larger than a 32-bit int, so it reads as the default.
    profile.WriteString("Settings", "Big", "99999999999");
    EXPECT_EQ(profile.GetInt("Settings", "Big", 3), 3);
    profile.WriteInt("Settings", "FirstRun", -2);
    EXPECT_EQ(profile.GetInt("Settings", "FirstRun", 7), -2);
    EXPECT_TRUE(profile.HasKey("Settings", "FirstRun"));
    EXPECT_FALSE(profile.HasKey("Other", "FirstRun"));
}

// The one scripted No is used by the first box. Later boxes get the default button (Yes for YesNo,
// Ok for Ok). Every box, answered either way, is recorded.
TEST(RecordingHost, AnswersFromTheScriptThenWithTheDefaultButton) {
    CScopedRecordingHost host;
    host->scriptedAnswers.push_back(EMsgAnswer::No);
    EXPECT_EQ(Host().MessageBox("Restore?", "Automatic restore", EMsgIcon::Question, EMsgButtons::YesNo),
              EMsgAnswer::No);
    EXPECT_EQ(Host().MessageBox("Again?", "", EMsgIcon::Question, EMsgButtons::YesNo), EMsgAnswer::Yes);
    EXPECT_EQ(Host().MessageBox("Done", "", EMsgIcon::Information, EMsgButtons::Ok), EMsgAnswer::Ok);
    ASSERT_EQ(host->messages.size(), 3u);
    EXPECT_EQ(host->messages[0].caption, "Automatic restore");
    {
        CWaitCursor wait;
        EXPECT_EQ(host->waitCursorDepth, 1);
    }
    EXPECT_EQ(host->waitCursorDepth, 0);
}

// The dot in "my.models" is in a folder, not the file name, so the extension is still added. An
// existing extension is kept. A path ending in a slash has no file name, so nothing is added. An
// empty extension adds nothing.
TEST(ProgramPaths, DefaultExtensionLooksAtTheFileNameOnly) {
    const struct {
        const char* path;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"/home/me/my.models/cube", "zlm", "/home/me/my.models/cube.zlm"},
        {"/home/me/models/cube", "zlm", "/home/me/models/cube.zlm"},
        {"cube", "zlm", "cube.zlm"},
        {"/home/me/models/cube.zlm", "zlm", "/home/me/models/cube.zlm"},
        {"/home/me/models/cube.obj", "zlm", "/home/me/models/cube.obj"},
        {"C:\\my.models\\cube", "zlm", "C:\\my.models\\cube.zlm"},
        {"/home/me/models/", "zlm", "/home/me/models/"},
        {"/home/me/my.models/cube", "", "/home/me/my.models/cube"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithDefaultExtension(c.path, c.extension), c.expected) << c.path;
}
