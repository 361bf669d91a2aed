// Edit > Intersect on closed, small, large, moved, curved and open models:
// whatever the input, the cut keeps every surface closed where it was closed,
// accounts for every input triangle's area by its pieces, keeps each piece in
// its input triangle's plane and facing, sorts the pieces by the other
// group's surface, and is one undo step that undo and redo take back exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../document/DocFixtures.h"
#include "IntersectTestKit.h"
#include "document/ZelkDoc.h"
#include "intersect/IntersectOutput.h"
#include "model/Group.h"
#include "model/Material.h"
#include "model/SmoothingGroup.h"
#include "model/SphereGrid.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"

namespace {

using doctest::AddTriangle;
using doctest::AddVertexAt;

using intersect_test::SPoint;

SPoint At(const CVertex* v) { return {v->x, v->y, v->z}; }

// One input triangle in double precision.
struct SFace {
    SPoint p[3];
    SPoint Normal() const { return (p[1] - p[0]).Cross(p[2] - p[0]); }
    double Area() const { return 0.5 * Normal().Length(); }
    SPoint Centroid() const { return (p[0] + p[1] + p[2]) * (1.0 / 3.0); }
};

SFace FaceOf(const CTriangle* t) { return {{At(t->vertices[0]), At(t->vertices[1]), At(t->vertices[2])}}; }

// Distance from a point to a triangle (closest point by clamped projection).
double DistanceToFace(const SPoint& q, const SFace& f) {
    const SPoint n = f.Normal();
    const double len = n.Length();
    if (len == 0) return std::numeric_limits<double>::max();
    const SPoint u = n * (1.0 / len);
    const double height = (q - f.p[0]).Dot(u);
    const SPoint onPlane = q - u * height;
    bool inside = true;
    for (int k = 0; k < 3; ++k)
        if ((f.p[(k + 1) % 3] - f.p[k]).Cross(onPlane - f.p[k]).Dot(u) < 0) inside = false;
    if (inside) return std::fabs(height);
    double best = std::numeric_limits<double>::max();
    for (int k = 0; k < 3; ++k) {
        const SPoint a = f.p[k], b = f.p[(k + 1) % 3];
        const SPoint ab = b - a;
        double s = (q - a).Dot(ab) / ab.Dot(ab);
        s = std::fmax(0.0, std::fmin(1.0, s));
        best = std::fmin(best, (q - (a + ab * s)).Length());
    }
    return best;
}

// The faces of a surface listed in the cells of a grid by their bounding
// boxes grown by a margin, so that the faces whose grown box holds a point are
// all in the point's cell (in increasing order). With alongX the grid has one
// cell along x: the probe's path runs almost along x.
class CFaceCells {
public:
    CFaceCells(const std::vector<SFace>& faces, double margin, bool alongX) {
        for (int axis = 0; axis < 3; ++axis) m_lo[axis] = std::numeric_limits<double>::max(), m_hi[axis] = -m_lo[axis];
        for (const SFace& f : faces)
            for (const SPoint& p : f.p)
                for (int axis = 0; axis < 3; ++axis) {
                    m_lo[axis] = std::fmin(m_lo[axis], Coord(p, axis) - margin);
                    m_hi[axis] = std::fmax(m_hi[axis], Coord(p, axis) + margin);
                }
        const double perAxis = alongX ? std::sqrt(faces.size() / 4.0) : std::cbrt(faces.size() / 4.0);
        for (int axis = 0; axis < 3; ++axis) m_count[axis] = alongX && axis == 0 ? 1 : std::max(1, static_cast<int>(perAxis));
        m_cells.resize(static_cast<size_t>(m_count[0] * m_count[1] * m_count[2]));
        for (size_t i = 0; i < faces.size(); ++i) {
            int from[3], to[3];
            for (int axis = 0; axis < 3; ++axis) {
                const SFace& f = faces[i];
                const double lo = std::fmin(Coord(f.p[0], axis), std::fmin(Coord(f.p[1], axis), Coord(f.p[2], axis)));
                const double hi = std::fmax(Coord(f.p[0], axis), std::fmax(Coord(f.p[1], axis), Coord(f.p[2], axis)));
                from[axis] = Cell(lo - margin, axis);
                to[axis] = Cell(hi + margin, axis);
            }
            for (int x = from[0]; x <= to[0]; ++x)
                for (int y = from[1]; y <= to[1]; ++y)
                    for (int z = from[2]; z <= to[2]; ++z) m_cells[Index(x, y, z)].push_back(static_cast<int>(i));
        }
    }

