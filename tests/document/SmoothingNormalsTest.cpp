// The smoothed normals of many smoothing groups at once: bit for bit those
// of averaging the groups one after the other (the walk over each corner
// vertex's triangles per group, kept here as the reference), and work that
// grows with the model, not with groups times triangles around a vertex.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "../document/DocFixtures.h"
#include "document/SmoothingNormals.h"
#include "model/ShownNormal.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"

namespace {

// A float's place in the order the sums take normals in: by sign and
// magnitude, -0 just below +0, a (positive) NaN above infinity.
double Place(float value) {
    if (std::isnan(value)) return std::numeric_limits<double>::infinity();
    if (std::isinf(value)) return value > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    if (value == 0.0f) return std::signbit(value) ? -1e-300 : 0.0;
    return static_cast<double>(value);
}

// The face normals around a vertex in the order the sums take them: by x,
// then y, then z.
void SortForSum(std::vector<CVector3>& normals) {
    std::stable_sort(normals.begin(), normals.end(), [](const CVector3& a, const CVector3& b) {
        if (Place(a.x) != Place(b.x)) return Place(a.x) < Place(b.x);
        if (Place(a.y) != Place(b.y)) return Place(a.y) < Place(b.y);
        return Place(a.z) < Place(b.z);
    });
}

// Averaging one group the straightforward way: per corner vertex, every
// triangle around it, its face normals in the sums' order, each checked
// against all counted before.
void ReferenceAverage(CSmoothingGroup* group) {
    std::vector<CVertex*> corners;
    for (CTriangle* triangle : group->triangles)
        for (CVertex* corner : triangle->vertices)
            if (corner != nullptr && std::find(corners.begin(), corners.end(), corner) == corners.end()) {
                corner->normal = CVector3();
                corners.push_back(corner);
            }
    for (CVertex* vertex : corners) {
        std::vector<CVector3> around, added;
        for (CTriangle* triangle : vertex->triangles)
            if (triangle->smoothingGroup == group) around.push_back(triangle->faceNormal);
        SortForSum(around);
        for (const CVector3& face : around) {
            bool seen = false;
            for (const CVector3& normal : added) seen = seen || normal.IsNear(face, 0.0001f);
            if (seen) continue;
            added.push_back(face);
            vertex->normal = vertex->normal + face;
        }
        vertex->normal = AverageDirection(vertex->normal);
    }
    for (CTriangle* triangle : group->triangles)
        for (int c = 0; c < 3; ++c)
            if (triangle->vertices[c] != nullptr)
                triangle->cornerNormals[c] = CornerNormalOf(triangle->vertices[c]->normal, triangle->faceNormal);
}

// Every vertex normal and corner normal of the state, as raw bits.
std::vector<uint32_t> NormalBits(const CState& state) {
    std::vector<uint32_t> bits;
    auto add = [&bits](const CVector3& v) {
        for (float f : {v.x, v.y, v.z}) {
            uint32_t b = 0;
            std::memcpy(&b, &f, sizeof b);
            bits.push_back(b);
        }
    };
    for (const CVertex* vertex : state.vertices) add(vertex->normal);
    for (const CGroup* group : state.groups)
        for (const CTriangle* triangle : group->triangles)
            for (const CVector3& normal : triangle->cornerNormals) add(normal);
    return bits;
}

class SmoothingNormalsTest : public DocTest {
protected:
    // A random mesh over a small grid of shared vertices (so vertices carry
    // triangles of several groups, some of equal or near face normals), its
    // triangles spread over the groups; some triangles in no group.
    void BuildRandomModel(unsigned seed, int vertices, int triangles, int groups) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> height(0, 2), pick(0, vertices - 1), which(-1, groups - 1);
        std::vector<CVertex*> v;
        for (int i = 0; i < vertices; ++i)
            v.push_back(doctest::AddVertexAt(doc, static_cast<float>(i % 5), static_cast<float>(i / 5),
                                             static_cast<float>(height(random))));
        std::vector<CSmoothingGroup*> smoothing;
        for (int g = 0; g < groups; ++g)
            smoothing.push_back(doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup("s" + std::to_string(g))));
        CGroup* group = doc.GetGroup(doc.CreateGroup("mesh"));
        for (int t = 0; t < triangles; ++t) {
            int a = pick(random), b = pick(random), c = pick(random);
            if (a == b || b == c || a == c) continue;
            CTriangle* triangle = doctest::AddTriangle(group, v[a], v[b], v[c]);
            const int g = which(random);
            if (g >= 0) smoothing[static_cast<size_t>(g)]->AddTriangle(triangle);
        }
        for (CTriangle* triangle : group->triangles) triangle->ComputeFaceNormal();
    }

    // Averaging the groups at once gives every vertex and corner normal the
    // bits averaging them one after the other gives. Both start from the
    // same normals, so what either leaves alone shows too.
    void ExpectSameAsEachGroupInTurn(const std::vector<CSmoothingGroup*>& groups) {
        CState& state = *doc.workingState;
        auto mark = [&state] {
            for (CVertex* vertex : state.vertices) vertex->normal = CVector3(9, 9, 9);
            for (CGroup* group : state.groups)
                for (CTriangle* triangle : group->triangles)
                    for (CVector3& normal : triangle->cornerNormals) normal = CVector3(7, 7, 7);
        };
        mark();
        for (CSmoothingGroup* group : groups) ReferenceAverage(group);
        const std::vector<uint32_t> expected = NormalBits(state);
        mark();
        AverageSmoothingGroupsNormals(groups);
        EXPECT_EQ(NormalBits(state), expected);
    }
};

