#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ClassRecordHelpers.h"
#include "ModelFixtures.h"

namespace {

// A cube whose twelve triangles all sit in one smoothing group "Source".
struct SmoothCube {
    CModelFixture model;
    CGroup* cube;
    CSmoothingGroup* source;
    SmoothCube() {
        cube = BuildCube(model);
        source = model.AddSmoothingGroup("Source");
        cube->AddTrianglesToSmoothingGroup(source);
    }
};

TEST(SmoothingGroupTest, AutoSplitOfACube) {
    struct Case {
        float degrees;
        int groups;
        int trianglesEach;
        int returned;
    };
    // Neighbouring faces meet at exactly 90 degrees: only a limit above 90 joins them.
    const Case cases[] = {{45, 6, 2, 7}, {90, 6, 2, 7}, {91, 1, 12, 2}};
    for (const Case& c : cases) {
        SmoothCube m;
        EXPECT_EQ(m.source->AutoSplit(c.degrees, m.model.Creator()), c.returned) << c.degrees;
        EXPECT_TRUE(m.source->triangles.IsEmpty());
        ASSERT_EQ(m.model.smoothingGroups.GetSize(), 1 + c.groups) << c.degrees;
        int listPosition = 0;
        for (int i = 0; i < c.groups; ++i) {
            const CSmoothingGroup* part = m.model.smoothingGroups[1 + i];
            EXPECT_EQ(part->name, "Auto " + std::to_string(i + 1));
            ASSERT_EQ(part->triangles.GetSize(), c.trianglesEach) << c.degrees;
            // With two per group the groups follow the faces in source order.
            if (c.trianglesEach == 2) {
                EXPECT_EQ(part->triangles[0], m.cube->GetTriangle(listPosition));
                EXPECT_EQ(part->triangles[1], m.cube->GetTriangle(listPosition + 1));
                listPosition += 2;
            }
        }
        ExpectLinksConsistent(m.model);
    }
}

TEST(SmoothingGroupTest, AutoSplitNumbersFromOneOnEveryCall) {
    SmoothCube m;
    m.source->AutoSplit(45, m.model.Creator());
    CSmoothingGroup* first = m.model.smoothingGroups[1];
    EXPECT_EQ(first->AutoSplit(45, m.model.Creator()), 2);
    EXPECT_EQ(m.model.smoothingGroups.Items().back()->name, "Auto 1");
    ExpectLinksConsistent(m.model);
}

// The recursive flood the explicit stack replaces, as the order reference.
void RecursiveGrow(CSmoothingGroup* into, CTriangle* seed, float maxAngle, CSmoothingGroup* source) {
    for (int i = 0; i < source->triangles.GetSize(); ++i) {
        CTriangle* t = source->triangles[i];
        const float d = std::clamp(seed->faceNormal.Dot(t->faceNormal), -1.0f, 1.0f);
        if (t->smoothingGroup == source && seed->SharesEdgeWith(t) && std::acos(d) < maxAngle) {
            into->AddTriangle(t);
            RecursiveGrow(into, t, maxAngle, source);
        }
    }
}

// The positions in the group of a smoothing group's triangles, in its order.
std::vector<int> GroupPositions(const CGroup* group, const CSmoothingGroup* part) {
    std::vector<int> positions;
    for (const CTriangle* t : part->triangles) positions.push_back(group->IndexOfTriangle(t));
    return positions;
}

// A bumpy height field of 10 x 10 cells whose triangles are listed in a
// shuffled order, all in one smoothing group.
struct BumpyField {
    CModelFixture model;
    CGroup* group;
    CSmoothingGroup* source;
    BumpyField() {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> height(0.0f, 0.8f);
        const int n = 11;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) model.AddVertex(float(i), float(j), height(random));
        std::vector<std::vector<int>> corners;
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
                corners.push_back({a, b, c});
                corners.push_back({a, c, d});
            }
        std::shuffle(corners.begin(), corners.end(), random);
        group = model.AddGroup();
        source = model.AddSmoothingGroup("Source");
        for (const auto& k : corners) source->AddTriangle(model.AddTriangle(group, k[0], k[1], k[2]));
    }
    std::vector<int> Positions(const CSmoothingGroup* part) const { return GroupPositions(group, part); }
};

