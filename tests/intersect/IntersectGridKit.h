#pragma once
// What the Intersect tables share: shapes built from calls that print, a
// random draw of them, and the check of the command's outcome (left as it
// was, refused, or cut into closed inside and outside sets).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../document/DocFixtures.h"
#include "../tools/ToolDriver.h"
#include "../SanitizerRounds.h"
#include "IntersectTestKit.h"
#include "document/ZelkDoc.h"
#include "intersect/IntersectOutput.h"
#include "model/Group.h"
#include "model/Material.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "tools/ToolBox.h"
#include "tools/ToolCylinder.h"
#include "tools/ToolLathe.h"
#include "tools/ToolPipeline.h"
#include "tools/ToolSphere.h"
#include "tools/ToolTorus.h"
#include "tools/ToolTube.h"

// In a namespace of its own, unnamed inside, so that a test file that
// includes it can sit in a unity batch beside others with names alike.
namespace intersect_grid {
namespace {

using doctest::AddTriangle;
using doctest::AddVertexAt;

using intersect_test::kCrossesItself;

using intersect_test::SPoint;

SPoint At(const CVertex* v) { return {v->x, v->y, v->z}; }

using CFace = std::array<SPoint, 3>;

CFace FaceOf(const CTriangle* t) { return {At(t->vertices[0]), At(t->vertices[1]), At(t->vertices[2])}; }
// Whether two faces have the same corners, bit for bit, in the same order.
inline bool SameFace(const CFace& f, const CFace& g) {
    for (size_t k = 0; k < 3; ++k)
        if (f[k].x != g[k].x || f[k].y != g[k].y || f[k].z != g[k].z) return false;
    return true;
}
// The gap between floats at x.
inline double FloatStepAt(double x) {
    const float f = static_cast<float>(x);
    return static_cast<double>(std::nextafter(f, std::numeric_limits<float>::infinity())) - static_cast<double>(f);
}
// The shortest text that reads back as x, and a point so.
inline std::string Number(double x) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}
inline std::string PointText(const SPoint& p) { return "(" + Number(p.x) + "," + Number(p.y) + "," + Number(p.z) + ")"; }
// Only these triangles (with their corners) selected.
inline void SelectOnly(CZelkDoc& doc, const std::vector<CTriangle*>& triangles) {
    doc.SelectNone();
    for (CTriangle* t : triangles) t->SetSelected(true, true);
    doc.RebuildSelection();
}
inline std::vector<CTriangle*> TrianglesOf(const CGroup* group) { return {group->triangles.begin(), group->triangles.end()}; }

constexpr int kRoundsDivisor = kSanitizerRoundsDivisor;
SPoint NormalOf(const CFace& f) { return (f[1] - f[0]).Cross(f[2] - f[0]); }
SPoint CentroidOf(const CFace& f) { return (f[0] + f[1] + f[2]) * (1.0 / 3); }

// The distance from q to the triangle.
double DistanceToFace(const SPoint& q, const CFace& f) {
    const SPoint n = NormalOf(f);
    const double length = n.Length();
    if (length == 0) return std::numeric_limits<double>::max();
    const SPoint u = n * (1 / length);
    const double height = (q - f[0]).Dot(u);
    const SPoint onPlane = q - u * height;
    bool inside = true;
    for (int k = 0; k < 3; ++k)
        if ((f[(k + 1) % 3] - f[k]).Cross(onPlane - f[k]).Dot(u) < 0) inside = false;
    if (inside) return std::fabs(height);
    double best = std::numeric_limits<double>::max();
    for (int k = 0; k < 3; ++k) {
        const SPoint a = f[k], ab = f[(k + 1) % 3] - a;
        const double s = std::clamp((q - a).Dot(ab) / ab.Dot(ab), 0.0, 1.0);
        best = std::min(best, (q - (a + ab * s)).Length());
    }
    return best;
}

// A closed surface as it was before the command: where a point lies against it.
class CSurface {
public:
    CSurface() = default;
    explicit CSurface(const CGroup* group) {
        for (const CTriangle* t : group->triangles) m_faces.push_back(FaceOf(t));
    }
    explicit CSurface(std::vector<CFace> faces) : m_faces(std::move(faces)) {}
    const std::vector<CFace>& Faces() const { return m_faces; }

    double Distance(const SPoint& q) const {
        double best = std::numeric_limits<double>::max();
        for (const CFace& f : m_faces) best = std::min(best, DistanceToFace(q, f));
        return best;
    }
    // Inside a closed surface: its winding number (exits less entries of a
    // ray) above zero, along three directions that no grid feature lies
    // along, by the majority.
    bool Inside(const SPoint& q) const {
        static const SPoint directions[3] = {
            {0.5377, 0.3119, 0.7833}, {-0.2741, 0.8629, -0.4247}, {0.6911, -0.5573, -0.4603}};
        int votes = 0;
        for (const SPoint& d : directions) {
            int winding = 0;
            for (const CFace& f : m_faces) {
                const SPoint e1 = f[1] - f[0], e2 = f[2] - f[0];
                const SPoint h = d.Cross(e2);
                const double a = e1.Dot(h);
                if (a == 0) continue;
                const SPoint s = q - f[0];
                const double u = s.Dot(h) / a;
                if (u < 0 || u > 1) continue;
                const SPoint r = s.Cross(e1);
                const double v = d.Dot(r) / a;
                if (v < 0 || u + v > 1) continue;
                if (e2.Dot(r) / a > 0) winding += d.Dot(NormalOf(f)) > 0 ? 1 : -1;
            }
            votes += winding > 0;
        }
        return votes >= 2;
    }

private:
    std::vector<CFace> m_faces;
};

using intersect_test::UnpairedEdges;

bool IsClosed(const CGroup* group) {
    return UnpairedEdges(std::vector<const CTriangle*>(group->triangles.begin(), group->triangles.end())) == 0;
}

// A box of a regrouped group: its corners and its cells along each axis.
struct SBoxAt {
    SPoint lo, hi;
    std::array<int, 3> cells{1, 1, 1};
};

// Builds outward-facing shapes in new groups, each with a material of its own.
class CShapes {
public:
    explicit CShapes(CZelkDoc& doc) : m_doc(doc) {}

    CGroup* NewGroup(const std::string& name) {
        CGroup* group = m_doc.GetGroup(m_doc.CreateGroup(name));
        auto* material = new CMaterial();
        material->SetName(name + " material");
        m_doc.materials.Add(material);
        group->material = material;
        m_shared.clear();
        return group;
    }

    // A vertex of the group being built, one per place.
    CVertex* Vertex(const SPoint& p) {
        const std::array<float, 3> key = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
        auto found = m_shared.find(key);
        if (found != m_shared.end()) return found->second;
        CVertex* v = AddVertexAt(m_doc, key[0], key[1], key[2]);
        m_shared[key] = v;
        return v;
    }

    // A triangle facing towards outward.
    void Triangle(CGroup* group, const SPoint& a, const SPoint& b, const SPoint& c, const SPoint& outward) {
        if (NormalOf({a, b, c}).Dot(outward) >= 0) AddTriangle(group, Vertex(a), Vertex(b), Vertex(c));
        else AddTriangle(group, Vertex(a), Vertex(c), Vertex(b));
    }
    void Quad(CGroup* group, const SPoint& a, const SPoint& b, const SPoint& c, const SPoint& d, const SPoint& outward) {
        Triangle(group, a, b, c, outward);
        Triangle(group, a, c, d, outward);
    }

