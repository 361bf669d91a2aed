// Wavefront OBJ and MTL import: faces, groups and materials, smoothing
// groups, line ends and locales, bad indices, hostile input, and the sample
// models of assimp-testmodels through the whole command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../document/DocFixtures.h"
#include "../document/GermanLocale.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/ObjReader.h"
#include "model/Material.h"
#include "model/PictureDecoder.h"
#include "model/Triangle.h"
#include "resources/CommandIds.h"

namespace {

// Folder that ObjSamplesTest::Import puts before each relative sample path. Its trailing slash
// matters twice: "OBJ/box.obj" appends directly to it, and the Box test expects the remembered
// folder to be this text plus "OBJ", with no slash at the end.
const std::string kObjReaderSamples = "/usr/share/assimp/models/";

// LF line ends turned into CR LF.
std::string WithCrLf(const std::string& text) {
    std::string result;
    for (char c : text) {
        // A '\r' goes in before every '\n', so "v 1\nf 1" becomes "v 1\r\nf 1". A '\r' that is
        // already there is kept, and text with no '\n' comes back unchanged.
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

// A triangle as 1-based file vertex numbers and whether it carries UVs.
struct STri {
    // 1-based numbers taken from the document's vertex list. They match the file's own numbers
    // only when the document held no vertices before the read.
    int a, b, c;
    // True when any corner has a non-zero u or v, so a corner whose coordinate is exactly (0, 0)
    // reads as untextured.
    bool textured;
    // Corner order counts, so (2 3 1) is not equal to (1 2 3). The face tables therefore check the
    // exact fan order.
    bool operator==(const STri& o) const { return a == o.a && b == o.b && c == o.c && textured == o.textured; }
};

// Lets gtest print mismatched vectors readably, for example "(1 3 4 uv)".
std::ostream& operator<<(std::ostream& out, const STri& t) {
    return out << "(" << t.a << " " << t.b << " " << t.c << (t.textured ? " uv)" : ")");
}

class ObjReaderTest : public DocTest {
protected:
    // Calls ReadObj directly instead of the import command, so no file dialog is involved. tempDir
    // is the folder that relative "mtllib" names are looked up in.
    void Read(const std::string& text) { ReadObj(doc, text, tempDir); }

    // Every triangle of every group, in order, as file vertex numbers.
    std::vector<STri> Triangles() const {
        std::vector<STri> result;
        for (CGroup* group : doc.workingState->groups)
            for (CTriangle* t : group->triangles) {
                // GetVertexIndex counts from 0, so adding 1 gives file numbering: the document's
                // first vertex reads as 1.
                auto number = [&](int k) { return doc.GetVertexIndex(t->vertices[k]) + 1; };
                bool textured = false;
                // With kFourVertices, "f 1/1 2/2 3/3" gets (0.25, 0.5), (1, 0) and (1, 1), all
                // non-zero, so the result is textured. A face with no texture indices gets all
                // zeros.
                for (const CTexCoord& coord : t->texCoords) textured |= coord.u != 0 || coord.v != 0;
                result.push_back({number(0), number(1), number(2), textured});
            }
        return result;
    }

    std::vector<std::string> GroupNames() const {
        std::vector<std::string> names;
        for (CGroup* group : doc.workingState->groups) names.push_back(group->name);
        return names;
    }

    int TriangleCount(const char* group) const {
        CGroup* found = doc.FindGroupByName(group);
        // -1 marks a missing group, so a missing group fails against an expected 0 instead of
        // passing as an empty one.
        return found == nullptr ? -1 : found->triangles.GetSize();
    }

    std::string MaterialOf(const char* group) const {
        CGroup* found = doc.FindGroupByName(group);
        return found == nullptr || found->material == nullptr ? "<none>" : found->material->GetName();
    }

    std::string WriteFile(const std::string& name, const std::string& text) {
        const std::string path = TempPath(name);
        // Binary mode writes "\r\n" exactly as given. The temporary stream closes at the end of
        // the statement, so the file is complete before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

// Every "vt" here has a non-zero component, so Triangles marks any corner that received one.
const char* const kFourVertices =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0.25 0.5\nvt 1 0\nvt 1 1\nvt 0 1\n";

struct SFaceCase {
    const char* face;
    std::vector<STri> expected;
};

// A face of n corners becomes n - 2 triangles fanned from its first corner, so "f 1 2 3 4" gives
// (1 2 3) and (1 3 4). With four vertices, -4 counts back to vertex 1. The "//" form carries no
// texture, and a repeated vertex yields nothing.
const SFaceCase kFaceCases[] = {
    {"f 1 2 3 4", {{1, 2, 3, false}, {1, 3, 4, false}}},
    {"f 1 1 2", {}},
    {"f 1 2", {}},
    {"f -4 -3 -2", {{1, 2, 3, false}}},
    {"f 1/1 2/2 3/3", {{1, 2, 3, true}}},
    {"f 1/1/1 2/2/2 3/3/3", {{1, 2, 3, true}}},
    {"f 1//1 2//2 3//3", {{1, 2, 3, false}}},
    {"f 1 2 3", {{1, 2, 3, false}}},
    {"f 1 2 3 \t", {{1, 2, 3, false}}},
    // A corner in another form than the first ends the face.
    {"f 1/1 2/2 3 4/4", {}},
    // Text after a corner's numbers is not looked at.
    {"f 1 2 3 4/4", {{1, 2, 3, false}, {1, 3, 4, false}}},
    // The first corner without texture leaves all corners untextured.
    {"f 1//1 2/2/2 3/3/3", {}},
    // A comment after the corners is no corner.
    {"f 4 3 2 # back", {{4, 3, 2, false}}},
    {"f", {}},
};

// Runs the face table on text built by the decorator (line ends).
void ExpectFaceTable(ObjReaderTest& test, const std::function<std::vector<STri>(const std::string&)>& read,
                     const std::function<std::string(const std::string&)>& decorate) {
    for (const SFaceCase& c : kFaceCases) {
        // Each row gets the four vertices again plus its own face line, and the decorator then
        // changes every line end, the face's included.
        const std::string text = decorate(std::string(kFourVertices) + c.face + "\n");
        // Streaming the face text names the failing row in the message.
        EXPECT_EQ(read(text), c.expected) << c.face;
    }
}

TEST_F(ObjReaderTest, FacesAsFansWithTheirCornerForms) {
    // The fresh document restarts vertex numbering at 1 and drops the previous row's triangles, so
    // each row is judged alone.
    auto readFresh = [this](const std::string& text) {
        doc.OnNewDocument();
        Read(text);
        return Triangles();
    };
    auto plain = [](const std::string& text) { return text; };
    ExpectFaceTable(*this, readFresh, plain);
    ExpectFaceTable(*this, readFresh, WithCrLf);
    {
        // The same table runs again while this object is alive. EXPECT rather than ASSERT lets the
        // rows run even when CLocaleSet reports false.
        CGermanLocale german(true);
        EXPECT_TRUE(german.CLocaleSet()) << "no German C locale installed (scripts/install-deps.sh makes one)";
        ExpectFaceTable(*this, readFresh, plain);
        ExpectFaceTable(*this, readFresh, WithCrLf);
    }
}

TEST_F(ObjReaderTest, TextureCoordinatesAndPositionsAreRead) {
    // Both passes read the same bytes, with the locale object constructed with false and then with
    // true. "1.5e1" must give 15 and "+0.5" must give 0.5 in both passes.
    for (bool german : {false, true}) {
        doc.OnNewDocument();
        CGermanLocale locale(german);
        Read(WithCrLf(std::string(kFourVertices) + "v 1.5e1 -2.25 +0.5 1\nf 5/1 2/2 3/3\n"));
        // Four vertices from kFourVertices plus the fifth line. The trailing "1" on that line
        // reaches none of x, y and z.
        ASSERT_EQ(doc.workingState->vertices.GetSize(), 5);
        const CVertex* last = doc.workingState->vertices.GetAt(4);
        EXPECT_EQ(last->x, 15.0f);
        EXPECT_EQ(last->y, -2.25f);
        EXPECT_EQ(last->z, 0.5f);
        // The face uses vertex 5 with texture coordinates 1, 2 and 3, so each corner takes the
        // "vt" of the same number.
        const CTriangle* t = doc.workingState->groups.GetAt(0)->triangles.GetAt(0);
        EXPECT_EQ(t->texCoords[0], CTexCoord(0.25f, 0.5f));
        EXPECT_EQ(t->texCoords[1], CTexCoord(1, 0));
        EXPECT_EQ(t->texCoords[2], CTexCoord(1, 1));
    }
    // Missing numbers count as 0; a word that is no number ends the line.
    doc.OnNewDocument();
    Read("v 1\nv 2 x 3\nv\n");
    // Each "v" line makes a vertex even when it carries no numbers at all.
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 3);
    EXPECT_EQ(doc.workingState->vertices.GetAt(0)->GetPosition(), CVector3(1, 0, 0));
    EXPECT_EQ(doc.workingState->vertices.GetAt(1)->GetPosition(), CVector3(2, 0, 0));
    EXPECT_EQ(doc.workingState->vertices.GetAt(2)->GetPosition(), CVector3(0, 0, 0));
}

TEST_F(ObjReaderTest, GroupsFollowTheirMaterials) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> groups;         // in list order
        std::vector<int> triangles;              // per group
        std::vector<std::string> materials;      // per group
    };
    // Four vertices, so faces may use numbers 1 to 4.
    const std::string v = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    const Case cases[] = {
        {"no g, one material", "usemtl red\nf 1 2 3\nf 1 3 4\n", {"obj_default"}, {2}, {"red"}},
        {"no g, a second material", "usemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\n",
         {"obj_default", "blue"}, {1, 1}, {"red", "blue"}},
        {"second material in a group, then back",
         "g box\nusemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\nusemtl red\nf 2 3 4\n",
         {"box", "blue", "red"}, {1, 1, 1}, {"red", "blue", "red"}},
        {"g before usemtl takes the material with its first face", "g box\nusemtl red\nf 1 2 3\nf 1 3 4\n",
         {"box"}, {2}, {"red"}},
        {"usemtl before g gives it to the new group", "usemtl red\ng box\nf 1 2 3\n", {"box"}, {1}, {"red"}},
        {"a group named again receives faces", "g a\nf 1 2 3\ng b\nf 1 3 4\ng a\nf 2 3 4\n",
         {"a", "b"}, {2, 1}, {"<none>", "<none>"}},
        {"g without a name changes nothing", "g a\nf 1 2 3\ng\nf 1 3 4\ng \t \nf 2 3 4\n", {"a"}, {3}, {"<none>"}},
        {"a group name is its own line's first word", "g Box 1\nf 1 2 3\n", {"Box"}, {1}, {"<none>"}},
    };
    for (const Case& c : cases) {
        for (bool crlf : {false, true}) {
            // Names both the case and the line-end form in any failure.
            SCOPED_TRACE(std::string(c.what) + (crlf ? " (CR LF)" : ""));
            doc.OnNewDocument();
            const std::string text = v + c.text;
            Read(crlf ? WithCrLf(text) : text);
            // Groups left without faces are dropped, so the expectations list only groups that
            // hold triangles.
            doc.DeleteEmptyGroups();
            EXPECT_EQ(GroupNames(), c.groups);
            // The loop stops at the shorter list so it cannot index past either one; a length
            // mismatch has already failed in the check above.
            for (size_t i = 0; i < c.groups.size() && i < c.triangles.size(); ++i) {
                EXPECT_EQ(TriangleCount(c.groups[i].c_str()), c.triangles[i]) << c.groups[i];
                EXPECT_EQ(MaterialOf(c.groups[i].c_str()), c.materials[i]) << c.groups[i];
            }
        }
    }
}

TEST_F(ObjReaderTest, AGroupOfTheOpenModelWithAMaterialKeepsFacesWithoutACurrentMaterial) {
    // The group exists with a material before the import; the import must add to it rather than
    // make a second group.
    CGroup* wood = doctest::AddSquare(doc, "wood");
    auto* material = new CMaterial();
    material->SetName("oak");
    doc.materials.Add(material);
    wood->material = material;
    // No "usemtl" comes before the face, so "wood" keeps oak. The square's triangles plus this one
    // make the three checked below.
    Read("v 5 0 0\nv 6 0 0\nv 6 1 0\ng wood\nf 1 2 3\n");
    EXPECT_EQ(GroupNames(), std::vector<std::string>{"wood"});
    EXPECT_EQ(wood->triangles.GetSize(), 3);
    EXPECT_EQ(wood->material, material);
}

TEST_F(ObjReaderTest, SmoothingGroupsByName) {
    const std::string v = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    // "off", "0" and "1" are names, not numbers. The later "s off" returns to the first group, and
    // the blank "s" stays there, so "off" ends with three faces.
    Read(v + "s off\nf 1 2 3\ns 0\nf 1 3 4\ns 1\nf 2 3 4\ns off\nf 1 2 4\ns\nf 4 3 2\n");
    ASSERT_EQ(doc.workingState->smoothingGroups.GetSize(), 3);
    const char* names[] = {"off", "0", "1"};
    const int members[] = {3, 1, 1};  // a blank "s" keeps the current one
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.workingState->smoothingGroups.GetAt(i)->name, names[i]);
        EXPECT_EQ(doc.workingState->smoothingGroups.GetAt(i)->triangles.GetSize(), members[i]) << names[i];
    }
    // A second import finds them by name.
    Read(v + "s 1\nf 1 2 3\n");
    EXPECT_EQ(doc.workingState->smoothingGroups.GetSize(), 3);
    EXPECT_EQ(doc.FindSmoothingGroupByName("1")->triangles.GetSize(), 2);
}

