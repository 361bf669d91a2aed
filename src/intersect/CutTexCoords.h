#pragma once
// Texture coordinates of the pieces of a cut triangle at points that are
// none of its corners.

class CTexCoord;
class CTriangle;
class CVector3;

// The texture coordinate the reference triangle gives the position (its
// plane's interpolation, beyond the corners too).
CTexCoord TexCoordAt(const CTriangle* reference, const CVector3& position);
