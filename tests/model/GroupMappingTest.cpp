#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ModelFixtures.h"
#include "model/Polygon.h"
#include "model/Quaternion.h"
#include "model/QuaternionRotation.h"
#include "platform/HostServices.h"
#include "platform/RecordingHostServices.h"

namespace {

constexpr float kPi = 3.14159265f;

// A single triangle on the three points, in a group of its own.
CTriangle* AddLoose(CModelFixture& model, const CVector3 (&p)[3]) {
    const int base = model.vertices.GetSize();
    for (const CVector3& q : p) model.AddVertex(q.x, q.y, q.z);
    return model.AddTriangle(model.AddGroup(), base, base + 1, base + 2);
}

// The point at angle a (degrees, as the mappings count it: 0..360 from -y
// towards -x) on a circle of radius 1 around the z axis, at height z.
CVector3 AtAngle(float a, float z) {
    const float r = (a - 180.0f) * kPi / 180.0f;
    return CVector3(std::sin(r), std::cos(r), z);
}

float UVDistance(const CTriangle* t, int i, int j) {
    const float du = t->texCoords[i].u - t->texCoords[j].u;
    const float dv = t->texCoords[i].v - t->texCoords[j].v;
    return std::sqrt(du * du + dv * dv);
}

bool UVNear(const CTexCoord* a, const CTexCoord* b) {
    return std::fabs(a->u - b->u) + std::fabs(a->v - b->v) < 1e-4f;
}

TEST(GroupMappingTest, PlanarFitsEachSideToTheBounds) {
    CModelFixture model;
    CGroup* g = BuildSquare(model);
    for (CVertex* v : model.vertices) v->x *= 2;  // (0, 0) .. (2, 1)
    g->MapPlanar(2, false);
    for (const CTriangle* t : g->triangles)
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(t->texCoords[k].u, t->vertices[k]->x / 2);
            EXPECT_FLOAT_EQ(t->texCoords[k].v, t->vertices[k]->y);
        }
}

TEST(GroupMappingTest, PlanarOnlyTaggedMapsAndClearsThoseAlone) {
    CModelFixture model;
    CGroup* g = BuildSquare(model);
    g->triangles[1]->texCoords[0] = CTexCoord(7, 7);
    g->triangles[0]->tag = 1;
    // Bounds of triangle 0 alone: x 0..1, y 0..1.
    g->MapPlanar(2, true);
    EXPECT_EQ(g->triangles[0]->tag, 0);
    EXPECT_EQ(g->triangles[0]->texCoords[2], CTexCoord(1, 1));
    EXPECT_EQ(g->triangles[1]->texCoords[0], CTexCoord(7, 7)) << "untagged stays";
}

TEST(GroupMappingTest, PlanarWithAZeroExtentMapsThatSideToZero) {
    CModelFixture model;
    CGroup* g = BuildSquare(model);  // flat in z: along axis 1 the v extent is 0
    g->MapPlanar(1, false);
    for (const CTriangle* t : g->triangles)
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(t->texCoords[k].u, t->vertices[k]->x);
            EXPECT_EQ(t->texCoords[k].v, 0.0f);
        }
}

TEST(GroupMappingTest, CylindricalSeamAndHeight) {
    CModelFixture model;
    CTriangle* t = AddLoose(model, {AtAngle(10, -1), AtAngle(350, 0), AtAngle(20, 1)});
    t->group->MapCylindrical(CVector3(), 2, 4.0f);
    // The corners at or below 180 degrees move up by one: no stretch over the texture.
    EXPECT_NEAR(t->texCoords[0].u, 1 + 10 / 360.0f, 1e-4f);
    EXPECT_NEAR(t->texCoords[1].u, 350 / 360.0f, 1e-4f);
    EXPECT_NEAR(t->texCoords[2].u, 1 + 20 / 360.0f, 1e-4f);
    EXPECT_FLOAT_EQ(t->texCoords[0].v, 0.25f);
    EXPECT_FLOAT_EQ(t->texCoords[1].v, 0.5f);
    EXPECT_FLOAT_EQ(t->texCoords[2].v, 0.75f);

    CModelFixture plain;
    CTriangle* p = AddLoose(plain, {AtAngle(90, 0), AtAngle(100, 0), AtAngle(120, 0)});
    p->group->MapCylindrical(CVector3(), 2, 1.0f);
    EXPECT_NEAR(p->texCoords[0].u, 0.25f, 1e-4f) << "no seam, no shift";
}