TEST(SmoothingGroupTest, GrowByAngleVisitsInTheOrderOfTheRecursiveFlood) {
    const float maxAngle = 0.5f;
    for (int seedIndex : {0, 17, 150}) {
        BumpyField iterative, recursive;
        CSmoothingGroup* a = iterative.model.AddSmoothingGroup("A");
        CSmoothingGroup* b = recursive.model.AddSmoothingGroup("B");
        CTriangle* seedA = iterative.source->triangles[seedIndex];
        CTriangle* seedB = recursive.source->triangles[seedIndex];
        a->AddTriangle(seedA);
        b->AddTriangle(seedB);
        a->GrowByAngle(seedA, maxAngle, iterative.source);
        RecursiveGrow(b, seedB, maxAngle, recursive.source);
        EXPECT_GT(a->triangles.GetSize(), 3);
        EXPECT_LT(a->triangles.GetSize(), 200);
        EXPECT_EQ(iterative.Positions(a), recursive.Positions(b)) << "seed " << seedIndex;
    }
}

// AutoSplit done with the recursive reference flood: the parts it makes, as
// group positions.
template <class Field>
std::vector<std::vector<int>> ReferenceSplit(Field& field, float maxAngle) {
    std::vector<std::vector<int>> parts;
    CSmoothingGroup* source = field.source;
    for (int i = 0; i < source->triangles.GetSize(); ++i) {
        CTriangle* t = source->triangles[i];
        if (t->smoothingGroup != source) continue;
        CSmoothingGroup* part = field.model.AddSmoothingGroup("Reference");
        part->AddTriangle(t);
        RecursiveGrow(part, t, maxAngle, source);
        parts.push_back(field.Positions(part));
    }
    return parts;
}

// Splits one field (its source the first smoothing group) at degrees and
// an equal one with the reference flood: the same parts in the same order,
// and the next number after them. Returns the parts.
template <class Field>
std::vector<std::vector<int>> SplitAsTheReference(Field& split, Field& reference, float degrees) {
    const float radians = static_cast<float>(degrees * 0.017453293005625408);
    const std::vector<std::vector<int>> expected = ReferenceSplit(reference, radians);
    EXPECT_EQ(split.source->AutoSplit(degrees, split.model.Creator()), static_cast<int>(expected.size()) + 1);
    std::vector<std::vector<int>> parts;
    for (int i = 1; i < split.model.smoothingGroups.GetSize(); ++i)
        parts.push_back(split.Positions(split.model.smoothingGroups[i]));
    EXPECT_EQ(parts, expected) << degrees;
    return parts;
}

TEST(SmoothingGroupTest, AutoSplitMakesTheSamePartsAsTheFullScanFlood) {
    // Besides the field: a triangle of another smoothing group on the field's
    // edge (never entered), and one with a repeated corner (its edges are the
    // pairs of its corners, one of them a single vertex).
    for (float degrees : {5.0f, 20.0f, 45.0f, 180.0f}) {
        BumpyField split, reference;
        for (BumpyField* field : {&split, &reference}) {
            CSmoothingGroup* other = field->model.AddSmoothingGroup("Other");
            other->AddTriangle(field->model.AddTriangle(field->group, 0, 1, 12));
            field->source->AddTriangle(field->model.AddTriangle(field->group, 5, 5, 6));
        }
        const float radians = static_cast<float>(degrees * 0.017453293005625408);
        split.source->AutoSplit(degrees, split.model.Creator());
        std::vector<std::vector<int>> parts;
        for (int i = 2; i < split.model.smoothingGroups.GetSize(); ++i)
            parts.push_back(split.Positions(split.model.smoothingGroups[i]));
        EXPECT_EQ(parts, ReferenceSplit(reference, radians)) << degrees;
        ExpectLinksConsistent(split.model);
    }
}

// A bumpy fan of 40 triangles around a hub that is every triangle's first
// corner, all in one smoothing group, with many triangles listed again:
// right after themselves, at the end, and three times.
struct RepeatedFan {
    CModelFixture model;
    CGroup* group;
    CSmoothingGroup* source;
    RepeatedFan() {
        model.AddVertex(0, 0, 1);
        const int n = 40;
        for (int i = 0; i <= n; ++i) {
            const float a = 6.0f * float(i) / float(n);
            model.AddVertex(std::cos(a), std::sin(a), 0.3f * float((i * 7) % 5) / 4.0f);
        }
        group = model.AddGroup();
        source = model.AddSmoothingGroup("Source");
        for (int i = 0; i < n; ++i) {
            CTriangle* t = model.AddTriangle(group, 0, 1 + i, 2 + i);
            source->AddTriangle(t);
            if (i % 7 == 3) source->triangles.Add(t);
        }
        for (int i = 0; i < n; i += 3) source->triangles.Add(group->GetTriangle(i));
        for (int i = 0; i < n; i += 5) source->triangles.Add(group->GetTriangle(i));
    }
    std::vector<int> Positions(const CSmoothingGroup* part) const { return GroupPositions(group, part); }
};