TEST_F(SmoothingNormalsTest, AgreesBitForBitWithAveragingEachGroupInTurn) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(doc.OnNewDocument());
        BuildRandomModel(seed, 25, 120, 1 + static_cast<int>(seed % 7));
        CState& state = *doc.workingState;
        std::vector<CSmoothingGroup*> groups(state.smoothingGroups.begin(), state.smoothingGroups.end());
        // A group listed twice and one left out, as the callers may ask.
        if (seed % 3 == 0 && groups.size() > 2) groups.push_back(groups[0]), groups.erase(groups.begin() + 1);
        ExpectSameAsEachGroupInTurn(groups);
    }
}

TEST_F(SmoothingNormalsTest, ListsOutOfStepWithTheLinksAgreeBitForBit) {
    // Lists a bad file or an interrupted edit can leave: a triangle listed in
    // a second group as well (its link names the first), one listed where
    // its link names no group, one linked to a group that does not list it,
    // and a vertex whose triangle list names one of its triangles twice.
    for (unsigned seed = 31; seed <= 50; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(doc.OnNewDocument());
        BuildRandomModel(seed, 25, 120, 2 + static_cast<int>(seed % 4));
        CState& state = *doc.workingState;
        std::vector<CSmoothingGroup*> groups(state.smoothingGroups.begin(), state.smoothingGroups.end());
        const std::vector<CTriangle*> all(state.groups.GetAt(0)->triangles.begin(), state.groups.GetAt(0)->triangles.end());
        std::mt19937 random(seed);
        auto any = [&] { return all[random() % all.size()]; };
        std::vector<std::pair<CSmoothingGroup*, CTriangle*>> extraEntries;
        for (int i = 0; i < 6; ++i) {
            CTriangle* triangle = any();
            CSmoothingGroup* group = groups[random() % groups.size()];
            group->triangles.Add(triangle);
            extraEntries.emplace_back(group, triangle);
        }
        std::vector<std::pair<CTriangle*, CSmoothingGroup*>> oldLinks;
        for (int i = 0; i < 4; ++i) {
            CTriangle* triangle = any();
            oldLinks.emplace_back(triangle, triangle->smoothingGroup);
            triangle->smoothingGroup = groups[random() % groups.size()];
        }
        CTriangle* twice = any();
        twice->vertices[0]->triangles.Add(twice);
        if (seed % 2 == 0) groups.push_back(groups[0]);

        ExpectSameAsEachGroupInTurn(groups);

        // Back in step, so the model comes down cleanly.
        twice->vertices[0]->triangles.RemoveAt(twice->vertices[0]->triangles.GetSize() - 1);
        for (auto it = oldLinks.rbegin(); it != oldLinks.rend(); ++it) it->first->smoothingGroup = it->second;
        for (auto it = extraEntries.rbegin(); it != extraEntries.rend(); ++it)
            it->first->triangles.RemoveAt(it->first->triangles.GetSize() - 1);
    }
}

