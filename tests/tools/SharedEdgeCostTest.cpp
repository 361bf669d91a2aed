// Thousands of thin triangles on one edge (a fan around it): pasted, Auto
// Smoothed, and left as they are by an Inset with one vertex selected. The
// memory each operation asks for on its way grows with the triangles, not
// with their square: the split's flood once kept every open frame's list of
// neighbours (k triangles on an edge, k lists of k), and the normals were
// recomputed at the edge's two vertices once per neighbouring vertex.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AllocationMeter.h"
#include "FanBlock.h"
#include "ToolDriver.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolExtrude.h"

namespace {

// The same fan built in the document, every triangle selected, with the
// given smoothing: one group for all, or each triangle its own.
void AddFan(CZelkDoc& doc, int k, float spread, bool groupEach) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("Fan"));
    std::vector<CVertex*> vertices;
    vertices.push_back(new CVertex(0, 0, 0, true));
    vertices.push_back(new CVertex(0, 0, 1, true));
    for (int i = 0; i < k; ++i) {
        const CVector3 p = FanCorner(i, k, spread);
        vertices.push_back(new CVertex(p.x, p.y, p.z, true));
    }
    for (CVertex* vertex : vertices) doc.AddVertex(vertex);
    CSmoothingGroup* all = groupEach ? nullptr : doc.CreateSmoothingGroupEx("All", true);
    for (int i = 0; i < k; ++i) {
        auto* triangle = new CTriangle(vertices[0], vertices[1], vertices[2 + static_cast<size_t>(i)]);
        group->AddTriangle(triangle);
        triangle->selected = true;
        (groupEach ? doc.CreateSmoothingGroupEx("Own " + std::to_string(i), true) : all)->AddTriangle(triangle);
    }
    doc.RebuildSelection();
    doc.CalculateNormals();
}

struct SharedEdgeCostTest : testing::Test {
    CToolDriver driver;
    CZelkDoc& doc = driver.doc;
    CToolExtrude tool;
};

TEST_F(SharedEdgeCostTest, MemoryAskedForGrowsWithTheTrianglesOnTheEdge) {
    struct SCase {
        const char* name;
        int triangles;
        int smoothingGroups;  // the fan's triangles end in this many
        std::function<void()> setUp;
        std::function<void()> operation;  // what is measured
    };
    // The fans span 40 degrees: one surface without a crease at 45 degrees.
    std::vector<uint8_t> block;
    const SCase cases[] = {
        {"paste", 6000, 1, [&] { block = FanBlock(6000, 40); },
         [&] { EXPECT_TRUE(doc.PasteClipboardBlock(block)); }},
        {"Auto Smooth into one group", 6000, 1, [&] { AddFan(doc, 6000, 40, false); },
         [&] { doc.AutoSmooth(45); }},
        // Over 340 degrees neighbours meet at 0.17 degrees: each triangle its own group.
        {"Auto Smooth into a group each", 2000, 2000, [&] { AddFan(doc, 2000, 340, false); },
         [&] { doc.AutoSmooth(0.01f); }},
        {"Inset of one vertex", 2000, 2000,
         [&] {
             AddFan(doc, 2000, 40, true);
             doc.SelectNone();
             doc.workingState->vertices.GetAt(5)->selected = true;
             doc.RebuildSelection();
             driver.Use(tool, TOOL_EXTRUDE);
             tool.Dialog().Click(CToolExtrude::ID_INSET);
             tool.Dialog().SetEditText(CToolExtrude::ID_DISTANCE, "-0.5");
         },
         [&] { tool.Dialog().Click(CToolExtrude::ID_APPLY); }},
    };
    // Generous for what a triangle costs to make, record and undo, and far
    // below k x k of anything.
    constexpr uint64_t kBytesPerTriangle = 4096;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        c.setUp();
        uint64_t bytes = 0;
        {
            const CAllocationMeter meter;
            c.operation();
            bytes = meter.Bytes();
        }
        EXPECT_LE(bytes, kBytesPerTriangle * static_cast<uint64_t>(c.triangles)) << bytes << " bytes";
        RecordProperty(std::string(c.name) + " bytes", std::to_string(bytes));
        // And the fan ended as it should: every triangle there, in the
        // smoothing groups the angle gives.
        int fanTriangles = 0;
        std::vector<const CSmoothingGroup*> groups;
        for (const CGroup* group : doc.workingState->groups)
            for (const CTriangle* triangle : group->triangles) {
                ++fanTriangles;
                ASSERT_NE(triangle->smoothingGroup, nullptr);
                if (groups.empty() || groups.back() != triangle->smoothingGroup)
                    groups.push_back(triangle->smoothingGroup);
            }
        EXPECT_EQ(fanTriangles, c.triangles);
        EXPECT_EQ(static_cast<int>(groups.size()), c.smoothingGroups);
    }
}