TEST(SmoothingGroupTest, TrianglesListedAgainAroundAFanSplitAsTheFullScanFlood) {
    for (float degrees : {10.0f, 30.0f, 180.0f}) {
        RepeatedFan split, reference;
        const std::vector<std::vector<int>> parts = SplitAsTheReference(split, reference, degrees);
        EXPECT_TRUE(split.source->triangles.IsEmpty()) << degrees;
        int taken = 0;
        for (const std::vector<int>& part : parts) taken += static_cast<int>(part.size());
        EXPECT_EQ(taken, 40) << degrees;  // each triangle once
    }
}

// A book of pages on one edge, by default far more than a short edge list
// holds (a few: a short list): the pages face every way, in clusters on
// either side of the split angles and back to back, some with a face normal
// of no direction or not a number, listed in a shuffled order, with a few
// ordinary triangles on the pages' outer corners.
struct PagesOnOneEdge {
    CModelFixture model;
    CGroup* group;
    CSmoothingGroup* source;
    explicit PagesOnOneEdge(int anywhere = 60, int perCluster = 12) {
        std::mt19937 random(11);
        model.AddVertex(0, 0, 0);
        model.AddVertex(0, 0, 1);
        std::vector<double> degrees;
        std::uniform_real_distribution<double> somewhere(0.0, 360.0), near(-0.5, 0.5);
        for (int i = 0; i < anywhere; ++i) degrees.push_back(somewhere(random));
        for (double centre : {0.0, 180.0, 30.0, 45.0, 90.0, 134.9, 225.1})
            for (int i = 0; i < perCluster; ++i) degrees.push_back(centre + near(random));
        for (double d : degrees) {
            const double r = d * 3.14159265358979 / 180;
            model.AddVertex(float(std::cos(r)), float(std::sin(r)), 0.5f);
        }
        model.AddVertex(0, 0, 0.5f);  // on the edge: a page of no area
        group = model.AddGroup();
        std::vector<std::vector<int>> corners;
        const int pages = static_cast<int>(degrees.size());
        for (int i = 0; i < pages; ++i) corners.push_back(i % 3 == 0 ? std::vector<int>{1, 0, 2 + i} : std::vector<int>{0, 1, 2 + i});
        corners.push_back({0, 1, 2 + pages});
        corners.push_back({1, 0, 2 + pages});
        for (int i = 0; i + 1 < pages; i += 9) corners.push_back({2 + i, 2 + i + 1, 1});
        std::shuffle(corners.begin(), corners.end(), random);
        source = model.AddSmoothingGroup("Source");
        for (const auto& k : corners) source->AddTriangle(model.AddTriangle(group, k[0], k[1], k[2]));
        source->ComputeFaceNormals();
        source->triangles[5]->faceNormal = CVector3(std::nanf(""), 0, 1);
    }
    std::vector<int> Positions(const CSmoothingGroup* part) const { return GroupPositions(group, part); }
};

TEST(SmoothingGroupTest, PagesOnOneEdgeSplitAsTheFullScanFlood) {
    // Many pages, and a few (sixteen on the edge, two of them without area)
    // with three entries listed again.
    for (const auto& [anywhere, perCluster] : {std::pair{60, 12}, std::pair{7, 1}})
        for (float degrees : {0.0f, 1.0f, 30.0f, 45.0f, 90.0f, 135.0f, 179.0f, 180.0f}) {
            SCOPED_TRACE(anywhere);
            PagesOnOneEdge split(anywhere, perCluster), reference(anywhere, perCluster);
            if (anywhere < 60)
                for (PagesOnOneEdge* book : {&split, &reference})
                    for (int entry : {3, 0, 11}) book->source->triangles.Add(book->source->triangles[entry]);
            SplitAsTheReference(split, reference, degrees);
            ExpectLinksConsistent(split.model);
        }
}

