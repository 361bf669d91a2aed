// MilkShape3D MS3D files: the exact layout of a small file, a round trip,
// the sample models of assimp-testmodels, refused and damaged files, and
// models too large for the format.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <fstream>

#include "../document/DocFixtures.h"
#include "exchange/BinaryData.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/Ms3dFile.h"
#include "model/Triangle.h"
#include "resources/CommandIds.h"

namespace {

// Sample files from assimp's test models; this folder is also passed to ReadMs3d as the folder the
// file came from.
const std::string kSamples = "/usr/share/assimp/models/MS3D/";

// Reads the four bytes at offset as a float through a CBinaryReader bounded to them; offset + 4
// must lie within bytes.
float FloatAt(const std::vector<uint8_t>& bytes, size_t offset) {
    CBinaryReader in(bytes.data() + offset, 4);
    return in.F32();
}

// Drives the document through its menu commands: each helper clears the host's messages and queues
// the path the scripted file dialog answers with, so afterwards messages holds only what that
// command reported.
class Ms3dFileTest : public DocTest {
protected:
    void ImportPath(const std::string& path) {
        host->messages.clear();
        host->scriptedFiles.push_back(path);
        ASSERT_TRUE(doc.OnCommand(ID_IMPORT_MS3D));
    }
    bool Export(const std::string& path) {
        host->messages.clear();
        host->scriptedFiles.push_back(path);
        return doc.OnCommand(ID_EXPORT_MS3D);
    }
    // Names in the document's list order, so comparisons check order as well as content.
    std::vector<std::string> GroupNames() const {
        std::vector<std::string> names;
        for (CGroup* group : doc.workingState->groups) names.push_back(group->name);
        return names;
    }
    std::vector<std::string> SmoothingNames() const {
        std::vector<std::string> names;
        for (CSmoothingGroup* s : doc.workingState->smoothingGroups) names.push_back(s->name);
        return names;
    }
};

TEST_F(Ms3dFileTest, OneTriangleGolden) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("g"));
    CVertex* v[3];
    for (int i = 0; i < 3; ++i) v[i] = doctest::AddVertexAt(doc, static_cast<float>(i), 1, 2);
    CTriangle* t = doctest::AddTriangle(group, v[0], v[1], v[2]);
    t->texCoords[0] = CTexCoord(0.25f, 0.75f);
    // The path has no extension; the file lands at one.ms3d because the exporter appends it, as
    // the last test checks.
    ASSERT_TRUE(Export(TempPath("one")));
    const std::vector<uint8_t> bytes = doctest::ReadFileBytes(TempPath("one.ms3d"));
    ASSERT_EQ(bytes.size(), 550u);  // 14 + 47 + 72 + 40 + 363 + 14
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), "MS3D000000");
    EXPECT_EQ(bytes[10], 4);
    EXPECT_EQ(bytes[14], 3);                       // vertices
    // A vertex record is 15 bytes: a flag byte, three floats, a bone byte and a use count, so 14 +
    // 2 + 15 is the second vertex's flag byte, and its x of 1.0 follows.
    EXPECT_EQ(bytes[14 + 2 + 15], 0);              // the second vertex's flags
    EXPECT_EQ(FloatAt(bytes, 14 + 2 + 15 + 1), 1.0f);
    EXPECT_EQ(bytes[14 + 2 + 13], 0xFF);           // bone -1
    EXPECT_EQ(bytes[14 + 2 + 14], 1);              // one triangle uses it
    // A triangle record is 70 bytes: 2 of flags, 6 of indices, 36 of normals, 12 of s and 12 of t,
    // then the smoothing and group bytes at 68 and 69; it starts at 63, after the count at 61.
    const size_t triangle = 14 + 47 + 2;
    EXPECT_EQ(bytes[61], 1);                       // triangles
    EXPECT_EQ(FloatAt(bytes, triangle + 2 + 6 + 36), 0.25f);      // s of corner 0
    EXPECT_EQ(FloatAt(bytes, triangle + 2 + 6 + 36 + 12), 0.25f); // t = 1 - v
    EXPECT_EQ(bytes[triangle + 68], 31);           // no smoothing group
    // The group section starts at 133 with a count, a flag byte, the 32-byte name from 136, a
    // triangle count and the one index, then the material byte at 133 + 39.
    const size_t groups = triangle + 70;
    EXPECT_EQ(bytes[groups], 1);
    EXPECT_EQ(bytes[groups + 3], 'g');
    EXPECT_EQ(bytes[groups + 39], 0);              // material 0
    // Materials start at 173: a count, the 32-byte name, four 16-byte colours (ambient, diffuse,
    // specular, emissive), then shininess and transparency.
    const size_t materials = groups + 40;
    EXPECT_EQ(bytes[materials], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[materials + 2])), "[default]");
    EXPECT_EQ(FloatAt(bytes, materials + 2 + 32 + 16), 1.0f);      // diffuse red
    EXPECT_EQ(FloatAt(bytes, materials + 2 + 32 + 64 + 4), 1.0f);  // transparency
    EXPECT_EQ(FloatAt(bytes, 550 - 14), 0.0f);
    EXPECT_EQ(bytes[550 - 6], 1);                  // total frames
    // Another program reads it.
    Assimp::Importer importer;
    // Assimp reads the file with no post-processing flags, so the one mesh it reports holds
    // exactly the three written vertices.
    const aiScene* scene = importer.ReadFile(TempPath("one.ms3d"), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    EXPECT_EQ(scene->mMeshes[0]->mNumVertices, 3u);
    EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 1u);
}

