// The native ".zlm" file: bytes written, versions read, hostile input, open,
// save, save as and merge.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "DocFixtures.h"

using namespace doctest;

namespace {

// Little-endian byte builder for hand-made files.
struct SBytes {
    // The bytes in the order they were appended. Every appender returns *this, so one file can be
    // built in a single chain of calls.
    std::vector<uint8_t> data;
    SBytes& u8(uint8_t v) { data.push_back(v); return *this; }
    // The low byte goes first. For example, u32(0x018EDF01) writes 01 DF 8E 01, which is why a
    // saved native file starts with 0x01.
    SBytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    SBytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    // memcpy copies the float's bit pattern into an integer without an aliasing cast. That integer
    // is then written like any u32.
    SBytes& f32(float v) { uint32_t bits; std::memcpy(&bits, &v, 4); return u32(bits); }
    // The length is a single byte, so the string must be 255 characters or fewer. The characters
    // follow with no terminator.
    SBytes& str(const std::string& s) {
        u8(static_cast<uint8_t>(s.size()));
        for (char c : s) u8(static_cast<uint8_t>(c));
        return *this;
    }
    // A class header: 0xFFFF, the schema number, then the name's length as a u16 and its
    // characters. Later objects of the same class refer back to it with a tag instead.
    SBytes& newClass(uint16_t schema, const std::string& name) {
        u16(0xFFFF).u16(schema).u16(static_cast<uint16_t>(name.size()));
        for (char c : name) u8(static_cast<uint8_t>(c));
        return *this;
    }
    SBytes& append(const SBytes& other) {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
};

// The file of one triangle on (0,0,0), (1,0,0), (0,1,0) in group "Group",
// smoothing group "S", only the default material; split into its parts so
// older versions can be put together from them.
SBytes GoldenViewports() {
    // Each of the four panes gets a zero path-length byte and eight zero floats: 33 bytes per
    // pane, 132 in all. The model therefore starts at byte 4 + 132.
    SBytes b;
    for (int pane = 0; pane < 4; ++pane) {
        b.u8(0);
        for (int i = 0; i < 8; ++i) b.f32(0.0f);
    }
    return b;
}

SBytes GoldenModelLists() {
    SBytes b;
    // vertices: class CVertex is number 1, the vertices 2, 3 and 4
    b.u16(3);
    b.newClass(2, "CVertex").f32(0).f32(0).f32(0).u8(0).u32(0xFFFFFFFF);
    // 0x8001 is the high bit plus 1, the number the CVertex class took when it was declared just
    // above. So this vertex reuses the class instead of declaring it again.
    b.u16(0x8001).f32(1).f32(0).f32(0).u8(0).u32(0xFFFFFFFF);
    b.u16(0x8001).f32(0).f32(1).f32(0).u8(0).u32(0xFFFFFFFF);
    // smoothing groups: class 5, object 6
    b.u16(1).newClass(1, "CSmoothingGroup").str("S");
    // materials: class 7, object 8
    b.u16(1).newClass(1, "CMaterial").str("[default]").str("");
    // groups: class 9, object 10; its triangle list: class 11, object 12
    b.u16(1).newClass(3, "CGroup");
    // The three u32s are the corners' indexes into the vertex list. After one byte comes the u32
    // index of the triangle's smoothing group, 0 being "S". The corrupt-content cases patch these
    // fields at offsets 0 to 16 past the class name.
    b.u16(1).newClass(1, "CTriangle").u32(0).u32(1).u32(2).u8(0).u32(0);
    for (int i = 0; i < 6; ++i) b.f32(0);
    // "none" is what the test reads back as the group's resource.
    b.str("Group").u32(0).str("none").u8(0);
    return b;
}

std::vector<uint8_t> GoldenFile() {
    SBytes b;
    // The version is written first. 0x018EDF01 is the newest version the tests accept; 0x018EDF02
    // is refused.
    b.u32(0x018EDF01).append(GoldenViewports()).append(GoldenModelLists());
    // The six later lists are each written as a zero count. An older version carries fewer of
    // them.
    for (int list = 0; list < 6; ++list) b.u16(0);  // nodes .. animations
    return b.data;
}

// Builders for a known model and checks of the document's state, shared by the open, save and
// merge tests through the fixture's doc and host.
class NativeFileTest : public DocTest {
protected:
    // Builds the golden model through the document's operations.
    void BuildGoldenModel() {
        CVertex* a = AddVertexAt(doc, 0, 0, 0);
        CVertex* b = AddVertexAt(doc, 1, 0, 0);
        CVertex* c = AddVertexAt(doc, 0, 1, 0);
        CGroup* group = doc.GetGroup(doc.CreateGroup("Group"));
        group->material = doc.GetMaterial(0);
        CTriangle* triangle = AddTriangle(group, a, b, c);
        doc.CreateSmoothingGroupEx("S", true)->AddTriangle(triangle);
        doc.CalculateNormals();
    }

    // A model that must survive a refused or failed open.
    void BuildOtherModel() {
        // Together with the document's first history step, the "Create" step makes two. The
        // refusal tests check that count to prove the history was left alone.
        AddCube(doc, "Keep");
        doc.SaveState("Create");
    }

