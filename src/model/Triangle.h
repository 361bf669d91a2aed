#pragma once
// The only face type of the model. A triangle points at three vertices and
// carries per-corner texture coordinates and normals, its face normal,
// selection and visibility. Its group owns it; it may belong to one smoothing
// group. The triangle keeps the links on both sides: its constructors register
// it with its corners, ReplaceVertex moves a registration, and its destructor
// unregisters it from its corners, its smoothing group and its group.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/ObjectPool.h"
#include "model/TexCoord.h"
#include "model/Vector3.h"
#include "model/Vertex.h"
#include "platform/Object.h"

class CArchive;
class CEdge;
class CGroup;
class CPolygon;
class CSmoothingGroup;
class CVertex;
class CVertexArray;

class CTriangle : public CObject {
    ZELK_DECLARE_SERIAL(CTriangle)

public:
    // Fields ordered so the triangle packs into 144 bytes, with what passes
    // over many triangles read most (corners, links, marks) at the front,
    // mostly in one cache line.
    CVertex* vertices[3] = {nullptr, nullptr, nullptr};  // front face counter-clockwise
    CGroup* group = nullptr;                   // owner; not owned here
    CSmoothingGroup* smoothingGroup = nullptr;  // not owned
    uint8_t tag = 0;                 // scratch mark of visiting algorithms; never stored
    bool selected = false;
    bool visible = true;
    CVector3 cornerNormals[3];
    CVector3 faceNormal;
    CTexCoord texCoords[3];
    int32_t cornerIndices[3] = {0, 0, 0};      // scratch of snapshot copies and exports
    int32_t smoothingGroupIndex = -1;          // scratch of snapshot copies
    int32_t materialIndex = 0;                 // the editors' copies: index of the group's material

    // The archive's factory: corners and links are filled by Serialize.
    CTriangle() = default;
    CTriangle(CVertex* a, CVertex* b, CVertex* c);
    CTriangle(CVertex* a, CVertex* b, CVertex* c, const CVector3& n0, const CVector3& n1,
              const CVector3& n2);
    // With swap the corners are a, c, b.
    CTriangle(CVertex* a, CVertex* b, CVertex* c, bool swap);
    // A triangle of a snapshot on the corners a, b, c, in owner and
    // smoothing (may be null), with the given stored values and the scratch
    // fields at their defaults. It registers nowhere; the caller adds it to
    // the lists it belongs in. Every field is written once: a snapshot of a
    // large model makes many, and zeroing each before filling it costs time.
    CTriangle(CVertex* a, CVertex* b, CVertex* c, CGroup* owner, CSmoothingGroup* smoothing,
              const CVector3 (&normals)[3], const CVector3& face, const CTexCoord (&coords)[3],
              bool isSelected, bool isVisible)
        : vertices{a, b, c},
          group(owner),
          smoothingGroup(smoothing),
          selected(isSelected),
          visible(isVisible),
          cornerNormals{normals[0], normals[1], normals[2]},
          faceNormal(face),
          texCoords{coords[0], coords[1], coords[2]} {}
    // The same with source's normals, texture coordinates, selection and
    // visibility.
    CTriangle(const CTriangle& source, CVertex* a, CVertex* b, CVertex* c, CGroup* owner,
              CSmoothingGroup* smoothing)
        : CTriangle(a, b, c, owner, smoothing, source.cornerNormals, source.faceNormal, source.texCoords,
                    source.selected, source.visible) {}
    ~CTriangle() override;
    CTriangle(const CTriangle&) = delete;
    CTriangle& operator=(const CTriangle&) = delete;

    // Triangles come from one pool (model/ObjectPool.h).
    // Inline: a snapshot copy makes one per object of the model.
    static void* operator new(size_t size) {
        // A class derived later with a larger size takes the plain heap.
        if (ZELK_MODEL_POOLS && size == sizeof(CTriangle)) return TrianglePool().Allocate();
        return ::operator new(size);
    }
    static void operator delete(void* triangle, size_t size) {
        if (ZELK_MODEL_POOLS && size == sizeof(CTriangle)) TrianglePool().Release(triangle);
        else ::operator delete(triangle);
    }

    // Position of corner 0, 1 or 2. Inline: the whole model's face normals
    // read every corner.
    CVector3 CornerPosition(int corner) const { return vertices[corner]->GetPosition(); }
    // The first corner that is the vertex, -1 when it is none.
    int CornerOf(const CVertex* vertex) const;

    // --- accessors and edits
    // Unit normal of the counter-clockwise front; (0, 0, 0) when degenerate.
    void ComputeFaceNormal() { faceNormal = FaceNormalOf(CornerPosition(0), CornerPosition(1), CornerPosition(2)); }
    // The same for the corner positions p0, p1, p2.
    static CVector3 FaceNormalOf(const CVector3& p0, const CVector3& p1, const CVector3& p2);
    bool HasVertex(const CVertex* vertex) const;
    bool HasVertices(const CVertex* a, const CVertex* b) const;
    // One vertex stands at two corners (a weld collapsed an edge onto it).
    bool HasRepeatedVertex() const;
    // The other triangle has both ends of one of this triangle's edges (true
    // for the triangle itself).
    bool SharesEdgeWith(const CTriangle* other) const;
    bool HasTexCoord(const CTexCoord& coord) const;
    bool HasTexCoords(const CTexCoord& a, const CTexCoord& b) const;
    bool SharesTexCoordEdgeWith(const CTriangle* other) const;
    // The texture coordinate of the corner that is the vertex, null when none.
    CTexCoord* GetTexCoord(const CVertex* vertex);
    const CTexCoord* GetTexCoord(const CVertex* vertex) const;
    void SetTexCoord(const CVertex* vertex, const CTexCoord& coord);
    void CopyTexCoordFrom(const CTriangle* other, const CVertex* ownVertex, const CVertex* otherVertex);
    void SetCornerNormal(const CVertex* vertex, const CVector3& normal);
    // Swaps corners 1 and 2 with their texture coordinates; normals stay.
    void FlipWinding();
    // The corner holding oldVertex gets newVertex and the registration moves
    // with it. A null newVertex only clears the corner.
    void ReplaceVertex(CVertex* oldVertex, CVertex* newVertex);
    void SetSelected(bool select, bool withVertices);
    void SetVisible(bool show, bool withVertices);

