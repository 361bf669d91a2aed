// Editor slots: each running editor holds its own lock file, crash mark and
// autosave; a start takes over the slot of an editor that died, never the
// slot of one that still runs.
#include "platform/EditorInstance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ProgramPaths.h"

namespace fs = std::filesystem;

namespace {

class EditorInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelk-slots-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
    }
    void TearDown() override {
        ReleaseEditorSlot();
        // Only children that were started: kill(-1) would signal every process.
        for (pid_t child : children) {
            if (child <= 0) continue;
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        fs::remove_all(folder);
    }

    // Another editor: a child process that claims a slot, reports it and
    // then runs until it is killed (or, with closeNormally, releases at once).
    int OtherEditor(bool closeNormally, bool* crashed = nullptr) {
        int channel[2];
        EXPECT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        EXPECT_GE(child, 0) << "fork failed";
        if (child == 0) {
            close(channel[0]);
            const char report[2] = {static_cast<char>(ClaimEditorSlot(folder) ? 1 : 0),
                                    static_cast<char>(CurrentEditorSlot())};
            if (closeNormally) ReleaseEditorSlot();
            if (write(channel[1], report, 2) != 2) _exit(1);
            if (closeNormally) _exit(0);
            for (;;) pause();
        }
        close(channel[1]);
        char report[2] = {0, -1};
        EXPECT_EQ(read(channel[0], report, 2), 2);
        close(channel[0]);
        if (closeNormally) waitpid(child, nullptr, 0);
        else children.push_back(child);
        if (crashed != nullptr) *crashed = report[0] != 0;
        return report[1];
    }

    void KillOtherEditors() {
        // Only children that were started: kill(-1) would signal every process.
        for (pid_t child : children) {
            if (child <= 0) continue;
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        children.clear();
    }

    std::string folder;
    std::vector<pid_t> children;
};

TEST_F(EditorInstanceTest, EditorsRunningTogetherEachGetASlotAndAnAutosaveOfTheirOwn) {
    bool crashed = true;
    EXPECT_EQ(OtherEditor(false, &crashed), 0);
    EXPECT_FALSE(crashed);
    // This editor starts while the first runs: no restore offer, its own slot.
    EXPECT_FALSE(ClaimEditorSlot(folder));
    EXPECT_EQ(CurrentEditorSlot(), 1);
    EXPECT_EQ(AutosaveFileName(CurrentEditorSlot()), "autosave-1");
    EXPECT_EQ(AutosaveFileName(0), "autosave");
    EXPECT_EQ(AutosaveFileName(-1), "autosave");
}

TEST_F(EditorInstanceTest, TheSlotOfAKilledEditorIsOfferedEvenAfterAnotherClosedNormally) {
    EXPECT_EQ(OtherEditor(false), 0);  // the first editor
    ASSERT_FALSE(ClaimEditorSlot(folder));  // this one, the second
    ASSERT_EQ(CurrentEditorSlot(), 1);
    KillOtherEditors();  // kill -9 the first
    ReleaseEditorSlot();  // the second exits normally

    bool crashed = false;
    EXPECT_EQ(OtherEditor(true, &crashed), 0);  // the next start takes over the first's slot
    EXPECT_TRUE(crashed);
    // That start closed normally: nothing is offered any more.
    EXPECT_FALSE(ClaimEditorSlot(folder));
    EXPECT_EQ(CurrentEditorSlot(), 0);
}

TEST_F(EditorInstanceTest, ARunningEditorsSlotIsNeverTakenOver) {
    EXPECT_EQ(OtherEditor(false), 0);
    EXPECT_EQ(OtherEditor(false), 1);
    bool crashed = true;
    EXPECT_EQ(OtherEditor(true, &crashed), 2);
    EXPECT_FALSE(crashed);
}

TEST_F(EditorInstanceTest, AClaimWithoutAFolderHoldsNoSlot) {
    EXPECT_FALSE(ClaimEditorSlot(""));
    EXPECT_EQ(CurrentEditorSlot(), -1);
    EXPECT_FALSE(ClaimEditorSlot(folder + "missing/"));
    EXPECT_EQ(CurrentEditorSlot(), -1);
}

TEST_F(EditorInstanceTest, TheAutosavePathFollowsTheSlot) {
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const std::string root = folder;
    folder = GetUserDataFolder();
    EXPECT_EQ(OtherEditor(false), 0);
    folder = root;
    ASSERT_FALSE(ClaimEditorSlot(GetUserDataFolder()));
    EXPECT_EQ(GetAutosavePath(), GetUserDataFolder() + "autosave-1");
    ReleaseEditorSlot();
    EXPECT_EQ(GetAutosavePath(), GetUserDataFolder() + "autosave");
    if (old != nullptr) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

}  // namespace
