// The floods that collect patches of triangles. Each keeps its own stack of
// visits instead of recursing, so a large patch cannot exhaust the call
// stack; a visit resumes its scan where it left off after a deeper visit
// returns, so the triangles are reached in the same order as a depth-first
// recursion would reach them.

#include "model/Triangle.h"

#include <cmath>
#include <vector>

#include "model/Edge.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Polygon.h"
#include "model/Vertex.h"

namespace {
// Normals equal within this Manhattan distance count as one direction.
constexpr float kSameNormalTolerance = 0.001f;

void Take(CPolygon& patch, CTriangle* triangle) {
    patch.triangles.Add(triangle);
    triangle->tag = 1;
}

// A visit that scans its group's triangle list in order.
struct SGroupScan {
    CTriangle* triangle;
    int next;  // index of the group triangle to look at next
};

// Depth-first over the group's list: decide (tri being visited, candidate)
// says whether to enter the candidate; it may tag candidates it rejects.
template <class Decide>
void FloodOverGroup(CTriangle* start, CPolygon& patch, Decide decide) {
    Take(patch, start);
    if (start->group == nullptr) return;
    const CObjArray<CTriangle>& list = start->group->triangles;
    std::vector<SGroupScan> stack{{start, 0}};
    while (!stack.empty()) {
        SGroupScan& visit = stack.back();
        CTriangle* entered = nullptr;
        while (visit.next < list.GetSize()) {
            CTriangle* candidate = list[visit.next++];
            if (candidate->tag != 0) continue;
            if (decide(visit.triangle, candidate)) {
                entered = candidate;
                break;
            }
        }
        if (entered == nullptr) {
            stack.pop_back();
            continue;
        }
        Take(patch, entered);
        stack.push_back({entered, 0});  // invalidates visit
    }
}
}  // namespace

std::unique_ptr<CEdge> CTriangle::GetEdge(int index) const {
    if (index == 0) return std::make_unique<CEdge>(vertices[0], vertices[1]);
    if (index == 1) return std::make_unique<CEdge>(vertices[1], vertices[2]);
    return std::make_unique<CEdge>(vertices[2], vertices[0]);
}

void CTriangle::CollectCoplanarPatch(CPolygon& patch, float tolerance, const CVector3& reference) {
    FloodOverGroup(this, patch, [&](const CTriangle* visiting, CTriangle* candidate) {
        bool matches;
        if (tolerance == 0.0f) {
            // Compared with the neighbour it is reached from, so a gently
            // curving strip of near-equal normals is followed.
            matches = candidate->faceNormal.IsNear(visiting->faceNormal, kSameNormalTolerance);
        } else {
            // Clamped: a normal equal to the reference can give a dot product
            // just above 1, whose acos is NaN and would reject it.
            const float cosine = ClampFloat(candidate->faceNormal.Dot(reference), -1.0f, 1.0f);
            matches = std::acos(cosine) < tolerance;
        }
        if (!matches) {
            candidate->tag = 1;  // excluded for good, whichever side reaches it later
            return false;
        }
        return visiting->SharesEdgeWith(candidate);
    });
}

void CTriangle::CollectSelectedPatch(CPolygon& patch) {
    FloodOverGroup(this, patch, [](const CTriangle* visiting, CTriangle* candidate) {
        if (!candidate->selected) {
            candidate->tag = 1;
            return false;
        }
        return visiting->SharesEdgeWith(candidate);
    });
}

void CTriangle::CollectUVElement(CPolygon& patch) {
    // A visit walks its corners' triangle lists, corner by corner.
    struct SCornerScan {
        CTriangle* triangle;
        int corner;
        int next;  // index in that corner's triangle list
    };
    Take(patch, this);
    std::vector<SCornerScan> stack{{this, 0, 0}};
    while (!stack.empty()) {
        SCornerScan& visit = stack.back();
        CTriangle* entered = nullptr;
        while (entered == nullptr && visit.corner < 3) {
            const CVertex* corner = visit.triangle->vertices[visit.corner];
            if (corner == nullptr || visit.next >= corner->triangles.GetSize()) {
                ++visit.corner;
                visit.next = 0;
                continue;
            }
            CTriangle* candidate = corner->triangles[visit.next++];
            if (candidate->tag == 0 && visit.triangle->SharesEdgeWith(candidate) &&
                visit.triangle->SharesTexCoordEdgeWith(candidate))
                entered = candidate;
        }
        if (entered == nullptr) {
            stack.pop_back();
            continue;
        }
        Take(patch, entered);
        stack.push_back({entered, 0, 0});  // invalidates visit
    }
}

std::unique_ptr<CPolygon> CTriangle::NewCoplanarPolygon(bool resetTags, float tolerance) {
    auto patch = std::make_unique<CPolygon>();
    CollectCoplanarPatch(*patch, tolerance, faceNormal);
    if (resetTags && group != nullptr)
        for (CTriangle* triangle : group->triangles) triangle->tag = 0;
    return patch;
}

void CTriangle::SelectCoplanarPatch(bool select) {
    if (!visible) return;
    NewCoplanarPolygon(true, 0.0f)->Select(select);
}
