#pragma once
// What the move, rotate and scale tools share: the cloning of the
// selection (move and rotate leave spread copies), the normal refresh after
// the selected vertices moved, the turn about a view axis, and the three
// per-axis pivots of the rotate and scale tools.

#include <functional>
#include <string>
#include <vector>

#include "model/Vector3.h"
#include "model/VertexArray.h"

class CGroup;
class CZelkDoc;

// The copies made by one cloning of the selection.
struct SSelectionClones {
    int count = 0;  // copies per selected vertex
    // Copy j (1..count) of selected vertex i at index i * count + j - 1.
    CVertexArray vertices;
    // The new groups: groups[j - 1][s] is copy j of source group s.
    std::vector<std::vector<CGroup*>> groups;

    bool IsEmpty() const { return vertices.IsEmpty() && groups.empty(); }
    // Forgets the copies (they stay in the model).
    void Clear() {
        count = 0;
        vertices.RemoveAll();
        groups.clear();
    }
    // Which copy (1..count) vertex i of `vertices` is.
    int CopyOf(int i) const { return i % count + 1; }
};

// Makes `count` copies of the selection. Every vertex of the selected-vertex
// list gets `count` new selected vertices at place(position, j), j = 1..count.
// The source groups are the visible groups holding a selected triangle with
// three selected corners; each gets one new group per copy, "<name> - Clone
// <j>", with its material. Every such triangle is copied onto the copies of
// its corners in each copy, with its texture coordinates, face normal and
// smoothing group (and then its corner normals; without a smoothing group
// the corner normals are the face normal). Afterwards only the copies are
// selected; the source stays where it is. Nothing happens for count < 1.
void CloneSelection(CZelkDoc& doc, int count, const std::function<CVector3(const CVector3& source, int copy)>& place,
                    SSelectionClones& clones);

// How a copy is made, beyond where its vertices go.
struct SCloneStyle {
    // The new group's name from the source group's and the copy's number.
    std::function<std::string(const std::string& source, int copy)> groupName;
    // Copy only the vertices that copied triangles use (else every listed vertex).
    bool trianglesOnly = false;
};
// The same with a style; `clones.vertices` then holds null where a listed
// vertex was not copied.
void CloneSelection(CZelkDoc& doc, int count, const std::function<CVector3(const CVector3& source, int copy)>& place,
                    const SCloneStyle& style, SSelectionClones& clones);

// Whether a visible group holds a selected triangle with three selected
// corners (what CloneSelection copies as a triangle).
bool HasWholeSelectedTriangle(const CZelkDoc& doc);

// After the selected vertices moved (without turning): the face normal of
// every triangle with a selected corner, and the normals around every
// selected vertex on the border of the selection. Interior corner normals
// keep their direction, as a pure move does not turn them.
void RefreshNormalsAfterMove(CZelkDoc& doc);

// A turn by a number of degrees about a line along axis (0 x, 1 y, 2 z), in
// the sense the rotate tool's angles run (from the second plane coordinate
// towards the first). The sine and cosine are taken once, for many points.
class CAxisTurn {
public:
    CAxisTurn(int axis, double degrees);
    // The point turned about the line through pivot.
    CVector3 Apply(const CVector3& point, const CVector3& pivot) const;
    // A direction turned (no translation).
    CVector3 Apply(const CVector3& direction) const { return Apply(direction, CVector3()); }

private:
    int m_axis;
    double m_cos, m_sin;
};

// One point turned by `degrees` about the line through pivot along axis.
CVector3 TurnAboutAxis(const CVector3& point, const CVector3& pivot, int axis, double degrees);

// The pivots of the three view axes: the raw pivot the artist drags and the
// effective pivot the tool turns or scales about (the raw one, or snapped
// to the grid). The pivot of axis k has its k coordinate 0.
struct SAxisPivots {
    CVector3 raw[3];
    CVector3 effective[3];

    // The three pivots through the point c.
    void SetFrom(const CVector3& c);
    // Moves the raw pivot of an axis by delta; every effective pivot (only
    // that axis's with onlyDragged) becomes its raw pivot, snapped to step
    // when snap is on.
    void Drag(int axis, const CVector3& delta, bool snap, float step, bool onlyDragged = false);
};
