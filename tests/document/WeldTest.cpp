// Weld Vertices, Weld By Distance, Snap Vertices Together and Unweld
// Vertices, and the remembered weld distance.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "MeshEditFixtures.h"
#include "document/WeldDistance.h"
#include "resources/CommandIds.h"

using namespace doctest;
using namespace meshtest;

namespace {

class WeldTest : public DocTest {
protected:
    // Loose vertices at the given x positions (y = z = 0), all selected.
    std::vector<CVertex*> SelectedPointsAt(const std::vector<float>& xs) {
        std::vector<CVertex*> points;
        for (float x : xs) points.push_back(AddVertexAt(doc, x, 0, 0));
        SelectOnly(doc, points);
        return points;
    }

    std::vector<CVector3> Positions() const {
        std::vector<CVector3> result;
        for (const CVertex* v : doc.workingState->vertices) result.push_back(v->GetPosition());
        return result;
    }
};

// --- Weld Vertices ------------------------------------------------------------------

TEST_F(WeldTest, WeldMergesOnlyExactlyEqualSelectedPositions) {
    struct SCase {
        const char* name;
        float second;     // x of the second selected vertex; the first is at 0
        int remaining;    // vertices left after the weld
    } cases[] = {
        {"a millionth apart", 1e-6f, 2},
        {"exactly equal", 0.0f, 1},
        {"minus zero equals zero", -0.0f, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        SelectedPointsAt({0.0f, c.second});
        ASSERT_TRUE(doc.OnCommand(ID_EDIT_WELD));
        EXPECT_EQ(doc.workingState->vertices.GetSize(), c.remaining);
        EXPECT_EQ(LastLabel(doc), "Weld Vertices");
    }
}

TEST_F(WeldTest, WeldKeepsTheFirstVertexAndMovesTheTrianglesOntoIt) {
    // Two squares side by side, each with its own vertices: the shared side
    // is doubled. The right square's copies come later in the list.
    CGroup* left = AddSquare(doc, "L");
    CGroup* right = AddSquare(doc, "R", 1, 0);
    CVertex* leftBottom = VertexAt(doc, 1);  // (1, 0)
    CVertex* leftTop = VertexAt(doc, 2);     // (1, 1)
    leftBottom->boneIndex = 3;
    VertexAt(doc, 4)->boneIndex = 7;         // the right square's (1, 0)
    // An unselected vertex at a shared position stays apart.
    CVertex* bystander = AddVertexAt(doc, 1, 1, 0);
    doc.SelectAll();
    bystander->selected = false;
    doc.RebuildSelection();

    doc.OnEditWeld();

    EXPECT_EQ(doc.workingState->vertices.GetSize(), 7);
    EXPECT_EQ(VertexAt(doc, 1), leftBottom);
    EXPECT_EQ(leftBottom->boneIndex, 3);
    EXPECT_EQ(right->GetTriangle(0)->vertices[0], leftBottom);
    EXPECT_TRUE(right->GetTriangle(1)->HasVertex(leftTop));
    EXPECT_EQ(leftTop->triangles.GetSize(), 3);
    EXPECT_EQ(leftBottom->triangles.GetSize(), 3);
    EXPECT_EQ(left->triangles.GetSize() + right->triangles.GetSize(), 4);
    EXPECT_TRUE(doc.workingState->vertices.Contains(bystander));
    EXPECT_EQ(SelectedList(doc), VisibleSelectedVertices(doc));
}

TEST_F(WeldTest, MarkedWeldRunsAmongMarkedVerticesAndClearsTheirMarks) {
    CVertex* a = AddVertexAt(doc, 2, 2, 2);
    CVertex* b = AddVertexAt(doc, 2, 2, 2);
    CVertex* c = AddVertexAt(doc, 2, 2, 2);
    a->selected = true;  // selection does not count in marked mode
    doc.RebuildSelection();
    b->tag = 1;
    c->tag = 1;

    doc.WeldCoincidentVertices(true);

    EXPECT_EQ(doc.workingState->vertices.Items(), (std::vector<CVertex*>{a, b}));
    EXPECT_EQ(b->tag, 0);
}

// Random clouds over a few positions (minus zero and NaN among them), some
// vertices unselected, triangles over random corners: each triangle ends at
// the first selected vertex in list order at its corner's exact position,
// and the list keeps exactly those first vertices and the others in order.
TEST_F(WeldTest, WeldMatchesFirstInListOfEachExactPosition) {
    std::mt19937 random(11);
    const float values[] = {0.0f, -0.0f, 1.0f, 2.5f, std::nanf("")};
    std::uniform_int_distribution<int> value(0, 4), coin(0, 3);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(doc.OnNewDocument());
        const int count = 40 + 50 * round;
        std::vector<CVertex*> points;
        for (int i = 0; i < count; ++i)
            points.push_back(AddVertexAt(doc, values[value(random)], values[value(random) % 3], values[value(random) % 2]));
        CGroup* group = doc.GetGroup(doc.CreateGroup("Cloud"));
        std::uniform_int_distribution<int> any(0, count - 1);
        for (int t = 0; t < count; ++t) AddTriangle(group, points[any(random)], points[any(random)], points[any(random)]);
        doc.SelectNone();
        for (CVertex* v : points) v->selected = coin(random) != 0;
        doc.RebuildSelection();

        // The expected survivor of each vertex, found pairwise.
        auto same = [](const CVertex* a, const CVertex* b) {
            return !std::isnan(a->x) && !std::isnan(b->x) && a->x == b->x && a->y == b->y && a->z == b->z;
        };
        std::vector<CVertex*> survivor(points);
        std::vector<CVertex*> expectedList;
        for (int i = 0; i < count; ++i) {
            if (points[i]->selected)
                for (int j = 0; j < i; ++j)
                    if (points[j]->selected && same(points[j], points[i])) {
                        survivor[i] = points[j];
                        break;
                    }
            if (survivor[i] == points[i]) expectedList.push_back(points[i]);
        }
        std::vector<std::array<CVertex*, 3>> expectedCorners;
        for (const CTriangle* t : group->triangles) {
            std::array<CVertex*, 3> corners{};
            for (int k = 0; k < 3; ++k)
                corners[k] = survivor[std::find(points.begin(), points.end(), t->vertices[k]) - points.begin()];
            expectedCorners.push_back(corners);
        }

        doc.WeldCoincidentVertices(false);

        EXPECT_EQ(doc.workingState->vertices.Items(), expectedList);
        for (int t = 0; t < group->triangles.GetSize(); ++t)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(group->triangles[t]->vertices[k], expectedCorners[t][k]) << t;
    }
}

TEST_F(WeldTest, CommandsDoNothingWithoutASelectedVertex) {
    CGroup* square = AddSquare(doc, "S");
    square->GetTriangle(0)->selected = true;  // a triangle alone is no vertex selection
    const int steps = doc.history.GetSize();
    for (int command : {ID_EDIT_WELD, ID_EDIT_UNWELD, ID_EDIT_SNAP_TOGETHER}) ASSERT_TRUE(doc.OnCommand(command));
    doc.WeldByDistance(5.0f);
    EXPECT_EQ(doc.history.GetSize(), steps);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 4);
    EXPECT_TRUE(host->messages.empty());
}