TEST(GroupMappingTest, CylindricalPoleTakesTheMeanOfTheOtherCorners) {
    CModelFixture model;
    CTriangle* t = AddLoose(model, {AtAngle(90, 0), CVector3(0, 0, 1), AtAngle(180, 0)});
    t->group->MapCylindrical(CVector3(), 2, 0.0f);
    EXPECT_NEAR(t->texCoords[1].u, (0.25f + 0.5f) / 2, 1e-4f);
    // A band of no height puts every corner on the middle line, not NaN.
    for (const CTexCoord& c : t->texCoords) EXPECT_EQ(c.v, 0.5f);
}

TEST(GroupMappingTest, SphericalSeamPoleAndLatitude) {
    CModelFixture model;
    // Threshold 180: a difference of 180.05 degrees counts as a seam here.
    CTriangle* seam = AddLoose(model, {AtAngle(100, 0), AtAngle(280.05f, 0), AtAngle(150, 0)});
    seam->group->MapSpherical(CVector3(), 2);
    EXPECT_NEAR(seam->texCoords[0].u, 1 + 100 / 360.0f, 1e-4f);
    EXPECT_NEAR(seam->texCoords[1].u, 280.05f / 360.0f, 1e-4f);
    // v is the angle from the axis in radians over 180.
    EXPECT_NEAR(seam->texCoords[0].v, (kPi / 2) / 180, 1e-6f);

    CTriangle* pole = AddLoose(model, {CVector3(0, 0, 2), AtAngle(90, 0), AtAngle(180, 1)});
    pole->group->MapSpherical(CVector3(), 2);
    EXPECT_NEAR(pole->texCoords[0].u, (0.25f + 0.5f) / 2, 1e-4f);
    EXPECT_EQ(pole->texCoords[0].v, 0.0f) << "on the axis: angle 0, finite";
    EXPECT_NEAR(pole->texCoords[2].v, (kPi / 4) / 180, 1e-6f);

    CTriangle* south = AddLoose(model, {CVector3(0, 0, -3), AtAngle(90, 0), AtAngle(180, 0)});
    south->group->MapSpherical(CVector3(), 2);
    EXPECT_NEAR(south->texCoords[0].v, kPi / 180, 1e-6f);
}

TEST(GroupMappingTest, NormalizeUVs) {
    CModelFixture model;
    CGroup* g = BuildSquare(model);
    for (CTriangle* t : g->triangles)
        for (int k = 0; k < 3; ++k) t->texCoords[k] = CTexCoord(2 + 2 * t->vertices[k]->x, 1 + t->vertices[k]->y);
    g->NormalizeUVs();
    for (const CTriangle* t : g->triangles)
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(t->texCoords[k].u, t->vertices[k]->x);
            EXPECT_FLOAT_EQ(t->texCoords[k].v, t->vertices[k]->y / 2);
        }

    // All equal: they move to (0, 0) instead of becoming NaN.
    for (CTriangle* t : g->triangles)
        for (CTexCoord& c : t->texCoords) c = CTexCoord(3, 4);
    g->NormalizeUVs();
    for (const CTriangle* t : g->triangles)
        for (const CTexCoord& c : t->texCoords) EXPECT_EQ(c, CTexCoord(0, 0));

    CGroup empty;
    empty.NormalizeUVs();  // nothing to do, nothing raised
}

TEST(GroupMappingTest, RotateFaceNormals) {
    CModelFixture model;
    CGroup* g = BuildSquare(model);  // normals +z
    g->RotateFaceNormals(QuaternionFromAxisAngle(CVector3(1, 0, 0), kPi / 2));
    for (const CTriangle* t : g->triangles) EXPECT_TRUE(t->faceNormal.IsNear(CVector3(0, -1, 0), 1e-5f));
}

// A cube unwrapped by Flatten or Unfold: six flat patches, all selected,
// each face's UVs the same shape as the face.
struct UnwrapCase {
    const char* what;
    bool unfold;
    float maxAngle;
    int seed;
};

class CubeUnwrapTest : public ::testing::TestWithParam<UnwrapCase> {};

