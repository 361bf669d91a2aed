// Edit > Intersect on a result cut again (the slivers a float step wide that
// rounding a first cut leaves on its faces are no thin parts of the model)
// and on one group of nested shells facing either way (inside is where the
// group's winding number is above zero, also where a shell faces inward):
// each is cut with closed inside and outside sets, in one undo step.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "../document/DocFixtures.h"
#include "IntersectTestKit.h"
#include "document/ZelkDoc.h"
#include "intersect/IntersectOutput.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"

namespace {

using doctest::AddTriangle;
using doctest::AddVertexAt;
using intersect_test::SPoint;
using intersect_test::UnpairedEdges;

enum class EOutcome { Untouched, Refused, Cut };
std::ostream& operator<<(std::ostream& out, EOutcome o) {
    return out << (o == EOutcome::Cut ? "cut" : o == EOutcome::Refused ? "refused" : "left as it was");
}

struct SResult {
    EOutcome outcome = EOutcome::Untouched;
    std::string message;
    int insideUnpaired = 0, outsideUnpaired = 0;
    size_t inside = 0;
};

// A closed mesh of the points and triangles in a new group, facing outward
// (or, with inward, every triangle turned over).
CGroup* AddMesh(CZelkDoc& doc, const std::string& name, const std::vector<SPoint>& points,
                std::vector<std::array<int, 3>> faces, bool inward = false) {
    double volume = 0;
    for (const auto& f : faces)
        volume += points[static_cast<size_t>(f[0])].Dot(
            points[static_cast<size_t>(f[1])].Cross(points[static_cast<size_t>(f[2])]));
    if ((volume < 0) != inward)
        for (auto& f : faces) std::swap(f[1], f[2]);
    CGroup* group = doc.GetGroup(doc.CreateGroup(name));
    group->material = doc.GetMaterial(0);
    std::vector<CVertex*> v;
    for (const SPoint& p : points)
        v.push_back(AddVertexAt(doc, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)));
    for (const auto& f : faces)
        AddTriangle(group, v[static_cast<size_t>(f[0])], v[static_cast<size_t>(f[1])], v[static_cast<size_t>(f[2])]);
    return group;
}

CGroup* AddBox(CZelkDoc& doc, const std::string& name, const SPoint& lo, const SPoint& hi, bool inward = false) {
    std::vector<SPoint> p;
    for (int i = 0; i < 8; ++i) p.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    return AddMesh(doc, name, p,
                   {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                    {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}},
                   inward);
}