TEST_F(Ms3dFileTest, RoundTrip) {
    // Covers a name longer than the field, a group with its own material, one triangle in a
    // smoothing group and one changed texture coordinate.
    const std::string longName(40, 'x');
    CGroup* cube = doctest::AddCube(doc, longName);
    CGroup* square = doctest::AddSquare(doc, "square", 5, 5);
    auto* material = new CMaterial();
    material->SetName("wood");
    doc.materials.Add(material);
    square->material = material;
    const int smooth = doc.CreateSmoothingGroup("round");
    doc.workingState->smoothingGroups.GetAt(smooth)->AddTriangle(cube->triangles.GetAt(0));
    cube->triangles.GetAt(1)->texCoords[2] = CTexCoord(0.5f, 0.125f);
    ASSERT_TRUE(Export(TempPath("trip.ms3d")));
    // Corner positions in group, triangle and corner order; the import must give them back in the
    // same order.
    std::vector<CVector3> positions;
    for (CGroup* group : doc.workingState->groups)
        for (CTriangle* t : group->triangles)
            for (CVertex* v : t->vertices) positions.push_back(v->GetPosition());

    doc.OnNewDocument();
    ImportPath(TempPath("trip.ms3d"));
    EXPECT_TRUE(host->messages.empty());
    // The name field holds 32 bytes, so the long name comes back cut to 32.
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{longName.substr(0, 32), "square"}));
    // Material 0 is the new document's own; the file adds [default], written for the cube that had
    // no material, and wood.
    ASSERT_EQ(doc.materials.GetSize(), 3);
    EXPECT_EQ(doc.materials.GetAt(1)->GetName(), "[default]");
    EXPECT_EQ(doc.materials.GetAt(2)->GetName(), "wood");
    EXPECT_EQ(doc.workingState->groups.GetAt(1)->material, doc.materials.GetAt(2));
    EXPECT_EQ(doc.workingState->groups.GetAt(0)->material, doc.materials.GetAt(1));
    // Smoothing groups come back named by number, and every triangle gets one, including those
    // that were in none before export.
    EXPECT_EQ(SmoothingNames(), (std::vector<std::string>{"1", "31"}));
    size_t k = 0;
    for (CGroup* group : doc.workingState->groups)
        for (CTriangle* t : group->triangles) {
            EXPECT_NE(t->smoothingGroup, nullptr);
            for (CVertex* v : t->vertices) EXPECT_EQ(v->GetPosition(), positions[k++]);
        }
    // 0.125 survives the flip between v and the stored t, which holds 1 - v.
    EXPECT_EQ(doc.workingState->groups.GetAt(0)->triangles.GetAt(1)->texCoords[2].u, 0.5f);
    EXPECT_EQ(doc.workingState->groups.GetAt(0)->triangles.GetAt(1)->texCoords[2].v, 0.125f);
    // A successful import adds one undo step named Import.
    EXPECT_EQ(doc.history.GetAt(doc.history.GetSize() - 1)->name, "Import");
}

