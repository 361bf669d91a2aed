#include "model/Polygon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "model/AddressIndex.h"
#include "model/Geometry.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"

namespace {
constexpr float kHalfPi = 1.5707963705062866f;
// Half corner angles within this band of a right angle count as a straight
// continuation of the border.
constexpr float kStraightBand = 0.01f;

// acos that stays finite when rounding pushes a dot product of unit vectors
// just past +-1.
float SafeAcos(float cosine) { return std::acos(ClampFloat(cosine, -1.0f, 1.0f)); }
}  // namespace

bool CPolygon::ContainsTriangle(const CTriangle* triangle) const { return triangles.Contains(triangle); }

int CPolygon::IndexOfTriangle(const CTriangle* triangle) const { return triangles.Find(triangle); }

bool CPolygon::SharesEdgeWithAny(const CTriangle* triangle) const {
    for (const CTriangle* own : triangles)
        if (triangle->SharesEdgeWith(own)) return true;
    return false;
}

std::unique_ptr<CEdge> CPolygon::FindEdgeSharedWith(const CTriangle* triangle) const {
    CVertex* const* corners = triangle->vertices;
    for (const CTriangle* own : triangles) {
        if (!triangle->SharesEdgeWith(own)) continue;
        if (own->HasVertices(corners[0], corners[1])) return std::make_unique<CEdge>(corners[0], corners[1]);
        if (own->HasVertices(corners[1], corners[2])) return std::make_unique<CEdge>(corners[1], corners[2]);
        return std::make_unique<CEdge>(corners[0], corners[2]);
    }
    return nullptr;
}

void CPolygon::SetTagOfTriangles(uint8_t value) {
    for (CTriangle* triangle : triangles) triangle->tag = value;
}

void CPolygon::Select(bool select) {
    if (select) {
        for (CTriangle* triangle : triangles) triangle->SetSelected(true, true);
        return;
    }
    for (CTriangle* triangle : triangles) triangle->SetSelected(false, false);
    for (const CTriangle* triangle : triangles)
        for (CVertex* corner : triangle->vertices) {
            if (corner == nullptr || !corner->selected) continue;
            bool selectedOutside = false;
            for (const CTriangle* user : corner->triangles)
                if (user->selected && !ContainsTriangle(user)) selectedOutside = true;
            if (!selectedOutside && corner->visible) corner->selected = false;
        }
}

// --- border ------------------------------------------------------------------------

namespace {
// A patch in flat arrays, for border work in time linear in the patch: each
// distinct triangle once (at its first place in the list) with its corners
// as vertex numbers (-1 for an empty corner) and how often the list holds
// it, and for each vertex the distinct triangles using it, once per corner
// (as the vertex's own triangle list holds them), those of one triangle
// side by side.
struct SPatchStars {
    std::vector<const CTriangle*> distinct;
    std::vector<int> slotOfPlace;   // list place -> distinct triangle
    std::vector<int> multiplicity;  // per distinct triangle
    std::vector<std::array<int, 3>> corners;
    std::vector<int> starStart, stars;

    explicit SPatchStars(const CObjArray<CTriangle>& triangles) {
        const size_t count = static_cast<size_t>(triangles.GetSize());
        CAddressIndex<const void*> slots(count), ids(count);
        std::vector<int> uses;
        slotOfPlace.reserve(count);
        for (const CTriangle* triangle : triangles) {
            const int slot = slots.Insert(triangle, static_cast<int>(corners.size()));
            slotOfPlace.push_back(slot);
            if (slot < static_cast<int>(corners.size())) {
                ++multiplicity[static_cast<size_t>(slot)];
                continue;
            }
            distinct.push_back(triangle);
            multiplicity.push_back(1);
            std::array<int, 3> ends{-1, -1, -1};
            for (int c = 0; c < 3; ++c) {
                const CVertex* vertex = triangle->vertices[c];
                if (vertex == nullptr) continue;
                ends[c] = ids.Insert(vertex, static_cast<int>(uses.size()));
                if (ends[c] == static_cast<int>(uses.size())) uses.push_back(0);
                ++uses[static_cast<size_t>(ends[c])];
            }
            corners.push_back(ends);
        }
        starStart.assign(uses.size() + 1, 0);
        for (size_t v = 0; v < uses.size(); ++v) starStart[v + 1] = starStart[v] + uses[v];
        stars.resize(static_cast<size_t>(starStart.back()));
        std::vector<int> fill(starStart.begin(), starStart.end() - 1);
        for (size_t slot = 0; slot < corners.size(); ++slot)
            for (int id : corners[slot])
                if (id >= 0) stars[static_cast<size_t>(fill[static_cast<size_t>(id)]++)] = static_cast<int>(slot);
    }

