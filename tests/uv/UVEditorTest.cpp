// The UV editor's working copy, elements, undo list and commands, driven
// headless on small documents.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../document/DocFixtures.h"
#include "model/Polygon.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "uv/UVEditor.h"
#include "uv/UVEditorCommand.h"

using namespace doctest;

namespace {

// Tests of an editor that works on a copy of the document's selected triangles, with its own
// vertices, triangles and elements (groups of triangles that agree on their texture coordinates),
// and its own undo list. The small helpers here set coordinates, select groups and read results
// back. OpenEditor keeps an editor alive for the rest of a test, while RunUVEditor runs a callback
// on an editor and then closes it. Closing after an edit adds one document history step named
// "Edit UVs", and closing without an edit adds none. The last two tests call the zoom and layout
// helpers directly, with no document.
void SetUVs(CTriangle* t, float u0, float v0, float u1, float v1, float u2, float v2) {
    t->texCoords[0] = CTexCoord(u0, v0);
    t->texCoords[1] = CTexCoord(u1, v1);
    t->texCoords[2] = CTexCoord(u2, v2);
}

// The square's two triangles mapped onto the unit square, one element.
void MapSquare(CGroup* square, float ou = 0.0f, float ov = 0.0f) {
    // The first triangle gets (0,0),(1,0),(1,1) and the second (0,0),(1,1),(0,1), each moved by
    // (ou, ov). The diagonal's ends therefore carry equal coordinates in both triangles. With ou =
    // 3, the second triangle gets (3,0),(4,1),(3,1).
    SetUVs(square->triangles[0], ou, ov, ou + 1, ov, ou + 1, ov + 1);
    SetUVs(square->triangles[1], ou, ov, ou + 1, ov + 1, ou, ov + 1);
}

// RebuildSelection is called after the triangles are marked, so the editor's Open finds them.
// Tests call this once per group and expect two or three groups selected, so earlier selections
// stay.
void SelectGroup(CZelkDoc& doc, CGroup* group) {
    group->SelectAll(true);
    doc.RebuildSelection();
}

// Reads the history entry at the current index; tests compare it with the editor's "Edit UVs"
// label.
std::string LastLabel(const CZelkDoc& doc) { return doc.history[doc.historyIndex]->name; }

// Reads the coordinate from the vertex's first triangle, so the vertex must belong to at least one
// triangle. Another test shows a copy's triangles all agree on it.
const CTexCoord& UVOf(const CVertex* v) { return *v->triangles[0]->GetTexCoord(v); }

// Sets the mark directly; nothing is rebuilt afterwards.
void SelectVertex(CVertex* v) { v->selected = true; }

}  // namespace

// Adds an editor that can outlive one call, for tests that check its internals after commands.
class UVEditorTest : public DocTest {
protected:
    // Opens an editor on the document's selection.
    CUVEditor& OpenEditor() {
        // Each call replaces the previous editor, so the loop in the undo-cap test gets a fresh
        // copy and a fresh undo list each time.
        editor = std::make_unique<CUVEditor>();
        editor->Open(doc);
        return *editor;
    }
    std::unique_ptr<CUVEditor> editor;
};

// --- opening and closing ------------------------------------------------------------

