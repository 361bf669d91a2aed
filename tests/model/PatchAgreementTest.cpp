// The selected-patch flood, the border builder and the border push, which
// work in time linear in the patch, checked against the plain scans they
// replace (a scan of the group or of the patch at every step) on bumpy grids
// with scattered selections, a scrambled triangle list, triangles tagged
// beforehand, a triangle with a repeated corner, a fin on an inner edge and
// a patch listing a triangle twice: the same triangles, edges and positions
// in the same order, and the same tags afterwards. Likewise the move along
// the selected normals with and without tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "ModelFixtures.h"
#include "model/DistinctNormalSum.h"
#include "model/Edge.h"
#include "model/Polygon.h"

namespace {

// --- the plain scans ---------------------------------------------------------------

void ScanSelectedFlood(CTriangle* t, CPolygon& patch) {
    patch.triangles.Add(t);
    t->tag = 1;
    if (t->group == nullptr) return;
    for (CTriangle* other : t->group->triangles) {
        if (other->tag != 0) continue;
        if (!other->selected) {
            other->tag = 1;
            continue;
        }
        if (t->SharesEdgeWith(other)) ScanSelectedFlood(other, patch);
    }
}

void ScanBorderEdges(CPolygon& patch, bool fast) {
    patch.edges.DeleteAll();
    for (CTriangle* triangle : patch.triangles)
        for (int index = 0; index < 3; ++index) {
            std::unique_ptr<CEdge> edge = triangle->GetEdge(index);
            bool border = true;
            if (fast) {
                int users = 0;
                for (const CTriangle* user : edge->vertexA->triangles)
                    if (user->HasVertex(edge->vertexB) && patch.ContainsTriangle(user)) ++users;
                border = users <= 1;
            } else {
                border = edge->IsBorderOf(patch);
            }
            if (!border || patch.HasEdge(edge.get())) continue;
            edge->posA = edge->vertexA->GetPosition();
            edge->posB = edge->vertexB->GetPosition();
            patch.edges.Add(edge.release());
        }
}

void ScanPushBorderOutward(CPolygon& patch, float distance) {
    constexpr float kHalfPi = 1.5707963705062866f;
    auto safeAcos = [](float cosine) { return std::acos(std::clamp(cosine, -1.0f, 1.0f)); };
    for (CEdge* c : patch.edges) {
        const CEdge* next = nullptr;
        for (const CEdge* other : patch.edges)
            if (other != c && (other->vertexA == c->vertexB || other->vertexB == c->vertexB)) {
                next = other;
                break;
            }
        if (next == nullptr) continue;
        CVector3 n;
        for (const CTriangle* triangle : patch.triangles)
            if (triangle->HasVertices(c->vertexA, c->vertexB)) n = triangle->faceNormal;
        CVector3 incoming = c->posB - c->posA;
        CVector3 outgoingReversed = c->posB - next->posB;
        CVector3 away = incoming.Cross(n);
        incoming.Normalize();
        outgoingReversed.Normalize();
        away.Normalize();
        const bool reflex = safeAcos(away.Dot(outgoingReversed)) > kHalfPi;
        const float halfAngle = safeAcos(incoming.Dot(outgoingReversed)) / 2.0f;
        CVector3 offset;
        if (halfAngle >= kHalfPi - 0.01f && halfAngle <= kHalfPi + 0.01f) {
            offset = away * distance;
        } else {
            const float tangent = std::tan(halfAngle - kHalfPi);
            float k = std::sqrt(tangent * tangent + 1.0f);
            if (reflex) k = -k;
            offset = (incoming + outgoingReversed).Normalized() * (k * distance);
        }
        c->vertexB->SetPosition(c->vertexB->GetPosition() + offset);
    }
}

// --- fixtures ------------------------------------------------------------------------

// An n x n grid of cells on a bumpy surface, diagonals alternating, the
// group's list shuffled; the cells' triangles selected at random with the
// given density. Extra pieces on request: a selected triangle with a repeated
// corner and a selected fin standing on an inner edge of the grid. A second
// group shares the grid's first row of vertices.
struct SBumpyGrid {
    CModelFixture model;
    CGroup* group = nullptr;
    CGroup* other = nullptr;