    // After a failed open the document must be reset to a single default material, a single
    // history step and no geometry, with g_pDoc still pointing at it.
    void ExpectUsableEmptyDocument() {
        ASSERT_NE(doc.workingState, nullptr);
        EXPECT_TRUE(doc.workingState->groups.IsEmpty());
        EXPECT_TRUE(doc.workingState->vertices.IsEmpty());
        EXPECT_TRUE(doc.workingState->smoothingGroups.IsEmpty());
        ASSERT_EQ(doc.materials.GetSize(), 1);
        EXPECT_EQ(doc.materials.GetAt(0)->GetName(), "[default]");
        EXPECT_EQ(doc.history.GetSize(), 1);
        EXPECT_EQ(doc.historyIndex, 0);
        EXPECT_TRUE(doc.isEmpty);
        EXPECT_EQ(g_pDoc, &doc);
        // And it works: an edit, a step, an undo.
        AddSquare(doc, "After");
        doc.SaveState("Edit");
        doc.OnEditUndo();
        EXPECT_TRUE(doc.workingState->groups.IsEmpty());
    }

    void ExpectWrongVersionMessage() {
        ASSERT_FALSE(host->messages.empty());
        // rfind(prefix, 0) == 0 tests whether the text starts with the prefix. The message can go
        // on past it, and the truncation test expects it to name the file.
        EXPECT_EQ(host->messages.back().text.rfind("Wrong file version or file corrupted", 0), 0u) << host->messages.back().text;
        EXPECT_EQ(host->messages.back().icon, EMsgIcon::Error);
    }
};

TEST_F(NativeFileTest, GoldenFileIsWrittenByteForByte) {
    BuildGoldenModel();
    const std::string path = TempPath("golden.zlm");
    // The modified flag is set first so that the save is seen to clear it.
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    std::vector<uint8_t> written = ReadFileBytes(path);
    std::vector<uint8_t> expected = GoldenFile();
    ASSERT_EQ(written.size(), expected.size());
    // ASSERT stops at the first differing byte and reports its index, not one failure per byte
    // after it.
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(written[i], expected[i]) << "byte " << i;
    // The four empty viewport records: one zero byte and 32 zero bytes each.
    for (size_t i = 4; i < 4 + 4 * 33; ++i) EXPECT_EQ(written[i], 0) << i;
    // After a successful save, no file named after the target plus ".tmp" is left beside it.
    EXPECT_FALSE(std::ifstream(path + ".tmp").good());
}

TEST_F(NativeFileTest, GoldenFileReadsBack) {
    const std::string path = TempPath("golden.zlm");
    WriteFileBytes(path, GoldenFile());
    CMaterial* defaultBefore = doc.materials.GetAt(0);
    (void)defaultBefore;
    // The flag is set first, so the open is seen to clear it.
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_TRUE(host->messages.empty());
    ASSERT_EQ(doc.GetVertexCount(false), 3);
    EXPECT_EQ(doc.workingState->vertices.GetAt(1)->x, 1.0f);
    EXPECT_EQ(doc.workingState->vertices.GetAt(2)->y, 1.0f);
    ASSERT_EQ(doc.workingState->groups.GetSize(), 1);
    CGroup* group = doc.GetGroup(0);
    EXPECT_EQ(group->name, "Group");
    EXPECT_EQ(group->resource, "none");
    ASSERT_EQ(group->triangles.GetSize(), 1);
    CTriangle* triangle = group->GetTriangle(0);
    EXPECT_EQ(triangle->vertices[1], doc.workingState->vertices.GetAt(1));
    ASSERT_EQ(doc.workingState->smoothingGroups.GetSize(), 1);
    EXPECT_EQ(triangle->smoothingGroup, doc.workingState->smoothingGroups.GetAt(0));
    EXPECT_EQ(doc.workingState->smoothingGroups.GetAt(0)->name, "S");
    // Normals are computed on load; the default material is a fresh one.
    EXPECT_NEAR(triangle->faceNormal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(triangle->cornerNormals[2].z, 1.0f, 1e-6f);
    ASSERT_EQ(doc.materials.GetSize(), 1);
    EXPECT_EQ(doc.materials.GetAt(0)->GetName(), "[default]");
    EXPECT_EQ(group->material, doc.materials.GetAt(0));
    EXPECT_EQ(doc.history.GetSize(), 1);
    EXPECT_EQ(doc.historyIndex, 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path);
    // The title is the file name with its folder removed.
    EXPECT_EQ(doc.GetTitle(), "golden.zlm");
    EXPECT_EQ(doc.backupState, nullptr);
    EXPECT_FALSE(doc.isEmpty);
    // Saving again gives the same bytes.
    ASSERT_TRUE(doc.OnSaveDocument(TempPath("again.zlm")));
    EXPECT_EQ(ReadFileBytes(TempPath("again.zlm")), GoldenFile());
}

TEST_F(NativeFileTest, OlderVersionsLoadWithoutTheLaterLists) {
    struct SCase {
        uint32_t version;
        bool viewports;
    } cases[] = {{0x018EDEFC, true}, {0x0027E319, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.version);
        SBytes b;
        b.u32(c.version);
        if (c.viewports) b.append(GoldenViewports());
        b.append(GoldenModelLists());
        const std::string path = TempPath("old.zlm");
        WriteFileBytes(path, b.data);
        host->messages.clear();
        // Messages are cleared on each pass so that only this open's messages are checked.
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_TRUE(host->messages.empty());
        EXPECT_EQ(doc.GetTriangleCount(false), 1);
        EXPECT_TRUE(doc.workingState->nodes.IsEmpty());
        EXPECT_TRUE(doc.workingState->bones.IsEmpty());
        EXPECT_TRUE(doc.workingState->animations.IsEmpty());
    }
}

TEST_F(NativeFileTest, EachVersionReadsExactlyItsLists) {
    // Versions 0x018EDEFD .. 0x018EDF00 end after their own last list; one
    // list less is a corrupt file.
    for (uint32_t version = 0x018EDEFC; version <= 0x018EDF01; ++version) {
        // Worked counts: 0x018EDEFC has no later lists, 0x018EDEFD has 2, and each later version
        // adds one, up to 6 for 0x018EDF01. That matches GoldenFile.
        const int lists = static_cast<int>(version - 0x018EDEFC) + (version >= 0x018EDEFD ? 1 : 0);
        SBytes exact;
        exact.u32(version).append(GoldenViewports()).append(GoldenModelLists());
        for (int i = 0; i < lists; ++i) exact.u16(0);
        WriteFileBytes(TempPath("v.zlm"), exact.data);
        EXPECT_TRUE(doc.OnOpenDocument(TempPath("v.zlm"))) << std::hex << version;
        if (lists > 0) {
            // Dropping the last two bytes removes the final list's u16 count, so the file ends one
            // list early.
            std::vector<uint8_t> shorter(exact.data.begin(), exact.data.end() - 2);
            WriteFileBytes(TempPath("v.zlm"), shorter);
            EXPECT_FALSE(doc.OnOpenDocument(TempPath("v.zlm"))) << std::hex << version;
        }
    }
}

TEST_F(NativeFileTest, ViewportBackgroundsAreWrittenAndGivenBack) {
    host->backgrounds[1].path = "/pics/front.png";
    // Pane 1's corners are set to 1 through 8, so the first and the last can be found again after
    // the round trip.
    for (int i = 0; i < 8; ++i) host->backgrounds[1].corners[i] = static_cast<float>(i + 1);
    const std::string path = TempPath("bg.zlm");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    // Record 0 empty (33 bytes), then record 1: its path and eight floats.
    ASSERT_GT(bytes.size(), 4u + 33 + 16 + 32);
    // Byte 37 (4 version bytes plus pane 0's 33) is pane 1's path length. "/pics/front.png" has 15
    // characters, its path occupies bytes 38 to 52, and the first float is at 53.
    EXPECT_EQ(bytes[4 + 33], 15);
    EXPECT_EQ(std::string(bytes.begin() + 4 + 34, bytes.begin() + 4 + 34 + 15), "/pics/front.png");
    float first;
    std::memcpy(&first, bytes.data() + 4 + 34 + 15, 4);
    EXPECT_EQ(first, 1.0f);

    // The background is cleared before opening, so only the file can restore it.
    host->backgrounds[1] = SViewportBackground();
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(host->backgrounds[1].path, "/pics/front.png");
    EXPECT_EQ(host->backgrounds[1].corners[7], 8.0f);
    EXPECT_TRUE(host->backgrounds[0].path.empty());
}

TEST_F(NativeFileTest, RefusedVersionsKeepTheModel) {
    BuildOtherModel();
    // The cases, in order: one version past the newest, one before the oldest native version, one
    // before the older viewport-less version, three bytes too few for a version, and an empty
    // file.
    std::vector<std::vector<uint8_t>> files = {
        SBytes().u32(0x018EDF02).append(GoldenViewports()).append(GoldenModelLists()).data,
        SBytes().u32(0x018EDEFB).data,
        SBytes().u32(0x0027E318).data,
        {0x01, 0xDF, 0x8E},
        {},
    };
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        WriteFileBytes(TempPath("bad.zlm"), files[i]);
        host->messages.clear();
        EXPECT_FALSE(doc.OnOpenDocument(TempPath("bad.zlm")));
        ExpectWrongVersionMessage();
        EXPECT_EQ(doc.GetGroup(0)->name, "Keep");
        EXPECT_EQ(doc.history.GetSize(), 2);
        // A refused open leaves the path name empty.
        EXPECT_TRUE(doc.GetPathName().empty());
    }
}

// Bytes this process has read from files so far.
uint64_t BytesReadByProcess() {
    // The rchar line of /proc/self/io counts the bytes this process has passed through read calls.
    // The difference taken around an open bounds what that open read.
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    // If there is no rchar line, this is recorded as a failure and 0 is returned.
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// Large sparse files are refused from their first bytes: one whose version
// is unknown with the version message, one of a known version that is over
// the size limit with a message naming the limit; neither is read whole
// nor changes the model.
TEST_F(NativeFileTest, LargeFilesAreRefusedFromTheirHead) {
    BuildOtherModel();
    const struct {
        const char* name;
        uint32_t version;
        uint64_t size;
        const char* message;
    } cases[] = {
        {"zeros of 64 MB", 0, uint64_t(64) << 20, "Wrong file version or file corrupted"},
        {"zeros of 2.5 GB", 0, uint64_t(5) << 29, "Wrong file version or file corrupted"},
        {"native, one byte over 1 GB", 0x018EDF01, (uint64_t(1) << 30) + 1,
         "is too large to open (more than 1024 MB)."},
        {"native of 2.5 GB", 0x018EDF01, uint64_t(5) << 29, "is too large to open (more than 1024 MB)."},
    };
    const std::string path = TempPath("large.zlm");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // resize_file pads the four version bytes with zeros up to the case's size. The file
        // therefore carries a valid or invalid version at its head and zeros after it.
        WriteFileBytes(path, SBytes().u32(c.version).data);
        std::filesystem::resize_file(path, c.size);
        host->messages.clear();
        const uint64_t before = BytesReadByProcess();
        EXPECT_FALSE(doc.OnOpenDocument(path));
        // Less than 1 MiB read shows the open decided from the head of the file, not by reading it
        // whole.
        EXPECT_LT(BytesReadByProcess() - before, uint64_t(1) << 20);
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_NE(host->messages.back().text.find(c.message), std::string::npos) << host->messages.back().text;
        EXPECT_EQ(host->messages.back().icon, EMsgIcon::Error);
        EXPECT_EQ(doc.GetGroup(0)->name, "Keep");
        EXPECT_EQ(doc.history.GetSize(), 2);
    }
    std::filesystem::remove(path);
}

TEST_F(NativeFileTest, MissingFileFailsSilently) {
    BuildOtherModel();
    EXPECT_FALSE(doc.OnOpenDocument(TempPath("missing.zlm")));
    // A file that cannot be found gives no message at all.
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc.GetGroup(0)->name, "Keep");
}

TEST_F(NativeFileTest, EveryTruncationEndsInAUsableEmptyDocument) {
    const std::vector<uint8_t> golden = GoldenFile();
    // Length 4 is the first cut that holds a whole version. Shorter files are covered by the
    // refused-version cases.
    for (size_t length = 4; length < golden.size(); ++length) {
        SCOPED_TRACE(length);
        // The model is rebuilt on each pass because the previous failed open emptied it.
        BuildOtherModel();
        // A different path is set first, so the test sees that a failed open clears the path
        // rather than keeping the old one.
        doc.SetPathName("/somewhere/else.zlm");
        WriteFileBytes(TempPath("cut.zlm"), std::vector<uint8_t>(golden.begin(), golden.begin() + length));
        host->messages.clear();
        EXPECT_FALSE(doc.OnOpenDocument(TempPath("cut.zlm")));
        ExpectWrongVersionMessage();
        EXPECT_NE(host->messages.back().text.find(TempPath("cut.zlm")), std::string::npos);
        EXPECT_TRUE(doc.GetPathName().empty());
        EXPECT_FALSE(doc.IsModified());
        ExpectUsableEmptyDocument();
        // The loop stops at the first failing length instead of reporting the same fault for every
        // later length.
        if (HasFailure()) break;
    }
}

// Offsets into the golden file of the fields the hostile cases change.
constexpr size_t kModelStart = 4 + 4 * 33;
// 136 + 2 + 6 = 144, the byte where "CVertex" starts in the golden file.
constexpr size_t kFirstVertexClassName = kModelStart + 2 + 6;  // after count and class header

TEST_F(NativeFileTest, CorruptContentsEndInAUsableEmptyDocument) {
    const std::vector<uint8_t> golden = GoldenFile();
    // Locates bytes in the golden file.
    auto find = [&](const std::string& text) {
        // If the text is absent, the result is golden.size().
        auto it = std::search(golden.begin(), golden.end(), text.begin(), text.end());
        return static_cast<size_t>(it - golden.begin());
    };
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<SCase> cases;
    {
        // An unknown class name where the vertices' class is declared.
        std::vector<uint8_t> b = golden;
        // The 'C' becomes 'X', so the class name reads "XVertex".
        b[kFirstVertexClassName] = 'X';
        cases.push_back({"unknown class", b});
    }
    {
        // A material where a smoothing group belongs: the smoothing group list
        // declares class CMaterial (same name length as ... rebuilt by hand).
        SBytes b;
        b.u32(0x018EDF01).append(GoldenViewports());
        // The vertex list is empty (count 0). The next list, the smoothing groups, holds one
        // object whose declared class is CMaterial.
        b.u16(0).u16(1).newClass(1, "CMaterial").str("x").str("");
        cases.push_back({"wrong class in an array", b.data});
    }
    {
        // The smoothing-group list refers back to vertex object 2.
        SBytes b;
        b.u32(0x018EDF01).append(GoldenViewports());
        // The vertex class takes number 1 and the vertex takes number 2, so the next tag can point
        // back at it.
        b.u16(1).newClass(2, "CVertex").f32(0).f32(0).f32(0).u8(0).u32(0xFFFFFFFF);
        // Without the high bit, 0x0002 names object 2, the vertex, where the smoothing-group list
        // expects one of its own objects.
        b.u16(1).u16(0x0002);
        cases.push_back({"back-reference", b.data});
    }
    {
        // A vertex count of 0x7FFFFFFF with a handful of bytes behind it.
        SBytes b;
        b.u32(0x018EDF01).append(GoldenViewports());
        // 0xFFFF followed by a u32 is the big count form. It claims 0x7FFFFFFF vertices, but only
        // a class header follows.
        b.u16(0xFFFF).u32(0x7FFFFFFF).newClass(2, "CVertex");
        cases.push_back({"huge count", b.data});
    }
    {
        std::vector<uint8_t> b = golden;
        // Adding 9, the length of "CTriangle", lands on the first byte of corner 0's index.
        size_t triangle = find("CTriangle") + 9;
        // Offset 8 is the low byte of corner 2. Index 3 is out of range for the three vertices 0
        // to 2.
        b[triangle + 8] = 3;  // corner 2 -> vertex 3 of 3
        cases.push_back({"bad triangle index", b});
    }
    {
        std::vector<uint8_t> b = golden;
        size_t triangle = find("CTriangle") + 9;
        // Offset 13 is the low byte of the smoothing-group index, after 12 corner bytes and one
        // single byte. Index 1 is past the only group.
        b[triangle + 13] = 1;  // smoothing group 1 of 1
        cases.push_back({"bad smoothing-group index", b});
    }
    {
        std::vector<uint8_t> b = golden;
        size_t triangle = find("CTriangle") + 9;
        b[triangle + 0] = 0xFE;  // corner 0 -> negative
        // With bytes 0 and 3 set, corner 0 reads as 0xFF0000FE, which is negative as a 32-bit
        // signed integer.
        b[triangle + 3] = 0xFF;
        cases.push_back({"negative triangle index", b});
    }
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The model is rebuilt each pass because the previous case's failed open emptied it.
        BuildOtherModel();
        WriteFileBytes(TempPath("corrupt.zlm"), c.bytes);
        host->messages.clear();
        EXPECT_FALSE(doc.OnOpenDocument(TempPath("corrupt.zlm")));
        ExpectWrongVersionMessage();
        ExpectUsableEmptyDocument();
    }
}

