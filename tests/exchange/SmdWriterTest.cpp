// Half-Life SMD reference export: byte-exact files with and without bones,
// texture lines, file names, a failed create, a full disk, the German
// locale, and a file another program reads.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "../document/DocFixtures.h"
#include "../document/GermanLocale.h"
#include "ForkedFileSizeLimit.h"
#include "exchange/SmdReader.h"
#include "exchange/SmdWriter.h"
#include "model/Bone.h"
#include "resources/CommandIds.h"

namespace {

std::string SmdWriterReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// LF line ends turned into CR LF.
std::string SmdWriterCrLf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

class SmdWriterTest : public DocTest {
protected:
    // One triangle A (1, 2, 3), B (0.5, 0, -1), C (2, 1, 0) with the normal
    // (0, 1, 0) at every corner and the UVs (0, 0), (1, 0), (0.25, 0.75).
    CTriangle* BuildTriangle(CMaterial* material = nullptr) {
        CGroup* group = doc.GetGroup(doc.CreateGroup("g"));
        group->material = material;
        v[0] = doctest::AddVertexAt(doc, 1, 2, 3);
        v[1] = doctest::AddVertexAt(doc, 0.5f, 0, -1);
        v[2] = doctest::AddVertexAt(doc, 2, 1, 0);
        CTriangle* t = doctest::AddTriangle(group, v[0], v[1], v[2]);
        const CTexCoord uv[3] = {{0, 0}, {1, 0}, {0.25f, 0.75f}};
        for (int c = 0; c < 3; ++c) {
            t->cornerNormals[c] = CVector3(0, 1, 0);
            t->texCoords[c] = uv[c];
        }
        return t;
    }

    void AddBone(float x, float y, float z, int parent) {
        auto* bone = new CBone();
        bone->x = x, bone->y = y, bone->z = z;
        bone->parentIndex = parent;
        doc.AddBone(bone);
    }

    bool Export(const std::string& chosen) {
        host->scriptedFiles.push_back(chosen);
        return doc.OnCommand(ID_EXPORT_SMD);
    }

    // The line printf gives for corner c of t, its vertex's bone numbered
    // among boneCount bones (0 without bones).
    static std::string PrintfCornerLine(const CTriangle& t, int c, int boneCount) {
        const CVertex* p = t.vertices[c];
        const CVector3& n = t.cornerNormals[c];
        char line[1024];
        std::snprintf(line, sizeof line, "%i %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f\n",
                      boneCount > 0 ? p->BoneIndexIn(boneCount) : 0, p->x, -p->z, p->y, n.x, -n.z, n.y,
                      t.texCoords[c].u, t.texCoords[c].v);
        return line;
    }

    // The file's triangles section as written to name (empty without one).
    std::string TrianglesWritten(const std::string& name) {
        if (!WriteSmdReference(doc, TempPath(name))) return "";
        const std::string text = SmdWriterReadText(TempPath(name));
        const size_t triangles = text.find("triangles\r\n");
        return triangles != std::string::npos ? text.substr(triangles) : "";
    }

