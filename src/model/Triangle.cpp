/*
 * Keeps a triangle's links with its corners, groups and smoothing group, edits its per-corner
 * data, and reads and writes its archive record. Each constructor that takes corners calls
 * RegisterWithCorners, so each non-null corner lists the triangle; the destructor undoes that and
 * also leaves the smoothing group and the group. Lookups go through CornerOf, which finds the
 * first matching corner, while the setters touch every corner holding the vertex. Serialize needs
 * a model archive context both ways, because corners and the smoothing group travel as indices
 * into its lists.
 */
#include "model/Triangle.h"

#include <utility>

#include "model/Group.h"
#include "model/ModelArchiveContext.h"
#include "model/ModelRecords.h"
#include "model/ObjectPool.h"
#include "model/SmoothingGroup.h"
#include "model/Vertex.h"
#include "platform/Archive.h"

ZELK_IMPLEMENT_SERIAL(CTriangle, 1, false)

CObjectPool& ModelPools::MakeTrianglePool() {
    // Made on first use and kept, so each later call returns the same pool; its blocks are sized
    // for one CTriangle, matching the size test in operator new.
    if (triangles == nullptr) triangles = new CObjectPool(sizeof(CTriangle), 1024);
    return *triangles;
}

CTriangle::CTriangle(CVertex* a, CVertex* b, CVertex* c) : vertices{a, b, c} {
    RegisterWithCorners();
}

CTriangle::CTriangle(CVertex* a, CVertex* b, CVertex* c, const CVector3& n0, const CVector3& n1,
                     const CVector3& n2)
    : vertices{a, b, c}, cornerNormals{n0, n1, n2} {
    RegisterWithCorners();
}

CTriangle::CTriangle(CVertex* a, CVertex* b, CVertex* c, bool swap)
    : vertices{a, swap ? c : b, swap ? b : c} {
    RegisterWithCorners();
}

CTriangle::~CTriangle() {
    for (CVertex* corner : vertices)
        if (corner != nullptr) corner->RemoveTriangle(this);
    // The smoothing group's RemoveTriangle also clears smoothingGroup, so its list never keeps
    // this triangle once it is gone.
    if (smoothingGroup != nullptr) smoothingGroup->RemoveTriangle(this);
    if (group != nullptr) group->RemoveTriangle(this);
}

void CTriangle::RegisterWithCorners() {
    for (CVertex* corner : vertices)
        if (corner != nullptr) corner->AddTriangle(this);
}

int CTriangle::CornerOf(const CVertex* vertex) const {
    for (int i = 0; i < 3; ++i)
        if (vertices[i] == vertex) return i;
    return -1;
}

// --- accessors and edits --------------------------------------------------------

CVector3 CTriangle::FaceNormalOf(const CVector3& p0, const CVector3& p1, const CVector3& p2) {
    // (p0 - p1) x (p0 - p2) equals (p1 - p0) x (p2 - p0): p0 (0,0,0), p1 (1,0,0), p2 (0,1,0) give
    // (-1,0,0) x (0,-1,0) = (0,0,1), facing a viewer who sees them counter-clockwise.
    return (p0 - p1).Cross(p0 - p2).Normalized();
}

bool CTriangle::HasVertex(const CVertex* vertex) const { return CornerOf(vertex) >= 0; }

bool CTriangle::HasVertices(const CVertex* a, const CVertex* b) const {
    return HasVertex(a) && HasVertex(b);
}

bool CTriangle::HasRepeatedVertex() const {
    return vertices[0] == vertices[1] || vertices[1] == vertices[2] || vertices[2] == vertices[0];
}

bool CTriangle::SharesEdgeWith(const CTriangle* other) const {
    // Each test only asks whether both ends appear somewhere in the other triangle, so an edge
    // shared in the opposite direction, as between neighbours of one consistent winding, counts
    // too.
    return other->HasVertices(vertices[0], vertices[1]) || other->HasVertices(vertices[1], vertices[2]) ||
           other->HasVertices(vertices[2], vertices[0]);
}

bool CTriangle::HasTexCoord(const CTexCoord& coord) const {
    for (const CTexCoord& own : texCoords)
        if (own == coord) return true;
    return false;
}

bool CTriangle::HasTexCoords(const CTexCoord& a, const CTexCoord& b) const {
    return HasTexCoord(a) && HasTexCoord(b);
}

bool CTriangle::SharesTexCoordEdgeWith(const CTriangle* other) const {
    return other->HasTexCoords(texCoords[0], texCoords[1]) ||
           other->HasTexCoords(texCoords[1], texCoords[2]) ||
           other->HasTexCoords(texCoords[2], texCoords[0]);
}

CTexCoord* CTriangle::GetTexCoord(const CVertex* vertex) {
    const int corner = CornerOf(vertex);
    return corner >= 0 ? &texCoords[corner] : nullptr;
}

const CTexCoord* CTriangle::GetTexCoord(const CVertex* vertex) const {
    const int corner = CornerOf(vertex);
    return corner >= 0 ? &texCoords[corner] : nullptr;
}

void CTriangle::SetTexCoord(const CVertex* vertex, const CTexCoord& coord) {
    // Unlike GetTexCoord, which takes the first matching corner, this writes every corner holding
    // the vertex, and nothing when none does.
    for (int i = 0; i < 3; ++i)
        if (vertices[i] == vertex) {
            texCoords[i].u = coord.u;
            texCoords[i].v = coord.v;
        }
}