TEST_F(UVEditorTest, SelectionOnlyInHiddenGroupsIsRefusedWithAMessage) {
    CGroup* square = AddSquare(doc, "Square");
    SelectGroup(doc, square);
    square->visible = false;
    // The step count is taken before the refusal, to show that the refused run records nothing.
    const int steps = doc.history.GetSize();
    bool ran = false;
    RunUVEditor(doc, [&ran](CUVEditor&) { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Select triangles to edit.");
    EXPECT_EQ(host->messages[0].caption, "UV Editor");
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::Information);
    EXPECT_EQ(doc.history.GetSize(), steps);
}

TEST_F(UVEditorTest, SharedVertexIsCopiedOnceAndTheUnselectedTriangleKeepsItsCoordinate) {
    CGroup* square = AddSquare(doc, "Square");
    MapSquare(square);
    square->triangles[0]->SetSelected(true, true);
    doc.RebuildSelection();
    // This corner is shared with the selected triangle. Its value in the unselected triangle must
    // survive the write-back.
    const CTexCoord before = square->triangles[1]->texCoords[0];
    RunUVEditor(doc, [](CUVEditor& e) {
        // Only one triangle is selected, so the copy holds its three corners and no more.
        EXPECT_EQ(e.Vertices().GetSize(), 3);
        EXPECT_EQ(e.Triangles().triangles.GetSize(), 1);
        e.SelectAll();
        e.MirrorHorizontal();
    });
    EXPECT_EQ(square->triangles[1]->texCoords[0], before);
    EXPECT_FLOAT_EQ(square->triangles[0]->texCoords[0].u, 1.0f);  // mirrored about u 0.5
    EXPECT_EQ(LastLabel(doc), "Edit UVs");
}

TEST_F(UVEditorTest, TwoTrianglesOnOneEdgeWithDifferentCoordinatesAreTwoElements) {
    CGroup* square = AddSquare(doc, "Square");
    MapSquare(square);
    SetUVs(square->triangles[1], 5, 5, 6, 6, 5, 6);  // same edge 0-2, other place
    SelectGroup(doc, square);
    CUVEditor& e = OpenEditor();
    // The second triangle's coordinates disagree along the shared edge, so the triangles can't
    // join one element.
    EXPECT_EQ(e.elements.GetSize(), 2);
    // The shared vertices are split between the elements: 6 copies.
    EXPECT_EQ(e.Vertices().GetSize(), 6);
    // Each copy has exactly one coordinate, whichever triangle is asked.
    for (const CVertex* v : e.Vertices())
        for (const CTriangle* t : v->triangles) EXPECT_EQ(*t->GetTexCoord(v), UVOf(v));
    // The copy is centred on the selection and starts unselected.
    EXPECT_EQ(e.centre, CVector3(0.5f, 0.5f, 0.0f));
    for (const CVertex* v : e.Vertices()) EXPECT_FALSE(v->selected);
    // The single state is the copy as it was opened.
    EXPECT_EQ(e.undoStates.GetSize(), 1);
}

TEST_F(UVEditorTest, CopiesGoBackInOrderPastAHiddenGroupAndWeldsStayInTheEditor) {
    CGroup* first = AddSquare(doc, "First");
    CGroup* hidden = AddSquare(doc, "Hidden", 2, 0);
    CGroup* last = AddSquare(doc, "Last", 4, 0);
    MapSquare(first, 0, 0);
    SetUVs(first->triangles[1], 5, 5, 6, 6, 5, 6);  // a seam: the copy splits two vertices
    MapSquare(hidden, 10, 10);
    MapSquare(last, 20, 20);
    for (CGroup* g : {first, hidden, last}) g->SelectAll(true);
    hidden->visible = false;
    doc.RebuildSelection();
    const int vertexCount = doc.workingState->vertices.GetSize();
    RunUVEditor(doc, [](CUVEditor& e) {
        ASSERT_EQ(e.Triangles().triangles.GetSize(), 4);
        // The seam splits the first square into 6 copies, the last square gives 4, and the hidden
        // square gives none: 10 in all.
        EXPECT_EQ(e.Vertices().GetSize(), 10);
        // Offset every copy by its order, so each document triangle shows which copy it got.
        for (int k = 0; k < 4; ++k)
            for (CTexCoord& c : e.Triangles().triangles[k]->texCoords) c = CTexCoord(100.0f + k, 0);
        e.SelectAll();
        e.Weld();
        // Welding joins the two split pairs again, so 10 becomes 8.
        EXPECT_EQ(e.Vertices().GetSize(), 8);
    });
    // Copy k writes back to the k-th visible document triangle in order: First gets 100 and 101,
    // Last gets 102 and 103.
    EXPECT_EQ(first->triangles[0]->texCoords[1].u, 100.0f);
    EXPECT_EQ(first->triangles[1]->texCoords[2].u, 101.0f);
    EXPECT_EQ(first->triangles[1]->texCoords[1].u, 100.0f);  // welded to the first triangle's vertex
    EXPECT_EQ(last->triangles[0]->texCoords[1].u, 102.0f);
    EXPECT_EQ(last->triangles[1]->texCoords[2].u, 103.0f);
    // The hidden square keeps its own mapping at offset 10.
    EXPECT_EQ(hidden->triangles[0]->texCoords[0].u, 10.0f);
    // The editor's weld changes only coordinates in the document, never its vertex count.
    EXPECT_EQ(doc.workingState->vertices.GetSize(), vertexCount);
    EXPECT_EQ(first->triangles[0]->vertices[0], first->triangles[1]->vertices[0]);
}

TEST_F(UVEditorTest, ClosingWithoutAnEditOrAfterSelectAllAndGrowRecordsNothing) {
    CGroup* square = AddSquare(doc, "Square");
    MapSquare(square);
    SelectGroup(doc, square);
    const int steps = doc.history.GetSize();
    RunUVEditor(doc, nullptr);
    RunUVEditor(doc, [](CUVEditor& e) {
        e.SelectAll();
        e.GrowSelection();
        // Selection changes add undo states (opening state plus two), yet they leave nothing to
        // record on close.
        EXPECT_EQ(e.undoStates.GetSize(), 3);
    });
    EXPECT_EQ(doc.history.GetSize(), steps);
    RunUVEditor(doc, [](CUVEditor& e) { e.MirrorVertical(); });  // nothing selected: still a step
    EXPECT_EQ(doc.history.GetSize(), steps + 1);
    EXPECT_EQ(LastLabel(doc), "Edit UVs");
}

// --- undo list ----------------------------------------------------------------------------

TEST_F(UVEditorTest, UndoListIsCappedAtTheSettingPlusOne) {
    CGroup* square = AddSquare(doc, "Square");
    MapSquare(square);
    SelectGroup(doc, square);
    struct SCase { int levels, edits, states, index; };
    // Each case is levels, edits, expected states, expected index. For example, 2 levels and 5
    // edits keep 3 states with the index at 2: the list holds at most levels + 1 states, and older
    // ones drop off.
    for (SCase c : {SCase{50, 50, 51, 50}, SCase{50, 60, 51, 50}, SCase{2, 5, 3, 2}}) {
        g_settings.SetInt(MAX_UNDO_LEVELS_UV, c.levels);
        CUVEditor& e = OpenEditor();
        for (int i = 0; i < c.edits; ++i) e.MirrorHorizontal();
        EXPECT_EQ(e.undoStates.GetSize(), c.states) << c.levels << " levels, " << c.edits << " edits";
        EXPECT_EQ(e.undoIndex, c.index);
        EXPECT_TRUE(e.modified);
    }
}

TEST_F(UVEditorTest, UndoAndRedoRestoreTheCopyWithItsVertices) {
    CGroup* square = AddSquare(doc, "Square");
    MapSquare(square);
    SelectGroup(doc, square);
    CUVEditor& e = OpenEditor();
    // Only the opening state exists, so there is nothing to undo.
    EXPECT_FALSE(e.CanUndo());
    e.SelectAll();
    // With all selected, the two diagonal vertices split, so 4 vertices become 6 and one element
    // becomes two.
    e.Unweld();
    EXPECT_EQ(e.Vertices().GetSize(), 6);
    e.Undo();
    EXPECT_EQ(e.Vertices().GetSize(), 4);
    EXPECT_EQ(e.elements.GetSize(), 1);
    EXPECT_TRUE(e.CanRedo());
    e.Redo();
    EXPECT_EQ(e.Vertices().GetSize(), 6);
    EXPECT_EQ(e.elements.GetSize(), 2);
    e.Redo();  // at the end: nothing
    // The states are open, SelectAll and Unweld, so the last index is 2.
    EXPECT_EQ(e.undoIndex, 2);
    e.Undo();
    e.Undo();
    e.Undo();  // at the start: nothing
    EXPECT_EQ(e.undoIndex, 0);
    // A new step drops the redo states.
    e.MirrorHorizontal();
    // Mirroring from index 0 drops the two later states and adds one, leaving 2.
    EXPECT_EQ(e.undoStates.GetSize(), 2);
}

// --- commands ---------------------------------------------------------------------------------

TEST_F(UVEditorTest, MirrorHorizontalReflectsAboutTheMiddleOfTheSelectedRange) {
    CGroup* square = AddSquare(doc, "Square");
    SetUVs(square->triangles[0], 0.2f, 0.1f, 0.6f, 0.1f, 0.6f, 0.3f);
    SetUVs(square->triangles[1], 0.2f, 0.1f, 0.6f, 0.3f, 0.25f, 0.3f);
    SelectGroup(doc, square);
    CUVEditor& e = OpenEditor();
    e.SelectAll();
    e.MirrorHorizontal();
    const CTexCoord& moved = e.Triangles().triangles[1]->texCoords[2];
    // The selected u range is 0.2 to 0.6, with its middle at 0.4, so 0.25 goes to 0.8 - 0.25 =
    // 0.55.
    EXPECT_NEAR(moved.u, 0.55f, 1e-6);
    EXPECT_FLOAT_EQ(moved.v, 0.3f);
    e.MirrorVertical();
    // The v range is 0.1 to 0.3, so 0.3 mirrors to 0.1.
    EXPECT_NEAR(e.Triangles().triangles[1]->texCoords[2].v, 0.1f, 1e-6);
}

TEST_F(UVEditorTest, WeldKeepsTheEarlierVertexCoordinateAndUnweldThenWeldRestoresOnePerPosition) {
    CGroup* square = AddSquare(doc, "Square");
    MapSquare(square);
    SetUVs(square->triangles[1], 5, 5, 6, 6, 5, 6);
    SelectGroup(doc, square);
    CUVEditor& e = OpenEditor();
    e.SelectAll();
    const CVertex* earlier = nullptr;
    // Takes the first copy listed at that corner. Its coordinate is the one the weld is expected
    // to keep.
    for (const CVertex* v : e.Vertices())
        if (v->x == -0.5f && v->y == -0.5f) {
            earlier = v;
            break;
        }
    ASSERT_NE(earlier, nullptr);
    const CTexCoord kept = UVOf(earlier);
    e.Weld();
    EXPECT_EQ(e.Vertices().GetSize(), 4);
    EXPECT_EQ(UVOf(e.Vertices().FindByPosition(-0.5f, -0.5f, 0.0f)), kept);
    // Weld joins across elements; the shared marks show the selection's partners.
    for (const CVertex* v : e.Vertices()) EXPECT_EQ(v->tag, 1);

    e.Unweld();
    EXPECT_EQ(e.Vertices().GetSize(), 6);
    // Every copy is marked directly before the second weld.
    for (CVertex* v : e.Vertices()) SelectVertex(v);
    e.Weld();
    EXPECT_EQ(e.Vertices().GetSize(), 4);
}

TEST_F(UVEditorTest, RegroupMakesOneElementOfFullySelectedTriangles) {
    // Two squares side by side mapped apart: two elements of two triangles.
    CGroup* left = AddSquare(doc, "Left");
    CGroup* right = AddSquare(doc, "Right", 1, 0);
    MapSquare(left, 0, 0);
    MapSquare(right, 3, 0);
    SelectGroup(doc, left);
    SelectGroup(doc, right);
    CUVEditor& e = OpenEditor();
    ASSERT_EQ(e.elements.GetSize(), 2);

    const int steps = e.undoStates.GetSize();
    e.Regroup();  // nothing fully selected: nothing at all
    // The unchanged count shows that no undo state was pushed for a regroup that did nothing.
    EXPECT_EQ(e.undoStates.GetSize(), steps);
    EXPECT_FALSE(e.modified);

    // One triangle of each element.
    e.Triangles().triangles[0]->SetSelected(true, true);
    e.Triangles().triangles[2]->SetSelected(true, true);
    e.Regroup();
    ASSERT_EQ(e.elements.GetSize(), 3);
    // The new element is added at the end. The old elements keep their unselected triangle each.
    EXPECT_EQ(e.elements[2]->triangles.GetSize(), 2);
    EXPECT_EQ(e.elements[0]->triangles.GetSize(), 1);
    EXPECT_EQ(e.elements[1]->triangles.GetSize(), 1);
    EXPECT_TRUE(e.modified);

    // Regrouping whole elements empties them: they go.
    e.SelectAll();
    e.Regroup();
    // Both old elements are emptied by the regroup and removed, leaving one element of 4
    // triangles.
    EXPECT_EQ(e.elements.GetSize(), 1);
    EXPECT_EQ(e.elements[0]->triangles.GetSize(), 4);
}

TEST_F(UVEditorTest, AutoScaleMatchesTheFirstElementAndSkipsZeroEdges) {
    CGroup* a = AddSquare(doc, "A");
    CGroup* b = AddSquare(doc, "B", 2, 0);
    CGroup* c = AddSquare(doc, "C", 4, 0);
    MapSquare(a, 0, 0);
    // B measures 0.5 in UV for the same model edge where A measures 1, so AutoScale doubles B.
    SetUVs(b->triangles[0], 5, 5, 5.5f, 5, 5.5f, 5.5f);  // half the first's scale
    SetUVs(b->triangles[1], 5, 5, 5.5f, 5.5f, 5, 5.5f);
    MapSquare(c, 9, 9);
    for (CGroup* g : {a, b, c}) SelectGroup(doc, g);
    // C's first edge has no length in the model: it tells nothing of its scale.
    c->triangles[0]->vertices[1]->x = c->triangles[0]->vertices[0]->x;
    c->triangles[0]->vertices[1]->y = c->triangles[0]->vertices[0]->y;
    CUVEditor& e = OpenEditor();
    ASSERT_EQ(e.elements.GetSize(), 3);
    std::vector<CTexCoord> firstBefore;
    for (const CTriangle* t : e.elements[0]->triangles)
        for (const CTexCoord& tc : t->texCoords) firstBefore.push_back(tc);
    const CTexCoord cBefore = e.elements[2]->triangles[0]->texCoords[2];
    e.AutoScale();
    size_t i = 0;
    for (const CTriangle* t : e.elements[0]->triangles)
        for (const CTexCoord& tc : t->texCoords) EXPECT_EQ(tc, firstBefore[i++]);
    const CTriangle* bFirst = e.elements[1]->triangles[0];
    EXPECT_NEAR(std::hypot(bFirst->texCoords[0].u - bFirst->texCoords[1].u, bFirst->texCoords[0].v - bFirst->texCoords[1].v),
                1.0, 1e-5);
    // C can't be scaled from a zero edge, so it keeps its coordinate and stays finite.
    EXPECT_EQ(e.elements[2]->triangles[0]->texCoords[2], cBefore);
    EXPECT_TRUE(std::isfinite(e.elements[2]->triangles[0]->texCoords[2].u));
    EXPECT_TRUE(e.modified);
}

TEST_F(UVEditorTest, AutoScaleWithAZeroFirstEdgeRecordsNothing) {
    CGroup* square = AddSquare(doc, "Square");
    // The first element's first edge is zero in UV, so there is no scale to match. No state is
    // pushed and the editor stays unmodified.
    SetUVs(square->triangles[0], 0, 0, 0, 0, 1, 1);
    SetUVs(square->triangles[1], 0, 0, 1, 1, 0, 1);
    SelectGroup(doc, square);
    CUVEditor& e = OpenEditor();
    e.AutoScale();
    EXPECT_EQ(e.undoStates.GetSize(), 1);
    EXPECT_FALSE(e.modified);
}

TEST_F(UVEditorTest, GrowSelectionAddsOneRingAndTheFilterChangeEmptiesTheSelection) {
    // A strip of three squares, one element.
    CGroup* strip = doc.GetGroup(doc.CreateGroup("Strip"));
    strip->material = doc.GetMaterial(0);
    std::vector<CVertex*> v;
    // Vertex 2i is at the bottom and 2i+1 at the top of column i.
    for (int i = 0; i <= 3; ++i) {
        v.push_back(AddVertexAt(doc, static_cast<float>(i), 0, 0));
        v.push_back(AddVertexAt(doc, static_cast<float>(i), 1, 0));
    }
    for (int i = 0; i < 3; ++i) {
        CTriangle* t0 = AddTriangle(strip, v[2 * i], v[2 * i + 2], v[2 * i + 3]);
        CTriangle* t1 = AddTriangle(strip, v[2 * i], v[2 * i + 3], v[2 * i + 1]);
        SetUVs(t0, i, 0, i + 1.0f, 0, i + 1.0f, 1);
        SetUVs(t1, i, 0, i + 1.0f, 1, i, 1);
    }
    doc.CalculateNormals();
    SelectGroup(doc, strip);
    CUVEditor& e = OpenEditor();
    e.Triangles().triangles[0]->SetSelected(true, true);
    e.GrowSelection();
    int selected = 0;
    for (const CTriangle* t : e.Triangles().triangles) selected += t->selected ? 1 : 0;
    // Square 1's first triangle (v2, v4, v5) shares only corner v2 with triangle 0, so a count of
    // 4 means the ring grows through shared corners, not just shared edges.
    EXPECT_EQ(selected, 4);  // the first square and the second square's triangles touching it
    EXPECT_FALSE(e.modified);
    e.SetFilterIndex(0);
    // Changing the filter clears the selection the grow made.
    for (const CTriangle* t : e.Triangles().triangles) EXPECT_FALSE(t->selected);
    EXPECT_EQ(e.undoStates.GetSize(), 2);
}

TEST_F(UVEditorTest, FilterAndComboFollowTheUsedMaterials) {
    CMaterial* second = new CMaterial();
    second->SetName("Bricks");
    doc.materials.Add(second);
    CMaterial* third = new CMaterial();
    third->SetName("Unused");
    doc.materials.Add(third);
    CGroup* a = AddSquare(doc, "A");
    CGroup* b = AddSquare(doc, "B", 2, 0);
    b->material = second;
    MapSquare(a);
    MapSquare(b, 2, 0);
    SelectGroup(doc, a);
    SelectGroup(doc, b);
    CUVEditor& e = OpenEditor();
    // "Unused" is on no selected group, so the combo lists only the two materials in use.
    ASSERT_EQ(e.comboEntries.size(), 2u);
    EXPECT_EQ(e.comboEntries[1], "Bricks");
    EXPECT_EQ(e.UsedMaterial(1), 1);
    EXPECT_EQ(e.materialTextures[2], 0);
    // With filter entry 0, SelectAll reaches only triangles of A's material, so B's triangle 2
    // stays unselected.
    e.SelectAll();  // entry 0: only the default material's element
    EXPECT_TRUE(e.Triangles().triangles[0]->selected);
    EXPECT_FALSE(e.Triangles().triangles[2]->selected);
    e.SetFilterIndex(1);
    e.SelectAll();
    EXPECT_FALSE(e.Triangles().triangles[0]->selected);
    EXPECT_TRUE(e.Triangles().triangles[2]->selected);
}

TEST_F(UVEditorTest, OptionsComeFromAndGoBackToTheProfile) {
    host->profile.WriteInt("Settings", "UV_SNAP_TO_GRID", 1);
    {
        CUVEditor e;
        // The editor reads its options from the profile when it is built. Values not written there
        // take the defaults checked next.
        EXPECT_EQ(e.options[UV_SNAP_TO_GRID], 1);
        EXPECT_EQ(e.options[UV_WIREFRAME_OVERLAY], 1);
        EXPECT_EQ(e.options[UV_TILE_TEXTURE], 0);
        e.ToggleOption(UV_TILE_TEXTURE);
    }
    // The editor is destroyed at the closing brace, and that is when the toggled option is written
    // back. The filter option is written too, with its default of 1.
    EXPECT_EQ(host->profile.GetInt("Settings", "UV_TILE_TEXTURE", 0), 1);
    EXPECT_EQ(host->profile.GetInt("Settings", "UV_FILTERTEXTURE", 0), 1);
}

// --- wheel and layout ---------------------------------------------------------------------------

TEST(UVEditorWheel, OneNotchZoomsInAndTheZoomStaysAtLeast100) {
    float z = -10.0f, zoom = 800.0f;
    ApplyUVWheel(120.0f, z, zoom);
    // One notch of 120 takes zoom from 800 to 896, a factor of 1.12, and moves z from -10 to
    // -8.56.
    EXPECT_NEAR(zoom, 896.0f, 1e-3);
    EXPECT_NEAR(z, -8.56f, 1e-5);
    zoom = 105.0f;
    ApplyUVWheel(-120.0f, z, zoom);
    // Zooming out from 105 stops at the floor of 100, and the twenty notches after that leave it
    // there.
    EXPECT_EQ(zoom, 100.0f);
    for (int i = 0; i < 20; ++i) ApplyUVWheel(-120.0f, z, zoom);
    EXPECT_EQ(zoom, 100.0f);
}

TEST(UVEditorLayout, SplitAndMaximizedRectangles) {
    SUVRect map, model;
    LayoutUVAreas(1000, 700, 0, map, model);
    // Mode 0 splits a 1000 by 700 area into two panes 497 wide, at x 2 and x 502, each starting at
    // y 30 and 660 high.
    EXPECT_EQ(map.x, 2); EXPECT_EQ(map.y, 30); EXPECT_EQ(map.width, 497); EXPECT_EQ(map.height, 660);
    EXPECT_EQ(model.x, 502); EXPECT_EQ(model.y, 30); EXPECT_EQ(model.width, 497); EXPECT_EQ(model.height, 660);
    LayoutUVAreas(1000, 700, 2, map, model);
    // Modes 2 and 1 give one pane 997 wide and zero the other.
    EXPECT_EQ(model.x, 2); EXPECT_EQ(model.width, 997); EXPECT_EQ(model.height, 660);
    EXPECT_EQ(map.width, 0); EXPECT_EQ(map.x, 0); EXPECT_EQ(map.height, 0);
    LayoutUVAreas(1000, 700, 1, map, model);
    EXPECT_EQ(map.width, 997);
    EXPECT_EQ(model.width, 0);
}
