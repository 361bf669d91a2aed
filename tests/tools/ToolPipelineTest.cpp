// The loft tool driven through the tool kit in the Front view: counts with
// and without caps, fillet arcs and mitred corners (section turns measured
// row by row), the radius limits of a fillet drag, closed outlines,
// collinear points, repeated releases, the Section Editor seam, Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/SectionEditModel.h"
#include "tools/ToolPipeline.h"
#include "uv/Unwrap.h"
#include "ShapeChecks.h"
#include "ToolDriver.h"

namespace {

constexpr float kPi = 3.14159265f;

struct LoftToolTest : testing::Test {
    CToolDriver driver;
    CToolPipeline tool;

    LoftToolTest() {
        for (FakeView& view : driver.views) view.canWarp = false;
        driver.Use(tool, TOOL_LOFT);
    }
    ~LoftToolTest() override { CToolPipeline::SetSectionEditor(nullptr); }

    void ClickPath(std::initializer_list<CVector3> points) {
        for (const CVector3& p : points) driver.Click(p);
    }
    void SetSegments(int segments) {
        tool.Dialog().SetEditText(CToolPipeline::ID_FILLET_SEGMENTS, std::to_string(segments));
        tool.Dialog().Notify(CToolPipeline::ID_FILLET_SEGMENTS, CONTROL_CHANGED);
    }
    // The unit normal of the section ring of grid row r.
    CVector3 RowNormal(int r) const {
        const auto& row = tool.Grid()[static_cast<size_t>(r)];
        const CVector3 a = row[0]->GetPosition(), b = row[row.size() / 4]->GetPosition(),
                       c = row[row.size() / 2]->GetPosition();
        return (b - a).Cross(c - a).Normalized();
    }
    static float Degrees(const CVector3& a, const CVector3& b) {
        return std::acos(std::clamp(std::fabs(a.Dot(b)), 0.0f, 1.0f)) * 180.0f / kPi;
    }
    CGroup* Loft() const { return driver.doc.FindGroupByName("Loft 1"); }
};

TEST_F(LoftToolTest, TwoPointsWithTheTwelveSidedCircle) {
    ClickPath({{0, 0, 0}, {5, 0, 0}});
    EXPECT_EQ(tool.GetPreviewVertexCount(), 24);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 24);
    // The ring faces along the path.
    EXPECT_NEAR(std::fabs(RowNormal(0).x), 1.0f, 1e-4);
    tool.Dialog().Click(CToolPipeline::ID_CREATE);
    ASSERT_EQ(driver.UndoLabel(), "Create Loft");
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 24);
    EXPECT_EQ(Loft()->triangles.GetSize(), 24);
    EXPECT_EQ(tool.PathSize(), 0);

    tool.Dialog().Click(CToolPipeline::ID_CLOSE_CAPS);
    ClickPath({{0, 5, 0}, {5, 5, 0}});
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 44);
    tool.OnOK();
    CGroup* second = driver.doc.FindGroupByName("Loft 2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->triangles.GetSize(), 44);
    const CSmoothingGroup* caps = driver.doc.FindSmoothingGroupByName("Loft 2 - Caps");
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->triangles.GetSize(), 20);
}

