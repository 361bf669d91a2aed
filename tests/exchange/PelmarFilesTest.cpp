// The Pelmar game files: skeleton, floor and model (plain and build), byte
// by byte, and the x-z outline they use.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "../document/DocFixtures.h"
#include "exchange/BinaryData.h"
#include "exchange/ConvexHullXZ.h"
#include "exchange/PelmarFiles.h"
#include "model/Bone.h"
#include "model/Node.h"
#include "model/Wall.h"
#include "resources/CommandIds.h"

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) text += {digits[b >> 4], digits[b & 15]};
    return text;
}

class PelmarFilesTest : public DocTest {
protected:
    void AddBone(CObjArray<CBone>& list, float x, float y, float z, int parent) {
        auto* bone = new CBone();
        bone->x = x, bone->y = y, bone->z = z;
        bone->parentIndex = parent;
        list.Add(bone);
    }
    // A group of one triangle at height y, offset by x.
    CGroup* AddTriangleGroup(const std::string& name, float x, float y = 0) {
        CGroup* group = doc.GetGroup(doc.CreateGroup(name));
        doctest::AddTriangle(group, doctest::AddVertexAt(doc, x, y, 0), doctest::AddVertexAt(doc, x + 1, y, 0),
                             doctest::AddVertexAt(doc, x, y, 1));
        return group;
    }
};

// An empty document gives only a four-byte little-endian count of zero.
TEST_F(PelmarFilesTest, SkeletonFiles) {
    EXPECT_EQ(Hex(PelmarSkeletonBytes(doc)), "00000000");
    AddBone(doc.workingState->bones, 1, 2, 3, -1);
    AddBone(doc.workingState->bones, 4, 5, 6, 0);
    // Two bones give a count of 2, then for each bone its parent index and x, y and z as 32-bit
    // little-endian floats. The first bone reads ffffffff for parent -1, then 1.0, 2.0 and 3.0.
    // That is 4 + 2 × 16 = 36 bytes, the size checked on the written file below.
    EXPECT_EQ(Hex(PelmarSkeletonBytes(doc)),
              "02000000"
              "ffffffff" "0000803f" "00000040" "00004040"
              "00000000" "00008040" "0000a040" "0000c040");
    // The queued path is what the host returns when the export command asks for a file. The one
    // recorded request shows the name and extension offered.
    host->scriptedFiles.push_back(TempPath("bones.skeleton"));
    doc.OnCommand(ID_EXPORT_PELMAR_SKELETON);
    EXPECT_EQ(doctest::ReadFileBytes(TempPath("bones.skeleton")).size(), 36u);
    ASSERT_EQ(host->fileRequests.size(), 1u);
    EXPECT_EQ(host->fileRequests[0].initialName, "Untitled");
    EXPECT_EQ(host->fileRequests[0].defaultExtension, "skeleton");
}

TEST_F(PelmarFilesTest, FloorFiles) {
    // An empty floor file is again just a zero count.
    EXPECT_EQ(Hex(PelmarFloorBytes(doc)), "00000000");
    doctest::AddSquare(doc, "square");  // two triangles sharing an edge
    const std::vector<uint8_t> bytes = PelmarFloorBytes(doc);
    // The first byte, 6, fits three corners for each of the two triangles, and 4 + 6 × 12 = 76.
    ASSERT_EQ(bytes.size(), 76u);
    EXPECT_EQ(bytes[0], 6);
    host->scriptedFiles.push_back(TempPath("level.floor"));
    doc.OnCommand(ID_EXPORT_PELMAR_FLOOR);
    // The command must write exactly the bytes that PelmarFloorBytes returns.
    EXPECT_EQ(doctest::ReadFileBytes(TempPath("level.floor")), bytes);
    EXPECT_EQ(host->fileRequests.back().filters[0].pattern, "*.floor");
}

