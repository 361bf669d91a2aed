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