    // The faces whose grown box may hold q.
    const std::vector<int>& At(const SPoint& q) const {
        static const std::vector<int> none;
        for (int axis = 0; axis < 3; ++axis)
            if (!(Coord(q, axis) >= m_lo[axis] && Coord(q, axis) <= m_hi[axis])) return none;
        return m_cells[Index(Cell(q.x, 0), Cell(q.y, 1), Cell(q.z, 2))];
    }

private:
    static double Coord(const SPoint& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
    int Cell(double v, int axis) const {
        const double span = m_hi[axis] - m_lo[axis];
        const int cell = span > 0 ? static_cast<int>((v - m_lo[axis]) / span * m_count[axis]) : 0;
        return std::clamp(cell, 0, m_count[axis] - 1);
    }
    size_t Index(int x, int y, int z) const { return static_cast<size_t>((x * m_count[1] + y) * m_count[2] + z); }

    double m_lo[3], m_hi[3];
    int m_count[3];
    std::vector<std::vector<int>> m_cells;
};

// Whether q lies within tolerance of one of the faces; only the faces in q's
// cell (boxes grown by at least tolerance) are measured.
bool LiesOnSurface(const std::vector<SFace>& surface, const CFaceCells& cells, const SPoint& q, double tolerance) {
    auto within = [tolerance](double v, double a, double b, double c) {
        return v >= std::fmin(a, std::fmin(b, c)) - tolerance && v <= std::fmax(a, std::fmax(b, c)) + tolerance;
    };
    for (const int i : cells.At(q)) {
        const SFace& f = surface[static_cast<size_t>(i)];
        if (!within(q.x, f.p[0].x, f.p[1].x, f.p[2].x) || !within(q.y, f.p[0].y, f.p[1].y, f.p[2].y) ||
            !within(q.z, f.p[0].z, f.p[1].z, f.p[2].z))
            continue;
        if (DistanceToFace(q, f) < tolerance) return true;
    }
    return false;
}

const SPoint kProbeDirection{9999.0, 0.1, 0.1};

// How far the probe's path strays in y and z while it crosses the surface.
double ProbeStray(const std::vector<SFace>& surface) {
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (const SFace& f : surface)
        for (const SPoint& p : f.p) lo = std::fmin(lo, p.x), hi = std::fmax(hi, p.x);
    return 2 * (hi - lo) * kProbeDirection.y / kProbeDirection.x + 1e-12;
}

// Parity of the crossings of a ray from q along the command's probe
// direction; only the faces in q's cell of a grid along x (boxes grown by the
// path's stray) can be crossed.
bool IsInside(const std::vector<SFace>& surface, const CFaceCells& path, const SPoint& q) {
    const SPoint dir = kProbeDirection;
    int crossings = 0;
    for (const int i : path.At(q)) {
        const SFace& f = surface[static_cast<size_t>(i)];
        const SPoint e1 = f.p[1] - f.p[0], e2 = f.p[2] - f.p[0];
        const SPoint h = dir.Cross(e2);
        const double a = e1.Dot(h);
        if (a == 0) continue;
        const SPoint s = q - f.p[0];
        const double u = s.Dot(h) / a;
        if (u < 0 || u > 1) continue;
        const SPoint qq = s.Cross(e1);
        const double v = dir.Dot(qq) / a;
        if (v < 0 || u + v > 1) continue;
        const double t = e2.Dot(qq) / a;
        if (t > 0 && t < 1) ++crossings;
    }
    return crossings % 2 == 1;
}

// How many triangles use each undirected edge.
std::map<std::pair<const CVertex*, const CVertex*>, int> EdgeUses(const std::vector<const CTriangle*>& triangles) {
    std::map<std::pair<const CVertex*, const CVertex*>, int> uses;
    for (const CTriangle* t : triangles)
        for (int k = 0; k < 3; ++k) {
            const CVertex* a = t->vertices[k];
            const CVertex* b = t->vertices[(k + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    return uses;
}

// Undirected edges used by exactly one triangle.
int BoundaryEdges(const std::vector<const CTriangle*>& triangles) {
    int open = 0;
    for (const auto& [edge, count] : EdgeUses(triangles)) open += count == 1;
    return open;
}

double BoundaryLength(const std::vector<const CTriangle*>& triangles) {
    double length = 0;
    for (const auto& [edge, count] : EdgeUses(triangles))
        if (count == 1) length += (At(edge.first) - At(edge.second)).Length();
    return length;
}

// Model builders, each into a new group with the document's first material.
class CModelBuilder {
public:
    CModelBuilder(CZelkDoc& doc, double scale, const SPoint& offset) : m_doc(doc), m_scale(scale), m_offset(offset) {}

    CVertex* Vertex(const SPoint& p) {
        const SPoint q = p * m_scale + m_offset;
        return AddVertexAt(m_doc, static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z));
    }
    CGroup* NewGroup(const std::string& name) {
        CGroup* group = m_doc.GetGroup(m_doc.CreateGroup(name));
        group->material = m_doc.GetMaterial(0);
        return group;
    }

    CGroup* Box(const std::string& name, const SPoint& lo, const SPoint& hi) {
        CGroup* group = NewGroup(name);
        CVertex* v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = Vertex({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            AddTriangle(group, v[f[0]], v[f[1]], v[f[2]]);
            AddTriangle(group, v[f[0]], v[f[2]], v[f[3]]);
        }
        return group;
    }

    // The box from lo to hi turned by angle (radians) about the axis through
    // pivot along direction (right-handed).
    CGroup* TurnedBox(const std::string& name, const SPoint& lo, const SPoint& hi, double angle, const SPoint& pivot,
                      const SPoint& direction) {
        const SPoint k = direction * (1.0 / direction.Length());
        auto turn = [&](const SPoint& p) {
            // Rodrigues' rotation of p - pivot about k.
            const SPoint v = p - pivot;
            return pivot + v * std::cos(angle) + k.Cross(v) * std::sin(angle) + k * (k.Dot(v) * (1 - std::cos(angle)));
        };
        CGroup* group = NewGroup(name);
        CVertex* v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = Vertex(turn({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z}));
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            AddTriangle(group, v[f[0]], v[f[1]], v[f[2]]);
            AddTriangle(group, v[f[0]], v[f[2]], v[f[3]]);
        }
        return group;
    }

    // A latitude-longitude sphere, outward facing, without smoothing group.
    CGroup* Sphere(const std::string& name, const SPoint& centre, double radius, int segments, int rings) {
        CGroup* group = NewGroup(name);
        const double pi = 3.14159265358979323846;
        CVertex* top = Vertex(centre + SPoint{0, 0, radius});
        CVertex* bottom = Vertex(centre + SPoint{0, 0, -radius});
        std::vector<std::vector<CVertex*>> ring(static_cast<size_t>(rings - 1));
        for (int r = 1; r < rings; ++r) {
            // An even count of rings puts one exactly on the centre's plane.
            const double theta = 2 * r == rings ? pi / 2 : pi * r / rings;
            for (int s = 0; s < segments; ++s) {
                const double phi = 2 * pi * s / segments;
                ring[static_cast<size_t>(r - 1)].push_back(Vertex(
                    centre + SPoint{radius * std::sin(theta) * std::cos(phi), radius * std::sin(theta) * std::sin(phi),
                                    2 * r == rings ? 0.0 : radius * std::cos(theta)}));
            }
        }
        for (int s = 0; s < segments; ++s) {
            const int n = (s + 1) % segments;
            AddTriangle(group, top, ring.front()[s], ring.front()[n]);
            AddTriangle(group, bottom, ring.back()[n], ring.back()[s]);
            for (size_t r = 0; r + 1 < ring.size(); ++r) {
                AddTriangle(group, ring[r][s], ring[r + 1][s], ring[r + 1][n]);
                AddTriangle(group, ring[r][s], ring[r + 1][n], ring[r][n]);
            }
        }
        return group;
    }

    // A sphere of latitude rings about the y axis (the grid the editor's
    // sphere tools use), outward facing, without smoothing group.
    CGroup* GridSphere(const std::string& name, const SPoint& centre, int rings, int segments) {
        CGroup* group = NewGroup(name);
        CSphereGrid grid;
        grid.Build(rings, segments, false);
        auto at = [&](const CVector3& unit) { return Vertex(centre + SPoint{unit.x, unit.y, unit.z}); };
        std::vector<std::vector<CVertex*>> ring;
        for (const std::vector<CVector3>& points : grid.ringPoints) {
            ring.emplace_back();
            for (const CVector3& p : points) ring.back().push_back(at(p));
        }
        CVertex* poleA = at(grid.poleA);
        CVertex* poleB = at(grid.poleB);
        const size_t n = static_cast<size_t>(segments);
        for (size_t s = 0; s < n; ++s) {
            const size_t next = (s + 1) % n;
            AddTriangle(group, poleA, ring.front()[next], ring.front()[s]);
            for (size_t r = 0; r + 1 < ring.size(); ++r) {
                AddTriangle(group, ring[r][s], ring[r][next], ring[r + 1][next]);
                AddTriangle(group, ring[r][s], ring[r + 1][next], ring[r + 1][s]);
            }
            AddTriangle(group, poleB, ring.back()[s], ring.back()[next]);
        }
        return group;
    }

    // A torus round the axis through centre along z (or, with upright, along
    // y), outward facing, of segments x sides quads.
    CGroup* Torus(const std::string& name, const SPoint& centre, double major, double minor, int segments, int sides,
                  bool upright) {
        CGroup* group = NewGroup(name);
        const double pi = 3.14159265358979323846;
        std::vector<std::vector<CVertex*>> v(static_cast<size_t>(segments));
        for (int i = 0; i < segments; ++i)
            for (int j = 0; j < sides; ++j) {
                const double phi = 2 * pi * i / segments, theta = 2 * pi * j / sides;
                const double r = major + minor * std::cos(theta);
                const SPoint p{r * std::cos(phi), r * std::sin(phi), minor * std::sin(theta)};
                v[static_cast<size_t>(i)].push_back(Vertex(centre + (upright ? SPoint{p.x, p.z, -p.y} : p)));
            }
        for (int i = 0; i < segments; ++i)
            for (int j = 0; j < sides; ++j) {
                CVertex* a = v[i][j];
                CVertex* b = v[(i + 1) % segments][j];
                CVertex* c = v[(i + 1) % segments][(j + 1) % sides];
                CVertex* d = v[i][(j + 1) % sides];
                AddTriangle(group, a, b, c);
                AddTriangle(group, a, c, d);
            }
        return group;
    }

    // A prism of the triangle (p0, p1, p2) in an x-z plane, counter-clockwise
    // seen from -y, from y = y0 to y = y1.
    CGroup* Prism(const std::string& name, const SPoint (&p)[3], double y0, double y1) {
        CGroup* group = NewGroup(name);
        CVertex* lo[3];
        CVertex* hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = Vertex({p[k].x, y0, p[k].z});
            hi[k] = Vertex({p[k].x, y1, p[k].z});
        }
        AddTriangle(group, lo[0], lo[1], lo[2]);
        AddTriangle(group, hi[0], hi[2], hi[1]);
        for (int k = 0; k < 3; ++k) {
            const int n = (k + 1) % 3;
            AddTriangle(group, lo[k], hi[n], lo[n]);
            AddTriangle(group, lo[k], hi[k], hi[n]);
        }
        return group;
    }

    // A flat sheet of n x n quads in the plane z = height, facing up.
    CGroup* Sheet(const std::string& name, double lo, double hi, double height, int n) {
        CGroup* group = NewGroup(name);
        std::vector<std::vector<CVertex*>> v(static_cast<size_t>(n + 1));
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                v[i].push_back(Vertex({lo + (hi - lo) * i / n, lo + (hi - lo) * j / n, height}));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                AddTriangle(group, v[i][j], v[i + 1][j], v[i + 1][j + 1]);
                AddTriangle(group, v[i][j], v[i + 1][j + 1], v[i][j + 1]);
            }
        return group;
    }

    CZelkDoc& Doc() { return m_doc; }

private:
    CZelkDoc& m_doc;
    double m_scale;
    SPoint m_offset;
};

struct SCase {
    const char* name;
    double scale;
    SPoint offset;
    std::function<void(CModelBuilder&)> build;  // makes groups "A" and "B"
    bool closedB;                                // B is a closed surface
    // A and B get materials, smoothing groups and texture coordinates of their own.
    bool dressed = false;
    // A and B lie on each other in places.
    bool touching = false;
    // The inside and outside sets are checked for closing (both inputs closed).
    bool setsClosed = true;
    // Nothing of either lies inside the other (they rest on each other):
    // left exactly as they were, with no step and no message.
    bool leftAsTheyWere = false;
};

// The texture coordinate a dressed group gives a point: a projection of its own.
CTexCoord DressCoord(int which, const CVector3& p) {
    return which == 0 ? CTexCoord(0.25f * p.x + 0.1f * p.y, 0.3f * p.z - 0.05f * p.x)
                      : CTexCoord(0.5f - 0.2f * p.y + 0.15f * p.z, 0.4f * p.x + 0.1f * p.z);
}

// Gives the group a material and a smoothing group of its own and its
// triangles the group's texture projection.
void Dress(CZelkDoc& doc, CGroup* group, int which) {
    auto* material = new CMaterial();
    material->SetName(group->name + " material");
    doc.materials.Add(material);
    group->material = material;
    CSmoothingGroup* smoothing = doc.workingState->smoothingGroups[doc.CreateSmoothingGroup(group->name + " smooth")];
    for (CTriangle* t : group->triangles) {
        smoothing->AddTriangle(t);
        for (int k = 0; k < 3; ++k) t->texCoords[k] = DressCoord(which, t->CornerPosition(k));
    }
}

class IntersectSoundnessTest : public DocTest {
protected:
    // The input groups' triangles and state before the command.
    struct SInput {
        std::vector<SFace> faces;
        std::set<const CTriangle*> triangles;
        double area = 0;
        double boundaryLength = 0;
        std::string name;
    };