TEST_F(ObjReaderTest, ImportingTwiceAddsVerticesTwiceAndReusesGroups) {
    const std::string path = WriteFile("twice.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\ng a\nf 1 2 3\n");
    // The lambda hands the file's bytes to ReadObj as a string_view, with the source's folder for
    // library lookups.
    ASSERT_EQ(ImportFromPath(doc, {"", "", "", "Error reading OBJ file."}, path,
                             [](CZelkDoc& d, const SImportSource& s) {
                                 ReadObj(d, std::string_view(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size()), s.folder);
                             }),
              EImportResult::Imported);
    // Clearing the flag makes the final IsModified check prove the command set it.
    doc.SetModifiedFlag(false);
    // Queued as the answer to the file dialog that the import command opens.
    host->scriptedFiles.push_back(path);
    doc.OnCommand(ID_IMPORT_OBJ);
    // 3 + 3: the second import adds its vertices again and merges none with the existing ones.
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 6);
    EXPECT_EQ(GroupNames(), std::vector<std::string>{"a"});
    CGroup* a = doc.FindGroupByName("a");
    ASSERT_EQ(a->triangles.GetSize(), 2);
    // The second file's vertex 1 is the document's vertex 4.
    EXPECT_EQ(doc.GetVertexIndex(a->triangles.GetAt(1)->vertices[0]), 3);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(ObjReaderTest, FacesOutsideAnyGroupGoToANewDefaultGroup) {
    // A group already named obj_default does not receive faces that come before any "g"; a second
    // group of that name is made instead.
    doctest::AddSquare(doc, "obj_default");
    Read("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"obj_default", "obj_default"}));
    // The new group is second in the list and holds only the one imported face.
    EXPECT_EQ(doc.workingState->groups.GetAt(1)->triangles.GetSize(), 1);
}

TEST_F(ObjReaderTest, LongWordsAndLongFaces) {
    // A 300-character group name, plus a 400-corner face built in the loop below.
    const std::string name(300, 'n');
    std::string face = "f";
    std::string vertices;
    for (int i = 1; i <= 400; ++i) {
        vertices += "v " + std::to_string(i) + " " + std::to_string(i * i % 7) + " 0\n";
        face += " " + std::to_string(i);
    }
    Read(vertices + "g " + name + "\nusemtl " + name + "m\n" + face + "\n");
    ASSERT_NE(doc.FindGroupByName(name), nullptr);
    // 400 corners fan into 400 - 2 = 398 triangles.
    EXPECT_EQ(doc.FindGroupByName(name)->triangles.GetSize(), 398);
    // The material's name is the group's name plus "m", so mixing up the two words fails this
    // check.
    EXPECT_EQ(MaterialOf(name.c_str()), name + "m");
}

TEST_F(ObjReaderTest, AGroupLineDoesNotSwallowTheNextLine) {
    // Trailing blanks and CR LF after a group name used to eat the next "v".
    Read("g a  \r\nv 0 0 0\r\ng b\t\nv 1 0 0\r\ng\r\nv 1 1 0\r\nf 1 2 3\r\n");
    // Three vertices show that no "v" line was lost after a "g" line.
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 3);
    // The bare "g" changes nothing, so the face goes to "b".
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(TriangleCount("b"), 1);
}

