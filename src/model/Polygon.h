#pragma once
// A patch: a connected piece of a group's surface (the flat region around a
// triangle, the selected region, one UV element) with its border edges. The
// floods of CTriangle fill it. It lists its triangles without owning them and
// owns its border edges. A patch is built, used and deleted within one
// command or drawing step; its triangles must stay alive meanwhile.
// Drawing lives in PolygonDraw.cpp (GUI build).

#include <cstdint>
#include <memory>

#include "model/Edge.h"
#include "platform/ObArray.h"
#include "platform/Object.h"

class CTriangle;
class CVertex;
class CVertexArray;

class CPolygon : public CObject {
public:
    CObjArray<CTriangle> triangles;  // in the order the flood reached them; not owned
    COwnedObjArray<CEdge> edges;     // border edges; owned

    CPolygon() = default;
    CPolygon(const CPolygon&) = delete;
    CPolygon& operator=(const CPolygon&) = delete;

    // The border edge at index (CInvalidArgException outside the list).
    CEdge* GetBorderEdge(int index) const { return edges.GetAt(index); }
    bool ContainsTriangle(const CTriangle* triangle) const;
    int IndexOfTriangle(const CTriangle* triangle) const;
    // The triangle shares an edge with some patch triangle (true for a patch
    // triangle itself).
    bool SharesEdgeWithAny(const CTriangle* triangle) const;
    // A new edge on the triangle's corners 0-1, else 1-2, else 0-2: the first
    // pair that the first patch triangle sharing an edge with it also has.
    // Null when it shares no edge with the patch.
    std::unique_ptr<CEdge> FindEdgeSharedWith(const CTriangle* triangle) const;
    void SetTagOfTriangles(uint8_t value);

    // Selecting selects the triangles with their vertices. Deselecting
    // deselects the triangles, and a visible corner vertex only when no
    // selected triangle outside the patch still uses it.
    void Select(bool select);

    // Rebuilds edges from the triangles' edges used by at most one patch
    // triangle, in triangle and corner order, keeping each triangle's winding
    // and copying the end positions. fast looks only at the patch triangles
    // around each edge's first vertex; the result is the same.
    void BuildBorderEdges(bool fast);
    // An edge with the same two vertices, either way round, is in edges.
    bool HasEdge(const CEdge* edge) const;
    bool HasBorderVertex(const CVertex* vertex) const;
    // Reorders edges into one chain, each edge starting where the previous
    // one ends (edges are turned round where needed). False, with edges left
    // in their order, when they do not chain (or there are none); a single
    // edge left over at the end is deleted and the result is still true.
    bool OrderBorderLoop();
    // Offsets the border by distance in the patch's plane (positive is
    // outward), moving each corner once as the second end of its incoming
    // edge. Works from the copied end positions, so earlier moves do not
    // disturb later ones. A corner with no other border edge is left alone.
    void PushBorderOutward(float distance);
    // Scales the corners' texture coordinates about the centre of their bounds.
    void ScaleUVs(float factor);
    // Gives the patch vertices of its own (outside triangles move to copies
    // appended to the array), then splits every vertex of the array whose
    // triangles disagree on its texture coordinate.
    void SplitSeamVertices(CVertexArray& vertices);
    // Each corner's texture coordinate becomes (z, y) of its vertex.
    void ProjectUVsAlongX();

    // --- drawing (PolygonDraw.cpp), each one GL batch in the caller's state.
    // In UV space a vertex is its corner's texture coordinate; in 3-D its
    // position. Filters: 1 = not wholly selected, 2 = wholly selected.
    void DrawTriangles(bool uvSpace, int filter) const;
    void DrawEdges(bool uvSpace, int filter) const;
    void DrawPoints(bool uvSpace, int filter) const;
    void DrawBorder(bool uvSpace, int filter) const;
    void DrawTaggedUVPoints() const;
    void DrawTaggedUVBorder() const;
    void DrawUVNormalMap(bool cornerNormals) const;
    void DrawUVShadedByNormal(bool cornerNormals) const;
    void DrawUVGreyByNormalY() const;
};
