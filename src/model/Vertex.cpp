#include "model/Vertex.h"

#include <vector>

#include "model/CornerList.h"
#include "model/DistinctNormalSum.h"
#include "model/Group.h"
#include "model/ModelRecords.h"
#include "model/ObjectPool.h"
#include "model/ShownNormal.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/VertexArray.h"
#include "platform/Archive.h"
#include "platform/FlatPointerMap.h"

// Versionable schema 2: schema-1 records have no bone index.
ZELK_IMPLEMENT_SERIAL(CVertex, 2, true)

CObjectPool& ModelPools::MakeVertexPool() {
    if (vertices == nullptr) vertices = new CObjectPool(sizeof(CVertex), 1024);
    return *vertices;
}

namespace {
// Normals equal within this Manhattan distance count as one direction.
constexpr float kSameNormalTolerance = 0.001f;
// Smoothed corner normals count face normals equal within this once, as
// CZelkDoc::CalculateNormals does.
constexpr float kSameSmoothedNormalTolerance = 0.0001f;

template <class T>
bool ContainsPointer(const std::vector<T*>& list, const T* item) {
    for (const T* entry : list)
        if (entry == item) return true;
    return false;
}
}  // namespace

int CVertex::BoneIndexIn(int boneCount) const {
    return boneIndex >= 0 && boneIndex < boneCount ? boneIndex : -1;
}

// --- triangle list ------------------------------------------------------------

void CVertex::AddTriangle(CTriangle* triangle) { triangles.Add(triangle); }

void CVertex::RemoveTriangle(CTriangle* triangle) { triangles.Remove(triangle); }

int CVertex::IndexOfTriangle(const CTriangle* triangle) const { return triangles.Find(triangle); }

bool CVertex::HasTriangle(const CTriangle* triangle) const { return IndexOfTriangle(triangle) >= 0; }

void CVertex::DeleteAllTriangles() {
    while (!triangles.IsEmpty()) {
        const int before = triangles.GetSize();
        delete triangles.GetAt(0);
        // A triangle that did not name this vertex could not unregister; drop
        // its entry so the loop always ends.
        if (triangles.GetSize() == before) triangles.RemoveAt(0);
    }
}

void CVertex::MoveAllTrianglesTo(CVertex* other) {
    // Moving onto itself or onto nothing would never empty the list.
    if (other == this || other == nullptr) return;
    while (!triangles.IsEmpty()) {
        const int before = triangles.GetSize();
        triangles.GetAt(0)->ReplaceVertex(this, other);
        if (triangles.GetSize() == before) triangles.RemoveAt(0);
    }
}

void CVertex::MoveTaggedTrianglesTo(CVertex* other, bool clearTags) {
    if (other == this || other == nullptr) return;
    std::vector<CTriangle*> tagged;
    for (CTriangle* triangle : triangles)
        if (triangle->tag != 0) tagged.push_back(triangle);
    for (CTriangle* triangle : tagged) {
        triangle->ReplaceVertex(this, other);
        if (clearTags) triangle->tag = 0;
    }
}

void CVertex::SetTagOfTriangles(uint8_t value) {
    for (CTriangle* triangle : triangles) triangle->tag = value;
}

void CVertex::StoreIndexInTriangles(int index) {
    // A triangle can hold this vertex at two corners (a collapsed edge):
    // every such corner gets the index, or a snapshot copy would read a
    // stale one there.
    for (CTriangle* triangle : triangles)
        for (int corner = 0; corner < 3; ++corner)
            if (triangle->vertices[corner] == this) triangle->cornerIndices[corner] = index;
}

// --- neighbourhood ------------------------------------------------------------

CTriangle* CVertex::OtherTriangleSharing(const CVertex* other, const CTriangle* excluded) const {
    for (CTriangle* triangle : triangles)
        if (triangle != excluded && other->HasTriangle(triangle)) return triangle;
    return nullptr;
}

bool CVertex::SharesTriangleWith(const CVertex* other) const {
    for (const CTriangle* triangle : triangles)
        if (triangle->HasVertex(other)) return true;
    return false;
}

bool CVertex::IsBorderEdgeTo(const CVertex* other) const {
    if (other == this) return false;
    int users = 0;
    for (const CTriangle* triangle : triangles)
        if (triangle->HasVertex(other) && ++users >= 2) return false;
    return true;
}

