#include "platform/wx/PointerWarp.h"

#include <wx/display.h>
#include <wx/event.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstdint>
#include <deque>

#ifdef __WXGTK__
#include <dlfcn.h>
// Xlib last: its macros (None, Bool, Status ...) clash with names in wx's
// headers; this file is compiled alone for that reason.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#endif

bool CanWarpPointer() {
#ifdef __WXGTK__
    return wxGetDisplayInfo().type != wxDisplayWayland;
#else
    return true;
#endif
}

namespace {

// One pointer event as the X server reported it.
struct SRecordedEvent {
    enum EKind { Move, Press, Release } kind = Move;
    int button = 0;           // of a press or release
    uint32_t time = 0;        // server milliseconds
    wxPoint root;             // screen pixels
    bool left = false, middle = false, right = false, shift = false, control = false;
    unsigned long serial = 0; // the last request of ours the server had handled when it happened
};

// A move of the pointer the program asked for: the request's number and the offset.
struct SPointerMove {
    unsigned long serial = 0;
    wxPoint offset;
};

// The pointer events of this program's windows in the order the server sent
// them, recorded as the toolkit reads them (before it handles them), and the
// pointer moves the program asked for. A mouse event handled later finds its
// own record here.
class CPointerRecord {
public:
    static CPointerRecord& Get() {
        static CPointerRecord record;
        return record;
    }

    bool IsOn() const { return m_on; }

    void Add(const SRecordedEvent& event) {
        if (!m_events.empty()) {
            const SRecordedEvent& last = m_events.back();
            // The same event reported twice (e.g. for two devices) counts once.
            if (last.serial == event.serial && last.time == event.time && last.kind == event.kind &&
                last.button == event.button && last.root == event.root)
                return;
        }
        m_events.push_back(event);
        if (m_events.size() > kMaxEvents) {
            m_events.pop_front();
            if (m_handled > 0) --m_handled;
        }
    }

    void AddMove(unsigned long serial, wxPoint offset) {
        m_moves.push_back(SPointerMove{serial, offset});
        if (m_moves.size() > kMaxMoves) m_moves.pop_front();
    }

    // The screen position of a recorded event counted in the frame of every
    // pointer move asked for so far: the moves the server made after it
    // are added.
    wxPoint PositionNow(const SRecordedEvent& event) const {
        wxPoint at = event.root;
        for (auto it = m_moves.rbegin(); it != m_moves.rend() && it->serial > event.serial; ++it) at += it->offset;
        return at;
    }

    // The record of a press or release; the records before it are done with.
    const SRecordedEvent* FindButton(SRecordedEvent::EKind kind, int button, uint32_t time) {
        for (size_t i = m_handled; i < m_events.size(); ++i)
            if (Matches(m_events[i], kind, button, time)) {
                m_handled = i + 1;
                Trim();
                return &m_events[m_handled - 1];
            }
        // Reported again (a double click after its press).
        for (size_t i = m_handled; i-- > 0;)
            if (Matches(m_events[i], kind, button, time)) return &m_events[i];
        return nullptr;
    }

    // The record a move stands for: the last move the server reported from
    // this one on before the next press or release.
    const SRecordedEvent* FindMove(uint32_t time) const {
        size_t i = m_handled;
        while (i < m_events.size() && !(m_events[i].kind == SRecordedEvent::Move && m_events[i].time == time)) ++i;
        if (i == m_events.size()) return nullptr;
        while (i + 1 < m_events.size() && m_events[i + 1].kind == SRecordedEvent::Move) ++i;
        return &m_events[i];
    }

    void Install();

private:
    static constexpr size_t kMaxEvents = 8192;
    static constexpr size_t kMaxMoves = 1024;
    static constexpr size_t kKeptHandled = 64;

    static bool Matches(const SRecordedEvent& e, SRecordedEvent::EKind kind, int button, uint32_t time) {
        return e.kind == kind && e.button == button && e.time == time;
    }

    void Trim() {
        if (m_handled <= 2 * kKeptHandled) return;
        const size_t drop = m_handled - kKeptHandled;
        m_events.erase(m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(drop));
        m_handled -= drop;
    }

