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
        m_vertexIndex.reserve(static_cast<size_t>(vertices->GetSize()));
        for (int i = 0; i < vertices->GetSize(); ++i) m_vertexIndex.emplace(vertices->GetAt(i), i);
        m_vertexIndexBuilt = true;
    }
    auto it = m_vertexIndex.find(vertex);
    return it == m_vertexIndex.end() ? -1 : it->second;
}

int CModelArchiveContext::SmoothingGroupIndexOf(const CSmoothingGroup* smoothingGroup) const {
    if (smoothingGroups == nullptr || smoothingGroup == nullptr) return -1;
    if (!m_smoothingGroupIndexBuilt) {
        for (int i = 0; i < smoothingGroups->GetSize(); ++i) m_smoothingGroupIndex.emplace(smoothingGroups->GetAt(i), i);
        m_smoothingGroupIndexBuilt = true;
    }
    auto it = m_smoothingGroupIndex.find(smoothingGroup);
    return it == m_smoothingGroupIndex.end() ? -1 : it->second;
}
