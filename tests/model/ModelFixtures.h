#pragma once
// Small models for the model-class tests: a fixture that owns vertices,
// groups and smoothing groups the way a working state does, builders for a
// square and a cube, and a checker of the links between triangles, vertices,
// groups and smoothing groups.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Group.h"
#include "model/ModelArchiveContext.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"
#include "platform/ObArray.h"

struct CModelFixture {
    CVertexArray vertices;
    COwnedObjArray<CSmoothingGroup> smoothingGroups;
    COwnedObjArray<CGroup> groups;

    CModelFixture() = default;
    CModelFixture(const CModelFixture&) = delete;
    CModelFixture& operator=(const CModelFixture&) = delete;
    // Groups first (their triangles unregister from vertices and smoothing
    // groups), then smoothing groups, then vertices.
    ~CModelFixture() {
        groups.DeleteAll();
        smoothingGroups.DeleteAll();
        for (CVertex* v : vertices) delete v;
        vertices.RemoveAll();
    }

    CVertex* AddVertex(float x, float y, float z, bool selected = false) {
        auto* v = new CVertex(x, y, z, selected);
        vertices.Add(v);
        return v;
    }
    CGroup* AddGroup(const std::string& name = "Group 1") {
        auto* g = new CGroup;
        g->SetName(name);
        groups.Add(g);
        return g;
    }
    CSmoothingGroup* AddSmoothingGroup(const std::string& name = "Smooth") {
        auto* s = new CSmoothingGroup;
        s->name = name;
        smoothingGroups.Add(s);
        return s;
    }
    // A triangle on vertices a, b, c (indices into vertices) added to the group.
    CTriangle* AddTriangle(CGroup* g, int a, int b, int c) {
        auto* t = new CTriangle(vertices[a], vertices[b], vertices[c]);
        g->AddTriangle(t);
        t->ComputeFaceNormal();
        return t;
    }
    // What the document's CreateSmoothingGroupEx does: append a new group.
    CSmoothingGroup::Creator Creator() {
        return [this](const std::string& name) { return AddSmoothingGroup(name); };
    }
    CModelArchiveContext Context() const {
        CModelArchiveContext context;
        context.vertices = &vertices;
        context.smoothingGroups = &smoothingGroups;
        return context;
    }
    int TriangleCount() const {
        int count = 0;
        for (const CGroup* g : groups) count += g->triangles.GetSize();
        return count;
    }
};

// Unit square in the z = 0 plane facing +z: vertices 0 (0,0), 1 (1,0),
// 2 (1,1), 3 (0,1) after any already present; triangles (0,1,2) and (0,2,3),
// sharing the diagonal 0-2.
inline CGroup* BuildSquare(CModelFixture& model, const std::string& name = "Square") {
    const int base = model.vertices.GetSize();
    model.AddVertex(0, 0, 0);
    model.AddVertex(1, 0, 0);
    model.AddVertex(1, 1, 0);
    model.AddVertex(0, 1, 0);
    CGroup* g = model.AddGroup(name);
    model.AddTriangle(g, base + 0, base + 1, base + 2);
    model.AddTriangle(g, base + 0, base + 2, base + 3);
    return g;
}

// Closed cube [0, size]^3 with 8 shared vertices (vertex i + 2j + 4k at
// (i, j, k) x size) and 12 outward-facing triangles, two per face, faces in
// the order -x, +x, -y, +y, -z, +z. Face normals are computed.
inline CGroup* BuildCube(CModelFixture& model, float size = 1.0f, const std::string& name = "Cube") {
    const int base = model.vertices.GetSize();
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) model.AddVertex(i * size, j * size, k * size);
    CGroup* g = model.AddGroup(name);
    const CVector3 centre(size / 2, size / 2, size / 2);
    for (int axis = 0; axis < 3; ++axis) {
        const int b = (axis + 1) % 3;
        const int c = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            // The face's corners in cyclic order over the other two axes.
            int quad[4];
            const int steps[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int q = 0; q < 4; ++q) {
                int coord[3];
                coord[axis] = side;
                coord[b] = steps[q][0];
                coord[c] = steps[q][1];
                quad[q] = base + coord[0] + 2 * coord[1] + 4 * coord[2];
            }
            for (int half = 0; half < 2; ++half) {
                CTriangle* t = model.AddTriangle(g, quad[0], quad[1 + half], quad[2 + half]);
                const CVector3 middle = (t->CornerPosition(0) + t->CornerPosition(1) + t->CornerPosition(2)) / 3.0f;
                if (t->faceNormal.Dot(middle - centre) < 0) {
                    t->FlipWinding();
                    t->ComputeFaceNormal();
                }
            }
        }
    }
    return g;
}

// Checks that every triangle is in its corners' lists (once per corner it
// holds), in its group's list and in its smoothing group's list, and in no
// other list of the model.
inline void ExpectLinksConsistent(const CModelFixture& model) {
    std::vector<const CTriangle*> all;
    for (const CGroup* g : model.groups)
        for (const CTriangle* t : g->triangles) {
            EXPECT_EQ(t->group, g);
            all.push_back(t);
        }
    auto live = [&](const CTriangle* t) {
        for (const CTriangle* known : all)
            if (known == t) return true;
        return false;
    };
    for (const CTriangle* t : all) {
        int inGroups = 0;
        for (const CGroup* g : model.groups)
            for (const CTriangle* u : g->triangles) inGroups += u == t;
        EXPECT_EQ(inGroups, 1);
        for (const CVertex* corner : t->vertices) {
            ASSERT_NE(corner, nullptr);
            EXPECT_GE(model.vertices.IndexOf(corner), 0);
            int holds = 0;
            for (const CVertex* c : t->vertices) holds += c == corner;
            int listed = 0;
            for (const CTriangle* u : corner->triangles) listed += u == t;
            EXPECT_EQ(listed, holds);
        }
        for (const CSmoothingGroup* s : model.smoothingGroups)
            EXPECT_EQ(s->IndexOfTriangle(t) >= 0, t->smoothingGroup == s);
        if (t->smoothingGroup != nullptr) {
            EXPECT_GE(model.smoothingGroups.Find(t->smoothingGroup), 0);
        }
    }
    for (const CVertex* v : model.vertices)
        for (const CTriangle* t : v->triangles) {
            EXPECT_TRUE(live(t)) << "vertex lists a triangle no group holds";
            if (live(t)) {
                EXPECT_TRUE(t->HasVertex(v));
            }
        }
    for (const CSmoothingGroup* s : model.smoothingGroups)
        for (const CTriangle* t : s->triangles) {
            EXPECT_TRUE(live(t)) << "smoothing group lists a triangle no group holds";
            if (live(t)) {
                EXPECT_EQ(t->smoothingGroup, s);
            }
        }
}
