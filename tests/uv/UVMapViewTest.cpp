// The map's gestures on a small working copy, with synthetic mouse events
// in the editor's client pixels: an area of 400 x 400 pixels at (2, 30),
// so at opening one texture unit spans 400 pixels and (0.5, 0.5) lies at
// the area's centre (202, 230).
#include <gtest/gtest.h>

#include <cmath>

#include "../document/DocFixtures.h"
#include "model/Geometry.h"
#include "model/Polygon.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/Tool.h"
#include "uv/UVEditor.h"
#include "uv/UVMapView.h"

using namespace doctest;

namespace {
CVector2 UV(const CVertex* v) {
    const CTexCoord* c = v->triangles[0]->GetTexCoord(v);
    return CVector2(c->u, c->v);
}

// Counts the map's redraws; the box is recomputed on each, as a draw does.
struct SViews : CUVEditorViews {
    CUVMapView* map = nullptr;
    int mapDraws = 0, modelDraws = 0;
    void RedrawMap() override { ++mapDraws; }
    void RedrawModel() override { ++modelDraws; }
};
}  // namespace

class UVMapViewTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        square = AddSquare(doc, "Quad");
        // The quad mapped onto u 0.25..0.75, v 0.25..0.75.
        auto set = [](CTriangle* t, int c, float u, float v) { t->texCoords[c] = CTexCoord(u, v); };
        CTriangle* a = square->triangles[0];
        CTriangle* b = square->triangles[1];
        set(a, 0, 0.25f, 0.25f); set(a, 1, 0.75f, 0.25f); set(a, 2, 0.75f, 0.75f);
        set(b, 0, 0.25f, 0.25f); set(b, 1, 0.75f, 0.75f); set(b, 2, 0.25f, 0.75f);
        square->SelectAll(true);
        doc.RebuildSelection();
        editor.Open(doc);
        editor.SetViews(&views);
        map.editor = &editor;
        map.areaWidth = 400;
        map.areaHeight = 400;
        map.areaLeft = 2;
        map.areaTop = 30;
        g_bZKeyDown = false;
    }
    void TearDown() override {
        g_bZKeyDown = false;
        DocTest::TearDown();
    }

    // Client pixel of a texture point (exact for this pan and zoom).
    int X(float u) const { return static_cast<int>(std::lround((u + map.panX) * map.zoom / 2 + 200 + 2)); }
    int Y(float v) const { return static_cast<int>(std::lround(-(v + map.panY) * map.zoom / 2 + 200 + 30)); }

    void Move(unsigned flags, float u, float v) { map.OnMouseMove(flags, X(u), Y(v)); }
    void Click(unsigned flags, float u, float v) {
        Move(flags & ~(MK_LBUTTON | MK_RBUTTON), u, v);
        if (flags & MK_RBUTTON) {
            map.OnRButtonDown(flags, X(u), Y(v));
            map.OnRButtonUp(flags, X(u), Y(v));
        } else {
            map.OnLButtonDown(flags | MK_LBUTTON, X(u), Y(v));
            map.OnLButtonUp(flags, X(u), Y(v));
        }
    }
    // Press at a, move to b in steps, release at b.
    void Drag(unsigned flags, float ua, float va, float ub, float vb, int steps = 4) {
        Move(0, ua, va);
        map.OnLButtonDown(flags | MK_LBUTTON, X(ua), Y(va));
        for (int i = 1; i <= steps; ++i)
            Move(flags | MK_LBUTTON, ua + (ub - ua) * i / steps, va + (vb - va) * i / steps);
        map.OnLButtonUp(flags, X(ub), Y(vb));
    }
    CVertex* VertexAt(float u, float v) {
        for (CVertex* vertex : editor.Vertices())
            if (std::fabs(UV(vertex).x - u) < 1e-6f && std::fabs(UV(vertex).y - v) < 1e-6f) return vertex;
        return nullptr;
    }
    int SelectedCount() {
        int n = 0;
        for (const CVertex* v : editor.Vertices()) n += v->selected ? 1 : 0;
        return n;
    }
    void SelectAllVertices() {
        editor.SelectAll();
        map.UpdateBox();
    }

    CGroup* square = nullptr;
    CUVEditor editor;
    SViews views;
    CUVMapView map;
};