TEST_F(SmoothingNormalsTest, WorkGrowsWithTheModelNotWithGroupsAroundAVertex) {
    // Each row: many small groups around shared vertices (an OBJ of
    // two-triangle smoothing groups all meeting at a few vertices, or a scene
    // whose copies were welded together). Walking every triangle around each
    // corner per group visits groups x triangles-around; the bound is a few
    // visits per triangle corner.
    struct Case {
        const char* what;
        int groups;
        int sharedCorners;  // corners of each group's triangles shared by all groups
    };
    const Case cases[] = {{"one shared vertex", 4000, 1}, {"a shared edge", 4000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(doc.OnNewDocument());
        CGroup* mesh = doc.GetGroup(doc.CreateGroup("mesh"));
        CVertex* hub = doctest::AddVertexAt(doc, 0, 0, 0);
        CVertex* second = doctest::AddVertexAt(doc, 0, 0, 1);
        std::vector<CSmoothingGroup*> groups;
        for (int g = 0; g < c.groups; ++g) {
            CSmoothingGroup* group = doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup("g"));
            const float angle = static_cast<float>(g) * 0.001f;
            CVertex* a = doctest::AddVertexAt(doc, std::cos(angle), std::sin(angle), 0);
            CVertex* b = c.sharedCorners == 2 ? second : doctest::AddVertexAt(doc, std::cos(angle), std::sin(angle), 1);
            CVertex* d = doctest::AddVertexAt(doc, 2 * std::cos(angle), 2 * std::sin(angle), 0.5f);
            group->AddTriangle(doctest::AddTriangle(mesh, hub, a, b));
            group->AddTriangle(doctest::AddTriangle(mesh, hub, b, d));
            groups.push_back(group);
        }
        for (CTriangle* triangle : mesh->triangles) triangle->ComputeFaceNormal();
        const size_t corners = 3 * static_cast<size_t>(mesh->triangles.GetSize());
        EXPECT_LE(AverageSmoothingGroupsNormals(groups), corners);
    }
}

// A fan: count triangles around one hub vertex, all in one smoothing group.
std::vector<CTriangle*> AddFan(CZelkDoc& doc, CSmoothingGroup* smoothing, int count, float height) {
    CGroup* mesh = doc.GetGroup(doc.CreateGroup("fan"));
    CVertex* hub = doctest::AddVertexAt(doc, 0, 0, height);
    std::vector<CVertex*> rim;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * M_PI * i / count;
        rim.push_back(doctest::AddVertexAt(doc, static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0));
    }
    std::vector<CTriangle*> fan;
    for (int i = 0; i < count; ++i) {
        fan.push_back(doctest::AddTriangle(mesh, hub, rim[static_cast<size_t>(i)], rim[static_cast<size_t>((i + 1) % count)]));
        smoothing->AddTriangle(fan.back());
        fan.back()->ComputeFaceNormal();
    }
    return fan;
}

