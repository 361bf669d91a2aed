#pragma once
// A wall of the Pelmar game data (also used for fences): a segment whose
// ground-plane shadow blocks the sight between navigation nodes.

#include <cstdint>

#include "model/Vector2.h"
#include "model/Vector3.h"
#include "platform/Object.h"

class CWall : public CObject {
    ZELK_DECLARE_SERIAL(CWall)

public:
    // Both ends at the origin, build part -1.
    CWall() = default;

    // Stores the 28-byte record; a schema-1 record (24 bytes) has no build
    // part and keeps -1.
    void Serialize(CArchive& ar) override;

    // Whether the wall seen from above, from (x1, z1) to (x2, z2), meets the
    // ground segment p-q (each given as (x, z)); end points count as meeting.
    bool CrossesGroundSegment(const CVector2& p, const CVector2& q) const;

    // The tools' pick test: whether the point lies closer than distance to the
    // wall, measured to its foot on the ground inside the wall's extent, or
    // to the nearer end point (height included) beyond it.
    bool IsNear(const CVector3& point, float distance) const;

    // Walls whose build part is below -1 are left out of the sight test.
    bool BlocksSight() const { return buildPart >= -1; }

    float x1 = 0.0f, y1 = 0.0f, z1 = 0.0f;  // first end point
    float x2 = 0.0f, y2 = 0.0f, z2 = 0.0f;  // second end point
    int32_t buildPart = -1;                  // -1 for none
};