TEST_F(LoftToolTest, RightAngleWithThreeFilletSegmentsTurnsThreeTimesThirtyDegrees) {
    ClickPath({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
    const float r = tool.GetRadius();
    EXPECT_NEAR(r, 0.4f, 1e-5);
    const auto& path = tool.FilletedPath();
    ASSERT_EQ(path.size(), 6u);
    EXPECT_NEAR((path[1]->GetPosition() - CVector3(4, 0, 0)).Length(), r, 1e-4);
    EXPECT_NEAR((path[4]->GetPosition() - CVector3(4, 0, 0)).Length(), r, 1e-4);
    EXPECT_FALSE(path[2]->visible);
    EXPECT_FALSE(path[3]->visible);
    EXPECT_TRUE(path[4]->visible);
    const float expected[6] = {0, 0, 30, 30, 30, 0};
    for (int g = 1; g < 6; ++g) EXPECT_NEAR(Degrees(RowNormal(g), RowNormal(g - 1)), expected[g], 0.05f) << g;
    EXPECT_NEAR(Degrees(RowNormal(5), CVector3(0, 1, 0)), 0.0f, 0.05f);
}

TEST_F(LoftToolTest, WithoutFilletSegmentsTheCornerIsMitred) {
    SetSegments(0);
    ClickPath({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
    ASSERT_EQ(tool.FilletedPath().size(), 3u);
    EXPECT_NEAR(Degrees(RowNormal(1), RowNormal(0)), 45.0f, 0.05f);
    EXPECT_NEAR(Degrees(RowNormal(2), RowNormal(0)), 90.0f, 0.05f);
}

TEST_F(LoftToolTest, FilletDragStaysWithinTheLimitAndAboveATenth) {
    ClickPath({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}});
    EXPECT_FLOAT_EQ(tool.GetRadiusLimit(), 2.0f);
    tool.Dialog().Click(CToolPipeline::ID_FILLET);
    driver.DragAt({100, 100}, {400, 100}, 3);
    EXPECT_LE(tool.GetRadius(), tool.GetRadiusLimit());
    EXPECT_GT(tool.GetRadius(), 1.99f);
    driver.DragAt({300, 100}, {0, 100}, 3);
    EXPECT_FLOAT_EQ(tool.GetRadius(), 0.01f);
    for (const CVertex* p : tool.FilletedPath()) {
        EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z));
    }
}

TEST_F(LoftToolTest, CloseOutlineOnATriangleMakesALoop) {
    tool.Dialog().Click(CToolPipeline::ID_CLOSE_CAPS);
    ClickPath({{0, 0, 0}, {6, 0, 0}, {3, 5, 0}});
    ASSERT_TRUE(tool.Dialog().IsEnabled(CToolPipeline::ID_CLOSE_OUTLINE));
    tool.Dialog().Click(CToolPipeline::ID_CLOSE_OUTLINE);
    EXPECT_TRUE(tool.IsClosed());
    EXPECT_FALSE(tool.CloseCaps);
    EXPECT_FALSE(tool.Dialog().IsEnabled(CToolPipeline::ID_CLOSE_CAPS));
    const int f = static_cast<int>(tool.FilletedPath().size());
    const int s = tool.Section().GetSize();
    EXPECT_EQ(tool.GetPreviewVertexCount(), (f - 2) * s);
    tool.Dialog().Click(CToolPipeline::ID_CREATE);
    ASSERT_EQ(driver.UndoLabel(), "Create Loft");
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), (f - 2) * s);
    EXPECT_TRUE(tool.Dialog().IsEnabled(CToolPipeline::ID_CLOSE_CAPS));
}

TEST_F(LoftToolTest, CollinearPointsCauseNoTurn) {
    ClickPath({{0, 0, 0}, {2, 0, 0}, {5, 0, 0}});
    const int rows = static_cast<int>(tool.Grid().size());
    for (int g = 1; g < rows; ++g) EXPECT_NEAR(Degrees(RowNormal(g), RowNormal(0)), 0.0f, 0.05f) << g;
}

TEST_F(LoftToolTest, TwoReleasesOnOnePointAddOnePoint) {
    ClickPath({{0, 0, 0}, {3, 0, 0}, {3, 0, 0}});
    EXPECT_EQ(tool.PathSize(), 2);
    ClickPath({{3, 3, 0}});
    EXPECT_EQ(tool.PathSize(), 3);
    for (const auto& row : tool.Grid())
        for (const CVertex* v : row) EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}