TEST_F(NativeFileTest, ImageOpenedAsDocumentGoesBehindTheActiveView) {
    BuildOtherModel();
    // A 2 x 2 binary PPM picture.
    SBytes picture;
    for (char ch : std::string("P6\n2 2\n255\n")) picture.u8(static_cast<uint8_t>(ch));
    // Twelve bytes fill the 2 × 2 pixels at three channels each.
    for (int i = 0; i < 12; ++i) picture.u8(static_cast<uint8_t>(i * 20));
    const std::string path = TempPath("picture.ppm");
    WriteFileBytes(path, picture.data);

    host->hasActiveView = true;
    // With an active view, the picture is passed to the host for display. The open still returns
    // false and shows no message, and the model and history stay unchanged.
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_EQ(host->imagesShown.size(), 1u);
    EXPECT_EQ(host->imagesShown[0], path);
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc.GetGroup(0)->name, "Keep");
    EXPECT_EQ(doc.history.GetSize(), 2);

    // Without a view to go to, it is read as a model file and refused.
    host->hasActiveView = false;
    // The picture's first four bytes, read as a version, are not an accepted one.
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ExpectWrongVersionMessage();
    EXPECT_EQ(doc.GetGroup(0)->name, "Keep");
}

TEST_F(NativeFileTest, NativeFileIsNotMistakenForAnImage) {
    BuildGoldenModel();
    ASSERT_TRUE(doc.OnSaveDocument(TempPath("model.zlm")));
    host->hasActiveView = true;
    // A native file opens as a model even with an active view, and the host is asked to show no
    // image.
    EXPECT_TRUE(doc.OnOpenDocument(TempPath("model.zlm")));
    EXPECT_TRUE(host->imagesShown.empty());
}

