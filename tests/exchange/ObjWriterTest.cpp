// Wavefront OBJ and MTL export: byte-exact goldens, file names, smoothing
// lines, round trips through the OBJ import and Assimp, the German locale, a
// device in the file's place and an uncreatable library.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <random>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "../document/DocFixtures.h"
#include "../document/GermanLocale.h"
#include "ForkedFileSizeLimit.h"
#include "exchange/ObjReader.h"
#include "exchange/ObjWriter.h"
#include "model/Triangle.h"
#include "resources/CommandIds.h"

namespace {

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> bytes = doctest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string GoldenPath(const std::string& name) { return std::string(ZELK_TEST_DATA) + "/obj/" + name; }

// The golden file's text; with ZELK_UPDATE_GOLDENS set, the written file
// replaces the golden first (after a deliberate change of the format).
std::string Golden(const std::string& name, const std::string& written = "") {
    if (!written.empty() && std::getenv("ZELK_UPDATE_GOLDENS") != nullptr)
        std::filesystem::copy_file(written, GoldenPath(name), std::filesystem::copy_options::overwrite_existing);
    return ReadText(GoldenPath(name));
}

class ObjWriterTest : public DocTest {
protected:
    CMaterial* AddMaterial(const std::string& name, const std::string& texturePath) {
        auto* material = new CMaterial();
        material->SetName(name);
        if (!texturePath.empty()) material->LoadTexture(texturePath);
        doc.materials.Add(material);
        return material;
    }

    CSmoothingGroup* AddSmoothingGroup(const std::string& name) {
        return doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup(name));
    }

    static void SetCorners(CTriangle* t, float u0, float v0, const CVector3& normal) {
        for (int k = 0; k < 3; ++k) {
            t->texCoords[k] = CTexCoord(u0 + 0.125f * static_cast<float>(k), v0 - 0.25f * static_cast<float>(k));
            t->cornerNormals[k] = normal;
        }
    }

    // Golden (a): one triangle in "Box 1", one smoothing group, only the
    // default material.
    void BuildOneTriangle() {
        CGroup* box = doc.GetGroup(doc.CreateGroup("Box 1"));
        box->material = doc.GetMaterial(0);
        CVertex* a = doctest::AddVertexAt(doc, 0, 0, 0);
        CVertex* b = doctest::AddVertexAt(doc, 1, 0, 0);
        CVertex* c = doctest::AddVertexAt(doc, 0, 1, 0);
        CTriangle* t = doctest::AddTriangle(box, a, b, c);
        t->texCoords[0] = CTexCoord(0, 0);
        t->texCoords[1] = CTexCoord(1, 0);
        t->texCoords[2] = CTexCoord(0, 1);
        AddSmoothingGroup("only")->AddTriangle(t);
        doc.CalculateNormals();
    }