TEST_F(LoftToolTest, SectionEditorRunsOnTheSectionAndItsCancelRestoresIt) {
    const std::vector<CVector3> circle = [&] {
        std::vector<CVector3> p;
        for (const CVertex* v : tool.Section()) p.push_back(v->GetPosition());
        return p;
    }();
    CToolPipeline::SetSectionEditor([](CVertexArray& section) {
        CSectionEditModel model(section);
        model.MirrorVertical();
        model.Cancel();
    });
    tool.Dialog().Notify(CToolPipeline::ID_PREVIEW, CONTROL_CLICKED);
    EXPECT_EQ(tool.SectionType, CToolPipeline::SECTION_USER);
    ASSERT_EQ(tool.Section().GetSize(), static_cast<int>(circle.size()));
    for (int i = 0; i < tool.Section().GetSize(); ++i) EXPECT_EQ(tool.Section()[i]->GetPosition(), circle[i]);
    // An edit kept with OK sweeps the user section.
    CToolPipeline::SetSectionEditor([](CVertexArray& section) {
        CSectionEditModel model(section);
        while (section.GetSize() > 4) {
            delete section[section.GetSize() - 1];
            section.RemoveAt(section.GetSize() - 1);
        }
        model.Ok();
    });
    tool.Dialog().Notify(CToolPipeline::ID_PREVIEW, CONTROL_CLICKED);
    ClickPath({{0, 0, 0}, {4, 0, 0}});
    EXPECT_EQ(tool.GetPreviewVertexCount(), 8);
    CRecordingPainter preview;
    tool.Dialog().DrawPreview(preview);
    ASSERT_EQ(preview.Batches(EPrimitive::LineLoop).size(), 1u);
    EXPECT_EQ(preview.Batches(EPrimitive::LineLoop)[0]->points.size(), 4u);
}

TEST_F(LoftToolTest, OversizedSweepShowsThePathOnlyAndIsRefusedAtCreate) {
    tool.Dialog().SetEditText(CToolPipeline::ID_SIDES, "32767");
    tool.Dialog().Notify(CToolPipeline::ID_SIDES, CONTROL_KILLFOCUS);
    SetSegments(200);
    ClickPath({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}});
    EXPECT_EQ(tool.FilletedPath().size(), 203u);
    EXPECT_TRUE(tool.Grid().empty());
    EXPECT_GT(driver.Paint(0).Count("Batch"), 0);  // the path is still drawn
    tool.Dialog().Click(CToolPipeline::ID_CREATE);
    ASSERT_EQ(driver.host.MessageTexts().size(), 1u);
    EXPECT_EQ(driver.host.MessageTexts()[0], "The shape is too large (more than 4000000 vertices or triangles).");
    EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 0);
    EXPECT_EQ(driver.UndoSteps(), 0);
    EXPECT_EQ(tool.PathSize(), 3);
}

TEST_F(LoftToolTest, CancelDropsThePathAndTheOverlay) {
    ClickPath({{0, 0, 0}, {4, 0, 0}});
    EXPECT_GT(driver.Paint(0).Count("Batch"), 0);
    driver.Key(VK_ESCAPE);
    EXPECT_EQ(tool.PathSize(), 0);
    EXPECT_TRUE(tool.Grid().empty());
    EXPECT_EQ(driver.Paint(0).Count("Batch"), 0);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 0);
}

// --- bends: no flat, folded or turned-over triangles ----------------------------------------

CVector3 Corner(const CTriangle& t, int k) { return t.vertices[k]->GetPosition(); }
float Area(const CTriangle& t) { return (Corner(t, 1) - Corner(t, 0)).Cross(Corner(t, 2) - Corner(t, 0)).Length() / 2; }

// What is unsound in a surface ("" when nothing): triangles of (near) zero
// area for the group's size, two corners on one place, a directed edge used
// twice, and, when it is meant to be closed, an edge without its reverse.
std::string SurfaceFaults(const CGroup& group, bool closed) {
    CVector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const CTriangle* t : group.triangles)
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], Corner(*t, k)[c]);
                hi[c] = std::max(hi[c], Corner(*t, k)[c]);
            }
    const float size = (hi - lo).Length();
    std::string faults;
    std::map<std::pair<const CVertex*, const CVertex*>, int> used;
    for (int i = 0; i < group.triangles.GetSize(); ++i) {
        const CTriangle& t = *group.triangles[i];
        if (Area(t) <= 1e-5f * size * size) faults += " flat " + std::to_string(i);
        for (int k = 0; k < 3; ++k) {
            const CVertex* a = t.vertices[k];
            const CVertex* b = t.vertices[(k + 1) % 3];
            if (a == b || a->GetPosition() == b->GetPosition()) faults += " corners-on-one-place " + std::to_string(i);
            if (++used[{a, b}] == 2) faults += " edge-twice " + std::to_string(i);
        }
    }
    if (closed)
        for (const auto& [edge, count] : used)
            if (used.count({edge.second, edge.first}) == 0) {
                faults += " open";
                break;
            }
    return faults;
}