    // A box from lo to hi, its faces cut into cells[axis] strips along each axis.
    CGroup* Box(const std::string& name, const SPoint& lo, const SPoint& hi, const std::array<int, 3>& cells) {
        CGroup* group = NewGroup(name);
        auto at = [&](int axis, int i) { return lo[axis] + (hi[axis] - lo[axis]) * i / cells[static_cast<size_t>(axis)]; };
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side) {
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                SPoint outward{0, 0, 0};
                double* o[3] = {&outward.x, &outward.y, &outward.z};
                *o[axis] = side == 0 ? -1 : 1;
                for (int i = 0; i < cells[static_cast<size_t>(u)]; ++i)
                    for (int j = 0; j < cells[static_cast<size_t>(v)]; ++j) {
                        auto corner = [&](int di, int dj) {
                            double c[3];
                            c[axis] = side == 0 ? lo[axis] : hi[axis];
                            c[u] = at(u, i + di);
                            c[v] = at(v, j + dj);
                            return SPoint{c[0], c[1], c[2]};
                        };
                        Quad(group, corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1), outward);
                    }
            }
        return group;
    }

    // A capped cylinder along the axis from base, of the radius and height,
    // with sides round it and stacks along it; each cap a fan round its centre.
    CGroup* Cylinder(const std::string& name, int axis, const SPoint& base, double radius, double height, int sides,
                     int stacks) {
        CGroup* group = NewGroup(name);
        const double pi = 3.14159265358979323846;
        auto point = [&](int i, double along) {
            const double angle = 2 * pi * (i % sides) / sides;
            double c[3];
            c[axis] = base[axis] + along;
            c[(axis + 1) % 3] = base[(axis + 1) % 3] + radius * std::cos(angle);
            c[(axis + 2) % 3] = base[(axis + 2) % 3] + radius * std::sin(angle);
            return SPoint{c[0], c[1], c[2]};
        };
        auto onAxis = [&](double along) {
            double c[3] = {base.x, base.y, base.z};
            c[axis] += along;
            return SPoint{c[0], c[1], c[2]};
        };
        for (int i = 0; i < sides; ++i) {
            for (int s = 0; s < stacks; ++s) {
                const double h0 = height * s / stacks, h1 = height * (s + 1) / stacks;
                const SPoint a = point(i, h0), b = point(i + 1, h0), c = point(i + 1, h1), d = point(i, h1);
                Quad(group, a, b, c, d, (a + c) * 0.5 - onAxis((h0 + h1) / 2));
            }
            Triangle(group, onAxis(0), point(i, 0), point(i + 1, 0), onAxis(-1) - onAxis(0));
            Triangle(group, onAxis(height), point(i, height), point(i + 1, height), onAxis(1) - onAxis(0));
        }
        return group;
    }

    // A sheet from corner along two edges, cut into n by m cells, facing up
    // along edge u x edge v; not closed.
    CGroup* Sheet(const std::string& name, const SPoint& corner, const SPoint& u, const SPoint& v, int n, int m) {
        CGroup* group = NewGroup(name);
        const SPoint up = u.Cross(v);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m; ++j) {
                auto p = [&](int di, int dj) { return corner + u * (double(i + di) / n) + v * (double(j + dj) / m); };
                Quad(group, p(0, 0), p(1, 0), p(1, 1), p(0, 1), up);
            }
        return group;
    }

    // A box whose face (2 * axis + side, side 1 the far one) was extruded by
    // zero length, as a press and release of the Extrude tool leaves it: the
    // face's triangles take copies of its corners on the same places, and
    // walls of no area join each edge of its outline to the copy of it.
    CGroup* ZeroExtrudedBox(const std::string& name, const SPoint& lo, const SPoint& hi,
                            const std::array<int, 3>& cells, int face) {
        CGroup* group = Box(name, lo, hi, cells);
        const int axis = face / 2;
        const double plane = face % 2 == 0 ? lo[axis] : hi[axis];
        std::vector<CTriangle*> patch;
        for (CTriangle* t : group->triangles) {
            bool on = true;
            for (const CVertex* v : t->vertices) on = on && At(v)[axis] == static_cast<double>(static_cast<float>(plane));
            if (on) patch.push_back(t);
        }
        // The outline: directed edges of the patch not used backwards by it.
        std::map<std::pair<CVertex*, CVertex*>, int> directed;
        for (CTriangle* t : patch)
            for (int k = 0; k < 3; ++k) ++directed[{t->vertices[k], t->vertices[(k + 1) % 3]}];
        std::map<CVertex*, CVertex*> copies;
        auto copyOf = [&](CVertex* v) {
            auto found = copies.find(v);
            if (found != copies.end()) return found->second;
            CVertex* c = AddVertexAt(m_doc, v->x, v->y, v->z);
            copies[v] = c;
            return c;
        };
        std::vector<std::pair<CVertex*, CVertex*>> outline;
        for (const auto& [edge, count] : directed)
            if (directed.count({edge.second, edge.first}) == 0) outline.push_back(edge);
        for (const auto& [a, b] : outline) copyOf(a), copyOf(b);
        // Each corner moved to its copy, and the vertices' lists of their
        // triangles with it.
        for (CTriangle* t : patch)
            for (int k = 0; k < 3; ++k)
                if (copies.count(t->vertices[k]) != 0) t->ReplaceVertex(t->vertices[k], copies[t->vertices[k]]);
        // Each wall: the old edge a-b, which the neighbours use as b-a, and
        // the copy's edge b'-a', which the patch uses as a'-b'.
        for (const auto& [a, b] : outline) {
            AddTriangle(group, a, b, copies[b]);
            AddTriangle(group, a, copies[b], copies[a]);
        }
        return group;
    }

    // Boxes inside each other in one group, each inset on every side by
    // inset from the one round it; level k faces inward where bit k of
    // inward is set.
    CGroup* NestedBoxes(const std::string& name, const SPoint& lo, const SPoint& hi, int levels, int inward,
                        double inset, const std::array<int, 3>& cells) {
        CGroup* group = nullptr;
        for (int level = 0; level < levels; ++level) {
            const SPoint in{inset * level, inset * level, inset * level};
            CGroup* box = Box(name + " " + std::to_string(level), lo + in, hi - in, cells);
            if ((inward >> level & 1) != 0) box->FlipAllTriangles();
            if (group == nullptr) group = box;
            else MoveTriangles(box, group);
        }
        m_doc.DeleteEmptyGroups();
        return group;
    }
    // Boxes made one by one (each with vertices of its own) and put in one
    // group, as a modeller regroups them; every place times size, moved by offset.
    CGroup* RegroupedBoxes(const std::string& name, const std::vector<SBoxAt>& boxes, double size,
                           const SPoint& offset) {
        CGroup* group = nullptr;
        for (const SBoxAt& b : boxes) {
            CGroup* box = Box(name, b.lo * size + offset, b.hi * size + offset, b.cells);
            if (group == nullptr) group = box;
            else MoveTriangles(box, group);
        }
        m_doc.DeleteEmptyGroups();
        return group;
    }
    // Every triangle of from moved to the end of to, in order.
    static void MoveTriangles(CGroup* from, CGroup* to) {
        while (!from->triangles.IsEmpty()) {
            CTriangle* t = from->triangles[0];
            from->RemoveTriangle(t);
            to->AddTriangle(t);
        }
    }

    // A copy of triangles given by corner places, one vertex per listed place.
    CGroup* Mesh(const std::string& name, const std::vector<SPoint>& places,
                 const std::vector<std::array<int, 3>>& triangles) {
        CGroup* group = NewGroup(name);
        std::vector<CVertex*> vertices;
        for (const SPoint& p : places)
            vertices.push_back(AddVertexAt(m_doc, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)));
        for (const auto& t : triangles) AddTriangle(group, vertices[t[0]], vertices[t[1]], vertices[t[2]]);
        return group;
    }

    CZelkDoc& Doc() { return m_doc; }

private:
    CZelkDoc& m_doc;
    std::map<std::array<float, 3>, CVertex*> m_shared;
};

// A shape a shape tool makes, driven by its gesture in a document of its
// own: its corners and triangles, as indices into them.
struct SToolMesh {
    std::vector<SPoint> places;
    std::vector<std::array<int, 3>> triangles;
    SPoint lo{0, 0, 0}, hi{0, 0, 0};
};

enum EShapeTool { kTorusTool, kSphereTool, kGeoSphereTool, kTubeTool, kLatheTool, kLoftTool, kCylinderTool, kBoxTool, kShapeTools };
inline const char* const kShapeToolNames[kShapeTools] = {"Torus", "Sphere", "GeoSphere", "Tube", "Lathe", "Loft", "ToolCylinder", "ToolBox"};

