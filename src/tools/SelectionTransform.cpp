/*
 * Copies the selection into new vertices, groups and triangles, refreshes normals after a move,
 * turns points about an axis-parallel line, and keeps per-axis pivots. CloneSelection finds the
 * source groups and indexes the selected-vertex list. It then gathers the triangles whose corners
 * are all listed, creates the vertex copies in a fixed index layout, and makes one group per copy
 * and source group. Finally it builds the triangle copies from that layout and selects only the
 * copies. CAxisTurn stores the cosine and sine so that Apply can turn many points, and SAxisPivots
 * keeps raw and effective pivots side by side.
 */
#include "tools/SelectionTransform.h"

#include <cmath>
#include <string>

#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/ShownNormal.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "platform/FlatPointerMap.h"

namespace {
// A triangle whose three corners are selected.
bool FullySelected(const CTriangle* triangle) {
    // A null corner counts as unselected, so such a triangle is never copied.
    for (const CVertex* corner : triangle->vertices)
        if (corner == nullptr || !corner->selected) return false;
    return true;
}

bool HasSelectedCorner(const CTriangle* triangle) {
    for (const CVertex* corner : triangle->vertices)
        if (corner != nullptr && corner->selected) return true;
    return false;
}

// The visible groups holding a selected triangle with three selected corners, in order.
std::vector<CGroup*> SourceGroups(const CZelkDoc& doc) {
    std::vector<CGroup*> sources;
    for (CGroup* group : doc.workingState->groups) {
        if (!group->visible) continue;
        for (const CTriangle* triangle : group->triangles)
            if (triangle->selected && FullySelected(triangle)) {
                sources.push_back(group);
                break;
            }
    }
    return sources;
}
}  // namespace

bool HasWholeSelectedTriangle(const CZelkDoc& doc) { return !SourceGroups(doc).empty(); }

void CloneSelection(CZelkDoc& doc, int count, const std::function<CVector3(const CVector3&, int)>& place,
                    SSelectionClones& clones) {
    SCloneStyle style;
    style.groupName = [](const std::string& source, int copy) { return source + " - Clone " + std::to_string(copy); };
    CloneSelection(doc, count, place, style, clones);
}

void CloneSelection(CZelkDoc& doc, int count, const std::function<CVector3(const CVector3&, int)>& place,
                    const SCloneStyle& style, SSelectionClones& clones) {
    clones.Clear();
    // clones has just been cleared, so a count below 1 leaves it empty with count 0.
    if (count < 1) return;
    clones.count = count;
    const CVertexArray& selected = doc.selectedVertices;
    const std::vector<CGroup*> sources = SourceGroups(doc);

    // Where each listed vertex sits in the list (a map keeps large selections
    // linear), and whether a copied triangle uses it.
    CFlatPointerMap<int> listIndex;
    listIndex.Reserve(static_cast<size_t>(selected.GetSize()));
    for (int i = 0; i < selected.GetSize(); ++i) listIndex.Insert(selected.GetAt(i), i);
    // Without trianglesOnly, every listed vertex is marked used from the start; with it, only the
    // corners of gathered triangles are set below.
    std::vector<bool> used(static_cast<size_t>(selected.GetSize()), !style.trianglesOnly);
    // The triangles to copy with the list places of their corners; a hidden
    // corner is not on the list, so there is nothing to copy it onto.
    struct SSource {
        size_t group;
        const CTriangle* triangle;
        int corner[3];
    };
    std::vector<SSource> triangles;
    for (size_t s = 0; s < sources.size(); ++s)
        for (const CTriangle* triangle : sources[s]->triangles) {
            if (!triangle->selected || !FullySelected(triangle)) continue;
            SSource source{s, triangle, {0, 0, 0}};
            bool listed = true;
            for (int k = 0; k < 3 && listed; ++k) {
                const int* found = listIndex.Find(triangle->vertices[k]);
                // A corner missing from the list stops the search and drops the triangle.
                listed = found != nullptr;
                if (listed) source.corner[k] = *found;
            }
            if (!listed) continue;
            for (int k : source.corner) used[static_cast<size_t>(k)] = true;
            triangles.push_back(source);
        }

    // The copies of the vertices.
    for (int i = 0; i < selected.GetSize(); ++i) {
        const CVector3 position = selected.GetAt(i)->GetPosition();
        for (int j = 1; j <= count; ++j) {
            CVertex* copy = nullptr;
            // Unused vertices still take their count slots as nulls, so the layout i * count + j -
            // 1 holds: with count 3, copy 1 of vertex 2 is at index 6.
            if (used[static_cast<size_t>(i)]) {
                const CVector3 p = place(position, j);
                copy = new CVertex(p.x, p.y, p.z, true);
                doc.AddVertex(copy);
            }
            clones.vertices.Add(copy);
        }
    }

    // One group per copy and source group.
    clones.groups.assign(static_cast<size_t>(count), std::vector<CGroup*>());
    for (int j = 1; j <= count; ++j)
        for (CGroup* source : sources) {
            auto* group = new CGroup();
            group->name = style.groupName(source->name, j);
            group->material = source->material;
            doc.workingState->groups.Add(group);
            clones.groups[static_cast<size_t>(j - 1)].push_back(group);
        }

    // The triangles, copy by copy after their source.
    for (const SSource& source : triangles) {
        const CTriangle* triangle = source.triangle;
        for (int j = 1; j <= count; ++j) {
            CVertex* v[3];
            // Every corner of a gathered triangle was marked used, so these lookups never yield
            // null.
            for (int k = 0; k < 3; ++k) v[k] = clones.vertices.GetAt(source.corner[k] * count + j - 1);
            auto* copy = new CTriangle(v[0], v[1], v[2]);
            for (int k = 0; k < 3; ++k) copy->texCoords[k] = triangle->texCoords[k];
            copy->faceNormal = triangle->faceNormal;
            if (triangle->smoothingGroup != nullptr) {
                // The copy joins the source's smoothing group and takes its corner normals; a
                // triangle without one gets flat normals from its own corners.
                triangle->smoothingGroup->AddTriangle(copy);
                for (int k = 0; k < 3; ++k) copy->cornerNormals[k] = triangle->cornerNormals[k];
            } else {
                SetFlatNormals(*copy);
            }
            // source.group indexes sources, which is the same inner order as each clones.groups
            // entry.
            clones.groups[static_cast<size_t>(j - 1)][source.group]->AddTriangle(copy);
        }
    }

    // Only the copies stay selected. SelectNone leaves the new vertices
    // alone (they are not in the list yet), so loose copies stay selected too.
    doc.SelectNone();
    // Selecting each new group's contents after SelectNone leaves only the copies selected;
    // RebuildSelection then brings the document's selection lists in line.
    for (const std::vector<CGroup*>& copy : clones.groups)
        for (CGroup* group : copy) group->SelectAll(true);
    doc.UpdateIsEmpty();
    doc.RebuildSelection();
    Host().RefreshPanels(PANEL_GROUPS);
}

