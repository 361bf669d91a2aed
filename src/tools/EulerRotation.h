#pragma once
// The rotation the background-image, mapping, loft and torus tools build
// from three angles.

class CMatrix4;

// Writes the 3 x 3 rotation part of matrix (elements 0-2, 4-6, 8-10 in
// OpenGL order) from the angles x, y, z in degrees and leaves its other
// seven elements as they are. The third angle turns the other way round:
// applied as matrix times column vector, (0, 0, t) turns a point clockwise
// by t degrees about the z axis as seen from +z.
void MakeRotationFromEuler(CMatrix4& matrix, float x, float y, float z);
