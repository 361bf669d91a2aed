/*
 * Builds the plain helpers of CViewServices from its virtual calls: the pick ray from the pick
 * segment, and endless drags from the settings and the display's warping.
 */
#include "tools/ViewServices.h"

#include "document/Settings.h"

void CViewServices::GetPickRay(int x, int y, CVector3& origin, CVector3& direction) const {
    CVector3 nearPoint, farPoint;
    // A degenerate view gives a zero origin and a zero direction.
    if (!GetPickSegment(x, y, nearPoint, farPoint)) {
        origin = CVector3();
        direction = CVector3();
        return;
    }
    origin = nearPoint;
    direction = (farPoint - nearPoint).Normalized();
}

bool CViewServices::EndlessDrags() const { return g_settings.IsOn(HIDE_CURSOR) && CanWarpCursor(); }

bool CViewServices::HoldPointer(int x, int y, int homeX, int homeY) {
    HideCursorForDrag();
    // Already at home: the pointer is hidden, but not warped, and the result is false.
    if (x == homeX && y == homeY) return false;
    return WarpCursor(homeX, homeY);
}
