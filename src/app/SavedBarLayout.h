#pragma once
// Checking the docking layout of the bars read from the profile before the
// layout manager is given it. The manager trusts the text it reads: a layer
// or row number in the millions makes every layout pass loop over each
// number up to it, so start-up never ends; an unknown field, or options that
// do not fit the pane's window, stop it with an assertion; and the options
// the frame gave each pane (the sides it may dock at, its close button,
// being a toolbar) would be replaced by whatever the text says.

#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxAuiManager;
class wxWindow;

// The least room the viewports must keep for a saved layout to be used, in pixels.
constexpr int kUsableViewportsWidth = 200;
constexpr int kUsableViewportsHeight = 150;

// Why the saved layout cannot be used with the panes of manager, or an empty
// text when it can. A usable layout has the form the manager writes: the
// version "layout2", then pane records of known fields ("name", "caption",
// "state", "dir", "layer", "row", "pos", "prop", the best, minimum and
// maximum sizes, the floating position and size) and dock sizes
// "dock_size(dir,layer,row)=size", separated by "|". Each pane record names
// a pane of manager once; its numbers are whole numbers in the ranges a
// window can have (layers and rows below 100); its state keeps the pane's
// fixed options and changes only whether it is hidden and, for a pane that
// may both float and dock, whether it floats; a docked pane sits on a side
// it may dock at, or in the centre when it is the centre pane.
std::string FindBarLayoutFault(const std::string& perspective, wxAuiManager& manager);

// Why the layout the manager holds, with the dock sizes of perspective (a
// text FindBarLayoutFault accepts), would leave the viewports (the centre
// pane) less than kUsableViewportsWidth x kUsableViewportsHeight pixels of a
// client area of the given size, or an empty text. The manager keeps a
// docked pane at least at its minimum size and a dock at its saved size,
// even past the frame's edge: sizes within range but larger than the window
// would push the viewports out of sight.
std::string FindCrowdedViewportsFault(wxAuiManager& manager, const std::string& perspective,
                                      const wxSize& clientArea);

// Why a floating pane of the manager, shown or hidden, would be out of the
// user's reach, or an empty text: a pane whose saved place leaves less than
// a corner of it on any of the screens' work areas (it could not be dragged
// back, and showing it again does not move it), or one larger than every
// work area.
std::string FindFloatingPaneFault(wxAuiManager& manager, const std::vector<wxRect>& workAreas);

// A floating panel as it is shown on the screen: its pane's name, the place
// of its frame's top left corner (wxDefaultPosition when the window manager
// chooses it) and its frame's size.
struct SFloatingPanel {
    std::string name;
    wxPoint place;
    wxSize size;
};

struct SFloatingPanels {
    std::vector<SFloatingPanel> shown;
    std::vector<SFloatingPanel> hidden;
};

// The floating panes of manager as panels on the screens' work areas; a
// hidden pane whose window is among heldBack counts as shown (it is shown
// once the frame is). Window managers keep a floating panel on the screen: a
// panel whose saved place lies partly off the work area it shares the most
// with is shown moved onto that area.
SFloatingPanels FloatingPanels(wxAuiManager& manager, const std::vector<wxWindow*>& heldBack,
                               const std::vector<wxRect>& workAreas);

// Why the floating panels would leave the viewports (their rectangle on the
// screen, in the room the docked panels, the menu and the toolbars leave
// them) no rectangle of kUsableViewportsWidth x kUsableViewportsHeight
// pixels in sight, or an empty text. A floating panel stays in front of the
// frame. The shown panels are measured together; each hidden one, which
// comes back where it was when it is shown again, alone. A panel the window
// manager places counts as placed where it leaves the most room, and alone.
std::string FindCoveredViewportsFault(const wxRect& viewports, const SFloatingPanels& panels);

// Why viewports of the given size, measured once the layout is laid out in
// the window, are too small to work in, or an empty text.
std::string FindViewportsRoomFault(const wxSize& viewports);