// --- Weld By Distance -----------------------------------------------------------------

TEST_F(WeldTest, WeldByDistanceCases) {
    struct SCase {
        const char* name;
        std::vector<float> xs;  // selected points on the x axis, in list order
        float distance;
        std::vector<float> result;  // x of the vertices left, in list order
    } cases[] = {
        {"gap below the distance: midpoint", {0.0f, 1e-6f}, 1e-5f, {(0.0f + 1e-6f) / 2.0f}},
        {"exactly at the distance stays", {0.0f, 1.0f}, 1.0f, {0.0f, 1.0f}},
        {"distance 0 welds only duplicates", {0.0f, 0.0f, 1e-6f}, 0.0f, {0.0f, 1e-6f}},
        {"negative distance likewise", {3.0f, 3.0f, 3.5f}, -1.0f, {3.0f, 3.5f}},
        {"chain 0, 0.6, 1.2 ends at 0.6", {0.0f, 0.6f, 1.2f}, 1.0f, {0.6f}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        SelectedPointsAt(c.xs);
        doc.WeldByDistance(c.distance);
        std::vector<float> xs;
        for (const CVector3& p : Positions()) xs.push_back(p.x);
        ASSERT_EQ(xs.size(), c.result.size());
        for (size_t i = 0; i < xs.size(); ++i) EXPECT_FLOAT_EQ(xs[i], c.result[i]);
        EXPECT_EQ(LastLabel(doc), "Weld By Distance");
    }
}

// The clustering as a plain walk over every pair: each vertex in list order
// gathers the others strictly closer than the distance and all move to the
// mean summed in list order, the gathering vertex first; then exact
// duplicates merge into the first.
std::vector<CVector3> ReferenceWeldByDistance(std::vector<CVector3> points, float distance) {
    for (size_t e = 0; e < points.size(); ++e) {
        std::vector<size_t> members{e};
        CVector3 sum = points[e];
        for (size_t l = 0; l < points.size(); ++l) {
            if (l == e) continue;
            const float dx = points[l].x - points[e].x;
            const float dy = points[l].y - points[e].y;
            const float dz = points[l].z - points[e].z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (distance > d) {
                members.push_back(l);
                sum += points[l];
            }
        }
        const CVector3 mean = sum / static_cast<float>(members.size());
        if (members.size() > 1)
            for (size_t m : members) points[m] = mean;
    }
    std::vector<CVector3> survivors;
    for (const CVector3& p : points)
        if (std::find(survivors.begin(), survivors.end(), p) == survivors.end()) survivors.push_back(p);
    return survivors;
}

// Welds loose selected vertices at points (in that list order) by distance
// and checks the vertices left against the pairwise walk (NaN matching
// NaN); returns the walk's result.
std::vector<CVector3> WeldAndCompareWithThePairwiseWalk(CZelkDoc& doc, const std::vector<CVector3>& points,
                                                        float distance) {
    std::vector<CVertex*> vertices;
    for (const CVector3& p : points) vertices.push_back(AddVertexAt(doc, p.x, p.y, p.z));
    SelectOnly(doc, vertices);

    doc.WeldByDistance(distance);

    const std::vector<CVector3> expected = ReferenceWeldByDistance(points, distance);
    EXPECT_LT(expected.size(), points.size());  // the cloud really does weld
    const CVertexArray& left = doc.workingState->vertices;
    EXPECT_EQ(static_cast<size_t>(left.GetSize()), expected.size());
    auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (size_t i = 0; i < expected.size() && i < static_cast<size_t>(left.GetSize()); ++i) {
        const CVector3 actual = left.GetAt(static_cast<int>(i))->GetPosition();
        for (int axis = 0; axis < 3; ++axis) EXPECT_TRUE(same(actual[axis], expected[i][axis])) << i << " " << axis;
    }
    return expected;
}

TEST_F(WeldTest, WeldByDistanceMatchesThePairwiseWalkOnRandomClouds) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    for (float distance : {0.05f, 0.25f, 0.7f, 2.0f}) {
        SCOPED_TRACE(distance);
        ASSERT_TRUE(doc.OnNewDocument());
        // Loose clumps with grid-aligned and repeated points among them.
        std::vector<CVector3> points;
        for (int clump = 0; clump < 40; ++clump) {
            const CVector3 centre(coordinate(random), coordinate(random), coordinate(random));
            for (int k = 0; k < 6; ++k)
                points.push_back(centre + CVector3(jitter(random), jitter(random), jitter(random)));
            points.push_back(points.back());
            points.push_back(CVector3(std::round(centre.x), 0.0f, distance * static_cast<float>(clump % 3)));
        }
        std::shuffle(points.begin(), points.end(), random);
        EXPECT_GT(WeldAndCompareWithThePairwiseWalk(doc, points, distance).size(), 1u);
    }
}

