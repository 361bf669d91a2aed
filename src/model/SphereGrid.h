#pragma once

#include "model/Vector3.h"

#include <vector>

// The points of a unit sphere as rings of latitude with a fixed number of points each, plus the
// two poles. With mirroring the same sphere is built upside down. Users scale and move the unit
// points themselves and stitch them into triangles.
class CSphereGrid
{
public:
    // ringPoints[j] holds the points of latitude ring j + 1; there are ringCount - 1 rings.
    std::vector<std::vector<CVector3>> ringPoints;
    CVector3 poleA;      // the pole next to ring 1: (0, 1, 0), or (0, -1, 0) when mirrored
    CVector3 poleB;      // the opposite pole
    int ringCount = 0;   // latitude steps from pole to pole
    int segmentCount = 0; // points per ring

    CSphereGrid() = default;

    // Replaces any earlier rings. Ring 1 lies next to poleA; going round a ring the points run
    // from +x towards +z. Counts below 2 rings or 1 segment give no ring points.
    void Build(int rings, int segments, bool mirrored);
};