// The model file of the example, read back field by field.
TEST_F(PelmarFilesTest, ModelFileSections) {
    // The resource and milestone values appear only in the build variant; see the build branch
    // below.
    CGroup* ordinary = doctest::AddSquare(doc, "house");  // 2 triangles, 4 distinct corners
    // Giving every corner the same normal lets the square's four distinct vertices share records,
    // so R is 4 rather than 6.
    for (CTriangle* t : ordinary->triangles)
        for (CVector3& n : t->cornerNormals) n = CVector3(0, 0, 1);
    ordinary->resource = "hut";
    ordinary->milestone = true;
    // A group named _floor feeds the floor-triangle section, not R, T or G. Its first corner has x
    // = 10, which is read back later.
    AddTriangleGroup("_floor", 10);
    CGroup* occupied = doctest::AddSquare(doc, "_occupied", 20, 0);
    // The square stands in the x-y plane: lay it down so its outline has four corners.
    (void)occupied;
    // This relies on the occupied square's four vertices being the last four added to the vertex
    // list.
    const int count = doc.workingState->vertices.GetSize();
    for (int i = count - 4; i < count; ++i) {
        CVertex* v = doc.workingState->vertices.GetAt(i);
        // This moves y into z. Left in the x-y plane, the square would project onto the x-z plane
        // as a line, and its outline would not have four corners.
        v->z = v->y, v->y = 0;
    }
    auto* wall = new CWall();
    // A wall with buildPart -2 is written to no section, so the wall count stays 0.
    wall->buildPart = -2;
    doc.workingState->walls.Add(wall);
    AddBone(doc.workingState->doors, 1, 2, 3, 0);

    // Only the exact lowercase .build suffix selects the build format; .tst and .BUILD both
    // produce the plain file.
    for (const char* name : {"x.tst", "x.build", "x.BUILD"}) {
        SCOPED_TRACE(name);
        const bool build = std::string(name) == "x.build";
        EXPECT_EQ(IsPelmarBuildPath(name), build);
        ASSERT_TRUE(WritePelmarModel(doc, TempPath(name)));
        const std::vector<uint8_t> bytes = doctest::ReadFileBytes(TempPath(name));
        CBinaryReader in(bytes.data(), bytes.size());
        EXPECT_EQ(in.I32(), 8);
        EXPECT_EQ(in.FixedText(8), "version9");
        EXPECT_EQ(in.I32(), 0);  // the first group's material has no texture
        ASSERT_EQ(in.I32(), 4);  // R
        // Each record is 32 bytes followed by a bone index, 36 bytes in all, which is the stride
        // skipped in SharedRecordsAndCornersOnOneVertex.
        for (int r = 0; r < 4; ++r) {
            in.Skip(32);
            EXPECT_EQ(in.I32(), -1);  // no bone
        }
        ASSERT_EQ(in.I32(), 2);  // T
        // Two triangles give six corner indices, and each must point into the four records.
        for (int i = 0; i < 6; ++i) EXPECT_LT(in.I32(), 4);
        // Only the ordinary group counts here. The _floor and _occupied groups add no G entry.
        ASSERT_EQ(in.I32(), 1);  // G
        EXPECT_EQ(in.I32(), 2);
        EXPECT_EQ(in.I32(), 0);
        EXPECT_EQ(in.F32(), 0.5f);
        EXPECT_EQ(in.F32(), 0.5f);
        EXPECT_EQ(in.F32(), 0.0f);
        if (build) {
            // The build variant appends the resource as a length-prefixed string and then one byte
            // for the milestone flag.
            EXPECT_EQ(in.I32(), 3);
            EXPECT_EQ(in.FixedText(3), "hut");
            EXPECT_EQ(in.U8(), 1);
        }
        EXPECT_EQ(in.I32(), 0);  // nodes
        EXPECT_EQ(in.I32(), 0);  // walls: the one of part -2 is left out
        EXPECT_EQ(in.I32(), 0);  // fences
        EXPECT_EQ(in.I32(), 0);  // bones
        ASSERT_EQ(in.I32(), 1);  // doors
        // A door record is 22 bytes, the same size that RecordSizes measures.
        in.Skip(22);
        ASSERT_EQ(in.I32(), 1);  // floor triangles
        // The first float of the floor triangle is the x of its first corner, offset by 10. The 32
        // bytes that follow complete a 36-byte triangle record.
        EXPECT_EQ(in.F32(), 10.0f);
        in.Skip(32);
        ASSERT_EQ(in.I32(), 1);  // occupied areas
        // The laid-down square's outline has 4 corners, and 48 = 4 × 12 bytes, so each corner is
        // three floats.
        ASSERT_EQ(in.I32(), 4);
        in.Skip(48);
        EXPECT_EQ(in.I32(), 0);  // empty areas
        // Nothing may follow the empty-area count.
        EXPECT_EQ(in.Left(), 0u);
    }
}