void RefreshNormalsAfterMove(CZelkDoc& doc) {
    // Every group is visited, hidden ones too, because a moved corner changes the face normal
    // wherever its triangle lies.
    for (CGroup* group : doc.workingState->groups)
        for (CTriangle* triangle : group->triangles)
            if (HasSelectedCorner(triangle)) triangle->ComputeFaceNormal();
    // A vertex whose triangles all have only selected corners is skipped.
    for (CVertex* vertex : doc.selectedVertices)
        if (vertex->HasTriangleWithUnselectedCorner()) vertex->RecomputeNormalsAround();
}

CAxisTurn::CAxisTurn(int axis, double degrees) : m_axis(axis) {
    // Example: 90 degrees gives a cosine of 0 and a sine of 1.
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    m_cos = std::cos(radians);
    m_sin = std::sin(radians);
}

CVector3 CAxisTurn::Apply(const CVector3& point, const CVector3& pivot) const {
    const double c = m_cos, s = m_sin;
    const double qx = point.x - pivot.x, qy = point.y - pivot.y, qz = point.z - pivot.z;
    double rx = qx, ry = qy, rz = qz;
    // With 90 degrees about a zero pivot, axis 0 takes (0, 1, 0) to (0, 0, 1) and axis 2 takes (1,
    // 0, 0) to (0, -1, 0). Any axis other than 0 or 1 turns about z.
    switch (m_axis) {
        case 0:
            ry = qy * c - qz * s;
            rz = qy * s + qz * c;
            break;
        case 1:
            rx = qx * c + qz * s;
            rz = -qx * s + qz * c;
            break;
        default:
            rx = qx * c + qy * s;
            ry = -qx * s + qy * c;
            break;
    }
    // The offset is turned in double precision, and only the result is rounded to float.
    return CVector3(static_cast<float>(pivot.x + rx), static_cast<float>(pivot.y + ry), static_cast<float>(pivot.z + rz));
}

CVector3 TurnAboutAxis(const CVector3& point, const CVector3& pivot, int axis, double degrees) {
    // A CAxisTurn is built on every call, so the sine and cosine are computed again for each
    // point.
    return CAxisTurn(axis, degrees).Apply(point, pivot);
}

void SAxisPivots::SetFrom(const CVector3& c) {
    // Example: c = (1, 2, 3) gives the pivots (0, 2, 3), (1, 0, 3) and (1, 2, 0).
    raw[0] = CVector3(0.0f, c.y, c.z);
    raw[1] = CVector3(c.x, 0.0f, c.z);
    raw[2] = CVector3(c.x, c.y, 0.0f);
    for (int k = 0; k < 3; ++k) effective[k] = raw[k];
}

void SAxisPivots::Drag(int axis, const CVector3& delta, bool snap, float step, bool onlyDragged) {
    // An axis outside 0 to 2 changes nothing.
    if (axis < 0 || axis > 2) return;
    // raw is never snapped, so drags add up unsnapped and the effective pivot is always snapped
    // from the accumulated position.
    raw[axis] += delta;
    for (int k = 0; k < 3; ++k) {
        // With onlyDragged, the other effective pivots keep their earlier, possibly snapped,
        // values.
        if (onlyDragged && k != axis) continue;
        effective[k] = raw[k];
        if (snap) SnapToStep3D(effective[k].x, effective[k].y, effective[k].z, step);
    }
}
