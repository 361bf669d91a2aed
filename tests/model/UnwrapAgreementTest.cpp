// The unwrappers' linear-time layout against the way they used to work
// (every vertex turned for every patch, neighbours found by scanning the
// group, one recursion per patch), on a few thousand patches of random
// folded strips and loose triangles: the same layout within 1e-4.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <sstream>
#include <fstream>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "ModelFixtures.h"
#include "model/Geometry.h"
#include "model/QuaternionRotation.h"
#include "platform/HostServices.h"
#include "platform/RecordingHostServices.h"

namespace {

CTriangle* FirstNotDone(const CObjArray<CTriangle>& list, int start) {
    for (int i = std::max(start, 0); i < list.GetSize(); ++i)
        if (!list[i]->selected) return list[i];
    return nullptr;
}

CVector3 TurnSeedTowardsX(CGroup& group, CVertexArray& vertices, const CTriangle* seed) {
    const CVector3 n = seed->faceNormal;
    CVector3 axis = n.Cross(CVector3(1, 0, 0)).Normalized();
    if (axis.IsZero()) axis = CVector3(0, 1, 0);
    const CQuaternion q = QuaternionFromAxisAngle(axis, std::acos(ClampFloat(n.x, -1.0f, 1.0f)));
    group.RotateFaceNormals(q);
    for (CVertex* vertex : vertices) vertex->SetPosition(RotateByQuaternion(q, vertex->GetPosition()));
    return axis;
}

// The former CGroup::Flatten and CGroup::Unfold, over the per-patch steps.
void FlattenAsBefore(CGroup& group, CVertexArray& vertices, float maxAngle) {
    while (CTriangle* seed = FirstNotDone(group.triangles, 0)) {
        TurnSeedTowardsX(group, vertices, seed);
        seed->FlattenPatch(vertices, maxAngle, CVector3());
    }
}

void UnfoldAsBefore(CGroup& group, CVertexArray& vertices, int seed) {
    int start = seed;
    while (CTriangle* first = FirstNotDone(group.triangles, start)) {
        const CVector3 hinge = TurnSeedTowardsX(group, vertices, first);
        first->UnfoldFrom(vertices, hinge, CVector3());
        start = 0;
    }
}

// Strips of five triangles folding at random angles, and loose triangles,
// at random places and turns; the same for every seed.
std::unique_ptr<CModelFixture> RandomPatches(int strips, int loose) {
    auto model = std::make_unique<CModelFixture>();
    CGroup* group = model->AddGroup();
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> place(-25.0f, 25.0f), step(-1.0f, 1.0f);
    auto point = [&](const CVector3& near) {
        return near + CVector3(step(random), step(random), step(random));
    };
    for (int s = 0; s < strips; ++s) {
        const int first = model->vertices.GetSize();
        CVector3 p(place(random), place(random), place(random));
        for (int k = 0; k < 7; ++k) {
            p = point(p) + CVector3(0.8f, 0, 0);
            model->AddVertex(p.x, p.y, p.z);
        }
        for (int k = 0; k < 5; ++k) {
            if (k % 2 == 0) model->AddTriangle(group, first + k, first + k + 1, first + k + 2);
            else model->AddTriangle(group, first + k + 1, first + k, first + k + 2);
        }
    }
    for (int l = 0; l < loose; ++l) {
        const int first = model->vertices.GetSize();
        const CVector3 p(place(random), place(random), place(random));
        for (int k = 0; k < 3; ++k) {
            const CVector3 q = point(p);
            model->AddVertex(q.x, q.y, q.z);
        }
        model->AddTriangle(group, first, first + 1, first + 2);
    }
    return model;
}

void ExpectSameLayout(CModelFixture& before, CModelFixture& now, float tolerance) {
    CGroup& a = *before.groups[0];
    CGroup& b = *now.groups[0];
    a.NormalizeUVs();
    b.NormalizeUVs();
    int far = 0;
    for (int t = 0; t < a.triangles.GetSize(); ++t) {
        EXPECT_EQ(a.triangles[t]->selected, b.triangles[t]->selected);
        for (int c = 0; c < 3; ++c) {
            const CTexCoord& x = a.triangles[t]->texCoords[c];
            const CTexCoord& y = b.triangles[t]->texCoords[c];
            if (std::fabs(x.u - y.u) > tolerance || std::fabs(x.v - y.v) > tolerance) ++far;
        }
    }
    EXPECT_EQ(far, 0);
    // The vertices end up turned alike (in a box 50 wide; the former way
    // drifts by a few thousandths over the run).
    float worst = 0;
    for (int i = 0; i < before.vertices.GetSize(); ++i)
        worst = std::max(worst, (before.vertices[i]->GetPosition() - now.vertices[i]->GetPosition()).Length());
    EXPECT_LT(worst, 0.02f);
}

}  // namespace

