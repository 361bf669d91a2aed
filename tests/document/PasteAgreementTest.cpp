// Paste against a plain reference paste: every pasted triangle in one new
// smoothing group, the whole model's normals recomputed, the group split at
// 45 degrees by a flood that scans the whole source list and compares
// angles through acos, then the normals recomputed around each selected
// vertex one by one. Both run on equal documents; the models that come out
// must agree in every field, bit for bit, and save to the same bytes.
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "DocFixtures.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"

using namespace doctest;

namespace {

// --- the reference -------------------------------------------------------------

struct SRefBlock {
    std::vector<CVector3> positions;
    struct STriangle {
        int corners[3];
        CTexCoord texCoords[3];
    };
    std::vector<STriangle> triangles;
};

// Reads a block that is known to be well formed (the tests make them).
std::vector<SRefBlock> ReadBlocks(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    auto i32 = [&] {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(bytes.at(at + i)) << (8 * i);
        at += 4;
        return static_cast<int32_t>(bits);
    };
    auto f32 = [&] { return std::bit_cast<float>(i32()); };
    std::vector<SRefBlock> blocks(static_cast<size_t>(i32()));
    for (SRefBlock& block : blocks) {
        block.positions.resize(static_cast<size_t>(i32()));
        for (CVector3& p : block.positions) {
            p.x = f32();
            p.y = f32();
            p.z = f32();
            i32();
        }
        block.triangles.resize(static_cast<size_t>(i32()));
        for (SRefBlock::STriangle& t : block.triangles) {
            for (int& corner : t.corners) corner = i32();
            for (int i = 0; i < 9; ++i) f32();
            for (CTexCoord& coord : t.texCoords) {
                coord.u = f32();
                coord.v = f32();
            }
        }
    }
    return blocks;
}

void ReferenceGrow(CSmoothingGroup* into, CTriangle* seed, float maxAngle, CSmoothingGroup* source) {
    for (int i = 0; i < source->triangles.GetSize(); ++i) {
        CTriangle* t = source->triangles[i];
        const float d = ClampFloat(seed->faceNormal.Dot(t->faceNormal), -1.0f, 1.0f);
        if (t->smoothingGroup == source && seed->SharesEdgeWith(t) && std::acos(d) < maxAngle) {
            into->AddTriangle(t);
            ReferenceGrow(into, t, maxAngle, source);
        }
    }
}

void ReferenceAutoSplit(CZelkDoc& doc, CSmoothingGroup* source, float degrees) {
    const float maxAngle = static_cast<float>(degrees * 0.017453293005625408);
    int number = 1;
    for (int i = 0; i < source->triangles.GetSize(); ++i) {
        CTriangle* t = source->triangles[i];
        if (t->smoothingGroup != source) continue;
        CSmoothingGroup* part = doc.CreateSmoothingGroupEx("Auto " + std::to_string(number++), true);
        part->AddTriangle(t);
        ReferenceGrow(part, t, maxAngle, source);
    }
    std::erase_if(source->triangles.Items(), [source](const CTriangle* t) { return t->smoothingGroup != source; });
}

void ReferencePaste(CZelkDoc& doc, const std::vector<uint8_t>& bytes) {
    const std::vector<SRefBlock> blocks = ReadBlocks(bytes);
    doc.SelectNone();
    CSmoothingGroup* pasteSmoothing = doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup("Paste"));
    CTriangle* anyPasted = nullptr;
    for (const SRefBlock& block : blocks) {
        CGroup* group = doc.GetGroup(doc.CreateGroup("Paste"));
        const int base = doc.workingState->vertices.GetSize();
        for (const CVector3& p : block.positions) doc.AddVertex(new CVertex(p.x, p.y, p.z, false));
        for (const SRefBlock::STriangle& record : block.triangles) {
            CVertexArray& all = doc.workingState->vertices;
            auto* t = new CTriangle(all.GetAt(base + record.corners[0]), all.GetAt(base + record.corners[1]),
                                    all.GetAt(base + record.corners[2]));
            group->AddTriangle(t);
            pasteSmoothing->AddTriangle(t);
            for (int c = 0; c < 3; ++c) t->texCoords[c] = record.texCoords[c];
            anyPasted = t;
        }
        group->SelectAll(true);
    }
    doc.AssignSelectionToNewSmoothingGroup();
    if (anyPasted != nullptr && anyPasted->smoothingGroup != nullptr) {
        ReferenceAutoSplit(doc, anyPasted->smoothingGroup, 45.0f);
        doc.DeleteEmptyGroups();
    }
    doc.RebuildSelection();
    for (CVertex* vertex : doc.selectedVertices) vertex->RecomputeNormalsAround();
    doc.SaveState("Paste");
}

