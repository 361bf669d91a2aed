#pragma once
// The frame the Intersect command cuts in. The exact cut puts the corners on
// an integer grid whose step is fixed in the frame, and the refusal of parts
// too thin to cut measures heights there: both need the model at a known
// size, and near the origin, where floats hold the most. So while the
// command runs, the model's vertices are moved near the origin and scaled by
// a power of two to a size of 2 to 4 units; afterwards the old vertices get
// back their exact positions and the new ones are taken back to the model's
// units. A model of that size near the origin is not touched at all.

#include <vector>

#include "intersect/CutSegments.h"
#include "model/Vector3.h"

class CVertex;
class CZelkDoc;

// The corners of the triangles of the groups that take part (those holding a
// selected triangle, hidden ones included), measured in one pass: whether one
// of them is not a finite number (no cut or inside test can use it), else
// their bounds, and the selected triangles with their corner bounds (in the
// model's units, without the test margin) for the pair search; and whether
// every triangle of those groups holds the face normal of its corners (false,
// not asked, where no smoothing group holds a triangle: the normals after the
// cut are all computed then).
struct STakingPartCorners {
    bool any = false;        // some group takes part and has a corner
    bool nonFinite = false;  // the bounds are meaningless then
    bool faceNormalsCurrent = true;
    double lo[3] = {0, 0, 0};
    double hi[3] = {0, 0, 0};
    CSelectedByGroup selected;
};
STakingPartCorners MeasureTakingPartCorners(const CZelkDoc& doc);

class CWorkingFrame {
public:
    // Takes every vertex of the working state into the frame of the
    // triangles of the groups that hold a selected triangle, whose corners
    // (all finite) were measured.
    CWorkingFrame(CZelkDoc& doc, const STakingPartCorners& corners);
    // Restore() when it has not run yet.
    ~CWorkingFrame();
    CWorkingFrame(const CWorkingFrame&) = delete;
    CWorkingFrame& operator=(const CWorkingFrame&) = delete;

    // Puts the vertices the command found back where they were and takes the
    // ones added to the working state since into the model's units.
    void Restore();

    double GetScale() const { return m_scale; }
    // The gap between neighbouring floats at the model's farthest corner
    // from the origin (those of the groups that take part), taken into the
    // frame: how far apart the model's floats lie there, wherever the model
    // stands. A point rounded to the model's floats moves by at most half
    // of it along each axis.
    double FloatStep() const { return m_floatStep; }
    // A coordinate along the axis in the frame taken to the model's units
    // and rounded to a float once.
    float ToModel(int axis, double frameValue) const {
        return m_moved ? static_cast<float>(frameValue / m_scale + m_offset[axis]) : static_cast<float>(frameValue);
    }
    // A model coordinate along the axis in the frame, unrounded.
    double FrameOf(int axis, float modelValue) const {
        return m_moved ? (static_cast<double>(modelValue) - m_offset[axis]) * m_scale : modelValue;
    }

    // Takes the measured selection's corner bounds into the frame, as the
    // corners were taken, and gives them the cut margin: the boxes
    // WithCutMargin(CornerBox) gives now (a bound is a corner's coordinate,
    // and the move never turns the order of two coordinates).
    void TakeIntoFrame(CSelectedByGroup& selected) const;

private:
    // A coordinate along the axis taken into the frame.
    float ToFrame(int axis, float value) const {
        return static_cast<float>((value - m_offset[axis]) * m_scale);
    }

    CZelkDoc& m_doc;
    std::vector<CVector3> m_saved;  // positions of the working state's vertices, in list order
    double m_scale = 1.0;
    double m_floatStep = 0;
    double m_offset[3] = {0, 0, 0};
    bool m_moved = false;
};