// The shape the tool makes with the counts (sides, segments or stacks, and a
// third where the tool has one), each built once per test program.
const SToolMesh& ToolMesh(int tool, const std::array<int, 3>& counts) {
    static std::map<std::pair<int, std::array<int, 3>>, SToolMesh> made;
    auto found = made.find({tool, counts});
    if (found != made.end()) return found->second;
    // The driver installs its own host and document and removes them when done.
    CHostServices* host = &Host();
    CZelkDoc* document = g_pDoc;
    SToolMesh mesh;
    {
        CToolDriver d;
        g_settings.SetInt(HIDE_CURSOR, 0);
        g_settings.SetInt(AUTO_RESTORE, 0);
        for (FakeView& view : d.views) view.canWarp = false;
        constexpr SViewPoint kMiddle{200, 150};
        auto at = [&](int dx, int dy) { return SViewPoint{kMiddle.x + dx, kMiddle.y + dy}; };
        switch (tool) {
            case kTorusTool: {
                CToolTorus t;
                t.Sides = counts[0], t.Segments = counts[1];
                t.Dialog().WriteControls();
                d.Use(t, TOOL_TORUS);
                d.DragAt(kMiddle, at(30, 0));
                d.MoveAt(at(30 + 4 * counts[2], 0));
                d.ClickAt(at(30 + 4 * counts[2], 0));
                d.toolSwitch.ClearCurrentTool();
                break;
            }
            case kSphereTool:
            case kGeoSphereTool: {
                CToolSphere t;
                t.Dialog().Click(tool == kGeoSphereTool ? CToolSphere::ID_TYPE_GEOSPHERE : CToolSphere::ID_TYPE_SPHERE);
                t.Sides = counts[0], t.Stacks = counts[1], t.Iterations = counts[2];
                t.Dialog().WriteControls();
                d.Use(t, TOOL_SPHERE);
                d.DragAt(kMiddle, at(30, 0));
                d.toolSwitch.ClearCurrentTool();
                break;
            }
            case kTubeTool: {
                CToolTube t;
                t.OutSides = counts[0], t.InSides = counts[1];
                t.Dialog().WriteControls();
                d.Use(t, TOOL_TUBE);
                d.DragAt(kMiddle, at(30, 0));
                d.MoveAt(at(30 - 3 * counts[2], 0));
                d.ClickAt(at(30 - 3 * counts[2], 0));
                d.MoveAt(at(60, 0));
                d.ClickAt(at(60, 0));
                d.toolSwitch.ClearCurrentTool();
                break;
            }
            case kLatheTool: {
                // An outline off the axis (a closed ring of it) or from the axis
                // back to it (a solid with a corner on the axis at each end).
                CToolLathe t;
                t.Sides = counts[0];
                t.Dialog().WriteControls();
                d.Use(t, TOOL_LATHE);
                if (counts[1] % 2 == 0) {
                    t.Dialog().Click(CToolLathe::ID_AXIS);
                    d.Drag(CVector3(0, 0, 0), CVector3(-3, 0, 0), 2);
                    t.Dialog().Click(CToolLathe::ID_OUTLINE);
                    for (const CVector3& p : {CVector3(0, 0, 0), CVector3(2, 0, 0), CVector3(2, 2, 0), CVector3(1, 3, 0), CVector3(0, 2, 0)})
                        d.Click(p);
                    d.Move(CVector3(0.1f, 0.1f, 0));
                    d.Click(CVector3(0.1f, 0.1f, 0));
                } else {
                    for (const CVector3& p : {CVector3(0, 0, 0), CVector3(2, 0, 0), CVector3(3, 2, 0), CVector3(1, 3, 0)})
                        d.Click(p);
                    d.Click(CVector3(0.2f, 3, 0));
                }
                d.toolSwitch.ClearCurrentTool();
                break;
            }
            case kLoftTool: {
                // Along a path with one gentle bend, capped.
                CToolPipeline t;
                t.CircleSides = counts[0];
                d.Use(t, TOOL_LOFT);
                t.Dialog().WriteControls();
                t.Dialog().Click(CToolPipeline::ID_CLOSE_CAPS);
                for (const CVector3& p : {CVector3(0, 0, 0), CVector3(4, 0, 0), CVector3(8, 1 + counts[1] % 3, 0)}) d.Click(p);
                t.Dialog().Click(CToolPipeline::ID_CREATE);
                d.toolSwitch.ClearCurrentTool();
                break;
            }
            case kCylinderTool: {
                CToolCylinder t;
                t.Sides = counts[0], t.Stacks = counts[1];
                t.Dialog().WriteControls();
                d.Use(t, TOOL_CYLINDER);
                d.DragAt(kMiddle, at(30, 0));
                d.MoveAt(at(30 + 5 * counts[2], 0));
                d.ClickAt(at(30 + 10 * counts[2], 0));
                d.toolSwitch.ClearCurrentTool();
                break;
            }
            default: {
                CToolBox t;
                t.WidthStacks = counts[0], t.HeightStacks = counts[1], t.LengthStacks = counts[2];
                t.Dialog().WriteControls();
                d.Use(t, TOOL_BOX);
                d.DragAt(kMiddle, at(30, -20), 4);
                d.MoveAt(at(40, -20));
                d.ClickAt(at(40, -20));
                d.toolSwitch.ClearCurrentTool();
                break;
            }
        }
        std::map<const CVertex*, int> index;
        mesh.lo = {1e30, 1e30, 1e30}, mesh.hi = {-1e30, -1e30, -1e30};
        auto& groups = d.doc.workingState->groups;
        if (groups.GetSize() > 0)
            for (const CTriangle* t : groups[groups.GetSize() - 1]->triangles) {
                std::array<int, 3> corners{};
                for (int k = 0; k < 3; ++k) {
                    const CVertex* v = t->vertices[k];
                    auto [it, added] = index.emplace(v, static_cast<int>(mesh.places.size()));
                    if (added) {
                        const SPoint p{v->x, v->y, v->z};
                        mesh.places.push_back(p);
                        mesh.lo = {std::min(mesh.lo.x, p.x), std::min(mesh.lo.y, p.y), std::min(mesh.lo.z, p.z)};
                        mesh.hi = {std::max(mesh.hi.x, p.x), std::max(mesh.hi.y, p.y), std::max(mesh.hi.z, p.z)};
                    }
                    corners[static_cast<size_t>(k)] = it->second;
                }
                mesh.triangles.push_back(corners);
            }
    }
    SetHost(host);
    g_pDoc = document;
    return made.emplace(std::pair{tool, counts}, std::move(mesh)).first->second;
}

// One shape of a pair as the call that builds it, so that a pair drawn at
// random can be printed and built again, or built a size larger.
struct SShapeCall {
    enum EKind { kBox, kCylinder, kSheet, kTool, kNested, kRecut } kind = kBox;
    SPoint corner{0, 0, 0};             // box, nested: lo; cylinder: base; sheet: corner; tool: centre
    SPoint hi{0, 0, 0};                 // box, nested
    SPoint edgeU{0, 0, 0}, edgeV{0, 0, 0};  // sheet
    std::array<int, 3> cells{1, 1, 1};  // box, nested: along each axis; sheet: n, m; tool: its counts
    int axis = 0, sides = 0, stacks = 0;
    double radius = 0, height = 0;
    int zeroExtruded = -1;              // box: the face extruded by zero length (2 * axis + side), or none
    int tool = 0;                       // tool: which (EShapeTool)
    double size = 0;                    // tool: its largest extent; nested: the inset of each level
    int levels = 0, inward = 0;         // nested: how many boxes, and which face inward (bits)
    std::vector<SShapeCall> parts;      // recut: the two shapes whose cut, regrouped, is this shape

    static SShapeCall Box(const SPoint& lo, const SPoint& hi, const std::array<int, 3>& cells) {
        SShapeCall c;
        c.corner = lo, c.hi = hi, c.cells = cells;
        return c;
    }
    static SShapeCall Cylinder(int axis, const SPoint& base, double radius, double height, int sides, int stacks) {
        SShapeCall c;
        c.kind = kCylinder, c.axis = axis, c.corner = base, c.radius = radius, c.height = height;
        c.sides = sides, c.stacks = stacks;
        return c;
    }
    static SShapeCall Sheet(const SPoint& corner, const SPoint& u, const SPoint& v, int n, int m) {
        SShapeCall c;
        c.kind = kSheet, c.corner = corner, c.edgeU = u, c.edgeV = v, c.cells = {n, m, 1};
        return c;
    }