    // Golden (b): two groups (the second hidden, without material), a
    // textured material with spaces in its name and one without texture,
    // smoothing groups A, B, C with a flat triangle between two of A, a
    // triangle using a vertex twice and a vertex no triangle uses.
    void BuildMixedModel() {
        CMaterial* wood = AddMaterial("Red Wood", tempDir + "/tex/wood.png");
        AddMaterial("Plain\tStone", "");
        CVertex* v[6];
        const float positions[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}, {0.5f, 0.25f, -1.5f}};
        for (int i = 0; i < 6; ++i) v[i] = doctest::AddVertexAt(doc, positions[i][0], positions[i][1], positions[i][2]);
        CSmoothingGroup* sgA = AddSmoothingGroup("A");
        CSmoothingGroup* sgB = AddSmoothingGroup("B");
        CSmoothingGroup* sgC = AddSmoothingGroup("C");
        CGroup* front = doc.GetGroup(doc.CreateGroup("Front Side"));
        front->material = wood;
        CTriangle* t1 = doctest::AddTriangle(front, v[0], v[1], v[2]);
        CTriangle* t2 = doctest::AddTriangle(front, v[0], v[2], v[3]);
        CTriangle* t3 = doctest::AddTriangle(front, v[1], v[2], v[5]);
        CTriangle* t4 = doctest::AddTriangle(front, v[2], v[3], v[3]);
        CGroup* back = doc.GetGroup(doc.CreateGroup("Back\nSide"));
        CTriangle* t5 = doctest::AddTriangle(back, v[0], v[3], v[5]);
        CTriangle* t6 = doctest::AddTriangle(back, v[5], v[1], v[0]);
        back->SetVisible(false);
        sgA->AddTriangle(t1);
        sgA->AddTriangle(t3);
        sgB->AddTriangle(t4);
        sgC->AddTriangle(t5);
        sgB->AddTriangle(t6);
        CTriangle* all[6] = {t1, t2, t3, t4, t5, t6};
        for (int i = 0; i < 6; ++i)
            SetCorners(all[i], 0.0625f * static_cast<float>(i), 1.0f, CVector3(0.0f, i % 2 ? -1.0f : 1.0f, 0.5f));
    }

    // The model's shape as text, to show an export left it alone.
    std::string Fingerprint() const {
        std::string text;
        for (CVertex* vertex : doc.workingState->vertices)
            text += std::to_string(vertex->x) + "," + std::to_string(vertex->y) + "," + std::to_string(vertex->z) + ";";
        for (CGroup* group : doc.workingState->groups) {
            text += group->name + (group->visible ? "" : "(h)") + ":";
            for (CTriangle* t : group->triangles)
                for (int k = 0; k < 3; ++k) text += std::to_string(doc.GetVertexIndex(t->vertices[k])) + " ";
        }
        return text + std::to_string(doc.history.GetSize()) + (doc.IsModified() ? "m" : "");
    }

    // Exports through the command with a scripted save path.
    void ExportAs(const std::string& chosen) {
        host->scriptedFiles.push_back(chosen);
        doc.OnCommand(ID_EXPORT_OBJ);
    }
};

TEST_F(ObjWriterTest, OneTriangleGoldenWithoutLibrary) {
    BuildOneTriangle();
    ExportAs(TempPath("one"));
    ASSERT_TRUE(host->messages.empty());
    EXPECT_EQ(ReadText(TempPath("one.obj")), Golden("one_triangle.obj", TempPath("one.obj")));
    EXPECT_FALSE(std::filesystem::exists(TempPath("one.mtl")));
    EXPECT_EQ(host->GetRememberedFolder("DirExport"), tempDir);
    ASSERT_EQ(host->fileRequests.size(), 1u);
    EXPECT_TRUE(host->fileRequests[0].save);
    EXPECT_EQ(host->fileRequests[0].defaultExtension, "obj");
    EXPECT_EQ(host->fileRequests[0].filters[0].label, "Wavefront Object files(*.obj)");
    EXPECT_EQ(host->fileRequests[0].filters[0].pattern, "*.obj");
    // Another program reads it: one mesh of three vertices and one face.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(TempPath("one.obj"), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    EXPECT_EQ(scene->mMeshes[0]->mNumVertices, 3u);
    EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 1u);
}

TEST_F(ObjWriterTest, MixedModelGoldenWithLibrary) {
    BuildMixedModel();
    const std::string before = Fingerprint();
    ExportAs(TempPath("mixed.obj"));
    ASSERT_TRUE(host->messages.empty());
    EXPECT_EQ(ReadText(TempPath("mixed.obj")), Golden("mixed.obj", TempPath("mixed.obj")));
    EXPECT_EQ(ReadText(TempPath("mixed.mtl")), Golden("mixed.mtl", TempPath("mixed.mtl")));
    EXPECT_EQ(Fingerprint(), before);
    // The same bytes under a German numeric locale.
    CGermanLocale german(true);
    ASSERT_TRUE(german.CLocaleSet());
    ASSERT_TRUE(WriteObjFile(doc, TempPath("german.obj")));
    std::string expected = Golden("mixed.obj");
    expected.replace(expected.find("mixed.mtl"), 9, "german.mtl");
    EXPECT_EQ(ReadText(TempPath("german.obj")), expected);
    EXPECT_EQ(ReadText(TempPath("german.mtl")), Golden("mixed.mtl"));
}