// --- save and save as ---------------------------------------------------------------

TEST_F(NativeFileTest, SaveAsUsesTheNativeFilterAndRemembersTheFolder) {
    g_settings.SetInt(REMEMBER_SEPARATE_DIRS, 1);
    host->Profile().WriteString("Settings", "DirOpenSave", tempDir);
    const std::string path = TempPath("chosen.zlm");
    // Each file dialog takes the next scripted answer in turn. std::nullopt stands for a cancelled
    // dialog.
    host->scriptedFiles.push_back(path);
    doc.SetModifiedFlag(true);
    // The command goes through OnCommand, and the scripted path answers the dialog it opens.
    EXPECT_TRUE(doc.OnCommand(57604));
    ASSERT_EQ(host->fileRequests.size(), 1u);
    const SFileDialogRequest& request = host->fileRequests[0];
    EXPECT_TRUE(request.save);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].label, "Zelk Files (*.zlm)");
    EXPECT_EQ(request.filters[0].pattern, "*.zlm");
    EXPECT_EQ(request.filters[1].label, "All files(*.*)");
    EXPECT_EQ(request.filters[1].pattern, "*.*");
    EXPECT_EQ(request.defaultExtension, "zlm");
    EXPECT_TRUE(request.overwritePrompt);
    // With remembered folders on, the dialog starts in the folder stored under DirOpenSave.
    EXPECT_EQ(request.initialFolder, tempDir);
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.GetTitle(), "chosen.zlm");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(host->recentFiles, std::vector<std::string>{path});
    // The folder of the chosen file is stored back under DirOpenSave. Here it is the same tempDir.
    EXPECT_EQ(host->Profile().GetString("Settings", "DirOpenSave", ""), tempDir);
    // The first byte of the new file is 0x01, the low byte of the version.
    EXPECT_EQ(ReadFileBytes(path)[0], 0x01);
}

