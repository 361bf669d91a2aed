// Picking and orbiting in the UV editor's model view with fixed matrices:
// an orthographic camera on +z looking down -z over x and y in -2..2,
// drawn into a 400 x 400 area at the editor's client point (0, 0).
#include <gtest/gtest.h>

#include "../document/DocFixtures.h"
#include "model/Polygon.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/Tool.h"
#include "uv/UVEditor.h"
#include "uv/UVModelView.h"

using namespace doctest;

namespace {
// With an identity model-view, model x and y are the camera's x and y, and the camera on +z sees a
// square facing +z from the front.
constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// glOrtho(-2, 2, -2, 2, -10, 10), column-major.
constexpr double kOrtho[16] = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -0.1, 0, 0, 0, 0, 1};
// Turned half round about y: the camera sees the model from behind.
constexpr double kBehind[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
constexpr int kViewport[4] = {0, 0, 400, 400};

// Maps camera x in -2..2 across the 400-pixel width; for example x = 0.25 gives (0.125 + 1) / 2 *
// 400 = 225.
int PixelX(float x) { return static_cast<int>((x / 2.0f + 1.0f) / 2.0f * 400.0f); }
// Window y grows downward, so the result is flipped; for example y = -0.25 gives 400 - 175 = 225.
int PixelY(float y) { return 400 - static_cast<int>((y / 2.0f + 1.0f) / 2.0f * 400.0f); }
}  // namespace

class UVModelViewTest : public DocTest {
protected:
    // Selects the whole group and rebuilds the document's selection before the editor opens on the
    // document; the view is given its matrices only after it points at the editor.
    void OpenOn(CGroup* group) {
        group->SelectAll(true);
        doc.RebuildSelection();
        editor.Open(doc);
        view.editor = &editor;
        view.SetMatrices(kIdentity, kOrtho, kViewport);
    }
    // The left release passes the flags without MK_LBUTTON, as a real release would, while a right
    // click keeps MK_RBUTTON on both messages.
    void ClickAt(unsigned flags, float x, float y, bool right = false) {
        const int px = PixelX(x), py = PixelY(y);
        if (right) {
            view.OnRButtonDown(flags | MK_RBUTTON, px, py);
            view.OnRButtonUp(flags | MK_RBUTTON, px, py);
        } else {
            view.OnLButtonDown(flags | MK_LBUTTON, px, py);
            view.OnLButtonUp(flags, px, py);
        }
    }
    // Counts selected vertices among the editor's own vertices, not the document's.
    int SelectedVertices() const {
        int n = 0;
        for (const CVertex* v : editor.Vertices()) n += v->selected ? 1 : 0;
        return n;
    }
    CUVEditor editor;
    CUVModelView view;
};

TEST_F(UVModelViewTest, TriangleModeClickSelectsThatTriangleAndShiftAdds) {
    OpenOn(AddSquare(doc, "Quad"));  // copies at -0.5 .. 0.5, facing +z
    editor.selectMode = UV_SELECT_TRIANGLE;
    // The point (0.25, -0.25) lies below the square's diagonal, inside triangles[0].
    ClickAt(0, 0.25f, -0.25f);
    CTriangle* lower = editor.Triangles().triangles[0];
    CTriangle* upper = editor.Triangles().triangles[1];
    EXPECT_TRUE(lower->selected);
    EXPECT_FALSE(upper->selected);
    EXPECT_EQ(SelectedVertices(), 3);
    ClickAt(MK_SHIFT, -0.25f, 0.25f);
    EXPECT_TRUE(lower->selected);
    EXPECT_TRUE(upper->selected);
    // The two triangles share two corners, so their union has 3 + 3 - 2 = 4 vertices.
    EXPECT_EQ(SelectedVertices(), 4);
    // Shift with a right click deselects.
    ClickAt(MK_SHIFT, 0.25f, -0.25f, true);
    EXPECT_FALSE(lower->selected);
    EXPECT_TRUE(upper->selected);
}

TEST_F(UVModelViewTest, BackFacingTrianglesAreNotHit) {
    OpenOn(AddSquare(doc, "Quad"));
    editor.selectMode = UV_SELECT_TRIANGLE;
    // kBehind negates camera x and z, so the click at camera x -0.25 lands on model point (0.25,
    // -0.25) in the lower triangle, which now faces away from the camera.
    view.SetMatrices(kBehind, kOrtho, kViewport);
    ClickAt(0, -0.25f, -0.25f);
    for (const CTriangle* t : editor.Triangles().triangles) EXPECT_FALSE(t->selected);
}