TEST_F(PelmarFilesTest, OnlySpecialGroupsAndHeaders) {
    // This is the same header the previous test reads field by field: length 8, the text version9,
    // then a zero texture field.
    const std::string emptyPathHeader = "0800000076657273696f6e3900000000";
    // Thirty-two hex digits cover the 16 header bytes.
    EXPECT_EQ(Hex(PelmarModelBytes(doc, false)).substr(0, 32), emptyPathHeader);  // no group
    {
        // A first group whose material has no texture, then one whose material has.
        CGroup* first = AddTriangleGroup("first", 0);
        auto* plain = new CMaterial();
        plain->SetName("plain");
        doc.materials.Add(plain);
        first->material = plain;
        // A material without a texture still writes 0 in the texture field.
        EXPECT_EQ(Hex(PelmarModelBytes(doc, false)).substr(0, 32), emptyPathHeader);
        // This resets the document so that the rest of the test starts with no groups.
        doc.OnNewDocument();
    }
    AddTriangleGroup("_floor", 0);
    AddTriangleGroup("_empty", 3);
    const std::vector<uint8_t> bytes = PelmarModelBytes(doc, false);
    CBinaryReader in(bytes.data(), bytes.size());
    // Skips the 16-byte header.
    in.Skip(16);
    EXPECT_EQ(in.I32(), 0);  // R
    EXPECT_EQ(in.I32(), 0);  // T
    EXPECT_EQ(in.I32(), 0);  // G
    // These are five zero counts of 4 bytes each.
    in.Skip(5 * 4);          // nodes, walls, fences, bones, doors
    EXPECT_EQ(in.I32(), 1);  // the floor
    // Skips one 36-byte floor-triangle record to reach the occupied-area count.
    in.Skip(36);
    EXPECT_EQ(in.I32(), 0);  // no occupied area
    EXPECT_EQ(in.I32(), 1);  // one empty area
    // The _empty group's single triangle gives an outline with three corners.
    EXPECT_EQ(in.I32(), 3);  // a triangle's outline
}

// A file that cannot be made or finished (a missing folder, a full disk) is
// reported, never taken for written.
TEST_F(PelmarFilesTest, WriteFailuresAreReported) {
    doctest::AddSquare(doc, "square");
    AddBone(doc.workingState->bones, 1, 2, 3, -1);
    struct Writer {
        const char* what;
        std::function<bool(const std::string&)> write;
    };
    const Writer writers[] = {
        {"skeleton", [&](const std::string& path) { return WritePelmarSkeleton(doc, path); }},
        {"floor", [&](const std::string& path) { return WritePelmarFloor(doc, path); }},
        {"model", [&](const std::string& path) { return WritePelmarModel(doc, path); }},
    };
    // A folder that does not exist makes opening fail. Where /dev/full exists, opening succeeds
    // but writing fails, so both stages are covered.
    std::vector<std::string> paths = {TempPath("missing/folder/x")};
    if (std::filesystem::exists("/dev/full")) paths.push_back("/dev/full");
    for (const Writer& writer : writers)
        for (const std::string& path : paths) {
            SCOPED_TRACE(std::string(writer.what) + " " + path);
            // Messages are cleared so that each writer and path pair must report exactly one
            // message.
            host->messages.clear();
            EXPECT_FALSE(writer.write(path));
            ASSERT_EQ(host->messages.size(), 1u);
            EXPECT_EQ(host->messages[0].text, "Could not save file");
        }
}

TEST_F(PelmarFilesTest, RecordSizes) {
    // The empty model is the baseline. Each case adds one record to the same document, so the
    // growth from one step to the next is that record's size.
    const size_t before = PelmarModelBytes(doc, false).size();
    struct Case {
        const char* what;
        std::function<void()> add;
        size_t size;
    };
    const Case cases[] = {
        {"door", [&] { AddBone(doc.workingState->doors, 0, 0, 0, 0); }, 22},
        {"bone", [&] { AddBone(doc.workingState->bones, 0, 0, 0, -1); }, 16},
        {"wall", [&] { doc.workingState->walls.Add(new CWall()); }, 28},
        {"fence", [&] { doc.workingState->fences.Add(new CWall()); }, 24},
        {"node", [&] { doc.workingState->nodes.Add(new CNode()); }, 12},
    };
    size_t size = before;
    for (const Case& c : cases) {
        c.add();
        const size_t now = PelmarModelBytes(doc, false).size();
        // The difference equals the record size because every section count is already present in
        // the empty file, so adding a record adds no header bytes.
        EXPECT_EQ(now - size, c.size) << c.what;
        size = now;
    }
}

// t2 uses a twice. Its first a has the same normal as in t1, and its second a has a different one.
TEST_F(PelmarFilesTest, SharedRecordsAndCornersOnOneVertex) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("g"));
    CVertex* a = doctest::AddVertexAt(doc, 0, 0, 0);
    CVertex* b = doctest::AddVertexAt(doc, 1, 0, 0);
    CVertex* c = doctest::AddVertexAt(doc, 0, 1, 0);
    CTriangle* t1 = doctest::AddTriangle(group, a, b, c);
    CTriangle* t2 = doctest::AddTriangle(group, a, c, a);
    for (CTriangle* t : {t1, t2})
        for (CVector3& n : t->cornerNormals) n = CVector3(0, 0, 1);
    t2->cornerNormals[2] = CVector3(0, 1, 0);  // a again, another normal
    const std::vector<uint8_t> bytes = PelmarModelBytes(doc, false);
    CBinaryReader in(bytes.data(), bytes.size());
    in.Skip(16);
    // Four records result: a, b and c with normal (0, 0, 1), plus a second record for a with
    // normal (0, 1, 0). Sharing therefore depends on both the vertex and the normal, not the
    // vertex alone.
    EXPECT_EQ(in.I32(), 4);
    // Skips four 36-byte records.
    in.Skip(4 * 36);
    EXPECT_EQ(in.I32(), 2);
    const int expected[6] = {0, 1, 2, 0, 2, 3};
    // t2's first corner reuses record 0, while its last corner points to the new record 3.
    for (int i : expected) EXPECT_EQ(in.I32(), i);
}