TEST_F(NativeFileTest, SaveAsWithoutRememberedFoldersLeavesTheFolderToTheDialog) {
    g_settings.SetInt(REMEMBER_SEPARATE_DIRS, 0);
    host->Profile().WriteString("Settings", "DirOpenSave", "/elsewhere");
    // The dialog is cancelled, so the save does not happen and the document keeps no path.
    host->scriptedFiles.push_back(std::nullopt);  // cancelled
    doc.OnFileSaveAs();
    ASSERT_EQ(host->fileRequests.size(), 1u);
    EXPECT_TRUE(host->fileRequests[0].initialFolder.empty());
    EXPECT_TRUE(doc.GetPathName().empty());
    // The cancelled dialog leaves the stored folder unchanged.
    EXPECT_EQ(host->Profile().GetString("Settings", "DirOpenSave", ""), "/elsewhere");
}

TEST_F(NativeFileTest, FileDialogsAreTitledAndSaveAsProposesTheDocumentItself) {
    g_settings.SetInt(REMEMBER_SEPARATE_DIRS, 1);
    host->Profile().WriteString("Settings", "DirOpenSave", "/remembered");
    // A new document: its title in the remembered folder.
    SFileDialogRequest untitled = doc.NativeFileRequest(true);
    EXPECT_EQ(untitled.title, "Save As");
    EXPECT_EQ(untitled.initialName, "Untitled");
    EXPECT_EQ(untitled.initialFolder, "/remembered");
    // A document with a file: its own name and folder, dots in the folder kept.
    doc.SetPathName("/home/me/my.models/ship.zlm");
    SFileDialogRequest named = doc.NativeFileRequest(true);
    EXPECT_EQ(named.initialName, "ship.zlm");
    EXPECT_EQ(named.initialFolder, "/home/me/my.models");
    // Open and Merge propose no name.
    SFileDialogRequest open = doc.NativeFileRequest(false);
    EXPECT_EQ(open.title, "Open");
    EXPECT_FALSE(open.save);
    EXPECT_TRUE(open.initialName.empty());
    EXPECT_EQ(open.initialFolder, "/remembered");
    host->scriptedFiles.push_back(std::nullopt);
    // A cancelled merge still records its dialog request, which lets the test check the title.
    doc.OnFileMerge();
    ASSERT_EQ(host->fileRequests.size(), 1u);
    EXPECT_EQ(host->fileRequests[0].title, "Open");
}