    SInput Capture(const CGroup* g) {
        SInput in;
        in.name = g->name;
        std::vector<const CTriangle*> list;
        for (const CTriangle* t : g->triangles) {
            in.faces.push_back(FaceOf(t));
            in.triangles.insert(t);
            in.area += in.faces.back().Area();
            list.push_back(t);
        }
        in.boundaryLength = BoundaryLength(list);
        return in;
    }

    // The pieces of an input group: it and its two output groups.
    std::vector<const CTriangle*> Pieces(const std::vector<const CGroup*>& groups) {
        std::vector<const CTriangle*> result;
        for (const CGroup* g : groups)
            if (g != nullptr)
                for (const CTriangle* t : g->triangles) result.push_back(t);
        return result;
    }

    void Check(const SCase& c) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        CModelBuilder builder(doc, c.scale, c.offset);
        c.build(builder);
        doc.CalculateNormals();
        CGroup* a = doc.FindGroupByName("A");
        CGroup* b = doc.FindGroupByName("B");
        ASSERT_TRUE(a && b);
        if (c.dressed) {
            Dress(doc, a, 0);
            Dress(doc, b, 1);
        }
        const CMaterial* materialA = a->material;
        const CMaterial* materialB = b->material;
        const CSmoothingGroup* smoothingA = a->triangles[0]->smoothingGroup;
        const CSmoothingGroup* smoothingB = b->triangles[0]->smoothingGroup;
        doc.SelectNone();
        a->SelectAll(true);
        b->SelectAll(true);
        doc.RebuildSelection();
        doc.SaveState("Model");
        const SInput inA = Capture(a), inB = Capture(b);
        ASSERT_TRUE(doc.OnSaveDocument(TempPath("before.zlm")));
        const int history = doc.history.GetSize();
        const int n = g_nIntersectCount;
        host->messages.clear();
        ASSERT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT));
        EXPECT_TRUE(host->messages.empty());
        if (c.leftAsTheyWere) {
            EXPECT_EQ(doc.history.GetSize(), history) << "no undo step";
            EXPECT_EQ(g_nIntersectCount, n);
            ASSERT_TRUE(doc.OnSaveDocument(TempPath("after.zlm")));
            EXPECT_TRUE(doctest::ReadFileBytes(TempPath("after.zlm")) == doctest::ReadFileBytes(TempPath("before.zlm")))
                << "the file changed";
            return;
        }
        ASSERT_EQ(doc.history.GetSize(), history + 1) << "one undo step";
        EXPECT_EQ(doc.history[doc.history.GetSize() - 1]->name, "Intersection");
        ASSERT_EQ(g_nIntersectCount, n + 4);