// Rings of neighbouring grid rows that cross ("" when none): each ring must
// lie ahead of the plane of the ring before it and behind the plane of the
// one after it, along the way the sweep goes.
std::string CrossingRings(const std::vector<std::vector<CVertex*>>& grid, bool closed) {
    auto centre = [](const std::vector<CVertex*>& ring) {
        CVector3 sum;
        for (const CVertex* v : ring) sum += v->GetPosition();
        return sum / static_cast<float>(ring.size());
    };
    auto normal = [](const std::vector<CVertex*>& ring) {  // Newell's normal of the ring
        CVector3 n;
        for (size_t i = 0; i < ring.size(); ++i) {
            const CVector3 a = ring[i]->GetPosition(), b = ring[(i + 1) % ring.size()]->GetPosition();
            n += CVector3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
        }
        return n.Normalized();
    };
    std::string crossing;
    const size_t rows = closed ? grid.size() - 1 : grid.size();
    for (size_t g = 1; g < rows; ++g) {
        const auto& a = grid[g - 1];
        const auto& b = grid[g];
        const CVector3 ca = centre(a), cb = centre(b);
        CVector3 na = normal(a), nb = normal(b);
        if (na.Dot(cb - ca) < 0) na = na * -1.0f;
        if (nb.Dot(cb - ca) < 0) nb = nb * -1.0f;
        bool crosses = false;
        for (const CVertex* v : b) crosses |= (v->GetPosition() - ca).Dot(na) <= 0.0f;
        for (const CVertex* v : a) crosses |= (v->GetPosition() - cb).Dot(nb) >= 0.0f;
        if (crosses) crossing += " " + std::to_string(g);
    }
    return crossing;
}

// Unfold of the selection as the dialog makes it: the triangles laid out
// with the wrong facing (mirrored) or out of shape (the map keeps each
// triangle's area, up to the one scale of the normalisation, and up to the
// float step of the corners where the model lies far out) ("" when none).
std::string TurnedOverInUnfold(CZelkDoc& doc) {
    float far = 0.0f;
    for (const CVertex* v : doc.workingState->vertices)
        far = std::max({far, std::fabs(v->x), std::fabs(v->y), std::fabs(v->z)});
    CUnwrapSession session(true);
    session.Begin(doc);
    std::vector<float> scale, slack, mapped;
    for (const CTriangle* t : session.group->triangles) {
        float longest = 0.0f;
        for (int k = 0; k < 3; ++k) longest = std::max(longest, (Corner(*t, (k + 1) % 3) - Corner(*t, k)).Length());
        slack.push_back(0.02f + 16.0f * 1.2e-7f * far * longest / Area(*t));
        const CTexCoord* uv = t->texCoords;
        // The map shows a patch turned to face +x from the front (u = z, v = y): clockwise there.
        mapped.push_back(-((uv[1].u - uv[0].u) * (uv[2].v - uv[0].v) - (uv[1].v - uv[0].v) * (uv[2].u - uv[0].u)) / 2);
        scale.push_back(std::fabs(mapped.back()) / Area(*t));
    }
    std::vector<float> sorted = scale;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const float k = sorted[sorted.size() / 2];
    std::string wrong;
    for (size_t i = 0; i < mapped.size(); ++i) {
        if (mapped[i] <= 0.0f) wrong += " mirrored " + std::to_string(i);
        else if (std::fabs(scale[i] / k - 1.0f) > slack[i]) wrong += " misshapen " + std::to_string(i);
    }
    return wrong;
}

TEST_F(LoftToolTest, GridBendsOfTheLAndTheUAreNeitherFlatNorFoldedAndUnfoldFlat) {
    driver.host.snapToGrid = true;
    const std::vector<std::vector<CVector3>> paths = {
        {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}},
        {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 5, 0}},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.size() == 3 ? "L" : "U");
        ClickPath({});
        for (const CVector3& p : path) driver.Click(p);
        EXPECT_EQ(CrossingRings(tool.Grid(), false), "");
        tool.Dialog().Click(CToolPipeline::ID_CREATE);
        CGroup* loft = driver.doc.workingState->groups[driver.doc.workingState->groups.GetSize() - 1];
        EXPECT_EQ(loft->triangles.GetSize(), path.size() == 3 ? 120 : 216);
        EXPECT_EQ(SurfaceFaults(*loft, false), "");
        EXPECT_EQ(TurnedOverInUnfold(driver.doc), "");
    }
}

