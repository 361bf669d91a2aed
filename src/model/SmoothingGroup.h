#pragma once
// A named set of triangles whose shared vertices get one averaged normal.
// Independent of groups; a triangle belongs to at most one smoothing group.
// T is in the list exactly when T's smoothingGroup link is this group.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/Vector3.h"
#include "platform/ObArray.h"
#include "platform/Object.h"

class CArchive;
class CSmoothingGroup;
class CTriangle;
class CVertex;

// What CSmoothingGroup::AutoSplit leaves, when asked, for working out the
// smoothed normals of its new groups from flat arrays instead of the
// triangle objects: the split list as it was and, per entry, the numbers of
// its corners and which new group took it; per number the vertex and its
// position. Filled only where the split was plain: every entry a triangle of
// its own with three distinct corners, and every one taken into a new group
// (the split list is then left empty); otherwise left empty.
struct SSplitLayout {
    std::vector<CTriangle*> triangles;                  // the split list as it was
    std::unique_ptr<std::array<int32_t, 3>[]> corners;  // per entry: its corners' numbers
    std::vector<int32_t> parts;                         // per entry: the new group that took it (0 the first made)
    std::vector<CVertex*> vertices;                     // by number
    std::vector<CVector3> positions;                    // by number: the vertex's position
    std::vector<CSmoothingGroup*> made;                 // the new groups, in the order made

    bool Empty() const { return triangles.empty(); }
};

// Whether two face normals whose dot product is d meet at less than
// maxAngle radians: acos(d clamped to [-1, 1]) < maxAngle, decided by
// comparing d with cos(maxAngle) wherever d lies clearly on one side, and by
// acos itself only inside a narrow band around that cosine. acos falls with
// a slope of at least 1 in magnitude, so a d at least kBand away from the
// cosine lies at least kBand away from maxAngle in angle, far beyond the
// error of acos in single precision (about 1e-7): outside the band both
// tests give the same answer. Angles outside (0, 3.14159) and a NaN
// d always take acos.
class CCreaseTest {
public:
    static constexpr double kBand = 1e-5;

    explicit CCreaseTest(float maxAngle);
    bool Joins(float d) const;
    // A value below every d that joins (Joins(d) implies d >= it): -infinity
    // when any d may join, +infinity when none does.
    double LowestJoining() const;

    // The comparison the band replaces, for the one-off cases.
    static bool JoinsByAcos(float d, float maxAngle);

private:
    float m_maxAngle;
    bool m_compareCosine = false;
    double m_below = 0.0;  // cosine - kBand
    double m_above = 0.0;  // cosine + kBand
};

class CSmoothingGroup : public CObject {
    ZELK_DECLARE_SERIAL(CSmoothingGroup)

public:
    // Makes a new, empty smoothing group named as given and appends it to
    // the working state, which owns it (the document's CreateSmoothingGroupEx).
    using Creator = std::function<CSmoothingGroup*(const std::string& name)>;

    std::string name;
    CObjArray<CTriangle> triangles;  // members; not owned

    CSmoothingGroup() = default;
    // Releases the list only: the owner first clears the members' links or
    // deletes the members.
    ~CSmoothingGroup() override = default;
    CSmoothingGroup(const CSmoothingGroup&) = delete;
    CSmoothingGroup& operator=(const CSmoothingGroup&) = delete;

    // Appends the triangle and links it here (not removed from a previous group).
    void AddTriangle(CTriangle* triangle);
    // Removes the triangle when listed and always clears its link.
    void RemoveTriangle(CTriangle* triangle);
    // Takes every listed triangle of the set out of the list in one pass and
    // clears its link; the others keep their order (as RemoveTriangle, for many).
    void RemoveTriangles(const std::unordered_set<const CTriangle*>& doomed);
    int IndexOfTriangle(const CTriangle* triangle) const;
    void ComputeFaceNormals();
    // Hard edges for every member, then an empty list; the object stays.
    void Dissolve();
    void SelectTriangles(bool select);
    void SelectTrianglesOnly(bool select);

    // Moves into this group every triangle of source reachable from seed
    // across edges whose face normals differ by less than maxAngle radians,
    // comparing each triangle with the neighbour it was reached from. Finds
    // the neighbours through the triangles along each edge of the source
    // list, gathered once in flat arrays and asked one at a time, so the work
    // and memory grow with the source list, not with its square (also where
    // thousands of triangles share one edge).
    void GrowByAngle(CTriangle* seed, float maxAngle, CSmoothingGroup* source);
    // Splits this group into new groups "Auto 1", "Auto 2", ... made by
    // createGroup, by angle in degrees; empties this group and returns the
    // next number. With layout, fills it as SSplitLayout says.
    int AutoSplit(float maxAngleDegrees, const Creator& createGroup, SSplitLayout* layout = nullptr);

    void Serialize(CArchive& ar) override;
};