TEST_P(CubeUnwrapTest, SixUndistortedPatches) {
    const UnwrapCase& c = GetParam();
    CRecordingHostServices host;
    SetHost(&host);
    CModelFixture model;
    CGroup* cube = BuildCube(model, 2.0f);
    if (c.unfold)
        cube->Unfold(model.vertices, c.seed);
    else
        cube->Flatten(model.vertices, c.maxAngle);
    SetHost(nullptr);

    EXPECT_EQ(host.progressPosition, 12) << "one step per triangle";
    for (const CTriangle* t : cube->triangles) {
        EXPECT_TRUE(t->selected);
        // No distortion: every UV edge as long as its edge in space (the
        // vertices may end up turned, which keeps lengths).
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            const float length = (t->CornerPosition(i) - t->CornerPosition(j)).Length();
            EXPECT_NEAR(UVDistance(t, i, j), length, 1e-4f) << c.what;
        }
    }
    // The two triangles of each face were laid out together: they agree on
    // their shared diagonal, so each face is one flat patch.
    for (int face = 0; face < 6; ++face) {
        const CTriangle* a = cube->triangles[2 * face];
        const CTriangle* b = cube->triangles[2 * face + 1];
        int agreeing = 0;
        for (const CVertex* v : a->vertices)
            if (b->HasVertex(v) && UVNear(a->GetTexCoord(v), b->GetTexCoord(v))) ++agreeing;
        EXPECT_EQ(agreeing, 2) << c.what << " face " << face;
    }
    // The cube keeps its shape: the vertices are only turned as a whole.
    EXPECT_NEAR((model.vertices[0]->GetPosition() - model.vertices[7]->GetPosition()).Length(), 2 * std::sqrt(3.0f), 1e-4f);
}

// Unfold lays neighbouring faces edge to edge: every face but the seed's
// meets an earlier one along an edge with the same UVs at both ends.
TEST(GroupMappingTest, UnfoldLaysFacesEdgeToEdge) {
    CModelFixture model;
    CGroup* cube = BuildCube(model);
    cube->Unfold(model.vertices, 4);
    const int seedFace = 2;
    for (int face = 0; face < 6; ++face) {
        if (face == seedFace) continue;
        bool attached = false;
        for (int side = 0; side < 2 && !attached; ++side) {
            const CTriangle* t = cube->triangles[2 * face + side];
            for (const CTriangle* other : cube->triangles) {
                if (other == t || other == cube->triangles[2 * face + 1 - side]) continue;
                int shared = 0;
                for (const CVertex* v : t->vertices)
                    if (other->HasVertex(v) && UVNear(t->GetTexCoord(v), other->GetTexCoord(v))) ++shared;
                if (shared == 2) attached = true;
            }
        }
        EXPECT_TRUE(attached) << "face " << face;
    }
}

TEST(GroupMappingTest, UnfoldFromASeedPastTheEndDoesNothing) {
    CModelFixture model;
    CGroup* cube = BuildCube(model);
    cube->Unfold(model.vertices, 12);
    for (const CTriangle* t : cube->triangles) EXPECT_FALSE(t->selected);
}

