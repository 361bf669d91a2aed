// Edit > Intersect where the two groups end a float step apart or only
// touch, or where a group crosses itself: every result is either left as it
// was (no step, the file unchanged), refused with its message (the file
// unchanged), or cut into inside and outside sets that each close by shared
// vertex objects; and the normals after the cut are those a reopen gives.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../document/DocFixtures.h"
#include "../tools/ToolDriver.h"
#include "IntersectTestKit.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "intersect/IntersectOutput.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "tools/ToolBox.h"
#include "tools/ToolCylinder.h"
#include "tools/ToolSphere.h"
#include "tools/ToolTorus.h"
#include "tools/ToolTube.h"

namespace {

using doctest::AddTriangle;
using doctest::AddVertexAt;

using intersect_test::kCrossesItself;
using intersect_test::kThin;
using intersect_test::kTooClose;

using intersect_test::SPoint;

// p turned by angle (radians) about the axis through pivot along direction.
SPoint Turned(const SPoint& p, double angle, const SPoint& pivot, const SPoint& direction) {
    const SPoint k = direction * (1.0 / direction.Length());
    const SPoint v = p - pivot;
    return pivot + v * std::cos(angle) + k.Cross(v) * std::sin(angle) + k * (k.Dot(v) * (1 - std::cos(angle)));
}

using intersect_test::UnpairedEdges;

enum class EOutcome { Untouched, Refused, Cut };

// Runs Intersect on the document's selection and checks that it either left
// the model as it was (no message, no step), refused with one of the
// messages (nothing changed), or cut it into inside (selected) and outside
// sets that each close. Returns what happened.
EOutcome IntersectAndCheck(CZelkDoc& doc, const std::function<std::vector<std::string>()>& messages,
                           const std::string& folder, const std::vector<std::string>& allowed = {kThin, kTooClose, kCrossesItself}) {
    const intersect_test::SGroupsBefore groupsBefore = intersect_test::SelectedGroupsBefore(doc);
    const std::string before = folder + "/before.zlm", after = folder + "/after.zlm";
    EXPECT_TRUE(doc.OnSaveDocument(before));
    const int history = doc.history.GetSize();
    const int count = g_nIntersectCount;
    const size_t messagesBefore = messages().size();
    EXPECT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT));
    const std::vector<std::string> all = messages();
    const std::vector<std::string> shown(all.begin() + static_cast<long>(messagesBefore), all.end());
    if (doc.history.GetSize() == history) {
        // Nothing done: nothing changed, and at most a refusal said so.
        EXPECT_LE(shown.size(), 1u);
        if (!shown.empty()) {
            EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), shown[0]) != allowed.end()) << shown[0];
        }
        EXPECT_EQ(g_nIntersectCount, count);
        EXPECT_TRUE(doc.OnSaveDocument(after));
        EXPECT_TRUE(doctest::ReadFileBytes(after) == doctest::ReadFileBytes(before)) << "the file changed";
        return shown.empty() ? EOutcome::Untouched : EOutcome::Refused;
    }
    EXPECT_TRUE(shown.empty()) << shown[0];
    EXPECT_EQ(doc.history.GetSize(), history + 1);
    EXPECT_EQ(doc.history[doc.history.GetSize() - 1]->name, "Intersection");
    std::vector<const CTriangle*> inside, outside;
    for (const CGroup* g : doc.workingState->groups)
        for (const CTriangle* t : g->triangles) (t->selected ? inside : outside).push_back(t);
    // Closed as sets, or as surfaces of the pieces that bound their group's
    // volume (walls and nested shells inside close nothing).
    const bool setsClose = UnpairedEdges(inside) == 0 && UnpairedEdges(outside) == 0;
    EXPECT_TRUE(setsClose || intersect_test::OpenBoundingEdges(groupsBefore, inside, outside) == 0) << "inside set open";
    EXPECT_TRUE(setsClose || intersect_test::OpenBoundingEdges(groupsBefore, outside, inside) == 0) << "outside set open";
    return EOutcome::Cut;
}

