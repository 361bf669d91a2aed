// The Plane tool's "Rows" field typed out of range, as a person does it in
// the maximized frame under openbox: the tool chosen with its button, a
// click into the field, its text selected, 2000 typed and Tab pressed, all
// through the X server. Exactly one message box comes (the toolkit's own,
// found on the screen by its title); Enter through the X server dismisses
// it, no other one follows once the events have settled, and the field
// shows the last valid value the tool took while the digits were typed.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/anybutton.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/ToolDialogPanel.h"
#include "app/ToolsPanel.h"
#include "resources/CommandIds.h"
#include "tools/ToolPlane.h"
#include "XTestShellFixture.h"

namespace {

// The message box's title: the program's name (the message has no caption).
const char* const kMessageTitle = "Zelk";

// A host whose message boxes are the toolkit's real ones, shown modally
// over the frame, so that they take the focus as they do for a person.
class CRealMessageHost : public CScriptedWxHost {
public:
    EMsgAnswer MessageBox(const std::string& text, const std::string& caption, EMsgIcon icon,
                          EMsgButtons buttons) override {
        messages.push_back(text);
        return CWxHostServices::MessageBox(text, caption, icon, buttons);
    }
};

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// While it lives, X errors on the test's own connection (a window gone
// between two questions about it) are ignored instead of ending the run.
class CIgnoredXErrors {
public:
    explicit CIgnoredXErrors(Display* display) : m_display(display) {
        XSync(m_display, False);
        m_old = XSetErrorHandler(IgnoreXError);
    }
    ~CIgnoredXErrors() {
        XSync(m_display, False);
        XSetErrorHandler(m_old);
    }
    CIgnoredXErrors(const CIgnoredXErrors&) = delete;
    CIgnoredXErrors& operator=(const CIgnoredXErrors&) = delete;

private:
    Display* m_display;
    XErrorHandler m_old = nullptr;
};

// Every mapped window under `window` titled `title`.
void CollectMapped(Display* display, Window window, const std::string& title, std::vector<Window>& found) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        const bool match = title == name;
        XFree(name);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            found.push_back(window);
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) CollectMapped(display, children[i], title, found);
    if (children != nullptr) XFree(children);
}

// Watches the screen for message boxes while the program runs them
// modally (its timer ticks inside their event loops): it notes each box
// that is mapped and the most mapped at once, and presses Enter through the
// X server in each box once it has the keyboard.
class CMessageBoxWatch : public wxTimer {
public:
    explicit CMessageBoxWatch(xtest::CXTestDriver& x) : m_x(x) {}
    ~CMessageBoxWatch() override { Stop(); }

    std::vector<Window> MappedBoxes() {
        CIgnoredXErrors ignored(m_x.display());
        std::vector<Window> boxes;
        CollectMapped(m_x.display(), m_x.Root(), kMessageTitle, boxes);
        return boxes;
    }

    void Notify() override {
        ++ticks;
        const std::vector<Window> boxes = MappedBoxes();
        shown = boxes.size();
        mostAtOnce = std::max(mostAtOnce, shown);
        seen.insert(boxes.begin(), boxes.end());
        for (Window box : boxes) {
            bool focused = false;
            {
                CIgnoredXErrors ignored(m_x.display());
                focused = m_x.HasFocus(box);
            }
            if (!focused || answered.count(box) != 0) continue;
            answered.insert(box);
            const KeyCode enter = XKeysymToKeycode(m_x.display(), XK_Return);
            XTestFakeKeyEvent(m_x.display(), enter, True, CurrentTime);
            XTestFakeKeyEvent(m_x.display(), enter, False, CurrentTime);
            XSync(m_x.display(), False);
            break;
        }
    }

    std::set<Window> seen;      // every box mapped so far
    std::set<Window> answered;  // the boxes Enter was pressed in
    size_t shown = 0;           // mapped at the latest tick
    size_t mostAtOnce = 0;
    int ticks = 0;

private:
    xtest::CXTestDriver& m_x;
};