    // A shape made with a shape tool, its largest extent size, centred on centre.
    static SShapeCall Tool(int tool, const std::array<int, 3>& counts, const SPoint& centre, double size) {
        SShapeCall c;
        c.kind = kTool, c.tool = tool, c.cells = counts, c.corner = centre, c.size = size;
        return c;
    }
    static SShapeCall Nested(const SPoint& lo, const SPoint& hi, int levels, int inward, double inset,
                             const std::array<int, 3>& cells) {
        SShapeCall c;
        c.kind = kNested, c.corner = lo, c.hi = hi, c.levels = levels, c.inward = inward, c.size = inset, c.cells = cells;
        return c;
    }
    // The outside pieces of both shapes' cut, in one group: the closed
    // surface round both (what Intersect leaves of a union).
    static SShapeCall Recut(const SShapeCall& first, const SShapeCall& second) {
        SShapeCall c;
        c.kind = kRecut, c.parts = {first, second};
        return c;
    }

    CGroup* Build(CShapes& shapes, const std::string& name) const {
        switch (kind) {
            case kBox:
                if (zeroExtruded >= 0) return shapes.ZeroExtrudedBox(name, corner, hi, cells, zeroExtruded);
                return shapes.Box(name, corner, hi, cells);
            case kTool: {
                const SToolMesh& mesh = ToolMesh(tool, cells);
                const SPoint extent = mesh.hi - mesh.lo;
                const double scale = size / std::max({extent.x, extent.y, extent.z});
                const SPoint middle = (mesh.lo + mesh.hi) * 0.5;
                std::vector<SPoint> places;
                for (const SPoint& p : mesh.places) places.push_back(corner + (p - middle) * scale);
                return shapes.Mesh(name, places, mesh.triangles);
            }
            case kNested: return shapes.NestedBoxes(name, corner, hi, levels, inward, size, cells);
            case kRecut: {
                CZelkDoc& doc = shapes.Doc();
                const int before = doc.workingState->groups.GetSize();
                CGroup* first = parts[0].Build(shapes, name + " first");
                CGroup* second = parts[1].Build(shapes, name + " second");
                doc.SelectNone();
                first->SelectAll(true);
                second->SelectAll(true);
                doc.RebuildSelection();
                doc.CalculateNormals();
                const int history = doc.history.GetSize();
                doc.OnCommand(ID_EDIT_INTERSECT);
                // The first pair crosses: something is wrong with its cut already.
                if (doc.history.GetSize() == history) {
                    ADD_FAILURE() << "the first cut of a recut was not made";
                    doc.SelectNone();
                }
                // The inside pieces are those left selected: deleted, as a modeller
                // does, and the outside pieces put in one group.
                doc.OnEditDeleteSelected();
                CGroup* group = shapes.NewGroup(name);
                auto& groups = doc.workingState->groups;
                for (int g = before; g < groups.GetSize(); ++g) {
                    CGroup* from = groups[g];
                    if (from == group) continue;
                    while (!from->triangles.IsEmpty()) {
                        CTriangle* t = from->triangles[0];
                        from->RemoveTriangle(t);
                        group->AddTriangle(t);
                    }
                }
                doc.DeleteEmptyGroups();
                doc.RebuildSelection();
                return group;
            }
            case kCylinder: return shapes.Cylinder(name, axis, corner, radius, height, sides, stacks);
            default: return shapes.Sheet(name, corner, edgeU, edgeV, cells[0], cells[1]);
        }
    }
    int Triangles() const {
        switch (kind) {
            case kBox: return 4 * (cells[0] * cells[1] + cells[1] * cells[2] + cells[2] * cells[0]);
            case kCylinder: return sides * (2 * stacks + 2);
            case kTool: return static_cast<int>(ToolMesh(tool, cells).triangles.size());
            case kNested: return levels * 4 * (cells[0] * cells[1] + cells[1] * cells[2] + cells[2] * cells[0]);
            case kRecut: return parts[0].Triangles() + parts[1].Triangles();
            default: return 2 * cells[0] * cells[1];
        }
    }
    // Every place moved by offset.
    SShapeCall Moved(const SPoint& offset) const {
        SShapeCall c = *this;
        c.corner = corner + offset;
        if (kind == kBox || kind == kNested) c.hi = hi + offset;
        for (SShapeCall& part : c.parts) part = part.Moved(offset);
        return c;
    }
    // Every place and size times factor; a factor below 1 as a division by its
    // inverse (0.5 / 100 is the double nearest 0.005, 0.5 * 0.01 need not be).
    SShapeCall Scaled(double factor) const {
        const double inverse = std::round(1 / factor);
        auto scale = [&](double x) { return factor < 1 ? x / inverse : x * factor; };
        auto point = [&](const SPoint& p) { return SPoint{scale(p.x), scale(p.y), scale(p.z)}; };
        SShapeCall c = *this;
        c.corner = point(corner), c.hi = point(hi), c.edgeU = point(edgeU), c.edgeV = point(edgeV);
        c.radius = scale(radius), c.height = scale(height), c.size = scale(size);
        for (SShapeCall& part : c.parts) part = part.Scaled(factor);
        return c;
    }
    // The shape with one fewer cell, stack or strip in some direction, each
    // both over the same length and a cell shorter.
    std::vector<SShapeCall> Simpler() const {
        std::vector<SShapeCall> simpler;
        switch (kind) {
            case kBox:
                for (int axis = 0; axis < 3; ++axis) {
                    if (cells[static_cast<size_t>(axis)] == 1) continue;
                    SShapeCall same = *this;
                    --same.cells[static_cast<size_t>(axis)];
                    simpler.push_back(same);
                    double* far[3] = {&same.hi.x, &same.hi.y, &same.hi.z};
                    *far[axis] = corner[axis] + (hi[axis] - corner[axis]) / cells[static_cast<size_t>(axis)] *
                                                   same.cells[static_cast<size_t>(axis)];
                    simpler.push_back(same);
                }
                break;
            case kCylinder:
                if (stacks > 1) {
                    SShapeCall same = *this;
                    --same.stacks;
                    simpler.push_back(same);
                    same.height = height / stacks * same.stacks;
                    simpler.push_back(same);
                }
                break;
            case kSheet:
                for (int edge = 0; edge < 2; ++edge) {
                    if (cells[static_cast<size_t>(edge)] == 1) continue;
                    SShapeCall same = *this;
                    --same.cells[static_cast<size_t>(edge)];
                    simpler.push_back(same);
                    SPoint& length = edge == 0 ? same.edgeU : same.edgeV;
                    length = length * (double(same.cells[static_cast<size_t>(edge)]) / cells[static_cast<size_t>(edge)]);
                    simpler.push_back(same);
                }
                break;
            default: break;
        }
        return simpler;
    }
    std::string Describe() const {
        auto number = [](double x) {
            char text[32];
            return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
        };
        auto point = [&](const SPoint& p) { return "(" + number(p.x) + "," + number(p.y) + "," + number(p.z) + ")"; };
        const std::string counts =
            "(" + std::to_string(cells[0]) + "," + std::to_string(cells[1]) + "," + std::to_string(cells[2]) + ")";
        switch (kind) {
            case kBox:
                return "Box(lo=" + point(corner) + ", hi=" + point(hi) + ", cells=" + counts +
                       (zeroExtruded >= 0 ? ", zero-extruded face=" + std::to_string(zeroExtruded) : "") + ")";
            case kTool:
                return std::string(kShapeToolNames[tool]) + "(counts=" + counts + ", centre=" + point(corner) +
                       ", size=" + number(size) + ")";
            case kNested:
                return "Nested(lo=" + point(corner) + ", hi=" + point(hi) + ", levels=" + std::to_string(levels) +
                       ", inward=" + std::to_string(inward) + ", inset=" + number(size) + ", cells=" + counts + ")";
            case kRecut: return "Recut(" + parts[0].Describe() + ", " + parts[1].Describe() + ")";
            case kCylinder:
                return "Cylinder(axis=" + std::to_string(axis) + ", base=" + point(corner) + ", r=" + number(radius) +
                       ", h=" + number(height) + ", sides=" + std::to_string(sides) +
                       ", stacks=" + std::to_string(stacks) + ")";
            default:
                return "Sheet(corner=" + point(corner) + ", u=" + point(edgeU) + ", v=" + point(edgeV) +
                       ", n=" + std::to_string(cells[0]) + ", m=" + std::to_string(cells[1]) + ")";
        }
    }
};

