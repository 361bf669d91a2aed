#pragma once
// The normals shown at a triangle's corners. Every path that sets corner
// normals (the whole model's averaging, a vertex's own, the native file's
// reader, the importers, the commands) decides them with these, so that a
// command shows what opening the saved model again shows, and no corner
// shows a zero normal.

#include "model/Triangle.h"
#include "model/Vector3.h"

// A sum of unit face normals shorter than this has cancelled out: what is
// left is rounding, or the difference between two normals counted as one
// (CDistinctNormalSum's tolerance is ten times smaller).
constexpr float kCancelledNormalSum = 1e-3f;

// The direction of a sum of distinct face normals around a vertex:
// normalized, or (0, 0, 0) where the normals cancel out (opposite faces in
// one smoothing group), since rounding alone would pick the direction.
inline CVector3 AverageDirection(const CVector3& sum) {
    // CVector3::Normalized, step for step, with the length taken once.
    const float length = sum.Length();
    if (length < kCancelledNormalSum) return CVector3();
    const float inverse = 1.0f / length;
    return CVector3(sum.x * inverse, sum.y * inverse, sum.z * inverse);
}

// A corner's normal from its smoothing group's average direction at the
// vertex ((0, 0, 0) for a triangle in no smoothing group): that direction;
// where it has none, the face normal; for a triangle without area, whose
// face normal is zero too, +z.
inline CVector3 CornerNormalOf(const CVector3& average, const CVector3& face) {
    if (average.x != 0.0f || average.y != 0.0f || average.z != 0.0f) return average;
    if (face.x != 0.0f || face.y != 0.0f || face.z != 0.0f) return face;
    return CVector3(0.0f, 0.0f, 1.0f);
}

// The face normal as drawn, and as the corners of a flat triangle show it.
inline CVector3 ShownFaceNormal(const CTriangle& triangle) { return CornerNormalOf(CVector3(), triangle.faceNormal); }

// The flat look: every corner shows the face normal.
inline void SetFlatNormals(CTriangle& triangle) {
    const CVector3 shown = ShownFaceNormal(triangle);
    for (CVector3& normal : triangle.cornerNormals) normal = shown;
}
