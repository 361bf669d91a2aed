// The document's command table: each command number the menus, keys and
// toolbar send reaches its handler, which records its own undo label (or
// none). Numbers are written out here rather than taken from CommandIds.h,
// so a wrong number there or a mis-routed entry shows up.
#include "DocFixtures.h"

using namespace doctest;

namespace {

enum class ESelection {
    Face,    // the two triangles of the cube's -z face with their corners
    Edge,    // the two corner vertices of one edge, no triangle
    Whole,   // everything
};

struct SCommandCase {
    int id;
    ESelection selection;
    const char* label;  // null: the command records no step
};

const SCommandCase kCommands[] = {
    // selection
    {165, ESelection::Face, "Select All"},
    {166, ESelection::Face, "Invert Selection"},
    {32957, ESelection::Face, "Invert Local Selection"},
    {167, ESelection::Face, "Select None"},
    // clipboard and duplicate
    {57634, ESelection::Face, nullptr},
    {57635, ESelection::Face, nullptr},
    {32955, ESelection::Face, "Duplicate"},
    // visibility and display switches
    {33029, ESelection::Face, "Hide Selection"},
    {32847, ESelection::Face, "Hide All"},
    {33351, ESelection::Face, "Swap Hidden"},
    {32848, ESelection::Face, "Unhide All"},
    {33350, ESelection::Face, nullptr},
    {33430, ESelection::Face, nullptr},
    // groups
    {156, ESelection::Face, "Delete Selection"},
    {32867, ESelection::Face, "Regroup"},
    {32868, ESelection::Face, "Isolate"},
    {33369, ESelection::Face, "Rename selected to _occupied"},
    {33370, ESelection::Face, "Rename selected to _empty"},
    // weld, unweld and snap
    {32852, ESelection::Face, "Weld Vertices"},
    {32858, ESelection::Face, "Unweld Vertices"},
    {32947, ESelection::Face, "Snap Together"},
    // triangle and edge edits
    {32850, ESelection::Face, "Subdivide 3"},
    {32849, ESelection::Face, "Turn Edge"},
    {33346, ESelection::Edge, "Break Edge"},
    {32824, ESelection::Face, "Reverse Vertex Order"},
    {32831, ESelection::Face, "Flattern X"},
    {32832, ESelection::Face, "Flattern Y"},
    {32833, ESelection::Face, "Flattern Z"},
    // cap holes, convex hull, extrude edges
    {33016, ESelection::Face, "Cap Holes"},
    {33341, ESelection::Whole, "Create Convex Hull"},
    {33333, ESelection::Face, "Extrude Edges"},
    // smoothing groups
    {32818, ESelection::Face, "New Smoothing Group"},
    {32823, ESelection::Face, "Remove Smoothing"},
};

}  // namespace

TEST_F(DocTest, EveryCommandNumberRunsItsHandlerAndRecordsItsLabel) {
    for (const SCommandCase& c : kCommands) {
        SCOPED_TRACE("command " + std::to_string(c.id));
        ASSERT_TRUE(doc.OnNewDocument());
        CGroup* box = AddCube(doc, "Box");
        doc.SaveState("Create");
        switch (c.selection) {
            case ESelection::Face:
                box->GetTriangle(0)->SetSelected(true, true);
                box->GetTriangle(1)->SetSelected(true, true);
                break;
            case ESelection::Edge:
                doc.workingState->vertices.GetAt(0)->selected = true;
                doc.workingState->vertices.GetAt(1)->selected = true;
                break;
            case ESelection::Whole:
                doc.SelectAll();
                break;
        }
        doc.RebuildSelection();
        const int entries = doc.history.GetSize();
        const int index = doc.historyIndex;

        SCommandUI ui;
        ASSERT_TRUE(doc.OnUpdateCommand(c.id, ui));
        EXPECT_TRUE(ui.enabled);
        ASSERT_TRUE(doc.OnCommand(c.id));

        if (c.label == nullptr) {
            EXPECT_EQ(doc.history.GetSize(), entries);
            EXPECT_EQ(doc.historyIndex, index);
        } else {
            ASSERT_EQ(doc.historyIndex, index + 1);
            EXPECT_EQ(doc.history.GetAt(doc.historyIndex)->name, c.label);
        }
    }
}

TEST_F(DocTest, UndoAndRedoNumbersStepThroughTheHistory) {
    AddCube(doc, "Box");
    doc.SaveState("Create");
    ASSERT_TRUE(doc.OnCommand(57643));
    EXPECT_EQ(doc.historyIndex, 0);
    ASSERT_TRUE(doc.OnCommand(57644));
    EXPECT_EQ(doc.historyIndex, 1);
    SCommandUI undo, redo;
    ASSERT_TRUE(doc.OnUpdateCommand(57643, undo));
    ASSERT_TRUE(doc.OnUpdateCommand(57644, redo));
    EXPECT_EQ(undo.text, "Undo \"Create\"\tCtrl+Z");
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(redo.text, "Redo\tCtrl+Y");
    EXPECT_FALSE(redo.enabled);
}