TEST_F(Ms3dFileTest, SampleModels) {
    ImportPath(kSamples + "twospheres.ms3d");
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 124);
    EXPECT_EQ(doc.GetTriangleCount(false), 240);
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Sphere01", "Sphere03"}));
    // twospheres holds no materials, so no group gets one.
    for (CGroup* group : doc.workingState->groups) EXPECT_EQ(group->material, nullptr);
    EXPECT_EQ(SmoothingNames(), std::vector<std::string>{"1"});

    doc.OnNewDocument();
    ImportPath(kSamples + "twospheres_withmats.ms3d");
    ASSERT_EQ(doc.materials.GetSize(), 3);
    EXPECT_EQ(doc.materials.GetAt(1)->GetName(), "Material01");
    EXPECT_EQ(doc.materials.GetAt(2)->GetName(), "Material02");
    ASSERT_EQ(doc.workingState->groups.GetSize(), 2);
    // Groups link to materials by the file's index; here the first group uses the file's second
    // material.
    EXPECT_EQ(doc.workingState->groups.GetAt(0)->material, doc.materials.GetAt(2));
    EXPECT_EQ(doc.workingState->groups.GetAt(1)->material, doc.materials.GetAt(1));
    std::vector<std::string> names = SmoothingNames();
    // Sorted because only which smoothing names exist is checked, not their order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"1", "3"}));

    doc.OnNewDocument();
    ImportPath(kSamples + "jeep1.ms3d");
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 1190);
    EXPECT_EQ(doc.GetTriangleCount(false), 2032);
    EXPECT_EQ(doc.workingState->groups.GetSize(), 7);
    bool loaded = false;
    // jeep1 must have at least one material besides [default] that reports itself loaded.
    for (const CMaterial* material : doc.materials) loaded |= material->IsLoaded() && material->GetName() != "[default]";
    EXPECT_TRUE(loaded);

    doc.OnNewDocument();
    ImportPath(kSamples + "Wuson.ms3d");
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 2117);
    EXPECT_EQ(doc.GetTriangleCount(false), 3732);
}

// A copy of an MS3D file's bytes with the 16-bit field at offset set to value.
std::vector<uint8_t> WithU16(std::vector<uint8_t> bytes, size_t offset, uint16_t value) {
    // Low byte first: 9999 = 0x270F is stored as 0x0F, 0x27.
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
    return bytes;
}

// The sample file with its first group's first triangle index, or the first
// corner of the triangle that index names, set to 9999.
struct SDamagedIndices {
    std::vector<uint8_t> badTriangle, badVertex;
};
// Walks the layout the golden test shows: the vertex count at 14, 15-byte vertices from 16, the
// triangle count, 70-byte triangles, then the group count, flag byte, 32-byte name and triangle
// count ahead of the first group's first index. With 3 vertices, as in the golden file,
// trianglesAt is 61.
SDamagedIndices DamageIndices(const std::vector<uint8_t>& good) {
    const size_t vertices = static_cast<size_t>(good[14] | good[15] << 8);
    const size_t trianglesAt = 16 + 15 * vertices;
    const size_t triangles = static_cast<size_t>(good[trianglesAt] | good[trianglesAt + 1] << 8);
    const size_t firstIndex = trianglesAt + 2 + 70 * triangles + 2 + 1 + 32 + 2;
    const size_t named = static_cast<size_t>(good[firstIndex] | good[firstIndex + 1] << 8);
    // badVertex changes the first vertex index of the triangle that group entry names, 2 bytes
    // into that triangle's record past its flags.
    return {WithU16(good, firstIndex, 9999), WithU16(good, trianglesAt + 2 + 70 * named + 2, 9999)};
}

