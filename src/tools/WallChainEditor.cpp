/*
 * Carries out the chain editing steps on the CWall list that m_settings.list selects in the
 * working state, and List() looks that list up afresh on every call. Tool hooks call Sync first,
 * then BeginMove and a Track or Pick step on moves, a Press step on presses, ReleaseDrag on
 * release, and Cancel on leaving, Escape or undo. Raw pointers into the list live between calls:
 * ForgetSegment drops those to one segment before it is deleted, and Sync or Cancel drop them all
 * once m_watch reports the working state replaced. Finishing a segment, deleting one and ending an
 * end drag each record an undo step through SaveState.
 */
#include "tools/WallChainEditor.h"

#include "document/ZelkDoc.h"
#include "tools/Painter.h"
#include "tools/Tool.h"

namespace {
// An empty list stands in while there is no document.
COwnedObjArray<CWall>& NoList() {
    // One static list, made on first use, gives List() a reference to return when there is no
    // working state.
    static COwnedObjArray<CWall> empty;
    return empty;
}

// Only the wall's x and z are passed, so y plays no part in the test.
bool EndWithin(const CWall& wall, int end, const CVector3& c, float r) {
    return end == 0 ? gamedata::WithinOnGround(wall.x1, wall.z1, c, r) : gamedata::WithinOnGround(wall.x2, wall.z2, c, r);
}
}  // namespace

CVector3 CWallChainEditor::SEnd::Position() const {
    return end == 0 ? CVector3(wall->x1, wall->y1, wall->z1) : CVector3(wall->x2, wall->y2, wall->z2);
}

void CWallChainEditor::SEnd::SetPosition(const CVector3& p) const {
    if (end == 0) {
        wall->x1 = p.x, wall->y1 = p.y, wall->z1 = p.z;
    } else {
        wall->x2 = p.x, wall->y2 = p.y, wall->z2 = p.z;
    }
}

CWallChainEditor::CWallChainEditor(SSettings settings) : m_settings(std::move(settings)) {}

// The member pointer is applied to the current working state, so a state replaced by undo or open
// is used without rebinding.
COwnedObjArray<CWall>& CWallChainEditor::List() const {
    if (g_pDoc == nullptr || g_pDoc->workingState == nullptr) return NoList();
    return g_pDoc->workingState->*m_settings.list;
}

void CWallChainEditor::RebuildLinks() const {
    if (g_pDoc != nullptr && g_pDoc->workingState != nullptr) g_pDoc->RebuildNodeLinks();
}

void CWallChainEditor::Sync() {
    if (m_watch.Replaced()) ForgetAll();
}

void CWallChainEditor::ForgetAll() {
    m_inProgress = m_hovered = nullptr;
    m_gathered.clear();
    m_endDrag = false;
    m_snap = SEnd();
}

// Losing any gathered end stops the end drag, so a drag never goes on with only part of the ends
// it grabbed.
void CWallChainEditor::ForgetSegment(const CWall* wall) {
    if (m_inProgress == wall) m_inProgress = nullptr;
    if (m_hovered == wall) m_hovered = nullptr;
    if (m_snap.wall == wall) m_snap = SEnd();
    const size_t before = m_gathered.size();
    std::erase_if(m_gathered, [wall](const SEnd& end) { return end.wall == wall; });
    if (m_gathered.size() != before) m_endDrag = false;
}

// --- mouse -------------------------------------------------------------------------------

void CWallChainEditor::BeginMove() {
    // Gathered ends survive from move to move only while they are dragged; otherwise TrackMove
    // gathers them afresh.
    if (!m_endDrag) m_gathered.clear();
}

void CWallChainEditor::TrackAdd(const CVector3& c, float r) {
    if (m_inProgress != nullptr) SEnd{m_inProgress, 1}.SetPosition(c);
    m_snap = SEnd();
    for (CWall* wall : List()) {
        if (wall == m_inProgress) continue;
        // The first end within r wins, in list order and end 0 before end 1: with r 5, an end 4
        // away on an earlier segment beats one 1 away on a later segment.
        if (EndWithin(*wall, 0, c, r)) {
            m_snap = SEnd{wall, 0};
            break;
        }
        if (EndWithin(*wall, 1, c, r)) {
            m_snap = SEnd{wall, 1};
            break;
        }
    }
    // The snap overrides the cursor, so the end lands exactly on the other segment's end.
    if (m_inProgress != nullptr && m_snap) SEnd{m_inProgress, 1}.SetPosition(m_snap.Position());
    CTool::RedrawViews();
}

void CWallChainEditor::PickSegment(const CVector3& c, float r) {
    m_hovered = nullptr;
    for (CWall* wall : List())
        if (wall->IsNear(c, r)) {
            m_hovered = wall;
            return;
        }
}