// The point with one coordinate set.
SPoint AlongAxis(int axis, double value) {
    double c[3] = {0, 0, 0};
    c[axis] = value;
    return {c[0], c[1], c[2]};
}

// Shapes snapped to the grid, drawn at random. Each number is drawn in its
// own statement or braced list, so in the same order on every compiler (the
// order function arguments are evaluated in is not fixed).
class CShapeDraw {
public:
    explicit CShapeDraw(unsigned seed) : m_random(seed) {}

    int Integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }
    double Half(int lo, int hi) { return Integer(2 * lo, 2 * hi) * 0.5; }
    double Third(int lo, int hi) { return Integer(3 * lo, 3 * hi) / 3.0; }

    // The random table's shapes by kind: 0 a box, 1 a cylinder, 2 a sheet
    // on a grid plane, 3 a wall standing on a line of the x-z grid.
    SShapeCall Table(int kind) {
        switch (kind) {
            case 0: {
                // Cells of a half or a whole unit, 1 to 4 along each axis.
                const double cell = Integer(1, 2) * 0.5;
                const std::array<int, 3> cells = {Integer(1, 4), Integer(1, 4), Integer(1, 4)};
                const SPoint lo{Half(-2, 0), Half(-2, 0), Half(-2, 0)};
                return SShapeCall::Box(lo, lo + SPoint{cell * cells[0], cell * cells[1], cell * cells[2]}, cells);
            }
            case 1: {
                const int axis = Integer(0, 2);
                const SPoint base{Half(-1, 1), Half(-1, 1), Half(-1, 1)};
                const int stacks = Integer(1, 4);
                const int sides = 4 * Integer(1, 3);
                const double height = Half(1, 3);
                const double radius = Half(1, 2);
                return SShapeCall::Cylinder(axis, base, radius, height, sides, stacks);
            }
            case 2: {
                const int axis = Integer(0, 2);
                const SPoint corner{Half(-2, 0), Half(-2, 0), Half(-2, 0)};
                const double cell = Integer(1, 2) * 0.5;
                const int n = Integer(1, 4), m = Integer(1, 4);
                const double lengthU = cell * n * (n == 1 ? Integer(2, 4) : 1);
                const double lengthV = cell * m * (m == 1 ? Integer(2, 4) : 1);
                return SShapeCall::Sheet(corner, AlongAxis((axis + 1) % 3, lengthU), AlongAxis((axis + 2) % 3, lengthV),
                                         n, m);
            }
            default: {
                // Often on a diagonal.
                const SPoint from{Half(-2, 1), Half(-2, 0), Half(-2, 1)};
                SPoint along{0, 0, 0};
                while (along.x == 0 && along.z == 0) along = {Half(-2, 3), 0, Half(-2, 3)};
                const int up = Integer(1, 4);
                const int cells = Integer(1, 4);
                const double height = Half(2, 4);
                return SShapeCall::Sheet(from, along, {0, height, 0}, cells, up);
            }
        }
    }

    // The same shapes, their numbers drawn in another order.
    SShapeCall Reordered(int kind) {
        switch (kind) {
            case 0: {
                const std::array<int, 3> cells = {Integer(1, 4), Integer(1, 4), Integer(1, 4)};
                const double cell = Integer(1, 2) * 0.5;
                const double z = Half(-2, 0), y = Half(-2, 0), x = Half(-2, 0);
                const SPoint lo{x, y, z};
                return SShapeCall::Box(lo, lo + SPoint{cell * cells[0], cell * cells[1], cell * cells[2]}, cells);
            }
            case 1: {
                const double radius = Half(1, 2);
                const double height = Half(1, 3);
                const int sides = 4 * Integer(1, 3);
                const int stacks = Integer(1, 4);
                const SPoint base{Half(-1, 1), Half(-1, 1), Half(-1, 1)};
                const int axis = Integer(0, 2);
                return SShapeCall::Cylinder(axis, base, radius, height, sides, stacks);
            }
            case 2: {
                const int n = Integer(1, 4), m = Integer(1, 4);
                const double cell = Integer(1, 2) * 0.5;
                const SPoint corner{Half(-2, 0), Half(-2, 0), Half(-2, 0)};
                const int axis = Integer(0, 2);
                const double lengthV = cell * m * (m == 1 ? Integer(2, 4) : 1);
                const double lengthU = cell * n * (n == 1 ? Integer(2, 4) : 1);
                return SShapeCall::Sheet(corner, AlongAxis((axis + 1) % 3, lengthU), AlongAxis((axis + 2) % 3, lengthV),
                                         n, m);
            }
            default: {
                const double height = Half(2, 4);
                const int cells = Integer(1, 4);
                const int up = Integer(1, 4);
                SPoint along{0, 0, 0};
                while (along.x == 0 && along.z == 0) along = {Half(-2, 3), 0, Half(-2, 3)};
                const SPoint from{Half(-2, 1), Half(-2, 0), Half(-2, 1)};
                return SShapeCall::Sheet(from, along, {0, height, 0}, cells, up);
            }
        }
    }

    // A cylinder of sidesLo to sidesHi sides, 1 to 4 stacks, of radius 0.5
    // to 2 and height 1 to 3, round any axis from a base on the half grid.
    SShapeCall AnyCylinder(int sidesLo, int sidesHi) {
        const int axis = Integer(0, 2);
        const SPoint base{Half(-1, 1), Half(-1, 1), Half(-1, 1)};
        const int sides = Integer(sidesLo, sidesHi);
        const int stacks = Integer(1, 4);
        const double radius = Integer(1, 4) * 0.5;
        const double height = Half(1, 3);
        return SShapeCall::Cylinder(axis, base, radius, height, sides, stacks);
    }

    // A box at thirds of a unit: its corner and cells of a third or two.
    SShapeCall ThirdsBox() {
        const double cell = Integer(1, 2) / 3.0;
        const std::array<int, 3> cells = {Integer(1, 4), Integer(1, 4), Integer(1, 4)};
        const SPoint lo{Third(-2, 0), Third(-2, 0), Third(-2, 0)};
        return SShapeCall::Box(lo, lo + SPoint{cell * cells[0], cell * cells[1], cell * cells[2]}, cells);
    }

    // A wall standing up any axis on a diagonal line of the grid across it.
    SShapeCall DiagonalWall() {
        const int up = Integer(0, 2);
        const SPoint from{Half(-2, 1), Half(-2, 1), Half(-2, 1)};
        double across[2] = {0, 0};
        while (across[0] == 0 || across[1] == 0) across[0] = Half(-2, 3), across[1] = Half(-2, 3);
        const double height = Half(2, 4);
        const int n = Integer(1, 4), m = Integer(1, 4);
        return SShapeCall::Sheet(from - AlongAxis(up, 1),
                                 AlongAxis((up + 1) % 3, across[0]) + AlongAxis((up + 2) % 3, across[1]),
                                 AlongAxis(up, height), n, m);
    }

    // --- the families of pairs beyond the snapped shapes at the origin -------------

    // A box on the half grid, 1 to 3 cells of a half or a whole unit along each axis.
    SShapeCall GridBox() {
        const double cell = Integer(1, 2) * 0.5;
        const std::array<int, 3> cells = {Integer(1, 3), Integer(1, 3), Integer(1, 3)};
        const SPoint lo{Half(-2, 0), Half(-2, 0), Half(-2, 0)};
        return SShapeCall::Box(lo, lo + SPoint{cell * cells[0], cell * cells[1], cell * cells[2]}, cells);
    }

    // A box and a box or cylinder set against one of its faces (face: 2 *
    // axis + side, or -1 for any): the second's footprint on the face's plane
    // the same as the face, inside it, overhanging an edge or two, round it,
    // meeting it along an edge or at a corner only, or beside it; one time
    // in four sunk through the face by a quarter or half unit, else resting on it.
    std::pair<SShapeCall, SShapeCall> Touching(int face = -1) {
        const SShapeCall a = GridBox();
        if (face < 0) face = Integer(0, 5);
        const int axis = face / 2, side = face % 2;
        double lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            if (k == axis) continue;
            const double from = a.corner[k], to = a.hi[k];
            // A quarter of a face half a unit wide or less keeps "inside" possible.
            const double in = (to - from) > 1 ? 0.5 : (to - from) / 4;
            switch (Integer(0, 6)) {
                case 0: lo[k] = from, hi[k] = to; break;                          // the same extent
                case 1: lo[k] = from + in, hi[k] = to - in; break;                // inside
                case 2: lo[k] = from + in, hi[k] = to + Half(1, 2); break;        // over the far edge
                case 3: lo[k] = from - Half(1, 2), hi[k] = to - in; break;        // over the near edge
                case 4: lo[k] = from - 0.5, hi[k] = to + 0.5; break;              // round it
                case 5: lo[k] = to, hi[k] = to + Half(1, 2); break;               // along an edge only
                default: lo[k] = from - Half(1, 2), hi[k] = from; break;          // along the other edge
            }
        }
        const double plane = side == 1 ? a.hi[axis] : a.corner[axis];
        const double sunk = Integer(0, 3) == 0 ? Integer(1, 2) * 0.25 : 0;
        const double height = Half(1, 2);
        lo[axis] = side == 1 ? plane - sunk : plane - height;
        hi[axis] = side == 1 ? plane + height : plane + sunk;
        const SPoint blo{lo[0], lo[1], lo[2]}, bhi{hi[0], hi[1], hi[2]};
        if (Integer(0, 2) > 0) {
            const std::array<int, 3> cells = {Integer(1, 2), Integer(1, 2), Integer(1, 2)};
            return {a, SShapeCall::Box(blo, bhi, cells)};
        }
        // A cylinder standing on the face, in the middle of the footprint,
        // touching its sides where its sides are four.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const int sides = 4 * Integer(1, 3);
        const double radius = std::min(hi[u] - lo[u], hi[v] - lo[v]) / 2;
        SPoint base = (blo + bhi) * 0.5;
        double* b[3] = {&base.x, &base.y, &base.z};
        *b[axis] = side == 1 ? lo[axis] : hi[axis];
        const double length = side == 1 ? height + sunk : -(height + sunk);
        SShapeCall cylinder = SShapeCall::Cylinder(axis, base, radius, std::fabs(length), sides, Integer(1, 2));
        if (side == 0) cylinder.corner = cylinder.corner - AlongAxis(axis, std::fabs(length));
        return {a, cylinder};
    }

    // A shape of a shape tool with counts drawn for it, its largest extent
    // 1 to 3 units, centred on the half grid near the origin.
    SShapeCall ToolShape() {
        const int tool = Integer(0, kShapeTools - 1);
        std::array<int, 3> counts{};
        switch (tool) {
            case kTorusTool: counts = {Integer(4, 10), Integer(6, 12), Integer(1, 4)}; break;
            case kSphereTool: counts = {Integer(6, 14), Integer(4, 8), 0}; break;
            case kGeoSphereTool: counts = {12, 8, Integer(0, 2)}; break;
            case kTubeTool: counts = {Integer(6, 12), Integer(6, 12), Integer(1, 4)}; break;
            case kLatheTool: counts = {Integer(5, 12), Integer(0, 1), 0}; break;
            case kLoftTool: counts = {Integer(5, 10), Integer(0, 2), 0}; break;
            case kCylinderTool: counts = {Integer(3, 12), Integer(1, 3), Integer(1, 4)}; break;
            default: counts = {Integer(1, 3), Integer(1, 3), Integer(1, 3)}; break;
        }
        const SPoint centre{Half(-1, 1), Half(-1, 1), Half(-1, 1)};
        const double size = Half(1, 3);
        return SShapeCall::Tool(tool, counts, centre, size);
    }

    // A tool shape and a snapped shape, another tool shape, or a box
    // snapped from a corner of the tool shape's bounding box to its centre.
    std::pair<SShapeCall, SShapeCall> Tools() {
        const SShapeCall a = ToolShape();
        const int kindB = Integer(0, 5);
        if (kindB < 4) return {a, Table(kindB)};
        if (kindB == 4) return {a, ToolShape()};
        const SToolMesh& mesh = ToolMesh(a.tool, a.cells);
        const SPoint extent = mesh.hi - mesh.lo;
        const SPoint half = extent * (a.size / std::max({extent.x, extent.y, extent.z}) / 2);
        const SPoint corner{Integer(0, 1) == 0 ? -half.x : half.x, Integer(0, 1) == 0 ? -half.y : half.y,
                            Integer(0, 1) == 0 ? -half.z : half.z};
        const SPoint from = a.corner + corner;
        const SPoint lo{std::min(from.x, a.corner.x), std::min(from.y, a.corner.y), std::min(from.z, a.corner.z)};
        const SPoint hi{std::max(from.x, a.corner.x), std::max(from.y, a.corner.y), std::max(from.z, a.corner.z)};
        const std::array<int, 3> cells = {Integer(1, 2), Integer(1, 2), Integer(1, 2)};
        return {a, SShapeCall::Box(lo, hi, cells)};
    }

    // A pair of the random table's or of tool shapes, 0.01 to 1,000 times
    // as large, moved up to 10,000 units from the origin where its shapes
    // are still some thousands of float steps across there. size: the scale.
    std::pair<SShapeCall, SShapeCall> Placed(double& size) {
        const bool tools = Integer(0, 1) == 1;
        std::pair<SShapeCall, SShapeCall> pair;
        if (tools) pair = Tools();
        else {
            const int kindA = Integer(0, 1), kindB = Integer(0, 3);
            pair.first = Table(kindA);
            pair.second = Table(kindB);
        }
        static const double scales[] = {0.01, 0.1, 1, 10, 100, 1000};
        size = scales[Integer(0, 5)];
        const double farthest = std::min(10000.0, 4000 * size);
        SPoint offset{0, 0, 0};
        if (Integer(0, 3) > 0) {
            const double x = std::uniform_real_distribution<double>(-1, 1)(m_random);
            const double y = std::uniform_real_distribution<double>(-1, 1)(m_random);
            const double z = std::uniform_real_distribution<double>(-1, 1)(m_random);
            offset = SPoint{x, y, z} * farthest;
        }
        return {pair.first.Scaled(size).Moved(offset), pair.second.Scaled(size).Moved(offset)};
    }

    // The outside of a box and a box or cylinder through it (the first cut)
    // and a third shape of the random table; a hundredth, one or a hundred
    // times as large. size: the scale.
    std::pair<SShapeCall, SShapeCall> Recut(double& size) {
        const SShapeCall box = GridBox();
        const SPoint middle = (box.corner + box.hi) * 0.5;
        SShapeCall through;
        if (Integer(0, 1) == 0) {
            const SPoint beyond{Half(1, 2), Half(1, 2), Half(1, 2)};
            through = SShapeCall::Box(middle, box.hi + beyond, {Integer(1, 2), Integer(1, 2), Integer(1, 2)});
        } else {
            const int axis = Integer(0, 2);
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const double half = std::min(box.hi[u] - box.corner[u], box.hi[v] - box.corner[v]) / 2;
            const double radius = half * Integer(1, 3) / 4;
            const SPoint base = middle - AlongAxis(axis, middle[axis] - box.corner[axis] + 0.5);
            through = SShapeCall::Cylinder(axis, base, radius, box.hi[axis] - box.corner[axis] + 1, 4 * Integer(1, 3),
                                           Integer(1, 2));
        }
        const int kindC = Integer(0, 3);
        const SShapeCall third = Table(kindC);
        static const double scales[] = {0.01, 1, 100};
        size = scales[Integer(0, 2)];
        return {SShapeCall::Recut(box, through).Scaled(size), third.Scaled(size)};
    }

    // Two or three boxes inside each other in one group, any but the
    // outermost facing inward or outward, and a bar through some of them or
    // a shape of the random table.
    std::pair<SShapeCall, SShapeCall> Nested() {
        // Facings that leave every place inside one box or none (by the
        // winding number): all outward, one inward inside an outward one.
        const int levels = Integer(2, 3);
        static const int facings[3] = {0, 2, 4};
        const int inward = facings[Integer(0, levels - 1)];
        const SPoint lo{Half(-2, -1), Half(-2, -1), Half(-2, -1)};
        const SPoint extent{Half(3, 4), Half(3, 4), Half(3, 4)};
        const std::array<int, 3> cells = {Integer(1, 2), Integer(1, 2), Integer(1, 2)};
        const SShapeCall nest = SShapeCall::Nested(lo, lo + extent, levels, inward, 0.5, cells);
        if (Integer(0, 1) == 0) {
            const int kindB = Integer(0, 3);
            return {nest, Table(kindB)};
        }
        // A bar along an axis from outside to the middle or through, a
        // quarter unit across, off the middle by a quarter or not.
        const int axis = Integer(0, 2);
        const SPoint middle = lo + extent * 0.5;
        const double off = Integer(0, 1) * 0.25;
        SPoint barLo = middle - SPoint{0.25, 0.25, 0.25} + SPoint{off, off, off};
        SPoint barHi = middle + SPoint{0.25, 0.25, 0.25} + SPoint{off, off, off};
        double* l[3] = {&barLo.x, &barLo.y, &barLo.z};
        double* h[3] = {&barHi.x, &barHi.y, &barHi.z};
        *l[axis] = lo[axis] - 1;
        *h[axis] = Integer(0, 1) == 0 ? middle[axis] : lo[axis] + extent[axis] + 1;
        return {nest, SShapeCall::Box(barLo, barHi, {Integer(1, 3), 1, 1})};
    }

    // A box with a face extruded by zero length and a box or cylinder resting
    // on that face or sunk through it.
    std::pair<SShapeCall, SShapeCall> ZeroExtruded() {
        const int face = Integer(0, 5);
        auto pair = Touching(face);
        pair.first.zeroExtruded = face;
        return pair;
    }

