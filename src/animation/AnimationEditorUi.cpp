/*
 * Hosts the animation editor in a wxWidgets frame, with a menu bar, eight view toggle buttons,
 * undo and redo buttons, an OpenGL canvas and the animations panel, and routes menu, key, mouse
 * and timer events into the editor base and its Preview. RunAnimationEditorCommand creates the
 * frame, and RunModal shows it and spins a nested event loop with other windows disabled until
 * OnClose writes the animations back and exits that loop. Afterwards the command reads Modified,
 * destroys the frame and, if anything changed, saves a document state. ViewMode is the shared
 * state behind the toggle buttons, the View menu checks and the current camera. Playback runs on a
 * one-shot timer whose requested paint schedules the next tick, and ticks are held back while
 * process processor use is too high.
 */
#include "animation/AnimationEditorFrame.h"

#include <wx/button.h>
#include <wx/cursor.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/glcanvas.h>
#include <wx/menu.h>
#include <wx/tglbtn.h>
#include <wx/utils.h>

#include "animation/AnimationsPanelWindow.h"
#include "app/CommandMap.h"
#include "app/Icons.h"
#include "document/ZelkDoc.h"
#include "model/Dpi.h"
#include "platform/wx/PointerWarp.h"
#include "platform/HostServices.h"
#include "platform/wx/WxHostServices.h"
#include "resources/CommandIds.h"

#include <time.h>

#include <algorithm>
#include <chrono>

// If set, RunModal queues one call to this hook with the frame once its nested loop is processing
// events.
std::function<void(CAnimationEditorFrame&)> CAnimationEditorFrame::s_onShown;

namespace {

// The editor's own command numbers.
constexpr int ID_SHOW_SKELETON = 33424;
constexpr int ID_SHADING_FIRST = 158;  // 158 wireframe .. 161 textured
constexpr int ID_WIREFRAME_OVERLAY = 162;
constexpr int ID_VIEW_KEY_FIRST = 33372;  // F1 .. F8: 33372 .. 33379

// The row's index in kViewModes is the mode number used by ViewMode, ViewButtons and
// RunViewCommand. Pitch and yaw feed SetViewAngles for every mode except
// CPreviewCameras::kOrthoRotate, which takes the cameras' saved angles instead.
struct SViewMode {
    const char* label;
    int menuCommand;
    const char* menuText;
    float pitch;
    float yaw;
};

// The eight view modes: button text, View menu item and angles.
const SViewMode kViewModes[8] = {
    {"Front", 33381, "Front\tF1", 0, 0},        {"Back", 33386, "Back\tF2", 0, 180},
    {"Left", 33382, "Left\tF3", 0, 90},         {"Right", 33383, "Right\tF4", 0, -90},
    {"Top", 33384, "Top\tF5", 90, 0},           {"Bottom", 33385, "Bottom\tF6", -90, 0},
    {"Ortho Rotate", 33387, "Ortho Rotate\tF7", 0, 0}, {"Persp Rotate", 33388, "Persp Rotate\tF8", 45, 45},
};

// Processor seconds the whole process has used (all its threads).
double ProcessorSeconds() {
    // CLOCK_PROCESS_CPUTIME_ID counts processor time over all threads of the process, not wall
    // time; for example, 2 s plus 500000000 ns gives 2.5.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The flags the posing reads from a mouse event, with the buttons and keys
// held when it happened (at).
unsigned MouseFlags(const wxMouseEvent& event, const wxMouseState& at) {
    unsigned flags = 0;
    if (at.LeftIsDown()) flags |= MK_LEFT;
    if (at.ControlDown()) flags |= MK_CTRL;
    // Middle is set when the button is held or when the event itself is for the middle button,
    // whatever the held state reports.
    if (at.MiddleIsDown() || event.GetButton() == wxMOUSE_BTN_MIDDLE) flags |= MK_MIDDLE;
    return flags;
}
// Reads the held state from the event itself. Canvas handlers use the two-argument form with the
// state from m_pointer.Read.
unsigned MouseFlags(const wxMouseEvent& event) { return MouseFlags(event, event); }

// Linear search that gives the index into kViewModes, or -1 for any other command (such as shading
// ids 158..161). Callers use this to tell view commands from shading commands.
int ModeOfMenuCommand(int command) {
    for (int mode = 0; mode < 8; ++mode)
        if (kViewModes[mode].menuCommand == command) return mode;
    return -1;
}

}  // namespace

// BuildControls creates Canvas and Panel, which Layout and the handlers use, so it runs before the
// size handler is bound. The timer's owner must be this frame for wxEVT_TIMER to reach the binding
// below.
CAnimationEditorFrame::CAnimationEditorFrame(CZelkDoc& doc, wxWindow* mainFrame, std::function<void(int)> sendCommand)
    : wxFrame(nullptr, wxID_ANY, "Animation Editor"), CAnimationEditor(doc), m_mainFrame(mainFrame),
      m_sendCommand(std::move(sendCommand)) {
    // The window answers its own commands and update-UI events.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    Preview.SetEditor(this);
    BuildMenus();
    BuildControls();
    PlaybackTimer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPlaybackTimer(); });
    Bind(wxEVT_CHAR_HOOK, &CAnimationEditorFrame::OnKey, this);
    // Lets OnKey ask m_menus.AnyOpen() whether a menu currently owns the keyboard.
    m_menus.Watch(*this);
    Bind(wxEVT_CLOSE_WINDOW, &CAnimationEditorFrame::OnClose, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skip keeps wx's own size handling; Layout then places the children against the main
        // frame's client rectangle when maximized.
        event.Skip();
        Layout(IsMaximized());
    });
}