    bool HasVertex(int slot, int id) const {
        const std::array<int, 3>& c = corners[static_cast<size_t>(slot)];
        return c[0] == id || c[1] == id || c[2] == id;
    }
    // Entries of vertex id's triangle list (list multiplicity) that are patch
    // triangles with the vertex other (or an empty corner, for -1).
    int ListUsers(int id, int other) const {
        int users = 0;
        for (int i = starStart[static_cast<size_t>(id)]; i < starStart[static_cast<size_t>(id) + 1]; ++i)
            if (HasVertex(stars[static_cast<size_t>(i)], other)) ++users;
        return users;
    }
    // Places of the patch list whose triangle has both (patch multiplicity),
    // through the star of id.
    int PatchUsers(int id, int other) const {
        int users = 0;
        for (int i = starStart[static_cast<size_t>(id)]; i < starStart[static_cast<size_t>(id) + 1]; ++i) {
            const int slot = stars[static_cast<size_t>(i)];
            if (i > starStart[static_cast<size_t>(id)] && stars[static_cast<size_t>(i) - 1] == slot) continue;
            if (HasVertex(slot, other)) users += multiplicity[static_cast<size_t>(slot)];
        }
        return users;
    }
};

using SVertexPair = std::pair<const void*, const void*>;
SVertexPair UnorderedPair(const CVertex* a, const CVertex* b) {
    return std::less<const void*>()(a, b) ? SVertexPair(a, b) : SVertexPair(b, a);
}
}  // namespace

void CPolygon::BuildBorderEdges(bool fast) {
    edges.DeleteAll();
    const SPatchStars stars(triangles);
    // Which edges of each distinct triangle are border edges (bit per edge).
    std::vector<uint8_t> border(stars.distinct.size(), 0);
    for (size_t slot = 0; slot < stars.distinct.size(); ++slot) {
        const std::array<int, 3>& c = stars.corners[slot];
        for (int index = 0; index < 3; ++index) {
            const int a = c[index], b = c[(index + 1) % 3];
            bool isBorder;
            if (fast && a >= 0) {
                isBorder = stars.ListUsers(a, b) <= 1;
            } else if (!fast && (a >= 0 || b >= 0)) {
                isBorder = a >= 0 ? stars.PatchUsers(a, b) <= 1 : stars.PatchUsers(b, a) <= 1;
            } else {
                // An edge from an empty corner: the scan over the patch.
                isBorder = stars.distinct[slot]->GetEdge(index)->IsBorderOf(*this);
            }
            if (isBorder) border[slot] |= static_cast<uint8_t>(1u << index);
        }
    }
    // The border edges in triangle and corner order, each pair of ends once.
    CAddressIndex<SVertexPair> listed;
    for (size_t place = 0; place < stars.slotOfPlace.size(); ++place) {
        const uint8_t bits = border[static_cast<size_t>(stars.slotOfPlace[place])];
        const CTriangle* triangle = triangles[static_cast<int>(place)];
        for (int index = 0; index < 3; ++index) {
            if ((bits & (1u << index)) == 0) continue;
            std::unique_ptr<CEdge> edge = triangle->GetEdge(index);
            const int next = static_cast<int>(listed.Size());
            if (listed.Insert(UnorderedPair(edge->vertexA, edge->vertexB), next) != next) continue;
            if (edge->vertexA != nullptr) edge->posA = edge->vertexA->GetPosition();
            if (edge->vertexB != nullptr) edge->posB = edge->vertexB->GetPosition();
            edges.Add(edge.release());
        }
    }
}

