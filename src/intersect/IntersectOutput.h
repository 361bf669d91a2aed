#pragma once
// Output groups of the Intersect command and the sorting of the pieces into
// outside and inside: each cut group gets an outside group, which first
// receives all its new triangles, and an inside group for everything of it
// that lies inside the other cut group's closed surface.

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "intersect/CutSegments.h"
#include "model/GrowArray.h"
#include "model/PointerList.h"

class CGroup;
class CSmoothingGroup;
class CTriangle;
class CVertex;
class CVertexArray;
class CZelkDoc;

struct SOutputGroups {
    CGroup* cutGroup = nullptr;
    CGroup* outside = nullptr;
    CGroup* inside = nullptr;
    int modelIndex = 0;  // the cut group's place in the model's group list
};

// The corners the cut joined, as they were before: each triangle whose
// corner a vertex of the other group came to stand for, with its corners,
// and each vertex whose list of triangles changed, with its list. A
// triangle can hold two vertices on one place (a wall of no area), so
// putting a vertex back by name can pick the wrong corner: the corners and
// lists are put back whole.
struct SJoinedCorners {
    std::vector<std::pair<CTriangle*, std::array<CVertex*, 3>>> triangles;
    std::vector<std::pair<CVertex*, CPointerList<CTriangle>>> vertexLists;
};

// One entry per cut group, in the order the entries were made.
using COutputTable = std::vector<SOutputGroups>;

// How a triangle lies against the other group's surface: on none of its
// triangles (0), on one facing the same way (+1) or the other way (-1), the
// facing of a triangle of a turned shell (CTurnedShells) taken the other way.
using CFacings = std::unordered_map<const CTriangle*, int>;

// Whether a triangle of a closed group bounds the group's volume (its winding
// number is zero just in front of it): one of a shell nested in another of
// its group does not.
using CBoundsVolume = std::function<bool(const CTriangle*)>;

// A piece's side of the other group's surface as the cut decides it exactly
// along a cut edge: 1 inside (behind the other group's triangle), 0 outside,
// -1 when it cannot tell, as where that triangle does not bound the other
// group's volume (bounds, asked of the other group's triangles).
using CSides = std::function<int(const CTriangle* piece, const CBoundsVolume& bounds)>;

// The triangle of the model a piece was cut from (null where not known).
using CSourceOf = std::function<const CTriangle*(const CTriangle* piece)>;

// The shells of the cut groups that the user left turned inside out (every
// face turned inward, as Reverse Vertex Order or a file with flipped faces
// leaves them), and the pieces cut from them. A group bounds what its
// surface encloses whichever way its faces turn: a shell is the group's
// triangles joined by edges matched by place (each used once each way by
// two triangles; where more use one, as where shells lie on each other,
// those sharing their vertex objects, the rest together), and a closed
// shell is turned when the outermost closed shell of its group around it
// encloses a negative volume. So a shell
// nested in another facing against it stays a hollow, the whole group turned
// with it; and one turned shell of several apart is turned alone. Every
// decision of which side of a triangle its volume lies on takes a turned
// one's back for its front. The triangles stay as the user made them.
class CTurnedShells {
public:
    // Finds the turned shells of the group as it stands: in linear time
    // (edges and places hashed), plus one probe per closed shell where some
    // shell encloses a negative volume.
    void AddGroup(const CGroup* group);
    // -1 for a triangle of a turned shell or a piece cut from one, else 1.
    int Sign(const CTriangle* t) const { return !m_turned.empty() && m_turned.count(t) != 0 ? -1 : 1; }
    // A piece cut from a triangle of a turned shell.
    void AddPiece(const CTriangle* piece) { m_turned.insert(piece); }
    bool Empty() const { return m_turned.empty(); }
    // Whether the group was found a single closed surface by its vertex
    // objects (one part, one fan round each corner) when added: a pass the
    // sorting need not make again while the group's corners stay as they were.
    bool KnownSimple(const CGroup* group) const {
        return std::find(m_simple.begin(), m_simple.end(), group) != m_simple.end();
    }
    // For after the cut joined corners of the groups: they are asked again.
    void ForgetSimple() { m_simple.clear(); }

private:
    std::unordered_set<const CTriangle*> m_turned;
    std::vector<const CGroup*> m_simple;
};