CAnimationEditorFrame::~CAnimationEditorFrame() {
    // The timer stops first so no tick reaches a frame being destroyed; the frame owns the last
    // context menu and deletes it here.
    PlaybackTimer.Stop();
    delete m_contextMenu;
}

// --- set-up --------------------------------------------------------------------------------

void CAnimationEditorFrame::BuildMenus() {
    auto* file = new wxMenu;
    file->Append(CommandToWxId(ID_ANIMATION_IMPORT), "Import");
    file->Append(CommandToWxId(ID_ANIMATION_EXPORT), "Export");
    auto* view = new wxMenu;
    // Modes 0..5 are the fixed views; a separator then sets off the two rotate modes 6 and 7.
    for (int mode : {0, 1, 2, 3, 4, 5}) view->AppendCheckItem(CommandToWxId(kViewModes[mode].menuCommand), kViewModes[mode].menuText);
    view->AppendSeparator();
    for (int mode : {6, 7}) view->AppendCheckItem(CommandToWxId(kViewModes[mode].menuCommand), kViewModes[mode].menuText);
    auto* bar = new wxMenuBar;
    bar->Append(file, "File");
    bar->Append(view, "View");
    SetMenuBar(bar);
    // One handler serves both the menu bar and the canvas context menu, since both use ids from
    // CommandToWxId. Import and export go to the main program through m_sendCommand and are
    // dropped when it is empty. View modes and shading 158..161 go to OnViewCommandRange, the
    // skeleton and overlay items flip a Preview flag and ask for a paint, and everything else is
    // skipped so it keeps propagating.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        const int command = WxIdToCommand(event.GetId());
        if (command == ID_ANIMATION_IMPORT || command == ID_ANIMATION_EXPORT) {
            if (m_sendCommand) m_sendCommand(command);
        } else if (ModeOfMenuCommand(command) >= 0 || (command >= ID_SHADING_FIRST && command <= ID_SHADING_FIRST + 3)) {
            OnViewCommandRange(command);
        } else if (command == ID_SHOW_SKELETON) {
            Preview.ShowSkeleton = !Preview.ShowSkeleton;
            RedrawPreview();
        } else if (command == ID_WIREFRAME_OVERLAY) {
            Preview.WireframeOverlay = !Preview.WireframeOverlay;
            RedrawPreview();
        } else {
            event.Skip();
        }
    });
    // Check marks are refreshed from ViewMode each time a menu opens, rather than on every change
    // of view.
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent&) {
        for (int mode = 0; mode < 8; ++mode)
            if (wxMenuItem* item = GetMenuBar()->FindItem(CommandToWxId(kViewModes[mode].menuCommand)))
                item->Check(IsViewChecked(kViewModes[mode].menuCommand));
    });
}