TEST_F(UVModelViewTest, VertexModeSelectsEveryVertexNearTheLineOfSightFrontAndBack) {
    OpenOn(AddCube(doc, "Cube"));  // copies at +-0.5
    editor.selectMode = UV_SELECT_VERTEX;
    // The cube's corners at (-0.5, -0.5) with z = +0.5 and z = -0.5 lie on the same line of sight,
    // so both are picked.
    ClickAt(0, -0.45f, -0.45f);
    EXPECT_EQ(SelectedVertices(), 2);
    for (const CVertex* v : editor.Vertices())
        if (v->selected) {
            EXPECT_TRUE(v->x == -0.5f && v->y == -0.5f);
        }
}

TEST_F(UVModelViewTest, EdgeModeNearAnEdgeMiddleSelectsItsEndsAndATriangleCentreNothing) {
    OpenOn(AddSquare(doc, "Quad"));
    editor.selectMode = UV_SELECT_EDGE;
    // y = -0.49 is 0.01 from the edge at y = -0.5, at its midpoint x = 0.
    ClickAt(0, 0.0f, -0.49f);  // near the middle of the bottom edge (v0-v1)
    EXPECT_EQ(SelectedVertices(), 2);
    for (const CVertex* v : editor.Vertices())
        if (v->selected) {
            EXPECT_EQ(v->y, -0.5f);
        }
    // A click that hits no edge still clears the selection, and that clearing costs exactly one
    // undo step.
    const int steps = editor.undoStates.GetSize();
    ClickAt(0, 0.2f, -0.2f);  // inside the lower triangle, far from its edges
    EXPECT_EQ(SelectedVertices(), 0);
    EXPECT_EQ(editor.undoStates.GetSize(), steps + 1);
}

TEST_F(UVModelViewTest, RightClickWithoutShiftChangesNothingAndRecordsNothing) {
    OpenOn(AddSquare(doc, "Quad"));
    editor.selectMode = UV_SELECT_TRIANGLE;
    ClickAt(0, 0.25f, -0.25f);
    const int steps = editor.undoStates.GetSize();
    ClickAt(0, 0.25f, -0.25f, true);
    EXPECT_TRUE(editor.Triangles().triangles[0]->selected);
    EXPECT_EQ(editor.undoStates.GetSize(), steps);
}

TEST_F(UVModelViewTest, ADragOrbitsWithinNinetyDegreesAndNeverPicks) {
    OpenOn(AddSquare(doc, "Quad"));
    editor.selectMode = UV_SELECT_TRIANGLE;
    g_settings.SetInt(HIDE_CURSOR, 0);
    const int steps = editor.undoStates.GetSize();
    // The drag starts on the lower triangle, yet no triangle may end up selected once the button
    // is released.
    view.OnLButtonDown(MK_LBUTTON, PixelX(0.25f), PixelY(-0.25f));
    view.OnMouseMove(MK_LBUTTON, PixelX(0.25f) + 10, PixelY(-0.25f) + 400);
    // Moving 400 pixels down pushes pitch past its limit, so it is clamped at 90.
    EXPECT_EQ(view.pitch, 90.0f);
    EXPECT_EQ(view.yaw, -40.0f);
    // Moving up to 800 pixels above the start clamps pitch at -90 instead.
    view.OnMouseMove(MK_LBUTTON, PixelX(0.25f) + 10, PixelY(-0.25f) - 800);
    EXPECT_EQ(view.pitch, -90.0f);
    view.OnLButtonUp(0, PixelX(0.25f) + 10, PixelY(-0.25f) - 800);
    for (const CTriangle* t : editor.Triangles().triangles) EXPECT_FALSE(t->selected);
    EXPECT_EQ(editor.undoStates.GetSize(), steps);
}

TEST_F(UVModelViewTest, APickAfterAKeyboardCommandUsesTheViewsOwnMatrices) {
    OpenOn(AddSquare(doc, "Quad"));
    editor.selectMode = UV_SELECT_TRIANGLE;
    // Ctrl+W redraws the model view and then the map; the map's matrices
    // are current afterwards, but the view keeps its own.
    editor.Weld();
    // This pick must still hit triangles[0] through the view's stored matrices, not the map's.
    ClickAt(0, 0.25f, -0.25f);
    EXPECT_TRUE(editor.Triangles().triangles[0]->selected);
    EXPECT_FALSE(editor.Triangles().triangles[1]->selected);
}

TEST_F(UVModelViewTest, ElementModeSelectsTheWholeElement) {
    OpenOn(AddSquare(doc, "Quad"));  // all coordinates 0: one element
    editor.selectMode = UV_SELECT_ELEMENT;
    // Hitting one triangle of the element selects both triangles.
    ClickAt(0, 0.25f, -0.25f);
    for (const CTriangle* t : editor.Triangles().triangles) EXPECT_TRUE(t->selected);
}