TEST_F(ObjReaderTest, BadIndicesAreReadErrorsAndLeaveTheOldModel) {
    doctest::AddCube(doc, "cube");
    // SaveState adds a history step; the loop checks that a failed import adds none.
    doc.SaveState("cube");
    std::string eight;
    // Eight vertices, so valid position numbers run from -8 to 8, excluding 0.
    for (int i = 0; i < 8; ++i) eight += "v " + std::to_string(i) + " 1 2\n";
    // Each face is rejected: position 0, -9, 9 or a number too big for an int; texture indices
    // with no "vt"; a texture index past the single "vt"; or a texture index of 0 or -1 in a later
    // corner.
    const char* faces[] = {"f 0 1 2", "f -9 1 2", "f 1 2 9", "f 1 2 99999999999999999999",
                           "f 1/1 2/2 3/3", "vt 0 0\nf 1/1 2/2 3/1", "vt 0 0\nf 1/1 2/0 3/1", "vt 0 0\nf 1/1 2/-1 3/1"};
    for (const char* face : faces) {
        SCOPED_TRACE(face);
        const std::string path = WriteFile("bad.obj", eight + "g new\n" + face + "\n");
        // Cleared so that exactly one message per attempt can be counted.
        host->messages.clear();
        host->scriptedFiles.push_back(path);
        const int steps = doc.history.GetSize();
        doc.OnCommand(ID_IMPORT_OBJ);
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, "Error reading OBJ file.");
        EXPECT_EQ(host->messages[0].icon, EMsgIcon::Error);
        // Only the cube's vertices remain; none of the file's eight stay.
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 8);
        EXPECT_EQ(GroupNames(), std::vector<std::string>{"cube"});
        EXPECT_EQ(doc.history.GetSize(), steps);
        // Only the document's first material remains.
        EXPECT_EQ(doc.materials.GetSize(), 1);
    }
    // A negative texture index in the first corner means no texture at all.
    doc.OnNewDocument();
    // Here the same -1 that fails in a later corner is accepted, and the face reads as untextured.
    EXPECT_NO_THROW(Read(eight + "vt 0 0\nf 1/-1 2/1 3/1\n"));
    EXPECT_EQ(Triangles(), (std::vector<STri>{{1, 2, 3, false}}));
}