private:
    std::mt19937 m_random;
};

// The families of pairs a table or a sweep draws from, by name; size: the
// model's size for the check (1 for shapes a few units across).
struct SDrawnPair {
    SShapeCall a, b;
    double size = 1;
};
using CPairDraw = std::function<SDrawnPair(CShapeDraw&)>;
inline const std::map<std::string, CPairDraw>& FamilyDraws() {
    static const std::map<std::string, CPairDraw> families = {
        {"touching",
         [](CShapeDraw& d) {
             auto [a, b] = d.Touching();
             return SDrawnPair{a, b};
         }},
        {"tools",
         [](CShapeDraw& d) {
             auto [a, b] = d.Tools();
             return SDrawnPair{a, b};
         }},
        {"placed",
         [](CShapeDraw& d) {
             double size = 1;
             auto [a, b] = d.Placed(size);
             return SDrawnPair{a, b, size};
         }},
        {"recut",
         [](CShapeDraw& d) {
             double size = 1;
             auto [a, b] = d.Recut(size);
             return SDrawnPair{a, b, size};
         }},
        {"nested",
         [](CShapeDraw& d) {
             auto [a, b] = d.Nested();
             return SDrawnPair{a, b};
         }},
        {"zero-extrude",
         [](CShapeDraw& d) {
             auto [a, b] = d.ZeroExtruded();
             return SDrawnPair{a, b};
         }},
    };
    return families;
}