    std::deque<SRecordedEvent> m_events;
    // Records before this index belong to events already handled.
    size_t m_handled = 0;
    std::deque<SPointerMove> m_moves;
    bool m_on = false;
    bool m_tried = false;
};

#ifdef __WXGTK__
// Xlib and GDK are loaded with the toolkit; their functions are looked up
// rather than linked, as the program needs little else of them.
template <class F>
F Lookup(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

Display* XDisplay() {
    const wxDisplayInfo info = wxGetDisplayInfo();
    return info.type == wxDisplayX11 ? static_cast<Display*>(info.dpy) : nullptr;
}

int g_inputOpcode = -1;

void SetFlagsFromCoreState(SRecordedEvent& record, unsigned state) {
    record.left = (state & Button1Mask) != 0;
    record.middle = (state & Button2Mask) != 0;
    record.right = (state & Button3Mask) != 0;
    record.shift = (state & ShiftMask) != 0;
    record.control = (state & ControlMask) != 0;
}

bool IsButtonSet(const XIButtonState& buttons, int button) {
    return button < buttons.mask_len * 8 && XIMaskIsSet(buttons.mask, button);
}

// The toolkit's filter of every X event it reads: records the pointer's.
int RecordPointerEvent(void* xevent, void* /*gdkEvent*/, void* /*data*/) {
    const XEvent& event = *static_cast<const XEvent*>(xevent);
    SRecordedEvent record;
    switch (event.type) {
        case MotionNotify:
        case ButtonPress:
        case ButtonRelease: {
            // Core events (a server without the input extension).
            const bool motion = event.type == MotionNotify;
            record.kind = motion ? SRecordedEvent::Move
                                 : event.type == ButtonPress ? SRecordedEvent::Press : SRecordedEvent::Release;
            record.serial = event.xany.serial;
            record.time = static_cast<uint32_t>(motion ? event.xmotion.time : event.xbutton.time);
            record.root = motion ? wxPoint(event.xmotion.x_root, event.xmotion.y_root)
                                 : wxPoint(event.xbutton.x_root, event.xbutton.y_root);
            record.button = motion ? 0 : static_cast<int>(event.xbutton.button);
            SetFlagsFromCoreState(record, motion ? event.xmotion.state : event.xbutton.state);
            break;
        }
        case GenericEvent: {
            const XGenericEventCookie& cookie = event.xcookie;
            if (cookie.extension != g_inputOpcode || cookie.data == nullptr) return 0;
            if (cookie.evtype != XI_Motion && cookie.evtype != XI_ButtonPress && cookie.evtype != XI_ButtonRelease)
                return 0;
            const auto& device = *static_cast<const XIDeviceEvent*>(cookie.data);
            record.kind = cookie.evtype == XI_Motion        ? SRecordedEvent::Move
                          : cookie.evtype == XI_ButtonPress ? SRecordedEvent::Press
                                                            : SRecordedEvent::Release;
            record.serial = device.serial;
            record.time = static_cast<uint32_t>(device.time);
            record.root = wxPoint(static_cast<int>(device.root_x), static_cast<int>(device.root_y));
            record.button = record.kind == SRecordedEvent::Move ? 0 : device.detail;
            record.left = IsButtonSet(device.buttons, 1);
            record.middle = IsButtonSet(device.buttons, 2);
            record.right = IsButtonSet(device.buttons, 3);
            record.shift = (device.mods.effective & ShiftMask) != 0;
            record.control = (device.mods.effective & ControlMask) != 0;
            break;
        }
        default:
            return 0;
    }
    CPointerRecord::Get().Add(record);
    return 0;  // the toolkit goes on with the event
}
#endif

void CPointerRecord::Install() {
    if (m_tried) return;
#ifdef __WXGTK__
    Display* display = XDisplay();
    if (display == nullptr && wxGetDisplayInfo().type == wxDisplayX11) return;  // not open yet: tried again later
    m_tried = true;
    using FAddFilter = void (*)(void*, int (*)(void*, void*, void*), void*);
    using FQueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    using FNextRequest = unsigned long (*)(Display*);
    const auto addFilter = Lookup<FAddFilter>("gdk_window_add_filter");
    const auto queryExtension = Lookup<FQueryExtension>("XQueryExtension");
    const auto nextRequest = Lookup<FNextRequest>("XNextRequest");
    if (display == nullptr || addFilter == nullptr || queryExtension == nullptr || nextRequest == nullptr) return;
    int event = 0, error = 0;
    if (!queryExtension(display, "XInputExtension", &g_inputOpcode, &event, &error)) g_inputOpcode = -1;
    // No window: the filter sees every event the toolkit reads.
    addFilter(nullptr, &RecordPointerEvent, nullptr);
    m_on = true;
#else
    m_tried = true;
#endif
}

#ifdef __WXGTK__
// Xlib's relative warp on the toolkit's own connection, so that it is ordered
// with the toolkit's requests; its number is recorded, so events the server
// sent before it are told from those after.
bool MoveOnX11(int dx, int dy) {
    using FWarpPointer = int (*)(Display*, Window, Window, int, int, unsigned int, unsigned int, int, int);
    using FFlush = int (*)(Display*);
    using FNextRequest = unsigned long (*)(Display*);
    static const auto warp = Lookup<FWarpPointer>("XWarpPointer");
    static const auto flush = Lookup<FFlush>("XFlush");
    static const auto nextRequest = Lookup<FNextRequest>("XNextRequest");
    Display* display = XDisplay();
    if (display == nullptr || warp == nullptr || flush == nullptr) return false;
    if (nextRequest != nullptr) CPointerRecord::Get().AddMove(nextRequest(display), wxPoint(dx, dy));
    // No source and no destination window: the server moves the pointer by
    // (dx, dy) from where it is when it handles the request.
    warp(display, 0, 0, 0, 0, 0, 0, dx, dy);
    flush(display);
    return true;
}
#endif

}  // namespace

bool MovePointerBy(wxWindow& window, int dx, int dy) {
    if (!CanWarpPointer()) return false;
    if (dx == 0 && dy == 0) return true;
#ifdef __WXGTK__
    const bool moved = MoveOnX11(dx, dy);
#else
    const bool moved = false;
#endif
    if (!moved) {
        // Without the relative move: from the position asked just now.
        const wxPoint at = window.ScreenToClient(wxGetMousePosition());
        window.WarpPointer(at.x + dx, at.y + dy);
    }
    wxGetMousePosition();
    return true;
}

wxMouseState PointerOfEvent(wxWindow& window, const wxMouseEvent& event, bool* recorded) {
    wxMouseState state = event;
    if (recorded != nullptr) *recorded = false;
    CPointerRecord& record = CPointerRecord::Get();
    record.Install();
    if (!record.IsOn()) return state;
    const wxEventType type = event.GetEventType();
    const auto time = static_cast<uint32_t>(event.GetTimestamp());
    const SRecordedEvent* found = nullptr;
    if (type == wxEVT_MOTION) {
        found = record.FindMove(time);
        if (found != nullptr) {
            // A move's buttons and keys are asked of the server when it is
            // handled; the record has those of its moment.
            state.SetLeftDown(found->left);
            state.SetMiddleDown(found->middle);
            state.SetRightDown(found->right);
            state.SetShiftDown(found->shift);
            state.SetControlDown(found->control);
        }
    } else if (event.ButtonDown() || event.ButtonDClick() || event.ButtonUp()) {
        const int button = event.GetButton();
        const int xButton = button == wxMOUSE_BTN_LEFT     ? 1
                            : button == wxMOUSE_BTN_MIDDLE ? 2
                            : button == wxMOUSE_BTN_RIGHT  ? 3
                                                           : -1;
        if (xButton > 0)
            found = record.FindButton(event.ButtonUp() ? SRecordedEvent::Release : SRecordedEvent::Press, xButton,
                                      time);
    }
    if (found == nullptr) return state;
    state.SetPosition(window.ScreenToClient(record.PositionNow(*found)));
    if (recorded != nullptr) *recorded = true;
    return state;
}

CEndlessPointer::CEndlessPointer() {
    // Recording starts before the first event comes.
    CPointerRecord::Get().Install();
}

wxMouseState CEndlessPointer::Read(wxWindow& window, const wxMouseEvent& event) {
    bool recorded = false;
    wxMouseState state = PointerOfEvent(window, event, &recorded);
    if (!recorded && m_holding) state.SetPosition(window.ScreenToClient(wxGetMousePosition()));
    m_read = state.GetPosition();
    return state;
}

bool CEndlessPointer::MoveTo(wxWindow& window, int x, int y) {
    if (!MovePointerBy(window, x - m_read.x, y - m_read.y)) return false;
    m_read = wxPoint(x, y);
    m_holding = true;
    return true;
}

bool CEndlessPointer::MoveBy(wxWindow& window, int dx, int dy) {
    if (!MovePointerBy(window, dx, dy)) return false;
    m_read += wxPoint(dx, dy);
    m_holding = true;
    return true;
}
