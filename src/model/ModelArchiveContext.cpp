#include "model/ModelArchiveContext.h"

#include <utility>

#include "model/Vertex.h"

void CModelArchiveContext::NumberVertices() const {
    // Each vertex carries its position in the list (in its scratch
    // listIndex), written in one pass: a triangle corner then finds its
    // position in the corner itself instead of in a table. Backwards, so a
    // vertex listed twice carries its first position.
    for (int i = vertices->GetSize() - 1; i >= 0; --i)
        if (CVertex* listed = vertices->GetAt(i)) listed->listIndex = i;
    m_verticesNumbered = true;
}

int CModelArchiveContext::FindSmoothingGroupIndex(const CSmoothingGroup* smoothingGroup) const {
    if (smoothingGroups == nullptr || smoothingGroup == nullptr) return -1;
    if (!m_smoothingGroupIndexBuilt) {
        for (int i = smoothingGroups->GetSize() - 1; i >= 0; --i)
            if (smoothingGroups->GetAt(i) != nullptr) m_smoothingGroupIndex.Set(smoothingGroups->GetAt(i), i);
        m_smoothingGroupIndexBuilt = true;
    }
    const int* index = m_smoothingGroupIndex.Find(smoothingGroup);
    m_lastSmoothingGroup = smoothingGroup;
    m_lastSmoothingGroupIndex = index != nullptr ? *index : -1;
    return m_lastSmoothingGroupIndex;
}
