// The smoothed normals of many smoothing groups at once: bit for bit those
// of averaging the groups one after the other (the walk over each corner
// vertex's triangles per group, kept here as the reference), and work that
// grows with the model, not with groups times triangles around a vertex.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "../document/DocFixtures.h"
#include "document/SmoothingNormals.h"
#include "model/Triangle.h"

namespace {

// Averaging one group the straightforward way: per corner vertex, every
// triangle around it.
void ReferenceAverage(CSmoothingGroup* group) {
    std::vector<CVertex*> corners;
    for (CTriangle* triangle : group->triangles)
        for (CVertex* corner : triangle->vertices)
            if (corner != nullptr && std::find(corners.begin(), corners.end(), corner) == corners.end()) {
                corner->normal = CVector3();
                corners.push_back(corner);
            }
    for (CVertex* vertex : corners) {
        std::vector<CVector3> added;
        for (CTriangle* triangle : vertex->triangles) {
            if (triangle->smoothingGroup != group) continue;
            bool seen = false;
            for (const CVector3& normal : added) seen = seen || normal.IsNear(triangle->faceNormal, 0.0001f);
            if (seen) continue;
            added.push_back(triangle->faceNormal);
            vertex->normal = vertex->normal + triangle->faceNormal;
        }
        vertex->normal.Normalize();
    }
    for (CTriangle* triangle : group->triangles)
        for (int c = 0; c < 3; ++c)
            if (triangle->vertices[c] != nullptr) triangle->cornerNormals[c] = triangle->vertices[c]->normal;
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
        // Both start from the same normals, so what either leaves alone shows too.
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

}  // namespace