// Lists the flat split must read as the full scan does: a triangle listed
// twice (it counts at its first entry), one listed but linked to another
// group (never taken, dropped from the list), triangles with missing
// corners (their neighbours found by scanning the list) next to the field,
// and a flood grown from a seed the list does not hold.
TEST(SmoothingGroupTest, UnusualListsSplitAsTheFullScanFlood) {
    auto unusual = [](BumpyField& field) {
        CSmoothingGroup* source = field.source;
        CSmoothingGroup* other = field.model.AddSmoothingGroup("Other");
        source->triangles.Add(source->triangles[40]);  // listed again
        CTriangle* linkedElsewhere = source->triangles[7];
        source->RemoveTriangle(linkedElsewhere);
        source->triangles.InsertAt(3, linkedElsewhere);
        linkedElsewhere->smoothingGroup = other;
        // Two triangles with a missing corner on the field's edge 0-1, one on a
        // vertex of their own; the field's corner triangles join them.
        CVertexArray& v = field.model.vertices;
        auto* open1 = new CTriangle(v[0], v[1], nullptr);
        auto* open2 = new CTriangle(nullptr, v[0], v[1]);
        // And one with no corners at all, listed twice: it shares an edge
        // with every triangle that misses a corner.
        auto* none = new CTriangle(nullptr, nullptr, nullptr);
        for (CTriangle* open : {open1, open2, none}) {
            field.group->AddTriangle(open);
            open->faceNormal = source->triangles[0]->faceNormal;
            source->triangles.InsertAt(20, open);
            open->smoothingGroup = source;
        }
        source->triangles.InsertAt(60, none);
    };
    for (float degrees : {20.0f, 45.0f, 180.0f}) {
        BumpyField split, reference;
        unusual(split);
        unusual(reference);
        const float radians = static_cast<float>(degrees * 0.017453293005625408);
        EXPECT_EQ(split.source->AutoSplit(degrees, split.model.Creator()),
                  static_cast<int>(ReferenceSplit(reference, radians).size()) + 1);
        std::vector<std::vector<int>> parts, expected;
        for (int i = 2; i < split.model.smoothingGroups.GetSize(); ++i)
            parts.push_back(split.Positions(split.model.smoothingGroups[i]));
        for (int i = 2; i < reference.model.smoothingGroups.GetSize(); ++i)
            expected.push_back(reference.Positions(reference.model.smoothingGroups[i]));
        EXPECT_EQ(parts, expected) << degrees;
        // Only the entry linked elsewhere was left, and it goes as well.
        EXPECT_TRUE(split.source->triangles.IsEmpty()) << degrees;
    }
    // Grown from a triangle outside the list: a flap on the field's edge
    // between vertices 1 and 2, and one with a missing corner at vertex 1
    // (it meets the triangles with a missing corner).
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open flap" : "flap");
        BumpyField iterative, recursive;
        CTriangle* seeds[2];
        int at = 0;
        for (BumpyField* field : {&iterative, &recursive}) {
            CVertexArray& v = field->model.vertices;
            CVertex* apex = field->model.AddVertex(1.5f, -1.0f, 0.2f);
            unusual(*field);
            auto* flap = open ? new CTriangle(nullptr, v[1], apex) : new CTriangle(v[1], apex, v[2]);
            field->model.AddGroup("Flap")->AddTriangle(flap);
            flap->faceNormal = CVector3(0, 0, 1);
            seeds[at++] = flap;
        }
        CSmoothingGroup* a = iterative.model.AddSmoothingGroup("A");
        CSmoothingGroup* b = recursive.model.AddSmoothingGroup("B");
        a->GrowByAngle(seeds[0], 1.0f, iterative.source);
        RecursiveGrow(b, seeds[1], 1.0f, recursive.source);
        EXPECT_EQ(iterative.Positions(a), recursive.Positions(b));
        EXPECT_GT(a->triangles.GetSize(), 3);
    }
}

