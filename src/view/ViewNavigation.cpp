/*
 * Static rules that turn input into camera changes. ClassifyDrag picks the drag kind and ApplyDrag
 * dispatches on it. Each kind, like ApplyWheel, splits its behaviour between axis or orthographic
 * cameras, orbit views and look views. Arrow keys move only look views, at a speed that grows with
 * how long they are held. The camera-button helpers share one layout of four 16-pixel buttons in
 * the top-right corner, the same layout the renderer draws, and convert between hover values,
 * current-mode indices and status text.
 */
#include "view/ViewNavigation.h"

#include <algorithm>
#include <cmath>

#include "tools/Tool.h"

EDragKind CViewNavigation::ClassifyDrag(unsigned flags, const CViewCamera& camera) {
    const bool left = (flags & MK_LBUTTON) != 0;
    // The order of the rules matters: Ctrl+Shift+left pans, because the pan rule is tested before
    // the zoom rule.
    if ((left && (flags & MK_CONTROL) != 0) || (flags & MK_MBUTTON) != 0) return EDragKind::Pan;
    if (left && (flags & MK_SHIFT) != 0) return EDragKind::Zoom;
    if (left && !camera.IsAxisView()) return EDragKind::Rotate;
    return EDragKind::None;
}

bool CViewNavigation::ApplyDrag(CViewCamera& camera, unsigned flags, int dx, int dy, bool clipRotation) {
    const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    switch (ClassifyDrag(flags, camera)) {
        case EDragKind::Pan:
            if (camera.IsAxisView()) {
                // Dividing by zoom keeps the pan tied to screen pixels. At zoom 2, a 10-pixel drag
                // pans 5 units.
                camera.panY -= fy / camera.zoom;
                camera.panX += fx / camera.zoom;
            } else if (camera.IsOrbitView()) {
                // The distance is negative: the scene follows the mouse, and
                // faster the further away it is.
                camera.panY += camera.distance * 0.02f * (0.1f * fy);
                camera.panX -= camera.distance * 0.02f * (0.1f * fx);
            } else {
                camera.MoveVertical(0.1f * fy);
                camera.MoveSideways(0.1f * fx);
            }
            return true;
        case EDragKind::Zoom:
            if (camera.IsOrthographic()) {
                // Zoom is scaled by (1 - 0.02 * fy). At zoom 1, a 10-pixel drag gives 0.8. The
                // clamp to kMinZoom keeps a large drag from reaching zero or going negative.
                camera.zoom -= 0.1f * (0.2f * fy * camera.zoom);
                camera.zoom = std::max(camera.zoom, CViewCamera::kMinZoom);
            } else if (camera.IsOrbitView()) {
                // Scaling by |distance| makes each pixel change the distance by 0.75% of its
                // current value, whatever that value is.
                camera.distance -= std::fabs(camera.distance) * fy * 0.01f * 0.75f;
            } else {
                camera.MoveForward(-0.1f * fy);
            }
            return true;
        case EDragKind::Rotate:
            camera.pitch += 0.5f * fy;
            // Only pitch can be clamped; yaw accumulates without limit.
            if (clipRotation) camera.pitch = std::clamp(camera.pitch, -90.0f, 90.0f);
            camera.yaw += 0.5f * fx;
            return true;
        case EDragKind::None:
            break;
    }
    return false;
}

void CViewNavigation::ApplyWheel(CViewCamera& camera, int delta) {
    const float w = static_cast<float>(delta);
    if (camera.IsOrthographic()) {
        // One notch (delta 120) multiplies zoom by 1.12, so zoom 1 becomes 1.12.
        camera.zoom += w * 0.01f * camera.zoom * 0.1f;
        camera.zoom = std::max(camera.zoom, CViewCamera::kMinZoom);
    } else if (camera.IsOrbitView()) {
        // One notch changes the distance by 0.18 times |distance|.
        camera.distance += std::fabs(camera.distance) * (w / 500.0f) * 0.75f;
    } else {
        camera.MoveForward(0.1f * w);
    }
}

float CViewNavigation::ArrowKeySpeed(uint32_t elapsedMs) {
    const float s = static_cast<float>(static_cast<double>(elapsedMs) / 300.0);
    // The speed starts at 0 and rises with hold time. At 300 ms it is 1, at 599 ms about 1.997,
    // and from 600 ms it jumps to 5.
    return s >= 2.0f ? 5.0f : s;
}

void CViewNavigation::StepLookKeys(CViewCamera& camera, const SArrowKeys& keys, float speed) {
    if (!camera.IsLookView()) return;
    if (keys.up) camera.MoveForward(speed);
    if (keys.down) camera.MoveForward(-speed);
    if (keys.left) camera.MoveSideways(speed);
    if (keys.right) camera.MoveSideways(-speed);
}

int CViewNavigation::HitTestCameraButton(int w, int x, int y) {
    // The comparisons inside this band are strict, so the 2-pixel gaps between buttons, such as x
    // = w - 57, return none.
    if (x < w - 76 || x > w - 4 || y < 4 || y > 20) return CAMERA_BUTTON_NONE;
    // From left to right the buttons are Ortho Rotate, origin, selection and 3D Look.
    if (x > w - 76 && x < w - 58) return CAMERA_BUTTON_ORTHO;
    if (x > w - 56 && x < w - 40) return CAMERA_BUTTON_ORIGIN;
    if (x > w - 38 && x < w - 22) return CAMERA_BUTTON_SELECTION;
    if (x > w - 20 && x < w - 4) return CAMERA_BUTTON_LOOK;
    return CAMERA_BUTTON_NONE;
}

const char* CViewNavigation::CameraButtonText(int button) {
    switch (button) {
        case CAMERA_BUTTON_ORIGIN: return "Rotate around origin";
        case CAMERA_BUTTON_SELECTION: return "Rotate around selection";
        case CAMERA_BUTTON_LOOK: return "Switch to 3D Look mode";
        case CAMERA_BUTTON_ORTHO: return "Switch to Ortho Rotate mode";
        default: return "Ready";
    }
}

int CViewNavigation::CurrentCameraButton(const CViewCamera& camera) {
    // These indices are not ECameraButton values; they match the current field of the renderer's
    // button table.
    if (camera.IsAxisView()) return -1;
    if (camera.IsLookView()) return 2;
    if (camera.rotateAroundSelection) return 1;
    return camera.orthoRotate ? 3 : 0;
}

int CViewNavigation::KeypadViewMode(unsigned key) {
    // Keys outside numpad 0..9 give -1, and so do numpad 0 and any other unmapped digit, through
    // the default case.
    if (key < VK_NUMPAD0 || key > VK_NUMPAD0 + 9) return -1;
    switch (key - VK_NUMPAD0) {
        case 1: case 3: return VIEW_FRONT;
        case 7: case 9: return VIEW_BACK;
        case 4: return VIEW_LEFT;
        case 6: return VIEW_RIGHT;
        case 8: return VIEW_TOP;
        case 2: return VIEW_BOTTOM;
        case 5: return VIEW_3D_ROTATE;
        default: return -1;
    }
}
