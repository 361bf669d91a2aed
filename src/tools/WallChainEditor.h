#pragma once
// The chain editing that the nodes tool (walls) and the fences tool
// (fences) share: drawing a chain of segments click by click with end
// snapping, deleting the segment under the cursor, and dragging the segment
// ends under the cursor (a shared corner moves as one). Segments are CWall
// objects in one list of the working state; picking works on the ground
// plane (x and z), within the pick radius of 5 pixels.
//
// The editor keeps pointers into that list between events (the segment in
// progress, the hovered segment, the gathered ends, the snap end) and drops
// them as soon as the working state has been replaced.

#include <string>
#include <vector>

#include "model/Vector3.h"
#include "model/Wall.h"
#include "platform/ObArray.h"
#include "tools/GameDataRefs.h"

class CPainter;
class CState;

class CWallChainEditor {
public:
    static constexpr int MAX_GATHERED_ENDS = 128;

    struct SSettings {
        COwnedObjArray<CWall> CState::*list;  // the walls or the fences
        std::string createLabel;              // "Create Wall"
        std::string deleteLabel;              // "Delete Wall"
        std::string dragLabel;                // "Drag Wall Node"
        bool linksFollowDrags;                // rebuild the node links while ends are dragged, and on Cancel
    };

    // One end of a segment: end 0 is (x1, y1, z1), end 1 (x2, y2, z2).
    struct SEnd {
        CWall* wall = nullptr;
        int end = 0;
        explicit operator bool() const { return wall != nullptr; }
        CVector3 Position() const;
        void SetPosition(const CVector3& p) const;
    };

    explicit CWallChainEditor(SSettings settings);

    // The list in the working state (empty when there is no document).
    COwnedObjArray<CWall>& List() const;

    // --- the steps of the mouse hooks --------------------------------------------------
    // Drops every pointer when the working state was replaced. Every hook
    // calls this first.
    void Sync();
    // Start of a mouse move: forgets the gathered ends unless they are dragged.
    void BeginMove();
    // Add mode: the segment in progress follows c, snapping its end to the
    // first other segment end within r.
    void TrackAdd(const CVector3& c, float r);
    // Delete and assign modes: the first segment near c, or none.
    void PickSegment(const CVector3& c, float r);
    // Move mode: drags the gathered ends by delta, or gathers the ends within r of c.
    void TrackMove(const CVector3& c, float r, const CVector3& delta);
    // Add mode press: finishes the segment in progress ("Create ...") and
    // starts the next one at c; without one starts at the snap end or at c.
    void PressAdd(const CVector3& c);
    // Delete mode press: deletes the hovered segment ("Delete ..."); false
    // without one.
    bool PressDelete();
    // Move mode press: starts dragging the gathered ends when there are any.
    void PressMove();
    // Release: after an end drag records "Drag ... Node"; false without one.
    bool ReleaseDrag();
    // Leaving the tool, Escape, undo, redo and open. In add mode the
    // segment in progress is taken out and deleted; pointers to segments the
    // list no longer holds are dropped, and so is everything after a
    // replacement of the working state.
    void Cancel(bool addMode);

    // --- drawing -----------------------------------------------------------------------
    // The segments in one colour (lines in the current width, then both ends
    // as points of size 5); the fences' look.
    void DrawSegments(CPainter& painter, uint32_t colour) const;
    // A point of size 8 on the first gathered end and on the snap end.
    // (Syncs first: a tool also draws while it is not current, as the
    // companion of the other chain tool, and then misses the Cancel of undo.)
    void DrawMarks(CPainter& painter, uint32_t colour);

    // --- state (read by the tools and their tests) ----------------------------------
    CWall* InProgress() const { return m_inProgress; }
    CWall* Hovered() const { return m_hovered; }
    void SetHovered(CWall* wall) { m_hovered = wall; }
    const std::vector<SEnd>& GatheredEnds() const { return m_gathered; }
    const SEnd& SnapEnd() const { return m_snap; }
    bool IsDraggingEnds() const { return m_endDrag; }

private:
    // Creates a segment with both ends at p, appends it and makes it the one in progress.
    void StartSegment(const CVector3& p);
    // Forgets every pointer to the segment (before it is deleted).
    void ForgetSegment(const CWall* wall);
    void ForgetAll();
    void RebuildLinks() const;

    SSettings m_settings;
    CStateWatch m_watch;
    CWall* m_inProgress = nullptr;
    CWall* m_hovered = nullptr;
    std::vector<SEnd> m_gathered;
    bool m_endDrag = false;
    SEnd m_snap;
};