TEST(UnwrapAgreement, UnfoldLaysOutAsBefore) {
    CRecordingHostServices host;
    SetHost(&host);
    auto before = RandomPatches(150, 700);
    auto now = RandomPatches(150, 700);
    UnfoldAsBefore(*before->groups[0], before->vertices, 0);
    const int stepsBefore = host.progressPosition;
    host.progressPosition = 0;
    now->groups[0]->Unfold(now->vertices, 0);
    EXPECT_EQ(host.progressPosition, stepsBefore);
    SetHost(nullptr);
    ExpectSameLayout(*before, *now, 1e-4f);
}

TEST(UnwrapAgreement, FlattenLaysOutAsBefore) {
    auto before = RandomPatches(150, 700);
    auto now = RandomPatches(150, 700);
    FlattenAsBefore(*before->groups[0], before->vertices, 0.5f);
    now->groups[0]->Flatten(now->vertices, 0.5f);
    // The former flatten turned every vertex there and back for each patch
    // in single precision, which drifts by about 1e-4 over a few thousand patches.
    ExpectSameLayout(*before, *now, 2e-4f);
}

// A sheet of square pyramids side by side (each square split into four
// triangles meeting at its raised centre), the triangles in shuffled order:
// every triangle lies as far from flat as every other, so the order among
// equals decides from which neighbour each one is unfolded.
std::unique_ptr<CModelFixture> PyramidSheet(int rows, int columns) {
    auto model = std::make_unique<CModelFixture>();
    CGroup* group = model->AddGroup();
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) model->AddVertex(float(c), float(r), 0.0f);
    const int centres = model->vertices.GetSize();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) model->AddVertex(float(c) + 0.5f, float(r) + 0.5f, 0.4f);
    std::vector<std::array<int, 3>> corners;
    auto at = [&](int r, int c) { return r * (columns + 1) + c; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int m = centres + r * columns + c;
            corners.push_back({at(r, c), at(r, c + 1), m});
            corners.push_back({at(r, c + 1), at(r + 1, c + 1), m});
            corners.push_back({at(r + 1, c + 1), at(r + 1, c), m});
            corners.push_back({at(r + 1, c), at(r, c), m});
        }
    std::mt19937 random(5);
    std::shuffle(corners.begin(), corners.end(), random);
    for (const auto& t : corners) model->AddTriangle(group, t[0], t[1], t[2]);
    return model;
}