// --- what is compared ------------------------------------------------------------

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// Every field of the model that a paste can touch, as text: floats as bit
// patterns, objects as list positions.
std::string Describe(const CZelkDoc& doc) {
    const CState& state = *doc.workingState;
    std::string out;
    auto add = [&out](const std::string& text) { out += text + "\n"; };
    auto vec = [](const CVector3& v) {
        return std::to_string(Bits(v.x)) + "," + std::to_string(Bits(v.y)) + "," + std::to_string(Bits(v.z));
    };
    for (const CVertex* v : state.vertices)
        add("v " + vec(v->GetPosition()) + " " + std::to_string(v->selected) + std::to_string(v->visible) + " " +
            std::to_string(v->boneIndex) + " n" + std::to_string(v->triangles.GetSize()));
    for (const CGroup* g : state.groups) {
        add("g " + g->name + " " + std::to_string(g->visible));
        for (const CTriangle* t : g->triangles) {
            std::string line = "t";
            for (int c = 0; c < 3; ++c)
                line += " " + std::to_string(state.vertices.Find(t->vertices[c])) + " " + vec(t->cornerNormals[c]) +
                        " " + std::to_string(Bits(t->texCoords[c].u)) + "," + std::to_string(Bits(t->texCoords[c].v));
            line += " f" + vec(t->faceNormal) + " s" + std::to_string(state.smoothingGroups.Find(t->smoothingGroup)) +
                    " " + std::to_string(t->selected) + std::to_string(t->visible);
            add(line);
        }
    }
    for (const CSmoothingGroup* s : state.smoothingGroups) {
        std::string line = "s " + s->name + ":";
        for (const CTriangle* t : s->triangles)
            line += " " + std::to_string(state.groups.Find(t->group)) + "/" + std::to_string(t->group->triangles.Find(t));
        add(line);
    }
    std::string selected = "selected";
    for (const CVertex* v : doc.selectedVertices) selected += " " + std::to_string(state.vertices.Find(v));
    add(selected);
    add("last " + std::to_string(state.smoothingGroups.Find(doc.lastSmoothingGroup)));
    add("history " + std::to_string(doc.history.GetSize()) + " at " + std::to_string(doc.historyIndex) + " " +
        doc.history.GetAt(doc.historyIndex)->name);
    return out;
}

// --- fixtures ----------------------------------------------------------------------

// A height field of n x n cells from (ox, oy), heights from the seed, in a new group.
CGroup* AddField(CZelkDoc& doc, const std::string& name, int n, float ox, float oy, unsigned seed, float bump) {
    CGroup* group = doc.GetGroup(doc.CreateGroup(name));
    group->material = doc.GetMaterial(0);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> height(0.0f, bump);
    std::vector<CVertex*> grid;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) grid.push_back(AddVertexAt(doc, ox + float(i), oy + float(j), height(random)));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            CVertex* a = grid[j * (n + 1) + i];
            CVertex* b = grid[j * (n + 1) + i + 1];
            CVertex* c = grid[(j + 1) * (n + 1) + i + 1];
            CVertex* d = grid[(j + 1) * (n + 1) + i];
            CTriangle* t1 = AddTriangle(group, a, b, c);
            CTriangle* t2 = AddTriangle(group, a, c, d);
            t1->texCoords[0] = CTexCoord(float(i) / n, float(j) / n);
            t2->texCoords[2] = CTexCoord(float(i) / n, float(j + 1) / n);
        }
    return group;
}

