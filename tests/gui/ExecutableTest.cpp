// The real editor program under the test display, each run with a profile
// of its own: the run marks "FirstRun" and "Crashed", a restore offer after
// the program was killed, and none when it is started with a file.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <wx/fileconf.h>

namespace {

namespace fs = std::filesystem;

// Depth-first search for a mapped window whose WM_NAME is title.
Window FindMappedWindow(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        bool match = title == name;
        XFree(name);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = FindMappedWindow(display, children[i], title);
    if (children != nullptr) XFree(children);
    return found;
}

class EditorRun : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("zelk-exe-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        config = (folder / "zelk.ini").string();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display";
    }

    void TearDown() override {
        if (pid > 0) Kill();
        if (display != nullptr) XCloseDisplay(display);
        fs::remove_all(folder);
    }

    void Start(const std::vector<std::string>& arguments = {}) {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("ZELK_CONFIG", config.c_str(), 1);
            setenv("XDG_DATA_HOME", folder.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(ZELK_EXECUTABLE)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(ZELK_EXECUTABLE, argv.data());
            _exit(127);
        }
    }

    // Waits for a mapped window with this title; 0 after the timeout.
    Window WaitForWindow(const std::string& title, double seconds = 30) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Window window = FindMappedWindow(display, DefaultRootWindow(display), title)) return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

    void Close(Window window) {
        XEvent event;
        std::memset(&event, 0, sizeof(event));
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }

    // The exit status once the program has ended, or -1 after the timeout.
    int WaitForExit(double seconds = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    void Kill() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    long ReadSetting(const char* key, long missing = -1) {
        wxFileConfig profile("Zelk", wxEmptyString, config, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        long value = missing;
        profile.Read(wxString("/Settings/") + key, &value);
        return value;
    }

    void WriteSettings(const std::vector<std::pair<const char*, long>>& values) {
        wxFileConfig profile("Zelk", wxEmptyString, config, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        for (const auto& [key, value] : values) profile.Write(wxString("/Settings/") + key, value);
        profile.Flush();
    }

    fs::path folder;
    std::string config;
    Display* display = nullptr;
    pid_t pid = -1;
};

const char* const kMainTitle = "Untitled - Zelk 1.1.9";

TEST_F(EditorRun, FirstStartMarksTheRunAndANormalCloseEndsIt) {
    Start();
    Window window = WaitForWindow(kMainTitle);
    ASSERT_NE(window, 0u) << "the main window did not appear";
    EXPECT_EQ(ReadSetting("FirstRun"), 1);
    EXPECT_EQ(ReadSetting("Crashed"), 1);
    Close(window);
    int status = WaitForExit();
    ASSERT_NE(status, -1) << "the editor did not exit after its window was closed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadSetting("FirstRun"), 2);
    EXPECT_EQ(ReadSetting("Crashed"), 0);
    EXPECT_EQ(ReadSetting("Viewport3Projection"), 6);
    EXPECT_EQ(ReadSetting("Viewport3ViewMode"), 2);
}

TEST_F(EditorRun, AfterBeingKilledTheNextStartOffersTheRestore) {
    Start();
    ASSERT_NE(WaitForWindow(kMainTitle), 0u);
    Kill();
    EXPECT_EQ(ReadSetting("Crashed"), 1);

    Start();
    EXPECT_NE(WaitForWindow("Automatic restore"), 0u) << "no restore offer after an abnormal end";
}

TEST_F(EditorRun, StartedWithAFileItOpensItWithoutARestoreOffer) {
    WriteSettings({{"FirstRun", 2}, {"Crashed", 1}});
    // The smallest native file: the version, four empty viewport records and ten empty lists.
    std::vector<unsigned char> bytes = {0x01, 0xDF, 0x8E, 0x01};
    for (int pane = 0; pane < 4; ++pane) bytes.insert(bytes.end(), 33, 0);
    bytes.insert(bytes.end(), 20, 0);
    std::string model = (folder / "model.zlm").string();
    FILE* file = std::fopen(model.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    Start({model});
    Window window = WaitForWindow("model.zlm - Zelk 1.1.9");
    ASSERT_NE(window, 0u) << "the file was not opened";
    EXPECT_EQ(FindMappedWindow(display, DefaultRootWindow(display), "Automatic restore"), 0u);
    Close(window);
    EXPECT_NE(WaitForExit(), -1);
}

}  // namespace