// A box of 12 outward triangles from its eight corners (corner i has bit 0
// for x, bit 1 for y, bit 2 for z at hi) in a new group.
CGroup* BoxFrom(CZelkDoc& doc, const std::string& name, const std::vector<SPoint>& p) {
    CGroup* group = doc.GetGroup(doc.CreateGroup(name));
    group->material = doc.GetMaterial(0);
    CVertex* v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = AddVertexAt(doc, static_cast<float>(p[i].x), static_cast<float>(p[i].y), static_cast<float>(p[i].z));
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        AddTriangle(group, v[f[0]], v[f[1]], v[f[2]]);
        AddTriangle(group, v[f[0]], v[f[2]], v[f[3]]);
    }
    return group;
}

std::vector<SPoint> BoxCorners(const SPoint& lo, const SPoint& hi) {
    std::vector<SPoint> p;
    for (int i = 0; i < 8; ++i) p.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    return p;
}

void SelectGroups(CZelkDoc& doc, const std::vector<CGroup*>& groups) {
    doc.SelectNone();
    for (CGroup* g : groups) g->SelectAll(true);
    doc.RebuildSelection();
    doc.CalculateNormals();
    doc.SaveState("Model");
}

class IntersectNearCopyTest : public DocTest {
protected:
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const auto& m : host->messages) texts.push_back(m.text);
        return texts;
    }
    EOutcome Run(const std::vector<std::string>& allowed = {kThin, kTooClose, kCrossesItself}) {
        return IntersectAndCheck(doc, [this] { return Messages(); }, tempDir, allowed);
    }
};

// A sphere made with the Sphere tool and a second one by the same gesture,
// turned by 1e-5 rad and shifted by 2e-5, both selected as saved.
TEST_F(IntersectNearCopyTest, NearCopyOfASphereIsCutClosedOrRefused) {
    ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/intersect-near-sphere-copy.zlm"));
    ASSERT_EQ(doc.workingState->groups.GetSize(), 2);
    Run();
}