enum class EOutcome { Untouched, Refused, Cut };
inline void PrintTo(EOutcome outcome, std::ostream* os) {
    *os << (outcome == EOutcome::Untouched ? "Untouched" : outcome == EOutcome::Refused ? "Refused" : "Cut");
}

// What the command did with the document's selection of two groups A and B,
// checked: left as it was (no message, no step, the file unchanged) only
// where no part of either lies strictly inside the other's closed surface;
// refused (one message, no step, the file unchanged) with one of allowed;
// or cut: one step, no triangle with a vertex twice, every piece facing as
// its input did, the pieces of each inside (selected) exactly where they lie
// inside the other's closed surface, and both sets closed where both inputs
// were closed, and closed shapes cut only where a piece of one lies strictly
// inside the other (not where they merely touch). The distances below which
// a point counts as on a surface grow with the size of the model (1 for
// shapes a few units across) and, for the cut's pieces, whose corners are
// rounded to floats, with the float step at the model's farthest corner
// from the origin.
class CIntersectCheck {
public:
    CIntersectCheck(CZelkDoc& doc, std::function<std::vector<std::string>()> messages, std::string folder,
                    double size = 1)
        : m_doc(doc), m_messages(std::move(messages)), m_folder(std::move(folder)), m_size(size) {}

