#include "intersect/WorkingFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "document/ZelkDoc.h"
#include "intersect/BoxGrid.h"
#include "model/TriangleWalk.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

// The frame's size lies in [kLowSize, 2 kLowSize).
constexpr double kLowSize = 2.0;
// Beyond this many times its size from the origin, a model is moved to it.
constexpr double kFarAway = 4.0;

bool TakesPart(const CGroup* group) {
    for (const CTriangle* t : group->triangles)
        if (t->selected) return true;
    return false;
}

// CTriangle::FaceNormalOf the triangle's corners, in the same float steps,
// but inline: it runs on every triangle that takes part.
CVector3 FaceNormalOf(const CTriangle* t) {
    const CVector3 p0 = t->CornerPosition(0);
    const CVector3 cross = (p0 - t->CornerPosition(1)).Cross(p0 - t->CornerPosition(2));
    const float length = std::sqrt(cross.x * cross.x + cross.y * cross.y + cross.z * cross.z);
    if (length == 0.0f) return CVector3();
    const float inverse = 1.0f / length;
    return CVector3(cross.x * inverse, cross.y * inverse, cross.z * inverse);
}

}  // namespace

STakingPartCorners MeasureTakingPartCorners(const CZelkDoc& doc) {
    STakingPartCorners corners;
    // Where no smoothing group holds a triangle, the cut's fallback group
    // takes them all and the normals after the cut come from its split, for
    // every triangle: the face normals as they stand are not asked then.
    corners.faceNormalsCurrent = false;
    for (const CSmoothingGroup* group : doc.workingState->smoothingGroups)
        corners.faceNormalsCurrent = corners.faceNormalsCurrent || !group->triangles.Items().empty();
    // Bounds of floats kept as floats: the same values as taken in doubles.
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool finite = true;
    for (const CGroup* group : doc.workingState->groups) {
        SSelectedTriangles& selected = corners.selected.emplace_back();
        if (!TakesPart(group)) continue;
        // Written in place rather than appended: the list can be long.
        selected.triangles.resize(static_cast<size_t>(group->triangles.GetSize()));
        selected.boxes.resize(selected.triangles.size());
        size_t count = 0;
        ForEachTriangleAndCornersFetchingAhead(group->triangles.Items(), [&](CTriangle* t) {
            for (const CVertex* v : t->vertices)
                finite = finite && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
            // Read while the corners are at hand: the normals after the cut
            // need computing only where corners change when these are current.
            if (corners.faceNormalsCurrent) {
                const CVector3 normal = FaceNormalOf(t);
                corners.faceNormalsCurrent = std::memcmp(&normal, &t->faceNormal, sizeof normal) == 0;
            }
            // The least of the box's bounds is the least corner that comes first, as corner by corner.
            const SBox box = CornerBox(t);
            for (int axis = 0; axis < 3; ++axis) {
                lo[axis] = corners.any ? std::min(lo[axis], box.min[axis]) : box.min[axis];
                hi[axis] = corners.any ? std::max(hi[axis], box.max[axis]) : box.max[axis];
            }
            corners.any = true;
            if (!t->selected) return;
            selected.triangles[count] = t;
            selected.boxes[count] = box;
            ++count;
        });
        selected.triangles.resize(count);
        selected.boxes.resize(count);
    }
    corners.nonFinite = !finite;
    for (int axis = 0; axis < 3; ++axis) {
        corners.lo[axis] = lo[axis];
        corners.hi[axis] = hi[axis];
    }
    return corners;
}

CWorkingFrame::CWorkingFrame(CZelkDoc& doc, const STakingPartCorners& corners) : m_doc(doc) {
    const double* lo = corners.lo;
    const double* hi = corners.hi;
    const bool any = corners.any;
    double size = 0, reach = 0;
    for (int axis = 0; axis < 3; ++axis) {
        size = std::max(size, hi[axis] - lo[axis]);
        reach = std::max({reach, std::fabs(lo[axis]), std::fabs(hi[axis])});
    }
    if (!any || !std::isfinite(size)) return;
    const float farthest = static_cast<float>(reach);
    m_floatStep = static_cast<double>(std::nextafter(farthest, std::numeric_limits<float>::infinity()) - farthest);
    if (!(size > 0)) return;
    int exponent = 0;
    std::frexp(size / kLowSize, &exponent);  // size / kLowSize = m 2^exponent, m in [0.5, 1)
    m_scale = std::ldexp(1.0, 1 - exponent);
    m_floatStep *= m_scale;
    if (reach > kFarAway * size)
        for (int axis = 0; axis < 3; ++axis) m_offset[axis] = static_cast<float>((lo[axis] + hi[axis]) * 0.5);
    m_moved = m_scale != 1.0 || m_offset[0] != 0 || m_offset[1] != 0 || m_offset[2] != 0;
    if (!m_moved) return;
    m_saved.reserve(static_cast<size_t>(doc.workingState->vertices.GetSize()));
    for (CVertex* v : doc.workingState->vertices) {
        m_saved.push_back(v->GetPosition());
        v->x = ToFrame(0, v->x);
        v->y = ToFrame(1, v->y);
        v->z = ToFrame(2, v->z);
    }
}

void CWorkingFrame::TakeIntoFrame(CSelectedByGroup& selected) const {
    if (m_moved)
        for (SSelectedTriangles& group : selected)
            for (SBox& box : group.boxes)
                for (int axis = 0; axis < 3; ++axis) {
                    box.min[axis] = ToFrame(axis, box.min[axis]);
                    box.max[axis] = ToFrame(axis, box.max[axis]);
                }
    GiveTestMargins(selected);
}

CWorkingFrame::~CWorkingFrame() { Restore(); }

void CWorkingFrame::Restore() {
    if (!m_moved) return;
    m_moved = false;
    auto& vertices = m_doc.workingState->vertices;
    for (int i = 0; i < vertices.GetSize(); ++i) {
        CVertex* v = vertices[i];
        if (static_cast<size_t>(i) < m_saved.size()) {
            v->x = m_saved[static_cast<size_t>(i)].x;
            v->y = m_saved[static_cast<size_t>(i)].y;
            v->z = m_saved[static_cast<size_t>(i)].z;
        } else {
            v->x = static_cast<float>(v->x / m_scale + m_offset[0]);
            v->y = static_cast<float>(v->y / m_scale + m_offset[1]);
            v->z = static_cast<float>(v->z / m_scale + m_offset[2]);
        }
    }
}