// Edges along which the cut runs, each by its two vertices (either way
// round), in one open-addressed table: the sorting asks about every edge of
// the pieces.
class CCutEdges {
public:
    void Insert(const CVertex* u, const CVertex* v);
    bool Contains(const CVertex* u, const CVertex* v) const;
    // Edges along the outline of a face of the pieces' own group lying on
    // them (an imprint, no part of the cut): the pieces on either side of
    // one may bound the group's volume or not.
    void InsertImprint(const CVertex* u, const CVertex* v) { m_imprinted.emplace(std::min(u, v), std::max(u, v)); }
    bool Imprinted(const CVertex* u, const CVertex* v) const {
        return !m_imprinted.empty() && m_imprinted.count({std::min(u, v), std::max(u, v)}) != 0;
    }

private:
    struct SSlot {
        const CVertex* low = nullptr;  // null: empty
        const CVertex* high = nullptr;
    };
    size_t SlotOf(const CVertex* low, const CVertex* high) const;

    std::vector<SSlot> m_slots;  // size 0 or a power of two
    size_t m_count = 0;
    std::set<std::pair<const CVertex*, const CVertex*>> m_imprinted;  // few
};

// Moves of triangles into groups found by the sorting and made when the cut
// is tidied up, in the order found; each triangle listed stays tagged until then.
using CPendingMoves = std::vector<std::pair<CTriangle*, CGroup*>>;

// The entry of a cut group, null when it has none.
const SOutputGroups* FindOutputGroups(const COutputTable& table, const CGroup* cutGroup);

// Numbers the fallback smoothing group and the output groups; advanced by 1
// per output group, never reset.
extern int g_nIntersectCount;

// Gives every triangle of the model without a smoothing group the fallback
// group "SmoothtingGroup <count>", made on first need; null when none was needed.
CSmoothingGroup* AssignFallbackSmoothingGroup(CZelkDoc& doc);

// Two output groups "Intersection <n>" per group of a cut triangle, in cut
// triangle order, each with its cut group's material. Returns the index of
// the first group made.
int CreateOutputGroups(CZelkDoc& doc, const CGrowArray<CTriangle*>& cutTriangles, COutputTable& table);

// Which triangles of a cut group lying inside the other group's surface
// SortCutPieces moves into the inside group.
enum class ESortRule {
    // All of them: what the command does.
    InsideOther,
    // Only those that bound their own group's volume (not the walls where
    // its shells touch face to face, nor a shell nested in another facing
    // the same way, nor a second layer of faces lying on each other): what
    // tells whether the sets close where the group's volume lies on both
    // sides of some of its triangles.
    BoundsOwn,
    // As BoundsOwn, but the walls go inside too: those sets close also where
    // a triangle lies partly on another shell's face and partly not.
    WallsInside,
    // As BoundsOwn, for a group whose shells pass through each other (not
    // cut where they cross): a triangle that bounds the group's volume only
    // in part goes inside or outside whole with its neighbours, as the other
    // group's cut needs for the sets to close.
    CrossingShells,
};

// Moves every piece of a cut group that lies inside the other cut group's
// surface into its inside group (as rule says), testing against the other group as it was
// before the cut. The cut group's own triangles but the cut ones (cut, which
// go away) and the new triangles of its outside group are sorted in regions
// joined by edges that are not cutEdges (the cut's own edges as the
// re-triangulation made them, lower vertex address first), each region by
// the most of three probes from its triangles (its uncut ones where it has
// some); a region inside goes inside whole, the walls where the group's
// shells touch face to face, a shell nested in another and the layers
// where shells overlap too, though they bound none of its volume. A piece
// that lies on the other surface (facings: +1 facing the
// same way, -1 the other way) stays outside when it faces against it (the
// shapes rest on each other there, their volumes on either side); facing the
// same way, the piece of the group that comes first in the model stays
// outside and the other's goes inside where it bounds its group's volume
// (of that group's faces lying there facing one way, the first only: shells
// of it overlapping with sides in one plane bound its volume once; not a
// wall where its shells touch face to face); a piece with the other group's
// volume on both sides goes inside. So what lies inside and
// what lies outside each make a closed surface wherever the inputs were closed.
// measured, when given, is the pair search's selection (by model group index,
// boxes in the frame the pieces are sorted in), done with: a group wholly
// selected is probed through its boxes, grown in place to the probes' margin;
// it tells, too, which groups are selected whole.
// floatStep is the gap between the model's floats where it stands, in that
// frame (CWorkingFrame::FloatStep): the pieces' corners were rounded to them.
// turned, when given, holds the turned shells of both groups and the pieces
// cut from them: inside, behind and in front are taken as the volume they
// enclose tells, not as their faces turn.
// sourceOf, when given, tells the triangle each piece was cut from: of a
// group's faces lying on each other facing the same way (overlapping shells
// with sides in one plane) only the first bounds what lies inside.
// oneByOne, when given, receives the triangles moved that were not cut and
// were sorted one by one, not in whole regions (of a group of several
// shells, by a rule other than InsideOther): their edges are no cut's, yet
// may divide the sets.
// The moves are returned, for TidyUpCut to make.
CPendingMoves SortCutPieces(const COutputTable& table, const CFacings& facings,
                            const std::unordered_set<const CTriangle*>& cut, const CCutEdges& cutEdges,
                            CSelectedByGroup* measured = nullptr, const CSides* sides = nullptr,
                            double floatStep = 0, const CTurnedShells* turned = nullptr,
                            const CSourceOf* sourceOf = nullptr, ESortRule rule = ESortRule::InsideOther,
                            std::vector<const CTriangle*>* oneByOne = nullptr);