// Random face normals for a fan, with many near repeats of earlier ones:
// exact copies, copies moved by about the nearness tolerance (just within,
// just beyond, and a little farther, into the neighbouring grid cells),
// normals crowded into a small patch, and now and then a zero or, when odd
// is set, a normal that is not finite (which makes the sum not finite).
std::vector<CVector3> NormalsWithNearRepeats(std::mt19937& random, size_t count, bool odd) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), share(0.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 19), ulps(-4, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<CVector3> normals;
    while (normals.size() < count) {
        const int k = kind(random);
        if (normals.empty() || k < 4) {
            normals.push_back(CVector3(unit(random), unit(random), unit(random)).Normalized());
        } else if (k < 6) {
            normals.push_back(normals[random() % normals.size()]);
        } else if (k < 14) {
            // Moved by a Manhattan distance at the tolerance, give or take a few
            // float steps, or up to three times it.
            float distance = 0.0001f;
            for (int u = ulps(random); u != 0; u += u > 0 ? -1 : 1)
                distance = std::nextafter(distance, u > 0 ? 1.0f : 0.0f);
            if (k >= 12) distance *= 1.0f + 2.0f * share(random);
            // Spread over the axes, or all along one of them.
            const float a = share(random), b = share(random) * (1.0f - a);
            float parts[3] = {a, b, 1.0f - a - b};
            if (random() % 3 == 0) {
                parts[0] = parts[1] = parts[2] = 0.0f;
                parts[random() % 3] = 1.0f;
            }
            CVector3 moved = normals[random() % normals.size()];
            for (int axis = 0; axis < 3; ++axis) moved[axis] += (random() % 2 ? parts[axis] : -parts[axis]) * distance;
            normals.push_back(moved);
        } else if (k < 18) {
            // Crowded: within a patch a few tolerances wide.
            normals.push_back(CVector3(0.6f + 0.0004f * share(random), 0.8f + 0.0004f * share(random),
                                       0.0004f * share(random)));
        } else if (k == 18 || !odd) {
            normals.push_back(CVector3());
        } else {
            const float values[] = {nan, inf, -inf, 3e38f};
            normals.push_back(CVector3(values[random() % 4], unit(random), unit(random)));
        }
    }
    return normals;
}

// Also in any order of the hub's list.
TEST_F(SmoothingNormalsTest, FansWithNearRepeatedNormalsAgreeBitForBitWithTheOneByOneCheck) {
    std::mt19937 random(7);
    for (const int count : {3, 15, 16, 17, 18, 40, 300, 2500}) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::to_string(count) + " triangles, round " + std::to_string(round));
            ASSERT_TRUE(doc.OnNewDocument());
            CSmoothingGroup* smoothing = doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup("fan"));
            const std::vector<CTriangle*> fan = AddFan(doc, smoothing, count, 1.0f);
            const std::vector<CVector3> normals = NormalsWithNearRepeats(random, fan.size(), round == 3);
            for (size_t i = 0; i < fan.size(); ++i) fan[i]->faceNormal = normals[i];
            ReferenceAverage(smoothing);
            const std::vector<uint32_t> expected = NormalBits(*doc.workingState);
            for (CVertex* vertex : doc.workingState->vertices) vertex->normal = CVector3(9, 9, 9);
            AverageSmoothingGroupsNormals({smoothing});
            EXPECT_EQ(NormalBits(*doc.workingState), expected);
            // The hub listing its triangles in another order changes no bit.
            CVertex* hub = doc.workingState->vertices.GetAt(0);
            std::vector<CTriangle*> listed(hub->triangles.begin(), hub->triangles.end());
            std::shuffle(listed.begin(), listed.end(), random);
            hub->triangles.RemoveAll();
            for (CTriangle* triangle : listed) hub->triangles.Add(triangle);
            AverageSmoothingGroupsNormals({smoothing});
            EXPECT_EQ(NormalBits(*doc.workingState), expected);
        }
    }
}

TEST_F(SmoothingNormalsTest, NearnessChecksAroundAConeApexGrowLinearly) {
    // Every face normal at the apex of a cone differs from the others: the
    // one-by-one check compares each with all before it, count^2 / 2 checks
    // (500 to 32,000 per triangle here). The grid's checks stay a few per
    // triangle, once the normals lie close enough to share cells too.
    const int counts[] = {1000, 4000, 16000, 64000};
    for (const int count : counts) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(doc.OnNewDocument());
        CSmoothingGroup* smoothing = doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup("cone"));
        AddFan(doc, smoothing, count, 2.0f);
        size_t made = 0;
        AverageSmoothingGroupsNormals({smoothing}, &made);
        // The apex's normal points straight up.
        const CVector3& apex = doc.workingState->vertices.GetAt(0)->normal;
        EXPECT_NEAR(apex.z, 1.0f, 1e-4f);
        EXPECT_LE(made, 4u * static_cast<size_t>(count));
    }
}

