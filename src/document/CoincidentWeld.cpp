#include "document/CoincidentWeld.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "document/PositionKey.h"
#include "document/ZelkDoc.h"

void WeldAllCoincidentVertices(CZelkDoc& doc, int keptVertices) {
    std::vector<CVertex*>& items = doc.workingState->vertices.Items();
    const size_t count = items.size();
    const size_t kept = std::min(static_cast<size_t>(std::max(keptVertices, 0)), count);

    // The last vertex at each position (the last kept one where there is
    // one), and each vertex's survivor.
    std::unordered_map<SPositionKey, size_t, SPositionKeyHash> lastAt;
    lastAt.reserve(count);
    std::vector<size_t> survivor(count);
    for (size_t i = 0; i < count; ++i) {
        survivor[i] = i;
        const CVertex* v = items[i];
        if (IsKeyablePosition(v->x, v->y, v->z)) lastAt[ExactPositionKey(v->x, v->y, v->z)] = i;
    }
    for (size_t i = 0; i < kept; ++i) {
        const CVertex* v = items[i];
        if (IsKeyablePosition(v->x, v->y, v->z)) lastAt[ExactPositionKey(v->x, v->y, v->z)] = i;
    }
    for (size_t i = kept; i < count; ++i) {
        const CVertex* v = items[i];
        if (IsKeyablePosition(v->x, v->y, v->z)) survivor[i] = lastAt[ExactPositionKey(v->x, v->y, v->z)];
    }

    size_t left = 0;
    for (size_t i = 0; i < count; ++i) {
        CVertex* vertex = items[i];
        if (survivor[i] == i) {
            items[left++] = vertex;
            continue;
        }
        vertex->MoveAllTrianglesTo(items[survivor[i]]);
        delete vertex;
    }
    items.resize(left);

    doc.UpdateVertexVisibility();
    doc.RebuildSelection();
}