// Each case is written to bad.ms3d and imported over a saved square; exactly one message must come
// back, and the vertices, groups, materials and undo history must stay as before.
TEST_F(Ms3dFileTest, RefusedAndDamagedFilesChangeNothing) {
    doctest::AddSquare(doc, "open");
    doc.SaveState("ready");
    std::vector<uint8_t> good = doctest::ReadFileBytes(kSamples + "twospheres_withmats.ms3d");
    ASSERT_FALSE(good.empty());
    std::vector<uint8_t> version3 = good;
    // Byte 10 is the version's low byte; a version of 3 makes the file one that is refused at
    // opening, unlike the damaged copies, which open and then fail to read.
    version3[10] = 3;
    const SDamagedIndices damaged = DamageIndices(good);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    const Case cases[] = {
        {"version 3", version3, "Could not open file " + TempPath("bad.ms3d")},
        {"not MS3D", {'O', 'B', 'J'}, "Could not open file " + TempPath("bad.ms3d")},
        {"triangle 9999", damaged.badTriangle, "Error reading MS3D file."},
        {"vertex 9999", damaged.badVertex, "Error reading MS3D file."},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 12), "Error reading MS3D file."},
        {"65535 vertices named, none there", {'M', 'S', '3', 'D', '0', '0', '0', '0', '0', '0', 4, 0, 0, 0, 0xFF, 0xFF},
         "Error reading MS3D file."},
        {"cut in the triangles", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
         "Error reading MS3D file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken per case, so each import is checked against the history it started from.
        const int steps = doc.history.GetSize();
        doctest::WriteFileBytes(TempPath("bad.ms3d"), c.bytes);
        ImportPath(TempPath("bad.ms3d"));
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, c.message);
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 4);
        EXPECT_EQ(doc.workingState->groups.GetSize(), 1);
        EXPECT_EQ(doc.materials.GetSize(), 1);
        EXPECT_EQ(doc.history.GetSize(), steps);
    }
}

// The reader checks every index before it adds anything, so even without
// the import frame's backup a file naming what does not exist leaves the
// model and the material list as they were.
TEST_F(Ms3dFileTest, TheReaderRefusesBadIndicesBeforeAddingAnything) {
    doctest::AddSquare(doc, "open");
    const std::vector<uint8_t> good = doctest::ReadFileBytes(kSamples + "twospheres_withmats.ms3d");
    ASSERT_FALSE(good.empty());
    const SDamagedIndices damaged = DamageIndices(good);
    for (const std::vector<uint8_t>* bytes : {&damaged.badTriangle, &damaged.badVertex}) {
        // Called outside the import command, the reader itself must throw CExchangeError on each
        // damaged copy.
        EXPECT_THROW(ReadMs3d(doc, bytes->data(), bytes->size(), "bad.ms3d", kSamples), CExchangeError);
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 4);
        EXPECT_EQ(doc.workingState->groups.GetSize(), 1);
        EXPECT_EQ(doc.workingState->smoothingGroups.GetSize(), 0);
        EXPECT_EQ(doc.materials.GetSize(), 1);
    }
    // The same reader adds the whole file when nothing is damaged.
    ReadMs3d(doc, good.data(), good.size(), "good.ms3d", kSamples);
    EXPECT_GT(doc.workingState->vertices.GetSize(), 4);
}

TEST_F(Ms3dFileTest, EveryTruncationIsRefused) {
    const std::vector<uint8_t> good = doctest::ReadFileBytes(kSamples + "twospheres_withmats.ms3d");
    CMs3dModel model;
    // The whole file must load, or the failures of every shorter prefix would prove nothing.
    ASSERT_TRUE(model.Load(good.data(), good.size()));
    // Everything up to the materials' end is needed; the keyframer is not read.
    for (size_t length = 0; length < good.size(); ++length) {
        bool refused = false;
        try {
            refused = !model.Load(good.data(), length);
        } catch (const CExchangeError&) {
            refused = true;
        }
        if (!refused) {
            // The first length that loads holds every material.
            EXPECT_EQ(model.MaterialCount(), 2) << length;
            break;
        }
    }
}

// Cut anywhere before its materials end, a file is a read error through the
// whole command: the model and the undo history stay as they were.
TEST_F(Ms3dFileTest, TruncatedImportsChangeNothing) {
    doctest::AddSquare(doc, "open");
    doc.SaveState("ready");
    const std::vector<uint8_t> good = doctest::ReadFileBytes(kSamples + "twospheres_withmats.ms3d");
    ASSERT_FALSE(good.empty());
    // Where the materials end: what follows (joints and the like) is not read.
    size_t low = 0, end = good.size();
    while (low < end) {
        const size_t middle = (low + end) / 2;
        CMs3dModel model;
        bool loads = false;
        try {
            loads = model.Load(good.data(), middle);
        } catch (const CExchangeError&) {
        }
        loads ? end = middle : low = middle + 1;
    }
    // The search must stop short of the full length, so the file has trailing bytes the reader
    // never needs.
    ASSERT_LT(end, good.size());
    // Lengths around the 10-byte ID, the version and the vertex count, the longest cut, and every
    // 397th length from 16 spread the cuts over the vertices, triangles, groups and materials.
    std::vector<size_t> lengths = {0, 1, 10, 13, 14, 15, end - 1};
    for (size_t length = 16; length < end; length += 397) lengths.push_back(length);
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        const int steps = doc.history.GetSize();
        doctest::WriteFileBytes(TempPath("cut.ms3d"), std::vector<uint8_t>(good.begin(), good.begin() + length));
        ImportPath(TempPath("cut.ms3d"));
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, "Error reading MS3D file.");
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 4);
        // The square's two triangles.
        EXPECT_EQ(doc.GetTriangleCount(false), 2);
        EXPECT_EQ(doc.workingState->groups.GetSize(), 1);
        EXPECT_TRUE(doc.workingState->smoothingGroups.IsEmpty());
        EXPECT_EQ(doc.materials.GetSize(), 1);
        EXPECT_EQ(doc.history.GetSize(), steps);
    }
}