// The normals from a split's flat arrays are those of the whole recompute,
// bit for bit, and the split that leaves them makes the same groups as the
// one that does not. Each row is a model whose every triangle lies in one
// smoothing group, split by angle: many groups meet at vertices, and equal
// or near face normals meet there too.
TEST_F(SmoothingNormalsTest, SplitNormalsAreThoseOfTheWholeRecompute) {
    struct SCase {
        const char* name;
        unsigned seed;
        float degrees;
        bool shuffled;    // the smoothing group lists the triangles in another order than they were made
        bool stale;       // face normals out of date before the split (some scrambled, the model moved)
        bool outsider;    // a triangle in no smoothing group uses the layout's vertices
    };
    const SCase cases[] = {
        {"listed as made", 3, 30.0f, false, false, false},
        {"listed as made, one group", 4, 180.0f, false, false, false},
        {"listed in another order", 5, 30.0f, true, false, false},
        {"listed in another order, fine split", 6, 5.0f, true, false, false},
        {"face normals out of date", 7, 45.0f, true, true, false},
        {"a triangle outside the split", 8, 30.0f, false, false, true},
    };
    struct SBuilt {
        CSmoothingGroup* source;
        std::vector<CTriangle*> triangles;  // as made
    };
    auto build = [this](const SCase& c) {
        SBuilt built;
        BuildRandomModel(c.seed, 30, 160, 0);
        CGroup* mesh = doc.workingState->groups.GetAt(0);
        built.triangles.assign(mesh->triangles.begin(), mesh->triangles.end());
        built.source = doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup("source"));
        std::vector<CTriangle*> listed = built.triangles;
        if (c.shuffled) std::shuffle(listed.begin(), listed.end(), std::mt19937(c.seed));
        for (CTriangle* t : listed) built.source->AddTriangle(t);
        if (c.stale) {
            for (size_t i = 0; i < listed.size(); i += 7) listed[i]->faceNormal = CVector3(0.6f, 0.8f, 0.0f);
            for (CVertex* v : doc.workingState->vertices) v->SetPosition(v->GetPosition() * 1.7f + CVector3(0.3f, 0, -2));
        }
        if (c.outsider) {
            CState& state = *doc.workingState;
            doctest::AddTriangle(mesh, state.vertices.GetAt(0), state.vertices.GetAt(6), state.vertices.GetAt(7));
        }
        return built;
    };
    auto creator = [this](const std::string& name) {
        return doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup(name));
    };
    // Per new group, the positions of its triangles as made.
    auto parts = [this](const SBuilt& built) {
        std::vector<std::vector<size_t>> made;
        const CState& state = *doc.workingState;
        for (int g = 1; g < state.smoothingGroups.GetSize(); ++g) {
            std::vector<size_t>& part = made.emplace_back();
            for (const CTriangle* t : state.smoothingGroups.GetAt(g)->triangles)
                part.push_back(static_cast<size_t>(
                    std::find(built.triangles.begin(), built.triangles.end(), t) - built.triangles.begin()));
        }
        return made;
    };
    auto faceBits = [this] {
        std::vector<uint32_t> bits = NormalBits(*doc.workingState);
        for (const CGroup* group : doc.workingState->groups)
            for (const CTriangle* t : group->triangles)
                for (float f : {t->faceNormal.x, t->faceNormal.y, t->faceNormal.z}) {
                    uint32_t b = 0;
                    std::memcpy(&b, &f, sizeof b);
                    bits.push_back(b);
                }
        return bits;
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        const SBuilt plain = build(c);
        plain.source->AutoSplit(c.degrees, creator);
        const std::vector<std::vector<size_t>> expectedParts = parts(plain);

        ASSERT_TRUE(doc.OnNewDocument());
        const SBuilt built = build(c);
        SSplitLayout layout;
        built.source->AutoSplit(c.degrees, creator, &layout);
        EXPECT_EQ(parts(built), expectedParts);
        EXPECT_TRUE(built.source->triangles.IsEmpty());
        ASSERT_FALSE(layout.Empty());
        EXPECT_EQ(layout.triangles.size(), built.triangles.size());
        if (c.degrees < 90.0f) {
            EXPECT_GT(layout.made.size(), 3u) << "groups meet at vertices";
        }

        for (CVertex* vertex : doc.workingState->vertices) vertex->normal = CVector3(9, 9, 9);
        for (CTriangle* t : built.triangles)
            for (CVector3& normal : t->cornerNormals) normal = CVector3(7, 7, 7);
        size_t reordered = 0;
        const bool done = AverageSplitNormals(layout, &reordered);
        EXPECT_EQ(done, !c.outsider);
        if (c.shuffled) {
            EXPECT_GT(reordered, 0u) << "vertices see their triangles in another order";
        } else {
            EXPECT_EQ(reordered, 0u);
        }
        if (!done) {
            // Nothing written to the triangles: the caller computes every normal.
            for (CTriangle* t : built.triangles)
                for (const CVector3& normal : t->cornerNormals) EXPECT_EQ(normal, CVector3(7, 7, 7));
            continue;
        }
        const std::vector<uint32_t> fromLayout = faceBits();
        doc.CalculateNormals();
        EXPECT_EQ(fromLayout, faceBits());
    }
}

}  // namespace