TEST_F(NativeFileTest, SaveWithAPathWritesThereWithoutADialog) {
    const std::string path = TempPath("named.zlm");
    doc.SetPathName(path);
    doc.SetModifiedFlag(true);
    // The document already has a path, so this command writes there and records no dialog request.
    EXPECT_TRUE(doc.OnCommand(57603));
    EXPECT_TRUE(host->fileRequests.empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(std::ifstream(path).good());
    // Without a path Save asks like Save As.
    doc.SetPathName("");
    doc.OnFileSave();
    EXPECT_EQ(host->fileRequests.size(), 1u);
}

TEST_F(NativeFileTest, FailedSaveReportsAndKeepsTheOldFile) {
    const std::string path = TempPath("kept.zlm");
    WriteFileBytes(path, {1, 2, 3});
    doc.SetPathName(path);
    doc.SetModifiedFlag(true);
    // The target is a file inside a missing folder: nothing can be written.
    EXPECT_FALSE(doc.OnSaveDocument(TempPath("missing/dir.zlm")));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not save file");
    // The failed save keeps the document marked as modified and keeps its old path.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path);
    // The existing file at the document's path keeps its bytes.
    EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{1, 2, 3}));
}

// A model whose lists hold an object twice cannot become a file that opens
// again: the save is refused and the old file stays, with no temporary file
// left beside it; mended, the model saves again.
TEST_F(NativeFileTest, AModelListingAnObjectTwiceIsNotSavedAndTheOldFileStays) {
    CGroup* first = AddSquare(doc, "First");
    CGroup* second = AddSquare(doc, "Second", 2, 0);
    const std::string path = TempPath("twice.zlm");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const std::vector<uint8_t> saved = ReadFileBytes(path);
    CObjArray<CVertex>& vertices = doc.workingState->vertices;
    CTriangle* triangle = first->triangles.GetAt(1);
    struct SCase {
        const char* name;
        std::function<void()> add, remove;
    };
    const std::vector<SCase> cases = {
        {"a vertex listed twice", [&] { vertices.InsertAt(0, vertices.GetAt(5)); },
         [&] { vertices.RemoveAt(0); }},
        {"a triangle in two groups", [&] { second->triangles.Add(triangle); },
         [&] { second->triangles.RemoveAt(second->triangles.GetSize() - 1); }},
        {"a triangle twice in its group", [&] { first->triangles.Add(triangle); },
         [&] { first->triangles.RemoveAt(first->triangles.GetSize() - 1); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        host->messages.clear();
        c.add();
        // The result is captured and the model is mended straight away, so each case starts from
        // the model that was saved.
        const bool savedAgain = doc.OnSaveDocument(path);
        c.remove();
        EXPECT_FALSE(savedAgain);
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, "Could not save file");
        EXPECT_EQ(ReadFileBytes(path), saved);
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(tempDir))
            if (entry.is_regular_file()) ++files;
        // The only regular file in the folder is twice.zlm, so the refused save left no temporary
        // file behind.
        EXPECT_EQ(files, 1u);
    }
    EXPECT_TRUE(doc.OnSaveDocument(path));
    // Once mended, the model saves to the same bytes as the first save.
    EXPECT_EQ(ReadFileBytes(path), saved);
}