// Grid-snapped paths (right angles, zigzags, a turn of 135 degrees and a
// sharper one, straight runs through several points, a plus-shaped loop, a
// closed square), with sharp, one-step and three-step corners, at sizes 0.01
// to 1,000 and far from the origin (the section scaled with the path): every
// loft closed by its caps or its loop, without flat triangles, crossing
// rings or triangles turned over by Unfold.
// Snap to a grid of step, the views zoomed so a step is ten pixels and
// panned to offset, the pointer never warped.
void SnapViewsToGrid(CToolDriver& driver, float step, const CVector3& offset) {
    driver.host.snapToGrid = true;
    driver.host.snapStep = step;
    for (FakeView& view : driver.views) {
        view.canWarp = false;
        view.camera.zoom = 10.0f / step;
        view.camera.panX = -offset.x;
        view.camera.panY = -offset.y;
    }
}

TEST(LoftToolBends, GridPathsAtEverySizeMakeSoundLofts) {
    struct SPath {
        const char* name;
        std::vector<CVector3> points;  // in grid steps
        bool closeOutline;
    };
    const SPath paths[] = {
        {"L", {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, false},
        {"U", {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 5, 0}}, false},
        {"zigzag", {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {6, 3, 0}, {6, 6, 0}, {9, 6, 0}}, false},
        {"turn of 135", {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}}, false},
        {"turn of 169", {{0, 0, 0}, {6, 0, 0}, {1, 1, 0}}, false},
        {"straight run", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {7, 0, 0}}, false},
        {"plus", {{4, 0, 0}, {8, 0, 0}, {8, 4, 0}, {12, 4, 0}, {12, 8, 0}, {8, 8, 0}, {8, 12, 0}, {4, 12, 0},
                  {4, 8, 0}, {0, 8, 0}, {0, 4, 0}, {4, 4, 0}}, true},
        {"square", {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 5, 0}}, true},
    };
    const struct {
        float size;
        CVector3 offset;
    } placements[] = {{0.01f, {}}, {1.0f, {}}, {1000.0f, {}}, {1.0f, {10000, -10000, 0}}, {0.1f, {-100, 100, 0}}};
    for (const SPath& path : paths)
        for (const auto& placement : placements)
            for (int segments : {3, 0, 1}) {
                SCOPED_TRACE(std::string(path.name) + " size " + std::to_string(placement.size) + " at " +
                             std::to_string(placement.offset.x) + " segments " + std::to_string(segments));
                const float step = placement.size;
                CToolDriver driver;
                SnapViewsToGrid(driver, step, placement.offset);
                CToolPipeline tool;
                driver.Use(tool, TOOL_LOFT);
                CToolPipeline::SetSectionEditor([step](CVertexArray& section) {
                    for (CVertex* v : section) v->SetPosition(v->GetPosition() * step);
                });
                tool.Dialog().Notify(CToolPipeline::ID_PREVIEW, CONTROL_CLICKED);
                CToolPipeline::SetSectionEditor(nullptr);
                tool.Dialog().SetEditText(CToolPipeline::ID_FILLET_SEGMENTS, std::to_string(segments));
                tool.Dialog().Notify(CToolPipeline::ID_FILLET_SEGMENTS, CONTROL_CHANGED);
                if (!path.closeOutline) tool.Dialog().Click(CToolPipeline::ID_CLOSE_CAPS);
                for (const CVector3& p : path.points) driver.Click(placement.offset + p * step);
                ASSERT_EQ(tool.PathSize(), static_cast<int>(path.points.size()));
                if (path.closeOutline) tool.Dialog().Click(CToolPipeline::ID_CLOSE_OUTLINE);
                EXPECT_EQ(CrossingRings(tool.Grid(), path.closeOutline), "");
                tool.Dialog().Click(CToolPipeline::ID_CREATE);
                ASSERT_EQ(driver.doc.workingState->groups.GetSize(), 1);
                const CGroup& loft = *driver.doc.workingState->groups[0];
                EXPECT_EQ(SurfaceFaults(loft, true), "");
                EXPECT_EQ(TurnedOverInUnfold(driver.doc), "");
            }
}