// The split borrows the triangles' and vertices' snapshot scratch fields
// for list positions and vertex numbers: it gives every value back, and a triangle that claims the
// source without being listed (its field pointing at a listed position) is
// not taken in.
TEST(SmoothingGroupTest, AutoSplitLeavesTheScratchFieldAndTakesOnlyListedTriangles) {
    BumpyField field;
    CTriangle* stray = field.model.AddTriangle(field.group, 0, 1, 12);
    stray->smoothingGroup = field.source;  // linked, not listed
    stray->smoothingGroupIndex = 0;
    for (int i = 0; i < field.source->triangles.GetSize(); ++i) field.source->triangles[i]->smoothingGroupIndex = 1000 + i;
    std::vector<CTriangle*> listed(field.source->triangles.begin(), field.source->triangles.end());
    for (int i = 0; i < field.model.vertices.GetSize(); ++i) field.model.vertices[i]->listIndex = 7 - i;
    field.source->AutoSplit(180, field.model.Creator());
    for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i]->smoothingGroupIndex, 1000 + int(i));
    for (int i = 0; i < field.model.vertices.GetSize(); ++i) EXPECT_EQ(field.model.vertices[i]->listIndex, 7 - i);
    EXPECT_EQ(stray->smoothingGroupIndex, 0);
    EXPECT_EQ(stray->smoothingGroup, field.source);
    ASSERT_EQ(field.model.smoothingGroups.GetSize(), 2);
    EXPECT_EQ(field.model.smoothingGroups[1]->triangles.GetSize(), static_cast<int>(listed.size()));
}

// The crease test against acos on the values where they could part: the
// float cosine of the angle and its neighbours, the edges of the band in
// which acos decides, the ends of the range, zero, NaN, infinities and
// values beyond [-1, 1]; for angles in the usual range, at its ends and
// beyond it.
TEST(SmoothingGroupTest, CreaseTestDecidesAsAcosAtTheBoundaries) {
    const double degrees[] = {45, 90, 91, 1, 30, 60, 89.5, 120, 179, 179.99, 0.01,
                              0, -5, 180, 181, 360, 1e-6};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float denormal = std::numeric_limits<float>::denorm_min();
    int joined = 0, parted = 0;
    for (double deg : degrees) {
        const float maxAngle = static_cast<float>(deg * 0.017453293005625408);
        const CCreaseTest crease(maxAngle);
        auto expectSame = [&](float d) {
            const bool expected = CCreaseTest::JoinsByAcos(d, maxAngle);
            ASSERT_EQ(crease.Joins(d), expected) << deg << " degrees, d = " << d;
            (expected ? joined : parted)++;
        };
        std::vector<float> centres = {static_cast<float>(std::cos(static_cast<double>(maxAngle))),
                                      std::cos(maxAngle), 0.0f, 1.0f, -1.0f};
        const double cosine = std::cos(static_cast<double>(maxAngle));
        for (double edge : {cosine - CCreaseTest::kBand, cosine + CCreaseTest::kBand})
            if (edge > -1.0 && edge < 1.0) centres.push_back(static_cast<float>(edge));
        // Every float within 3000 steps of each centre.
        for (float centre : centres) {
            float below = centre, above = centre;
            for (int step = 0; step < 3000; ++step) {
                expectSame(below);
                expectSame(above);
                below = std::nextafter(below, -inf);
                above = std::nextafter(above, inf);
            }
        }
        for (float d : {nan, -nan, inf, -inf, 0.0f, -0.0f, denormal, -denormal, 1.0000001f, -1.0000001f, 2.0f,
                        -2.0f, 0.70710677f, 0.70710683f, 0.7071067f})
            expectSame(d);
        // Dot products of real normals: a zero normal gives 0, a NaN normal NaN.
        const CVector3 up(0, 0, 1), zero;
        const CVector3 tilted = CVector3(0, 1, 1).Normalized();
        const CVector3 broken(nan, 0, 1);
        for (const CVector3& other : {up, zero, tilted, broken, CVector3(0, 0, -1)}) expectSame(up.Dot(other));
    }
    EXPECT_GT(joined, 1000);
    EXPECT_GT(parted, 1000);
    // The cube's right angle: joined above 90 degrees only.
    EXPECT_FALSE(CCreaseTest(static_cast<float>(90 * 0.017453293005625408)).Joins(0.0f));
    EXPECT_TRUE(CCreaseTest(static_cast<float>(91 * 0.017453293005625408)).Joins(0.0f));
    EXPECT_FALSE(CCreaseTest(static_cast<float>(45 * 0.017453293005625408)).Joins(nan));
}

// A flat strip of triangles, each joined to the next along an edge: one
// chain as deep as the strip is long.
struct Strip {
    CModelFixture model;
    CSmoothingGroup* source;
    explicit Strip(int length) {
        for (int i = 0; i <= length / 2 + 1; ++i) {
            model.AddVertex(float(i), 0, 0);
            model.AddVertex(float(i), 1, 0);
        }
        CGroup* g = model.AddGroup();
        source = model.AddSmoothingGroup("Source");
        for (int t = 0; t < length; ++t) {
            const int i = t / 2;
            CTriangle* tri = t % 2 == 0 ? model.AddTriangle(g, 2 * i, 2 * i + 2, 2 * i + 1)
                                        : model.AddTriangle(g, 2 * i + 1, 2 * i + 2, 2 * i + 3);
            source->AddTriangle(tri);
        }
    }
};