void CAnimationEditorFrame::BuildControls() {
    for (int mode = 0; mode < 8; ++mode) {
        // The plain toggle buttons act as a radio group: a click on a pressed button unpresses it,
        // but OnViewRadio leads to MirrorViewButtons, which presses exactly the button for
        // ViewMode again.
        ViewButtons[mode] = new wxToggleButton(this, wxID_ANY, kViewModes[mode].label);
        ViewButtons[mode]->SetToolTip(kViewModes[mode].label);
        ViewButtons[mode]->Bind(wxEVT_TOGGLEBUTTON, [this, mode](wxCommandEvent&) { OnViewRadio(mode); });
    }
    UndoButton = new wxButton(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    UndoButton->SetBitmap(LoadIconBitmap(256, 16));
    UndoButton->SetToolTip("Undo");
    UndoButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUndo(); });
    RedoButton = new wxButton(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    RedoButton->SetBitmap(LoadIconBitmap(255, 16));
    RedoButton->SetToolTip("Redo");
    RedoButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRedo(); });

    // No GL setup happens here; OnPaintCanvas initialises the preview on the first paint.
    Canvas = COpenGLPreview::CreateTargetCanvas(this);
    Canvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaintCanvas(); });
    // Left and middle presses share one handler, which tells them apart with event.MiddleDown();
    // releases at the two up bindings do the same with MiddleUp().
    Canvas->Bind(wxEVT_LEFT_DOWN, &CAnimationEditorFrame::OnCanvasLeftDown, this);
    Canvas->Bind(wxEVT_MIDDLE_DOWN, &CAnimationEditorFrame::OnCanvasLeftDown, this);
    Canvas->Bind(wxEVT_MOTION, &CAnimationEditorFrame::OnCanvasMotion, this);
    Canvas->Bind(wxEVT_LEFT_UP, &CAnimationEditorFrame::OnCanvasLeftUp, this);
    Canvas->Bind(wxEVT_MIDDLE_UP, &CAnimationEditorFrame::OnCanvasLeftUp, this);
    Canvas->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { Preview.Filmstrip.Hovered = -1; });
    // Losing capture cancels a filmstrip drag, so a later release is not taken as the end of a
    // drag.
    Canvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        Preview.Filmstrip.DragArmed = Preview.Filmstrip.Dragging = false;
    });
    Canvas->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& event) { ShowContextMenu(event.GetPosition()); });

    Panel = new CAnimationsPanelWindow(this, *this, m_sendCommand);

    // Posing works through these callbacks. Redraw only asks for a paint, and SwitchView changes
    // ViewMode and the camera without painting.
    CPreviewPosing& posing = *Preview.Posing;
    posing.Redraw = [this] { RedrawPreview(); };
    posing.SwitchView = [this](int mode) { RunViewCommand(mode); };
    posing.HoldCursor = [this](int dx, int dy) {
        // An endless drag: the pointer goes back to where the drag began.
        Canvas->SetCursor(wxCursor(wxCURSOR_BLANK));
        // The pointer is moved back by the drag step, so a move of 5 right and 2 down gives
        // MoveBy(-5, -2) and the drag never reaches the canvas edge.
        m_pointer.MoveBy(*Canvas, -dx, -dy);
    };
    posing.ShowCursor = [this] {
        m_pointer.Release();
        Canvas->SetCursor(wxNullCursor);
    };
    Canvas->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
        // Zooming needs a current view, which exists only after the first paint has initialised
        // the cameras and called RunViewCommand.
        if (Preview.Posing && Preview.Cameras.CurrentView != nullptr)
            Preview.Posing->SetWheelZoom(MouseFlags(event), event.GetWheelRotation(), event.GetX(), event.GetY());
    });
}

// The frame takes the main frame's size at the origin. The buttons mirror ViewMode before the
// first paint, and the panel is mirrored last, after OpenCopy and Layout have settled the editor's
// state and the panel's place.
void CAnimationEditorFrame::Open() {
    CWaitCursor wait;
    if (m_mainFrame != nullptr) SetSize(wxRect(wxPoint(0, 0), m_mainFrame->GetSize()));
    MirrorViewButtons();
    OpenCopy();
    Layout(false);
    Panel->Mirror();
}