TEST_F(ObjReaderTest, AFailedImportRemovesTheMaterialsItAdded) {
    WriteFile("lib.mtl", "newmtl fromlib\n");
    // The single vertex makes "f 1 2 3" fail after "mtllib" and "usemtl" have already added
    // materials.
    const std::string path = WriteFile("bad.obj", "mtllib lib.mtl\nusemtl fresh\nv 0 0 0\nf 1 2 3\n");
    host->scriptedFiles.push_back(path);
    doc.OnCommand(ID_IMPORT_OBJ);
    ASSERT_EQ(host->messages.size(), 1u);
    // The materials added before the failure are gone again, leaving only the initial one.
    EXPECT_EQ(doc.materials.GetSize(), 1);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 0);
}

TEST_F(ObjReaderTest, MaterialLibraries) {
    // A 2 x 2 TGA the library names in another case, with Windows separators.
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 2; tga[12] = 2; tga[14] = 2; tga[16] = 24;
    tga.insert(tga.end(), 12, 0x80);
    std::filesystem::create_directory(TempPath("Tex"));
    doctest::WriteFileBytes(TempPath("Tex/Wood.tga"), tga);
    WriteFile("lib.mtl",
              "# library\r\nnewmtl wood\r\nKd 1 1 1\r\nmap_Kd .\\tex\\WOOD.TGA\r\n"
              "newmtl bare\r\nnewmtl wood\r\nmap_Kd missing.png\r\n");
    // Missing libraries are not read errors. A "usemtl" name that no library defines still makes a
    // material, here "none".
    Read("mtllib lib.mtl extra.mtl\nmtllib lib.mtl\nusemtl wood\nusemtl bare\nusemtl none\nmtllib absent.mtl\n");
    // The library once (a second "mtllib" of it adds nothing), "wood" once:
    // its second definition in the library makes no second material and
    // leaves the first standing, as "usemtl wood" found it.
    ASSERT_EQ(doc.materials.GetSize(), 4);
    // "[default]" is the document's initial material at index 0. The others follow in first-use
    // order.
    const char* names[] = {"[default]", "wood", "bare", "none"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(doc.materials.GetAt(i)->GetName(), names[i]) << i;
    EXPECT_TRUE(doc.materials.GetAt(1)->IsLoaded());
    // The path keeps the spelling found on disk, not the library's ".\tex\WOOD.TGA".
    EXPECT_EQ(doc.materials.GetAt(1)->GetTexturePath(), tempDir + "/Tex/Wood.tga");
    // "bare" has no map_Kd line, so its texture path is empty.
    EXPECT_EQ(doc.materials.GetAt(2)->GetTexturePath(), "");
    EXPECT_FALSE(doc.materials.GetAt(3)->IsLoaded());
}

// One library named under several spellings of its path (and through a
// link) was read once per spelling, each reading adding every material
// again; and ten materials naming one texture atlas decoded it ten times,
// each holding its own pixels. The library is read once, each name makes
// one material, and the atlas is decoded once and held once.
TEST_F(ObjReaderTest, ALibraryUnderManySpellingsIsReadOnceAndItsAtlasDecodedOnce) {
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 2; tga[12] = 4; tga[14] = 4; tga[16] = 24;
    for (int i = 0; i < 16; ++i) tga.insert(tga.end(), {uint8_t(i), uint8_t(16 * i), 0x40});
    std::filesystem::create_directory(TempPath("maps"));
    doctest::WriteFileBytes(TempPath("maps/atlas.tga"), tga);
    // Ten materials on the atlas, named by several spellings of its path.
    const char* atlas[] = {"maps/atlas.tga", "./maps/atlas.tga", "maps//atlas.tga", "maps/./atlas.tga"};
    std::string library;
    for (int m = 0; m < 10; ++m)
        library += "newmtl part" + std::to_string(m) + "\nmap_Kd " + atlas[m % 4] + "\n";
    WriteFile("a.mtl", library);
    // The link is one more spelling of the same library.
    std::filesystem::create_symlink(TempPath("a.mtl"), TempPath("link.mtl"));
    // Reading the counter first means the difference counts only this import's decodes.
    const uint64_t decodes = PictureDecodesStarted();
    // Five "mtllib" lines, including the absolute path, all reach one file. Ten materials plus the
    // default make 11.
    Read("mtllib a.mtl\nmtllib ./a.mtl\nmtllib .//a.mtl\nmtllib link.mtl\nmtllib " + TempPath("a.mtl") +
         "\nusemtl part9\n");
    ASSERT_EQ(doc.materials.GetSize(), 11);
    EXPECT_EQ(PictureDecodesStarted() - decodes, 1u);
    const CMaterial& first = *doc.materials.GetAt(1);
    ASSERT_TRUE(first.IsLoaded());
    EXPECT_EQ(first.GetImageWidth(), 4);
    for (int m = 0; m < 10; ++m) {
        const CMaterial& material = *doc.materials.GetAt(m + 1);
        EXPECT_EQ(material.GetName(), "part" + std::to_string(m));
        EXPECT_TRUE(material.IsLoaded()) << m;
        EXPECT_TRUE(material.SharesPictureWith(first)) << m;
        EXPECT_EQ(material.GetTexturePixels(), first.GetTexturePixels()) << m;
        // Each material keeps its own spelling of the texture path, for example part2 gets tempDir
        // + "/maps//atlas.tga".
        EXPECT_EQ(material.GetTexturePath(), tempDir + "/" + atlas[m % 4]) << m;
    }
}

// Every prefix of a file that uses each keyword either reads or throws a
// read error; the sanitizer build checks that nothing is touched out of bounds.
TEST_F(ObjReaderTest, TruncatedAndDamagedFilesNeverCrash) {
    // The library names a texture file that does not exist.
    WriteFile("t.mtl", "newmtl a\nmap_Kd x.png\n");
    const std::string text =
        "mtllib t.mtl\n# comment\nv 1 2 3\nv 4.5e2 -1 0\nv 0 0 1\nv 1 1 1\nvt 0.5 0.5\nvt 1 1\nvn 0 0 1\n"
        "g part one\nusemtl a\ns 1\nf 1/1/1 2/2/1 3/1/1 4/2/1\ns off\nf -1//1 -2//1 -3//1\nusemtl b\nf 1 2 4\n";
    // The length runs from 0 to the full size inclusive, so the empty text and the whole file are
    // read too.
    for (size_t length = 0; length <= text.size(); ++length) {
        doc.OnNewDocument();
        try {
            Read(text.substr(0, length));
        } catch (const CExchangeError&) {
        }
    }
    // Bytes replaced one by one with characters that break numbers and words.
    for (size_t i = 0; i < text.size(); ++i)
        for (char bad : {'\0', '/', '-', '\r', '9', 'e'}) {
            std::string damaged = text;
            // The replacement can be '\0', which std::string keeps inside the text.
            damaged[i] = bad;
            doc.OnNewDocument();
            try {
                Read(damaged);
            } catch (const CExchangeError&) {
            }
        }
    // Reaching this line is the pass; a crash or an uncaught exception fails the test instead.
    SUCCEED();
}

// --- the sample models of assimp-testmodels, through File > Import -----------

class ObjSamplesTest : public ObjReaderTest {
protected:
    void Import(const std::string& relative) {
        const std::string path = kObjReaderSamples + relative;
        // An ASSERT in a void helper returns only from Import. The calling test keeps running, and
        // its own checks then fail.
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " missing: scripts/install-deps.sh installs assimp-testmodels";
        host->scriptedFiles.push_back(path);
        // Runs the same command as the menu, so messages, history and the remembered folder are
        // all exercised.
        doc.OnCommand(ID_IMPORT_OBJ);
    }
};

TEST_F(ObjSamplesTest, Box) {
    Import("OBJ/box.obj");
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 8);
    EXPECT_EQ(GroupNames(), std::vector<std::string>{"obj_default"});
    EXPECT_EQ(TriangleCount("obj_default"), 12);
    EXPECT_EQ(MaterialOf("obj_default"), "Default");
    // The document's default material plus "Default" from the sample.
    ASSERT_EQ(doc.materials.GetSize(), 2);
    // A successful import records one history step named "Import".
    EXPECT_EQ(doc.history.GetAt(doc.history.GetSize() - 1)->name, "Import");
    // The folder is stored under "DirImport" without a trailing slash.
    EXPECT_EQ(host->GetRememberedFolder("DirImport"), kObjReaderSamples + "OBJ");
}