void CTriangle::CopyTexCoordFrom(const CTriangle* other, const CVertex* ownVertex,
                                 const CVertex* otherVertex) {
    const CTexCoord* source = other->GetTexCoord(otherVertex);
    if (source != nullptr) SetTexCoord(ownVertex, *source);
}

void CTriangle::SetCornerNormal(const CVertex* vertex, const CVector3& normal) {
    // Every corner that holds the vertex: it can hold it twice.
    for (int i = 0; i < 3; ++i)
        if (vertices[i] == vertex) cornerNormals[i] = normal;
}

void CTriangle::FlipWinding() {
    std::swap(vertices[1], vertices[2]);
    // The texture coordinates follow their vertices; faceNormal keeps its old value until
    // ComputeFaceNormal runs again.
    std::swap(texCoords[1], texCoords[2]);
}

void CTriangle::ReplaceVertex(CVertex* oldVertex, CVertex* newVertex) {
    // Only a corner that really holds the old vertex changes: any other
    // corner's registration is not the old vertex's to move.
    const int corner = CornerOf(oldVertex);
    // A vertex that is no corner leaves the triangle and every registration untouched.
    if (corner < 0) return;
    vertices[corner] = newVertex;
    if (newVertex == nullptr) return;
    oldVertex->RemoveTriangle(this);
    newVertex->AddTriangle(this);
}

void CTriangle::SetSelected(bool select, bool withVertices) {
    // The flag is set before the corners are visited, so on a deselect AnyTriangleSelected already
    // sees this triangle as unselected and answers for the other triangles alone.
    selected = select;
    if (!withVertices) return;
    for (CVertex* corner : vertices) {
        if (corner == nullptr || !corner->visible) continue;
        // A vertex shared with another selected triangle stays selected.
        if (select)
            corner->selected = true;
        else if (!corner->AnyTriangleSelected())
            corner->selected = false;
    }
}

void CTriangle::SetVisible(bool show, bool withVertices) {
    visible = show;
    if (!withVertices) return;
    // Every corner follows, even one shared with triangles that stay visible; no other triangle is
    // consulted.
    for (CVertex* corner : vertices)
        if (corner != nullptr) corner->visible = show;
}

// --- record -----------------------------------------------------------------------

namespace {
const CModelArchiveContext& RequireContext(const CArchive& ar) {
    const CModelArchiveContext* context = CModelArchiveContext::For(ar);
    // Storing and loading both resolve corners through the context's vertex list, so a record
    // outside a model is refused with an archive exception.
    if (context == nullptr || context->vertices == nullptr)
        throw CArchiveException("triangle record outside a model");
    return *context;
}

}  // namespace

void CTriangle::Serialize(CArchive& ar) {
    const CModelArchiveContext& context = RequireContext(ar);
    if (ar.IsStoring()) {
        // Three corner indices, the selection, the smoothing group's index
        // and three texture coordinates: 41 bytes, stored in one piece.
        CArchiveRecord<kTriangleRecordSize> record(ar);
        for (const CVertex* corner : vertices) {
            // A corner missing from the vertex list would write an index
            // that fails every later load: refuse the save instead.
            const int index = context.VertexIndexOf(corner);
            if (index < 0) throw CArchiveException("triangle corner not in the vertex list");
            record.Put(static_cast<int32_t>(index));
        }
        record.PutBool(selected);
        // On load a negative value here means no smoothing group, and any other value must index
        // the archive's smoothing-group list.
        record.Put(static_cast<int32_t>(context.SmoothingGroupIndexOf(smoothingGroup)));
        for (const CTexCoord& coord : texCoords) {
            record.Put(coord.u);
            record.Put(coord.v);
        }
        record.Store();
        return;
    }

    // Visibility is not part of the record, so every loaded triangle starts visible.
    visible = true;
    const STriangleRecord record = DecodeTriangleRecord(ar.ReadRecord(kTriangleRecordSize));
    const int32_t(&indices)[3] = record.corners;
    selected = record.selected;
    const int32_t smoothingIndex = record.smoothingGroup;

    // Check all three corners before registering with any, so a bad index
    // leaves no half-registered triangle behind.
    const std::vector<CVertex*>& listed = context.vertices->Items();
    for (int32_t index : indices)
        if (index < 0 || static_cast<size_t>(index) >= listed.size())
            throw CArchiveException("triangle corner index out of range");
    for (int i = 0; i < 3; ++i) vertices[i] = listed[static_cast<size_t>(indices[i])];
    RegisterWithCorners();

    // AddTriangle both lists the triangle and sets its smoothingGroup link.
    if (smoothingIndex >= 0) {
        const CObjArray<CSmoothingGroup>* list = context.smoothingGroups;
        if (list == nullptr || smoothingIndex >= list->GetSize())
            throw CArchiveException("triangle smoothing-group index out of range");
        list->GetAt(smoothingIndex)->AddTriangle(this);
    }
    for (int c = 0; c < 3; ++c) {
        // The record keeps the six coordinates flat as u0, v0, u1, v1, u2, v2, so corner c reads
        // entries 2c and 2c + 1.
        texCoords[c].u = record.texCoords[2 * c];
        texCoords[c].v = record.texCoords[2 * c + 1];
    }
}