// A fixed layout in DPI-scaled pixels. At scale 1, the eight buttons sit 86 apart from x 3, which
// ends x at 691, so Undo lands at 699 and Redo at 729. A client of 1280x800 gives a canvas of
// 977x760. The max(1, ...) keeps a tiny window from giving the canvas a zero or negative size.
void CAnimationEditorFrame::Layout(bool maximized) {
    const wxRect client = (maximized && m_mainFrame != nullptr) ? m_mainFrame->GetClientRect() : GetClientRect();
    int x = ScaleForDpi(3);
    for (wxToggleButton* button : ViewButtons) {
        button->SetSize(x, ScaleForDpi(3), ScaleForDpi(84), ScaleForDpi(24));
        x += ScaleForDpi(86);
    }
    UndoButton->SetSize(x + ScaleForDpi(8), ScaleForDpi(3), ScaleForDpi(28), ScaleForDpi(24));
    RedoButton->SetSize(x + ScaleForDpi(38), ScaleForDpi(3), ScaleForDpi(28), ScaleForDpi(24));
    const int width = std::max(1, client.GetWidth() - ScaleForDpi(303));
    const int height = std::max(1, client.GetHeight() - ScaleForDpi(40));
    Canvas->SetSize(ScaleForDpi(3), ScaleForDpi(30), width, height);
    // The filmstrip band follows the canvas's new client height.
    Preview.Filmstrip.Resize(Canvas->GetClientSize().GetHeight(), Preview.IsInitialised());
    if (Panel != nullptr) Panel->Place(client);
}

void CAnimationEditorFrame::RunModal() {
    Open();
    Show();
    Raise();
    // wxWindowDisabler disables every other top-level window for the scope, and they are enabled
    // again when RunModal returns.
    wxWindowDisabler disabler(this);
    CDialogOwner owner(this);
    wxGUIEventLoop loop;
    // Stored so OnClose can exit this loop from inside a handler.
    m_loop = &loop;
    // Queued with CallAfter so the hook runs from inside the loop; the flag is checked again
    // because the hook may be cleared before the call comes.
    if (s_onShown) CallAfter([this] { if (s_onShown) s_onShown(*this); });
    // A close that came during Open or Show has already set m_closed, and running the loop then
    // would never end it.
    if (!m_closed) loop.Run();
    m_loop = nullptr;
    Hide();
}

// Only the first close stops playback and writes back; a repeated close only exits the loop and
// hides. Vetoing keeps wx from destroying the frame, because RunAnimationEditorCommand destroys it
// itself after reading Modified.
void CAnimationEditorFrame::OnClose(wxCloseEvent& event) {
    // Every close writes the animations back; the editor object lives on
    // until the command that opened it has read Modified.
    if (!m_closed) {
        m_closed = true;
        PlaybackTimer.Stop();
        Playing = false;
        WriteBack();
    }
    // Exiting makes loop.Run return in RunModal, which then clears m_loop and hides.
    if (m_loop != nullptr && m_loop->IsRunning()) m_loop->Exit();
    if (event.CanVeto()) event.Veto();
    Hide();
}

// --- views -------------------------------------------------------------------------------------

void CAnimationEditorFrame::RunViewCommand(int mode) {
    // Modes outside 0..7 are ignored. The caller is responsible for painting; this method changes
    // only state.
    if (mode < 0 || mode > 7) return;
    ViewMode = mode;
    MirrorViewButtons();
    CPreviewCameras& cameras = Preview.Cameras;
    // The ortho-rotate view resumes from the cameras' saved angles; every other mode takes its
    // view by index from Cameras.Views and its angles from the table.
    if (mode == CPreviewCameras::kOrthoRotate) {
        cameras.CurrentView = cameras.FindOrthoView();
        cameras.SetViewAngles(mode, cameras.SavedPitch, cameras.SavedYaw);
    } else {
        cameras.CurrentView = cameras.Views.GetAt(mode);
        cameras.SetViewAngles(mode, kViewModes[mode].pitch, kViewModes[mode].yaw);
    }
}

void CAnimationEditorFrame::OnViewRadio(int mode) {
    RunViewCommand(mode);
    RedrawPreview();
}

// id is either a view-mode menu command or a shading id. The shading mode is id minus 158, so 160
// gives 2, "Smooth Shaded" in the context menu.
void CAnimationEditorFrame::OnViewCommandRange(int id) {
    const int mode = ModeOfMenuCommand(id);
    if (mode >= 0) RunViewCommand(mode);
    else Preview.ShadingMode = id - ID_SHADING_FIRST;
    MirrorViewButtons();
    RedrawPreview();
}

// A non-view command gives -1, so it stays unchecked whenever ViewMode is in 0..7.
bool CAnimationEditorFrame::IsViewChecked(int menuCommand) const { return ModeOfMenuCommand(menuCommand) == ViewMode; }

