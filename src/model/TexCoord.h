#pragma once
// A texture coordinate: a plain pair of floats. Every triangle embeds one per
// corner and writes them inside its own record, without class information,
// so the coordinate needs no run-time class of its own.

class CArchive;

class CTexCoord {
public:
    float u = 0.0f;
    float v = 0.0f;

    CTexCoord() = default;
    CTexCoord(float cu, float cv) : u(cu), v(cv) {}

    // Exact comparison: seams are told apart by exactly differing coordinates.
    bool operator==(const CTexCoord& o) const { return u == o.u && v == o.v; }
    bool operator!=(const CTexCoord& o) const { return !(*this == o); }

    // The record: u, then v.
    void Serialize(CArchive& ar);
};