CVertex* CVertex::FindBorderNeighbour(const CVertex* excluded) const {
    CVertexArray corners;
    for (const CTriangle* triangle : triangles)
        for (CVertex* corner : triangle->vertices) corners.Add(corner);
    for (CVertex* corner : corners)
        if (corner != nullptr && corner != excluded && corner != this && IsBorderEdgeTo(corner))
            return corner;
    return nullptr;
}

bool CVertex::AnyTriangleSelected() const {
    for (const CTriangle* triangle : triangles)
        if (triangle->selected) return true;
    return false;
}

bool CVertex::AnyTriangleUnselected() const {
    for (const CTriangle* triangle : triangles)
        if (!triangle->selected) return true;
    return false;
}

bool CVertex::HasTriangleWithUnselectedCorner() const {
    for (const CTriangle* triangle : triangles)
        for (const CVertex* corner : triangle->vertices)
            if (corner != nullptr && !corner->selected) return true;
    return false;
}

// --- selection ------------------------------------------------------------------

void CVertex::SetTrianglesSelected(bool select, bool withVertices) {
    for (CTriangle* triangle : triangles) triangle->SetSelected(select, withVertices);
}

void CVertex::SelectGroupsOfTriangles(bool select, bool withVertices) {
    std::vector<CGroup*> done;
    for (CTriangle* triangle : triangles) {
        CGroup* group = triangle->group;
        if (group == nullptr || ContainsPointer(done, group)) continue;
        done.push_back(group);
        if (withVertices)
            group->SelectAll(select);
        else
            group->SelectTrianglesIfVisible(select);
    }
}

void CVertex::SelectSmoothingGroupsOfTriangles(bool select, bool withVertices) {
    std::vector<CSmoothingGroup*> done;
    for (CTriangle* triangle : triangles) {
        CSmoothingGroup* smoothingGroup = triangle->smoothingGroup;
        if (smoothingGroup == nullptr || ContainsPointer(done, smoothingGroup)) continue;
        done.push_back(smoothingGroup);
        if (withVertices)
            smoothingGroup->SelectTriangles(select);
        else
            smoothingGroup->SelectTrianglesOnly(select);
    }
}

// --- geometry and normals -------------------------------------------------------

namespace {
// Replaces the sum of each smoothing group (slot k of count, triangles[i] in
// slot slotOf[i]) by the sum of its distinct face normals (CDistinctNormalSum:
// the same whatever the order of the list).
template <class TriangleList>
void SumDistinctPerGroup(const TriangleList& triangles, const std::vector<uint32_t>& slotOf,
                         CSmoothingGroup* const* groups, size_t count, CVector3* sums) {
    // Only a group with two triangles here can hold a near repeat; the
    // triangles of each such group are gathered through a counting sort by
    // group.
    thread_local CDistinctNormalSum distinct(kSameSmoothedNormalTolerance);
    const size_t size = slotOf.size();
    if (count == 1) {  // the usual vertex: all its triangles in one group
        if (groups[0] == nullptr || size < 2) return;
        distinct.Clear();
        for (size_t i = 0; i < size; ++i) distinct.Add(triangles.GetAt(static_cast<int>(i))->faceNormal);
        sums[0] = distinct.Sum();
        return;
    }
    thread_local std::vector<uint32_t> start, next, order;
    start.assign(count + 1, 0);
    for (size_t i = 0; i < size; ++i) ++start[slotOf[i] + 1];
    bool anyRepeatPossible = false;
    for (size_t k = 0; k < count; ++k) anyRepeatPossible = anyRepeatPossible || (groups[k] != nullptr && start[k + 1] > 1);
    if (!anyRepeatPossible) return;
    for (size_t k = 0; k < count; ++k) start[k + 1] += start[k];
    order.resize(size);
    next.assign(start.begin(), start.end() - 1);
    for (size_t i = 0; i < size; ++i) order[next[slotOf[i]]++] = static_cast<uint32_t>(i);
    for (size_t k = 0; k < count; ++k) {
        if (groups[k] == nullptr || start[k + 1] - start[k] < 2) continue;
        distinct.Clear();
        for (uint32_t at = start[k]; at < start[k + 1]; ++at)
            distinct.Add(triangles.GetAt(static_cast<int>(order[at]))->faceNormal);
        sums[k] = distinct.Sum();
    }
}
}  // namespace

