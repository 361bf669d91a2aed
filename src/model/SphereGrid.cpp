#include "model/SphereGrid.h"

#include <algorithm>
#include <cmath>

namespace
{
// The degree-to-radian factor in single precision; the angle is rounded to a float before the
// sine so that the points match those of models built earlier bit for bit.
constexpr double kDegToRad = 0.017453293005625408;

float DegreesToRadians(float degrees)
{
    return static_cast<float>(degrees * kDegToRad);
}
} // namespace

void CSphereGrid::Build(int rings, int segments, bool mirrored)
{
    ringPoints.clear();
    poleA = CVector3(0.0f, mirrored ? -1.0f : 1.0f, 0.0f);
    poleB = CVector3(0.0f, mirrored ? 1.0f : -1.0f, 0.0f);
    ringCount = rings;
    segmentCount = segments;
    if (rings < 2 || segments < 1)
        return;

    ringPoints.assign(rings - 1, std::vector<CVector3>(segments));
    for (int j = 1; j < rings; ++j)
    {
        const float latitude = static_cast<float>(j) * 180.0f / static_cast<float>(rings) + 90.0f;
        float y = static_cast<float>(std::sin(static_cast<double>(DegreesToRadians(latitude))));
        if (mirrored)
            y = -y;
        const float radius = std::sqrt(std::max(0.0f, 1.0f - y * y));
        std::vector<CVector3>& ring = ringPoints[j - 1];
        for (int i = 0; i < segments; ++i)
        {
            const float longitude = DegreesToRadians(static_cast<float>(i) * 360.0f / static_cast<float>(segments));
            ring[i] = CVector3(static_cast<float>(std::cos(static_cast<double>(longitude))) * radius, y,
                               static_cast<float>(std::sin(static_cast<double>(longitude))) * radius);
        }
    }
}