        // The first cut triangle recorded is B's: B's groups come first.
        auto group = [&](int k) -> const CGroup* { return doc.FindGroupByName("Intersection " + std::to_string(n + k)); };
        const std::vector<const CGroup*> groupsB = {doc.FindGroupByName("B"), group(0), group(1)};
        const std::vector<const CGroup*> groupsA = {doc.FindGroupByName("A"), group(2), group(3)};
        const double size = c.scale;
        // Positions are floats: far from the origin their spacing adds to the tolerance.
        const double reach = std::fabs(c.offset.x) + std::fabs(c.offset.y) + std::fabs(c.offset.z) + 4 * size;
        const double inPlane = 1e-5 * size + 8 * std::numeric_limits<float>::epsilon() * reach;
        // Faces found by cells: each surface's near a point, and along the probe's path.
        const CFaceCells nearA(inA.faces, inPlane, false), nearB(inB.faces, inPlane, false);
        const CFaceCells pathA(inA.faces, ProbeStray(inA.faces), true), pathB(inB.faces, ProbeStray(inB.faces), true);
        const struct {
            const SInput& in;
            const CFaceCells& near;
            const SInput& other;
            const CFaceCells& otherNear;
            const CFaceCells& otherPath;
            std::vector<const CGroup*> groups;
            bool otherClosed;
            const CMaterial* material;
            const CSmoothingGroup* smoothing;
            int which;
        } sides[] = {{inA, nearA, inB, nearB, pathB, groupsA, c.closedB, materialA, smoothingA, 0},
                     {inB, nearB, inA, nearA, pathA, groupsB, true, materialB, smoothingB, 1}};
        int cutPieces = 0;
        for (const auto& side : sides) {
            SCOPED_TRACE(side.in.name);
            const std::vector<const CTriangle*> pieces = Pieces(side.groups);
            if (side.in.boundaryLength == 0) {
                EXPECT_EQ(BoundaryEdges(pieces), 0) << "no new boundary edge";
            }
            EXPECT_NEAR(BoundaryLength(pieces), side.in.boundaryLength, 1e-5 * side.in.boundaryLength + 1e-9);
            double area = 0;
            for (const CTriangle* t : pieces) area += FaceOf(t).Area();
            EXPECT_NEAR(area, side.in.area, 1e-5 * side.in.area) << "the pieces cover the input";

            const CGroup* inside = side.groups[2];
            int misplaced = 0, offPlane = 0, backwards = 0, foreign = 0, badCoords = 0;
            for (const CTriangle* t : pieces) {
                if (t->group != side.groups[0]) ++cutPieces;
                if (t->group->material != side.material) ++foreign;
                if (c.dressed) {
                    if (t->smoothingGroup != side.smoothing) ++foreign;
                    for (int k = 0; k < 3; ++k) {
                        const CTexCoord want = DressCoord(side.which, t->CornerPosition(k));
                        if (std::fabs(t->texCoords[k].u - want.u) + std::fabs(t->texCoords[k].v - want.v) > 1e-4)
                            ++badCoords;
                    }
                }
                // An untouched input triangle is where it was.
                if (side.in.triangles.count(t) != 0) continue;
                const SFace piece = FaceOf(t);
                // The input triangle under the piece's centroid: among those
                // whose box holds it when one lies that near, else any.
                const SFace* input = nullptr;
                double best = std::numeric_limits<double>::max();
                for (const int i : side.near.At(piece.Centroid())) {
                    const SFace& f = side.in.faces[static_cast<size_t>(i)];
                    const double d = DistanceToFace(piece.Centroid(), f);
                    if (d < best) best = d, input = &f;
                }
                if (best > inPlane) {
                    best = std::numeric_limits<double>::max(), input = nullptr;
                    for (const SFace& f : side.in.faces) {
                        // No nearer than its own bounding sphere allows: skip.
                        const SPoint c = f.Centroid();
                        double radius = 0;
                        for (const SPoint& p : f.p) radius = std::fmax(radius, (p - c).Length());
                        if ((piece.Centroid() - c).Length() - radius > best) continue;
                        const double d = DistanceToFace(piece.Centroid(), f);
                        if (d < best) best = d, input = &f;
                    }
                }
                ASSERT_NE(input, nullptr);
                const SPoint normal = input->Normal() * (1.0 / input->Normal().Length());
                for (const SPoint& p : piece.p)
                    if (std::fabs((p - input->p[0]).Dot(normal)) > inPlane) ++offPlane;
                if (piece.Area() > 1e-10 * size * size && piece.Normal().Dot(normal) <= 0) ++backwards;
                // A piece lying on the other surface is sorted by its facing, checked below.
                if (side.otherClosed && piece.Area() > 1e-10 * size * size &&
                    !LiesOnSurface(side.other.faces, side.otherNear, piece.Centroid(), inPlane) &&
                    IsInside(side.other.faces, side.otherPath, piece.Centroid()) != (t->group == inside))
                    ++misplaced;
            }
            EXPECT_EQ(foreign, 0) << "pieces with the other group's material or smoothing group";
            EXPECT_EQ(badCoords, 0) << "pieces whose texture coordinates are not their group's";
            EXPECT_EQ(offPlane, 0) << "corners off their input plane";
            EXPECT_EQ(backwards, 0) << "pieces facing against their input";
            EXPECT_EQ(misplaced, 0) << "pieces on the wrong side of the other surface";
        }
        EXPECT_GT(cutPieces, 0);
        if (c.setsClosed && inA.boundaryLength == 0 && inB.boundaryLength == 0) {
            // Both inputs closed: what lies inside the other surface, and what
            // lies outside, each make a closed surface by shared vertices:
            // every edge is used twice, once each way. (Where the inputs lie
            // on each other facing apart, the inside set holds both faces
            // back to back, and an edge of both is used twice each way.)
            const std::vector<const CTriangle*> insideSet = Pieces({groupsA[2], groupsB[2]});
            const std::vector<const CTriangle*> outsideSet = Pieces({groupsA[0], groupsA[1], groupsB[0], groupsB[1]});
            for (const auto* set : {&insideSet, &outsideSet}) {
                std::map<std::pair<const CVertex*, const CVertex*>, int> directed;
                for (const CTriangle* t : *set)
                    for (int k = 0; k < 3; ++k) ++directed[{t->vertices[k], t->vertices[(k + 1) % 3]}];
                int unpaired = 0;
                for (const auto& [edge, count] : directed) {
                    auto back = directed.find({edge.second, edge.first});
                    const int backCount = back == directed.end() ? 0 : back->second;
                    unpaired += backCount != count || (count != 1 && !c.touching);
                }
                EXPECT_EQ(unpaired, 0) << (set == &insideSet ? "inside" : "outside") << " set: edges not used twice";
            }
        }
        ASSERT_TRUE(doc.OnSaveDocument(TempPath("after.zlm")));
        doc.OnEditUndo();
        ASSERT_TRUE(doc.OnSaveDocument(TempPath("undone.zlm")));
        EXPECT_TRUE(doctest::ReadFileBytes(TempPath("undone.zlm")) == doctest::ReadFileBytes(TempPath("before.zlm")));
        doc.OnEditRedo();
        ASSERT_TRUE(doc.OnSaveDocument(TempPath("redone.zlm")));
        EXPECT_TRUE(doctest::ReadFileBytes(TempPath("redone.zlm")) == doctest::ReadFileBytes(TempPath("after.zlm")));
    }
};