TEST(GroupMappingTest, FlattenJoinsFacesWithinTheAngle) {
    // Two sides of a roof, each tilted 20 degrees, 40 degrees (0.70 rad)
    // apart: one patch within 0.8 rad, two within 0.5 rad.
    for (float maxAngle : {0.8f, 0.5f}) {
        CModelFixture model;
        const float h = std::tan(20 * kPi / 180);
        model.AddVertex(0, 0, 0);
        model.AddVertex(1, 0, h);
        model.AddVertex(2, 0, 0);
        model.AddVertex(0, 1, 0);
        model.AddVertex(1, 1, h);
        model.AddVertex(2, 1, 0);
        CGroup* g = model.AddGroup();
        model.AddTriangle(g, 0, 1, 4);
        model.AddTriangle(g, 0, 4, 3);
        model.AddTriangle(g, 1, 2, 5);
        model.AddTriangle(g, 1, 5, 4);
        g->Flatten(model.vertices, maxAngle);
        // Along the ridge the two sides meet in the same UVs only when
        // they were projected as one patch.
        const CTriangle* left = g->triangles[0];
        const CTriangle* right = g->triangles[2];
        const CVertex* ridge = model.vertices[1];
        EXPECT_EQ(UVNear(left->GetTexCoord(ridge), right->GetTexCoord(ridge)), maxAngle == 0.8f) << maxAngle;
        for (const CTriangle* t : g->triangles) EXPECT_TRUE(t->selected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cube, CubeUnwrapTest,
                         ::testing::Values(UnwrapCase{"flatten 45 degrees", false, kPi / 4, 0},
                                           UnwrapCase{"flatten 0", false, 0.0f, 0},
                                           UnwrapCase{"unfold from 0", true, 0, 0},
                                           UnwrapCase{"unfold from 7", true, 0, 7}));

// A tube of 12 sides bent round a quarter circle of radius 0.5 with rings of
// radius 1, as a loft sweeps it: at the inner side every ring passes through
// the bend's axis, so the triangles there are slivers with two corners a
// rounding step apart (or on one place), their face normals noise. The
// corners are jittered by a hair (jitter, relative to the size).
CGroup* BentTubeWithSlivers(CModelFixture& model, float size, float jitter) {
    std::vector<std::pair<CVector3, float>> frames = {{{0, 0, 0}, 0.0f}, {{4.5f, 0, 0}, 0.0f}};
    const float bend = 0.5f;
    for (int k = 1; k <= 3; ++k) {
        const float a = kPi / 2 * static_cast<float>(k) / 3;
        frames.push_back({{4.5f + bend * std::sin(a), bend - bend * std::cos(a), 0}, a});
    }
    frames.push_back({{4.5f + bend, 5, 0}, kPi / 2});
    std::vector<std::vector<int>> rows;
    for (const auto& [p, a] : frames) {
        std::vector<int> row;
        const CVector3 inward(-std::sin(a), std::cos(a), 0);
        for (int i = 0; i < 12; ++i) {
            const float b = 2 * kPi * static_cast<float>(i) / 12;
            CVector3 q = (p + inward * std::cos(b) + CVector3(0, 0, std::sin(b))) * size;
            const unsigned h = static_cast<unsigned>(rows.size() * 7919 + static_cast<size_t>(i) * 104729) * 2654435761u;
            q += CVector3(((h >> 8) & 255) / 255.0f - 0.5f, ((h >> 16) & 255) / 255.0f - 0.5f,
                          ((h >> 24) & 255) / 255.0f - 0.5f) *
                 (jitter * size);
            int found = -1;  // corners on one place are one vertex, as welded
            for (int v = 0; v < model.vertices.GetSize() && found < 0; ++v)
                if (model.vertices[v]->GetPosition() == q) found = v;
            if (found < 0) {
                model.AddVertex(q.x, q.y, q.z);
                found = model.vertices.GetSize() - 1;
            }
            row.push_back(found);
        }
        rows.push_back(row);
    }
    CGroup* g = model.AddGroup("Tube");
    for (size_t r = 0; r + 1 < rows.size(); ++r)
        for (int i = 0; i < 12; ++i) {
            const int j = (i + 1) % 12;
            model.AddTriangle(g, rows[r][i], rows[r + 1][i], rows[r + 1][j]);
            model.AddTriangle(g, rows[r][i], rows[r + 1][j], rows[r][j]);
        }
    return g;
}

// Unfold lays each triangle out with its own shape and facing: no neighbour
// of a sliver is turned over (mirrored) or tilted out of shape by the
// sliver's noisy normal. (The slivers themselves have no facing to keep.)
TEST(GroupMappingTest, UnfoldTurnsNoTriangleOverBesideASliver) {
    for (const float size : {0.01f, 1.0f, 100.0f})
        for (const float jitter : {0.0f, 1e-7f}) {
            SCOPED_TRACE("size " + std::to_string(size) + " jitter " + std::to_string(jitter));
            CModelFixture model;
            CGroup* tube = BentTubeWithSlivers(model, size, jitter);
            std::vector<float> areas;
            float largest = 0.0f;
            for (const CTriangle* t : tube->triangles) {
                const CVector3 a = t->vertices[0]->GetPosition();
                areas.push_back((t->vertices[1]->GetPosition() - a).Cross(t->vertices[2]->GetPosition() - a).Length() / 2);
                largest = std::max(largest, areas.back());
            }
            tube->Unfold(model.vertices, 0);
            int slivers = 0;
            std::string wrong;
            for (int i = 0; i < tube->triangles.GetSize(); ++i) {
                if (areas[i] < 1e-4f * largest) {
                    ++slivers;
                    continue;
                }
                const CTexCoord* uv = tube->triangles[i]->texCoords;
                // Laid out facing +x and seen from the front (u = z, v = y): clockwise.
                const float mapped =
                    -((uv[1].u - uv[0].u) * (uv[2].v - uv[0].v) - (uv[1].v - uv[0].v) * (uv[2].u - uv[0].u)) / 2;
                if (mapped <= 0.0f) wrong += " mirrored " + std::to_string(i);
                else if (std::fabs(mapped - areas[i]) > 0.02f * areas[i]) wrong += " misshapen " + std::to_string(i);
            }
            EXPECT_GT(slivers, 0);
            EXPECT_EQ(wrong, "");
        }
}

}  // namespace

namespace {

// A grid of rows x columns squares, two triangles each, flat on its left
// half and rippled very slightly on its right (each normal near enough to
// its neighbours' to join their patch, not to all of the patch's: what a
// patch takes depends on the order its triangles are met in), in a group of
// its own. With a second group, each of the grid's triangles
// gets a twin of reversed winding in that group, made first, so the
// vertices' triangle lists name the other group's triangles too.
CGroup* UnwrapGrid(CModelFixture& model, int rows, int columns, bool withOtherGroup) {
    CGroup* other = withOtherGroup ? model.AddGroup("Other") : nullptr;
    CGroup* grid = model.AddGroup("Grid");
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            model.AddVertex(float(c), float(r), 2 * c < columns ? 0.0f : 0.0004f * std::sin(float(r * 7 + c * 3)));
    auto at = [&](int r, int c) { return r * (columns + 1) + c; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int corners[2][3] = {{at(r, c), at(r, c + 1), at(r + 1, c + 1)}, {at(r, c), at(r + 1, c + 1), at(r + 1, c)}};
            for (const auto& t : corners) {
                if (other != nullptr) model.AddTriangle(other, t[0], t[2], t[1]);
                model.AddTriangle(grid, t[0], t[1], t[2]);
            }
        }
    return grid;
}

}  // namespace

// The unwrappers walk the group's own triangles: triangles of another group
// on the same corners change nothing of the layout, and the scratch numbers
// they keep in the triangles and vertices while they work are given back.
TEST(GroupMappingTest, UnwrapIgnoresOtherGroupsOnSharedCornersAndGivesScratchBack) {
    CRecordingHostServices host;
    for (const bool unfold : {true, false}) {
        CModelFixture alone, shared;
        CGroup* a = UnwrapGrid(alone, 6, 8, false);
        CGroup* b = UnwrapGrid(shared, 6, 8, true);
        for (int i = 0; i < shared.vertices.GetSize(); ++i) shared.vertices[i]->listIndex = 1000 + i;
        for (int i = 0; i < b->triangles.GetSize(); ++i) b->triangles[i]->smoothingGroupIndex = 2000 + i;
        if (unfold) {
            a->Unfold(alone.vertices, 3);
            b->Unfold(shared.vertices, 3);
        } else {
            a->Flatten(alone.vertices, 0.2f);
            b->Flatten(shared.vertices, 0.2f);
        }
        ASSERT_EQ(a->triangles.GetSize(), b->triangles.GetSize());
        for (int t = 0; t < a->triangles.GetSize(); ++t) {
            EXPECT_TRUE(b->triangles[t]->selected);
            EXPECT_EQ(b->triangles[t]->smoothingGroupIndex, 2000 + t);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(a->triangles[t]->texCoords[k].u, b->triangles[t]->texCoords[k].u) << unfold << " " << t;
                EXPECT_EQ(a->triangles[t]->texCoords[k].v, b->triangles[t]->texCoords[k].v) << unfold << " " << t;
            }
        }
        for (int i = 0; i < shared.vertices.GetSize(); ++i) EXPECT_EQ(shared.vertices[i]->listIndex, 1000 + i);
        for (const CTriangle* t : shared.groups[0]->triangles) EXPECT_FALSE(t->selected);
    }
}
