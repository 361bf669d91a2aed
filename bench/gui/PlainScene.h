#pragma once
// What the benchmarks under a display draw and compare with: a generated
// model of about 100,000 triangles, and the floors its views are measured
// against, the same triangles or the same wireframe points and lines as
// plain vertex arrays built once.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "document/Settings.h"
#include "document/State.h"
#include "document/ZelkDoc.h"
#include "model/GLDraw.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "view/ViewCamera.h"
#include "view/ViewGridDraw.h"

namespace bench {

// A wavy height field of grid x grid quads (two triangles each) in one
// group, centred on the origin in the x-z plane with half a unit between
// vertices, with texture coordinates and smoothing normals.
inline void BuildWavyGrid(CZelkDoc& doc, int grid) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("Bench"));
    std::vector<CVertex*> vertices;
    vertices.reserve(static_cast<size_t>((grid + 1) * (grid + 1)));
    for (int j = 0; j <= grid; ++j)
        for (int i = 0; i <= grid; ++i) {
            const float x = static_cast<float>(i) - static_cast<float>(grid) / 2.0f;
            const float z = static_cast<float>(j) - static_cast<float>(grid) / 2.0f;
            auto* v = new CVertex(x * 0.5f, 3.0f * std::sin(x * 0.2f) * std::cos(z * 0.2f), z * 0.5f, false);
            doc.AddVertex(v);
            vertices.push_back(v);
        }
    auto at = [&](int i, int j) { return vertices[static_cast<size_t>(j * (grid + 1) + i)]; };
    for (int j = 0; j < grid; ++j)
        for (int i = 0; i < grid; ++i) {
            auto* a = new CTriangle(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            auto* b = new CTriangle(at(i, j), at(i + 1, j + 1), at(i + 1, j));
            for (CTriangle* t : {a, b}) {
                for (int k = 0; k < 3; ++k) {
                    t->texCoords[k].u = t->vertices[k]->x * 0.05f;
                    t->texCoords[k].v = t->vertices[k]->z * 0.05f;
                }
                group->AddTriangle(t);
            }
        }
    doc.CalculateNormals();
}

// The model's triangles as interleaved positions and normals.
inline std::vector<float> PlainTriangles(const CZelkDoc& doc) {
    std::vector<float> data;
    for (const CGroup* group : doc.workingState->groups)
        for (const CTriangle* t : group->triangles)
            for (int k = 0; k < 3; ++k) {
                const CVertex* v = t->vertices[k];
                data.insert(data.end(), {v->x, v->y, v->z, t->cornerNormals[k].x, t->cornerNormals[k].y,
                                         t->cornerNormals[k].z});
            }
    return data;
}

// Plain triangles lit by the lights set, like the smooth mode.
inline void DrawPlainTriangles(const std::vector<float>& plain) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), plain.data());
    glNormalPointer(GL_FLOAT, 6 * sizeof(float), plain.data() + 3);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(plain.size() / 6));
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
}

// The wireframe picture's points and lines as plain position arrays built
// once for one camera: the least work GL can be given for that picture.
// Faces toward the camera give their corners as opaque points and their
// edges, each shared edge once, as opaque lines; faces turned away give the
// corners not drawn yet and every edge at alpha 100.
struct SPlainWire {
    std::vector<float> points[2];  // front, back
    std::vector<float> lines[2];

    void Build(const CZelkDoc& doc, const GLMatrix& projection, const GLMatrix& modelView) {
        for (int pass = 0; pass < 2; ++pass) {
            points[pass].clear();
            lines[pass].clear();
        }
        const GLMatrix m = GLMultiply(projection, modelView);
        auto window = [&m](const CVertex* v, double& x, double& y) {
            const double w = m[3] * v->x + m[7] * v->y + m[11] * v->z + m[15];
            x = (m[0] * v->x + m[4] * v->y + m[8] * v->z + m[12]) / w;
            y = (m[1] * v->x + m[5] * v->y + m[9] * v->z + m[13]) / w;
        };
        auto add = [](std::vector<float>& list, const CVertex* v) { list.insert(list.end(), {v->x, v->y, v->z}); };
        std::set<const CVertex*> pointed;
        std::set<std::pair<const CVertex*, const CVertex*>> edged;
        for (int pass = 0; pass < 2; ++pass)
            for (const CGroup* group : doc.workingState->groups)
                for (const CTriangle* t : group->triangles) {
                    double x[3], y[3];
                    for (int k = 0; k < 3; ++k) window(t->vertices[k], x[k], y[k]);
                    const bool front = (x[0] - x[2]) * (y[1] - y[2]) - (y[0] - y[2]) * (x[1] - x[2]) > 0.0;
                    if (front != (pass == 0)) continue;
                    for (int k = 0; k < 3; ++k) {
                        const CVertex* a = t->vertices[(k + 2) % 3];
                        const CVertex* b = t->vertices[k];
                        if (pointed.insert(b).second) add(points[pass], b);
                        if (pass == 0 && !edged.insert(std::minmax(a, b)).second) continue;
                        add(lines[pass], a);
                        add(lines[pass], b);
                    }
                }
    }
    // In the wireframe mode's state: blending, smooth lines as set, points
    // of 3 pixels; the opaque passes unblended, as their pixels allow.
    void Draw() const {
        glEnableClientState(GL_VERTEX_ARRAY);
        glPointSize(3.0f);
        if (g_settings.IsOn(ANTI_ALIAS_LINES)) EnableSmoothLines();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        auto pass = [](const std::vector<float>& list, GLenum mode, ESettingKey colour, bool front) {
            if (front) glDisable(GL_BLEND);
            else glEnable(GL_BLEND);
            SetGLColor4(static_cast<uint32_t>(g_settings.GetInt(colour)), front ? 255 : 100);
            glVertexPointer(3, GL_FLOAT, 0, list.data());
            glDrawArrays(mode, 0, static_cast<GLsizei>(list.size() / 3));
        };
        for (int p = 0; p < 2; ++p) pass(points[p], GL_POINTS, COLOR_VERTEX, p == 0);
        for (int p = 0; p < 2; ++p) pass(lines[p], GL_LINES, COLOR_WIREFRAME, p == 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_BLEND);
        glDisable(GL_LINE_SMOOTH);
    }
};

}  // namespace bench