class PlaneRowsMessage : public XTestShellFixture {
protected:
    void SetUp() override {
        XTestShellFixture::SetUp();
        if (HasFatalFailure()) return;
        realHost = std::make_unique<CRealMessageHost>();
        realHost->SetFrame(frame, &frame->Hooks());
        SetHost(realHost.get());
    }
    void TearDown() override {
        if (host != nullptr) SetHost(host.get());
        XTestShellFixture::TearDown();
        realHost.reset();
    }

    static wxPoint CentreOf(wxWindow* window) {
        return window->GetScreenPosition() + wxPoint(window->GetSize().x / 2, window->GetSize().y / 2);
    }

    std::unique_ptr<CRealMessageHost> realHost;
};

TEST_F(PlaneRowsMessage, RowsTypedOutOfRangeBringOneMessageAndTheFieldKeepsTheLastValidValue) {
    ASSERT_TRUE(MaximizeFrame());

    // The Plane tool, chosen with its button.
    wxAnyButton* button = frame->GetToolsPanel()->GetButton(ID_TOOL_PLANE);
    ASSERT_NE(button, nullptr);
    const wxPoint buttonCentre = CentreOf(button);
    x->ClickAt(buttonCentre.x, buttonCentre.y);
    auto* tool = dynamic_cast<CToolPlane*>(frame->GetTool(TOOL_PLANE));
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return frame->GetCurrentTool() == tool; })) << "the Plane button was not taken";
    auto* dialog = dynamic_cast<CToolDialogPanel*>(frame->GetToolDialog(TOOL_PLANE));
    ASSERT_NE(dialog, nullptr);
    auto* rows = dynamic_cast<wxTextCtrl*>(dialog->GetControl(CToolPlane::ID_ROWS));
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rows->IsShownOnScreen(); }));
    Pump(5);  // the tools panel settles before the field is clicked
    ASSERT_EQ(rows->GetValue(), "1");
    ASSERT_EQ(tool->Rows, 1);

    // A click into the field, its text selected with Home and Shift+End.
    const wxPoint rowsCentre = CentreOf(rows);
    x->ClickAt(rowsCentre.x, rowsCentre.y);
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == rows; })) << "the click did not reach the field";
    x->Key(XK_Home);
    x->Chord({XK_Shift_L, XK_End});
    ASSERT_TRUE(PumpUntil([&] { return rows->GetStringSelection() == "1"; })) << "the field's text is not selected";

    // 2000 and Tab, queued at the X server; the watch answers the message
    // box with Enter once it has the keyboard.
    CMessageBoxWatch watch(*x);
    watch.Start(50);
    x->Type("2000");
    x->Key(XK_Tab);
    ASSERT_TRUE(PumpUntil([&] { return !watch.seen.empty() && watch.shown == 0; }, 60))
        << "no message box came and went: " << watch.seen.size() << " seen, " << watch.shown << " shown";

    // The events settle: the frame has the keyboard again and, for a run of
    // the watch's ticks, nothing waits in the queue and no box is mapped.
    EXPECT_TRUE(PumpUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus != nullptr && wxGetTopLevelParent(focus) == frame;
    })) << "the frame did not get the keyboard back";
    int quietTicks = 0, lastTick = watch.ticks;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (watch.ticks == lastTick) return false;
            lastTick = watch.ticks;
            quietTicks = !wxTheApp->Pending() && watch.shown == 0 ? quietTicks + 1 : 0;
            return quietTicks >= 10;
        },
        60))
        << "the events did not settle";
    const size_t mappedAfter = watch.MappedBoxes().size();
    watch.Stop();

    EXPECT_EQ(watch.seen.size(), 1u) << "message boxes shown";
    EXPECT_EQ(watch.mostAtOnce, 1u) << "message boxes stacked";
    EXPECT_EQ(mappedAfter, 0u);
    ASSERT_FALSE(realHost->messages.empty());
    EXPECT_EQ(realHost->messages.size(), 1u);
    EXPECT_EQ(realHost->messages.front(), "Enter an integer between 1 and 1024.");
    // The digits were read as they came: 200 was the last valid value.
    EXPECT_EQ(rows->GetValue(), "200");
    EXPECT_EQ(tool->Rows, 200);
}

}  // namespace
