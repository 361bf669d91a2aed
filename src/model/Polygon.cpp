#include "model/Polygon.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

void CPolygon::BuildBorderEdges(bool fast) {
    edges.DeleteAll();
    for (CTriangle* triangle : triangles)
        for (int index = 0; index < 3; ++index) {
            std::unique_ptr<CEdge> edge = triangle->GetEdge(index);
            bool border = true;
            if (fast) {
                int users = 0;
                for (const CTriangle* user : edge->vertexA->triangles)
                    if (user->HasVertex(edge->vertexB) && ContainsTriangle(user)) ++users;
                border = users <= 1;
            } else {
                border = edge->IsBorderOf(*this);
            }
            if (!border || HasEdge(edge.get())) continue;
            edge->posA = edge->vertexA->GetPosition();
            edge->posB = edge->vertexB->GetPosition();
            edges.Add(edge.release());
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
    for (CEdge* c : edges) {
        const CEdge* next = nullptr;
        for (const CEdge* other : edges)
            if (other != c && (other->vertexA == c->vertexB || other->vertexB == c->vertexB)) {
                next = other;
                break;
            }
        // An open or non-manifold border has corners where no other border
        // edge continues; such a corner has no bisector and stays put.
        if (next == nullptr) continue;

        CVector3 n;
        for (const CTriangle* triangle : triangles)
            if (triangle->HasVertices(c->vertexA, c->vertexB)) n = triangle->faceNormal;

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
            auto* copy = new CVertex(corner->x, corner->y, corner->z, false);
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