namespace {

// Appends the group's texture coordinates as text, to six decimals.
void AppendLayout(const CGroup& group, std::string& layout) {
    for (const CTriangle* t : group.triangles)
        for (const CTexCoord& c : t->texCoords) {
            char text[64];
            std::snprintf(text, sizeof text, "%.6f %.6f\n", c.u, c.v);
            layout += text;
        }
}

// The layout against the golden file of that name (written first when
// ZELK_UPDATE_GOLDENS is set).
void ExpectGoldenLayout(const std::string& layout, const std::string& name) {
    const std::string golden = std::string(ZELK_TEST_DATA) + "/unwrap/" + name;
    if (std::getenv("ZELK_UPDATE_GOLDENS") != nullptr) std::ofstream(golden, std::ios::binary) << layout;
    std::ifstream in(golden, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(layout, expected.str());
}

}  // namespace

// The layout of the pyramid sheet from three seeds as text (coordinates to
// six decimals), against the golden written by the unfold as it was before
// its lists and look-ups were reworked. (The former per-patch way above
// orders exactly equal neighbours by its own rounding, so it is no reference
// here.) With ZELK_UPDATE_GOLDENS set the golden is written first.
TEST(UnwrapAgreement, EqualNeighboursUnfoldAsBefore) {
    std::string layout;
    for (int seed : {0, 7, 123}) {
        auto model = PyramidSheet(6, 5);
        model->groups[0]->Unfold(model->vertices, seed);
        model->groups[0]->NormalizeUVs();
        AppendLayout(*model->groups[0], layout);
    }
    ExpectGoldenLayout(layout, "pyramid_sheet_unfold.txt");
}

TEST(UnwrapAgreement, AStripOfManyPatchesUnfoldsWithoutRecursion) {
    // 70,000 triangles folding one after the other: each its own patch,
    // each unfolded from the one before (one call per patch used to overflow
    // the stack a little beyond 60,000).
    CModelFixture model;
    CGroup* group = model.AddGroup();
    for (int k = 0; k < 70002; ++k)
        model.AddVertex(float(k / 2), float(k % 2), (k % 3 == 0) ? 0.3f : 0.0f);
    for (int k = 0; k < 70000; ++k) {
        if (k % 2 == 0) model.AddTriangle(group, k, k + 1, k + 2);
        else model.AddTriangle(group, k + 1, k, k + 2);
    }
    group->Unfold(model.vertices, 0);
    for (const CTriangle* t : group->triangles) {
        EXPECT_TRUE(t->selected);
        for (const CTexCoord& c : t->texCoords) ASSERT_TRUE(std::isfinite(c.u) && std::isfinite(c.v));
    }
    // Laid flat: each triangle's texture edges as long as its edges in space.
    const CTriangle* last = group->triangles[69999];
    const float length = (last->CornerPosition(0) - last->CornerPosition(1)).Length();
    const CTexCoord& a = last->texCoords[0];
    const CTexCoord& b = last->texCoords[1];
    EXPECT_NEAR(std::hypot(a.u - b.u, a.v - b.v), length, 1e-2);
}

// A closed sphere: every triangle faces its own way, so each is a patch of
// its own, met at its corners by many it does not join, and unfolded from a
// neighbour across an edge.
std::unique_ptr<CModelFixture> Sphere(int rings, int segments) {
    auto model = std::make_unique<CModelFixture>();
    CGroup* group = model->AddGroup();
    model->AddVertex(0.0f, 1.0f, 0.0f);
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const float polar = 3.14159265f * float(r) / float(rings);
            const float around = 6.2831853f * float(s) / float(segments);
            model->AddVertex(std::sin(polar) * std::cos(around), std::cos(polar), std::sin(polar) * std::sin(around));
        }
    const int south = model->vertices.GetSize();
    model->AddVertex(0.0f, -1.0f, 0.0f);
    auto at = [&](int r, int s) { return 1 + (r - 1) * segments + s % segments; };
    for (int s = 0; s < segments; ++s) model->AddTriangle(group, 0, at(1, s + 1), at(1, s));
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            model->AddTriangle(group, at(r, s), at(r, s + 1), at(r + 1, s + 1));
            model->AddTriangle(group, at(r, s), at(r + 1, s + 1), at(r + 1, s));
        }
    for (int s = 0; s < segments; ++s) model->AddTriangle(group, south, at(rings - 1, s), at(rings - 1, s + 1));
    return model;
}

// The layout against a golden written by the unfold before single-triangle
// patches were found without their walk. (The per-patch way orders the
// sphere's equal neighbours by its own rounding.)
TEST(UnwrapAgreement, ASphereOfSinglePatchesUnfoldsAsBefore) {
    std::string layout;
    for (int seed : {0, 77}) {
        auto model = Sphere(12, 16);
        model->groups[0]->Unfold(model->vertices, seed);
        model->groups[0]->NormalizeUVs();
        for (const CTriangle* t : model->groups[0]->triangles) EXPECT_TRUE(t->selected);
        AppendLayout(*model->groups[0], layout);
    }
    ExpectGoldenLayout(layout, "sphere_unfold.txt");
}

