#include "uv/Unwrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "model/Vector2.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kSameNormal = 0.001f;
constexpr float kGapTolerance = 0.0001f;
// How far ahead of the copying the selection's triangles, and their
// corners, are fetched into the cache.
constexpr size_t kTriangleLead = 16;
constexpr size_t kCornerLead = 8;

// Calls visit(triangle) for each selected triangle of the visible groups, in order.
template <class Visit>
void ForEachSelected(const CZelkDoc& doc, Visit visit) {
    if (doc.workingState == nullptr) return;
    for (CGroup* g : doc.workingState->groups) {
        if (!g->visible) continue;
        for (CTriangle* triangle : g->triangles)
            if (triangle->selected) visit(triangle);
    }
}

// The number of a selected triangle's corner in the document's vertex list
// (numbered in the vertices' scratch field); a corner outside the list keeps
// the number last stored in the triangle.
int32_t CornerNumber(const std::vector<CVertex*>& listed, const CTriangle& triangle, int corner) {
    const CVertex* vertex = triangle.vertices[corner];
    const int32_t number = vertex != nullptr ? NumberedPositionIn(listed, vertex) : -1;
    return number >= 0 ? number : triangle.cornerIndices[corner];
}
}  // namespace

CUnwrapSession::~CUnwrapSession() { Discard(); }

bool CUnwrapSession::CanRun(const CZelkDoc& doc) {
    return doc.workingState != nullptr && doc.GetSelectedTriangleCount() > 0;
}

void CUnwrapSession::Begin(const CZelkDoc& doc) {
    Discard();
    // Only the vertices the selection uses get a copy, in document order,
    // each with room for as many triangles as will use it. One pass over
    // the selection makes the triangles' copies, their corners' numbers
    // kept in their scratch field for now; then the vertices are copied and
    // the triangles linked to them, as a snapshot's are.
    const std::vector<CVertex*>& source = doc.workingState->vertices.Items();
    for (size_t i = 0; i < source.size(); ++i) source[i]->listIndex = static_cast<int32_t>(i);
    size_t visibleTriangles = 0;
    for (const CGroup* g : doc.workingState->groups)
        if (g->visible) visibleTriangles += g->triangles.Items().size();
    auto copies = std::make_unique<CGroup>();
    std::vector<CTriangle*>& made = copies->triangles.Items();
    made.reserve(visibleTriangles);  // room enough: pages never written cost nothing
    std::vector<int32_t> uses(source.size(), 0);
    static const CVector3 kNoNormals[3];
    static const CTexCoord kNoCoords[3];
    try {
        for (const CGroup* g : doc.workingState->groups) {
            if (!g->visible) continue;
            const std::vector<CTriangle*>& list = g->triangles.Items();
            const size_t count = list.size();
            for (size_t k = 0; k < count; ++k) {
                if (k + kTriangleLead < count) __builtin_prefetch(list[k + kTriangleLead]);
                if (k + kCornerLead < count)
                    for (const CVertex* corner : list[k + kCornerLead]->vertices) __builtin_prefetch(corner);
                const CTriangle& from = *list[k];
                if (!from.selected) continue;
                int32_t numbers[3];
                for (int c = 0; c < 3; ++c) {
                    numbers[c] = CornerNumber(source, from, c);
                    ++uses.at(static_cast<size_t>(numbers[c]));
                }
                auto* triangle = new CTriangle(nullptr, nullptr, nullptr, nullptr, nullptr, kNoNormals, from.faceNormal,
                                               kNoCoords, false, true);
                std::copy(numbers, numbers + 3, triangle->cornerIndices);
                made.push_back(triangle);
            }
        }
    } catch (...) {
        for (CTriangle* triangle : made) delete triangle;  // linked nowhere yet
        made.clear();
        throw;
    }
    std::vector<CVertex*> copyOf(source.size(), nullptr);
    for (size_t i = 0; i < source.size(); ++i) {
        if (uses[i] == 0) continue;
        const CVertex* from = source[i];
        copyOf[i] = new CVertex(from->x, from->y, from->z, false);
        copyOf[i]->triangles.Reserve(static_cast<size_t>(uses[i]));
        vertices.Add(copyOf[i]);
    }
    for (CTriangle* triangle : made) {
        triangle->group = copies.get();
        for (int c = 0; c < 3; ++c) {
            CVertex* corner = copyOf[static_cast<size_t>(triangle->cornerIndices[c])];
            triangle->vertices[c] = corner;
            triangle->cornerIndices[c] = 0;
            corner->triangles.Add(triangle);
        }
    }
    group = std::move(copies);
    seedIndex = 0;
    lastSeed = -1;
    if (unfoldMode) {
        seedIndex = 1;
        Try(0);
    } else {
        Try(-1);
    }
}

void CUnwrapSession::Next() {
    if (group == nullptr) return;
    if (unfoldMode) {
        const int seed = seedIndex;
        seedIndex = seed + 1;
        Try(seed);
    } else {
        Try(-1);
    }
}

void CUnwrapSession::Try(int seed) {
    Host().SetStatusText("Unwrapping...", 0);
    Host().ProgressBegin(group->triangles.GetSize());
    if (unfoldMode) {
        lastSeed = seed;
        group->Unfold(vertices, seed);
        AdvanceSeed();
    } else {
        group->Flatten(vertices, static_cast<float>(maxAngle) * kPi / 180.0f);
    }
    // The operations mark what they laid out by selecting it (with its
    // vertices): the triangles are deselected as their coordinates are
    // normalized.
    group->NormalizeUVs(true);
    Host().SetStatusText("Ready", 0);
    Host().ProgressReset();
}

void CUnwrapSession::AdvanceSeed() {
    const int count = group->triangles.GetSize();
    while (seedIndex < count &&
           group->triangles[seedIndex]->faceNormal.IsNear(group->triangles[seedIndex - 1]->faceNormal, kSameNormal))
        ++seedIndex;
    if (seedIndex >= count) seedIndex = 0;
}

void CUnwrapSession::Apply(CZelkDoc& doc) {
    if (group == nullptr) return;
    std::vector<CTriangle*> written;
    int k = 0;
    ForEachSelected(doc, [&](CTriangle* target) {
        if (k >= group->triangles.GetSize()) return;
        const CTriangle* from = group->triangles[k++];
        for (int c = 0; c < 3; ++c) target->texCoords[c] = from->texCoords[c];
        written.push_back(target);
    });
    Discard();
    // Neighbours whose coordinate at a shared vertex is all but equal take
    // it exactly, so no hairline gap stays open.
    for (CTriangle* triangle : written)
        for (int c = 0; c < 3; ++c) {
            const CVertex* corner = triangle->vertices[c];
            if (corner == nullptr) continue;
            const CTexCoord own = triangle->texCoords[c];
            for (CTriangle* neighbour : corner->triangles) {
                CTexCoord* coord = neighbour->GetTexCoord(corner);
                if (coord == nullptr) continue;
                if (CVector2(coord->u, coord->v).IsNear(CVector2(own.u, own.v), kGapTolerance)) *coord = own;
            }
        }
}

void CUnwrapSession::Discard() {
    group.reset();
    for (CVertex* vertex : vertices) delete vertex;
    vertices.RemoveAll();
}
