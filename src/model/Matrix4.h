#pragma once

// A 4 x 4 transform stored column-major, in the element order of the fixed-function
// OpenGL interface: elements 0-3 are the first column, 12-14 hold a translation.
// It can be handed to glLoadMatrixf / glMultMatrixf as it is.
class CMatrix4
{
public:
    float m[16];

    // The identity.
    CMatrix4();
    // Four columns of four floats each: c0 fills elements 0-3, c1 4-7, c2 8-11, c3 12-15.
    CMatrix4(float c0r0, float c0r1, float c0r2, float c0r3,
             float c1r0, float c1r1, float c1r2, float c1r3,
             float c2r0, float c2r1, float c2r2, float c2r3,
             float c3r0, float c3r1, float c3r2, float c3r3);

    float& operator[](int index) { return m[index]; }
    const float& operator[](int index) const { return m[index]; }

    // Exact comparison of all sixteen elements.
    bool operator==(const CMatrix4& o) const;
    bool operator!=(const CMatrix4& o) const { return !(*this == o); }

    // this x other: the result applied to a point equals this applied after other.
    CMatrix4 operator*(const CMatrix4& other) const;

    // Inverts in place and returns true; returns false and leaves the matrix untouched
    // when elimination meets an exactly zero pivot.
    bool Invert();
};