    EOutcome Run(CGroup* a, CGroup* b, const std::vector<std::string>& allowed = {}) {
        const CSurface surfaceA(a), surfaceB(b);
        const bool closedA = IsClosed(a), closedB = IsClosed(b);
        const CMaterial* materialA = a->material;
        const CSurface* other[2] = {&surfaceB, &surfaceA};
        const bool otherClosed[2] = {closedB, closedA};
        m_step = FloatStepAt(std::max(Farthest(surfaceA), Farthest(surfaceB)));
        // The triangles of groups that take no part (left from an earlier cut,
        // say) stay as they are and belong to neither set.
        std::set<const CTriangle*> apart;
        for (const CGroup* g : m_doc.workingState->groups)
            if (g != a && g != b) apart.insert(g->triangles.begin(), g->triangles.end());
        const intersect_test::SGroupsBefore groupsBefore = intersect_test::SelectedGroupsBefore(m_doc);
        const std::string before = m_folder + "/before.zlm", after = m_folder + "/after.zlm";
        EXPECT_TRUE(m_doc.OnSaveDocument(before));
        const int history = m_doc.history.GetSize();
        const int count = g_nIntersectCount;
        const size_t messagesBefore = m_messages().size();
        EXPECT_TRUE(m_doc.OnCommand(ID_EDIT_INTERSECT));
        const std::vector<std::string> all = m_messages();
        const std::vector<std::string> shown(all.begin() + static_cast<long>(messagesBefore), all.end());
        for (const CGroup* g : m_doc.workingState->groups)
            for (const CTriangle* t : g->triangles) EXPECT_FALSE(t->HasRepeatedVertex()) << "a triangle with a vertex twice";
        if (m_doc.history.GetSize() == history) {
            EXPECT_LE(shown.size(), 1u);
            if (!shown.empty()) {
                EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), shown[0]) != allowed.end())
                    << "refused: " << shown[0];
            }
            EXPECT_EQ(g_nIntersectCount, count);
            EXPECT_TRUE(m_doc.OnSaveDocument(after));
            EXPECT_TRUE(doctest::ReadFileBytes(after) == doctest::ReadFileBytes(before)) << "the file changed";
            if (shown.empty()) {
                const std::vector<CFace>* own[2] = {&surfaceA.Faces(), &surfaceB.Faces()};
                for (int g = 0; g < 2; ++g)
                    if (otherClosed[g]) {
                        // A shape wholly inside the other without meeting it is not
                        // cut, also where a face of it lies a hair inside the
                        // other's surface: only parts strictly on both sides of it
                        // make a crossing.
                        const SParts parts = PartsAgainst(*own[g], *other[g], 1e-3 * m_size, 1e-5 * m_size);
                        EXPECT_FALSE(parts.inside && parts.outside)
                            << (g == 0 ? "A" : "B") << " crosses the other but was left as it was";
                    }
            }
            return shown.empty() ? EOutcome::Untouched : EOutcome::Refused;
        }
        EXPECT_TRUE(shown.empty()) << shown[0];
        EXPECT_EQ(m_doc.history.GetSize(), history + 1);
        std::vector<const CTriangle*> inside, outside;
        int misplaced = 0, turned = 0;
        bool crossed = false;
        for (const CGroup* g : m_doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                if (apart.count(t) != 0) continue;
                (t->selected ? inside : outside).push_back(t);
                const int from = g->material == materialA ? 0 : 1;
                const CFace face = FaceOf(t);
                const SPoint centre = CentroidOf(face);
                const double area = NormalOf(face).Length() / 2;
                // Facing as an input face it lies on, give or take 45 degrees (a
                // sliver set on edge by rounding faces anywhere, also into the shape).
                const CSurface& own = from == 0 ? surfaceA : surfaceB;
                const SPoint normal = NormalOf(face);
                // How many input faces of its group it lies on, facing their way.
                int facingFaces = 0;
                if (area > 0) {
                    for (const CFace& f : own.Faces()) {
                        const SPoint n = NormalOf(f);
                        facingFaces += normal.Dot(n) > std::sqrt(0.5) * normal.Length() * n.Length() &&
                                       DistanceToFace(centre, f) < Near(1e-5, 2);
                    }
                    turned += facingFaces == 0;
                }
                if (!otherClosed[from]) continue;
                const double toOther = other[from]->Distance(centre);
                // A piece strictly inside the other shows that the shapes cross.
                if (toOther > Near(1e-5, 4) && other[from]->Inside(centre)) crossed = true;
                // Inside exactly where it lies inside the other surface, also
                // where it bounds no volume of its own group (a wall where its
                // shells touch, a shell nested in another); a piece on the
                // other surface as the cut's sides decide.
                if (toOther < Near(1e-4, 4)) continue;
                misplaced += other[from]->Inside(centre) != t->selected;
            }
        EXPECT_EQ(misplaced, 0) << "pieces on the wrong side of the other surface";
        EXPECT_EQ(turned, 0) << "pieces facing away from their input";
        if (closedA && closedB) {
            // Closed shapes that are cut cross: something of one lies strictly
            // inside the other, as a piece of the cut or a point of an input
            // face (not only on its surface, as where the shapes touch).
            const std::vector<CFace>* own[2] = {&surfaceA.Faces(), &surfaceB.Faces()};
            for (int g = 0; g < 2 && !crossed; ++g)
                crossed = PartsAgainst(*own[g], *other[g], 1e-5 * m_size, 1e-5 * m_size).inside;
            EXPECT_FALSE(inside.empty()) << "cut though nothing of either lies inside the other";
            EXPECT_TRUE(crossed) << "cut though the shapes only touch: nothing of either lies strictly inside the other";
            EXPECT_TRUE(Closes(inside, outside, groupsBefore)) << "inside set open";
            EXPECT_TRUE(Closes(outside, inside, groupsBefore)) << "outside set open";
        }
        return EOutcome::Cut;
    }

    // Whether points of a fine lattice in the faces lie strictly inside the
    // other surface (farther in than inward), and whether some lie strictly
    // outside it (farther out than outward); points nearer the surface count
    // as neither.
    struct SParts {
        bool inside = false, outside = false;
    };
    static SParts PartsAgainst(const std::vector<CFace>& faces, const CSurface& other, double inward, double outward) {
        SParts parts;
        SPoint lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
        for (const CFace& f : other.Faces())
            for (const SPoint& p : f)
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        constexpr int kSteps = 7;
        for (const CFace& f : faces) {
            bool apart = false;
            for (int axis = 0; axis < 3; ++axis)
                apart = apart || std::max({f[0][axis], f[1][axis], f[2][axis]}) < lo[axis] - outward ||
                        std::min({f[0][axis], f[1][axis], f[2][axis]}) > hi[axis] + outward;
            if (apart) {
                parts.outside = true;
                continue;
            }
            for (int i = 1; i < kSteps; ++i)
                for (int j = 1; i + j < kSteps; ++j) {
                    const SPoint q = f[0] * (double(kSteps - i - j) / kSteps) + f[1] * (double(i) / kSteps) +
                                     f[2] * (double(j) / kSteps);
                    const double distance = other.Distance(q);
                    if (distance <= outward) continue;
                    if (!other.Inside(q)) parts.outside = true;
                    else if (distance > inward) parts.inside = true;
                    if (parts.inside && parts.outside) return parts;
                }
        }
        return parts;
    }

private:
    // Whether the set is closed by place, or else as the surface of its
    // pieces that bound their own group's volume (intersect_test::
    // OpenBoundingEdges): walls where a group's shells touch and shells
    // nested in another lie inside the other group whole, and close nothing.
    static bool Closes(const std::vector<const CTriangle*>& set, const std::vector<const CTriangle*>& other,
                       const intersect_test::SGroupsBefore& before) {
        return intersect_test::UnpairedEdgesByPlace(set) == 0 || intersect_test::OpenBoundingEdges(before, set, other) == 0;
    }
    // The largest distance of a corner of the surface from the origin along an axis.
    static double Farthest(const CSurface& surface) {
        double farthest = 0;
        for (const CFace& f : surface.Faces())
            for (const SPoint& p : f) farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        return farthest;
    }
    // A distance a fraction of the model's size, at least steps float steps.
    double Near(double fraction, double steps) const { return std::max(fraction * m_size, steps * m_step); }

    CZelkDoc& m_doc;
    std::function<std::vector<std::string>()> m_messages;
    std::string m_folder;
    double m_size;
    double m_step = 0;
};

void SelectBoth(CZelkDoc& doc, CGroup* a, CGroup* b) {
    doc.SelectNone();
    a->SelectAll(true);
    b->SelectAll(true);
    doc.RebuildSelection();
    doc.CalculateNormals();
    doc.SaveState("Model");
}

// CIntersectCheck::Run on a tool driver's document, its files in a folder of its own.
EOutcome RunChecked(CToolDriver& d, CGroup* a, CGroup* b, const std::vector<std::string>& allowed = {}) {
    char folder[] = "/tmp/zelk-intersect-grid-XXXXXX";
    if (mkdtemp(folder) == nullptr) return EOutcome::Refused;
    CIntersectCheck check(d.doc, [&] { return d.host.MessageTexts(); }, folder);
    const EOutcome outcome = check.Run(a, b, allowed);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return outcome;
}

// A pair of shapes built in a new document, by name.
struct SPairCase {
    const char* name;
    std::function<std::pair<CGroup*, CGroup*>(CShapes&)> build;
};

class CIntersectPairTest : public DocTest {
protected:
    // The groups holding selected triangles, in the model's order (a model
    // opened with the selection Intersect needs). The checks tell the two
    // groups' pieces apart by their materials: where two share one, the
    // second gets one of its own.
    std::vector<CGroup*> SelectedGroupsApart() {
        std::vector<CGroup*> selected;
        for (CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles)
                if (t->selected) {
                    selected.push_back(g);
                    break;
                }
        if (selected.size() == 2 && selected[0]->material == selected[1]->material) {
            auto* material = new CMaterial();
            material->SetName("Second material");
            doc.materials.Add(material);
            selected[1]->material = material;
        }
        return selected;
    }
    // Each pair, built in a new document and both selected, is cut.
    template <size_t N>
    void ExpectEachCut(const SPairCase (&cases)[N], EOutcome expected = EOutcome::Cut) {
        for (const SPairCase& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(doc.OnNewDocument());
            CShapes shapes(doc);
            const auto [a, b] = c.build(shapes);
            SelectBoth(doc, a, b);
            EXPECT_EQ(Checker().Run(a, b), expected);
        }
    }
    // The pair built in a new document, both selected, and checked.
    EOutcome RunPair(const SShapeCall& callA, const SShapeCall& callB, double size = 1,
                     const std::vector<std::string>& allowed = {}) {
        EXPECT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        CShapes shapes(doc);
        CGroup* a = callA.Build(shapes, "A");
        CGroup* b = callB.Build(shapes, "B");
        SelectBoth(doc, a, b);
        return Checker(size).Run(a, b, allowed);
    }
    CIntersectCheck Checker(double size = 1) {
        return CIntersectCheck(doc, [this] {
            std::vector<std::string> texts;
            for (const auto& m : host->messages) texts.push_back(m.text);
            return texts;
        }, tempDir, size);
    }
};

}  // namespace
}  // namespace intersect_grid