// WriteMs3dFile is called directly on a path in a folder that does not exist and, where present,
// on /dev/full, a device on which writes fail for lack of space; each must return false and give
// one message.
TEST_F(Ms3dFileTest, WriteFailuresAreReported) {
    doctest::AddSquare(doc, "square");
    std::vector<std::string> paths = {TempPath("missing/folder/x.ms3d")};
    if (std::filesystem::exists("/dev/full")) paths.push_back("/dev/full");
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        host->messages.clear();
        EXPECT_FALSE(WriteMs3dFile(doc, path));
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, "Could not save file");
    }
}

// A hand-made version-4 file of eight vertices on the x axis (x = index), two triangles in one
// group and no materials, ending after the material count.
TEST_F(Ms3dFileTest, DroppedTrianglesAndGroupsWithoutMaterial) {
    CBinaryWriter out;
    out.Bytes("MS3D000000", 10);
    out.I32(4);
    out.U16(8);
    for (int i = 0; i < 8; ++i) {
        out.U8(0);
        out.F32(static_cast<float>(i)), out.F32(0), out.F32(0);
        out.I8(-1), out.U8(0);
    }
    out.U16(2);
    // The first triangle uses vertex 5 twice and is dropped; the second, on vertices 1 to 3, is
    // kept.
    const uint16_t corners[2][3] = {{5, 5, 7}, {1, 2, 3}};
    for (const auto& c : corners) {
        out.U16(0);
        for (uint16_t index : c) out.U16(index);
        // Nine floats of normals, then three for s and three for t.
        for (int i = 0; i < 15; ++i) out.F32(0);
        out.U8(40), out.U8(0);  // smoothing byte 40: none
    }
    out.U16(1);
    // Flag byte, name, two indices (0 and 1), then material -1 for none.
    out.U8(0), out.FixedText("g", 32), out.U16(2), out.U16(0), out.U16(1), out.I8(-1);
    out.U16(0);
    doctest::WriteFileBytes(TempPath("drop.ms3d"), out.Data());
    ImportPath(TempPath("drop.ms3d"));
    EXPECT_TRUE(host->messages.empty());
    ASSERT_EQ(doc.workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc.workingState->groups.GetAt(0)->material, nullptr);
    EXPECT_EQ(doc.GetTriangleCount(false), 1);
    EXPECT_TRUE(doc.workingState->smoothingGroups.IsEmpty());
    // Only vertices 1 to 3 belong to the kept triangle; 5 and 7, used by the dropped one, must
    // have no triangles either.
    for (int i = 0; i < 8; ++i)
        if (i < 1 || i > 3) {
            EXPECT_TRUE(doc.workingState->vertices.GetAt(i)->triangles.IsEmpty()) << i;
        }
}

TEST_F(Ms3dFileTest, ModelsTooLargeAreRefusedBeforeTheFileIsMade) {
    // 65536 vertices, one more than a 16-bit count can hold.
    for (int i = 0; i < 65536; ++i) doc.workingState->vertices.Add(new CVertex(static_cast<float>(i), 0, 0, false));
    // Passes unless the export both succeeds and leaves a file; the next lines then require the
    // message and no file.
    EXPECT_FALSE(Export(TempPath("big.ms3d")) && std::filesystem::exists(TempPath("big.ms3d")));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Model too large for the MS3D format");
    EXPECT_FALSE(std::filesystem::exists(TempPath("big.ms3d")));
    // The extension is kept whatever its case, and added when missing.
    EXPECT_EQ(Ms3dExportPath("a.MS3D"), "a.MS3D");
    EXPECT_EQ(Ms3dExportPath("a"), "a.ms3d");
}

}  // namespace