// ComputeConvexHullXZ rewrites the array in place with the hull corners. Only x and z are kept
// here, since y plays no part.
std::vector<std::pair<float, float>> HullXZ(std::vector<CVector3> points) {
    CGrowArray<CVector3> array;
    for (const CVector3& p : points) array.Add(p);
    ComputeConvexHullXZ(array);
    std::vector<std::pair<float, float>> result;
    for (int i = 0; i < array.GetCount(); ++i) result.push_back({array.GetAt(i).x, array.GetAt(i).z});
    return result;
}

TEST(ConvexHullXZ, Cases) {
    using P = std::vector<std::pair<float, float>>;
    // Output starts at the lowest z, then lowest x, and runs in the order the random test checks:
    // (0,0) to (0,1) to (1,1) to (1,0).
    EXPECT_EQ(HullXZ({{1, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}}), (P{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    EXPECT_EQ(HullXZ({{2, 0, 0}, {0, 0, 0}, {1, 0, 3}}), (P{{0, 0}, {1, 3}, {2, 0}}));
    // Inside and on an edge: neither is a corner.
    EXPECT_EQ(HullXZ({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {2, 0, 2}, {2, 0, 4}}),
              (P{{0, 0}, {0, 4}, {4, 4}, {4, 0}}));
    // The eight corners of a box: its four; the pivot's own vertical edge drops out.
    std::vector<CVector3> box;
    // Bit 0 gives x, bit 1 gives y and bit 2 gives z, so each x-z corner occurs at two heights.
    for (int i = 0; i < 8; ++i)
        box.push_back(CVector3(static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), static_cast<float>(i >> 2)));
    EXPECT_EQ(HullXZ(box), (P{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    // Fewer than three kept points: those points.
    EXPECT_EQ(HullXZ({{0, 0, 0}, {1, 0, 1}, {2, 0, 2}}), (P{{0, 0}, {2, 2}}));
    EXPECT_EQ(HullXZ({{3, 0, 3}}), (P{{3, 3}}));
    // One place in the plane at several heights: one point.
    EXPECT_EQ(HullXZ({{3, 0, 3}, {3, 1, 3}, {3, 2, 3}}), (P{{3, 3}}));
    // An empty input gives an empty hull.
    EXPECT_EQ(HullXZ({}), P{});
}

TEST(ConvexHullXZ, RandomPointSets) {
    // A fixed seed makes the point sets the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    for (int round = 0; round < 50; ++round) {
        std::vector<CVector3> points;
        // Sets grow by 7 points per round, from 3 points up to 3 + 49 × 7 = 346.
        const int count = 3 + round * 7;
        for (int i = 0; i < count; ++i) points.push_back(CVector3(coordinate(random), 0, coordinate(random)));
        const auto hull = HullXZ(points);
        ASSERT_GE(hull.size(), 3u);
        // Every output is an input; the first is the lowest (then leftmost).
        for (const auto& h : hull) {
            bool found = false;
            // Exact float comparison is valid because the hull returns copies of input points.
            for (const CVector3& p : points) found |= p.x == h.first && p.z == h.second;
            EXPECT_TRUE(found);
        }
        // No input may lie below the first corner, or level with it but further left.
        for (const CVector3& p : points)
            EXPECT_TRUE(p.z > hull[0].second || (p.z == hull[0].second && p.x >= hull[0].first));
        // Clockwise turns at every corner, every input inside or on the hull.
        for (size_t i = 0; i < hull.size(); ++i) {
            const auto& a = hull[i];
            const auto& b = hull[(i + 1) % hull.size()];
            const auto& c = hull[(i + 2) % hull.size()];
            // This is the cross product of a→b and a→c in (x, z). A negative value at every
            // consecutive triple means each turn goes the same way and no collinear corner was
            // kept.
            const double turn = (double(b.first) - a.first) * (double(c.second) - a.second) -
                                (double(b.second) - a.second) * (double(c.first) - a.first);
            EXPECT_LT(turn, 0.0);
            for (const CVector3& p : points) {
                // Each point must lie on the inner side of every edge, or on it. The arithmetic is
                // done in double with a 1e-9 tolerance for rounding.
                const double side = (double(b.first) - a.first) * (double(p.z) - a.second) -
                                    (double(b.second) - a.second) * (double(p.x) - a.first);
                EXPECT_LE(side, 1e-9);
            }
        }
    }
}

}  // namespace