TEST_F(ObjSamplesTest, CubeWithMaterialSwitches) {
    Import("OBJ/cube_usemtl.obj");
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"cube", "mtl", "mtl2"}));
    EXPECT_EQ(TriangleCount("cube"), 2);
    // A material switch inside a group moves later faces into a group named after the new
    // material, so "cube" keeps the faces read under mtl3.
    EXPECT_EQ(MaterialOf("cube"), "mtl3");
    EXPECT_EQ(TriangleCount("mtl"), 6);
    EXPECT_EQ(MaterialOf("mtl"), "mtl");
    EXPECT_EQ(TriangleCount("mtl2"), 4);
    EXPECT_EQ(MaterialOf("mtl2"), "mtl2");
    ASSERT_EQ(doc.materials.GetSize(), 4);
    EXPECT_EQ(doc.materials.GetAt(1)->GetName(), "mtl");
    EXPECT_EQ(doc.materials.GetAt(2)->GetName(), "mtl2");
    EXPECT_EQ(doc.materials.GetAt(3)->GetName(), "mtl3");
}

TEST_F(ObjSamplesTest, SpiderWithTextures) {
    Import("OBJ/spider.obj");
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 762);
    EXPECT_EQ(doc.GetTriangleCount(false), 1368);
    EXPECT_EQ(doc.workingState->groups.GetSize(), 19);
    ASSERT_EQ(doc.materials.GetSize(), 6);
    // Starts at 1, skipping the default material at index 0.
    for (int i = 1; i < 6; ++i) EXPECT_TRUE(doc.materials.GetAt(i)->IsLoaded()) << doc.materials.GetAt(i)->GetName();
    // Normals were computed: unit corner normals, but for the few corners
    // where the file's thin and folded triangles cancel out.
    int unit = 0, corners = 0;
    for (CGroup* group : doc.workingState->groups)
        for (CTriangle* t : group->triangles)
            for (const CVector3& n : t->cornerNormals) {
                ++corners;
                // A corner counts as a unit normal when its length is within 1e-3 of 1.
                if (std::fabs(n.Length() - 1.0f) < 1e-3f) ++unit;
            }
    // Integer arithmetic truncates corners * 95 / 100, so strictly more than that share of corners
    // must be unit length.
    EXPECT_GT(unit, corners * 95 / 100);
}

TEST_F(ObjSamplesTest, LongLine) {
    Import("OBJ/box_longline.obj");
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc.GetTriangleCount(false), 478);
}

TEST_F(ObjSamplesTest, MalformedFileChangesNothing) {
    doctest::AddCube(doc, "cube");
    doc.SaveState("cube");
    Import("invalid/malformed.obj");
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Error reading OBJ file.");
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 8);
    EXPECT_EQ(GroupNames(), std::vector<std::string>{"cube"});
    EXPECT_EQ(doc.materials.GetSize(), 1);
    // The last history entry is still "cube", so the failed import recorded no step.
    EXPECT_EQ(doc.history.GetAt(doc.history.GetSize() - 1)->name, "cube");
}

}  // namespace