namespace {

// The format descriptor for ImportFromPath; its last string is the message reported for a read
// error.
const SExchangeFormat kMs3d = {"MS3D", "*.ms3d", "ms3d", "Error reading MS3D file."};

// A file of a rippled grid whose triangles are listed by three groups in a
// scrambled order, with smoothing bytes first used out of order, bytes that
// name no smoothing group, flat runs (equal face normals around a vertex)
// and triangles on one vertex twice.
std::vector<uint8_t> MixedSmoothingFile() {
    // kSide 7 gives 49 grid vertices at x = i % 7, z = i / 7. Every fifth vertex sits at height 0
    // and the rest at ((7i) % 11) × 0.13, so vertex 1 is at 0.91.
    constexpr int kSide = 7;
    CBinaryWriter out;
    out.Bytes("MS3D000000", 10);
    out.I32(4);
    out.U16(kSide * kSide + 1);  // the last vertex is used by no triangle
    for (int i = 0; i <= kSide * kSide; ++i) {
        out.U8(0);
        const float height = (i % 5 == 0) ? 0.0f : static_cast<float>((i * 7) % 11) * 0.13f;
        out.F32(static_cast<float>(i % kSide)), out.F32(height), out.F32(static_cast<float>(i / kSide));
        out.I8(-1), out.U8(0);
    }
    std::vector<std::array<uint16_t, 3>> corners;
    // Two triangles per grid cell give 6 × 6 × 2 = 72, and the two on a repeated vertex make 74.
    for (int r = 0; r + 1 < kSide; ++r)
        for (int c = 0; c + 1 < kSide; ++c) {
            const auto at = [&](int rr, int cc) { return static_cast<uint16_t>(rr * kSide + cc); };
            corners.push_back({at(r, c), at(r + 1, c), at(r, c + 1)});
            corners.push_back({at(r, c + 1), at(r + 1, c), at(r + 1, c + 1)});
        }
    corners.push_back({3, 3, 9});
    corners.push_back({4, 10, 4});
    // Triangle t takes index (5t + t / 7) % 11: t = 0 gives 7, t = 2 gives index 10 and so 31, and
    // t = 7 gives index 3 and so 40.
    const uint8_t smoothingBytes[] = {7, 3, 31, 40, 3, 7, 0, 255, 12, 0, 31};
    out.U16(static_cast<uint16_t>(corners.size()));
    for (size_t t = 0; t < corners.size(); ++t) {
        out.U16(0);
        for (uint16_t index : corners[t]) out.U16(index);
        for (int i = 0; i < 9; ++i) out.F32(0);
        // Every triangle gets s = 0, 0.1, 0.2 and t = 0.3, 0.4, 0.5.
        for (int i = 0; i < 6; ++i) out.F32(static_cast<float>(i) * 0.1f);
        out.U8(smoothingBytes[(t * 5 + t / 7) % std::size(smoothingBytes)]);
        out.U8(0);
    }
    // Each group takes every third triangle of a scrambled order.
    std::vector<uint16_t> order(corners.size());
    // As 31 and 74 share no factor, (31t + 11) % 74 visits each triangle once: 11, 42, 73, 30 and
    // so on.
    for (size_t t = 0; t < order.size(); ++t) order[t] = static_cast<uint16_t>((t * 31 + 11) % order.size());
    // A fourth group lists only the two triangles on one vertex twice: it
    // is left empty and deleted.
    out.U16(4);
    for (int g = 0; g < 4; ++g) {
        std::vector<uint16_t> listed;
        // Groups 0, 1 and 2 take positions g, g + 3 and onward of that order: 25, 25 and 24
        // triangles, all 74 between them, including 72 and 73.
        for (size_t t = static_cast<size_t>(g); g < 3 && t < order.size(); t += 3) listed.push_back(order[t]);
        if (g == 3) listed = {static_cast<uint16_t>(corners.size() - 2), static_cast<uint16_t>(corners.size() - 1)};
        out.U8(0), out.FixedText("g" + std::to_string(g), 32), out.U16(static_cast<uint16_t>(listed.size()));
        for (uint16_t index : listed) out.U16(index);
        out.I8(-1);
    }
    // No materials; the file ends here.
    out.U16(0);
    return out.Data();
}

// The normals of the model as bits: the vertices' (a scratch that undo
// steps do not keep) when asked, then the triangles' face and corner
// normals group after group.
std::vector<uint32_t> NormalBits(const CZelkDoc& doc, bool withVertices = true) {
    std::vector<uint32_t> bits;
    const auto add = [&](const CVector3& n) {
        for (float f : {n.x, n.y, n.z}) bits.push_back(std::bit_cast<uint32_t>(f));
    };
    if (withVertices)
        for (const CVertex* v : doc.workingState->vertices) add(v->normal);
    for (const CGroup* group : doc.workingState->groups)
        for (const CTriangle* t : group->triangles) {
            add(t->faceNormal);
            for (const CVector3& n : t->cornerNormals) add(n);
        }
    return bits;
}

std::vector<uint32_t> Bits(std::initializer_list<float> values) {
    std::vector<uint32_t> bits;
    for (float f : values) bits.push_back(std::bit_cast<uint32_t>(f));
    return bits;
}

// Every field of the records as numbers, so that two sets compare exactly.
std::vector<std::vector<uint32_t>> RecordFields(const SPackedMesh& mesh) {
    std::vector<std::vector<uint32_t>> fields;
    for (const SPackedVertex& v : mesh.vertices) {
        fields.push_back(Bits({v.x, v.y, v.z}));
        fields.back().insert(fields.back().end(), {static_cast<uint32_t>(v.boneIndex), v.selected, v.visible});
    }
    for (const SPackedTriangle& t : mesh.triangles) {
        std::vector<uint32_t> f = {static_cast<uint32_t>(t.corners[0]), static_cast<uint32_t>(t.corners[1]),
                                   static_cast<uint32_t>(t.corners[2]), static_cast<uint32_t>(t.smoothingGroup),
                                   t.selected, t.visible};
        for (const CVector3& n : {t.cornerNormals[0], t.cornerNormals[1], t.cornerNormals[2], t.faceNormal})
            for (uint32_t b : Bits({n.x, n.y, n.z})) f.push_back(b);
        for (float uv : t.texCoords) f.push_back(std::bit_cast<uint32_t>(uv));
        fields.push_back(f);
    }
    fields.emplace_back(mesh.groupSizes.begin(), mesh.groupSizes.end());
    return fields;
}

}  // namespace