TEST_F(WeldTest, WeldByDistanceMatchesThePairwiseWalkAtCellEdgesAndFarFromTheOrigin) {
    // Points on and beside multiples of the distance (where neighbouring
    // look-up cells meet), and clouds so far out that floats there lie a
    // whole distance apart.
    std::mt19937 random(777);
    std::uniform_int_distribution<int> step(-40, 40), nudge(-2, 2);
    for (float distance : {0.1f, 1.0f}) {
        for (float origin : {0.0f, 3.0e7f, -6.0e7f}) {
            SCOPED_TRACE(std::to_string(distance) + " at " + std::to_string(origin));
            ASSERT_TRUE(doc.OnNewDocument());
            std::vector<CVector3> points;
            for (int k = 0; k < 300; ++k) {
                CVector3 p;
                for (int axis = 0; axis < 3; ++axis) {
                    float value = origin + distance * 0.505f * static_cast<float>(step(random));
                    for (int n = nudge(random); n != 0; n += n > 0 ? -1 : 1)
                        value = std::nextafter(value, n > 0 ? 1e30f : -1e30f);
                    p[axis] = value;
                }
                points.push_back(p);
            }
            std::vector<CVertex*> vertices;
            for (const CVector3& p : points) vertices.push_back(AddVertexAt(doc, p.x, p.y, p.z));
            SelectOnly(doc, vertices);
            doc.WeldByDistance(distance);
            const std::vector<CVector3> expected = ReferenceWeldByDistance(points, distance);
            EXPECT_LT(expected.size(), points.size());
            EXPECT_EQ(Positions(), expected);
        }
    }
}