void CAnimationEditorFrame::MirrorViewButtons() {
    for (int mode = 0; mode < 8; ++mode) ViewButtons[mode]->SetValue(mode == ViewMode);
}

// A right-click inside the filmstrip band gives no menu (null). The items reuse the menu bar's
// ids, so the frame's wxEVT_MENU handler carries them out. The caller owns the returned menu.
wxMenu* CAnimationEditorFrame::MakeContextMenu(const wxPoint& canvasPoint) const {
    const int height = Canvas->GetClientSize().GetHeight();
    if (CFilmstrip::InStrip(canvasPoint.y, height)) return nullptr;
    auto* menu = new wxMenu("Viewport");
    menu->AppendCheckItem(CommandToWxId(ID_SHOW_SKELETON), "Show Skeleton")->Check(Preview.ShowSkeleton);
    menu->AppendSeparator();
    const char* shading[4] = {"Wireframe", "Flat Shaded", "Smooth Shaded", "Textured"};
    for (int i = 0; i < 4; ++i)
        menu->AppendCheckItem(CommandToWxId(ID_SHADING_FIRST + i), shading[i])->Check(Preview.ShadingMode == i);
    menu->AppendSeparator();
    menu->AppendCheckItem(CommandToWxId(ID_WIREFRAME_OVERLAY), "Wireframe Overlay")->Check(Preview.WireframeOverlay);
    return menu;
}

void CAnimationEditorFrame::ShowContextMenu(const wxPoint& canvasPoint) {
    // The previous menu lives until the next right-click (or the destructor), and is deleted only
    // then.
    delete m_contextMenu;
    m_contextMenu = MakeContextMenu(canvasPoint);
    if (m_contextMenu != nullptr) Canvas->PopupMenu(m_contextMenu, canvasPoint);
}

// --- keys ---------------------------------------------------------------------------------------

void CAnimationEditorFrame::OnKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // The keys of an open menu are the menu's (Escape closes it, not the editor).
    if (m_menus.AnyOpen()) {
        event.Skip();
    } else if (key >= WXK_F1 && key <= WXK_F8) {
        // F1..F8 are consecutive key codes, so F3 gives mode 2, Left.
        RunViewCommand(key - WXK_F1);
        RedrawPreview();
    } else if (event.ControlDown() && (key == 'Z' || key == 'z')) {
        OnUndo();
    } else if (event.ControlDown() && (key == 'Y' || key == 'y')) {
        OnRedo();
    } else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        // Enter never ends the editor.
    } else if (key == WXK_ESCAPE) {
        // Goes through OnClose, which writes the animations back.
        Close();
    } else {
        event.Skip();
    }
}

// --- paint and mouse ----------------------------------------------------------------------------

void CAnimationEditorFrame::OnPaintCanvas() {
    // The paint DC is created even when initialisation fails below, as wx requires for every paint
    // event.
    wxPaintDC dc(Canvas);
    // One-time set-up on the first paint. If InitGL fails, this returns and the next paint tries
    // again. Every camera view is fitted to the model's bounds, with zero vectors when there are
    // no vertices. RunViewCommand(ViewMode) then picks the current view now that the views exist.
    if (!Preview.IsInitialised()) {
        Preview.SetTarget(Canvas);
        Preview.InitGL();
        if (!Preview.IsInitialised()) return;
        Preview.MakeMaterialTextures();
        if (CurrentAnimation != nullptr) UpdatePose();
        int width = 1, height = 1;
        // Size fills width and height from the preview; the 1x1 defaults stand only if it leaves
        // them untouched.
        Preview.Size(width, height);
        CZelkDoc& doc = Doc();
        const bool hasVertices = doc.workingState->vertices.GetSize() > 0;
        const CVector3 boundsMin = hasVertices ? doc.GetBoundsMin(false) : CVector3();
        const CVector3 boundsMax = hasVertices ? doc.GetBoundsMax(false) : CVector3();
        for (CViewInfo* view : Preview.Cameras.Views)
            Preview.Cameras.FitView(*view, hasVertices, boundsMin, boundsMax, width, height);
        Preview.Filmstrip.Resize(height, false);
        RunViewCommand(ViewMode);
    }
    // Each paint first rescrolls the filmstrip for a possible resize, then draws.
    Preview.ScrollFilmstrip(CFilmstrip::SCROLL_RESIZED);
    Preview.Draw();
    // The tick's paint is done: the next tick may come.
    if (Playing) ScheduleTick(0);
}

