#pragma once
// Reading back what the X server shows, for GUI tests that check or keep
// screenshots. Include after the wx and gtest headers: Xlib's macros clash
// with names they use.

#include <unistd.h>

#include <string>

#include <wx/image.h>
#include <wx/window.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The folder of the test program (the build folder), with a trailing '/'.
inline std::string BuildFolder() {
    char path[4096] = {0};
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string text(path, length > 0 ? static_cast<size_t>(length) : 0);
    return text.substr(0, text.find_last_of('/') + 1);
}

// What the X server shows of a window, read from the root window (the
// toolkit's screen device context can hand back an older picture).
inline wxImage Screenshot(wxWindow* window) {
    wxRect rect = window->GetScreenRect();
    wxImage image(rect.width, rect.height);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return image;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, static_cast<unsigned>(rect.width),
                             static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    if (shot != nullptr) {
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x) {
                unsigned long pixel = XGetPixel(shot, x, y);
                image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            }
        }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
    return image;
}
