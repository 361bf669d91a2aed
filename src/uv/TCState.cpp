#include "uv/TCState.h"

#include "model/Triangle.h"
#include "model/Vertex.h"

CTCState::CTCState() : group(std::make_unique<CGroup>()) {}

CTCState::~CTCState() {
    group.reset();
    for (CVertex* vertex : vertices) delete vertex;
    vertices.RemoveAll();
}

std::unique_ptr<CTCState> CTCState::Clone() const {
    auto copy = std::make_unique<CTCState>();
    copy->vertices.Items().reserve(vertices.Items().size());
    for (int i = 0; i < vertices.GetSize(); ++i) {
        CVertex* from = vertices[i];
        from->StoreIndexInTriangles(i);
        auto* vertex = new CVertex(from->x, from->y, from->z, from->selected);
        vertex->visible = from->visible;
        vertex->boneIndex = from->boneIndex;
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