// Position and button state come from m_pointer.Read, not straight from the event. Outside the
// filmstrip the press captures the mouse and goes to posing, with MK_MIDDLE or MK_LEFT added for
// the pressed button.
void CAnimationEditorFrame::OnCanvasLeftDown(wxMouseEvent& event) {
    const int height = Canvas->GetClientSize().GetHeight();
    const int width = Canvas->GetClientSize().GetWidth();
    const wxMouseState at = m_pointer.Read(*Canvas, event);
    const wxPoint p = at.GetPosition();
    Preview.lastMouseX = p.x;
    Preview.lastMouseY = p.y;
    if (!CFilmstrip::InStrip(p.y, height)) {
        if (!Canvas->HasCapture()) Canvas->CaptureMouse();
        Preview.OnLButtonDown(MouseFlags(event, at) | (event.MiddleDown() ? MK_MIDDLE : MK_LEFT), p.x, p.y);
        return;
    }
    // In the strip, a press only arms a drag, and only when the frames overflow the strip's width;
    // a plain click is handled on release.
    if (CurrentAnimation != nullptr && CFilmstrip::Overflows(width, height, CurrentAnimation->Frames.GetCount())) {
        if (!Canvas->HasCapture()) Canvas->CaptureMouse();
        Preview.Filmstrip.DragArmed = true;
        Preview.Filmstrip.Dragging = false;
    }
}

void CAnimationEditorFrame::OnCanvasMotion(wxMouseEvent& event) {
    const int height = Canvas->GetClientSize().GetHeight();
    const int width = Canvas->GetClientSize().GetWidth();
    const wxMouseState at = m_pointer.Read(*Canvas, event);
    const wxPoint p = at.GetPosition();
    // dx is measured from the last stored position; for example, a last x of 100 and a new x of
    // 112 scroll the strip by 12 before ScrollTo applies its limits.
    const int dx = p.x - Preview.lastMouseX;
    CFilmstrip& strip = Preview.Filmstrip;
    if (strip.DragArmed && CurrentAnimation != nullptr) {
        // Dragging the strip scrolls it within its ends.
        strip.Scroll += static_cast<float>(dx);
        strip.ScrollTo(CFilmstrip::SCROLL_DRAGGED, width, height, CurrentAnimation->Frames.GetCount(), CurrentFrame);
    }
    // Posing sees moves outside the strip, or any move while the mouse is captured, but none
    // during a strip drag.
    if (!CFilmstrip::InStrip(p.y, height) || Canvas->HasCapture()) {
        if (!strip.DragArmed) Preview.OnMouseMove(MouseFlags(event, at), p.x, p.y);
    }
    if (CFilmstrip::InStrip(p.y, height) && CurrentAnimation != nullptr) {
        // The first move in the strip after arming turns the press into a drag, so the release
        // will not pick a frame.
        if (strip.DragArmed && !strip.Dragging) strip.Dragging = true;
        if (!Playing) strip.Hovered = strip.PictureAt(p.x, p.y, height, CurrentAnimation->Frames.GetCount());
        RedrawPreview();
    } else {
        strip.Hovered = -1;
        if (strip.DragArmed) RedrawPreview();
    }
    // Stored last, so the next motion's dx is relative to this event.
    Preview.lastMouseX = p.x;
    Preview.lastMouseY = p.y;
}

void CAnimationEditorFrame::OnCanvasLeftUp(wxMouseEvent& event) {
    const int height = Canvas->GetClientSize().GetHeight();
    const wxMouseState at = m_pointer.Read(*Canvas, event);
    const wxPoint p = at.GetPosition();
    CFilmstrip& strip = Preview.Filmstrip;
    // Outside the strip the release goes to posing. Inside it, a click that was not a drag, made
    // while not playing, makes the frame under the pointer current; a negative PictureAt means no
    // frame is there.
    if (!CFilmstrip::InStrip(p.y, height)) {
        Preview.OnLButtonUp(MouseFlags(event, at) | (event.MiddleUp() ? MK_MIDDLE : 0u), p.x, p.y);
    } else if (CurrentAnimation != nullptr && !Playing && !strip.Dragging) {
        const int picture = strip.PictureAt(p.x, p.y, height, CurrentAnimation->Frames.GetCount());
        if (picture >= 0) {
            CurrentFrame = picture;
            UpdatePreview();
        }
    }
    // Every release ends any strip drag and frees the capture, whichever branch ran.
    strip.DragArmed = strip.Dragging = false;
    if (Canvas->HasCapture()) Canvas->ReleaseMouse();
}