// A strip of quads along x, each folded against the one before by the next
// angle in degrees (a dihedral of 0 is flat), in a new group.
CGroup* AddFoldedStrip(CZelkDoc& doc, const std::string& name, float oy, const std::vector<double>& folds) {
    CGroup* group = doc.GetGroup(doc.CreateGroup(name));
    double x = 0, z = 0, heading = 0;
    CVertex* a = AddVertexAt(doc, 0, oy, 0);
    CVertex* b = AddVertexAt(doc, 0, oy + 1, 0);
    for (size_t k = 0; k <= folds.size(); ++k) {
        x += std::cos(heading);
        z += std::sin(heading);
        CVertex* c = AddVertexAt(doc, static_cast<float>(x), oy, static_cast<float>(z));
        CVertex* d = AddVertexAt(doc, static_cast<float>(x), oy + 1, static_cast<float>(z));
        AddTriangle(group, a, c, d);
        AddTriangle(group, a, d, b);
        a = c;
        b = d;
        if (k < folds.size()) heading += folds[k] * M_PI / 180.0;
    }
    return group;
}

// Selects whole groups (with their vertices) and copies them.
std::vector<uint8_t> CopyGroups(CZelkDoc& doc, const std::vector<int>& groups) {
    doc.SelectNone();
    for (int g : groups) doc.GetGroup(g)->SelectAll(true);
    doc.RebuildSelection();
    return doc.BuildClipboardBlock();
}

class PasteAgreementTest : public DocTest {
protected:
    // Builds the model twice, pastes with each paste, and compares.
    void ExpectSamePaste(const std::function<std::vector<uint8_t>(CZelkDoc&)>& build, int pastes = 1) {
        std::string described[2];
        std::vector<uint8_t> saved[2];
        for (int way = 0; way < 2; ++way) {
            ASSERT_TRUE(doc.OnNewDocument());
            const std::vector<uint8_t> block = build(doc);
            for (int p = 0; p < pastes; ++p) {
                if (way == 0) ASSERT_TRUE(doc.PasteClipboardBlock(block));
                else ReferencePaste(doc, block);
            }
            described[way] = Describe(doc);
            const std::string path = TempPath("paste" + std::to_string(way) + ".zlm");
            ASSERT_TRUE(doc.OnSaveDocument(path));
            saved[way] = ReadFileBytes(path);
        }
        EXPECT_EQ(described[0], described[1]);
        EXPECT_FALSE(saved[0].empty());
        EXPECT_TRUE(saved[0] == saved[1]) << "saved files differ";
    }
};

TEST_F(PasteAgreementTest, MixedSmoothedAndFlatModelWithStaleNormals) {
    // The model holds smoothed and flat triangles whose normals are not what
    // a full recompute gives (moved vertices, normals made one vertex at a
    // time); the pasted copy mixes both kinds.
    for (bool pasteTwice : {false, true}) {
        SCOPED_TRACE(pasteTwice ? "pasted twice" : "pasted once");
        ExpectSamePaste(
            [](CZelkDoc& doc) {
                CGroup* cube = AddCube(doc, "Cube");
                CGroup* field = AddField(doc, "Field", 6, 3, 0, 5, 1.2f);
                CGroup* flat = AddField(doc, "Flat", 3, 0, 3, 9, 0.4f);
                CSmoothingGroup* round = doc.CreateSmoothingGroupEx("Round", true);
                CSmoothingGroup* soft = doc.CreateSmoothingGroupEx("Soft", true);
                for (int t = 0; t < 6; ++t) round->AddTriangle(cube->GetTriangle(t));
                for (int t = 0; t < field->triangles.GetSize(); ++t)
                    if (t % 7 != 3) soft->AddTriangle(field->GetTriangle(t));
                doc.CalculateNormals();
                for (int v : {2, 9, 15, 30}) doc.workingState->vertices.GetAt(v)->z += 0.3f;
                doc.workingState->vertices.GetAt(20)->RecomputeNormalsAround();
                (void)flat;
                return CopyGroups(doc, {0, 1, 2});
            },
            pasteTwice ? 2 : 1);
    }
}

