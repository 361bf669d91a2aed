/*
 * Fills the dialog's numbers by querying the document once, at construction. Without a working
 * state, every count stays 0 and both sizes keep their default-constructed value.
 */
#include "document/ModelStatistics.h"

#include <algorithm>

#include "document/State.h"
#include "document/ZelkDoc.h"

namespace {
CVector3 Extent(const CVector3& low, const CVector3& high) {
    return CVector3(high.x - low.x, high.y - low.y, high.z - low.z);
}
}  // namespace

CModelStatistics::CModelStatistics(const CZelkDoc& doc) {
    if (doc.workingState == nullptr) return;
    totalVertices = doc.GetVertexCount(false);
    selectedVertices = doc.selectedVertices.GetSize();
    totalTriangles = doc.GetTriangleCount(false);
    selectedTriangles = doc.GetSelectedTriangleCount();
    groups = doc.workingState->groups.GetSize();
    smoothingGroups = doc.workingState->smoothingGroups.GetSize();
    // Subtracting one leaves out the default material, and std::max keeps an empty list at 0
    // instead of -1.
    materials = std::max(doc.materials.GetSize() - 1, 0);
    totalSize = Extent(doc.GetBoundsMin(false), doc.GetBoundsMax(false));
    selectionSize = Extent(doc.GetBoundsMin(true), doc.GetBoundsMax(true));
}