bool CPolygon::HasEdge(const CEdge* edge) const {
    for (const CEdge* own : edges)
        if ((own->vertexA == edge->vertexA && own->vertexB == edge->vertexB) ||
            (own->vertexA == edge->vertexB && own->vertexB == edge->vertexA))
            return true;
    return false;
}

bool CPolygon::HasBorderVertex(const CVertex* vertex) const {
    for (const CEdge* edge : edges)
        if (edge->vertexA == vertex || edge->vertexB == vertex) return true;
    return false;
}

bool CPolygon::OrderBorderLoop() {
    const int count = edges.GetSize();
    if (count == 0) return false;
    std::vector<CEdge*> chain{edges[0]};
    for (int pass = 1; pass < count; ++pass) {
        // An earlier pass that found no continuation means the border is not
        // one chain.
        if (static_cast<int>(chain.size()) < pass) return false;
        const CVertex* end = chain.back()->vertexB;
        for (int i = 1; i < count; ++i) {
            CEdge* edge = edges[i];
            if (edge->chained) continue;
            if (edge->vertexA == end) {
                edge->chained = true;
                chain.push_back(edge);
                break;
            }
            if (edge->vertexB == end) {
                edge->chained = true;
                std::swap(edge->vertexA, edge->vertexB);  // the copied positions stay
                chain.push_back(edge);
                break;
            }
        }
    }
    // Only the last pass may have come up empty: the edge it left is not part
    // of the chain, and the list owns it, so it is freed here.
    for (CEdge* edge : edges)
        if (std::find(chain.begin(), chain.end(), edge) == chain.end()) delete edge;
    edges.Items() = std::move(chain);
    return true;
}

void CPolygon::PushBorderOutward(float distance) {
    const int count = edges.GetSize();
    if (count == 0) return;
    // For each border vertex the first two edges, in list order, that have it
    // as an end: the edge after c is the first of them other than c.
    CAddressIndex<const void*> ends(static_cast<size_t>(count));
    std::vector<std::array<int, 2>> firstEdges;
    for (int k = 0; k < count; ++k)
        for (const CVertex* end : {edges[k]->vertexA, edges[k]->vertexB}) {
            const int id = ends.Insert(end, static_cast<int>(firstEdges.size()));
            if (id == static_cast<int>(firstEdges.size())) firstEdges.push_back({k, -1});
            else if (firstEdges[static_cast<size_t>(id)][0] != k && firstEdges[static_cast<size_t>(id)][1] < 0)
                firstEdges[static_cast<size_t>(id)][1] = k;
        }
    // The face normal of the last patch triangle that has both ends of each
    // border edge, looked up by the pair of ends.
    CAddressIndex<SVertexPair> pairs(static_cast<size_t>(count));
    for (const CEdge* edge : edges) pairs.Insert(UnorderedPair(edge->vertexA, edge->vertexB), static_cast<int>(pairs.Size()));
    std::vector<CVector3> normals(pairs.Size());
    for (const CTriangle* triangle : triangles) {
        const CVertex* const* v = triangle->vertices;
        const bool onBorder[3] = {ends.Find(v[0]) >= 0, ends.Find(v[1]) >= 0, ends.Find(v[2]) >= 0};
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) {
                if (!onBorder[i] || !onBorder[j]) continue;
                const int id = pairs.Find(UnorderedPair(v[i], v[j]));
                if (id >= 0) normals[static_cast<size_t>(id)] = triangle->faceNormal;
            }
    }

    for (int index = 0; index < count; ++index) {
        CEdge* c = edges[index];
        const std::array<int, 2>& around = firstEdges[static_cast<size_t>(ends.Find(c->vertexB))];
        const int nextIndex = around[0] != index ? around[0] : around[1];
        // An open or non-manifold border has corners where no other border
        // edge continues; such a corner has no bisector and stays put.
        if (nextIndex < 0) continue;
        const CEdge* next = edges[nextIndex];
        const CVector3 n = normals[static_cast<size_t>(pairs.Find(UnorderedPair(c->vertexA, c->vertexB)))];

        CVector3 incoming = c->posB - c->posA;
        CVector3 outgoingReversed = c->posB - next->posB;
        CVector3 away = incoming.Cross(n);  // in the face plane, pointing off the patch
        incoming.Normalize();
        outgoingReversed.Normalize();
        away.Normalize();

        const bool reflex = SafeAcos(away.Dot(outgoingReversed)) > kHalfPi;
        const float halfAngle = SafeAcos(incoming.Dot(outgoingReversed)) / 2.0f;
        CVector3 offset;
        if (halfAngle >= kHalfPi - kStraightBand && halfAngle <= kHalfPi + kStraightBand) {
            offset = away * distance;
        } else {
            // 1 / sin (halfAngle): both adjacent edges end up offset by distance.
            const float tangent = std::tan(halfAngle - kHalfPi);
            float k = std::sqrt(tangent * tangent + 1.0f);
            if (reflex) k = -k;
            offset = (incoming + outgoingReversed).Normalized() * (k * distance);
        }
        c->vertexB->SetPosition(c->vertexB->GetPosition() + offset);
    }
}

