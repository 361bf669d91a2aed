#pragma once
// The exact cut of the Intersect command. The corners of the groups that
// take part are put once on a fine integer grid of the working frame; every
// decision about the cut's topology is then exact: on which side of a plane
// a corner lies, whether a cut point is a corner, on an edge or inside a
// triangle, the order of points along an edge, and every in-plane test of
// the re-triangulation of a crossed triangle. A cut point is held as what it
// is (an edge of one group crossing a triangle of the other, an edge crossing
// an edge, or a corner) until its position is written, so two cut points are
// one vertex exactly when they are the same point. Positions are rounded to
// floats once, after the exact cut: points that round to one become one
// vertex for every triangle that uses them, triangles left without area are
// dropped. A piece that rounding still turns over is a sliver along an edge
// that a crossing nearly lies on: the cut is made once more with that
// crossing taken onto the edge, and where a piece still turns over the cut
// is refused before the model changes.

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "intersect/CutSegments.h"
#include "intersect/IntersectOutput.h"

class CWorkingFrame;
class CZelkDoc;

enum class ECutOutcome {
    Untouched,  // the selected triangles of the groups do not meet: nothing to do
    Cut,        // the cut is ready to be written
    Unsound,    // the rounded result would not be sound: refuse, nothing changed
    CrossesItself,  // a group crosses itself where the other meets it: refuse, nothing changed
};

class CExactCut {
public:
    CExactCut();
    ~CExactCut();
    CExactCut(const CExactCut&) = delete;
    CExactCut& operator=(const CExactCut&) = delete;

    // The turned shells of the groups (found in the frame before Compute):
    // the facings and sides the cut decides take a turned triangle's back
    // for its front, and Write adds the pieces it cuts from them. Null: none.
    void SetTurnedShells(CTurnedShells* turned);
    // Whether the faces of a group's shells are cut along the edges of other
    // shells of the group that lie on them (shells overlapping with sides in
    // one plane, or an edge of one on a face of the other) wherever they
    // lie, not only where the other group meets them: such a face bounds its
    // group's volume on one side of the edge and not on the other, and its
    // part inside the other group, uncut there, sorts only when cut so. Asks
    // every triangle of the groups (slower): for a cut made again when the
    // first would not sort.
    void SetImprintWholeGroups(bool whole);

    // Cuts the selected triangles (taken into the frame, with their boxes)
    // exactly and rounds the result; changes nothing in the model. The
    // triangles to replace are listed in run.cutTriangles (a cut triangle of
    // the later group first).
    ECutOutcome Compute(const CSelectedByGroup& selected, const CWorkingFrame& frame, SIntersectRun& run);
    // Whether Compute made the cut again with crossings a float step from
    // an edge or a corner taken onto it: crossings lay closer together than
    // the model's floats keep apart.
    bool CutAgain() const;

    // Writes the pieces of every cut triangle into the outside groups of the
    // table (with their triangle's smoothing group and texture coordinates),
    // making the new vertices (listed in run.newVertices, positioned in the
    // frame) and joining corners of the two groups that are one point.
    // Fills the facings of the pieces and uncut triangles lying on the other
    // group's surface (as the volumes the two bound face) and the cut's own edges. Returns the vertices of the
    // model no triangle uses any more, for the caller to remove.
    std::vector<CVertex*> Write(const COutputTable& outputs, SIntersectRun& run, CFacings& facings,
                                CCutEdges& cutEdges);
    // The side of the other group's surface of a triangle Write made, as
    // CSides tells it (decided when first asked), from the other group's
    // triangles that bound its volume (bounds).
    int SideOf(const CTriangle* made, const CBoundsVolume& bounds);
    // Whether a triangle Write made lies on the other group's surface as far
    // as the model's floats tell: on a triangle of it (lying in its plane),
    // or its part of the cut triangle, between the cuts, off the plane of a
    // triangle of the other group by no more than rounding the corners of
    // the two to the model's floats may leave between them. Faces lying on
    // each other, turned by an odd angle and rounded a float step apart,
    // cross by no more than that: nothing of either lies strictly inside the
    // other. (A corner a float step off a face square to the axes lies off
    // it: those floats tell.)
    bool LiesOnOtherSurface(const CTriangle* made);
    // The triangle of the model a triangle Write made was cut from; null for
    // any other triangle.
    const CTriangle* SourceOf(const CTriangle* made) const;

    // Whether a group crosses itself where the other group meets it: two of
    // its selected triangles (taken into the frame, with their boxes) pass
    // through each other along a segment that meets a selected triangle of
    // the other group. Triangles that only touch (an edge or a corner on the
    // other, or sharing corners) or lie on each other do not pass through
    // each other, also where rounding left their corners a few float steps
    // (floatStep, in the frame) off each other's planes. anywhere: whether
    // two triangles of a group pass through each other wherever they lie.
    // Use a cut of its own for this.
    bool CrossesItself(const CSelectedByGroup& selected, double floatStep, bool anywhere = false);

    // The triangles Write made (some may since be deleted: compare only).
    const std::vector<const CTriangle*>& MadeTriangles() const;
    // The corners Write joined, as they were before.
    const SJoinedCorners& Joined() const;

    // The model positions of the new vertices, to set once the frame is left.
    const std::vector<std::pair<CVertex*, CVector3>>& NewPositions() const;
    // The vertices of the model that Write made stand for a corner of the
    // other group: triangles around them have new corners.
    const std::vector<CVertex*>& StandingCorners() const;

private:
    ECutOutcome ComputeOnce(const CSelectedByGroup& selected, const CWorkingFrame& frame, SIntersectRun& run);

    struct SState;
    std::unique_ptr<SState> m;
};