// Sphere A of radius 1 at the origin and sphere B, both of segments x rings.
std::function<void(CModelBuilder&)> TwoSpheres(double radiusB, const SPoint& centreB, int segments, int rings) {
    return [=](CModelBuilder& m) {
        m.Sphere("A", {0, 0, 0}, 1.0, segments, rings);
        m.Sphere("B", centreB, radiusB, segments, rings);
    };
}

// Box A and box B, each given by its lowest and highest corner.
std::function<void(CModelBuilder&)> TwoBoxes(const SPoint& lowA, const SPoint& highA, const SPoint& lowB,
                                             const SPoint& highB) {
    return [=](CModelBuilder& m) {
        m.Box("A", lowA, highA);
        m.Box("B", lowB, highB);
    };
}

// Two unit spheres of latitude rings about y, B's surface passing close by A's pole.
std::function<void(CModelBuilder&)> TwoGridSpheres(int rings, int segments) {
    return [=](CModelBuilder& m) {
        m.GridSphere("A", {0, 0, 0}, rings, segments);
        m.GridSphere("B", {0.7, 0.31, 0.13}, rings, segments);
    };
}

// Box B standing in box A up to its top face, turned by angle about an axis
// through a point of that face, so that its top crosses A's top along a line.
std::function<void(CModelBuilder&)> BoxTurnedInBox(double angle) {
    return [=](CModelBuilder& m) {
        m.Box("A", {0, 0, 0}, {2, 2, 2});
        m.TurnedBox("B", {0.5, 0.5, 1}, {1.7, 1.5, 2}, angle, {1.1, 1, 2}, {0.3, 1, 0});
    };
}

