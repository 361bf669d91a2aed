#pragma once
// How mouse drags, the wheel, the arrow keys, the keypad and the camera
// buttons move a viewport's camera. Pure rules over CViewCamera: the canvas
// decides when they apply (after the current tool declined the event) and
// redraws afterwards.

#include <cstdint>

#include "view/ViewCamera.h"

// The four camera buttons in the corner of every view that is not an axis
// view, as the hover value: 0 none.
enum ECameraButton : int {
    CAMERA_BUTTON_NONE = 0,
    CAMERA_BUTTON_ORIGIN = 1,     // "Rotate around origin"
    CAMERA_BUTTON_SELECTION = 2,  // "Rotate around selection"
    CAMERA_BUTTON_LOOK = 3,       // "Switch to 3D Look mode"
    CAMERA_BUTTON_ORTHO = 4,      // "Switch to Ortho Rotate mode"
};

// Arrow keys held in a 3D Look view.
struct SArrowKeys {
    bool up = false;
    bool down = false;
    bool right = false;
    bool left = false;
    bool Any() const { return up || down || right || left; }
    void Clear() { up = down = right = left = false; }
};

enum class EDragKind { None, Pan, Zoom, Rotate };

class CViewNavigation {
public:
    // Which navigation a move with these mouse flags (MK_...) makes, the
    // first rule that matches: pan with Ctrl+left or the middle button, zoom
    // with Shift+left, rotate with the left button alone outside axis views.
    static EDragKind ClassifyDrag(unsigned flags, const CViewCamera& camera);
    // Applies a drag step of (dx, dy) pixels; false when the flags make no
    // navigation (nothing changed). With clipRotation the pitch stays within
    // -90..90.
    static bool ApplyDrag(CViewCamera& camera, unsigned flags, int dx, int dy, bool clipRotation);
    // One wheel event of signed delta (120 per notch).
    static void ApplyWheel(CViewCamera& camera, int delta);

    // The arrow-key speed after elapsedMs of holding: elapsed/300, jumping
    // to 5 once that reaches 2.
    static float ArrowKeySpeed(uint32_t elapsedMs);
    // One 3D Look step with the held arrows at the given speed.
    static void StepLookKeys(CViewCamera& camera, const SArrowKeys& keys, float speed);

    // The camera button under client pixel (x, y) of a view clientWidth wide.
    static int HitTestCameraButton(int clientWidth, int x, int y);
    // The status text of a hover value ("Ready" for none).
    static const char* CameraButtonText(int button);
    // The button drawn as current: 1 orbit around the selection, 3 Ortho
    // Rotate, 0 another orbit view, 2 3D Look; -1 in axis views.
    static int CurrentCameraButton(const CViewCamera& camera);

    // The view mode a keypad key (VK_NUMPAD0 + n) switches to, -1 for none.
    static int KeypadViewMode(unsigned viewKey);
};