TEST_F(WeldTest, WeldByDistanceMatchesThePairwiseWalkOnEveryKindOfCloud) {
    // Clouds meant to take each way through the look-up: tight clumps whose
    // clusters chain and move members again; pairs straddling the corners of
    // a grid twice the distance wide, so that a mean lands where no vertex
    // began; spreads so wide against the distance that cell numbers no longer
    // pack into one word; infinite and NaN coordinates among ordinary ones.
    // Each has exact duplicates and points exactly the distance apart.
    enum EKind { kClumps, kCorners, kWide, kNonFinite };
    struct SCloud {
        const char* name;
        EKind kind;
        float distance;
        float spread;
    } clouds[] = {
        {"clumps", kClumps, 0.1f, 2.0f},
        {"clumps of large coordinates", kClumps, 0.5f, 2.0e6f},
        {"pairs around grid corners", kCorners, 0.1f, 3.0f},
        {"wide against the distance", kWide, 1e-4f, 50.0f},
        {"very wide against the distance", kWide, 1e-6f, 1.0e3f},
        {"non-finite coordinates", kNonFinite, 0.2f, 2.0f},
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {inf, -inf, std::nanf("")};
    std::mt19937 random(2024);
    for (const SCloud& cloud : clouds) {
        SCOPED_TRACE(cloud.name);
        ASSERT_TRUE(doc.OnNewDocument());
        const float d = cloud.distance;
        std::uniform_real_distribution<float> anywhere(-cloud.spread, cloud.spread), unit(-1.0f, 1.0f);
        std::uniform_int_distribution<int> pick(0, 2);
        auto somewhere = [&] { return CVector3(anywhere(random), anywhere(random), anywhere(random)); };
        std::vector<CVector3> points;
        for (int group = 0; group < 60; ++group) {
            const CVector3 centre = somewhere();
            switch (cloud.kind) {
            case kClumps:
            case kNonFinite:
                for (int k = 0; k < 5; ++k)
                    points.push_back(centre + CVector3(unit(random), unit(random), unit(random)) * (0.8f * d));
                break;
            case kCorners: {
                const float w = 2.02f * d;
                const CVector3 corner(std::round(centre.x / w) * w, std::round(centre.y / w) * w, centre.z);
                const float s = 0.3f * d * (pick(random) == 0 ? -1.0f : 1.0f);
                points.push_back(corner + CVector3(-s, s, 0.0f));
                points.push_back(corner + CVector3(s, -s, 0.0f));
                points.push_back(corner + CVector3(s, s, pick(random) == 0 ? 0.0f : s));
                break;
            }
            case kWide:
                points.push_back(centre);
                points.push_back(centre + CVector3(0.4f * d, 0.0f, 0.0f));
                points.push_back(somewhere());
                break;
            }
            points.push_back(points.back());                       // an exact duplicate
            points.push_back(points.back() + CVector3(0.0f, d, 0.0f));  // the distance away
            if (cloud.kind == kNonFinite) {
                CVector3 odd = points.back();
                odd[pick(random)] = specials[pick(random)];
                points.push_back(odd);
                points.push_back(odd);
            }
        }
        std::shuffle(points.begin(), points.end(), random);
        WeldAndCompareWithThePairwiseWalk(doc, points, d);
    }
}

TEST_F(WeldTest, WeldByDistanceLeavesNaNPositionsApart) {
    const float nan = std::nanf("");
    SelectedPointsAt({0.0f, nan, nan, 0.5f});
    doc.WeldByDistance(1.0f);
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 3);
    EXPECT_FLOAT_EQ(VertexAt(doc, 0)->x, 0.25f);
    EXPECT_TRUE(std::isnan(VertexAt(doc, 1)->x));
    EXPECT_TRUE(std::isnan(VertexAt(doc, 2)->x));
}