void CrossingBoxes(CModelBuilder& m) {
    m.Box("A", {0, 0, 0}, {2, 2, 2});
    m.Box("B", {1, 0.5, 0.6}, {3, 1.5, 1.7});
}

TEST_F(IntersectSoundnessTest, TableOfInputs) {
    const SCase cases[] = {
        {"crossing boxes", 1, {0, 0, 0}, CrossingBoxes, true},
        {"crossing boxes at 0.01", 0.01, {0, 0, 0}, CrossingBoxes, true},
        {"crossing boxes at 100", 100, {0, 0, 0}, CrossingBoxes, true},
        {"crossing boxes moved by 1000", 1, {1000, 1000, 1000}, CrossingBoxes, true},
        {"bar through a box", 1, {0, 0, 0},
         TwoBoxes({0, 0, 0}, {2, 2, 2}, {-1, 0.5, 0.6}, {3.2, 1.3, 1.5}),
         true},
        {"two spheres", 1, {0, 0, 0}, TwoSpheres(0.9, {1.0, 0, 0}, 48, 24), true},
        {"two spheres at 10", 10, {0, 0, 0}, TwoSpheres(1.0, {0.62, 0.31, 0.13}, 48, 24), true},
        {"fine spheres", 1, {0, 0, 0}, TwoSpheres(1.0, {0.7, 0.31, 0.13}, 160, 80), true},
        {"box through a sphere", 1, {0, 0, 0},
         [](CModelBuilder& m) {
             m.Sphere("A", {0, 0, 0}, 1.0, 48, 24);
             m.Box("B", {0.5, -0.4, -0.3}, {1.6, 0.35, 0.45});
         },
         true},
        {"sheet through a sphere", 1, {0, 0, 0},
         [](CModelBuilder& m) {
             m.Sheet("A", -1.6, 1.6, 0.23, 7);
             m.Sphere("B", {0.1, 0.05, 0}, 1.0, 48, 24);
         },
         true},
        {"sheet ending inside a box", 1, {0, 0, 0},
         [](CModelBuilder& m) {
             m.Sheet("A", -0.6, 0.5, 0.37, 4);
             m.Box("B", {0, 0, 0}, {1, 1, 1});
         },
         true},
        {"sheet through a box", 1, {0, 0, 0},
         [](CModelBuilder& m) {
             m.Sheet("A", -0.6, 1.6, 0.37, 3);
             m.Box("B", {0, 0, 0}, {1, 1, 1});
         },
         true},
    };
    for (const SCase& c : cases) Check(c);
}