    CVertex* v[3] = {};
};

const char* const kTriangleLines =
    "1.000000 -3.000000 2.000000 0.000000 -0.000000 1.000000 0.000000 0.000000\n"
    "%s 0.500000 1.000000 0.000000 0.000000 -0.000000 1.000000 1.000000 0.000000\n"
    "%s 2.000000 -0.000000 1.000000 0.000000 -0.000000 1.000000 0.250000 0.750000\n";

std::string Corners(const char* b0, const char* b1, const char* b2) {
    char text[512];
    std::snprintf(text, sizeof(text), (std::string("%s ") + kTriangleLines).c_str(), b0, b1, b2);
    return text;
}

TEST_F(SmdWriterTest, NoBonesGoldenHasTheZelkNode) {
    BuildTriangle();
    ASSERT_TRUE(Export(TempPath("plain.smd")));
    EXPECT_TRUE(host->messages.empty());
    const std::string expected = SmdWriterCrLf(
        "version 1\nnodes\n0 \"Zelk\" -1\nend\nskeleton\ntime 0\n"
        "0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\nend\ntriangles\ndefault.bmp\n" +
        Corners("0", "0", "0") + "end\n");
    EXPECT_EQ(SmdWriterReadText(TempPath("plain.smd")), expected);
    ASSERT_EQ(host->fileRequests.size(), 1u);
    EXPECT_TRUE(host->fileRequests[0].save);
    EXPECT_EQ(host->fileRequests[0].defaultExtension, "smd");
    EXPECT_EQ(host->fileRequests[0].filters[0].label, "Half-Life SMD files(*.smd)");
    EXPECT_EQ(host->fileRequests[0].filters[0].pattern, "*.smd");

    // The same bytes under a German numeric locale.
    CGermanLocale german(true);
    ASSERT_TRUE(WriteSmdReference(doc, TempPath("german.smd")));
    EXPECT_EQ(SmdWriterReadText(TempPath("german.smd")), expected);
}

TEST_F(SmdWriterTest, BonesGoldenWritesChildrenRelativeToParents) {
    BuildTriangle();
    AddBone(1, 2, 3, -1);
    AddBone(1, 5, 3, 0);
    v[0]->boneIndex = 1;
    v[1]->boneIndex = -1;
    v[2]->boneIndex = 7;  // no such bone: written as none
    ASSERT_TRUE(WriteSmdReference(doc, TempPath("bones.smd")));
    const std::string expected = SmdWriterCrLf(
        "version 1\nnodes\n0 \"bone0\" -1\n1 \"bone1\" 0\nend\nskeleton\ntime 0\n"
        "0 1.000000 -3.000000 2.000000 0.000000 0.000000 0.000000\n"
        "1 0.000000 -0.000000 3.000000 0.000000 0.000000 0.000000\n"
        "end\ntriangles\ndefault.bmp\n" +
        Corners("1", "-1", "-1") + "end\n");
    EXPECT_EQ(SmdWriterReadText(TempPath("bones.smd")), expected);
}

// Corners that share a vertex repeat its bone and position text; a vertex
// whose text is long (huge coordinates) is written in full at each corner.
TEST_F(SmdWriterTest, CornersOfSharedVerticesWriteThePrintfText) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("g"));
    AddBone(0, 0, 0, -1);
    AddBone(1, 1, 1, 0);
    CVertex* corners[5] = {doctest::AddVertexAt(doc, 1.5f, -2.25f, 98.99999f),
                           doctest::AddVertexAt(doc, -0.0f, 3e38f, -1e-7f),
                           doctest::AddVertexAt(doc, 12345.678f, 0.0000005f, -99.5f),
                           doctest::AddVertexAt(doc, 4294967296.0f, -7.0f, 0.0078125f),
                           doctest::AddVertexAt(doc, 0.25f, 0.5f, 0.75f)};
    for (int i = 0; i < 5; ++i) corners[i]->boneIndex = i % 3 - 1;
    const int uses[4][3] = {{0, 1, 2}, {2, 1, 3}, {3, 4, 0}, {4, 0, 1}};
    std::string expected;
    for (int k = 0; k < 4; ++k) {
        CTriangle* t = doctest::AddTriangle(group, corners[uses[k][0]], corners[uses[k][1]], corners[uses[k][2]]);
        expected += "default.bmp\n";
        for (int c = 0; c < 3; ++c) {
            t->cornerNormals[c] = CVector3(0.1f * static_cast<float>(k), -0.5f, 1.0f / static_cast<float>(c + 3));
            t->texCoords[c] = {static_cast<float>(c) * 0.3f, -static_cast<float>(k) * 0.7f};
            expected += PrintfCornerLine(*t, c, 2);
        }
    }
    EXPECT_EQ(TrianglesWritten("shared.smd"), SmdWriterCrLf("triangles\n" + expected + "end\n"));
}