    SBumpyGrid(int n, unsigned seed, double density, bool extras) {
        std::mt19937 random(seed);
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                model.AddVertex(static_cast<float>(i), static_cast<float>(j), static_cast<float>((i * 7 + j * 3) % 5) * 0.15f);
        auto at = [n](int i, int j) { return i * (n + 1) + j; };
        std::vector<std::array<int, 3>> corners;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                if ((i + j) % 2 == 0) {
                    corners.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                    corners.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
                } else {
                    corners.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
                    corners.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
                }
            }
        if (extras) {
            const int top = model.vertices.GetSize();
            model.AddVertex(1.5f, 1.5f, 2.0f);
            corners.push_back({at(1, 1), at(2, 2), top});         // a fin on the inner edge (1,1)-(2,2)
            corners.push_back({at(3, 3), at(3, 3), at(4, 3)});   // a repeated corner
        }
        std::shuffle(corners.begin(), corners.end(), random);
        group = model.AddGroup("Bumpy");
        std::bernoulli_distribution pick(density);
        for (const auto& c : corners) {
            CTriangle* t = model.AddTriangle(group, c[0], c[1], c[2]);
            t->selected = pick(random) || c[0] == c[1];
        }
        other = model.AddGroup("Other");
        const int below = model.vertices.GetSize();
        for (int i = 0; i <= n; ++i) model.AddVertex(static_cast<float>(i), -1.0f, 0.0f);
        for (int i = 0; i < n; ++i) model.AddTriangle(other, at(i, 0), below + i, at(i + 1, 0))->selected = true;
        ClearTags();
    }
    void ClearTags() {
        for (CGroup* g : model.groups)
            for (CTriangle* t : g->triangles) t->tag = 0;
    }
    std::vector<uint8_t> Tags() const {
        std::vector<uint8_t> tags;
        for (const CGroup* g : model.groups)
            for (const CTriangle* t : g->triangles) tags.push_back(t->tag);
        return tags;
    }
};

using SPatchList = std::vector<std::vector<const CTriangle*>>;

SPatchList Lists(const std::vector<std::unique_ptr<CPolygon>>& patches) {
    SPatchList lists;
    for (const auto& patch : patches) lists.emplace_back(patch->triangles.begin(), patch->triangles.end());
    return lists;
}

// The patches of the group's selected triangles as the extrude tool gathers
// them, by the given flood.
template <class Flood>
std::vector<std::unique_ptr<CPolygon>> Gather(CGroup* group, Flood flood) {
    std::vector<std::unique_ptr<CPolygon>> patches;
    for (CTriangle* t : group->triangles) {
        if (!t->selected || t->tag != 0) continue;
        patches.push_back(std::make_unique<CPolygon>());
        flood(t, *patches.back());
    }
    return patches;
}

struct SEdgeCopy {
    const CVertex* a;
    const CVertex* b;
    CVector3 posA, posB;
    bool operator==(const SEdgeCopy& o) const { return a == o.a && b == o.b && posA == o.posA && posB == o.posB; }
};

std::vector<SEdgeCopy> Copy(const CPolygon& patch) {
    std::vector<SEdgeCopy> copy;
    for (const CEdge* e : patch.edges) copy.push_back({e->vertexA, e->vertexB, e->posA, e->posB});
    return copy;
}

struct SCase {
    int n;
    unsigned seed;
    double density;
    bool extras;
};
const SCase kCases[] = {{12, 1, 0.5, true}, {16, 2, 0.8, true}, {10, 3, 0.25, false}, {20, 4, 0.95, true}};

TEST(PatchAgreementTest, SelectedFloodsMatchTheGroupScan) {
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.seed);
        SBumpyGrid grid(c.n, c.seed, c.density, c.extras);
        // A few selected triangles tagged beforehand stay out of every patch.
        auto preTag = [&grid] {
            for (int i = 0; i < grid.group->triangles.GetSize(); i += 17) grid.group->triangles[i]->tag = 1;
        };
        preTag();
        const SPatchList expected = Lists(Gather(grid.group, ScanSelectedFlood));
        const std::vector<uint8_t> expectedTags = grid.Tags();
        ASSERT_GT(expected.size(), 1u);

        grid.ClearTags();
        preTag();
        EXPECT_EQ(Lists(Gather(grid.group, [](CTriangle* t, CPolygon& p) { t->CollectSelectedPatch(p); })), expected);
        EXPECT_EQ(grid.Tags(), expectedTags);

        grid.ClearTags();
        preTag();
        std::vector<std::unique_ptr<CPolygon>> all;
        CTriangle::CollectSelectedPatches(*grid.group, all);
        EXPECT_EQ(Lists(all), expected);
        EXPECT_EQ(grid.Tags(), expectedTags);

        // A flood started from an unselected triangle.
        for (CTriangle* seed : grid.group->triangles) {
            if (seed->selected) continue;
            grid.ClearTags();
            CPolygon scan;
            ScanSelectedFlood(seed, scan);
            const std::vector<uint8_t> tags = grid.Tags();
            grid.ClearTags();
            CPolygon linear;
            seed->CollectSelectedPatch(linear);
            EXPECT_EQ(std::vector<const CTriangle*>(linear.triangles.begin(), linear.triangles.end()),
                      std::vector<const CTriangle*>(scan.triangles.begin(), scan.triangles.end()));
            EXPECT_EQ(grid.Tags(), tags);
            break;
        }
    }
}

