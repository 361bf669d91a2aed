#include "model/SmoothingGroup.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "model/Geometry.h"
#include "model/Triangle.h"
#include "platform/Archive.h"

ZELK_IMPLEMENT_SERIAL(CSmoothingGroup, 1, false)

namespace {
// Degrees to radians as the program has always converted them (single precision).
constexpr double kDegreesToRadians = 0.017453293005625408;

std::string AutoName(int number) {
    char text[32];
    std::snprintf(text, sizeof text, "Auto %i", number);
    return text;
}
}  // namespace

void CSmoothingGroup::AddTriangle(CTriangle* triangle) {
    triangles.Add(triangle);
    triangle->smoothingGroup = this;
}

void CSmoothingGroup::RemoveTriangle(CTriangle* triangle) {
    triangles.Remove(triangle);
    triangle->smoothingGroup = nullptr;
}

int CSmoothingGroup::IndexOfTriangle(const CTriangle* triangle) const { return triangles.Find(triangle); }

void CSmoothingGroup::ComputeFaceNormals() {
    for (CTriangle* triangle : triangles) triangle->ComputeFaceNormal();
}

void CSmoothingGroup::Dissolve() {
    for (CTriangle* triangle : triangles) {
        for (CVector3& cornerNormal : triangle->cornerNormals) cornerNormal = triangle->faceNormal;
        triangle->smoothingGroup = nullptr;
    }
    triangles.RemoveAll();
}

void CSmoothingGroup::SelectTriangles(bool select) {
    for (CTriangle* triangle : triangles) triangle->SetSelected(select, true);
}

void CSmoothingGroup::SelectTrianglesOnly(bool select) {
    for (CTriangle* triangle : triangles) triangle->SetSelected(select, false);
}

void CSmoothingGroup::GrowByAngle(CTriangle* seed, float maxAngle, CSmoothingGroup* source) {
    // Depth-first flood with an explicit stack instead of one call per
    // triangle, so a long chain in a large mesh cannot overflow the call
    // stack. Each frame scans the source list from where it left off, which
    // visits the triangles in the same order as the recursive walk.
    struct Frame {
        CTriangle* seed;
        int next;
    };
    std::vector<Frame> stack{{seed, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= source->triangles.GetSize()) {
            stack.pop_back();
            continue;
        }
        CTriangle* from = frame.seed;
        CTriangle* candidate = source->triangles.GetAt(frame.next++);
        const float d = ClampFloat(from->faceNormal.Dot(candidate->faceNormal), -1.0f, 1.0f);
        if (candidate->smoothingGroup == source && from->SharesEdgeWith(candidate) &&
            std::acos(d) < maxAngle) {
            AddTriangle(candidate);
            stack.push_back({candidate, 0});  // invalidates frame
        }
    }
}

int CSmoothingGroup::AutoSplit(float maxAngleDegrees, const Creator& createGroup) {
    const float maxAngle = static_cast<float>(maxAngleDegrees * kDegreesToRadians);
    int number = 1;
    for (int i = 0; i < triangles.GetSize(); ++i) {
        CTriangle* triangle = triangles.GetAt(i);
        if (triangle->smoothingGroup != this) continue;
        CSmoothingGroup* part = createGroup(AutoName(number));
        ++number;
        if (part == nullptr) break;
        part->AddTriangle(triangle);
        part->GrowByAngle(triangle, maxAngle, this);
    }
    // Drop every entry that now belongs elsewhere (all of them, unless the
    // creator failed), keeping list and links in step.
    std::vector<CTriangle*>& items = triangles.Items();
    std::erase_if(items, [this](const CTriangle* t) { return t->smoothingGroup != this; });
    return number;
}

void CSmoothingGroup::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << name;
    else
        ar >> name;
}