// --- hooks ----------------------------------------------------------------------------------------

void CAnimationEditorFrame::PanelChanged() {
    if (Panel != nullptr) Panel->Mirror();
}

void CAnimationEditorFrame::UpdateUndoButtons() {
    // Undo and redo stay disabled during playback.
    UndoButton->Enable(!Playing && CanUndo());
    RedoButton->Enable(!Playing && CanRedo());
}

void CAnimationEditorFrame::RedrawPreview() {
    // Only asks for a paint: ticks and drags never paint themselves.
    if (Preview.IsInitialised()) Canvas->Refresh(false);
}

void CAnimationEditorFrame::DrawPreview() {
    // Draws at once, unlike RedrawPreview, which only asks for a paint.
    if (Preview.IsInitialised()) Preview.Draw();
}

void CAnimationEditorFrame::ScrollFilmstrip(int kind) { Preview.ScrollFilmstrip(kind); }

void CAnimationEditorFrame::EnablePlayback(bool on) {
    PlaybackTimer.Stop();
    // A negative baseline makes the next tick skip the processor check. ScheduleTick does nothing
    // unless Playing is already set, so the caller must set it before enabling.
    m_lastTickProcessor = -1.0;
    if (on) ScheduleTick(0);
    UpdateUndoButtons();
}

void CAnimationEditorFrame::ScheduleTick(int milliseconds) {
    // Only one tick can be pending: a request while the timer runs is dropped, and no delay is
    // shorter than kMinimumTickMilliseconds.
    if (!Playing || m_closed || PlaybackTimer.IsRunning()) return;
    PlaybackTimer.StartOnce(std::max(kMinimumTickMilliseconds, milliseconds));
}

void CAnimationEditorFrame::OnPlaybackTimer() {
    if (!Playing || m_closed) return;
    // Since the last tick the process (software GL paints on several
    // threads) may have used at most kProcessorShare of one core; until it
    // is back within that share the tick waits, kLongestTickWait at most.
    const double processor = ProcessorSeconds();
    const auto now = std::chrono::steady_clock::now();
    if (m_lastTickProcessor >= 0.0) {
        const double used = processor - m_lastTickProcessor;
        const double elapsed = std::chrono::duration<double>(now - m_lastTickWall).count();
        if (used > elapsed * kProcessorShare && elapsed < kLongestTickWait) {
            // Waits until used / kProcessorShare seconds have passed since the last tick, capped
            // at kLongestTickWait. If kProcessorShare were 0.5, using 0.3 s of processor over 0.4
            // s of wall time would wait min(0.6, cap) - 0.4 = 0.2 s, scheduled as 201 ms; the +1
            // keeps truncation from firing early.
            const double wait = std::min(used / kProcessorShare, kLongestTickWait) - elapsed;
            ScheduleTick(static_cast<int>(wait * 1000.0) + 1);
            return;
        }
    }
    // The baseline moves only when a tick actually runs, so a deferred tick is measured against
    // the same starting point.
    m_lastTickProcessor = processor;
    m_lastTickWall = now;
    PlaybackTick();
    // The paint the tick asked for schedules the next tick; a preview that
    // cannot paint (hidden, no context yet) keeps the clock going itself.
    if (!Preview.IsInitialised() || !Canvas->IsShownOnScreen()) ScheduleTick(0);
}

// --- the document's command ---------------------------------------------------------------------

void RunAnimationEditorCommand(CZelkDoc& doc, wxWindow* mainFrame, std::function<void(int)> sendCommand) {
    // A document without bones gets a message and no editor.
    if (doc.workingState->bones.IsEmpty()) {
        Host().MessageBox("Nothing to animate.", "Animation Editor", EMsgIcon::Information, EMsgButtons::Ok);
        return;
    }
    // The frame outlives its modal loop so that Modified can be read, and only then is destroyed.
    // A modified session becomes one document state, "Edit Animations".
    auto* editor = new CAnimationEditorFrame(doc, mainFrame, std::move(sendCommand));
    editor->RunModal();
    const bool modified = editor->Modified;
    editor->Destroy();
    if (modified) doc.SaveState("Edit Animations");
}