// --- texture coordinates ---------------------------------------------------------------

void CPolygon::ScaleUVs(float factor) {
    float uMax = -99999.0f, vMax = -99999.0f, uMin = 99999.0f, vMin = 99999.0f;
    // Corner by corner, not through the vertex: a triangle holding one
    // vertex at two corners has two coordinates to scale.
    for (CTriangle* triangle : triangles)
        for (const CTexCoord& coord : triangle->texCoords) {
            uMax = std::max(uMax, coord.u);
            vMax = std::max(vMax, coord.v);
            uMin = std::min(uMin, coord.u);
            vMin = std::min(vMin, coord.v);
        }
    const float cu = (uMax + uMin) / 2.0f;
    const float cv = (vMax + vMin) / 2.0f;
    for (CTriangle* triangle : triangles)
        for (CTexCoord& coord : triangle->texCoords) {
            coord.u = (coord.u - cu) * factor + cu;
            coord.v = (coord.v - cv) * factor + cv;
        }
}

void CPolygon::SplitSeamVertices(CVertexArray& vertices) {
    // Separate the patch from the rest of the mesh: outside triangles move to
    // a copy of each shared vertex, the patch keeps the original.
    for (int t = 0; t < triangles.GetSize(); ++t) {
        CTriangle* triangle = triangles[t];
        for (CVertex* corner : triangle->vertices) {
            if (corner == nullptr || corner->tag != 0) continue;
            corner->tag = 1;
            bool anyOutside = false;
            for (CTriangle* user : corner->triangles)
                if (!ContainsTriangle(user)) {
                    user->tag = 1;
                    anyOutside = true;
                }
            if (!anyOutside) continue;
            CVertex* copy = corner->NewTwin(false);
            vertices.Add(copy);
            corner->MoveTaggedTrianglesTo(copy, true);
        }
    }
    vertices.SetTags(0);
    // Then split at texture seams; copies appended meanwhile are split too.
    for (int j = 0; j < vertices.GetSize(); ++j) vertices[j]->SplitByTexCoords(vertices);
}

void CPolygon::ProjectUVsAlongX() {
    for (CTriangle* triangle : triangles)
        for (int corner = 0; corner < 3; ++corner) {
            const CVertex* vertex = triangle->vertices[corner];
            triangle->texCoords[corner].u = vertex->z;
            triangle->texCoords[corner].v = vertex->y;
        }
}
