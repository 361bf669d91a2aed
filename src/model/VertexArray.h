#pragma once
// The list type for vertices: the working state's vertex list, the selected
// vertices, tool outlines and temporary lists. It does not own its vertices.
// Indexing is checked (CInvalidArgException). Closed outlines come in two
// forms, named per function: a plain ring (the last point is followed by the
// first) or with the first point repeated at the end.

#include <cstdint>
#include <functional>

#include "model/Vector2.h"
#include "model/Vector3.h"
#include "model/Vertex.h"
#include "platform/ObArray.h"

class CVertexArray : public CObjArray<CVertex> {
public:
    int IndexOf(const CVertex* vertex) const { return Find(vertex); }
    // The vertex itself when it is in the array, else null.
    CVertex* Contains(const CVertex* vertex) const;
    // The first vertex at exactly this position, or null.
    CVertex* FindByPosition(float x, float y, float z) const;
    void SetTags(uint8_t value);
    // Per-axis bounds of the positions; the array must not be empty.
    CVector3 MaxCorner() const;
    CVector3 MinCorner() const;
    // Bounds of the texture coordinates of the selected vertices (read from
    // each one's first triangle); bounds is left as given when none counts.
    void GetSelectedUVMax(CVector2& bounds) const;
    void GetSelectedUVMin(CVector2& bounds) const;

    // Turn at point j coming from i and going to k, in degrees in
    // [-180, 180]; positive turns clockwise in the axis plane drawn with the
    // first coordinate right and the second up.
    float TurnAngle(int i, int j, int k, int axis) const;
    // +1 when the first three points turn positive in total, else -1.
    int TriangleWinding(int axis) const;
    // Winding of a closed outline stored with its first point repeated at the end.
    int PolygonWinding(int axis) const;
    // Index of the sharpest corner of a plain ring of at least 3 points;
    // the earlier of equally sharp corners. With a filter, only the corners
    // whose index it accepts count, and -1 means it accepted none.
    int SharpestVertex(const std::function<bool(int)>& accepted = nullptr) const;
    // Ray-parity test of a plain ring in the axis plane.
    bool PointInPolygon(float x, float y, int axis) const;
};

// The axis whose axis-plane projection of the vertices is largest (ties to
// the lower axis); see the point-list form in Geometry.h.
int GetBestProjectionAxis(const CVertexArray& vertices);