// A clipboard block of k copies of one triangle, each on three vertices of
// its own at the same three places.
std::vector<uint8_t> CopiesOfOneTriangle(int k) {
    std::vector<uint8_t> bytes;
    auto i32 = [&](int32_t value) {
        uint8_t raw[4];
        std::memcpy(raw, &value, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    };
    auto f32 = [&](float value) {
        int32_t raw = 0;
        std::memcpy(&raw, &value, 4);
        i32(raw);
    };
    i32(1);
    i32(3 * k);
    for (int i = 0; i < k; ++i)
        for (const CVector3& p : {CVector3(0, 0, 0), CVector3(0, 0, 1), CVector3(1, 0, 0.5f)}) {
            f32(p.x);
            f32(p.y);
            f32(p.z);
            i32(-1);
        }
    i32(k);
    for (int i = 0; i < k; ++i) {
        for (int c = 0; c < 3; ++c) i32(3 * i + c);
        for (int f = 0; f < 15; ++f) f32(0.0f);
    }
    return bytes;
}

// Extrude, Inset and Bevel of every triangle of a fan on one edge, and of
// many copies of one triangle: the memory asked for grows with the
// triangles, fourfold for four times as many. The patch flood once kept,
// for every visit on its stack, the list of that triangle's neighbours: k
// triangles on an edge, k lists of k.
TEST_F(SharedEdgeCostTest, ExtrudeInsetAndBevelOfManyTrianglesOnOneEdgeGrowLinearly) {
    struct SMode {
        const char* name;
        int radio;
        const char* distance;
    };
    const SMode modes[] = {{"Extrude", CToolExtrude::ID_EXTRUDE, "0.5"},
                           {"Inset", CToolExtrude::ID_INSET, "-0.5"},
                           {"Bevel", CToolExtrude::ID_BEVEL, "0.1"}};
    struct SShape {
        const char* name;
        std::function<void(int)> build;
    };
    const SShape shapes[] = {
        {"fan on one edge", [&](int k) { AddFan(doc, k, 40, false); }},
        {"copies of one triangle", [&](int k) { ASSERT_TRUE(doc.PasteClipboardBlock(CopiesOfOneTriangle(k))); }},
    };
    constexpr int kSmall = 500, kLarge = 4 * kSmall;
    for (const SShape& shape : shapes)
        for (const SMode& mode : modes) {
            SCOPED_TRACE(std::string(mode.name) + " of " + shape.name);
            uint64_t bytes[2] = {0, 0};
            int triangles[2] = {0, 0};
            for (int size = 0; size < 2; ++size) {
                const int k = size == 0 ? kSmall : kLarge;
                ASSERT_TRUE(doc.OnNewDocument());
                shape.build(k);
                doc.SelectAll();
                driver.Use(tool, TOOL_EXTRUDE);
                tool.Dialog().Click(mode.radio);
                tool.Dialog().SetEditText(CToolExtrude::ID_DISTANCE, mode.distance);
                {
                    const CAllocationMeter meter;
                    tool.Dialog().Click(CToolExtrude::ID_APPLY);
                    bytes[size] = meter.Bytes();
                }
                EXPECT_EQ(driver.UndoLabel(), mode.name);
                triangles[size] = doc.GetTriangleCount(false);
            }
            RecordProperty(std::string(mode.name) + " of " + shape.name + " bytes", std::to_string(bytes[1]));
            // Four times the triangles made (walls too), about four times the memory.
            EXPECT_EQ(triangles[1], 4 * triangles[0]);
            EXPECT_LE(bytes[1], 5 * bytes[0]) << bytes[0] << " then " << bytes[1] << " bytes";
        }
}

// The split of an ordinary surface (each edge between two triangles of the
// group, or on its border) asks for a few flat arrays the size of its list:
// no table of every edge's vertex pairs beside them, nor memory for a search
// of it per triangle taken.
TEST_F(SharedEdgeCostTest, AnOrdinarySurfaceSplitsOnAFewBytesPerTriangle) {
    // A rippled grid of 120 x 100 quads whose ridges meet at 60 degrees and
    // more: the 45 degree split cuts it into strips.
    constexpr int kColumns = 120, kRows = 100, kTriangles = 2 * kColumns * kRows;
    CGroup* group = doc.GetGroup(doc.CreateGroup("Grid"));
    std::vector<CVertex*> grid;
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c) {
            grid.push_back(new CVertex(static_cast<float>(c), static_cast<float>(r), c % 4 == 1 ? 1.5f : 0.0f, false));
            doc.AddVertex(grid.back());
        }
    CSmoothingGroup* all = doc.CreateSmoothingGroupEx("All", true);
    auto at = [&](int r, int c) { return grid[static_cast<size_t>(r * (kColumns + 1) + c)]; };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            for (CTriangle* triangle : {new CTriangle(at(r, c), at(r, c + 1), at(r + 1, c + 1)),
                                        new CTriangle(at(r, c), at(r + 1, c + 1), at(r + 1, c))}) {
                group->AddTriangle(triangle);
                triangle->ComputeFaceNormal();
                all->AddTriangle(triangle);
            }
    uint64_t bytes = 0;
    int parts = 0;
    {
        const CAllocationMeter meter;
        parts = all->AutoSplit(45, [&](const std::string& name) { return doc.CreateSmoothingGroupEx(name, true); }) - 1;
        bytes = meter.Bytes();
    }
    RecordProperty("bytes per triangle", std::to_string(bytes / kTriangles));
    EXPECT_EQ(parts, kColumns / 4 * 3);  // up, down and flat in every four columns
    // The lists of the parts take 8 bytes a triangle, doubled as they grow.
    EXPECT_LE(bytes, 120u * kTriangles) << bytes / kTriangles << " bytes per triangle";
}

}  // namespace