    // --- emitters (TriangleDraw.cpp, GUI build), inside the group drawing's
    // glBegin(GL_TRIANGLES)/glEnd. Hidden triangles emit nothing, except
    // DrawWire in Ghost Mode.
    void DrawFlat() const;           // face normal, then the three corners
    void DrawSmooth() const;         // corner normal and position per corner
    void DrawTextured() const;       // corner normal, texture coordinate, position
    void DrawPositions() const;      // positions only
    void DrawVertexColours(bool highlight, uint8_t alpha) const;
    // filter 0 unselected, 1 selected, any other value all; wire colours by
    // selection and overlay.
    void DrawWire(int filter, bool overlay, uint8_t alpha) const;

    // --- geometry queries (TriangleQueries.cpp). Positions are the corners'
    // current positions; faceNormal must be current where it is used.
    // Where the segment S-E pierces the triangle's inside (edges excluded).
    bool SegmentIntersect(const CVector3& start, const CVector3& end, float& distance,
                          bool allowBackside, CVector3* hit) const;
    // Where the plane through P, Q, R crosses the triangle's edges.
    bool PlaneCut(const CVector3& p, const CVector3& q, const CVector3& r, CVector3* first,
                  CVector3* second) const;
    // Signed weights of corners 0, 1, 2 for a point; the triangle must not be degenerate.
    CVector3 Barycentric(const CVector3& point) const;
    float Area() const;
    // Per coordinate (corner 0 + corner 1 + corner 2) / 3, summed in that order.
    CVector3 GetCentroid() const;
    bool IsPointInPlane(const CVertex& vertex) const;
    bool IsPointInFront(const CVertex& vertex, float threshold) const;
    bool IsPointInFront(const CVector3& point, float threshold) const;
    bool TurnsPositiveInAxisPlane(int axis) const;
    void MakeCounterClockwise(int axis);
    int GetBestProjectionAxis() const;

    // A new edge on corners 0-1 (index 0), 1-2 (index 1) or 2-0 (any other
    // index); its copied positions are left (0, 0, 0).
    std::unique_ptr<CEdge> GetEdge(int index) const;

    // --- floods (TrianglePatches.cpp). Each appends the triangles it reaches
    // to the patch and sets their tag to 1; a triangle with tag 1 is never
    // entered, so the caller clears the group's tags beforehand.
    // The edge-connected triangles of the group whose normal matches: with
    // tolerance 0 within 0.001 (Manhattan) of the neighbour it is reached
    // from, else within tolerance radians of reference. A triangle that fails
    // the normal test is tagged and excluded for good.
    void CollectCoplanarPatch(CPolygon& patch, float tolerance, const CVector3& reference);
    // The edge-connected selected triangles of the group; unselected ones
    // are tagged on the way. Linear in the group's size.
    void CollectSelectedPatch(CPolygon& patch);
    // What CollectSelectedPatch gives for each untagged selected triangle of
    // the group, in list order, that no earlier patch took: the group's
    // patches of selected triangles, in one pass linear in the group's size.
    // withBorders also gives each patch the border edges that
    // CPolygon::BuildBorderEdges(true) would build for it, in the same pass.
    // freshTags ignores the tags found (every selected triangle is a
    // candidate) and leaves every triangle of the group with tag 0, as
    // clearing the tags before and after would, without a pass of its own.
    static void CollectSelectedPatches(const CGroup& group, std::vector<std::unique_ptr<CPolygon>>& patches,
                                       bool withBorders = false, bool freshTags = false);
    // The triangles reached over edges whose two texture coordinates the
    // neighbours share (any group): one UV element.
    void CollectUVElement(CPolygon& patch);
    // A new patch of the coplanar flood from this triangle with its own face
    // normal as reference; with resetTags the group's tags are cleared after.
    std::unique_ptr<CPolygon> NewCoplanarPolygon(bool resetTags, float tolerance);
    // Selects or deselects the coplanar patch of a visible triangle (group
    // tags must be clear; they are clear again afterwards).
    void SelectCoplanarPatch(bool select);

    // --- texture unwrapping steps (TriangleMapping.cpp). Both move every
    // vertex of the array and select what they lay out.
    // Projects the patch of triangles within maxAngle radians of this one
    // along its mean normal, turning the vertices about centre and back.
    void FlattenPatch(CVertexArray& vertices, float maxAngle, const CVector3& centre);
    // Turns this triangle's flat patch about the hinge until it faces +x,
    // projects it, and unfolds its not yet laid out neighbours about their
    // shared edges, nearest to flat first; then turns everything back.
    void UnfoldFrom(CVertexArray& vertices, const CVector3& hingeAxis, const CVector3& hingePoint);

    void Serialize(CArchive& ar) override;

private:
    void RegisterWithCorners();
};
