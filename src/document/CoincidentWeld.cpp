#include "document/CoincidentWeld.h"

#include <algorithm>
#include <vector>

#include "document/PositionTable.h"
#include "document/ZelkDoc.h"

void WeldAllCoincidentVertices(CZelkDoc& doc, int keptVertices) {
    std::vector<CVertex*>& items = doc.workingState->vertices.Items();
    const size_t count = items.size();
    const size_t kept = std::min(static_cast<size_t>(std::max(keptVertices, 0)), count);

    // The last vertex at each position (the last kept one where there is
    // one), and each vertex's survivor. slotOf points at the entry of the
    // vertex's position (entries of the map stay where they are).
    CPositionTable<size_t> lastAt(count);
    std::vector<size_t*> slotOf(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
        const CVertex* v = items[i];
        if (!IsKeyablePosition(v->x, v->y, v->z)) continue;
        size_t* last = lastAt.Insert(ExactPositionKey(v->x, v->y, v->z), i).first;
        *last = i;
        slotOf[i] = last;
    }
    for (size_t i = 0; i < kept; ++i)
        if (slotOf[i] != nullptr) *slotOf[i] = i;
    std::vector<size_t> survivor(count);
    for (size_t i = 0; i < count; ++i) survivor[i] = i >= kept && slotOf[i] != nullptr ? *slotOf[i] : i;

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