void CVertex::ComputeNormals() {
    // Each distinct smoothing group of the list gives its triangles' corners
    // at this vertex the normalized sum of their distinct face normals, near
    // repeats counting once in an order of their own and not the list's
    // (CDistinctNormalSum, as the whole model's averaging counts them, so a
    // drag shows what opening the model again shows, whatever order
    // commands left the list in); a triangle in no group keeps its face
    // normal. One walk
    // sorts the triangles into their groups (no group counts as one value
    // too, for the scratch normal), so a vertex in many groups costs its
    // triangles and not triangles times groups.
    triangles.GetAt(0);  // raises on an empty list
    constexpr size_t kInline = 8;
    CSmoothingGroup* inlineGroups[kInline];
    CVector3 inlineSums[kInline];
    int inlineLast[kInline];
    thread_local std::vector<CSmoothingGroup*> moreGroups;
    thread_local std::vector<CVector3> moreSums;
    thread_local std::vector<int> moreLast;
    thread_local std::vector<uint32_t> slotOf;
    size_t count = 0;
    bool many = false;
    CFlatPointerMap<uint32_t> slots;  // group -> slot, once past the inline slots
    const int size = triangles.GetSize();
    slotOf.resize(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        CSmoothingGroup* group = triangles.GetAt(i)->smoothingGroup;
        size_t slot = count;
        if (!many) {
            for (size_t k = 0; k < count; ++k)
                if (inlineGroups[k] == group) {
                    slot = k;
                    break;
                }
        } else if (const uint32_t* found = slots.Find(group != nullptr ? static_cast<const void*>(group) : this)) {
            slot = *found;
        }
        if (slot == count) {  // a group not met before
            if (!many && count == kInline) {
                many = true;
                moreGroups.assign(inlineGroups, inlineGroups + kInline);
                moreSums.assign(inlineSums, inlineSums + kInline);
                moreLast.assign(inlineLast, inlineLast + kInline);
                for (size_t k = 0; k < kInline; ++k)
                    slots.Insert(inlineGroups[k] != nullptr ? static_cast<const void*>(inlineGroups[k]) : this,
                                 static_cast<uint32_t>(k));
            }
            if (many) {
                moreGroups.push_back(group);
                moreSums.emplace_back();
                moreLast.push_back(i);
                slots.Insert(group != nullptr ? static_cast<const void*>(group) : this, static_cast<uint32_t>(count));
            } else {
                inlineGroups[count] = group;
                inlineSums[count] = CVector3();
            }
            ++count;
        }
        CVector3& sum = many ? moreSums[slot] : inlineSums[slot];
        sum += triangles.GetAt(i)->faceNormal;
        (many ? moreLast[slot] : inlineLast[slot]) = i;
        slotOf[static_cast<size_t>(i)] = static_cast<uint32_t>(slot);
    }
    CVector3* sums = many ? moreSums.data() : inlineSums;
    const int* last = many ? moreLast.data() : inlineLast;
    CSmoothingGroup* const* groups = many ? moreGroups.data() : inlineGroups;
    SumDistinctPerGroup(triangles, slotOf, groups, count, sums);
    for (size_t k = 0; k < count; ++k) sums[k] = AverageDirection(sums[k]);
    // A triangle in no smoothing group is drawn flat: its own face normal.
    for (int i = 0; i < size; ++i) {
        CTriangle* triangle = triangles.GetAt(i);
        const size_t slot = slotOf[static_cast<size_t>(i)];
        triangle->SetCornerNormal(this,
                                  CornerNormalOf(groups[slot] != nullptr ? sums[slot] : CVector3(), triangle->faceNormal));
    }
    // The scratch normal is the one of the group a pass per group would
    // average last: the first triangle's group, then the others from the one
    // met last in the list backwards, so the group whose last triangle comes
    // first ends it.
    size_t final = 0;
    for (size_t k = 1; k < count; ++k)
        if (final == 0 || last[k] < last[final]) final = k;
    normal = sums[final];
}