TEST(ObjExportPaths, NamesAndLibraries) {
    struct Case {
        const char* chosen;
        const char* obj;
        const char* mtl;
    };
    const Case cases[] = {
        {"/m/MODEL.OBJ", "/m/MODEL.OBJ", "/m/MODEL.mtl"},
        {"/m/model.obj", "/m/model.obj", "/m/model.mtl"},
        {"/m/x.txt", "/m/x.txt.obj", "/m/x.txt.mtl"},
        {"/m/model", "/m/model.obj", "/m/model.mtl"},
        {"obj", "obj.obj", "obj.mtl"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ObjExportPath(c.chosen), c.obj) << c.chosen;
        EXPECT_EQ(MtlPathFor(ObjExportPath(c.chosen)), c.mtl) << c.chosen;
    }
}

TEST_F(ObjWriterTest, SmoothingLines) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> groups;  // per group, per triangle: smoothing group index, -1 none
        std::vector<std::string> lines;        // the "s" and "g" lines in order
    };
    std::vector<int> changes;
    for (int i = 0; i < 32; ++i) changes.push_back(i % 2);
    std::vector<std::string> changeLines = {"g g0"};
    for (int i = 0; i < 32; ++i) changeLines.push_back("s " + std::to_string(i % 31));
    const Case cases[] = {
        {"three groups", {{0, 1, 2}}, {"g g0", "s 0", "s 1", "s 2"}},
        {"one group twice", {{0, 0}}, {"g g0", "s 0"}},
        {"a flat triangle between", {{0, -1, 0}}, {"g g0", "s 0"}},
        {"counters run on across groups", {{0, 1}, {1, 2}}, {"g g0", "s 0", "s 1", "g g1", "s 2"}},
        {"the 32nd change is 0 again", {changes}, changeLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.OnNewDocument();
        CSmoothingGroup* smoothing[3] = {AddSmoothingGroup("a"), AddSmoothingGroup("b"), AddSmoothingGroup("c")};
        CVertex* a = doctest::AddVertexAt(doc, 0, 0, 0);
        CVertex* b = doctest::AddVertexAt(doc, 1, 0, 0);
        CVertex* d = doctest::AddVertexAt(doc, 0, 1, 0);
        for (size_t g = 0; g < c.groups.size(); ++g) {
            CGroup* group = doc.GetGroup(doc.CreateGroup("g" + std::to_string(g)));
            for (int s : c.groups[g]) {
                CTriangle* t = doctest::AddTriangle(group, a, b, d);
                if (s >= 0) smoothing[s]->AddTriangle(t);
            }
        }
        ASSERT_TRUE(WriteObjFile(doc, TempPath("s.obj")));
        std::vector<std::string> lines;
        std::istringstream in(ReadText(TempPath("s.obj")));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("s ", 0) == 0 || line.rfind("g ", 0) == 0) lines.push_back(line.substr(0, line.size() - 1));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(ObjWriterTest, RoundTripThroughTheImport) {
    // A textured material beside the exported file, so the library finds it.
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 2; tga[12] = 2; tga[14] = 2; tga[16] = 24;
    tga.insert(tga.end(), 12, 0x40);
    doctest::WriteFileBytes(TempPath("bark.tga"), tga);
    CMaterial* bark = AddMaterial("Tree Bark", TempPath("bark.tga"));
    ASSERT_TRUE(bark->IsLoaded());
    CGroup* trunk = doctest::AddCube(doc, "Tree Trunk");
    trunk->material = bark;
    doctest::AddSquare(doc, "Leaf", 3.0f, 0.0f);
    doctest::AddVertexAt(doc, 9, 9, 9);  // used by no triangle
    CSmoothingGroup* round = AddSmoothingGroup("round");
    CSmoothingGroup* leaf = AddSmoothingGroup("leaf");
    int n = 0;
    for (CTriangle* t : trunk->triangles) {
        round->AddTriangle(t);
        // Values that six decimals hold exactly.
        for (int k = 0; k < 3; ++k) t->texCoords[k] = CTexCoord(0.125f * static_cast<float>(n++ % 9), 0.5f);
    }
    for (CTriangle* t : doc.FindGroupByName("Leaf")->triangles) leaf->AddTriangle(t);
    doc.CalculateNormals();
    ASSERT_TRUE(WriteObjFile(doc, TempPath("tree.obj")));

    CZelkDoc back;
    ASSERT_TRUE(back.OnNewDocument());
    host->scriptedFiles.push_back(TempPath("tree.obj"));
    back.OnCommand(ID_IMPORT_OBJ);
    g_pDoc = &doc;
    ASSERT_TRUE(host->messages.empty());
    // Vertex positions in order.
    ASSERT_EQ(back.workingState->vertices.GetSize(), doc.workingState->vertices.GetSize());
    for (int i = 0; i < doc.workingState->vertices.GetSize(); ++i)
        EXPECT_EQ(back.workingState->vertices.GetAt(i)->GetPosition(), doc.workingState->vertices.GetAt(i)->GetPosition());
    // Groups by their one-word names, triangles with their corners and UVs.
    ASSERT_EQ(back.workingState->groups.GetSize(), 2);
    const char* names[] = {"TreeTrunk", "Leaf"};
    for (int g = 0; g < 2; ++g) {
        CGroup* from = doc.workingState->groups.GetAt(g);
        CGroup* to = back.workingState->groups.GetAt(g);
        EXPECT_EQ(to->name, names[g]);
        ASSERT_EQ(to->triangles.GetSize(), from->triangles.GetSize());
        for (int i = 0; i < from->triangles.GetSize(); ++i)
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(back.GetVertexIndex(to->triangles.GetAt(i)->vertices[k]),
                          doc.GetVertexIndex(from->triangles.GetAt(i)->vertices[k]));
                EXPECT_EQ(to->triangles.GetAt(i)->texCoords[k], from->triangles.GetAt(i)->texCoords[k]);
            }
    }
    // The same triangle sets per smoothing group.
    auto sets = [](CZelkDoc& d) {
        std::set<std::set<std::pair<int, int>>> result;
        for (CSmoothingGroup* s : d.workingState->smoothingGroups) {
            std::set<std::pair<int, int>> members;
            for (CTriangle* t : s->triangles) members.insert({d.GetGroupIndex(t->group), t->group->IndexOfTriangle(t)});
            result.insert(members);
        }
        return result;
    };
    EXPECT_EQ(sets(back), sets(doc));
    // The material by name, with its texture loaded.
    CMaterial* found = back.FindMaterialByName("TreeBark");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->IsLoaded());
    EXPECT_EQ(back.workingState->groups.GetAt(0)->material, found);
}

