#pragma once
// Runs the real editor program under the test display with a profile and a
// data folder of its own, finds its windows by title, asks them to close
// the way a window manager does, and collects the exit status.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <wx/fileconf.h>

#include "WindowManager.h"

namespace editor_run {

namespace fs = std::filesystem;

// The window's title: _NET_WM_NAME (UTF-8, which holds any title), else
// WM_NAME (which the toolkit may write in Latin-1, with "?" for the
// characters Latin-1 lacks); false without either.
inline bool WindowTitle(Display* display, Window window, std::string& title) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False, utf8, &type,
                           &format, &count, &after, &data) == Success && data != nullptr) {
        const bool text = type == utf8 && format == 8;
        if (text) title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        if (text) return true;
    }
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || name == nullptr) return false;
    title = name;
    XFree(name);
    return true;
}

// Depth-first search for a mapped window whose title is title (or, unless
// exact, contains it).
inline Window FindMappedWindow(Display* display, Window window, const std::string& title, bool exact = true) {
    std::string name;
    if (WindowTitle(display, window, name)) {
        bool match = exact ? title == name : name.find(title) != std::string::npos;
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = FindMappedWindow(display, children[i], title, exact);
    if (children != nullptr) XFree(children);
    return found;
}

// What the X server shows of a window, or null when it shows nothing; the
// caller frees it with XDestroyImage.
inline XImage* WindowImage(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return nullptr;
    return XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                     static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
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
            if (!errorLog.empty()) {
                int fd = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0) dup2(fd, 2);
            }
            std::vector<char*> argv{const_cast<char*>(ZELK_EXECUTABLE)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(ZELK_EXECUTABLE, argv.data());
            _exit(127);
        }
    }

    // Waits for a mapped window with this title; 0 after the timeout.
    Window WaitForWindow(const std::string& title, double seconds = 30, bool exact = true) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Window window = FindMappedWindow(display, DefaultRootWindow(display), title, exact)) return window;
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
        // Not started, or already ended: kill(-1) would signal every process.
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    // Writes the smallest native file at path: the version, four empty
    // viewport records and ten empty lists.
    static void WriteSmallestModel(const fs::path& path) {
        std::vector<unsigned char> bytes = {0x01, 0xDF, 0x8E, 0x01};
        for (int pane = 0; pane < 4; ++pane) bytes.insert(bytes.end(), 33, 0);
        bytes.insert(bytes.end(), 20, 0);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    // The autosave a run leaves behind once it has recorded enough steps.
    void WriteAutosave() {
        fs::create_directories(folder / "zelk");
        WriteSmallestModel(folder / "zelk" / "autosave");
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

    // What the program wrote to errorLog.
    std::string StandardError() const {
        std::ifstream errors(errorLog);
        return std::string((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    }

    fs::path folder;
    std::string config;
    std::string errorLog;  // when set, the program's standard error goes to this file
    Display* display = nullptr;
    pid_t pid = -1;
};

// The editor run under a window manager (openbox), started once for the
// suite, as on a user's desktop.
class EditorRunWithOpenbox : public EditorRun {
protected:
    static void SetUpTestSuite() { s_managed = window_manager::COpenbox::Start(); }
    static void TearDownTestSuite() { window_manager::COpenbox::Stop(); }
    void SetUp() override {
        ASSERT_TRUE(s_managed) << "openbox did not start on the test display";
        EditorRun::SetUp();
    }

    static inline bool s_managed = false;
};

}  // namespace editor_run
