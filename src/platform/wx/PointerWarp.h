#pragma once
// Moving the pointer for endless drags (the pointer goes back to where the
// drag began while the drag goes on).

class wxWindow;

// Whether this display lets a program move the pointer: Wayland does not;
// X11 (and Xvfb) does.
bool CanWarpPointer();

// Moves the pointer to (x, y) in the window's client coordinates; false when
// the display does not allow it. Afterwards the pointer's position is asked,
// which makes the X server report the next move again (the canvases take
// motion hints): without it a move right after the warp's own report would
// go unseen.
bool WarpPointerIn(wxWindow& window, int x, int y);
