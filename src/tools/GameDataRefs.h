#pragma once
// Small helpers of the game-data tools (nodes and walls, fences, skeleton,
// doors): the pick radius, ground-plane distances, drag deltas, colours,
// and a watch that tells whether the working state the tool took pointers
// from has been replaced (undo, redo, open, new) since it last looked.

#include <cstdint>

#include "model/Vector3.h"

class CViewServices;

namespace gamedata {

// The active view when a mouse hook of the chain tools may act: an axis
// view, and neither Shift nor Ctrl held (then the view navigates); else null.
CViewServices* AxisViewForHook(unsigned flags);

// The pick radius of the game-data tools: 5 pixels in model units of the view.
float PickRadius(const CViewServices& view);

// Whether (x, z) lies within r of the point c measured on the ground plane
// (x and z only; the heights are ignored).
bool WithinOnGround(float x, float z, const CVector3& c, float r);

// The drag step from the previous cursor point to the current one, without
// its component along the view axis, so a drag stays in the view plane.
CVector3 DragDelta(const CVector3& current, const CVector3& previous, int viewAxis);

// An opaque colour 0x00BBGGRR. Colours given as fractions f are written
// as the bytes round(f x 255) that OpenGL makes of them.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// A colour of the settings record (COLOR_...).
uint32_t SettingColour(int key);

}  // namespace gamedata

// Pointers into the working state stay valid only while that state does:
// undo, redo, open and new replace it, and the new objects may reuse the
// old addresses, so comparing pointers cannot tell. The watch compares the
// state's serial number instead.
class CStateWatch {
public:
    // True when the working state differs from the one seen at the last
    // call (the first call counts as a change); remembers the current one.
    bool Replaced();

private:
    uint64_t m_seen = 0;
};
