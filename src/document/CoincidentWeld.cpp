#include "document/CoincidentWeld.h"

#include <unordered_map>
#include <vector>

#include "document/PositionKey.h"
#include "document/ZelkDoc.h"

void WeldAllCoincidentVertices(CZelkDoc& doc) {
    std::vector<CVertex*>& items = doc.workingState->vertices.Items();
    const size_t count = items.size();

    // The last vertex at each position, and each vertex's survivor.
    std::unordered_map<SPositionKey, size_t, SPositionKeyHash> lastAt;
    lastAt.reserve(count);
    std::vector<size_t> survivor(count);
    for (size_t i = 0; i < count; ++i) {
        survivor[i] = i;
        const CVertex* v = items[i];
        if (IsKeyablePosition(v->x, v->y, v->z)) lastAt[ExactPositionKey(v->x, v->y, v->z)] = i;
    }
    for (size_t i = 0; i < count; ++i) {
        const CVertex* v = items[i];
        if (IsKeyablePosition(v->x, v->y, v->z)) survivor[i] = lastAt[ExactPositionKey(v->x, v->y, v->z)];
    }

    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        CVertex* vertex = items[i];
        if (survivor[i] == i) {
            items[kept++] = vertex;
            continue;
        }
        vertex->MoveAllTrianglesTo(items[survivor[i]]);
        delete vertex;
    }
    items.resize(kept);

    doc.UpdateVertexVisibility();
    doc.RebuildSelection();
}