// A sphere whose equator ring lies on the top face of a box, welded and then
// subdivided in the editor as a user would after making it.
void SphereRingOnBoxFace(CModelBuilder& m) {
    m.Box("A", {-1.5, -1.5, -2}, {1.5, 1.5, 0});
    CGroup* sphere = m.Sphere("B", {0.1, -0.05, 0}, 1.0, 24, 12);
    CZelkDoc& doc = m.Doc();
    doc.CalculateNormals();
    doc.SelectNone();
    sphere->SelectAll(true);
    doc.RebuildSelection();
    doc.OnEditWeld();
    doc.OnEditSubdivide3();
    doc.SelectNone();
}

// Inputs that touch (parts of faces: boxes resting on each other are left
// exactly as they were), are thin, or are dense, each
// group with its own material, smoothing group and texture projection.
TEST_F(IntersectSoundnessTest, TouchingThinAndDenseInputs) {
    const SCase cases[] = {
        {"boxes sharing part of a face", 1, {0, 0, 0},
         TwoBoxes({0, 0, 0}, {2, 2, 2}, {2, 1, 1}, {4, 3, 3}),
         true, true, true, true, true},
        {"box standing on a box", 1, {0, 0, 0},
         TwoBoxes({0, 0, 0}, {2, 2, 2}, {0.5, 0.4, 2}, {1.5, 1.3, 3}),
         true, true, true, true, true},
        {"box overhanging a box's edge", 1, {0, 0, 0},
         TwoBoxes({0, 0, 0}, {2, 2, 2}, {1.5, 0.4, 2}, {2.5, 1.3, 3}),
         true, true, true, true, true},
        // Same facing where they lie on each other: A, first in the model,
        // keeps its piece outside; B's goes inside.
        {"box inside a box, flush with its top", 1, {0, 0, 0},
         TwoBoxes({0, 0, 0}, {2, 2, 2}, {0.5, 0.4, 1}, {1.5, 1.3, 2}),
         true, true, true},
        {"slab 0.001 thick through a box", 1, {0, 0, 0},
         TwoBoxes({0, 0, 0}, {2, 2, 2}, {-1, -1, 0.9}, {3, 3, 0.901}),
         true, true},
        {"wedge with a back 0.001 thick through a box", 1, {0, 0, 0},
         [](CModelBuilder& m) {
             m.Box("A", {0, 0, 0}, {2, 2, 2});
             const SPoint section[3] = {{-1, 0, 1.1}, {1.4, 0, 1.1005}, {-1, 0, 1.101}};
             m.Prism("B", section, -1, 3);
         },
         true, true},
        {"crossing tori", 1, {0, 0, 0},
         [](CModelBuilder& m) {
             m.Torus("A", {0, 0, 0}, 1.0, 0.3, 24, 12, false);
             m.Torus("B", {0.35, 0.02, 0.01}, 1.0, 0.3, 24, 12, true);
         },
         true, true},
        {"dense crossing spheres", 1, {0, 0, 0}, TwoSpheres(1.0, {0.7, 0.31, 0.13}, 96, 48), true, true},
        {"denser crossing spheres", 1, {0, 0, 0}, TwoSpheres(1.0, {0.7, 0.31, 0.13}, 200, 51), true, true},
        // The cut runs close by A's pole and, in places, a hair beside edges
        // and almost straight over many of B's edges in one patch.
        {"dense spheres, B passing A's pole", 1, {0, 0, 0}, TwoSpheres(1.0, {0.7, 0.13, 0.31}, 150, 40), true, true},
        {"denser spheres, B passing A's pole", 1, {0, 0, 0}, TwoSpheres(1.0, {0.7, 0.13, 0.31}, 200, 51), true, true},
        {"dense spheres of rings about y, B passing A's pole", 1, {0, 0, 0}, TwoGridSpheres(45, 180), true, true},
        {"sphere ring on a box face", 1, {0, 0, 0}, SphereRingOnBoxFace, true, true},
    };
    for (const SCase& c : cases) Check(c);
}