void CVertex::RecomputeNormalsAround() {
    // A corner's normals depend only on the face normals and smoothing
    // groups of its triangles: with every face normal of the list current,
    // each corner vertex of a smoothed triangle is computed once, which is
    // what computing the corners after each smoothed triangle in list order
    // settles to. A flat triangle shows its face normal.
    CCornerList corners(3 * static_cast<size_t>(triangles.GetSize()));
    for (CTriangle* triangle : triangles) {
        triangle->ComputeFaceNormal();
        if (triangle->smoothingGroup == nullptr) SetFlatNormals(*triangle);
        else corners.AddCornersOf(triangle);
    }
    corners.ComputeNormals();
}

void CVertex::MoveAlongSelectedNormals(float distance) {
    // Along the sum of the distinct normals of the selected triangles: a
    // normal near (0.001) one counted counts once, decided in the sum's own
    // order and not the list's (CDistinctNormalSum), so an extrusion goes
    // the same way whatever order the vertex lists its triangles in (after
    // a weld, a regroup, or opening the saved model). A triangle tagged
    // beforehand is left out, and the tags around the vertex end cleared.
    // Nothing is written to the triangles while none is tagged: a drag
    // moves every selected vertex of a large model this way at each step.
    thread_local CDistinctNormalSum distinct(kSameNormalTolerance);
    distinct.Clear();
    bool anyTagged = false;
    for (const CTriangle* triangle : triangles) {
        if (triangle->tag != 0) {
            anyTagged = true;
            continue;
        }
        if (triangle->selected) distinct.Add(triangle->faceNormal);
    }
    if (anyTagged) SetTagOfTriangles(0);
    SetPosition(GetPosition() + distinct.Sum().Normalized() * distance);
}

bool CVertex::SplitByTexCoords(CVertexArray& vertices) {
    if (triangles.GetSize() < 2) return false;
    const CTexCoord* first = triangles.GetAt(0)->GetTexCoord(this);
    if (first == nullptr) return false;
    const float u = first->u;
    const float v = first->v;
    bool anyTagged = false;
    for (int i = 1; i < triangles.GetSize(); ++i) {
        CTriangle* triangle = triangles.GetAt(i);
        const CTexCoord* coord = triangle->GetTexCoord(this);
        if (coord != nullptr && (coord->u != u || coord->v != v)) {
            triangle->tag = 1;
            anyTagged = true;
        }
    }
    if (!anyTagged) return false;
    CVertex* twin = NewTwin(false);
    vertices.Add(twin);
    MoveTaggedTrianglesTo(twin, true);
    return true;
}

CTriangle* CVertex::MakeFillTriangle(CGroup* group, CVertex* before, CVertex* after) {
    if (group == nullptr || before == nullptr || after == nullptr || before == after || before == this ||
        after == this)
        return nullptr;
    // The neighbour whose edge to this vertex is open, and the one triangle on that edge.
    auto isOpen = [this](const CVertex* other) { return SharesTriangleWith(other) && IsBorderEdgeTo(other); };
    CVertex* neighbour = isOpen(after) ? after : isOpen(before) ? before : nullptr;
    if (neighbour == nullptr) return nullptr;
    const CTriangle* edgeTriangle = OtherTriangleSharing(neighbour, nullptr);
    // Along the shared edge the fill runs the other way round.
    const int own = edgeTriangle->CornerOf(this);
    const bool neighbourBeforeThis = edgeTriangle->CornerOf(neighbour) == (own + 2) % 3;
    const bool runsToAfter = neighbourBeforeThis == (neighbour == after);
    auto* fill = runsToAfter ? new CTriangle(this, after, before) : new CTriangle(this, before, after);
    group->AddTriangle(fill);
    return fill;
}

void CVertex::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Always the 17-byte schema-2 layout, stored in one piece.
        CArchiveRecord<kVertexRecordSize> record(ar);
        record.Put(x);
        record.Put(y);
        record.Put(z);
        record.PutBool(selected);
        record.Put(boneIndex);
        record.Store();
        return;
    }
    visible = true;
    // Schema 1 has no bone index.
    const bool withBone = ar.GetObjectSchema() != 1;
    const SVertexRecord record =
        DecodeVertexRecord(ar.ReadRecord(withBone ? kVertexRecordSize : kVertexRecordSizeNoBone), withBone);
    x = record.x;
    y = record.y;
    z = record.z;
    selected = record.selected;
    if (withBone) boneIndex = record.boneIndex;
}