// A prism along y from y0 to y1 over the triangle (x, z) of section.
CGroup* AddPrism(CZelkDoc& doc, const std::string& name, const std::array<std::array<double, 2>, 3>& section,
                 double y0, double y1) {
    std::vector<SPoint> p;
    for (double y : {y0, y1})
        for (const auto& s : section) p.push_back({s[0], y, s[1]});
    // Each side's quad must face out: AddMesh turns all at once, so the caps
    // and the sides are listed the same way round.
    return AddMesh(doc, name, p,
                   {{0, 2, 1}, {3, 4, 5}, {0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {2, 0, 3}, {2, 3, 5}});
}

class IntersectRecutTest : public DocTest {
protected:
    void Select(const std::vector<CGroup*>& groups) {
        doc.SelectNone();
        for (CGroup* g : groups) g->SelectAll(true);
        doc.RebuildSelection();
        doc.CalculateNormals();
        doc.SaveState("Model");
    }

    // Runs Intersect on the selection. A cut must be one undo step with no
    // message whose inside (selected) and outside sets, of the groups that
    // took part and those the cut made, each close; any other outcome must
    // leave the file as it was. Triangles turned says are of a shell turned
    // inside out: they close as the volume they bound faces, the other way round.
    SResult Run(const std::function<bool(const CTriangle*)>& turned = nullptr) {
        SResult result;
        // Groups that take no part (leftovers of earlier cuts, open) are no
        // part of either set.
        std::set<const CGroup*> apart;
        for (const CGroup* g : doc.workingState->groups) {
            bool selected = false;
            for (const CTriangle* t : g->triangles) selected = selected || t->selected;
            if (!selected) apart.insert(g);
        }
        const intersect_test::SGroupsBefore groupsBefore = intersect_test::SelectedGroupsBefore(doc);
        const std::string before = TempPath("before.zlm"), after = TempPath("after.zlm");
        EXPECT_TRUE(doc.OnSaveDocument(before));
        const int history = doc.history.GetSize();
        const size_t messages = host->messages.size();
        EXPECT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT));
        if (host->messages.size() > messages) result.message = host->messages.back().text;
        if (doc.history.GetSize() == history) {
            result.outcome = result.message.empty() ? EOutcome::Untouched : EOutcome::Refused;
            EXPECT_TRUE(doc.OnSaveDocument(after));
            EXPECT_TRUE(doctest::ReadFileBytes(after) == doctest::ReadFileBytes(before)) << "the file changed";
            return result;
        }
        result.outcome = EOutcome::Cut;
        EXPECT_EQ(host->messages.size(), messages) << result.message;
        EXPECT_EQ(doc.history.GetSize(), history + 1);
        EXPECT_EQ(doc.history[doc.history.GetSize() - 1]->name, "Intersection");
        std::vector<const CTriangle*> inside, outside;
        for (const CGroup* g : doc.workingState->groups)
            if (apart.count(g) == 0)
                for (const CTriangle* t : g->triangles) (t->selected ? inside : outside).push_back(t);
        result.inside = inside.size();
        std::vector<CTriangle*> flipped;
        if (turned)
            for (CGroup* g : doc.workingState->groups)
                for (CTriangle* t : g->triangles)
                    if (turned(t)) flipped.push_back(t);
        for (CTriangle* t : flipped) t->FlipWinding();
        // Closed as sets, or as surfaces of the pieces that bound their
        // group's volume (walls and nested shells inside close nothing).
        result.insideUnpaired = UnpairedEdges(inside);
        result.outsideUnpaired = UnpairedEdges(outside);
        if (result.insideUnpaired != 0 || result.outsideUnpaired != 0) {
            result.insideUnpaired = intersect_test::OpenBoundingEdges(groupsBefore, inside, outside);
            result.outsideUnpaired = intersect_test::OpenBoundingEdges(groupsBefore, outside, inside);
        }
        for (CTriangle* t : flipped) t->FlipWinding();
        return result;
    }

    // Expects a cut whose inside and outside sets close.
    void ExpectCutClosed(const SResult& r) {
        EXPECT_EQ(r.outcome, EOutcome::Cut) << r.message;
        EXPECT_EQ(r.insideUnpaired, 0) << "inside set open";
        EXPECT_EQ(r.outsideUnpaired, 0) << "outside set open";
        EXPECT_GT(r.inside, 0u);
    }

    // The triangles now selected (the inside of the last cut), or all the
    // others, regrouped into one new group, which is returned.
    CGroup* Regroup(bool insideOnes) {
        std::vector<CTriangle*> chosen;
        for (CGroup* g : doc.workingState->groups)
            for (CTriangle* t : g->triangles)
                if (t->selected == insideOnes) chosen.push_back(t);
        doc.SelectNone();
        for (CTriangle* t : chosen) t->SetSelected(true, true);
        doc.RebuildSelection();
        const int groups = doc.workingState->groups.GetSize();
        EXPECT_TRUE(doc.OnCommand(ID_EDIT_REGROUP));
        EXPECT_GT(doc.workingState->groups.GetSize(), 0);
        (void)groups;
        for (CGroup* g : doc.workingState->groups)
            if (g->triangles.GetSize() > 0 && g->triangles[0] == chosen.front()) return g;
        return nullptr;
    }
};

