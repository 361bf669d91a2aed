#pragma once
// One point of the mesh. Triangles hold no coordinates: each triangle points
// at three vertices and each vertex lists the triangles that use it, so the
// mesh can be walked both ways. The triangle keeps the two sides in step (its
// constructors, ReplaceVertex and destructor); the vertex only reads its list.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/ObjectPool.h"
#include "model/PointerList.h"
#include "model/Vector3.h"
#include "platform/ObArray.h"
#include "platform/Object.h"

class CArchive;
class CGroup;
class CTriangle;
class CVertexArray;

class CVertex;

// The vertex's position in listed, read from its scratch listIndex after a
// pass over listed wrote each vertex's position there; -1 when listed does
// not hold the vertex at that number (a vertex outside the list may carry
// any number from an earlier pass).
inline int32_t NumberedPositionIn(const std::vector<CVertex*>& listed, const CVertex* vertex);

class CVertex : public CObject {
    ZELK_DECLARE_SERIAL(CVertex)

public:
    // Fields ordered by size so the vertex fills one 64-byte slot.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int32_t boneIndex = -1;   // bone in the working state's bone list, -1 for none
    CVector3 normal;          // scratch of ComputeNormals; never stored
    // Scratch of snapshot copies: the vertex's position in the list being
    // copied, written in one pass over the list so that each triangle finds
    // its corners' positions without a search; never stored.
    int32_t listIndex = -1;
    uint8_t tag = 0;          // scratch mark of visiting algorithms; never stored
    bool selected = false;
    bool visible = true;
    CPointerList<CTriangle> triangles;  // triangles with this vertex as a corner; not owned

    CVertex() = default;
    CVertex(float px, float py, float pz, bool isSelected) : x(px), y(py), z(pz), selected(isSelected) {}
    // Releases the list only: whoever deletes a vertex first deletes or
    // detaches its triangles.
    ~CVertex() override = default;
    CVertex(const CVertex&) = delete;
    CVertex& operator=(const CVertex&) = delete;

    // Vertices come from one pool (model/ObjectPool.h).
    // Inline: a snapshot copy makes one per object of the model.
    static void* operator new(size_t size) {
        // A class derived later with a larger size takes the plain heap.
        if (ZELK_MODEL_POOLS && size == sizeof(CVertex)) return VertexPool().Allocate();
        return ::operator new(size);
    }
    static void operator delete(void* vertex, size_t size) {
        if (ZELK_MODEL_POOLS && size == sizeof(CVertex)) VertexPool().Release(vertex);
        else ::operator delete(vertex);
    }

    // A new vertex split off this one: the same point of the skin, so at the
    // same position and bound to the same bone; no triangles yet. Every
    // split (seams, unweld, isolating) makes its copy here.
    CVertex* NewTwin(bool isSelected) const {
        auto* twin = new CVertex(x, y, z, isSelected);
        twin->boneIndex = boneIndex;
        return twin;
    }

    CVector3 GetPosition() const { return CVector3(x, y, z); }
    // The triangle at index of the list (CInvalidArgException outside it).
    CTriangle* GetTriangle(int index) const { return triangles.GetAt(index); }
    void SetPosition(const CVector3& p) { x = p.x; y = p.y; z = p.z; }

    // The bone index when it names one of boneCount bones, else -1. Files
    // carry the index unchecked, so every reader of a binding goes through this.
    int BoneIndexIn(int boneCount) const;

    // --- triangle list
    void AddTriangle(CTriangle* triangle);
    void RemoveTriangle(CTriangle* triangle);
    int IndexOfTriangle(const CTriangle* triangle) const;
    bool HasTriangle(const CTriangle* triangle) const;
    // Deletes every triangle of the list; each unregisters itself everywhere.
    void DeleteAllTriangles();
    // Every triangle takes the other vertex in this one's place.
    void MoveAllTrianglesTo(CVertex* other);
    // The same for the triangles whose tag is set, in list order.
    void MoveTaggedTrianglesTo(CVertex* other, bool clearTags);
    void SetTagOfTriangles(uint8_t value);
    // Writes index into every cornerIndices slot where a triangle uses this vertex.
    void StoreIndexInTriangles(int index);

    // --- neighbourhood
    // First triangle of this list also in the other's list, other than excluded.
    CTriangle* OtherTriangleSharing(const CVertex* other, const CTriangle* excluded) const;
    bool SharesTriangleWith(const CVertex* other) const;
    // True when fewer than two of this vertex's triangles use the other vertex.
    bool IsBorderEdgeTo(const CVertex* other) const;
    CVertex* FindBorderNeighbour(const CVertex* excluded) const;
    bool AnyTriangleSelected() const;
    bool AnyTriangleUnselected() const;
    bool HasTriangleWithUnselectedCorner() const;

    // --- selection through the triangles
    void SetTrianglesSelected(bool select, bool withVertices);
    void SelectGroupsOfTriangles(bool select, bool withVertices);
    void SelectSmoothingGroupsOfTriangles(bool select, bool withVertices);
    // CTriangle::SelectCoplanarPatch on every triangle of the list.
    void SelectCoplanarPatches(bool select);

    // --- geometry and normals
    // This vertex's corner normals, one average per smoothing group. The list
    // must not be empty (raises CInvalidArgException).
    void ComputeNormals();
    // Face and corner normals of every triangle of the list.
    void RecomputeNormalsAround();
    void MoveAlongSelectedNormals(float distance);
    // Moves the triangles that map this vertex differently from the first
    // triangle onto one new vertex appended to the array; true when it split.
    bool SplitByTexCoords(CVertexArray& vertices);
    // Adds to the group one triangle closing the corner of a hole's outline
    // at this vertex, whose neighbours along the outline are before and
    // after. It runs opposite to the triangle on the open edge to after (or,
    // when that edge is not open, to before), so it continues the surface's
    // winding; with neither edge open there is nothing to close and it adds
    // nothing. Returns the new triangle or null.
    CTriangle* MakeFillTriangle(CGroup* group, CVertex* before, CVertex* after);

    // --- drawing (VertexDraw.cpp, GUI build)
    // Inside the caller's glBegin/glEnd: a visible vertex in COLOR_VERTEX_SELECTED
    // when selected, else COLOR_WIREFRAME_OVERLAY with highlight, else
    // COLOR_VERTEX, with the alpha; a hidden vertex emits nothing.
    void EmitColoured(bool highlight, uint8_t alpha) const;

    void Serialize(CArchive& ar) override;
};

// Numbers the vertex (its scratch listIndex). A vertex that holds the
// number already (from an earlier export or snapshot copy) is left as it
// is: its memory need not be written back.
inline void SetListIndex(CVertex& vertex, int32_t index) {
    if (vertex.listIndex != index) vertex.listIndex = index;
}

inline int32_t NumberedPositionIn(const std::vector<CVertex*>& listed, const CVertex* vertex) {
    const int32_t index = vertex->listIndex;
    return index >= 0 && static_cast<size_t>(index) < listed.size() && listed[static_cast<size_t>(index)] == vertex
               ? index
               : -1;
}