// The import gives the normals the reader works out itself exactly the bits
// the document's own normals pass gives a freshly read model, into an empty
// model and beside one already open, and undo and redo keep them.
TEST_F(Ms3dFileTest, ImportedNormalsAreThoseOfTheDocumentsNormalsPass) {
    // The reference run imports through ImportFromPath with a reader that zeroes every normal
    // after ReadMs3d, leaving only what the document computes afterwards.
    doctest::WriteFileBytes(TempPath("mixed.ms3d"), MixedSmoothingFile());
    for (const bool openModel : {false, true}) {
        SCOPED_TRACE(openModel ? "beside an open model" : "into an empty model");
        ASSERT_TRUE(doc.OnNewDocument());
        if (openModel) doctest::AddCube(doc, "open");
        // The model as a reader without normals of its own leaves it, its
        // normals then computed by the document.
        ASSERT_EQ(ImportFromPath(doc, kMs3d, TempPath("mixed.ms3d"),
                                 [](CZelkDoc& d, const SImportSource& source) {
                                     ReadMs3d(d, source.bytes.data(), source.bytes.size(), source.path, source.folder);
                                     for (CVertex* v : d.workingState->vertices) v->normal = CVector3();
                                     for (CGroup* group : d.workingState->groups)
                                         for (CTriangle* t : group->triangles) {
                                             t->faceNormal = CVector3();
                                             for (CVector3& n : t->cornerNormals) n = CVector3();
                                         }
                                 }),
                  EImportResult::Imported);
        const std::vector<uint32_t> expected = NormalBits(doc);
        const std::vector<uint32_t> expectedOfTriangles = NormalBits(doc, false);
        // More than three smoothing groups must come out of the file, so the comparison covers
        // several.
        ASSERT_GT(doc.workingState->smoothingGroups.GetSize(), 3);

        ASSERT_TRUE(doc.OnNewDocument());
        if (openModel) doctest::AddCube(doc, "open");
        SImportSource source;
        ASSERT_EQ(ReadImportFile(TempPath("mixed.ms3d"), source.bytes), EFileRead::Read);
        // The test expects ReadMs3d to return true into an empty model and false beside the open
        // cube.
        EXPECT_EQ(ReadMs3d(doc, source.bytes.data(), source.bytes.size(), "mixed.ms3d", ""), !openModel);
        ASSERT_TRUE(doc.OnNewDocument());
        if (openModel) doctest::AddCube(doc, "open");
        // The real import; its normals must match the reference bit for bit, vertices included.
        ASSERT_EQ(ImportFromPath(doc, kMs3d, TempPath("mixed.ms3d"), ImportMs3d), EImportResult::Imported);
        EXPECT_EQ(NormalBits(doc), expected);
        doc.OnEditUndo();
        doc.OnEditRedo();
        // After undo and redo only the triangles' normals are compared.
        EXPECT_EQ(NormalBits(doc, false), expectedOfTriangles);
    }
}


