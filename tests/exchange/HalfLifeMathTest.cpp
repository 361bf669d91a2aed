// The Half-Life rotation helpers: Euler angles, quaternions, 3 x 4
// transforms and the nearly-equal test.
#include <gtest/gtest.h>

#include <cmath>

#include "exchange/HalfLifeMath.h"

namespace {

SMatrix3x4 Identity34() {
    SMatrix3x4 m{};
    for (int i = 0; i < 3; ++i) m.m[i][i] = 1.0f;
    return m;
}

void ExpectQuaternion(const CQuaternion& q, float x, float y, float z, float w, float tolerance = 1e-6f) {
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
    EXPECT_NEAR(q.w, w, tolerance);
}

TEST(HalfLifeMath, IdentitiesMapToEachOther) {
    CQuaternion q(5, 5, 5, 5);
    EulerToQuaternion(CVector3(0, 0, 0), q);
    EXPECT_EQ(q, CQuaternion(0, 0, 0, 1));
    CVector3 angles(7, 7, 7);
    QuaternionToEuler(CQuaternion(0, 0, 0, 1), angles);
    EXPECT_EQ(angles, CVector3(0, 0, 0));
    SMatrix3x4 m{};
    m.m[0][3] = 4, m.m[1][3] = 5, m.m[2][3] = 6;
    QuaternionToMatrix(CQuaternion(0, 0, 0, 1), m);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
    // The translation column is left alone.
    EXPECT_EQ(m.m[0][3], 4.0f);
    EXPECT_EQ(m.m[2][3], 6.0f);
}

TEST(HalfLifeMath, EulerToQuaternionAndBackOverAGrid) {
    const float steps[] = {-3.0f, -2.0f, -1.0f, -0.3f, 0.0f, 0.4f, 1.1f, 2.5f, 3.1f};
    const float ys[] = {-1.5f, -1.0f, -0.2f, 0.0f, 0.7f, 1.2f, 1.5f};
    for (float x : steps)
        for (float y : ys)
            for (float z : steps) {
                CQuaternion q;
                EulerToQuaternion(CVector3(x, y, z), q);
                CVector3 back;
                QuaternionToEuler(q, back);
                SCOPED_TRACE(testing::Message() << x << " " << y << " " << z);
                EXPECT_NEAR(back.x, x, 1e-5f);
                EXPECT_NEAR(back.y, y, 1e-5f);
                EXPECT_NEAR(back.z, z, 1e-5f);
            }
}

TEST(HalfLifeMath, RotationMatrixOfAQuaternionTurnsPoints) {
    // A quarter turn about z takes x to y.
    CQuaternion q;
    EulerToQuaternion(CVector3(0, 0, static_cast<float>(M_PI / 2)), q);
    SMatrix3x4 m = Identity34();
    m.m[0][3] = 10;
    QuaternionToMatrix(q, m);
    CVector3 out;
    TransformPoint(CVector3(1, 0, 0), m, out);
    EXPECT_NEAR(out.x, 10.0f, 1e-6f);
    EXPECT_NEAR(out.y, 1.0f, 1e-6f);
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);
}

TEST(HalfLifeMath, QuaternionSlightlyLongerThanUnitGivesFiniteAngles) {
    // Straight up the y axis scaled past unit length: the asin argument
    // would be just over 1.
    const float s = 1.0001f;
    const float h = static_cast<float>(std::sqrt(0.5));
    for (const CQuaternion& q : {CQuaternion(0, h * s, 0, h * s), CQuaternion(0, -h * s, 0, h * s),
                                 CQuaternion(0.1f * s, 0.2f * s, 0.3f * s, 0.927f * s)}) {
        CVector3 angles;
        QuaternionToEuler(q, angles);
        EXPECT_TRUE(std::isfinite(angles.x) && std::isfinite(angles.y) && std::isfinite(angles.z));
    }
}