// Vertex positions are formatted one coordinate at a time from a table of
// recent coordinates, or without a look while coordinates do not repeat:
// positions that repeat, then thousands that never do, then repeating ones
// again, written twice (the second export finds the first one's table),
// give printf's text.
TEST_F(SmdWriterTest, PositionsThatRepeatOrNotWriteThePrintfText) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("g"));
    std::mt19937 random(120);
    auto anyValue = [&](float scale) {
        return static_cast<float>(static_cast<int>(random() % 2000001) - 1000000) / 1000000.0f * scale;
    };
    const float sizes[] = {0.0f, -0.0f, 0.0000005f, -0.0000015f, 0.5f, 98.999999f, 99.0f, -123.25f, 9999.99f, 10000.0f};
    std::vector<CVertex*> v;
    for (int i = 0; i < 9000; ++i) {
        const bool fresh = i >= 1500 && i < 7500;
        v.push_back(doctest::AddVertexAt(doc, fresh ? anyValue(9000.0f) : sizes[i % 10],
                                         fresh ? anyValue(99.0f) : static_cast<float>(i % 3),
                                         fresh ? anyValue(1.0f) : sizes[(i / 7) % 10]));
    }
    std::string expected;
    for (int i = 0; i < 9000; ++i) {
        CTriangle* t = doctest::AddTriangle(group, v[i], v[(i + 1) % 9000], v[(i + 7) % 9000]);
        expected += "default.bmp\n";
        for (int c = 0; c < 3; ++c) expected += PrintfCornerLine(*t, c, 0);
    }
    expected = SmdWriterCrLf("triangles\n" + expected + "end\n");
    for (int pass = 0; pass < 2; ++pass) EXPECT_TRUE(TrianglesWritten("positions.smd") == expected) << "pass " << pass;
}

// A texture name too long to share a step of the corner lines (a path of
// a thousand characters) is written on its own before each triangle, and
// the lines around it as they are.
TEST_F(SmdWriterTest, LongTextureNamesWriteThePrintfText) {
    const std::string longName(1000, 'w');
    std::string expected;
    const char* const names[] = {"short.bmp", longName.c_str(), "after.bmp"};
    for (int g = 0; g < 3; ++g) {
        auto* material = new CMaterial();
        material->SetName("m" + std::to_string(g));
        material->LoadTexture(std::string("tex/") + names[g]);
        doc.materials.Add(material);
        CGroup* group = doc.GetGroup(doc.CreateGroup("g" + std::to_string(g)));
        group->material = material;
        CVertex* corners[3];
        for (int c = 0; c < 3; ++c) corners[c] = doctest::AddVertexAt(doc, static_cast<float>(g), static_cast<float>(c), 0.5f);
        for (int k = 0; k < 3; ++k) {
            CTriangle* t = doctest::AddTriangle(group, corners[0], corners[1 + k % 2], corners[2 - k % 2]);
            expected += std::string(names[g]) + "\n";
            for (int c = 0; c < 3; ++c) {
                t->cornerNormals[c] = CVector3(0.0f, 1.0f, 0.0f);
                t->texCoords[c] = {0.25f * static_cast<float>(k), 0.5f};
                expected += PrintfCornerLine(*t, c, 0);
            }
        }
    }
    EXPECT_EQ(TrianglesWritten("long.smd"), SmdWriterCrLf("triangles\n" + expected + "end\n"));
}

TEST_F(SmdWriterTest, ParentAfterItsBoneIsWrittenAsARoot) {
    AddBone(0, 1, 0, 1);  // names a later bone
    AddBone(0, 2, 0, -1);
    ASSERT_TRUE(WriteSmdReference(doc, TempPath("order.smd")));
    const std::string text = SmdWriterReadText(TempPath("order.smd"));
    EXPECT_NE(text.find("0 \"bone0\" -1\r\n1 \"bone1\" -1\r\n"), std::string::npos);
    EXPECT_NE(text.find("0 0.000000 -0.000000 1.000000 0.000000"), std::string::npos);
}