// --- merge -----------------------------------------------------------------------

class MergeTest : public NativeFileTest {
protected:
    void SetUp() override {
        NativeFileTest::SetUp();
        AddCube(doc, "Cube");
        CSmoothingGroup* s = doc.CreateSmoothingGroupEx("S", true);
        // The cube's triangles go into smoothing group "S", which gives the merge a smoothing
        // group to copy.
        doc.GetGroup(0)->AddTrianglesToSmoothingGroup(s);
        AddSquare(doc, "Square", 5, 0);
        auto* wood = new CMaterial();
        wood->SetName("Wood");
        doc.materials.Add(wood);
        doc.GetGroup(1)->material = wood;
        doc.workingState->nodes.Add(new CNode());
        doc.workingState->walls.Add(new CWall());
        // A node, a wall, a fence and a door are added so the merge test can show they are not
        // duplicated.
        doc.workingState->fences.Add(new CWall());
        doc.workingState->doors.Add(new CBone());
        auto* root = new CBone();
        root->parentIndex = -1;
        // Root bone 0 has parent -1, and bone 1 is its child.
        doc.AddBone(root);
        auto* child = new CBone();
        child->parentIndex = 0;
        doc.AddBone(child);
        // The first eight vertices are bound alternately to bones 0 and 1. The remaining vertices
        // keep their unbound value.
        for (int i = 0; i < 8; ++i) doc.workingState->vertices.GetAt(i)->boneIndex = i % 2;
        auto* animation = new CAnimation();
        animation->SetName("Wave");
        animation->CreateFrames(2, doc.workingState->bones, doc.workingState->vertices);
        doc.AddAnimation(animation);
        doc.CalculateNormals();
        doc.SaveState("Create");
        path = TempPath("self.zlm");
        // The model is saved to its own file, which the merge tests read back into it.
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    std::string path;
};

TEST_F(MergeTest, MergingAFileIntoItselfDoublesTheModelAndUndoTakesItBack) {
    host->scriptedFiles.push_back(path);
    CVertex* lastBefore = doc.workingState->vertices.GetAt(11);
    // The command goes through OnCommand, and the scripted path answers its dialog.
    EXPECT_TRUE(doc.OnCommand(33012));
    EXPECT_EQ(host->fileRequests.at(0).defaultExtension, "zlm");
    EXPECT_FALSE(host->fileRequests.at(0).save);
    EXPECT_EQ(g_pDoc, &doc);
    ASSERT_EQ(doc.workingState->groups.GetSize(), 4);
    EXPECT_EQ(doc.GetGroup(2)->name, "Cube");
    // Every count doubles: 12 vertices become 24, 14 triangles become 28, and 2 groups become 4.
    EXPECT_EQ(doc.GetVertexCount(false), 24);
    EXPECT_EQ(doc.workingState->vertices.GetAt(11), lastBefore);  // new ones at the end
    EXPECT_EQ(doc.workingState->smoothingGroups.GetSize(), 2);
    EXPECT_EQ(doc.GetTriangleCount(false), 28);
    // Non-default materials are added again; the merged default is this one's.
    ASSERT_EQ(doc.materials.GetSize(), 3);
    EXPECT_EQ(doc.materials.GetAt(2)->GetName(), "Wood");
    EXPECT_EQ(doc.GetGroup(2)->material, doc.materials.GetAt(0));
    EXPECT_EQ(doc.GetGroup(3)->material, doc.materials.GetAt(2));
    // Game data other than bones stays this document's.
    EXPECT_EQ(doc.workingState->nodes.GetSize(), 1);
    EXPECT_EQ(doc.workingState->walls.GetSize(), 1);
    EXPECT_EQ(doc.workingState->fences.GetSize(), 1);
    EXPECT_EQ(doc.workingState->doors.GetSize(), 1);
    // Merged bones and vertices point at the merged skeleton.
    ASSERT_EQ(doc.workingState->bones.GetSize(), 4);
    EXPECT_EQ(doc.workingState->bones.GetAt(2)->parentIndex, -1);
    // Bone indexes from the file are offset by the two bones already present. Child parent 0
    // becomes 2, while root -1 stays -1.
    EXPECT_EQ(doc.workingState->bones.GetAt(3)->parentIndex, 2);
    // Vertices 12 to 19 are the merged copies of the bound vertices, so bones 0 and 1 become 2 and
    // 3.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(doc.workingState->vertices.GetAt(12 + i)->boneIndex, 2 + i % 2);
    // Vertex 21 is the copy of vertex 9, which was never bound, so it stays at -1.
    EXPECT_EQ(doc.workingState->vertices.GetAt(12 + 9)->boneIndex, -1);
    EXPECT_EQ(doc.history.GetAt(doc.historyIndex)->name, "Merge");
    EXPECT_EQ(host->Profile().GetString("Settings", "DirOpenSave", ""), tempDir);
    EXPECT_EQ(SelectedList(doc), VisibleSelectedVertices(doc));

    doc.OnEditUndo();
    EXPECT_EQ(doc.workingState->groups.GetSize(), 2);
    EXPECT_EQ(doc.GetVertexCount(false), 12);
    EXPECT_EQ(doc.workingState->bones.GetSize(), 2);
    // After the undo, group 1's material is again the original Wood at index 1.
    EXPECT_EQ(doc.GetGroup(1)->material, doc.materials.GetAt(1));
}

TEST_F(MergeTest, MergedAnimationsMatchTheJoinedSkeletonAfterSaveAndOpen) {
    ASSERT_TRUE(doc.MergeFile(path));
    ASSERT_EQ(doc.workingState->animations.GetSize(), 2);
    for (CAnimation* animation : doc.workingState->animations) {
        // Each animation holds 24 skin positions, one for every vertex after the merge.
        EXPECT_EQ(animation->SkinPositions.GetCount(), 24);
        for (int f = 0; f < animation->Frames.GetCount(); ++f) {
            const auto& keys = animation->Frames.GetAt(f).Keys;
            ASSERT_EQ(keys.GetCount(), 4);
            // Each frame's keys follow the joined skeleton in bone order, for the bones merged in
            // as well as the original ones.
            for (int k = 0; k < 4; ++k) EXPECT_EQ(keys.GetAt(k).Bone, doc.workingState->bones.GetAt(k));
        }
    }
    const std::string merged = TempPath("merged.zlm");
    ASSERT_TRUE(doc.OnSaveDocument(merged));
    ASSERT_TRUE(doc.OnOpenDocument(merged));
    ASSERT_EQ(doc.workingState->animations.GetSize(), 2);
    EXPECT_EQ(doc.workingState->animations.GetAt(1)->Frames.GetAt(0).Keys.GetCount(), 4);
    // Vertex 13, the copy of vertex 1, was bound to bone 1 + 2 = 3. That binding survives the save
    // and the reopen.
    EXPECT_EQ(doc.workingState->vertices.GetAt(13)->boneIndex, 3);
}

TEST_F(MergeTest, MissingOrCorruptMergeFileLeavesTheDocument) {
    const std::string missing = TempPath("nowhere.zlm");
    EXPECT_FALSE(doc.MergeFile(missing));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not open file " + missing);
    // A missing merge file shows a plain message with no icon, unlike the error shown for a
    // corrupt file.
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::None);

    std::vector<uint8_t> cut = ReadFileBytes(path);
    // Cutting the file at half its length stops the read partway through the model.
    cut.resize(cut.size() / 2);
    WriteFileBytes(TempPath("half.zlm"), cut);
    int steps = doc.history.GetSize();
    EXPECT_FALSE(doc.MergeFile(TempPath("half.zlm")));
    EXPECT_EQ(host->messages.back().text.rfind("Wrong file version or file corrupted", 0), 0u) << host->messages.back().text;
    EXPECT_EQ(g_pDoc, &doc);
    EXPECT_EQ(doc.workingState->groups.GetSize(), 2);
    EXPECT_EQ(doc.materials.GetSize(), 2);
    // The failed merge adds no history step and leaves the groups and materials as they were.
    EXPECT_EQ(doc.history.GetSize(), steps);

    host->scriptedFiles.push_back(std::nullopt);  // cancelled dialog
    doc.OnFileMerge();
    // A cancelled merge dialog adds no history step either.
    EXPECT_EQ(doc.history.GetSize(), steps);
}

}  // namespace