// The records the reader packs for the import's undo step are those the
// document packs from the imported model, with empty groups and smoothing
// groups of the model before it, and a file group left empty, deleted; and
// undo and redo bring back the model before and after.
TEST_F(Ms3dFileTest, TheImportsUndoRecordsAreThoseTheDocumentPacks) {
    doctest::WriteFileBytes(TempPath("mixed.ms3d"), MixedSmoothingFile());
    // Runs once on an empty document and once with an empty group and an empty smoothing group
    // already present.
    for (const bool emptyLists : {false, true}) {
        ASSERT_TRUE(doc.OnNewDocument());
        if (emptyLists) {
            doc.CreateGroup("empty");
            doc.CreateSmoothingGroup("empty");
        }
        SImportSource probe;
        ASSERT_EQ(ReadImportFile(TempPath("mixed.ms3d"), probe.bytes), EFileRead::Read);
        // A direct ImportMs3d into a document with no vertices must leave packed records in
        // undoMesh; the document is then rebuilt the same way for the real import.
        ImportMs3d(doc, probe);
        ASSERT_NE(probe.undoMesh, nullptr);
        ASSERT_TRUE(doc.OnNewDocument());
        if (emptyLists) {
            doc.CreateGroup("empty");
            doc.CreateSmoothingGroup("empty");
        }
        doc.SaveState("Before");
        const int before = doc.historyIndex;
        ASSERT_EQ(ImportFromPath(doc, kMs3d, TempPath("mixed.ms3d"), ImportMs3d), EImportResult::Imported);
        // The import adds exactly one history step, which holds the packed records.
        ASSERT_EQ(doc.historyIndex, before + 1);
        const SPackedMesh* taken = doc.history.GetAt(doc.historyIndex)->packedMesh.get();
        ASSERT_NE(taken, nullptr);
        // The document packs its model now, so equal fields show that the records stored by the
        // import are the same.
        const std::unique_ptr<CState> packedNow(doc.CreateUndoState());
        EXPECT_EQ(RecordFields(*taken), RecordFields(*packedNow->packedMesh));
        // Three groups remain: the empty group made beforehand and file group g3, whose triangles
        // were all dropped, are gone.
        EXPECT_EQ(doc.workingState->groups.GetSize(), 3);
        const std::vector<uint32_t> after = NormalBits(doc, false);
        doc.OnEditUndo();
        EXPECT_EQ(doc.GetTriangleCount(false), 0);
        // Undo brings back the model as it was before, including the empty lists.
        EXPECT_EQ(doc.workingState->groups.GetSize(), emptyLists ? 1 : 0);
        EXPECT_EQ(doc.workingState->smoothingGroups.GetSize(), emptyLists ? 1 : 0);
        doc.OnEditRedo();
        EXPECT_EQ(NormalBits(doc, false), after);
        EXPECT_EQ(RecordFields(*std::unique_ptr<CState>(doc.CreateUndoState())->packedMesh), RecordFields(*taken));
    }
    // A model with a vertex already gets the records the document packs.
    ASSERT_TRUE(doc.OnNewDocument());
    // With a vertex already present, the reader leaves undoMesh null.
    doc.workingState->vertices.Add(new CVertex(1, 2, 3, false));
    SImportSource source;
    ASSERT_EQ(ReadImportFile(TempPath("mixed.ms3d"), source.bytes), EFileRead::Read);
    ImportMs3d(doc, source);
    EXPECT_EQ(source.undoMesh, nullptr);
}