TEST_F(SmdWriterTest, TextureLineIsTheFileNameOfTheTexturePath) {
    struct Case {
        const char* texturePath;  // nullptr: no material
        const char* line;
    };
    const Case cases[] = {
        {nullptr, "default.bmp"},
        {"", "default.bmp"},
        {"C:\\tex\\wood.bmp", "wood.bmp"},
        {"/home/artist/tex/wood.bmp", "wood.bmp"},
        {"plain.tga", "plain.tga"},
        // Line breaks would end the texture line early; a blank line would be skipped by readers.
        {"tex/wo\nod\r.bmp", "wood.bmp"},
        {"C:\\tex\\", "default.bmp"},
        {"tex/ \t\n", "default.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        doc.OnNewDocument();
        CMaterial* material = nullptr;
        if (c.texturePath != nullptr) {
            material = new CMaterial();
            material->SetName("m");
            material->LoadTexture(c.texturePath);
            doc.materials.Add(material);
        }
        BuildTriangle(material);
        ASSERT_TRUE(WriteSmdReference(doc, TempPath("texture.smd")));
        EXPECT_NE(SmdWriterReadText(TempPath("texture.smd")).find("triangles\r\n" + std::string(c.line) + "\r\n"),
                  std::string::npos);
    }
}

TEST_F(SmdWriterTest, ChosenNamesAndHiddenGroups) {
    BuildTriangle();
    doc.workingState->groups.GetAt(0)->SetVisible(false);
    ASSERT_TRUE(Export(TempPath("model.SMD")));
    ASSERT_TRUE(Export(TempPath("model.txt")));
    EXPECT_TRUE(std::filesystem::exists(TempPath("model.SMD")));
    EXPECT_FALSE(std::filesystem::exists(TempPath("model.SMD.smd")));
    EXPECT_TRUE(std::filesystem::exists(TempPath("model.txt.smd")));
    // The hidden group is written like any other.
    EXPECT_NE(SmdWriterReadText(TempPath("model.SMD")).find("default.bmp"), std::string::npos);
    EXPECT_EQ(SmdExportPath("smd"), "smd.smd");
    EXPECT_EQ(SmdExportPath(".SMD"), ".SMD");
    EXPECT_EQ(SmdExportPath("/m/a.smd"), "/m/a.smd");
}

TEST_F(SmdWriterTest, FileThatCannotBeCreatedIsReported) {
    BuildTriangle();
    const int steps = doc.history.GetSize();
    const std::string path = TempPath("no/such/folder/x.smd");
    Export(path);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not open file " + path);
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::None);
    EXPECT_EQ(doc.history.GetSize(), steps);
}

TEST_F(SmdWriterTest, FullDiskIsReported) {
    BuildTriangle();
    const std::string path = TempPath("full.smd");
    // Every file written stops after 16 bytes, as on a full disk.
    const int verdict = RunWithFileSizeLimit(16, [&] {
        if (WriteSmdReference(doc, path)) return 1;
        if (host->messages.size() != 1 || host->messages[0].text != "Could not save file") return 2;
        return 0;
    });
    EXPECT_EQ(verdict, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    // A device in the file's place is refused as a file that cannot be made.
    if (!std::filesystem::exists("/dev/full")) return;
    EXPECT_FALSE(WriteSmdReference(doc, "/dev/full"));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not open file /dev/full");
}

TEST_F(SmdWriterTest, AnotherProgramReadsTheFile) {
    BuildTriangle();
    AddBone(1, 2, 3, -1);
    ASSERT_TRUE(WriteSmdReference(doc, TempPath("read.smd")));
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(TempPath("read.smd"), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 1u);
}

TEST_F(SmdWriterTest, LineBreaksInTexturePathsWriteNoTrianglesOfTheirOwn) {
    // A texture name whose line break, written as it stands, reads back as a second triangle.
    auto* material = new CMaterial();
    material->SetName("m");
    material->LoadTexture("tex/skin.bmp\n0 0 0 0 0 0 0 0 0\r\nplanted.bmp");
    doc.materials.Add(material);
    BuildTriangle(material);
    doc.workingState->groups.GetAt(0)->name = "g\r\nend";
    ASSERT_TRUE(WriteSmdReference(doc, TempPath("planted.smd")));

    CZelkDoc back;
    ASSERT_TRUE(back.OnNewDocument());
    g_pDoc = &back;
    ReadSmd(back, SmdWriterReadText(TempPath("planted.smd")), tempDir);
    g_pDoc = &doc;
    EXPECT_EQ(back.GetTriangleCount(false), 1);
    EXPECT_EQ(back.materials.GetSize(), 2);
    ASSERT_EQ(back.workingState->groups.GetSize(), 1);
    EXPECT_EQ(back.workingState->groups.GetAt(0)->name, "skin.bmp0");
}

}  // namespace