// With freshTags the tags found do not matter: the patches and borders are
// those of a group whose tags were cleared first, and every tag of the group
// is 0 afterwards (the other group's stale tags stay).
TEST(PatchAgreementTest, FreshTagFloodsIgnoreAndClearStaleTags) {
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.seed);
        SBumpyGrid grid(c.n, c.seed, c.density, c.extras);
        std::vector<std::unique_ptr<CPolygon>> expected;
        CTriangle::CollectSelectedPatches(*grid.group, expected, true);
        std::vector<std::vector<SEdgeCopy>> expectedBorders;
        for (const auto& patch : expected) expectedBorders.push_back(Copy(*patch));

        // Stale tags on selected and unselected triangles of both groups.
        grid.ClearTags();
        for (CGroup* g : grid.model.groups)
            for (int i = 0; i < g->triangles.GetSize(); i += 3) g->triangles[i]->tag = 1;
        std::vector<std::unique_ptr<CPolygon>> fresh;
        CTriangle::CollectSelectedPatches(*grid.group, fresh, true, true);
        EXPECT_EQ(Lists(fresh), Lists(expected));
        ASSERT_EQ(fresh.size(), expectedBorders.size());
        for (size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(Copy(*fresh[i]), expectedBorders[i]) << "patch " << i;
        for (const CTriangle* t : grid.group->triangles) EXPECT_EQ(t->tag, 0);
        EXPECT_EQ(grid.other->triangles[0]->tag, 1);
    }
}

TEST(PatchAgreementTest, BorderEdgesMatchThePatchScan) {
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.seed);
        SBumpyGrid grid(c.n, c.seed, c.density, c.extras);
        std::vector<std::unique_ptr<CPolygon>> patches;
        CTriangle::CollectSelectedPatches(*grid.group, patches, true);
        // The borders that came with the floods.
        for (auto& patch : patches) {
            const std::vector<SEdgeCopy> gathered = Copy(*patch);
            ScanBorderEdges(*patch, true);
            EXPECT_EQ(gathered, Copy(*patch)) << patch->triangles.GetSize() << " triangles";
        }
        // The whole group, and a patch that lists two of its triangles twice.
        patches.push_back(std::make_unique<CPolygon>());
        for (CTriangle* t : grid.group->triangles) patches.back()->triangles.Add(t);
        patches.push_back(std::make_unique<CPolygon>());
        for (int i : {0, 1, 2, 3, 0, 4, 2}) patches.back()->triangles.Add(grid.group->triangles[i]);
        for (auto& patch : patches)
            for (bool fast : {false, true}) {
                ScanBorderEdges(*patch, fast);
                const std::vector<SEdgeCopy> expected = Copy(*patch);
                patch->BuildBorderEdges(fast);
                EXPECT_EQ(Copy(*patch), expected) << "fast " << fast << ", " << patch->triangles.GetSize() << " triangles";
            }
    }
}