TEST_F(ObjWriterTest, FailuresAreReported) {
    BuildOneTriangle();
    const std::string before = Fingerprint();
    // A device in the file's place: refused, not written to.
    EXPECT_FALSE(WriteObjFile(doc, "/dev/full"));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not save file");
    // A file that cannot be created.
    host->messages.clear();
    ExportAs(tempDir + "/no/such/folder/x.obj");
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not save file");
    // A library that cannot be created: the OBJ file that was there stays
    // as it was, and nothing is left beside it.
    AddMaterial("Wood", "");
    std::filesystem::create_directory(TempPath("blocked.mtl"));
    doctest::WriteFileBytes(TempPath("blocked.obj"), {'o', 'l', 'd'});
    const auto entries = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tempDir)) names.insert(entry.path().filename());
        return names;
    };
    const std::set<std::string> entriesBefore = entries();
    host->messages.clear();
    ExportAs(TempPath("blocked.obj"));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not save file");
    EXPECT_EQ(ReadText(TempPath("blocked.obj")), "old");
    EXPECT_EQ(entries(), entriesBefore);
    EXPECT_EQ(host->waitCursorDepth, 0);
    // No export changed the model or the undo history.
    doc.materials.DeleteAt(1);
    EXPECT_EQ(Fingerprint(), before);
    // Cancelling writes nothing.
    host->scriptedFiles.push_back(std::nullopt);
    doc.OnCommand(ID_EXPORT_OBJ);
    EXPECT_EQ(host->messages.size(), 1u);
}

