#pragma once
// A window manager (openbox) on the test display, for the tests that need
// one: focus given to the window clicked, stacking, decorations. A suite
// starts it once and stops it at its end, so the other suites keep running
// on a bare X server. When another window manager already runs, that one is
// used and left alone.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace window_manager {

inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The window a window's _NET_SUPPORTING_WM_CHECK names; None without one.
inline Window SupportingWindow(Display* display, Window window, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        if (count == 1) named = *reinterpret_cast<Window*>(data);
        XFree(data);
    }
    return named;
}

// True while a window manager announces itself: the root window names a
// check window that still exists and names itself (a manager that has
// ended leaves the root's property behind).
inline bool IsRunning() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    bool running = false;
    if (check != None) {
        auto* previous = XSetErrorHandler(IgnoreXError);
        Window child = SupportingWindow(display, DefaultRootWindow(display), check);
        running = child != None && SupportingWindow(display, child, check) == child;
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    XCloseDisplay(display);
    return running;
}

// Polls a condition every 50 ms for at most the given seconds.
template <class Condition>
bool WaitFor(Condition condition, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

class COpenbox {
public:
    // Starts openbox unless a window manager runs; true once one runs.
    static bool Start() {
        if (IsRunning()) return true;
        Pid() = fork();
        if (Pid() == 0) {
            // It goes with the test program, even when that one crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        return Pid() > 0 && WaitFor(IsRunning, 30);
    }

    // Stops the openbox this program started and waits until it is gone.
    static void Stop() {
        if (Pid() <= 0) return;
        kill(Pid(), SIGTERM);
        const bool ended = WaitFor([] { return waitpid(Pid(), nullptr, WNOHANG) == Pid(); }, 20);
        if (!ended) {
            kill(Pid(), SIGKILL);
            waitpid(Pid(), nullptr, 0);
        }
        Pid() = -1;
    }

private:
    static pid_t& Pid() {
        static pid_t pid = -1;
        return pid;
    }
};

}  // namespace window_manager