TEST_F(UVMapViewTest, AtOpeningTheAreaCentreIsTheTextureCentreAndOneUnitSpans400Pixels) {
    const CVector2 centre = map.ToTexture(202, 230);
    EXPECT_FLOAT_EQ(centre.x, 0.5f);
    EXPECT_FLOAT_EQ(centre.y, 0.5f);
    const CVector2 right = map.ToTexture(602, 30);
    EXPECT_FLOAT_EQ(right.x, 1.5f);
    EXPECT_FLOAT_EQ(right.y, 1.0f);
}

TEST_F(UVMapViewTest, ClickOnEmptySpaceDeselectsClearsMarksAndRecordsAModifyingStep) {
    SelectAllVertices();
    editor.MarkSharedVertices();
    const int steps = editor.undoStates.GetSize();
    Click(0, 0.1f, 0.9f);
    EXPECT_EQ(SelectedCount(), 0);
    for (const CVertex* v : editor.Vertices()) EXPECT_EQ(v->tag, 0);
    EXPECT_EQ(editor.undoStates.GetSize(), steps + 1);
    EXPECT_TRUE(editor.modified);
}

TEST_F(UVMapViewTest, ClickAndShiftClickOnVertices) {
    Click(0, 0.25f, 0.25f);
    EXPECT_TRUE(VertexAt(0.25f, 0.25f)->selected);
    EXPECT_EQ(SelectedCount(), 1);
    Click(MK_SHIFT, 0.75f, 0.75f);
    EXPECT_EQ(SelectedCount(), 2);
    EXPECT_TRUE(VertexAt(0.75f, 0.75f)->selected);
}

TEST_F(UVMapViewTest, CtrlDragPansWithoutABand) {
    g_settings.SetInt(HIDE_CURSOR, 0);
    const int steps = editor.undoStates.GetSize();
    Move(0, 0.1f, 0.1f);
    map.OnLButtonDown(MK_LBUTTON | MK_CONTROL, X(0.1f), Y(0.1f));
    EXPECT_EQ(map.rectMode, 0);
    map.OnMouseMove(MK_LBUTTON | MK_CONTROL, X(0.1f) + 40, Y(0.1f));
    EXPECT_EQ(map.rectMode, 0);
    EXPECT_NEAR(map.panX, -0.4f, 1e-6);
    map.OnLButtonUp(MK_CONTROL, X(0.1f) + 40, Y(0.1f));
    EXPECT_EQ(SelectedCount(), 0);
    EXPECT_EQ(editor.undoStates.GetSize(), steps + 1);  // every release records a step
}

TEST_F(UVMapViewTest, RightButtonWithShiftDraggedDeselects) {
    SelectAllVertices();
    Move(0, 0.2f, 0.2f);
    map.OnRButtonDown(MK_RBUTTON | MK_SHIFT, X(0.2f), Y(0.2f));
    EXPECT_EQ(map.rectMode, 2);
    map.OnMouseMove(MK_RBUTTON | MK_SHIFT, X(0.5f), Y(0.8f));
    map.OnRButtonUp(MK_RBUTTON | MK_SHIFT, X(0.5f), Y(0.8f));
    EXPECT_FALSE(VertexAt(0.25f, 0.25f)->selected);
    EXPECT_FALSE(VertexAt(0.25f, 0.75f)->selected);
    EXPECT_TRUE(VertexAt(0.75f, 0.75f)->selected);
}