TEST_F(ObjWriterTest, AFailedExportKeepsBothOldFilesAndASuccessfulOneReplacesBoth) {
    BuildMixedModel();
    // The new files' sizes, from an export elsewhere.
    std::filesystem::create_directory(TempPath("sizes"));
    ASSERT_TRUE(WriteObjFile(doc, TempPath("sizes/model.obj")));
    const std::string newObj = ReadText(TempPath("sizes/model.obj"));
    const std::string newMtl = ReadText(TempPath("sizes/model.mtl"));
    ASSERT_LT(newMtl.size() + 2, newObj.size());

    std::filesystem::create_directory(TempPath("out"));
    const std::string obj = TempPath("out/model.obj"), mtl = TempPath("out/model.mtl");
    const std::vector<uint8_t> oldObj = {'o', 'l', 'd', ' ', 'o', 'b', 'j'};
    const std::vector<uint8_t> oldMtl = {'o', 'l', 'd', ' ', 'm', 't', 'l'};
    const std::set<std::string> entries = {"model.obj", "model.mtl"};
    const auto listing = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(TempPath("out"))) names.insert(entry.path().filename());
        return names;
    };
    // A disk that fills up: in the library, just past it (in the OBJ), and
    // at the OBJ's last byte.
    const rlim_t limits[] = {16, static_cast<rlim_t>(newMtl.size() + 1), static_cast<rlim_t>(newObj.size() - 1)};
    for (const rlim_t limit : limits) {
        SCOPED_TRACE(limit);
        doctest::WriteFileBytes(obj, oldObj);
        doctest::WriteFileBytes(mtl, oldMtl);
        const int verdict = RunWithFileSizeLimit(limit, [&] {
            host->messages.clear();
            if (WriteObjFile(doc, obj)) return 1;
            return host->messages.size() == 1 && host->messages[0].text == "Could not save file" ? 0 : 2;
        });
        EXPECT_EQ(verdict, 0) << "1: reported success, 2: not one \"Could not save file\"";
        EXPECT_EQ(doctest::ReadFileBytes(obj), oldObj);
        EXPECT_EQ(doctest::ReadFileBytes(mtl), oldMtl) << "the library was replaced by a failed export";
        EXPECT_EQ(listing(), entries);
    }
    ASSERT_TRUE(WriteObjFile(doc, obj));
    EXPECT_EQ(ReadText(obj), newObj);
    EXPECT_EQ(ReadText(mtl), newMtl);
    EXPECT_EQ(listing(), entries);
}

// The OBJ text of the document as printf writes it in the C locale (each
// "\n" as CR LF), line by line as the format reads: the export must write
// these very bytes however it finds them (lines copied from lines written
// before, numbers formatted once for all that use them).
std::string PrintfObj(CZelkDoc& d) {
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(cLocale);
    std::string text = "#\n# generated by Zelk\n#\n# vertices:\n";
    auto add = [&text](const char* format, auto... values) {
        char line[1024];
        std::snprintf(line, sizeof line, format, values...);
        text += line;
    };
    const std::vector<CVertex*>& listed = d.workingState->vertices.Items();
    for (const CVertex* v : listed) add("v %f %f %f\n", v->x, v->y, v->z);
    text += "\n# texture coords:\n";
    for (CGroup* group : d.workingState->groups)
        for (const CTriangle* t : group->triangles)
            for (const CTexCoord& uv : t->texCoords) add("vt %f %f 0.0\n", uv.u, uv.v);
    text += "\n# normals:\n";
    for (CGroup* group : d.workingState->groups)
        for (const CTriangle* t : group->triangles)
            for (const CVector3& n : t->cornerNormals) add("vn %f %f %f\n", n.x, n.y, n.z);
    text += "\n# triangles:\n";
    int corner = 0, smoothingNumber = 0;
    const CSmoothingGroup* lastSmoothing = nullptr;
    for (CGroup* group : d.workingState->groups) {
        add("g %s\nusemtl %s\n", group->name.c_str(), group->material == nullptr ? "default" : group->material->GetName().c_str());
        for (const CTriangle* t : group->triangles) {
            if (t->smoothingGroup != nullptr && t->smoothingGroup != lastSmoothing) {
                lastSmoothing = t->smoothingGroup;
                add("s %i\n", smoothingNumber);
                smoothingNumber = (smoothingNumber + 1) % 31;
            }
            text += "f";
            for (int c = 0; c < 3; ++c) {
                // A vertex's number is its place in the list from 1; a
                // vertex not listed keeps the number stored in the triangle.
                const auto at = std::find(listed.begin(), listed.end(), t->vertices[c]);
                const int number = at != listed.end() ? static_cast<int>(at - listed.begin()) + 1 : t->cornerIndices[c] + 1;
                ++corner;
                add(" %i/%i/%i", number, corner, corner);
            }
            text += "\n";
        }
    }
    text += "\ng";
    uselocale(previous);
    freelocale(cLocale);
    std::string windows;
    for (char c : text) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return windows;
}