// Shapes whose features lie a hair apart: a cut passing close by a corner of
// dense spheres, faces all but coplanar (turned by 1e-2 down to 1e-7 rad), and
// seeded random pairs of crossing spheres and of turned boxes at random
// offsets and scales. Every decision of the cut is exact, so each comes out
// closed and sound.
TEST_F(IntersectSoundnessTest, FeaturesAHairApart) {
    std::vector<SCase> cases = {
        {"dense spheres, cut close by a corner of B", 1, {0, 0, 0}, TwoSpheres(0.85, {0.8, 0.21, 0.11}, 144, 72), true,
         true},
    };
    const double angles[] = {1e-2, 1e-4, 1e-5, 3e-6, 1e-6, 1e-7};
    const char* angleNames[] = {"box turned 1e-2 in a box", "box turned 1e-4 in a box", "box turned 1e-5 in a box",
                                "box turned 3e-6 in a box", "box turned 1e-6 in a box", "box turned 1e-7 in a box"};
    for (size_t i = 0; i < std::size(angles); ++i)
        cases.push_back({angleNames[i], 1, {0, 0, 0}, BoxTurnedInBox(angles[i]), true, true, true});
    std::mt19937 random(74);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 4; ++i) names.push_back("random spheres " + std::to_string(i));
    for (int i = 0; i < 3; ++i) names.push_back("random turned boxes " + std::to_string(i));
    for (int i = 0; i < 4; ++i) {
        const SPoint centre{uniform(0.3, 1.2), uniform(-0.4, 0.4), uniform(-0.4, 0.4)};
        const double radius = uniform(0.5, 1.2);
        const double scale = std::pow(10.0, uniform(-2, 2));
        const SPoint offset{uniform(-3, 3) * scale, uniform(-3, 3) * scale, uniform(-3, 3) * scale};
        cases.push_back({names[static_cast<size_t>(i)].c_str(), scale, offset, TwoSpheres(radius, centre, 100, 50),
                         true, true});
    }
    for (int i = 0; i < 3; ++i) {
        const SPoint lo{uniform(-0.5, 0.9), uniform(-0.5, 0.9), uniform(-0.5, 0.9)};
        const SPoint hi = lo + SPoint{uniform(0.6, 1.8), uniform(0.6, 1.8), uniform(0.6, 1.8)};
        const SPoint pivot{uniform(0, 2), uniform(0, 2), uniform(0, 2)};
        const SPoint axis{uniform(-1, 1), uniform(-1, 1), uniform(0.2, 1)};
        const double angle = std::pow(10.0, uniform(-7, -1));
        const double scale = std::pow(10.0, uniform(-2, 2));
        const SPoint offset{uniform(-3, 3) * scale, uniform(-3, 3) * scale, uniform(-3, 3) * scale};
        cases.push_back({names[static_cast<size_t>(4 + i)].c_str(), scale, offset,
                         [=](CModelBuilder& m) {
                             m.Box("A", {0, 0, 0}, {2, 2, 2});
                             m.TurnedBox("B", lo, hi, angle, pivot, axis);
                         },
                         true, true, true});
    }
    for (const SCase& c : cases) Check(c);
}

// Inputs no cut can use are refused with a warning, and nothing changes: a
// slab far thinner than the model can hold apart (1e-7 through a 2-unit box,
// a few float steps), and a corner that is not a finite number.
TEST_F(IntersectSoundnessTest, UnusableInputsAreRefusedAndChangeNothing) {
    struct SRefusal {
        const char* name;
        std::function<void(CModelBuilder&)> build;
        std::function<void(CZelkDoc&)> spoil;  // then done to the model, when given
        const char* message;
    };
    const SRefusal cases[] = {
        {"slab too thin to cut", TwoBoxes({0, 0, 0}, {2, 2, 2}, {-0.5, -0.5, 0.9}, {2.5, 2.5, 0.9000001}), nullptr,
         "Some crossing triangles are too thin to cut at this model's size; nothing was changed"},
        // A cube 1e-6 (and 1e-8) of the model's size across A's top face
        // (at the origin, where floats hold it).
        {"tiny cube 1e-6 across a face",
         TwoBoxes({-0.7, -1.2, -2}, {1.3, 0.8, 0}, {-1e-6, -1e-6, -1e-6}, {1e-6, 1e-6, 1e-6}),
         nullptr, "Some crossing triangles are too thin to cut at this model's size; nothing was changed"},
        {"tiny cube 1e-8 across a face",
         TwoBoxes({-0.7, -1.2, -2}, {1.3, 0.8, 0}, {-1e-8, -1e-8, -1e-8}, {1e-8, 1e-8, 1e-8}),
         nullptr, "Some crossing triangles are too thin to cut at this model's size; nothing was changed"},
        {"corner not a finite number", CrossingBoxes,
         [](CZelkDoc& d) {
             d.FindGroupByName("A")->triangles[3]->vertices[1]->y = std::numeric_limits<float>::quiet_NaN();
         },
         "A selected group has a corner whose position is not a finite number"},
    };
    for (const SRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        CModelBuilder m(doc, 1, {0, 0, 0});
        c.build(m);
        doc.CalculateNormals();
        if (c.spoil) c.spoil(doc);
        doc.FindGroupByName("A")->SelectAll(true);
        doc.FindGroupByName("B")->SelectAll(true);
        doc.RebuildSelection();
        doc.SaveState("Model");
        ASSERT_TRUE(doc.OnSaveDocument(TempPath("before.zlm")));
        const int history = doc.history.GetSize();
        const int n = g_nIntersectCount;
        ASSERT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT));
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, c.message);
        EXPECT_EQ(host->messages[0].caption, "Intersection");
        EXPECT_EQ(host->messages[0].icon, EMsgIcon::Warning);
        EXPECT_EQ(doc.history.GetSize(), history);
        EXPECT_EQ(g_nIntersectCount, n);
        ASSERT_TRUE(doc.OnSaveDocument(TempPath("after.zlm")));
        EXPECT_TRUE(doctest::ReadFileBytes(TempPath("after.zlm")) == doctest::ReadFileBytes(TempPath("before.zlm")));
    }
}

}  // namespace