TEST_F(UVMapViewTest, TheBandSelectsByTheMode) {
    struct SCase { int mode; int vertices; int triangles; };
    // A thin band across the diagonal edge's middle, touching no vertex.
    for (SCase c : {SCase{UV_SELECT_VERTEX, 0, 0}, SCase{UV_SELECT_EDGE, 2, 0}, SCase{UV_SELECT_TRIANGLE, 4, 2},
                    SCase{UV_SELECT_ELEMENT, 4, 2}}) {
        editor.selectMode = c.mode;
        Click(0, 0.05f, 0.95f);  // empty space: nothing selected, no box to move
        Drag(0, 0.45f, 0.48f, 0.55f, 0.52f);
        int triangles = 0;
        for (const CTriangle* t : editor.Triangles().triangles) triangles += t->selected ? 1 : 0;
        EXPECT_EQ(SelectedCount(), c.vertices) << "mode " << c.mode;
        EXPECT_EQ(triangles, c.triangles) << "mode " << c.mode;
    }
    // A click inside a triangle in triangle mode selects that triangle.
    editor.selectMode = UV_SELECT_TRIANGLE;
    Click(0, 0.05f, 0.95f);
    Click(0, 0.65f, 0.35f);
    EXPECT_TRUE(editor.Triangles().triangles[0]->selected);
    EXPECT_FALSE(editor.Triangles().triangles[1]->selected);
}

TEST_F(UVMapViewTest, SnappedDragsLandOnTheGrid) {
    editor.options[UV_SNAP_TO_GRID] = 1;
    Drag(0, 0.25f, 0.25f, 0.3013f, 0.2071f);
    const CVector2 uv = UV(editor.Vertices()[0]);
    EXPECT_FLOAT_EQ(uv.x * 128.0f, std::round(uv.x * 128.0f));
    EXPECT_FLOAT_EQ(uv.y * 128.0f, std::round(uv.y * 128.0f));
    EXPECT_NEAR(uv.x, 39.0f / 128.0f, 1e-6);

    // A snapped move first puts the box's maximum corner on the grid.
    for (CVertex* v : editor.Vertices())
        for (CTriangle* t : v->triangles) {
            CTexCoord* c = t->GetTexCoord(v);
            c->u += 0.003f;
            c->v += 0.001f;
        }
    SelectAllVertices();
    const CVector2 oldMax = map.boxMax;
    Move(0, 0.5f, 0.5f);
    map.OnLButtonDown(MK_LBUTTON, X(0.5f), Y(0.5f));
    ASSERT_TRUE(map.moving);
    map.OnMouseMove(MK_LBUTTON, X(0.5f) + 1, Y(0.5f));
    map.UpdateBox();
    EXPECT_FLOAT_EQ(map.boxMax.x * 128.0f, std::round(map.boxMax.x * 128.0f));
    EXPECT_FLOAT_EQ(map.boxMax.y * 128.0f, std::round(map.boxMax.y * 128.0f));
    EXPECT_NEAR(map.boxMax.x, oldMax.x, 1.0f / 128.0f);
    map.OnLButtonUp(0, X(0.5f) + 1, Y(0.5f));
}

TEST_F(UVMapViewTest, BottomHandleDraggedDownStretchesInVOnly) {
    SelectAllVertices();
    const CVector2 handle = map.GetHandlePosition(6);
    Move(0, handle.x, handle.y);
    ASSERT_EQ(map.scaleHandle, 6);
    map.OnLButtonDown(MK_LBUTTON, X(handle.x), Y(handle.y));
    Move(MK_LBUTTON, handle.x, handle.y - 0.1f);
    map.OnLButtonUp(0, X(handle.x), Y(handle.y - 0.1f));
    float lowest = 1.0f;
    for (const CVertex* v : editor.Vertices()) lowest = std::min(lowest, UV(v).y);
    EXPECT_NEAR(lowest, 0.15f, 1e-6);
    EXPECT_NEAR(UV(editor.Vertices()[0]).x, 0.25f, 1e-6);
    for (const CVertex* v : editor.Vertices())
        if (UV(v).y > 0.7f) {
            EXPECT_NEAR(UV(v).y, 0.75f, 1e-6);  // the top edge is the anchor
        }
}