TEST(UnwrapAgreement, ASphereOfSinglePatchesFlattensAsBefore) {
    // Within 3 degrees each triangle is a patch; within 30 some join.
    for (float angle : {0.05f, 0.5f}) {
        auto before = Sphere(12, 16);
        auto now = Sphere(12, 16);
        FlattenAsBefore(*before->groups[0], before->vertices, angle);
        now->groups[0]->Flatten(now->vertices, angle);
        ExpectSameLayout(*before, *now, 2e-4f);
    }
}

// A shallow dome: a centre a little above rings of segments vertices, each
// ring lower than the one inside it. Neighbouring triangles of the fan face
// nearly the same way, so its patches are chains of them, and whether one
// joins is decided also by the triangles that met it only at the centre.
// With odd triangles added (a corner twice, one twice, a fin, one turned
// over) and the group's order shuffled, the corners' lists are looked up in
// the vertices rather than made from the group.
std::unique_ptr<CModelFixture> ShallowDome(int rings, int segments, bool odd) {
    auto model = std::make_unique<CModelFixture>();
    CGroup* group = model->AddGroup();
    model->AddVertex(0.0f, 0.0f, 0.0004f);
    for (int r = 1; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const float radius = float(r) / float(rings);
            const float around = 6.2831853f * float(s) / float(segments);
            model->AddVertex(radius * std::cos(around), radius * std::sin(around), -0.005f * radius * radius);
        }
    auto at = [&](int r, int s) { return 1 + (r - 1) * segments + s % segments; };
    for (int s = 0; s < segments; ++s) model->AddTriangle(group, 0, at(1, s), at(1, s + 1));
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            model->AddTriangle(group, at(r, s), at(r + 1, s), at(r + 1, s + 1));
            model->AddTriangle(group, at(r, s), at(r + 1, s + 1), at(r, s + 1));
        }
    if (odd) {
        std::mt19937 random(3);
        for (int k = 0; k < 12; ++k) {
            const int r = 1 + int(random() % unsigned(rings - 1));
            const int s = int(random() % unsigned(segments));
            const int a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1);
            switch (k % 4) {
            case 0: model->AddTriangle(group, a, a, b); break;
            case 1: model->AddTriangle(group, a, b, c); break;
            case 2: {
                const CVector3 p = model->vertices[a]->GetPosition();
                model->AddVertex(p.x, p.y, p.z + 0.3f);
                model->AddTriangle(group, a, b, model->vertices.GetSize() - 1);
                break;
            }
            default: model->AddTriangle(group, c, b, a); break;
            }
        }
        std::shuffle(group->triangles.Items().begin(), group->triangles.Items().end(), random);
    }
    return model;
}

// The layouts, done marks and progress steps of two domes unfolded from two
// seeds and flattened, against a golden written by the unfold as it was
// before each triangle's neighbours across edges were listed once and the
// triangles met only at a corner were looked at only when reached.
TEST(UnwrapAgreement, AShallowDomeUnfoldsAsBefore) {
    CRecordingHostServices host;
    SetHost(&host);
    std::string layout;
    for (const bool odd : {false, true}) {
        for (const int seed : {0, 100}) {
            auto model = ShallowDome(5, 40, odd);
            host.progressPosition = 0;
            model->groups[0]->Unfold(model->vertices, seed);
            layout += "unfold " + std::to_string(seed) + " steps " + std::to_string(host.progressPosition) + "\n";
            for (const CTriangle* t : model->groups[0]->triangles) layout += t->selected ? "+" : "-";
            layout += "\n";
            model->groups[0]->NormalizeUVs();
            AppendLayout(*model->groups[0], layout);
        }
        auto model = ShallowDome(5, 40, odd);
        model->groups[0]->Flatten(model->vertices, 0.002f);
        model->groups[0]->NormalizeUVs();
        layout += "flatten\n";
        AppendLayout(*model->groups[0], layout);
    }
    SetHost(nullptr);
    ExpectGoldenLayout(layout, "shallow_dome_unfold.txt");
}
