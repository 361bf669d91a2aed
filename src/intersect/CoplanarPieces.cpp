/*
 * Works out whether a triangle lies on a triangle of the other group and, if so, which way it
 * faces against it. LiesOn accepts a point within kCutVertexTolerance of a partner's plane that is
 * not more than that tolerance outside any of its edges. FacingOnPartners applies that test to the
 * triangle's centroid and compares unnormalised normals with the first partner that accepts it.
 * AddUncutFacings runs this for the triangles in run.coplanarPartners that are not in
 * run.cutTriangles.
 */
#include "intersect/CoplanarPieces.h"

#include <cmath>
#include <unordered_set>

#include "intersect/CutVertexPool.h"
#include "model/Triangle.h"

namespace {

// The point lies in the triangle's plane and inside it or on its edges.
bool LiesOn(const CVector3& point, const CTriangle* t) {
    const CVector3 p[3] = {t->CornerPosition(0), t->CornerPosition(1), t->CornerPosition(2)};
    const CVector3 n = (p[1] - p[0]).Cross(p[2] - p[0]);
    const float length = n.Length();
    // A partner with zero area, or one whose normal length is not a number, never has a point
    // lying on it.
    if (!(length > 0)) return false;
    // Dividing by the normal's length turns the dot product into the point's distance from the
    // plane.
    if (std::fabs(n.Dot(point - p[0])) / length > kCutVertexTolerance) return false;
    for (int k = 0; k < 3; ++k) {
        const CVector3 edge = p[(k + 1) % 3] - p[k];
        const float edgeLength = edge.Length();
        // Signed distance from the edge's line, inward positive.
        const float height = edge.Cross(point - p[k]).Dot(n) / (length * edgeLength);
        if (height < -kCutVertexTolerance) return false;
    }
    return true;
}

}  // namespace

int FacingOnPartners(const CTriangle* t, const std::vector<const CTriangle*>& partners) {
    const CVector3 centroid = t->GetCentroid();
    const CVector3 normal = (t->CornerPosition(1) - t->CornerPosition(0)).Cross(t->CornerPosition(2) - t->CornerPosition(0));
    for (const CTriangle* partner : partners) {
        if (!LiesOn(centroid, partner)) continue;
        const CVector3 other =
            (partner->CornerPosition(1) - partner->CornerPosition(0)).Cross(partner->CornerPosition(2) - partner->CornerPosition(0));
        // A zero dot product counts as facing the same way.
        return normal.Dot(other) >= 0 ? 1 : -1;
    }
    return 0;
}

void AddUncutFacings(const SIntersectRun& run, CFacings& facings) {
    std::unordered_set<const CTriangle*> cut;
    // The cut triangles go into a set so that each membership test below is a hash lookup.
    for (int i = 0; i < run.cutTriangles.GetCount(); ++i) cut.insert(run.cutTriangles.GetAt(i));
    for (const auto& [t, partners] : run.coplanarPartners) {
        if (cut.count(t) != 0) continue;
        // A facing of 0 is not stored, so the map only gains triangles that lie on some partner.
        if (const int facing = FacingOnPartners(t, partners)) facings[t] = facing;
    }
}