TEST_F(UVMapViewTest, WithZCornerHandlesScaleUniformlyAndEdgeHandlesAboutTheCentre) {
    SelectAllVertices();
    g_bZKeyDown = true;
    // Corner 3 (top right) dragged right only: both directions grow alike.
    CVector2 h = map.GetHandlePosition(3);
    Move(0, h.x, h.y);
    map.OnLButtonDown(MK_LBUTTON, X(h.x), Y(h.y));
    Move(MK_LBUTTON, h.x + 0.1f, h.y);
    map.OnLButtonUp(0, X(h.x + 0.1f), Y(h.y));
    map.UpdateBox();
    EXPECT_NEAR(map.boxMax.x - map.boxMin.x, 0.6f, 1e-5);
    EXPECT_NEAR(map.boxMax.y - map.boxMin.y, 0.6f, 1e-5);
    // Edge handle 4 (right) dragged right: both sides move out about the centre.
    const float centre = (map.boxMin.x + map.boxMax.x) / 2;
    h = map.GetHandlePosition(4);
    Move(0, h.x, h.y);
    ASSERT_EQ(map.scaleHandle, 4);
    map.OnLButtonDown(MK_LBUTTON, X(h.x), Y(h.y));
    Move(MK_LBUTTON, h.x + 0.1f, h.y);
    map.OnLButtonUp(0, X(h.x + 0.1f), Y(h.y));
    map.UpdateBox();
    EXPECT_NEAR((map.boxMin.x + map.boxMax.x) / 2, centre, 1e-5);
    EXPECT_NEAR(map.boxMax.x - map.boxMin.x, 0.8f, 1e-4);
}

TEST_F(UVMapViewTest, DiscDragTurnsClockwiseAndInFortyFiveDegreeStepsWithZ) {
    SelectAllVertices();
    const CVector2 disc = map.DiscCentre(3, 16.0f);
    const CVector2 centre(0.5f, 0.5f);
    const CVector2 before = UV(editor.Vertices()[0]);
    Move(0, disc.x, disc.y);
    ASSERT_EQ(map.rotateHandle, 3);
    map.OnLButtonDown(MK_LBUTTON, X(disc.x), Y(disc.y));
    map.OnMouseMove(MK_LBUTTON, X(disc.x) + 10, Y(disc.y));
    const CVector2 after = UV(editor.Vertices()[0]);
    const float turned = AngleOfVector2D(after.x - centre.x, after.y - centre.y) -
                         AngleOfVector2D(before.x - centre.x, before.y - centre.y);
    EXPECT_NEAR(turned, 3.0f, 1e-3);  // measured clockwise from +v
    map.OnLButtonUp(0, X(disc.x) + 10, Y(disc.y));

    g_bZKeyDown = true;
    map.UpdateBox();
    const CVector2 disc2 = map.DiscCentre(3, 16.0f);
    const CVector2 start = UV(editor.Vertices()[0]);
    Move(0, disc2.x, disc2.y);
    ASSERT_EQ(map.rotateHandle, 3);
    map.OnLButtonDown(MK_LBUTTON, X(disc2.x), Y(disc2.y));
    map.OnMouseMove(MK_LBUTTON, X(disc2.x) + 10, Y(disc2.y));  // 3 degrees: below half a step
    EXPECT_NEAR(UV(editor.Vertices()[0]).x, start.x, 1e-6);
    map.OnMouseMove(MK_LBUTTON, X(disc2.x) + 100, Y(disc2.y));  // 30 degrees in all: one step
    const CVector2 stepped = UV(editor.Vertices()[0]);
    EXPECT_NEAR(AngleOfVector2D(stepped.x - 0.5f, stepped.y - 0.5f) - AngleOfVector2D(start.x - 0.5f, start.y - 0.5f),
                45.0f, 1e-3);
    map.OnLButtonUp(0, X(disc2.x) + 100, Y(disc2.y));
}

TEST_F(UVMapViewTest, RightClickOnAHorizontalEdgeInsideTheBoxTurnsItUpright) {
    SelectAllVertices();
    // Edge 0-1 of the first triangle runs from (0.25, 0.25) to (0.75, 0.25):
    // turned round, its direction (first corner minus second) is (1, 0).
    // Click on it inside the box, away from its vertices and handles.
    CTriangle* t = editor.Triangles().triangles[0];
    std::swap(t->texCoords[0], t->texCoords[1]);  // direction (1, 0) for the edge met first
    std::swap(t->vertices[0], t->vertices[1]);
    const CVector2 before = UV(editor.Vertices()[0]);
    Click(MK_RBUTTON, 0.4f, 0.25f);
    const CVector2 after = UV(editor.Vertices()[0]);
    // Turned 90 degrees counter-clockwise about (0.5, 0.5).
    EXPECT_NEAR(after.x, 0.5f - (before.y - 0.5f), 1e-5);
    EXPECT_NEAR(after.y, 0.5f + (before.x - 0.5f), 1e-5);

    // The same click outside the grown box deselects first: nothing turns.
    const CVector2 kept = UV(editor.Vertices()[0]);
    Click(MK_RBUTTON, 0.5f, 0.05f);
    EXPECT_NEAR(UV(editor.Vertices()[0]).x, kept.x, 1e-6);
    EXPECT_EQ(SelectedCount(), 0);
}