// Marks the triangles of the moves as moving (as SortCutPieces leaves them,
// and as SetsWillClose reads them), or takes the marks off (before another
// sorting).
void MarkPendingMoves(const CPendingMoves& moves, bool moving);

// Sweeps new triangles that have a corner twice (no area, and no hole where
// they were; a thin new triangle stays, since taking it away would open the
// surface), and so those of joined (triangles whose corners the cut joined
// with others) that now have a corner twice, deletes the cut triangles, hands
// the used new vertices to the document (deleting the rest) and selects the
// inside groups. The sorting's moves are made in the same passes over the
// lists: the result is that of making the moves first and then deleting.
void TidyUpCut(CZelkDoc& doc, int firstNewGroup, CGrowArray<CTriangle*>& cutTriangles, CVertexArray& newVertices,
               const COutputTable& table, CPendingMoves& moves, const std::vector<CTriangle*>& joined);

// Whether, as the sorting left them (before the tidy-up), what will lie
// inside (the triangles to move) and what will lie outside (the cut groups'
// and outside groups' others) each use every edge of the pieces as often one
// way as the other, by shared vertex objects: the sets close there wherever
// the inputs were closed. Where they do not and an input's own vertices do
// not pair (split where faces meet, or lying on a neighbour's edge), both
// sets whole are paired by place instead (CPlaceSeams). The cut triangles and the pieces with a corner
// twice, which the tidy-up deletes, do not count. The pieces are the new
// triangles and those sorted on their own (lying on the other surface, or
// sorted one by one: SortCutPieces' oneByOne); the others move whole
// regions at a time, joined by every edge but the cut's.
// A triangle of a turned shell (turned, when given) or a piece of one uses
// its edges the other way round: the sets close as the volumes do, while
// every triangle keeps the facing its maker gave it.
bool SetsWillClose(const COutputTable& table, const std::unordered_set<const CTriangle*>& cut,
                   const std::vector<const CTriangle*>& pieces, const CTurnedShells* turned = nullptr);

// Takes back what the cut did up to the sorting: the moves' marks, the new
// triangles (made, in the outside groups), the corners that stood for
// others (joined, put back as they were), the fallback smoothing group when
// made and the output groups.
void TakeBackCut(CZelkDoc& doc, const COutputTable& table, CPendingMoves& moves,
                 const std::vector<const CTriangle*>& made, const SJoinedCorners& joined, CSmoothingGroup* fallback);

// Whether each cut group of the table is a closed surface: every stretch of
// every edge covered as often one way as the other by its own triangles, by
// place (CPlaceSeams), whether or not they share their vertices there.
bool InputsWereClosed(const COutputTable& table);

// Lists the triangles of each vertex of the output groups' triangles, and of
// each of the extra vertices, in the order of the model's groups and their
// triangle lists: the order a saved and reopened model has, on which the
// averaging of corner normals depends.
void ListTrianglesInModelOrder(CZelkDoc& doc, const COutputTable& table, const std::vector<CVertex*>& extra);