TEST(HalfLifeMath, SlerpCases) {
    CQuaternion p;
    EulerToQuaternion(CVector3(0.3f, -0.2f, 1.0f), p);
    // Equal quaternions: that quaternion for every t.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        CQuaternion q = p, out;
        SlerpQuaternion(p, q, t, out);
        ExpectQuaternion(out, p.x, p.y, p.z, p.w);
    }
    // q = -p: q is negated in place first, so the path stays at p.
    CQuaternion negated(-p.x, -p.y, -p.z, -p.w), out;
    SlerpQuaternion(p, negated, 0.5f, out);
    EXPECT_EQ(negated, p);
    ExpectQuaternion(out, p.x, p.y, p.z, p.w);
    // The ends of a real turn.
    CQuaternion q;
    EulerToQuaternion(CVector3(0, 0, 1.2f), q);
    CQuaternion start, end, copy = q;
    SlerpQuaternion(p, copy, 0.0f, start);
    ExpectQuaternion(start, p.x, p.y, p.z, p.w);
    copy = q;
    SlerpQuaternion(p, copy, 1.0f, end);
    ExpectQuaternion(end, q.x, q.y, q.z, q.w);
    // Halfway between identity and a turn about z is half the angle.
    CQuaternion half, identity, turn;
    EulerToQuaternion(CVector3(0, 0, 1.0f), turn);
    SlerpQuaternion(identity, turn, 0.5f, half);
    CVector3 angles;
    QuaternionToEuler(half, angles);
    EXPECT_NEAR(angles.z, 0.5f, 1e-5f);
}

TEST(HalfLifeMath, SlerpBetweenOppositeTurnsPassesHalfway) {
    // The identity and a half turn about x are as far apart as rotations
    // get: halfway is a quarter turn about x, of unit length.
    const CQuaternion p(0, 0, 0, 1);
    CQuaternion q(1, 0, 0, 0), out;
    SlerpQuaternion(p, q, 0.5f, out);
    const float h = static_cast<float>(std::sqrt(0.5));
    ExpectQuaternion(out, h, 0, 0, h, 1e-6f);
    CVector3 angles;
    QuaternionToEuler(out, angles);
    EXPECT_NEAR(angles.x, static_cast<float>(M_PI / 2), 1e-5f);
}

TEST(HalfLifeMath, VectorsNearlyEqualAtOneThousandth) {
    EXPECT_TRUE(VectorsNearlyEqual(CVector3(1, 2, 3), CVector3(1, 2, 3)));
    EXPECT_TRUE(VectorsNearlyEqual(CVector3(0, 0, 0), CVector3(0.001f, 0, 0)));
    EXPECT_TRUE(VectorsNearlyEqual(CVector3(0, 0, 0), CVector3(0, -0.001f, 0)));
    EXPECT_FALSE(VectorsNearlyEqual(CVector3(0, 0, 0), CVector3(0.0011f, 0, 0)));
    EXPECT_FALSE(VectorsNearlyEqual(CVector3(0, 0, 0), CVector3(0, 0, -0.0011f)));
}

TEST(HalfLifeMath, ConcatTransformsWithIdentity) {
    SMatrix3x4 a{};
    float value = 1.0f;
    for (auto& row : a.m)
        for (float& element : row) element = value++;
    const SMatrix3x4 identity = Identity34();
    SMatrix3x4 out{};
    ConcatTransforms(a, identity, out);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out.m[r][c], a.m[r][c]);
    ConcatTransforms(identity, a, out);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out.m[r][c], a.m[r][c]);
    // Two translations add up.
    SMatrix3x4 t1 = identity, t2 = identity;
    t1.m[0][3] = 1, t2.m[0][3] = 2, t2.m[2][3] = 5;
    ConcatTransforms(t1, t2, out);
    EXPECT_EQ(out.m[0][3], 3.0f);
    EXPECT_EQ(out.m[2][3], 5.0f);
}

}  // namespace