void CWallChainEditor::TrackMove(const CVector3& c, float r, const CVector3& delta) {
    if (m_endDrag) {
        // Every gathered end moves by the same delta, so a corner shared by two segments stays
        // joined.
        for (const SEnd& end : m_gathered) end.SetPosition(end.Position() + delta);
        if (m_settings.linksFollowDrags) RebuildLinks();
        CTool::RedrawViews();
        return;
    }
    for (CWall* wall : List()) {
        // Both ends of each segment are tested; gathering stops at MAX_GATHERED_ENDS (128), and
        // any further ends are left out.
        for (int e = 0; e < 2; ++e)
            if (static_cast<int>(m_gathered.size()) < MAX_GATHERED_ENDS && EndWithin(*wall, e, c, r))
                m_gathered.push_back(SEnd{wall, e});
    }
}

void CWallChainEditor::StartSegment(const CVector3& p) {
    // End 0 stays at p; end 1 then follows the cursor in TrackAdd.
    auto* wall = new CWall();
    wall->x1 = wall->x2 = p.x;
    wall->y1 = wall->y2 = p.y;
    wall->z1 = wall->z2 = p.z;
    List().Add(wall);
    m_inProgress = wall;
}

void CWallChainEditor::PressAdd(const CVector3& c) {
    if (g_pDoc == nullptr) return;
    if (m_inProgress != nullptr) {
        // The snapshot holds the finished segment; the next one starts at the click.
        m_inProgress = nullptr;
        g_pDoc->SaveState(m_settings.createLabel);
        StartSegment(c);
    } else {
        // A chain started on a snap end joins that end; no undo step is recorded until the next
        // press finishes the segment.
        StartSegment(m_snap ? m_snap.Position() : c);
    }
    RebuildLinks();
}

bool CWallChainEditor::PressDelete() {
    if (g_pDoc == nullptr || m_hovered == nullptr) return false;
    CWall* wall = m_hovered;
    ForgetSegment(wall);
    List().Remove(wall);
    delete wall;
    RebuildLinks();
    CTool::RedrawViews();
    // The step is recorded after the removal, so the undo step holds the list without the segment.
    g_pDoc->SaveState(m_settings.deleteLabel);
    return true;
}

void CWallChainEditor::PressMove() {
    // Without gathered ends no drag starts, and the release then records nothing.
    if (!m_gathered.empty()) m_endDrag = true;
}

bool CWallChainEditor::ReleaseDrag() {
    if (!m_endDrag) return false;
    m_endDrag = false;
    if (g_pDoc != nullptr) g_pDoc->SaveState(m_settings.dragLabel);
    return true;
}

void CWallChainEditor::Cancel(bool addMode) {
    const bool replaced = m_watch.Replaced();
    if (addMode && m_inProgress != nullptr) {
        // After undo, redo or open the segment went with the replaced state.
        CWall* wall = m_inProgress;
        m_inProgress = nullptr;
        // After a replacement the segment is neither looked up nor deleted; Contains skips a
        // segment already taken out of the list.
        if (!replaced && List().Contains(wall)) {
            ForgetSegment(wall);
            List().Remove(wall);
            delete wall;
        }
        if (m_settings.linksFollowDrags) RebuildLinks();
        CTool::RedrawViews();
    }
    if (replaced) {
        ForgetAll();
        return;
    }
    // Pointers to segments that the list no longer holds.
    const COwnedObjArray<CWall>& list = List();
    for (CWall* wall : {m_inProgress, m_hovered, m_snap.wall})
        if (wall != nullptr && !list.Contains(wall)) ForgetSegment(wall);
    // The walls are collected first because ForgetSegment erases from m_gathered, which the loop
    // above walks.
    std::vector<CWall*> gone;
    for (const SEnd& end : m_gathered)
        if (!list.Contains(end.wall)) gone.push_back(end.wall);
    for (CWall* wall : gone) ForgetSegment(wall);
}

// --- drawing -------------------------------------------------------------------------------

void CWallChainEditor::DrawSegments(CPainter& painter, uint32_t colour) const {
    const COwnedObjArray<CWall>& list = List();
    painter.SetColour(colour);
    painter.Begin(EPrimitive::Lines);
    for (const CWall* wall : list) {
        painter.Vertex(wall->x1, wall->y1, wall->z1);
        painter.Vertex(wall->x2, wall->y2, wall->z2);
    }
    painter.End();
    painter.SetPointSize(5.0f);
    painter.Begin(EPrimitive::Points);
    for (const CWall* wall : list) {
        painter.Vertex(wall->x1, wall->y1, wall->z1);
        painter.Vertex(wall->x2, wall->y2, wall->z2);
    }
    painter.End();
}

void CWallChainEditor::DrawMarks(CPainter& painter, uint32_t colour) {
    Sync();
    if (m_gathered.empty() && !m_snap) return;
    painter.SetColour(colour);
    painter.SetPointSize(8.0f);
    painter.Begin(EPrimitive::Points);
    // Only the first gathered end is marked, however many were gathered.
    if (!m_gathered.empty()) painter.Vertex(m_gathered.front().Position());
    if (m_snap) painter.Vertex(m_snap.Position());
    painter.End();
}