TEST_F(WeldTest, WeldDistanceIsRememberedOnlyWhenWritten) {
    EXPECT_FLOAT_EQ(ReadWeldDistance(), 1.0f);
    SelectedPointsAt({0.0f, 0.1f});
    doc.WeldByDistance(0.5f);  // the core operation leaves the profile alone
    EXPECT_FALSE(host->profile.HasKey("Settings", "WeldByDistance"));

    WriteWeldDistance(0.25f);
    EXPECT_EQ(host->profile.GetString("Settings", "WeldByDistance", ""), "0.250000");
    EXPECT_FLOAT_EQ(ReadWeldDistance(), 0.25f);
}

// --- Snap Vertices Together and Unweld ----------------------------------------------------

TEST_F(WeldTest, SnapOnATrianglesCornersDeletesItAndKeepsThreeVertices) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("T"));
    CVertex* a = AddVertexAt(doc, 0, 0, 0);
    CVertex* b = AddVertexAt(doc, 3, 0, 0);
    CVertex* c = AddVertexAt(doc, 0, 3, 3);
    AddTriangle(group, a, b, c);
    SelectOnly(doc, {a, b, c});

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_SNAP_TOGETHER));

    EXPECT_TRUE(group->triangles.IsEmpty());
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 3);
    for (CVertex* v : {a, b, c}) EXPECT_EQ(v->GetPosition(), CVector3(1, 1, 1));
    EXPECT_EQ(LastLabel(doc), "Snap Together");
}

TEST_F(WeldTest, UnweldGivesEachTriangleItsOwnCopy) {
    // A fan of four triangles around a centre vertex; two are selected.
    CGroup* fan = doc.GetGroup(doc.CreateGroup("Fan"));
    CVertex* centre = AddVertexAt(doc, 0, 0, 0);
    centre->boneIndex = 2;
    CVertex* ring[4] = {AddVertexAt(doc, 1, 0, 0), AddVertexAt(doc, 0, 1, 0), AddVertexAt(doc, -1, 0, 0),
                        AddVertexAt(doc, 0, -1, 0)};
    std::vector<CTriangle*> blades;
    for (int i = 0; i < 4; ++i) blades.push_back(AddTriangle(fan, centre, ring[i], ring[(i + 1) % 4]));
    CVertex* unused = AddVertexAt(doc, 9, 9, 9);
    SelectOnly(doc, {centre, unused});
    blades[1]->selected = true;
    blades[3]->selected = true;

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_UNWELD));

    // The centre and the unused vertex are gone; four copies were appended.
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 8);
    EXPECT_FALSE(doc.workingState->vertices.Contains(unused));
    for (int i = 0; i < 4; ++i) {
        CVertex* copy = VertexAt(doc, 4 + i);
        EXPECT_EQ(copy->GetPosition(), CVector3(0, 0, 0));
        ASSERT_EQ(copy->triangles.GetSize(), 1);
        EXPECT_EQ(copy->triangles.GetAt(0), blades[static_cast<size_t>(i)]);
        EXPECT_EQ(blades[static_cast<size_t>(i)]->vertices[0], copy);
        EXPECT_EQ(copy->selected, blades[static_cast<size_t>(i)]->selected);
        EXPECT_EQ(copy->boneIndex, 2);
    }
    EXPECT_EQ(doc.selectedVertices.GetSize(), 2);
    EXPECT_EQ(LastLabel(doc), "Unweld Vertices");
}

}  // namespace