// A fillet dragged to its limit (the arcs of an inner segment meet: no
// straight run is left between them) and a point dragged onto the one before
// it (a segment of length 0), at size 1 and 1,000: no rows on one place.
TEST(LoftToolBends, AFilletAtItsLimitAndAPointOnItsNeighbourLeaveNoFlatRows) {
    for (const float size : {1.0f, 1000.0f})
        for (const bool dragPoint : {false, true}) {
            SCOPED_TRACE(std::string(dragPoint ? "point on its neighbour" : "fillet at its limit") + " size " +
                         std::to_string(size));
            CToolDriver driver;
            for (FakeView& view : driver.views) {
                view.canWarp = false;
                view.camera.zoom = 10.0f / size;
            }
            CToolPipeline tool;
            driver.Use(tool, TOOL_LOFT);
            CToolPipeline::SetSectionEditor([size](CVertexArray& section) {
                for (CVertex* v : section) v->SetPosition(v->GetPosition() * size);
            });
            tool.Dialog().Notify(CToolPipeline::ID_PREVIEW, CONTROL_CLICKED);
            CToolPipeline::SetSectionEditor(nullptr);
            tool.Dialog().Click(CToolPipeline::ID_CLOSE_CAPS);
            const CVector3 path[] = {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 5, 0}};
            for (const CVector3& p : path) driver.Click(p * size);
            if (dragPoint) {
                driver.Drag(path[2] * size, path[1] * size);
                ASSERT_EQ(tool.PathSize(), 4);
            } else {
                tool.Dialog().Click(CToolPipeline::ID_FILLET);
                driver.DragAt({100, 100}, {399, 100}, 3);
                ASSERT_GT(tool.GetRadius(), tool.GetRadiusLimit() * 0.999f);
            }
            EXPECT_EQ(CrossingRings(tool.Grid(), false), "");
            const int triangles = tool.GetPreviewTriangleCount();
            tool.Dialog().Click(CToolPipeline::ID_CREATE);
            ASSERT_EQ(driver.doc.workingState->groups.GetSize(), 1);
            const CGroup& loft = *driver.doc.workingState->groups[0];
            EXPECT_EQ(loft.triangles.GetSize(), triangles);
            EXPECT_EQ(SurfaceFaults(loft, true), "");
        }
}

