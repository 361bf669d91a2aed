#pragma once
// Drives the real editor program as a person would: through the X server,
// with XTest mouse moves, clicks, drags, key presses and chords, under
// openbox on the test display. The fixture starts the editor (maximized, as
// it starts itself) and finds its windows by title; every wait polls a
// condition against a generous deadline, so nothing depends on timing.
//
//   class MyTest : public xtest::EditorXTest {};
//   TEST_F(MyTest, ...) {
//       Window main = StartEditor({model}, "model.zlm - Zelk 1.1.9");
//       x->Chord({XK_Control_L, XK_a});
//       ...
//   }
//
// Include it after the program's own headers: Xlib's macros (None, Status,
// Success) clash with names there.
#include <wx/dcscreen.h>

#include "model/Dpi.h"

// gtest before Xlib (EditorRun.h includes both in that order).
#include "EditorRun.h"
#include "WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace xtest {

// Polls a condition every 50 ms until it holds or the deadline passes; the
// condition's last answer.
template <class Condition>
bool WaitUntil(Condition condition, double seconds = 30) {
    return window_manager::WaitFor(condition, seconds);
}

// A window's rectangle in root coordinates.
struct SRect {
    int x = 0, y = 0, width = 0, height = 0;
    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

class CXTestDriver {
public:
    explicit CXTestDriver(Display* display) : m_display(display) {}

    Display* display() const { return m_display; }
    Window Root() const { return DefaultRootWindow(m_display); }

    // --- windows ---------------------------------------------------------------------

    // The first mapped window with this title (or one containing it unless
    // exact), 0 when none appears before the deadline.
    Window WaitForWindow(const std::string& title, double seconds = 30, bool exact = true) {
        Window found = 0;
        WaitUntil([&] { return (found = editor_run::FindMappedWindow(m_display, Root(), title, exact)) != 0; },
                  seconds);
        return found;
    }

    // True once no mapped window has this title.
    bool WaitForWindowGone(const std::string& title, double seconds = 30, bool exact = true) {
        return WaitUntil([&] { return editor_run::FindMappedWindow(m_display, Root(), title, exact) == 0; },
                         seconds);
    }

    std::string NameOf(Window window) {
        char* name = nullptr;
        std::string text;
        if (XFetchName(m_display, window, &name) && name != nullptr) {
            text = name;
            XFree(name);
        }
        return text;
    }

    // The window's rectangle on the screen.
    SRect Geometry(Window window) {
        XWindowAttributes attributes;
        SRect rect;
        if (!XGetWindowAttributes(m_display, window, &attributes)) return rect;
        Window child = 0;
        XTranslateCoordinates(m_display, window, Root(), 0, 0, &rect.x, &rect.y, &child);
        rect.width = attributes.width;
        rect.height = attributes.height;
        return rect;
    }

