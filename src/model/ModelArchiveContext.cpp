#include "model/ModelArchiveContext.h"

#include <utility>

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
    if (vertices == nullptr) return -1;
    if (!m_vertexIndexBuilt) {
        m_vertexIndex.Reserve(static_cast<size_t>(vertices->GetSize()));
        // Backwards, so a vertex listed twice maps to its first position.
        for (int i = vertices->GetSize() - 1; i >= 0; --i)
            if (vertices->GetAt(i) != nullptr) m_vertexIndex.Set(vertices->GetAt(i), i);
        m_vertexIndexBuilt = true;
    }
    const int* index = vertex != nullptr ? m_vertexIndex.Find(vertex) : nullptr;
    return index != nullptr ? *index : -1;
}

int CModelArchiveContext::SmoothingGroupIndexOf(const CSmoothingGroup* smoothingGroup) const {
    if (smoothingGroups == nullptr || smoothingGroup == nullptr) return -1;
    if (!m_smoothingGroupIndexBuilt) {
        for (int i = smoothingGroups->GetSize() - 1; i >= 0; --i)
            if (smoothingGroups->GetAt(i) != nullptr) m_smoothingGroupIndex.Set(smoothingGroups->GetAt(i), i);
        m_smoothingGroupIndexBuilt = true;
    }
    const int* index = m_smoothingGroupIndex.Find(smoothingGroup);
    return index != nullptr ? *index : -1;
}
