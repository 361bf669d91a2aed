// A save killed midway leaves its temporary file (".zlm-<pid>-XXXXXX")
// beside the target; the next save into that folder removes it. Nothing
// else goes: not the target, not a link, a folder or a look-alike name, and
// not the temporary file of a save still running in another editor.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "DocFixtures.h"
#include "../exchange/ForkedFileSizeLimit.h"
#include "platform/FileBytes.h"

using namespace doctest;
namespace fs = std::filesystem;

namespace {

class SaveLeftoversTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        AddSquare(doc, "Square");
        doc.SaveState("Square");
        folder = TempPath("models");
        fs::create_directories(folder);
    }

    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }

    // The names in the folder that start as a temporary file's.
    std::set<std::string> Temporaries() const {
        std::set<std::string> names;
        for (const std::string& name : Listing())
            if (name.rfind(".zlm-", 0) == 0) names.insert(name);
        return names;
    }

    // The id of a process that has ended.
    static pid_t EndedProcess() {
        const pid_t child = fork();
        if (child == 0) _exit(0);
        waitpid(child, nullptr, 0);
        return child;
    }

    std::string folder;
};

// A child that starts replacing path, hands over some bytes and then waits
// (a save in progress) until it is killed.
class CSaveInProgress {
public:
    explicit CSaveInProgress(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        std::fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            CReplacingFileWriter writer(path);
            std::vector<uint8_t> block(4096, 'x');
            writer.Write(block);
            const char answer = writer.Failed() ? 'n' : 'y';
            if (write(ready[1], &answer, 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        char answer = 0;
        m_started = m_pid > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    ~CSaveInProgress() { Kill(); }

    bool Started() const { return m_started; }
    pid_t Pid() const { return m_pid; }
    // Ends the child as a crash would: no destructor, no clean-up.
    void Kill() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_started = false;
};

TEST_F(SaveLeftoversTest, TheTemporaryOfAKilledSaveGoesWithTheNextSaveAndARunningOneStays) {
    const std::string path = folder + "/model.zlm";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    CSaveInProgress other(path);
    ASSERT_TRUE(other.Started());
    const std::set<std::string> running = Temporaries();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running.begin()->rfind(".zlm-" + std::to_string(other.Pid()) + "-", 0), 0u) << *running.begin();

    // Another editor's save still running: its file stays.
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(Temporaries(), running);

    // Killed midway: the next save into the folder (to another file as well) removes it.
    other.Kill();
    ASSERT_EQ(Temporaries(), running);
    ASSERT_TRUE(doc.OnSaveDocument(folder + "/other.zlm"));
    EXPECT_EQ(Listing(), (std::set<std::string>{"model.zlm", "other.zlm"}));
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(SaveLeftoversTest, OnlyRegularFilesOfTheExactPatternWhoseWriterIsGoneAreRemoved) {
    const std::string ended = std::to_string(EndedProcess());
    const std::string outside = TempPath("outside.bin");
    WriteFileBytes(outside, {'k', 'e', 'e', 'p'});
    const std::string path = folder + "/model.zlm";
    WriteFileBytes(path, {'o', 'l', 'd'});

    const std::string gone = ".zlm-" + ended + "-GoNe12";
    const std::vector<std::string> lookAlikes = {
        ".zlm-" + ended + "-AbC12",        // five letters
        ".zlm-" + ended + "-AbC1234",      // seven
        ".zlm-" + ended + "-AbC12_",       // not a letter or digit
        ".zlm-" + ended + "-AbC123.bak",   // more after it
        ".zlm-0" + ended + "-AbC123",      // a leading zero
        ".zlm--AbC123",                    // no process
        ".zlm-AbC123",                     // without the writer's id
        "x.zlm-" + ended + "-AbC123",      // something before it
        ".zlm-99999999999-AbC123",         // no process id can be that large
    };
    for (const std::string& name : lookAlikes) WriteFileBytes(folder + "/" + name, {'m', 'i', 'n', 'e'});
    WriteFileBytes(folder + "/" + gone, {'c', 'u', 't'});
    // A link (to a file of the user's elsewhere), a folder and a FIFO of the pattern.
    const std::string link = ".zlm-" + ended + "-LiNk12";
    fs::create_symlink(outside, folder + "/" + link);
    const std::string dangling = ".zlm-" + ended + "-DaNg12";
    fs::create_symlink(folder + "/nothing", folder + "/" + dangling);
    const std::string subfolder = ".zlm-" + ended + "-DiRe12";
    fs::create_directory(folder + "/" + subfolder);
    const std::string fifo = ".zlm-" + ended + "-FiFo12";
    ASSERT_EQ(mkfifo((folder + "/" + fifo).c_str(), 0600), 0);
    // Another name of the target itself.
    const std::string targetName = ".zlm-" + ended + "-TaRg12";
    fs::create_hard_link(path, folder + "/" + targetName);
    // Running writers: this process, one that is always there (init), and
    // one whose id this system does not know (another container sharing
    // the folder) but which holds its file's lock.
    const std::string own = ".zlm-" + std::to_string(getpid()) + "-OwNn12";
    const std::string init = ".zlm-1-InIt12";
    const std::string locked = ".zlm-" + ended + "-LoCk12";
    for (const std::string& name : {own, init, locked}) WriteFileBytes(folder + "/" + name, {'b', 'u', 's', 'y'});
    const int lockedFd = open((folder + "/" + locked).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lockedFd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(lockedFd, F_OFD_SETLK, &lock), 0);

    std::set<std::string> expected = Listing();
    expected.erase(gone);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    close(lockedFd);

    EXPECT_EQ(Listing(), expected);
    for (const std::string& name : lookAlikes) EXPECT_EQ(ReadFileBytes(folder + "/" + name).size(), 4u) << name;
    EXPECT_EQ(ReadFileBytes(outside), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(fs::is_symlink(folder + "/" + link));
    EXPECT_EQ(ReadFileBytes(folder + "/" + targetName), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(ReadFileBytes(path).at(0), 0x01);
}

TEST_F(SaveLeftoversTest, ATargetNamedLikeALeftoverKeepsItsBytesWhenTheSaveFails) {
    const std::string path = folder + "/.zlm-" + std::to_string(EndedProcess()) + "-TaRg12";
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteFileBytes(path, old);
    // Every write past 16 bytes fails, as on a full disk.
    EXPECT_EQ(RunWithFileSizeLimit(16, [&] { return doc.OnSaveDocument(path) ? 1 : 0; }), 0);
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(Listing(), (std::set<std::string>{fs::path(path).filename().string()}));
}

}  // namespace