    // The mapped windows inside a window (children, grandchildren, ...)
    // whose area is at least minimumArea pixels, in stacking order. A GL
    // canvas is a native child window, so this finds a window's views.
    std::vector<Window> MappedDescendants(Window window, int minimumArea = 1) {
        std::vector<Window> found;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, window, &root, &parent, &children, &count)) return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            if (attributes.width * attributes.height >= minimumArea) found.push_back(children[i]);
            for (Window inner : MappedDescendants(children[i], minimumArea)) found.push_back(inner);
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    // The windows mapped directly on the root: the top-level windows and
    // the popups (menus) of every program.
    std::vector<Window> MappedTopLevels() {
        std::vector<Window> mapped;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, Root(), &root, &parent, &children, &count)) return mapped;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
                mapped.push_back(children[i]);
        }
        if (children != nullptr) XFree(children);
        return mapped;
    }

    bool IsMappedTopLevel(Window window) {
        for (Window w : MappedTopLevels())
            if (w == window) return true;
        return false;
    }

    // Clicks the first menu of a window's menu bar (at the top left of its
    // client area) and waits for its popup to show: the popup's window, 0
    // when none shows.
    Window OpenFirstMenu(Window window) {
        const std::vector<Window> before = MappedTopLevels();
        const SRect rect = Geometry(window);
        ClickAt(rect.x + 16, rect.y + 10);
        Window popup = 0;
        WaitUntil([&] {
            for (Window w : MappedTopLevels())
                if (std::find(before.begin(), before.end(), w) == before.end()) popup = w;
            return popup != 0;
        });
        return popup;
    }

    // The window that has the keyboard focus, or 0.
    Window Focus() {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus == PointerRoot || focus == static_cast<Window>(None) ? 0 : focus;
    }

    // True when the focus lies in window or one of its children.
    bool HasFocus(Window window) {
        for (Window w = Focus(); w != 0 && w != Root();) {
            if (w == window) return true;
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(m_display, w, &root, &parent, &children, &count)) return false;
            if (children != nullptr) XFree(children);
            w = parent;
        }
        return false;
    }

    bool WaitForFocus(Window window, double seconds = 30) {
        return WaitUntil([&] { return HasFocus(window); }, seconds);
    }

    // A client message about a window to the window manager (EWMH).
    void SendToManager(Window window, const char* type, long l0, long l1 = 0, long l2 = 0, long l3 = 0) {
        XEvent event;
        std::memset(&event, 0, sizeof(event));
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = l0;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        XSendEvent(m_display, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(m_display);
    }

    // Asks the window manager to activate the window (raise and focus it);
    // 2: as a pager asks, which the manager obeys at once.
    void Activate(Window window) { SendToManager(window, "_NET_ACTIVE_WINDOW", 2, CurrentTime); }

    // Activates the window and waits until it has the keyboard.
    bool Focus(Window window, double seconds = 30) {
        if (HasFocus(window)) return true;
        Activate(window);
        return WaitForFocus(window, seconds);
    }

    // Asks the window manager to maximize the window and waits until it
    // covers the screen's width.
    bool Maximize(Window window, double seconds = 30) {
        SendToManager(window, "_NET_WM_STATE", 1 /* add */,
                      static_cast<long>(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                      static_cast<long>(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 1);
        return WaitUntil([&] { return Geometry(window).width >= ScreenWidth(); }, seconds);
    }

    int ScreenWidth() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
    int ScreenHeight() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }

    // --- mouse -----------------------------------------------------------------------

    // Moves the pointer to a point of the screen.
    void MoveTo(int x, int y) {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
        Settle();
    }

    // Moves the pointer to a point of a window, in its own coordinates.
    void MoveTo(Window window, int x, int y) {
        const SRect rect = Geometry(window);
        MoveTo(rect.x + x, rect.y + y);
    }

    void ButtonDown(unsigned button = 1) {
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XSync(m_display, False);
        Settle();
    }

    void ButtonUp(unsigned button = 1) {
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XSync(m_display, False);
        Settle();
    }

    void Click(unsigned button = 1) {
        ButtonDown(button);
        ButtonUp(button);
    }

    void ClickAt(int x, int y, unsigned button = 1) {
        MoveTo(x, y);
        Click(button);
    }

    // Presses the button at one point, moves in steps to the other and lets go.
    void Drag(int fromX, int fromY, int toX, int toY, int steps = 10, unsigned button = 1) {
        // The hand arrives at the start, so the window sees it hover there first.
        MoveTo(fromX - 4, fromY - 4);
        MoveTo(fromX, fromY);
        ButtonDown(button);
        for (int i = 1; i <= steps; ++i)
            MoveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
        ButtonUp(button);
    }

    // --- keys ------------------------------------------------------------------------

    void KeyDown(KeySym key) {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, CurrentTime);
        XSync(m_display, False);
    }

    void KeyUp(KeySym key) {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), False, CurrentTime);
        XSync(m_display, False);
    }

    // Presses and releases one key.
    void Key(KeySym key) { Chord({key}); }

    // Presses the keys in order and releases them in reverse order, e.g.
    // {XK_Control_L, XK_a} for Ctrl+A.
    void Chord(std::initializer_list<KeySym> keys) {
        for (KeySym key : keys) KeyDown(key);
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) KeyUp(*it);
        Settle();
    }

    // Types plain text: letters, digits, '.', '/', '-', '_' and spaces.
    void Type(const std::string& text) {
        for (char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            KeySym key = NoSymbol;
            switch (c) {
                case '.': key = XK_period; break;
                case '/': key = XK_slash; break;
                case '-': key = XK_minus; break;
                case '_': key = XK_underscore; break;
                case ' ': key = XK_space; break;
                default: key = XStringToKeysym(std::string(1, upper ? static_cast<char>(c - 'A' + 'a') : c).c_str());
            }
            if (c == '_') Chord({XK_Shift_L, XK_minus});
            else if (upper) Chord({XK_Shift_L, key});
            else Key(key);
        }
    }

    // --- pixels ----------------------------------------------------------------------

    // The colour of a screen point as 0xRRGGBB.
    unsigned long PixelAt(int x, int y) {
        XImage* image = XGetImage(m_display, Root(), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

private:
    // A short pause between input events, as a hand makes: the toolkit sees
    // separate events (e.g. a press and a move) instead of one burst.
    static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

    Display* m_display;
};

// While it lives, pixel sizes scale as in the program (by the screen's
// DPI), so that windows made in the test process to measure the program's
// layout match its own; the test process's DPI comes back afterwards.
class CProgramDpi {
public:
    CProgramDpi() : m_saved(GetScreenDpi()) { SetScreenDpi(wxScreenDC().GetPPI().x); }
    ~CProgramDpi() { SetScreenDpi(m_saved); }
    CProgramDpi(const CProgramDpi&) = delete;
    CProgramDpi& operator=(const CProgramDpi&) = delete;

private:
    int m_saved;
};

// The editor program run under openbox: each test starts it on a profile of
// its own and drives it with the driver `x`.
class EditorXTest : public editor_run::EditorRun {
protected:
    static void SetUpTestSuite() { Managed() = window_manager::COpenbox::Start(); }
    static void TearDownTestSuite() { window_manager::COpenbox::Stop(); }

    void SetUp() override {
        ASSERT_TRUE(Managed()) << "openbox did not start on the test display";
        editor_run::EditorRun::SetUp();
        x = std::make_unique<CXTestDriver>(display);
        // No first-run page, no restore question.
        WriteSettings({{"FirstRun", 2}, {"Crashed", 0}, {"AUTO_RESTORE", 0}, {"AUTOSAVE_INTERVAL", 0}});
    }

    void TearDown() override {
        x.reset();
        editor_run::EditorRun::TearDown();
    }

    // Starts the editor with the arguments, waits for its main window with
    // this title, maximized and focused; 0 when it does not come.
    Window StartEditor(const std::vector<std::string>& arguments, const std::string& title) {
        Start(arguments);
        Window window = x->WaitForWindow(title, 60);
        if (window == 0) return 0;
        if (!x->Maximize(window) || !x->Focus(window)) return 0;
        return window;
    }

    // Starts the editor on a model with this title, presses A over the main
    // window and waits for the animation editor to have the keyboard and for
    // its preview (the largest view inside, a window of its own once shown);
    // the editor's window and the preview's place (and the main window in
    // mainWindow when given), 0 when either fails.
    Window OpenAnimationEditorOn(const std::string& model, const std::string& title, SRect& preview,
                                 Window* mainWindow = nullptr) {
        Window main = StartEditor({model}, title);
        if (mainWindow != nullptr) *mainWindow = main;
        if (main == 0) return 0;
        const SRect rect = x->Geometry(main);
        x->MoveTo(rect.CentreX(), rect.CentreY());
        x->Key(XK_a);
        Window editor = x->WaitForWindow("Animation Editor");
        if (editor == 0 || !x->WaitForFocus(editor)) return 0;
        int area = 0;
        WaitUntil([&] {
            for (Window child : x->MappedDescendants(editor, 100 * 100)) {
                const SRect r = x->Geometry(child);
                if (r.width * r.height > area) {
                    area = r.width * r.height;
                    preview = r;
                }
            }
            return area > 0;
        });
        return area > 0 ? editor : 0;
    }

    // The file chooser with this title, just asked for in the window owner,
    // stands over it (is its transient); Escape closes it, owner has the
    // keyboard again and a second Escape closes owner (titled ownerTitle).
    void ExpectChooserOverOwnerWhichGetsTheKeysBack(Window owner, const std::string& chooserTitle,
                                                    const std::string& ownerTitle) {
        Window chooser = x->WaitForWindow(chooserTitle);
        ASSERT_NE(chooser, 0u) << "no file chooser \"" << chooserTitle << "\" opened";
        Window transientFor = 0;
        EXPECT_TRUE(XGetTransientForHint(display, chooser, &transientFor));
        EXPECT_EQ(transientFor, owner);
        x->Key(XK_Escape);
        ASSERT_TRUE(x->WaitForWindowGone(chooserTitle));
        EXPECT_TRUE(x->WaitForFocus(owner, 10)) << "the keyboard did not come back to " << ownerTitle;
        x->Key(XK_Escape);
        EXPECT_TRUE(x->WaitForWindowGone(ownerTitle)) << ownerTitle << " takes no keys after its file chooser";
    }

    // Escape in the first menu of window (titled title) closes the menu and
    // leaves the window open; Escape in the window then closes it.
    void ExpectEscapeClosesTheMenuThenTheWindow(Window window, const std::string& title) {
        const Window menu = x->OpenFirstMenu(window);
        ASSERT_NE(menu, 0u) << "the first menu of " << title << " did not open";
        x->Key(XK_Escape);
        EXPECT_TRUE(WaitUntil([&] { return !x->IsMappedTopLevel(menu); })) << "the menu stayed open";
        EXPECT_NE(x->WaitForWindow(title, 2), 0u) << "Escape in the menu closed " << title;
        ASSERT_TRUE(x->Focus(window));
        x->Key(XK_Escape);
        EXPECT_TRUE(x->WaitForWindowGone(title)) << "Escape in the window did not close " << title;
    }

    // Runs a program and returns its standard output (up to limit bytes).
    static std::string Output(const std::string& command, size_t limit = 64u << 20) {
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return out;
        char buffer[65536];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0 && out.size() < limit) out.append(buffer, n);
        pclose(pipe);
        return out;
    }

    static bool& Managed() {
        static bool managed = false;
        return managed;
    }

    std::unique_ptr<CXTestDriver> x;
};

}  // namespace xtest
