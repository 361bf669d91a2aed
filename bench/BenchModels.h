#pragma once
// The generated model the benchmarks share: a rippled grid of 100,000
// triangles in ten groups, every other group one smoothing group.

#include <memory>
#include <string>
#include <vector>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/SphereGrid.h"
#include "model/Triangle.h"

namespace bench {

inline constexpr int kColumns = 250;  // quads per row
inline constexpr int kRows = 200;     // 250 x 200 quads = 100,000 triangles
inline constexpr int kGroups = 10;

// A new document holding a rippled grid of columns x rows quads in groups
// groups, every other group smoothed as one smoothing group, its normals
// computed and its state saved.
inline CZelkDoc* BuildRippledGrid(int columns, int rows, int groupCount) {
    g_settings.SetInt(AUTO_RESTORE, 0);  // time the history, not the autosave
    auto* d = new CZelkDoc();
    d->OnNewDocument();
    std::vector<CVertex*> grid;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            auto* v = new CVertex(static_cast<float>(c), static_cast<float>(r),
                                  static_cast<float>((c * 7 + r * 3) % 5) * 0.1f, false);
            d->AddVertex(v);
            grid.push_back(v);
        }
    std::vector<CGroup*> groups;
    for (int g = 0; g < groupCount; ++g) {
        groups.push_back(d->GetGroup(d->CreateGroup("Group " + std::to_string(g))));
        groups.back()->material = d->GetMaterial(0);
    }
    std::vector<CSmoothingGroup*> smoothing;
    for (int g = 0; g < groupCount; g += 2) smoothing.push_back(d->CreateSmoothingGroupEx("Smooth", true));
    auto at = [&](int r, int c) { return grid[static_cast<size_t>(r * (columns + 1) + c)]; };
    for (int r = 0; r < rows; ++r) {
        const int g = r * groupCount / rows;
        for (int c = 0; c < columns; ++c) {
            auto* a = new CTriangle(at(r, c), at(r, c + 1), at(r + 1, c + 1));
            auto* b = new CTriangle(at(r, c), at(r + 1, c + 1), at(r + 1, c));
            groups[static_cast<size_t>(g)]->AddTriangle(a);
            groups[static_cast<size_t>(g)]->AddTriangle(b);
            if (g % 2 == 0) {
                smoothing[static_cast<size_t>(g / 2)]->AddTriangle(a);
                smoothing[static_cast<size_t>(g / 2)]->AddTriangle(b);
            }
        }
    }
    d->CalculateNormals();
    d->SaveState("Create");
    return d;
}

// A document holding a rippled grid of kColumns x kRows quads in kGroups
// groups, every other group smoothed as one smoothing group.
inline CZelkDoc& GeneratedDocument() {
    static CZelkDoc* doc = BuildRippledGrid(kColumns, kRows, kGroups);
    return *doc;
}

// Adds to doc a sphere of segments x 2 (rings - 1) triangles, radius 1 about
// centre, in a new group of that name, every triangle and vertex selected;
// the new group. Normals and the document's selection lists are the
// caller's to update.
inline CGroup* AddSelectedSphere(CZelkDoc& doc, const char* name, const CVector3& centre, int rings, int segments) {
    CSphereGrid grid;
    grid.Build(rings, segments, false);
    CGroup* group = doc.GetGroup(doc.CreateGroup(name));
    auto vertexAt = [&](const CVector3& unit) {
        auto* v = new CVertex(centre.x + unit.x, centre.y + unit.y, centre.z + unit.z, false);
        doc.AddVertex(v);
        return v;
    };
    std::vector<std::vector<CVertex*>> ringVertices;
    for (const std::vector<CVector3>& ring : grid.ringPoints) {
        ringVertices.emplace_back();
        for (const CVector3& p : ring) ringVertices.back().push_back(vertexAt(p));
    }
    CVertex* poleA = vertexAt(grid.poleA);
    CVertex* poleB = vertexAt(grid.poleB);
    auto add = [&](CVertex* a, CVertex* b, CVertex* c) { group->AddTriangle(new CTriangle(a, b, c)); };
    const size_t n = static_cast<size_t>(segments);
    for (size_t s = 0; s < n; ++s) add(poleA, ringVertices.front()[(s + 1) % n], ringVertices.front()[s]);
    for (size_t r = 0; r + 1 < ringVertices.size(); ++r)
        for (size_t s = 0; s < n; ++s) {
            add(ringVertices[r][s], ringVertices[r][(s + 1) % n], ringVertices[r + 1][(s + 1) % n]);
            add(ringVertices[r][s], ringVertices[r + 1][(s + 1) % n], ringVertices[r + 1][s]);
        }
    for (size_t s = 0; s < n; ++s) add(poleB, ringVertices.back()[s], ringVertices.back()[(s + 1) % n]);
    group->SelectAll(true);
    return group;
}

// A new document holding two unit spheres of segments x 2 (rings - 1)
// triangles each, "One" at the origin and "Two" crossing it, every triangle
// selected, no smoothing group, the normals computed.
inline std::unique_ptr<CZelkDoc> CrossingSpheres(int rings, int segments) {
    g_settings.SetInt(AUTO_RESTORE, 0);  // time the command, not the autosave
    auto doc = std::make_unique<CZelkDoc>();
    doc->OnNewDocument();
    AddSelectedSphere(*doc, "One", CVector3(0, 0, 0), rings, segments);
    AddSelectedSphere(*doc, "Two", CVector3(0.7f, 0.31f, 0.13f), rings, segments);
    doc->CalculateNormals();
    return doc;
}

// A new document holding a unit sphere of segments x 2 (rings - 1)
// triangles in one group, every triangle selected, its normals computed.
inline CZelkDoc* BuildSelectedSphere(int rings, int segments) {
    g_settings.SetInt(AUTO_RESTORE, 0);
    auto* d = new CZelkDoc();
    d->OnNewDocument();
    CGroup* group = AddSelectedSphere(*d, "Sphere", CVector3(0, 0, 0), rings, segments);
    group->material = d->GetMaterial(0);
    d->CalculateNormals();
    d->RebuildSelection();
    return d;
}

}  // namespace bench
