#pragma once
// The work of the Unfold and Flatten dialog, without a window: copies of the
// selected triangles of the visible groups (with the vertices they use) are
// unfolded flat from a seed triangle, or flattened patch by patch within an
// angle, and normalised into the unit square; "Next" tries again; Apply
// writes the coordinates into the document and closes small gaps.

#include <memory>

#include "model/Group.h"
#include "model/VertexArray.h"

class CZelkDoc;

class CUnwrapSession {
public:
    explicit CUnwrapSession(bool unfold) : unfoldMode(unfold) {}
    ~CUnwrapSession();
    CUnwrapSession(const CUnwrapSession&) = delete;
    CUnwrapSession& operator=(const CUnwrapSession&) = delete;

    // At least one selected triangle in a visible group.
    static bool CanRun(const CZelkDoc& doc);

    // Copies the selection and makes the first try.
    void Begin(const CZelkDoc& doc);
    // Another try: from the next seed (unfold), or with maxAngle (flatten).
    void Next();
    // Writes the copies' coordinates into the selected triangles of the
    // visible groups, in order, then snaps every coordinate at their corners
    // within 0.0001 of theirs onto theirs; drops the copies.
    void Apply(CZelkDoc& doc);
    // Drops the copies; the document is not touched.
    void Discard();

    bool HasCopies() const { return group != nullptr; }
    int TriangleCount() const { return group != nullptr ? group->triangles.GetSize() : 0; }

    bool unfoldMode;
    int maxAngle = 45;       // degrees, flatten mode
    int seedIndex = 0;       // the next unfold's seed triangle
    int lastSeed = -1;       // the seed of the latest unfold
    std::unique_ptr<CGroup> group;  // the copied triangles
    CVertexArray vertices;          // their vertices (owned)

private:
    void Try(int seed);
    void AdvanceSeed();
};
