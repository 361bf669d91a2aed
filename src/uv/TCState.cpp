/*
 * Converts a UV editor snapshot between its two forms: objects, meaning a CGroup of triangles over
 * a CVertexArray of the vertices they use, and STCRecords, flat records whose triangle corners are
 * vertex indices. Pack turns objects into records, and Clone turns either records (through Unpack)
 * or objects into new objects. A packed state is copied record for record by Pack and is unpacked
 * by Clone. On the object side, each vertex's StoreIndexInTriangles(i) runs before the triangle
 * pass, which then reads cornerIndices as positions in the vertex array.
 */
#include "uv/TCState.h"

#include <stdexcept>

#include "model/Triangle.h"
#include "model/Vertex.h"

CTCState::CTCState() : group(std::make_unique<CGroup>()) {}

CTCState::~CTCState() {
    group.reset();
    for (CVertex* vertex : vertices) delete vertex;
    // The array is emptied after the deletes, so it is left holding no freed pointers.
    vertices.RemoveAll();
}

namespace {

// Objects from records: each vertex's triangle list is sized once, and
// filled in triangle and corner order.
void Unpack(const STCRecords& records, CTCState& copy) {
    const size_t vertexCount = records.vertices.size();
    // The first pass counts each vertex's uses: triangles (0,1,2) and (0,2,3) give 2, 1, 2, 1, the
    // exact sizes reserved below.
    std::vector<uint32_t> uses(vertexCount, 0);
    for (const STCTriangleRecord& from : records.triangles)
        for (int32_t corner : from.corners) {
            // Every corner is checked before any object is made, so a bad record throws with copy
            // still empty, and the lookup in the triangle pass can index without a check.
            if (corner < 0 || static_cast<size_t>(corner) >= vertexCount) throw std::out_of_range("corner");
            ++uses[static_cast<size_t>(corner)];
        }
    copy.vertices.Items().reserve(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        const STCVertexRecord& from = records.vertices[i];
        auto* vertex = new CVertex(from.x, from.y, from.z, from.selected);
        vertex->visible = from.visible;
        vertex->boneIndex = from.boneIndex;
        vertex->triangles.Reserve(uses[i]);
        copy.vertices.Add(vertex);
    }
    CGroup& group = *copy.group;
    group.triangles.Items().reserve(records.triangles.size());
    for (const STCTriangleRecord& from : records.triangles) {
        auto* triangle = new CTriangle();
        triangle->faceNormal = from.faceNormal;
        for (int c = 0; c < 3; ++c) {
            triangle->cornerNormals[c] = from.cornerNormals[c];
            triangle->texCoords[c] = from.texCoords[c];
        }
        triangle->selected = from.selected;
        triangle->visible = from.visible;
        triangle->materialIndex = from.materialIndex;
        // Each vertex's triangle list fills in triangle order, with corners 0 to 2 in turn within
        // one triangle.
        group.AddTriangle(triangle);
        for (int c = 0; c < 3; ++c) {
            CVertex* corner = copy.vertices.Items()[static_cast<size_t>(from.corners[c])];
            triangle->vertices[c] = corner;
            corner->AddTriangle(triangle);
        }
    }
}

}  // namespace

std::unique_ptr<CTCState> CTCState::Pack() const {
    if (records != nullptr) {
        auto copy = std::make_unique<CTCState>();
        // Packing a packed state copies its records; the copy's group and vertices stay empty.
        copy->records = std::make_unique<STCRecords>(*records);
        return copy;
    }
    auto copy = std::make_unique<CTCState>();
    copy->records = std::make_unique<STCRecords>();
    STCRecords& out = *copy->records;
    out.vertices.reserve(vertices.Items().size());
    for (int i = 0; i < vertices.GetSize(); ++i) {
        CVertex* from = vertices[i];
        from->StoreIndexInTriangles(i);
        out.vertices.push_back({from->x, from->y, from->z, from->boneIndex, from->selected, from->visible});
    }
    out.triangles.reserve(group->triangles.Items().size());
    for (const CTriangle* from : group->triangles) {
        STCTriangleRecord record{};
        record.faceNormal = from->faceNormal;
        for (int c = 0; c < 3; ++c) {
            record.cornerNormals[c] = from->cornerNormals[c];
            record.texCoords[c] = from->texCoords[c];
            record.corners[c] = from->cornerIndices[c];
            // A bad index throws after the earlier records are copied, and the unique_ptr copy
            // frees them.
            if (record.corners[c] < 0 || record.corners[c] >= vertices.GetSize()) throw std::out_of_range("corner");
        }
        record.materialIndex = from->materialIndex;
        record.selected = from->selected;
        record.visible = from->visible;
        out.triangles.push_back(record);
    }
    return copy;
}

std::unique_ptr<CTCState> CTCState::Clone() const {
    if (records != nullptr) {
        auto copy = std::make_unique<CTCState>();
        // If Unpack throws, copy's destructor frees the group and the vertices made so far.
        Unpack(*records, *copy);
        return copy;
    }
    auto copy = std::make_unique<CTCState>();
    copy->vertices.Items().reserve(vertices.Items().size());
    for (int i = 0; i < vertices.GetSize(); ++i) {
        CVertex* from = vertices[i];
        from->StoreIndexInTriangles(i);
        auto* vertex = new CVertex(from->x, from->y, from->z, from->selected);
        vertex->visible = from->visible;
        vertex->boneIndex = from->boneIndex;
        // Reserves the source vertex's own triangle count, the figure that Unpack has to count.
        vertex->triangles.Reserve(static_cast<size_t>(from->triangles.GetSize()));
        copy->vertices.Add(vertex);
    }
    copy->group->triangles.Items().reserve(group->triangles.Items().size());
    for (const CTriangle* from : group->triangles) {
        auto* triangle = new CTriangle();
        triangle->faceNormal = from->faceNormal;
        for (int c = 0; c < 3; ++c) {
            triangle->cornerNormals[c] = from->cornerNormals[c];
            triangle->texCoords[c] = from->texCoords[c];
        }
        triangle->selected = from->selected;
        triangle->visible = from->visible;
        copy->group->AddTriangle(triangle);
        for (int c = 0; c < 3; ++c) {
            CVertex* corner = copy->vertices.GetAt(from->cornerIndices[c]);
            triangle->vertices[c] = corner;
            corner->AddTriangle(triangle);
        }
        triangle->materialIndex = from->materialIndex;
    }
    return copy;
}