// The shared models, as saved with the selection Intersect needs.
TEST_F(IntersectRecutTest, SharedModelsAreCutClosed) {
    for (const char* name : {"recut-small", "nested-reversed"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/intersect-outcomes-" + name + ".zlm"));
        host->messages.clear();
        ExpectCutClosed(Run());
    }
}

// The shared result cut again, every corner scaled by 10, 100 and 10,000 (a
// model 0.1, 1 and 100 units across, whose floats round the slivers anew).
TEST_F(IntersectRecutTest, SharedResultCutAgainIsCutClosedAtOtherSizes) {
    for (const float factor : {10.0f, 100.0f, 10000.0f}) {
        SCOPED_TRACE("scaled by " + std::to_string(factor));
        ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/intersect-outcomes-recut-small.zlm"));
        host->messages.clear();
        for (CVertex* v : doc.workingState->vertices) v->SetPosition(v->GetPosition() * factor);
        doc.CalculateNormals();
        doc.SaveState("Scaled");
        ExpectCutClosed(Run());
    }
}

// A box cut by a wedge whose slanted face runs through two of the box's
// edges (in thirds, which floats do not hold: the cut runs a float step
// beside them and leaves slivers that wide); the result (the part inside, or
// the whole outside) regrouped and cut by a bar, then that result regrouped
// and cut by a second bar: at sizes from 0.01 to 100, every cut closes.
TEST_F(IntersectRecutTest, ResultsCutAgainAreCutClosedAtAnySize) {
    for (const double size : {0.01, 0.1, 1.0, 100.0})
        for (const bool wedgeBelow : {false, true})
            for (const bool keepInside : {true, false}) {
                SCOPED_TRACE("size " + std::to_string(size) + (wedgeBelow ? ", wedge below" : ", wedge above") +
                             (keepInside ? ", the inside cut again" : ", the outside cut again"));
                ASSERT_TRUE(doc.OnNewDocument());
                host->messages.clear();
                const double u = size * 0.390625;
                CGroup* box = AddBox(doc, "A", {-u / 3, 0, -u}, {u, u, -u / 3});
                const std::array<double, 2> corner = wedgeBelow ? std::array<double, 2>{5 * u / 3, -4 * u / 3}
                                                                : std::array<double, 2>{-u, 0};
                CGroup* wedge = AddPrism(doc, "B", {{{-u, -4 * u / 3}, {5 * u / 3, 0}, corner}}, -u / 3, u);
                Select({box, wedge});
                const SResult first = Run();
                ASSERT_EQ(first.outcome, EOutcome::Cut) << first.message;
                CGroup* result = Regroup(keepInside);
                ASSERT_NE(result, nullptr);
                CGroup* bar = AddBox(doc, "C", {u / 15, -u / 4, -0.8 * u}, {0.733 * u, 1.25 * u, -0.4333 * u});
                Select({result, bar});
                {
                    SCOPED_TRACE("cut again");
                    ExpectCutClosed(Run());
                }
                CGroup* again = Regroup(keepInside);
                ASSERT_NE(again, nullptr);
                CGroup* across = AddBox(doc, "D", {-0.61 * u, 0.3 * u, -0.7 * u}, {1.37 * u, 0.71 * u, -0.55 * u});
                Select({again, across});
                {
                    SCOPED_TRACE("cut a third time");
                    ExpectCutClosed(Run());
                }
            }
}

// The thin-part refusal near its edge: slabs and a fin thinner than the
// thin-part size (about 1/100,000 of the model's size), straight or turned,
// are refused as too thin; a slab above it is cut; a box whose top face holds
// a strip of slivers one float step wide along its edge (as rounding a cut
// leaves them) is cut, whether the cut crosses the strip or only its
// neighbour.
TEST_F(IntersectRecutTest, ThinPartsAreRefusedAndSliversAreCut) {
    const std::string thin = intersect_test::kThin;
    struct SCase {
        const char* name;
        std::function<std::vector<CGroup*>(CZelkDoc&)> build;
        bool refusedAsThin;
    };
    auto slab = [](double thickness, double angle) {
        return [=](CZelkDoc& d) {
            CGroup* a = AddBox(d, "A", {0, 0, 0}, {2, 2, 2});
            // The slab's corners turned about the axis (1, 2, 0.5) through (1, 1, 1).
            const SPoint k = SPoint{1, 2, 0.5} * (1 / SPoint{1, 2, 0.5}.Length()), pivot{1, 1, 1};
            std::vector<SPoint> p;
            for (int i = 0; i < 8; ++i) {
                const SPoint q{(i & 1) ? 2.5 : -0.5, (i & 2) ? 2.5 : -0.5, (i & 4) ? 0.9 + thickness : 0.9};
                const SPoint v = q - pivot;
                p.push_back(pivot + v * std::cos(angle) + k.Cross(v) * std::sin(angle) +
                            k * (k.Dot(v) * (1 - std::cos(angle))));
            }
            CGroup* b = AddMesh(d, "B", p,
                                {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                 {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}});
            return std::vector<CGroup*>{a, b};
        };
    };
    // A box 0.5 to 2.5 whose top face has a column of corners a float step
    // inside its edge at x = 0.5; the faces along that edge hold it too.
    auto slivered = [](const SPoint& barLo, const SPoint& barHi) {
        return [=](CZelkDoc& d) {
            const double in = std::nextafter(0.5f, 1.0f);
            std::vector<SPoint> p;
            for (int i = 0; i < 8; ++i) p.push_back({(i & 1) ? 2.5 : 0.5, (i & 2) ? 2.5 : 0.5, (i & 4) ? 2.5 : 0.5});
            p.push_back({in, 0.5, 2.5});  // 8
            p.push_back({in, 2.5, 2.5});  // 9
            CGroup* a = AddMesh(d, "A", p,
                                {// bottom, x sides
                                 {0, 2, 3}, {0, 3, 1}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5},
                                 // top: the strip and the rest
                                 {4, 8, 9}, {4, 9, 6}, {8, 5, 7}, {8, 7, 9},
                                 // y = 0.5 and y = 2.5, each through the corner a step inside
                                 {0, 1, 5}, {0, 5, 8}, {0, 8, 4}, {2, 6, 9}, {2, 9, 7}, {2, 7, 3}});
            CGroup* b = AddBox(d, "B", barLo, barHi);
            return std::vector<CGroup*>{a, b};
        };
    };
    const SCase cases[] = {
        {"slab 1e-5 thick through a box", slab(1e-5, 0), true},
        {"slab 1e-5 thick, turned, through a box", slab(1e-5, 0.3), true},
        {"fin with a back 2e-5 thick through a box",
         [](CZelkDoc& d) {
             CGroup* a = AddBox(d, "A", {0, 0, 0}, {2, 2, 2});
             CGroup* b = AddPrism(d, "B", {{{-1, 1.1}, {2.5, 1.10001}, {-1, 1.10002}}}, -1, 3);
             return std::vector<CGroup*>{a, b};
         },
         true},
        {"slab 1e-3 thick through a box", slab(1e-3, 0.3), false},
        {"bar across a strip of slivers", slivered({0.3, 1, 1.5}, {1, 1.5, 3}), false},
        {"bar beside a strip of slivers", slivered({1, 1, 1.5}, {1.5, 1.5, 3}), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        Select(c.build(doc));
        const SResult r = Run();
        if (c.refusedAsThin) {
            EXPECT_EQ(r.outcome, EOutcome::Refused);
            EXPECT_EQ(r.message, thin);
        } else {
            ExpectCutClosed(r);
        }
    }
}

// One group of two to four nested box shells, each facing out or in, and a
// bar through all of them or ending inside one: the group's inside is
// where its winding number is above zero, every shell taken the other way
// round where the outermost faces inward (the group is turned inside out and
// encloses what it would facing outward). Where the bar passes such a place,
// the cut closes; where it passes none, nothing of either lies inside the
// other and the model is left as it was. Never refused.
TEST_F(IntersectRecutTest, NestedShellsFacingEitherWayAreCutClosed) {
    for (int shells = 2; shells <= 4; ++shells)
        for (int facing = 0; facing < (1 << shells); ++facing)
            for (int reach = 1; reach <= shells; ++reach) {
                std::string name = std::to_string(shells) + " shells facing";
                for (int i = 0; i < shells; ++i) name += (facing >> i & 1) != 0 ? " in" : " out";
                name += reach == shells ? ", bar through all" : ", bar ending inside shell " + std::to_string(reach - 1);
                SCOPED_TRACE(name);
                ASSERT_TRUE(doc.OnNewDocument());
                host->messages.clear();
                // The shells one group: each made as a group, then moved into the first.
                std::vector<CGroup*> made;
                for (int i = 0; i < shells; ++i)
                    made.push_back(AddBox(doc, "shell " + std::to_string(i), {0.1 * i, 0.1 * i, 0.1 * i},
                                          {1 - 0.1 * i, 1 - 0.1 * i, 1 - 0.1 * i}, (facing >> i & 1) != 0));
                for (size_t i = 1; i < made.size(); ++i)
                    while (made[i]->triangles.GetSize() > 0) {
                        CTriangle* t = made[i]->triangles[0];
                        made[i]->RemoveTriangle(t);
                        made[0]->AddTriangle(t);
                    }
                for (size_t i = 1; i < made.size(); ++i) doc.RemoveGroup(made[i]);
                const double end = reach == shells ? 1.2 : 0.1 * (reach - 1) + 0.05;
                CGroup* bar = AddBox(doc, "bar", {0.45, -0.2, 0.43}, {0.56, end, 0.54});
                Select({made[0], bar});
                // The winding number of each place the bar passes, from outside in.
                const bool turnedGroup = (facing & 1) != 0;
                int winding = 0, most = 0;
                for (int i = 0; i < reach; ++i)
                    most = std::max(most, winding += ((facing >> i & 1) != 0) != turnedGroup ? -1 : 1);
                // The shells' triangles and their pieces lie in the shells'
                // planes (a cut point within a float step of one); the bar's in none.
                auto onShell = [&](const CTriangle* t) {
                    for (int axis = 0; axis < 3; ++axis)
                        for (int i = 0; i < shells; ++i)
                            for (double plane : {0.1 * i, 1 - 0.1 * i}) {
                                bool on = true;
                                for (const CVertex* v : t->vertices)
                                    on = on && std::fabs((axis == 0 ? v->x : axis == 1 ? v->y : v->z) - plane) < 1e-6;
                                if (on) return true;
                            }
                    return false;
                };
                const SResult r = turnedGroup ? Run(onShell) : Run();
                if (most > 0) {
                    ExpectCutClosed(r);
                } else {
                    EXPECT_EQ(r.outcome, EOutcome::Untouched) << r.message;
                }
            }
}

}  // namespace