namespace {

// Fans of count triangles around a hub, the rim's heights scattered by
// scatter, some fans turned over: nearly flat fans give face normals that
// are equal or lie within the nearness tolerance of each other (in chains),
// flat ones normals with zeros of either sign.
std::vector<CTriangle*> AddScatteredFan(CZelkDoc& doc, std::mt19937& random, int count, float scatter,
                                        const CVector3& at, bool turned) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    CGroup* mesh = doc.GetGroup(doc.CreateGroup("fan"));
    CVertex* hub = doctest::AddVertexAt(doc, at.x, at.y, at.z);
    std::vector<CVertex*> rim;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * M_PI * i / count;
        rim.push_back(doctest::AddVertexAt(doc, at.x + static_cast<float>(std::cos(angle)),
                                           at.y + static_cast<float>(std::sin(angle)), at.z + scatter * unit(random)));
    }
    std::vector<CTriangle*> fan;
    for (int i = 0; i < count; ++i) {
        CVertex* a = rim[static_cast<size_t>(i)];
        CVertex* b = rim[static_cast<size_t>((i + 1) % count)];
        fan.push_back(turned ? doctest::AddTriangle(mesh, hub, b, a) : doctest::AddTriangle(mesh, hub, a, b));
    }
    return fan;
}

}  // namespace

// Around each hub a handful of face normals (up to a few more than a vertex
// usually has, and past that), equal, near each other or apart: the normals
// from the split's flat arrays are still those of the whole recompute, bit
// for bit, at an angle that splits the turned fans off and at one that keeps
// all together.
TEST_F(SmoothingNormalsTest, SplitNormalsOfFansWithNearFaceNormalsAreThoseOfTheWholeRecompute) {
    const float scatters[] = {0.0f, 2e-5f, 1e-4f, 3e-4f, 0.3f};
    for (const float degrees : {45.0f, 180.0f}) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, seed " + std::to_string(seed));
            ASSERT_TRUE(doc.OnNewDocument());
            std::mt19937 random(seed);
            // Several shells in one model, one of them far from the origin.
            for (const int count : {3, 4, 5, 6, 7, 8, 9, 12, 17})
                for (size_t s = 0; s < std::size(scatters); ++s) {
                    const CVector3 at(static_cast<float>(3 * count), static_cast<float>(3 * s), seed == 6 ? 10000.0f : 0.0f);
                    AddScatteredFan(doc, random, count, scatters[s], at, (count + s + seed) % 3 == 0);
                }
            CSmoothingGroup* all = doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup("all"));
            for (CGroup* group : doc.workingState->groups)
                for (CTriangle* t : group->triangles) {
                    t->ComputeFaceNormal();
                    all->AddTriangle(t);
                }
            SSplitLayout layout;
            all->AutoSplit(
                degrees,
                [this](const std::string& name) {
                    return doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup(name));
                },
                &layout);
            ASSERT_FALSE(layout.Empty());
            for (CVertex* vertex : doc.workingState->vertices) vertex->normal = CVector3(9, 9, 9);
            ASSERT_TRUE(AverageSplitNormals(layout));
            const std::vector<uint32_t> fromLayout = NormalBits(*doc.workingState);
            doc.CalculateNormals();
            EXPECT_EQ(fromLayout, NormalBits(*doc.workingState));
        }
    }
}
