/*
 * Rotates a point about a given centre rather than the origin.
 */
#include "model/QuaternionRotation.h"

// Moves the centre to the origin, rotates, then moves it back.
CVector3 RotateAboutPoint(const CQuaternion& q, const CVector3& v, const CVector3& centre) {
    return centre + RotateByQuaternion(q, v - centre);
}