// Boxes whose corners and a copy turned by 1e-9, and a box leaning 1e-7 rad
// out of another's top face, sharing it: each is cut closed, or refused, or
// left as it was where in floats it only rests on the face.
TEST_F(IntersectNearCopyTest, BoxesAFloatStepApartAreCutClosedOrRefused) {
    const struct {
        const char* name;
        double angle;
        SPoint lo, hi, pivot, axis;
        EOutcome must;  // Refused: cut or refused
    } cases[] = {
        {"box copy turned 1e-9", 1e-9, {0, 0, 0}, {2, 2, 2}, {0.7, 0.9, 1.1}, {0.3, 1, 0.2}, EOutcome::Refused},
        {"box copy turned 1e-7", 1e-7, {0, 0, 0}, {2, 2, 2}, {0.7, 0.9, 1.1}, {0.3, 1, 0.2}, EOutcome::Refused},
        // Standing on A's top face, turned about a line in that face. Turned
        // by 1e-7, every corner of its bottom rounds to the top face's float:
        // it only rests on A, and is left as it was.
        {"box leaning 1e-7 out of the top face", 1e-7, {0.5, 0.5, 2}, {1.5, 1.4, 3}, {1.1, 1, 2}, {0.3, 1, 0},
         EOutcome::Untouched},
        {"box leaning 1e-6 out of the top face", 1e-6, {0.5, 0.5, 2}, {1.5, 1.4, 3}, {1.1, 1, 2}, {0.3, 1, 0},
         EOutcome::Cut},
        // The whole top face shared, turned about a line across it.
        {"box on the whole top face leaning 1e-7", 1e-7, {0, 0, 2}, {2, 2, 3}, {1, 1, 2}, {0, 1, 0}, EOutcome::Cut},
        {"box on the whole top face leaning 1e-7 askew", 1e-7, {0, 0, 2}, {2, 2, 3}, {0.7, 1.3, 2}, {0.4, 1, 0},
         EOutcome::Cut},
        {"box on part of the top face leaning 1e-7", 1e-7, {0.3, 0.2, 2}, {1.9, 1.7, 2.6}, {0.9, 0.8, 2}, {1, 0.2, 0},
         EOutcome::Cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        CGroup* a = BoxFrom(doc, "A", BoxCorners({0, 0, 0}, {2, 2, 2}));
        std::vector<SPoint> turned = BoxCorners(c.lo, c.hi);
        for (SPoint& p : turned) p = Turned(p, c.angle, c.pivot, c.axis);
        CGroup* b = BoxFrom(doc, "B", turned);
        SelectGroups(doc, {a, b});
        const EOutcome outcome = Run();
        if (c.must != EOutcome::Refused) {
            EXPECT_EQ(outcome, c.must) << (host->messages.empty() ? std::string("no message") : host->messages[0].text);
        }
    }
}

// Groups that only touch are left as they were, with no step and no message:
// a box resting on a corner on another's face, a box and its exact copy, and
// boxes sharing a whole face.
TEST_F(IntersectNearCopyTest, GroupsThatOnlyTouchAreLeftAsTheyWere) {
    // A cube turned so that one corner points straight down, that corner at (1, 1, 2).
    std::vector<SPoint> standing = BoxCorners({0, 0, 0}, {1, 1, 1});
    for (SPoint& p : standing) {
        p = Turned(p, std::atan(1.0), {0, 0, 0}, {1, 0, 0});
        p = Turned(p, std::atan(1 / std::sqrt(2.0)), {0, 0, 0}, {0, 1, 0});
    }
    size_t lowest = 0;
    for (size_t i = 0; i < standing.size(); ++i)
        if (standing[i].z < standing[lowest].z) lowest = i;
    const SPoint from = standing[lowest];
    for (SPoint& p : standing) p = p - from + SPoint{1, 1, 2};
    const struct {
        const char* name;
        std::vector<SPoint> b;
    } cases[] = {
        {"box resting on a corner", standing},
        {"exact copy", BoxCorners({0, 0, 0}, {2, 2, 2})},
        {"boxes sharing a whole face", BoxCorners({2, 0, 0}, {4, 2, 2})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        CGroup* a = BoxFrom(doc, "A", BoxCorners({0, 0, 0}, {2, 2, 2}));
        CGroup* b = BoxFrom(doc, "B", c.b);
        SelectGroups(doc, {a, b});
        EXPECT_EQ(Run({}), EOutcome::Untouched);
    }
}

// One group of two boxes crossing each other (a surface that crosses
// itself), cut by a box through the line where they cross, and a tube whose
// caps reach through its inner wall, cut by a box: refused with the message
// that says so, nothing changed (or cut closed).
TEST_F(IntersectNearCopyTest, AGroupThatCrossesItselfIsRefusedWithItsOwnMessage) {
    const struct {
        const char* name;
        std::function<CGroup*(CZelkDoc&)> build;
        SPoint lo, hi;  // the cutting box
    } cases[] = {
        {"two crossing boxes in one group",
         [](CZelkDoc& d) {
             CGroup* g = BoxFrom(d, "A", BoxCorners({0, 0, 0}, {2, 2, 2}));
             CGroup* other = BoxFrom(d, "A2", BoxCorners({1, 0.6, 0.7}, {3, 1.5, 2.6}));
             while (!other->triangles.IsEmpty()) {
                 CTriangle* t = other->triangles[0];
                 other->RemoveTriangle(t);
                 g->AddTriangle(t);
             }
             d.DeleteEmptyGroups();
             return g;
         },
         {1.5, 0.9, 1.4}, {2.5, 1.3, 3.1}},
        {"tube whose caps cross its inner wall",
         [](CZelkDoc& d) {
             // Outer wall of 5 sides (radius 3), inner wall of 18 (radius 2),
             // from z 0 to 1; each cap fans from the outer ring's corners to
             // the inner ring, tilted so that it passes through the inner wall.
             CGroup* g = d.GetGroup(d.CreateGroup("A"));
             g->material = d.GetMaterial(0);
             const double pi = 3.14159265358979323846;
             std::vector<CVertex*> outer[2], inner[2];
             for (int level = 0; level < 2; ++level) {
                 for (int i = 0; i < 5; ++i)
                     outer[level].push_back(AddVertexAt(d, static_cast<float>(3 * std::cos(2 * pi * i / 5)),
                                                        static_cast<float>(3 * std::sin(2 * pi * i / 5)),
                                                        static_cast<float>(level)));
                 for (int i = 0; i < 18; ++i)
                     inner[level].push_back(AddVertexAt(d, static_cast<float>(2 * std::cos(2 * pi * i / 18)),
                                                        static_cast<float>(2 * std::sin(2 * pi * i / 18)),
                                                        static_cast<float>(level == 0 ? 0.6 : 0.4)));
             }
             for (int i = 0; i < 5; ++i) {
                 const int n = (i + 1) % 5;
                 AddTriangle(g, outer[0][i], outer[0][n], outer[1][n]);
                 AddTriangle(g, outer[0][i], outer[1][n], outer[1][i]);
             }
             for (int i = 0; i < 18; ++i) {
                 const int n = (i + 1) % 18;
                 AddTriangle(g, inner[0][i], inner[1][i], inner[1][n]);
                 AddTriangle(g, inner[0][i], inner[1][n], inner[0][n]);
             }
             // Caps: bottom (level 0) facing down, top facing up, each a walk
             // round both rings; the inner ring lies past the other cap's level.
             for (int level = 0; level < 2; ++level) {
                 int o = 0, k = 0;
                 while (o < 5 || k < 18) {
                     const bool outerNext = k >= 18 || (o < 5 && (o + 1) * 18 <= (k + 1) * 5);
                     CVertex* a = outer[level][static_cast<size_t>(o % 5)];
                     CVertex* b = inner[level][static_cast<size_t>(k % 18)];
                     CVertex* c = outerNext ? outer[level][static_cast<size_t>((o + 1) % 5)]
                                            : inner[level][static_cast<size_t>((k + 1) % 18)];
                     if (level == 1) AddTriangle(g, a, c, b);
                     else AddTriangle(g, a, b, c);
                     (outerNext ? o : k)++;
                 }
             }
             return g;
         },
         {1.2, -0.4, -1}, {2.6, 0.5, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        CGroup* a = c.build(doc);
        CGroup* b = BoxFrom(doc, "B", BoxCorners(c.lo, c.hi));
        SelectGroups(doc, {a, b});
        const EOutcome outcome = Run({kCrossesItself});
        EXPECT_NE(outcome, EOutcome::Untouched);
    }
}

// After the cut, every face and corner normal is the one that saving and
// opening the file again computes.
TEST_F(IntersectNearCopyTest, NormalsAfterIntersectAreThoseOfASaveAndReopen) {
    ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/intersect-near-sphere-copy.zlm"));
    // Turned further apart, so that they cross plainly.
    CGroup* b = doc.workingState->groups[1];
    std::vector<CVertex*> moved;
    for (CTriangle* t : b->triangles)
        for (CVertex* v : t->vertices)
            if (v->tag == 0) {
                v->tag = 1;
                moved.push_back(v);
            }
    for (CVertex* v : moved) {
        v->tag = 0;
        const SPoint p = Turned({v->x, v->y, v->z}, 0.3, {0.1, 0.2, 0.3}, {0.2, 0.4, 1});
        v->SetPosition(CVector3(static_cast<float>(p.x + 0.35), static_cast<float>(p.y), static_cast<float>(p.z)));
    }
    doc.CalculateNormals();
    doc.SaveState("Turned");
    ASSERT_EQ(Run(), EOutcome::Cut);
    ASSERT_TRUE(doc.OnSaveDocument(TempPath("cut.zlm")));
    CZelkDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(TempPath("cut.zlm")));
    reopened.CalculateNormals();
    ASSERT_EQ(reopened.workingState->groups.GetSize(), doc.workingState->groups.GetSize());
    int differing = 0, compared = 0;
    for (int g = 0; g < doc.workingState->groups.GetSize(); ++g) {
        const CGroup* mine = doc.workingState->groups[g];
        const CGroup* theirs = reopened.workingState->groups[g];
        ASSERT_EQ(mine->triangles.GetSize(), theirs->triangles.GetSize());
        for (int i = 0; i < mine->triangles.GetSize(); ++i) {
            const CTriangle* s = mine->triangles[i];
            const CTriangle* t = theirs->triangles[i];
            ++compared;
            bool same = s->faceNormal.x == t->faceNormal.x && s->faceNormal.y == t->faceNormal.y &&
                        s->faceNormal.z == t->faceNormal.z;
            for (int k = 0; k < 3; ++k)
                same = same && s->cornerNormals[k].x == t->cornerNormals[k].x && s->cornerNormals[k].y == t->cornerNormals[k].y &&
                       s->cornerNormals[k].z == t->cornerNormals[k].z;
            differing += !same;
        }
    }
    EXPECT_GT(compared, 0);
    EXPECT_EQ(differing, 0) << "triangles whose normals differ from a reopen's";
}

// Shapes made by the shape tools (box, cylinder, sphere, geosphere, torus,
// tube) with random sizes and side counts, turned at random; each is cut
// with another shape and with a copy of itself turned by 1e-3 to 1e-9 rad
// and shifted by as little. Every result is left as it was, refused with its
// message, or cut closed.
TEST(IntersectToolShapes, RandomShapesAndNearCopiesAreCutClosedOrRefused) {
    std::mt19937 random(81);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    constexpr SViewPoint kMiddle{200, 150};
    auto at = [&](int dx, int dy) { return SViewPoint{kMiddle.x + dx, kMiddle.y + dy}; };
    // Makes one shape of the kind with the driver's current tool settings;
    // returns its group.
    struct SShape {
        int kind;
        int a, b, c;       // pixel sizes of the gesture
        int n1, n2, n3;    // side counts
    };
    auto makeShape = [&](CToolDriver& d, const SShape& s) -> CGroup* {
        const int groupsBefore = d.doc.workingState->groups.GetSize();
        switch (s.kind) {
            case 0: {
                CToolBox tool;
                tool.WidthStacks = s.n1, tool.HeightStacks = s.n2, tool.LengthStacks = s.n3;
                tool.Dialog().WriteControls();
                d.Use(tool, TOOL_BOX);
                d.DragAt(kMiddle, at(s.a, -s.b), 4);
                d.MoveAt(at(s.a + s.c, -s.b));
                d.ClickAt(at(s.a + s.c, -s.b));
                d.toolSwitch.ClearCurrentTool();
                break;
            }
            case 1: {
                CToolCylinder tool;
                tool.Sides = s.n1, tool.Stacks = s.n2;
                tool.Dialog().WriteControls();
                d.Use(tool, TOOL_CYLINDER);
                d.DragAt(kMiddle, at(s.a, 0));
                d.MoveAt(at(s.a + s.b / 2, 0));
                d.ClickAt(at(s.a + s.b, 0));
                d.toolSwitch.ClearCurrentTool();
                break;
            }
            case 2:
            case 3: {
                CToolSphere tool;
                tool.Dialog().Click(s.kind == 3 ? CToolSphere::ID_TYPE_GEOSPHERE : CToolSphere::ID_TYPE_SPHERE);
                tool.Sides = s.n1, tool.Stacks = s.n2, tool.Iterations = s.n3 % 3;
                tool.Dialog().WriteControls();
                d.Use(tool, TOOL_SPHERE);
                d.DragAt(kMiddle, at(s.a, 0));
                d.toolSwitch.ClearCurrentTool();
                break;
            }
            case 4: {
                CToolTorus tool;
                tool.Sides = s.n1, tool.Segments = s.n2 + 4;
                tool.Dialog().WriteControls();
                d.Use(tool, TOOL_TORUS);
                d.DragAt(kMiddle, at(s.a + 10, 0));
                d.MoveAt(at(s.a + 10 + s.c / 3 + 2, 0));
                d.ClickAt(at(s.a + 10 + s.c / 3 + 2, 0));
                d.toolSwitch.ClearCurrentTool();
                break;
            }
            default: {
                CToolTube tool;
                tool.OutSides = s.n1, tool.InSides = s.n2 + 3;
                tool.Dialog().WriteControls();
                d.Use(tool, TOOL_TUBE);
                d.DragAt(kMiddle, at(s.a + 10, 0));
                d.MoveAt(at(s.a + 10 - s.c / 4 - 2, 0));
                d.ClickAt(at(s.a + 10 - s.c / 4 - 2, 0));
                d.MoveAt(at(s.a + 10 - s.c / 4 - 2 + s.b, 0));
                d.ClickAt(at(s.a + 10 - s.c / 4 - 2 + s.b, 0));
                d.toolSwitch.ClearCurrentTool();
                break;
            }
        }
        auto& groups = d.doc.workingState->groups;
        return groups.GetSize() > groupsBefore ? groups[groups.GetSize() - 1] : nullptr;
    };
    // Turns the group's vertices about an axis through pivot, then shifts them.
    auto move = [](CGroup* g, double angle, const SPoint& pivot, const SPoint& axis, const SPoint& shift) {
        std::vector<CVertex*> vertices;
        for (CTriangle* t : g->triangles)
            for (CVertex* v : t->vertices)
                if (v->tag == 0) {
                    v->tag = 1;
                    vertices.push_back(v);
                }
        for (CVertex* v : vertices) {
            v->tag = 0;
            const SPoint p = Turned({v->x, v->y, v->z}, angle, pivot, axis) + shift;
            v->SetPosition(CVector3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)));
        }
    };
    int cut = 0, cases = 0;
    for (int round = 0; round < 60; ++round) {
        const bool nearCopy = round % 2 == 1;
        CToolDriver d;
        g_settings.SetInt(HIDE_CURSOR, 0);
        g_settings.SetInt(AUTO_RESTORE, 0);
        const SShape first{integer(0, 5), integer(15, 40), integer(15, 40), integer(15, 40),
                           integer(3, 24),  integer(2, 14),  integer(1, 3)};
        // Every fourth shape a sphere of 16 sides and 8 stacks, as the tool offers.
        SShape shape = first;
        if (round % 4 == 3) shape = {2, integer(15, 40), 20, 20, 16, 8, 1};
        SShape second = shape;
        if (!nearCopy)
            second = {integer(0, 5), integer(15, 40), integer(15, 40), integer(15, 40),
                      integer(3, 12),  integer(2, 9),   integer(1, 3)};
        CGroup* a = makeShape(d, shape);
        CGroup* b = makeShape(d, second);
        ASSERT_TRUE(a != nullptr && b != nullptr) << "kinds " << shape.kind << ", " << second.kind;
        const SPoint axis{uniform(-1, 1), uniform(-1, 1), uniform(0.2, 1)};
        const SPoint pivot{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        // A near copy stays where the tool made it (on the tool's grid) every other time.
        const double turn = nearCopy && round % 4 == 1 ? 0.0 : uniform(0, 3);
        move(a, turn, pivot, axis, {0, 0, 0});
        if (nearCopy) {
            move(b, turn, pivot, axis, {0, 0, 0});
            const double tiny = std::pow(10.0, -integer(3, 9));
            move(b, tiny, {uniform(-0.5, 0.5), uniform(-0.5, 0.5), uniform(-0.5, 0.5)},
                 {uniform(-1, 1), uniform(-1, 1), uniform(0.2, 1)}, SPoint{uniform(-1, 1), uniform(-1, 1), 1} * tiny);
        } else {
            move(b, uniform(0, 3), {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)},
                 {uniform(-1, 1), uniform(-1, 1), uniform(0.2, 1)},
                 {uniform(-0.8, 0.8), uniform(-0.8, 0.8), uniform(-0.8, 0.8)});
        }
        SCOPED_TRACE("round " + std::to_string(round) + ": kinds " + std::to_string(shape.kind) + " and " +
                     std::to_string(second.kind) + (nearCopy ? ", near copy" : ""));
        SelectGroups(d.doc, {a, b});
        char folder[] = "/tmp/zelk-intersect-shapes-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        // A near copy's crossings lie closer than the floats keep apart where
        // it is refused; no shape here is thin. Shapes placed at random
        // cross far apart.
        const std::vector<std::string> allowed =
            nearCopy ? std::vector<std::string>{kTooClose, kCrossesItself} : std::vector<std::string>{kCrossesItself};
        const EOutcome outcome = IntersectAndCheck(d.doc, [&] { return d.host.MessageTexts(); }, folder, allowed);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        cut += outcome == EOutcome::Cut;
        ++cases;
    }
    EXPECT_EQ(cases, 60);
    EXPECT_GT(cut, 0);
}

}  // namespace
