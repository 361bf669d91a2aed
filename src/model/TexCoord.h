#pragma once
// A texture coordinate. Every triangle embeds one per corner and writes them
// inside its own record, without class information.

#include "platform/Object.h"

class CArchive;

class CTexCoord : public CObject {
    ZELK_DECLARE_SERIAL(CTexCoord)

public:
    float u = 0.0f;
    float v = 0.0f;

    CTexCoord() = default;
    CTexCoord(float cu, float cv) : u(cu), v(cv) {}

    // Exact comparison: seams are told apart by exactly differing coordinates.
    bool operator==(const CTexCoord& o) const { return u == o.u && v == o.v; }
    bool operator!=(const CTexCoord& o) const { return !(*this == o); }

    void Serialize(CArchive& ar) override;
};