void* SplitOnSmallStack(void* strip) {
    auto* s = static_cast<Strip*>(strip);
    s->source->AutoSplit(10, s->model.Creator());
    return nullptr;
}

TEST(SmoothingGroupTest, LongChainFloodsOnASmallStack) {
    // One call per triangle would need far more than this stack.
    const int length = 4000;
    Strip strip(length);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, SplitOnSmallStack, &strip), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(strip.model.smoothingGroups.GetSize(), 2);
    EXPECT_EQ(strip.model.smoothingGroups[1]->triangles.GetSize(), length);
}

TEST(SmoothingGroupTest, RemoveTriangleAlwaysClearsTheLink) {
    CModelFixture model;
    CGroup* square = BuildSquare(model);
    CSmoothingGroup* a = model.AddSmoothingGroup("A");
    CSmoothingGroup* b = model.AddSmoothingGroup("B");
    CTriangle* t = square->GetTriangle(0);
    a->AddTriangle(t);
    b->RemoveTriangle(t);  // not b's member: a keeps its entry, the link goes
    EXPECT_EQ(t->smoothingGroup, nullptr);
    EXPECT_EQ(a->IndexOfTriangle(t), 0);
    a->RemoveTriangle(t);
    EXPECT_TRUE(a->triangles.IsEmpty());
    ExpectLinksConsistent(model);
}

TEST(SmoothingGroupTest, ComputeNormalsAveragesWithinEachSmoothingGroup) {
    // All in one group: every corner at a vertex gets the same average, of
    // the distinct face directions there (a face's two triangles count once).
    SmoothCube whole;
    for (CVertex* v : whole.model.vertices) v->ComputeNormals();
    for (CVertex* v : whole.model.vertices) {
        CVector3 sum;
        std::vector<CVector3> summed;
        for (const CTriangle* t : v->triangles) {
            bool repeat = false;
            for (const CVector3& n : summed) repeat = repeat || n.IsNear(t->faceNormal, 1e-4f);
            if (repeat) continue;
            summed.push_back(t->faceNormal);
            sum += t->faceNormal;
        }
        for (const CTriangle* t : v->triangles)
            EXPECT_TRUE(t->cornerNormals[t->CornerOf(v)].IsNear(sum.Normalized(), 1e-6f));
    }

    // Split per face: every corner normal is its face normal.
    SmoothCube split;
    split.source->AutoSplit(45, split.model.Creator());
    for (CVertex* v : split.model.vertices) v->ComputeNormals();
    for (const CTriangle* t : split.cube->triangles)
        for (const CVector3& n : t->cornerNormals) EXPECT_EQ(n, t->faceNormal);
}

TEST(SmoothingGroupTest, DissolveLeavesHardEdges) {
    SmoothCube m;
    for (CVertex* v : m.model.vertices) v->ComputeNormals();
    m.source->Dissolve();
    EXPECT_TRUE(m.source->triangles.IsEmpty());
    for (const CTriangle* t : m.cube->triangles) {
        EXPECT_EQ(t->smoothingGroup, nullptr);
        for (const CVector3& n : t->cornerNormals) EXPECT_EQ(n, t->faceNormal);
    }
    ExpectLinksConsistent(m.model);
}

TEST(SmoothingGroupTest, SelectionOfMembers) {
    SmoothCube m;
    m.source->SelectTrianglesOnly(true);
    EXPECT_TRUE(m.cube->GetTriangle(5)->selected);
    EXPECT_FALSE(m.model.vertices[0]->selected);
    m.source->SelectTriangles(true);
    EXPECT_TRUE(m.model.vertices[0]->selected);
    m.source->SelectTriangles(false);
    EXPECT_FALSE(m.model.vertices[7]->selected);
}

TEST(SmoothingGroupTest, RecordIsTheName) {
    CSmoothingGroup s;
    s.name = "Auto 3";
    EXPECT_EQ(StoreRecord(s).size(), 7u);
    EXPECT_EQ(RoundTrip(s)->name, "Auto 3");
    EXPECT_EQ(CSmoothingGroup::classInfo.schema, 1);
}

}  // namespace
