#include "model/ModelArchiveContext.h"

#include <utility>

#include "model/Vertex.h"

namespace {
// Active bindings, innermost last. Everything runs on the one UI thread.
std::vector<std::pair<const CArchive*, const CModelArchiveContext*>>& Bindings() {
    static std::vector<std::pair<const CArchive*, const CModelArchiveContext*>> bindings;
    return bindings;
}
}  // namespace

CModelArchiveContext::Scope::Scope(const CArchive& ar, const CModelArchiveContext& context)
    : m_archive(&ar) {
    Bindings().emplace_back(&ar, &context);
}

CModelArchiveContext::Scope::~Scope() {
    auto& bindings = Bindings();
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
        if (it->first == m_archive) {
            bindings.erase(std::next(it).base());
            return;
        }
    }
}

const CModelArchiveContext* CModelArchiveContext::For(const CArchive& ar) {
    const auto& bindings = Bindings();
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
        if (it->first == &ar) return it->second;
    return nullptr;
}

int CModelArchiveContext::VertexIndexOf(const CVertex* vertex) const {
    if (vertices == nullptr || vertex == nullptr) return -1;
    if (!m_verticesNumbered) {
        // Each vertex carries its position in the list (in its scratch
        // listIndex), written in one pass: a triangle corner then finds its
        // position in the corner itself instead of in a table. Backwards, so
        // a vertex listed twice carries its first position.
        for (int i = vertices->GetSize() - 1; i >= 0; --i)
            if (CVertex* listed = vertices->GetAt(i)) listed->listIndex = i;
        m_verticesNumbered = true;
    }
    // A vertex outside the list may carry any number from an earlier pass:
    // it counts only where the list holds this very vertex.
    const int32_t index = vertex->listIndex;
    if (index >= 0 && index < vertices->GetSize() && vertices->GetAt(index) == vertex) return index;
    return -1;
}

int CModelArchiveContext::SmoothingGroupIndexOf(const CSmoothingGroup* smoothingGroup) const {
    if (smoothingGroups == nullptr || smoothingGroup == nullptr) return -1;
    // Triangles are written group by group, and neighbours mostly share
    // their smoothing group.
    if (smoothingGroup == m_lastSmoothingGroup) return m_lastSmoothingGroupIndex;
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