TEST(PatchAgreementTest, PushedBordersMatchTheEdgeScan) {
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.seed);
        // Two copies of one model: one pushed by the scan, one by the helper.
        SBumpyGrid scanned(c.n, c.seed, c.density, c.extras), linear(c.n, c.seed, c.density, c.extras);
        std::vector<std::unique_ptr<CPolygon>> scannedPatches, linearPatches;
        CTriangle::CollectSelectedPatches(*scanned.group, scannedPatches);
        CTriangle::CollectSelectedPatches(*linear.group, linearPatches);
        ASSERT_EQ(scannedPatches.size(), linearPatches.size());
        for (size_t i = 0; i < scannedPatches.size(); ++i) {
            for (auto* patch : {scannedPatches[i].get(), linearPatches[i].get()}) {
                patch->BuildBorderEdges(true);
                if (i % 3 == 0) patch->OrderBorderLoop();
            }
            for (float distance : {0.3f, -0.2f}) {
                ScanPushBorderOutward(*scannedPatches[i], distance);
                linearPatches[i]->PushBorderOutward(distance);
            }
        }
        const SBumpyGrid untouched(c.n, c.seed, c.density, c.extras);
        ASSERT_EQ(scanned.model.vertices.GetSize(), linear.model.vertices.GetSize());
        int moved = 0;
        for (int v = 0; v < scanned.model.vertices.GetSize(); ++v) {
            const CVector3 expected = scanned.model.vertices[v]->GetPosition();
            // A corner folded flat back on itself is pushed by 1 / sin 0: huge
            // offsets whose last bits depend on how the compiler laid out the
            // arithmetic, so positions agree to a relative 1e-5.
            const CVector3 got = linear.model.vertices[v]->GetPosition();
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(got[axis], expected[axis], 1e-5f * std::max(1.0f, std::fabs(expected[axis]))) << "vertex " << v;
            if (!(expected == untouched.model.vertices[v]->GetPosition())) ++moved;
        }
        EXPECT_GT(moved, 0);
    }
}

// A vertex moved along its selected triangles' normals without writing tags
// lands exactly where the tagging walk puts it: random fans with normals
// near each other in chains (near is not transitive), unselected members, a
// triangle listed twice and fans too large for the tag-free walk. An
// unselected triangle tagged beforehand sends the vertex down the tagging
// walk, without changing what it counts.
TEST(PatchAgreementTest, MovesAlongSelectedNormalsMatchTheTaggingWalk) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_real_distribution<float> nudge(-0.0008f, 0.0008f);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const int fan = 3 + round % 20;  // up to 22 triangles
        CModelFixture model;
        model.AddVertex(0, 0, 0);
        for (int i = 0; i <= fan; ++i) model.AddVertex(std::cos(0.3f * i), std::sin(0.3f * i), 0.1f * (i % 3));
        CGroup* g = model.AddGroup();
        const CVector3 bases[3] = {CVector3(0, 0, 1), CVector3(1, 0, 0), CVector3(0, 0.6f, 0.8f)};
        CVector3 previous = bases[0];
        for (int i = 0; i < fan; ++i) {
            CTriangle* t = model.AddTriangle(g, 0, i + 1, i + 2);
            // Stored normals: a chain of small steps, or a jump to another direction.
            const int kind = pick(random);
            previous = kind == 0 ? bases[i % 3] : previous + CVector3(nudge(random), nudge(random), 0);
            t->faceNormal = previous;
            t->selected = kind != 3;
        }
        if (round % 5 == 0) model.vertices[0]->triangles.Add(g->triangles[1]);  // listed twice
        CTriangle* bystander = model.AddTriangle(g, 0, fan + 1, 1);
        bystander->faceNormal = CVector3(0, 1, 0);

        CVertex* apex = model.vertices[0];
        apex->MoveAlongSelectedNormals(1.5f);
        const CVector3 tagFree = apex->GetPosition();
        for (const CTriangle* t : apex->triangles) EXPECT_EQ(t->tag, 0);

        apex->SetPosition(CVector3(0, 0, 0));
        bystander->tag = 1;
        apex->MoveAlongSelectedNormals(1.5f);
        EXPECT_EQ(apex->GetPosition(), tagFree);
        for (const CTriangle* t : apex->triangles) EXPECT_EQ(t->tag, 0);
        EXPECT_FALSE(tagFree == CVector3(0, 0, 0));

        // The list in another order (as a weld or a reopen leaves it) moves
        // the vertex to the same place.
        std::vector<CTriangle*> listed(apex->triangles.begin(), apex->triangles.end());
        std::shuffle(listed.begin(), listed.end(), random);
        apex->triangles.RemoveAll();
        for (CTriangle* t : listed) apex->triangles.Add(t);
        apex->SetPosition(CVector3(0, 0, 0));
        apex->MoveAlongSelectedNormals(1.5f);
        EXPECT_EQ(apex->GetPosition(), tagFree);
    }
}