TEST_F(PasteAgreementTest, SeamsAndFoldsAroundTheSplitAngle) {
    ExpectSamePaste([](CZelkDoc& doc) {
        // Folds just below, at and above 45 degrees (built in double, so
        // the float normals fall on either side), a right angle, a fold back
        // onto itself, and gentle folds that add up past 45 degrees.
        AddFoldedStrip(doc, "Folds", 0, {44.9, 44.9999, 45.0, 45.0001, 45.1, 0.0, 90.0, 180.0, 20.0, 20.0, 20.0});
        AddFoldedStrip(doc, "Gentle", 2, {10, 10, 10, 10, 10, 10, 10, 10, 10, -40, -40});
        // A seam: two fields side by side whose border vertices sit at the same
        // positions but are not shared, so no edge joins them.
        AddField(doc, "Left", 4, 0, 4, 3, 0.3f);
        AddField(doc, "Right", 4, 4, 4, 3, 0.3f);
        doc.CalculateNormals();
        return CopyGroups(doc, {0, 1, 2, 3});
    });
}

TEST_F(PasteAgreementTest, DegenerateTrianglesAndNumbersThatAreNot) {
    ExpectSamePaste([](CZelkDoc& doc) {
        CGroup* group = AddField(doc, "Field", 3, 0, 0, 11, 0.8f);
        CVertexArray& all = doc.workingState->vertices;
        // Zero area (zero face normal), a repeated corner, a NaN corner, and
        // corners so far out that the cross product overflows.
        CVertex* mid = AddVertexAt(doc, 0.5f, 0, 0);
        AddTriangle(group, all.GetAt(0), mid, all.GetAt(1));
        AddTriangle(group, all.GetAt(1), all.GetAt(1), all.GetAt(5));
        CVertex* nan = AddVertexAt(doc, std::nanf(""), 1, 0);
        AddTriangle(group, all.GetAt(2), nan, all.GetAt(6));
        CVertex* far1 = AddVertexAt(doc, 3e38f, 0, 0);
        CVertex* far2 = AddVertexAt(doc, 0, -3e38f, 3e38f);
        AddTriangle(group, all.GetAt(3), far1, far2);
        AddTriangle(group, all.GetAt(7), all.GetAt(3), far1);
        doc.CalculateNormals();
        return CopyGroups(doc, {0});
    });
}

TEST_F(PasteAgreementTest, HiddenSelectionEmptyGroupsAndSeveralBlocks) {
    ExpectSamePaste([](CZelkDoc& doc) {
        AddCube(doc, "Cube");
        CGroup* hidden = AddField(doc, "Hidden", 2, 5, 0, 2, 0.5f);
        AddField(doc, "Field", 4, 0, 5, 4, 2.0f);
        doc.CreateGroup("Empty");  // removed by the paste, which recomputes all normals then
        doc.CalculateNormals();
        const std::vector<uint8_t> cube = CopyGroups(doc, {0});
        const std::vector<uint8_t> field = CopyGroups(doc, {2});
        // Selected triangles of a hidden group stay selected through the paste.
        doc.SelectNone();
        hidden->SelectAll(true);
        hidden->visible = false;
        doc.RebuildSelection();
        // Three blocks: the cube, the field, and a block of two loose vertices.
        std::vector<uint8_t> blocks{3, 0, 0, 0};
        blocks.insert(blocks.end(), cube.begin() + 4, cube.end());
        blocks.insert(blocks.end(), field.begin() + 4, field.end());
        const uint8_t loose[] = {2, 0, 0, 0, 0, 0, 128, 63, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255,
                                 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0};
        blocks.insert(blocks.end(), std::begin(loose), std::end(loose));
        return blocks;
    });
}

TEST_F(PasteAgreementTest, EmptyBlockAndNoTriangles) {
    ExpectSamePaste([](CZelkDoc& doc) {
        AddCube(doc, "Cube");
        doc.CalculateNormals();
        doc.SelectNone();
        doc.workingState->vertices.GetAt(3)->selected = true;  // a vertex alone: n = 1, m = 0
        doc.RebuildSelection();
        return doc.BuildClipboardBlock();
    });
}

}  // namespace