// Exports of shapes whose lines repeat in every way the export looks for
// (in runs, far apart, never) match printf's text byte for byte: a grid
// without texture coordinates and with flat faces (every corner line as the
// one before), corners and coordinates that never repeat, values that come
// back after a long stretch of lines that do not, coordinates of every size
// and sign, and corners whose vertex is not in the vertex list (a stale
// number in the vertex pointing at another vertex or past the list).
TEST_F(ObjWriterTest, ExportsWriteThePrintfTextOfTheirShapes) {
    std::mt19937 random(73);
    auto anyValue = [&](float scale) {
        return static_cast<float>(static_cast<int>(random() % 2000001) - 1000000) / 1000000.0f * scale;
    };
    // Values of every size and sign, ties of the sixth decimal among them.
    const float sizes[] = {0.0f, -0.0f, 0.0000005f, -0.0000015f, 0.5f, 98.999999f, 99.0f, -123.25f, 9999.99f,
                           10000.0f, -65536.5f, 3.0e6f, 1.0e12f, -7.0e15f};
    struct Shape {
        const char* what;
        std::function<void()> build;
    };
    std::unique_ptr<CVertex> strayInRange, strayPast;
    const Shape shapes[] = {
        {"a grid without texture coordinates, with flat faces",
         [&] {
             CGroup* grid = doc.GetGroup(doc.CreateGroup("grid"));
             std::vector<CVertex*> v;
             for (int r = 0; r <= 40; ++r)
                 for (int c = 0; c <= 40; ++c)
                     v.push_back(doctest::AddVertexAt(doc, static_cast<float>(c), static_cast<float>(r), static_cast<float>((c * 7 + r * 3) % 5) * 0.1f));
             for (int r = 0; r < 40; ++r)
                 for (int c = 0; c < 40; ++c) {
                     doctest::AddTriangle(grid, v[r * 41 + c], v[r * 41 + c + 1], v[(r + 1) * 41 + c + 1]);
                     doctest::AddTriangle(grid, v[r * 41 + c], v[(r + 1) * 41 + c + 1], v[(r + 1) * 41 + c]);
                 }
             doc.CalculateNormals();
         }},
        {"corners and coordinates that never repeat",
         [&] {
             CGroup* group = doc.GetGroup(doc.CreateGroup("scatter"));
             std::vector<CVertex*> v;
             for (int i = 0; i < 3000; ++i) v.push_back(doctest::AddVertexAt(doc, anyValue(20000.0f), anyValue(50.0f), anyValue(1.0f)));
             for (int i = 0; i < 6000; ++i) {
                 CTriangle* t = doctest::AddTriangle(group, v[random() % v.size()], v[random() % v.size()], v[random() % v.size()]);
                 for (int k = 0; k < 3; ++k) {
                     t->texCoords[k] = CTexCoord(anyValue(2.0f), anyValue(150.0f));
                     t->cornerNormals[k] = CVector3(anyValue(1.0f), anyValue(1.0f), anyValue(1.0f));
                 }
             }
         }},
        {"values that come back after a long stretch of lines that do not",
         [&] {
             CGroup* group = doc.GetGroup(doc.CreateGroup("back"));
             CSmoothingGroup* smooth = AddSmoothingGroup("smooth");
             std::vector<CVertex*> v;
             for (int i = 0; i < 9000; ++i) {
                 const bool fresh = i >= 1500 && i < 7500;
                 v.push_back(doctest::AddVertexAt(doc, fresh ? anyValue(9000.0f) : sizes[i % 14], fresh ? anyValue(99.0f) : static_cast<float>(i % 3),
                                                  fresh ? anyValue(1.0f) : -0.25f * static_cast<float>(i % 5)));
             }
             for (int i = 0; i < 9000; ++i) {
                 CTriangle* t = doctest::AddTriangle(group, v[i], v[(i + 1) % 9000], v[(i + 7) % 9000]);
                 if (i % 3 == 0) smooth->AddTriangle(t);
                 const bool fresh = i >= 1500 && i < 7500;
                 for (int k = 0; k < 3; ++k) {
                     // In runs of 120 lines, each the one before.
                     t->texCoords[k] = fresh ? CTexCoord(anyValue(1.0f), anyValue(1.0f)) : CTexCoord(sizes[(i / 40) % 4], 0.25f);
                     t->cornerNormals[k] = fresh ? CVector3(anyValue(1.0f), anyValue(1.0f), anyValue(1.0f))
                                                 : CVector3(0.0f, (i + k) % 2 ? -1.0f : 1.0f, sizes[(i / 50) % 14]);
                 }
             }
         }},
        {"corners whose vertex is not listed",
         [&] {
             CGroup* group = doc.GetGroup(doc.CreateGroup("stray"));
             CVertex* a = doctest::AddVertexAt(doc, 0, 0, 0);
             CVertex* b = doctest::AddVertexAt(doc, 1, 0, 0);
             CVertex* c = doctest::AddVertexAt(doc, 0, 1, 0);
             strayInRange = std::make_unique<CVertex>(5.0f, 5.0f, 5.0f, false);
             strayPast = std::make_unique<CVertex>(6.0f, 6.0f, 6.0f, false);
             for (int k = 0; k < 2; ++k) {
                 CTriangle* t = doctest::AddTriangle(group, a, k == 0 ? strayInRange.get() : strayPast.get(), c);
                 t->cornerIndices[1] = 41 + k;
             }
             doctest::AddTriangle(group, a, b, c);
             doc.CalculateNormals();
         }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        doc.OnNewDocument();
        shape.build();
        // Two exports: the second finds what the first left in the tables.
        for (int pass = 0; pass < 2; ++pass) {
            if (strayInRange) strayInRange->listIndex = 1;  // the number of another, listed vertex
            if (strayPast) strayPast->listIndex = 99999;
            ASSERT_TRUE(WriteObjFile(doc, TempPath("shape.obj")));
            const std::string written = ReadText(TempPath("shape.obj")), expected = PrintfObj(doc);
            ASSERT_EQ(written.size(), expected.size());
            EXPECT_TRUE(written == expected) << "first difference at byte "
                                             << std::mismatch(written.begin(), written.end(), expected.begin()).first - written.begin();
        }
    }
    // The document lets go of its triangles before the stray vertices go.
    doc.OnNewDocument();
}

TEST_F(ObjWriterTest, LineBreaksInNamesAndTexturePathsWriteNoLinesOfTheirOwn) {
    // Texts as a hostile file can plant them: a texture path and names whose
    // line breaks, written as they stand, would add a material and a face.
    CMaterial* evil = AddMaterial("Evil\r\nnewmtl Planted", "tex/bark\nnewmtl Planted\r\nd 1.0\rmap_Kd x.bmp");
    AddMaterial("Plain", "dir\r\n/stone.bmp");
    CGroup* group = doctest::AddCube(doc, "Cube\nf 1 2 3\r");
    group->material = evil;
    doc.CalculateNormals();
    ASSERT_TRUE(WriteObjFile(doc, TempPath("planted.obj")));

    const std::string library = ReadText(TempPath("planted.mtl"));
    EXPECT_NE(library.find("map_Kd barknewmtl Plantedd 1.0map_Kd x.bmp\r\n"), std::string::npos);
    EXPECT_NE(library.find("map_Kd stone.bmp\r\n"), std::string::npos);
    CZelkDoc back;
    ASSERT_TRUE(back.OnNewDocument());
    g_pDoc = &back;
    ReadObj(back, ReadText(TempPath("planted.obj")), tempDir);
    g_pDoc = &doc;
    EXPECT_EQ(back.materials.GetSize(), doc.materials.GetSize());
    EXPECT_EQ(back.GetTriangleCount(false), doc.GetTriangleCount(false));
    ASSERT_EQ(back.workingState->groups.GetSize(), 1);
    EXPECT_EQ(back.workingState->groups.GetAt(0)->name, "Cubef123");
}

}  // namespace