// The sum of the distinct selected normals, one against all the others:
// each selected triangle once, taken in the sums' order (by x, then y, then
// z), a normal counting unless one counted before is near it.
static CVector3 QuadraticSelectedNormalSum(const CVertex& vertex) {
    std::vector<const CTriangle*> selected;
    for (const CTriangle* triangle : vertex.triangles)
        if (triangle->selected && std::find(selected.begin(), selected.end(), triangle) == selected.end())
            selected.push_back(triangle);
    std::vector<CVector3> normals;
    for (const CTriangle* triangle : selected) normals.push_back(triangle->faceNormal);
    std::sort(normals.begin(), normals.end(), CDistinctNormalSum::TakenBefore);
    std::vector<CVector3> counted;
    CVector3 sum;
    for (const CVector3& normal : normals) {
        bool seen = false;
        for (const CVector3& other : counted) seen = seen || normal.IsNear(other, 0.001f);
        if (seen) continue;
        sum += normal;
        counted.push_back(normal);
    }
    return sum;
}

// Fans of thousands of triangles (a cone's apex) with repeated, near and
// far normals land where the one-against-all walk puts them.
TEST(PatchAgreementTest, LargeFansMoveAlongTheSameSumAsTheOneAgainstAllWalk) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> nudge(-0.0006f, 0.0006f);
    for (const int fan : {17, 400, 3000}) {
        SCOPED_TRACE(fan);
        CModelFixture model;
        model.AddVertex(0, 0, 0);
        for (int i = 0; i <= fan; ++i) model.AddVertex(std::cos(0.01f * i), std::sin(0.01f * i), 1.0f);
        CGroup* g = model.AddGroup();
        CVector3 previous(0, 0, 1);
        for (int i = 0; i < fan; ++i) {
            CTriangle* t = model.AddTriangle(g, 0, i + 1, i + 2);
            switch (i % 4) {
                case 0: previous = CVector3(unit(random), unit(random), unit(random)).Normalized(); break;
                case 1: previous = previous + CVector3(nudge(random), nudge(random), nudge(random)); break;
                case 2: break;  // the same normal again
                default: previous = CVector3(0, 0, 1) + CVector3(nudge(random), 0, 0); break;
            }
            t->faceNormal = previous;
            t->selected = i % 7 != 3;
        }
        model.vertices[0]->triangles.Add(g->triangles[5]);  // listed twice
        CVertex* apex = model.vertices[0];
        const CVector3 expected = CVector3() + QuadraticSelectedNormalSum(*apex).Normalized() * 1.5f;
        apex->MoveAlongSelectedNormals(1.5f);
        EXPECT_EQ(apex->GetPosition(), expected);
        for (const CTriangle* t : apex->triangles) EXPECT_EQ(t->tag, 0);
    }
}

// Ten thousand separate selected squares in one group of forty thousand
// triangles: each patch and its border cost their own size, not the group's.
TEST(PatchAgreementTest, ManySmallPatchesOfALargeGroup) {
    CModelFixture model;
    const int columns = 20000;
    for (int i = 0; i <= columns; ++i) {
        model.AddVertex(static_cast<float>(i), 0, 0);
        model.AddVertex(static_cast<float>(i), 1, 0);
    }
    CGroup* g = model.AddGroup("Strip");
    for (int i = 0; i < columns; ++i) {
        const int b0 = 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        const bool selected = i % 2 == 0;
        model.AddTriangle(g, b0, b1, t1)->selected = selected;
        model.AddTriangle(g, b0, t1, t0)->selected = selected;
    }
    std::vector<std::unique_ptr<CPolygon>> patches;
    CTriangle::CollectSelectedPatches(*g, patches);
    ASSERT_EQ(patches.size(), static_cast<size_t>(columns / 2));
    for (auto& patch : patches) {
        ASSERT_EQ(patch->triangles.GetSize(), 2);
        patch->BuildBorderEdges(true);
        ASSERT_EQ(patch->edges.GetSize(), 4);
        ASSERT_TRUE(patch->OrderBorderLoop());
        patch->PushBorderOutward(0.25f);
    }
    // The first square grew by a quarter on each side.
    EXPECT_FLOAT_EQ(model.vertices[0]->x, -0.25f);
    EXPECT_FLOAT_EQ(model.vertices[0]->y, -0.25f);
    EXPECT_FLOAT_EQ(model.vertices[3]->x, 1.25f);
    EXPECT_FLOAT_EQ(model.vertices[3]->y, 1.25f);
}

}  // namespace