// A press takes the handle, disc or vertex under its own point, whatever
// the last move saw: a box that appeared under a still pointer (Select All
// from the keyboard), a move that never came, or a handle that was there at
// the last move but is gone at the press.
TEST_F(UVMapViewTest, APressTakesWhatLiesUnderItsOwnPoint) {
    // The pointer rests where the bottom handle of the whole quad's box
    // will be, before there is a box.
    for (CVertex* v : editor.Vertices()) v->selected = false;
    map.UpdateBox();
    const CVector2 handle(0.5f, 0.25f);
    Move(0, handle.x, handle.y);
    ASSERT_EQ(map.scaleHandle, 0);
    SelectAllVertices();
    ASSERT_EQ(map.GetHandlePosition(6), handle);
    map.OnLButtonDown(MK_LBUTTON, X(handle.x), Y(handle.y));
    EXPECT_EQ(map.scaleHandle, 6);
    Move(MK_LBUTTON, handle.x, handle.y - 0.1f);
    map.OnLButtonUp(0, X(handle.x), Y(handle.y - 0.1f));
    float lowest = 1.0f;
    for (const CVertex* v : editor.Vertices()) lowest = std::min(lowest, UV(v).y);
    EXPECT_NEAR(lowest, 0.15f, 1e-6);

    // A vertex pressed with the last move far away is dragged.
    for (CVertex* v : editor.Vertices()) v->selected = false;
    map.UpdateBox();
    CVertex* corner = VertexAt(0.75f, 0.75f);
    ASSERT_NE(corner, nullptr);
    Move(0, 0.05f, 0.05f);
    map.OnLButtonDown(MK_LBUTTON, X(0.75f), Y(0.75f));
    EXPECT_EQ(map.pickedVertex, corner);
    Move(MK_LBUTTON, 0.8f, 0.8f);
    map.OnLButtonUp(0, X(0.8f), Y(0.8f));
    EXPECT_NEAR(UV(corner).x, 0.8f, 0.01f);
    EXPECT_NEAR(UV(corner).y, 0.8f, 0.01f);
}

TEST_F(UVMapViewTest, WithoutASelectedVertexNoBoxHandleOrDiscIsHit) {
    map.UpdateBox();
    EXPECT_TRUE(map.BoxEmpty());
    for (float u : {0.0f, 0.02f, -0.03f}) {
        Move(0, u, u);
        EXPECT_EQ(map.scaleHandle, 0);
        EXPECT_EQ(map.rotateHandle, 0);
        EXPECT_EQ(map.CursorKind(), 0);
    }
}

TEST_F(UVMapViewTest, SelectAllDuringAScaleDragScalesOnlyTheSavedVertices) {
    // Select one vertex only, start scaling, then select everything mid-drag.
    editor.Vertices()[0]->selected = true;
    editor.Vertices()[1]->selected = true;
    map.UpdateBox();
    const CVector2 h = map.GetHandlePosition(4);
    Move(0, h.x, h.y);
    ASSERT_NE(map.scaleHandle, 0);
    map.OnLButtonDown(MK_LBUTTON, X(h.x), Y(h.y));
    const size_t saved = map.saved.size();
    const CVector2 other = UV(editor.Vertices()[3]);
    editor.SelectAll();
    editor.GrowSelection();
    Move(MK_LBUTTON, h.x + 0.1f, h.y);
    EXPECT_EQ(map.saved.size(), saved);
    EXPECT_EQ(UV(editor.Vertices()[3]).x, other.x);
    map.OnLButtonUp(0, X(h.x + 0.1f), Y(h.y));
    EXPECT_TRUE(map.saved.empty());
}
