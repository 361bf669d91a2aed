#include "model/Matrix4.h"

#include <cmath>
#include <utility>

CMatrix4::CMatrix4()
    : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
{
}

CMatrix4::CMatrix4(float c0r0, float c0r1, float c0r2, float c0r3,
                   float c1r0, float c1r1, float c1r2, float c1r3,
                   float c2r0, float c2r1, float c2r2, float c2r3,
                   float c3r0, float c3r1, float c3r2, float c3r3)
    : m{c0r0, c0r1, c0r2, c0r3, c1r0, c1r1, c1r2, c1r3,
        c2r0, c2r1, c2r2, c2r3, c3r0, c3r1, c3r2, c3r3}
{
}

bool CMatrix4::operator==(const CMatrix4& o) const
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != o.m[i])
            return false;
    return true;
}

CMatrix4 CMatrix4::operator*(const CMatrix4& other) const
{
    CMatrix4 result;
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[k * 4 + r] * other.m[c * 4 + k];
            result.m[c * 4 + r] = sum;
        }
    }
    return result;
}

namespace
{
using Row = float[8];

// Swaps two augmented rows when the lower one has the strictly larger entry in the pivot column,
// so of equal candidates the upper row stays.
void SwapIfLarger(float*& upper, float*& lower, int column)
{
    if (std::fabs(lower[column]) > std::fabs(upper[column]))
        std::swap(upper, lower);
}

// Subtracts factor x pivotRow from row in the left-half columns [firstColumn, 4) and in the
// right-half columns where the pivot row is not zero (those would subtract nothing).
void EliminateRow(float* row, const float* pivotRow, float factor, int firstColumn)
{
    for (int c = firstColumn; c < 4; ++c)
        row[c] -= factor * pivotRow[c];
    for (int c = 4; c < 8; ++c)
        if (pivotRow[c] != 0.0f)
            row[c] -= factor * pivotRow[c];
}
} // namespace

bool CMatrix4::Invert()
{
    // Gauss-Jordan elimination with partial pivoting on a 4 x 8 augmented matrix. Reading the
    // storage order as rows inverts the transpose; writing back in the same order transposes the
    // result again, which is the inverse of the column-major matrix.
    Row rows[4];
    for (int i = 0; i < 4; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            rows[i][c] = m[4 * i + c];
            rows[i][4 + c] = (i == c) ? 1.0f : 0.0f;
        }
    }
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];
    float* r3 = rows[3];

    // Column 0.
    SwapIfLarger(r2, r3, 0);
    SwapIfLarger(r1, r2, 0);
    SwapIfLarger(r0, r1, 0);
    if (r0[0] == 0.0f)
        return false;
    EliminateRow(r1, r0, r1[0] / r0[0], 1);
    EliminateRow(r2, r0, r2[0] / r0[0], 1);
    EliminateRow(r3, r0, r3[0] / r0[0], 1);

    // Column 1.
    SwapIfLarger(r2, r3, 1);
    SwapIfLarger(r1, r2, 1);
    if (r1[1] == 0.0f)
        return false;
    EliminateRow(r2, r1, r2[1] / r1[1], 2);
    EliminateRow(r3, r1, r3[1] / r1[1], 2);

    // Column 2: the last elimination runs over columns 3-7 without skipping zeros.
    SwapIfLarger(r2, r3, 2);
    if (r2[2] == 0.0f)
        return false;
    const float factor3 = r3[2] / r2[2];
    for (int c = 3; c < 8; ++c)
        r3[c] -= factor3 * r2[c];

    if (r3[3] == 0.0f)
        return false;

    // Back substitution on the right halves.
    const float scale3 = 1.0f / r3[3];
    for (int c = 4; c < 8; ++c)
        r3[c] *= scale3;

    const float m2 = r2[3];
    const float scale2 = 1.0f / r2[2];
    for (int c = 4; c < 8; ++c)
        r2[c] = scale2 * (r2[c] - r3[c] * m2);
    const float m1 = r1[3];
    for (int c = 4; c < 8; ++c)
        r1[c] -= r3[c] * m1;
    const float m0 = r0[3];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r3[c] * m0;

    const float n1 = r1[2];
    const float scale1 = 1.0f / r1[1];
    for (int c = 4; c < 8; ++c)
        r1[c] = scale1 * (r1[c] - r2[c] * n1);
    const float n0 = r0[2];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r2[c] * n0;

    const float p0 = r0[1];
    const float scale0 = 1.0f / r0[0];
    for (int c = 4; c < 8; ++c)
        r0[c] = scale0 * (r0[c] - r1[c] * p0);

    const float* ordered[4] = {r0, r1, r2, r3};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            m[4 * i + c] = ordered[i][4 + c];
    return true;
}