// A fillet dragged to its clamp on a grid path of the given steps, then
// Create: no message, and the loft closed by its caps or its loop, with no
// flat triangle and no corner repeated.
struct SClampPath {
    const char* name;
    std::vector<CVector3> points;  // in grid steps
    bool closeOutline;
};
void CheckLoftAtClamp(const SClampPath& path, float step, const CVector3& offset, int segments) {
    CToolDriver driver;
    SnapViewsToGrid(driver, step, offset);
    CToolPipeline tool;
    driver.Use(tool, TOOL_LOFT);
    CToolPipeline::SetSectionEditor([step](CVertexArray& section) {
        for (CVertex* v : section) v->SetPosition(v->GetPosition() * (0.5f * step));
    });
    tool.Dialog().Notify(CToolPipeline::ID_PREVIEW, CONTROL_CLICKED);
    CToolPipeline::SetSectionEditor(nullptr);
    tool.Dialog().SetEditText(CToolPipeline::ID_FILLET_SEGMENTS, std::to_string(segments));
    tool.Dialog().Notify(CToolPipeline::ID_FILLET_SEGMENTS, CONTROL_CHANGED);
    if (!path.closeOutline) tool.Dialog().Click(CToolPipeline::ID_CLOSE_CAPS);
    for (const CVector3& p : path.points) driver.Click(offset + p * step);
    ASSERT_EQ(tool.PathSize(), static_cast<int>(path.points.size()));
    if (path.closeOutline) tool.Dialog().Click(CToolPipeline::ID_CLOSE_OUTLINE);
    tool.Dialog().Click(CToolPipeline::ID_FILLET);
    driver.DragAt({100, 40}, {399, 40}, 3);
    // Just below the limit: by a few float steps of the path's coordinates.
    const float far = std::max(std::fabs(offset.x), std::fabs(offset.y)) + 6.0f * step;
    EXPECT_LT(tool.GetRadius(), tool.GetRadiusLimit());
    EXPECT_GT(tool.GetRadius(), tool.GetRadiusLimit() - 1e-3f * tool.GetRadiusLimit() - 32 * 1.2e-7f * far);
    // The first ring faces along the first segment as clicked.
    ASSERT_GE(tool.Grid().size(), 2u);
    const auto& ring = tool.Grid()[0];
    const CVector3 a = ring[0]->GetPosition(), b = ring[ring.size() / 4]->GetPosition(),
                   c = ring[ring.size() / 2]->GetPosition();
    const CVector3 along = (path.points[1] - path.points[0]).Normalized();
    EXPECT_GT(std::fabs((b - a).Cross(c - a).Normalized().Dot(along)), std::cos(0.5f * kPi / 180.0f));
    tool.Dialog().Click(CToolPipeline::ID_CREATE);
    EXPECT_EQ(driver.host.MessageTexts(), std::vector<std::string>{});
    ASSERT_EQ(driver.doc.workingState->groups.GetSize(), 1);
    const CGroup& loft = *driver.doc.workingState->groups[0];
    EXPECT_EQ(SurfaceFaults(loft, true), "");
    EXPECT_EQ(ShapeOpenEdgesByPlace(loft), "");
}

// The fillet at its clamp on paths of 3 grid steps a side: its arcs stop
// short of the point before the corner (or of the neighbouring arc) at every
// size and however far out, so the first ring faces along the path, the
// caps close the loft, and no ring lies on another. The grid of 250 and the
// path (0, 0), (750, 0), (750, 750) is where a fixed margin rounded away.
TEST(LoftToolBends, AFilletAtItsClampLeavesASoundLoftAtEverySizeAndPlace) {
    const SClampPath paths[] = {
        {"L", {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}}, false},
        {"straight run", {{0, 0, 0}, {3, 0, 0}, {6, 0, 0}}, false},
        {"U", {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}}, false},
        {"turn of 135", {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, false},
        {"slope", {{0, 0, 0}, {3, 1, 0}, {6, 0, 0}}, false},
        {"square", {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}}, true},
    };
    const struct {
        float step;
        CVector3 offset;
    } placements[] = {{250.0f, {}},    {0.001f, {}},  {0.01f, {}}, {1.0f, {}}, {1000.0f / 3.0f, {}},
                      {1.0f, {10000, -10000, 0}}, {250.0f, {10000, 10000, 0}}, {0.1f, {-100, 100, 0}}};
    for (const SClampPath& path : paths)
        for (const auto& placement : placements)
            for (int segments : {1, 3}) {
                SCOPED_TRACE(std::string(path.name) + " step " + std::to_string(placement.step) + " at " +
                             std::to_string(placement.offset.x) + " segments " + std::to_string(segments));
                CheckLoftAtClamp(path, placement.step, placement.offset, segments);
            }
}

// A closed triangle whose third point is dragged onto its second leaves two
// places, no loop: Create makes nothing and records nothing (it used to leave
// an empty group).
TEST_F(LoftToolTest, AClosedPathDraggedIntoTwoPlacesMakesNothing) {
    ClickPath({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}});
    tool.Dialog().Click(CToolPipeline::ID_CLOSE_OUTLINE);
    driver.Drag({5, 5, 0}, {5, 0, 0});
    ASSERT_EQ(tool.PathSize(), 5);
    std::vector<uint8_t> before, after;
    ASSERT_TRUE(driver.doc.SerializeToBytes(before));
    const int steps = driver.doc.history.GetSize();
    tool.Dialog().Click(CToolPipeline::ID_CREATE);
    ASSERT_TRUE(driver.doc.SerializeToBytes(after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(driver.doc.history.GetSize(), steps);
    EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 0);
}

}  // namespace
