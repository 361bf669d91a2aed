// Copy, Paste and Duplicate, and Paste's checks of a clipboard block that
// any program could have put there.
#include <bit>
#include <cstring>
#include <set>

#include "DocFixtures.h"
#include "resources/CommandIds.h"

using namespace doctest;

namespace {

// Little-endian fields, written independently of the document's writer.
struct SBytes {
    std::vector<uint8_t> bytes;
    // Appends value as four bytes, low byte first. Shifting the unsigned copy keeps negative
    // values well defined, so -1 becomes FF FF FF FF and 258 becomes 02 01 00 00.
    SBytes& I(int32_t value) {
        auto bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        return *this;
    }
    // Writes the float's bit pattern through I, so 1.0f (bits 0x3F800000) goes out as 00 00 80 3F.
    SBytes& F(float value) { return I(std::bit_cast<int32_t>(value)); }
};

class ClipboardTest : public DocTest {
protected:
    // The name of the history entry at historyIndex, which is the step the last recording command
    // added.
    const std::string& LastLabel() const { return doc.history.GetAt(doc.historyIndex)->name; }

    // A square whose texture coordinates and corner normals are all distinct.
    CGroup* MarkedSquare(const std::string& name) {
        CGroup* square = AddSquare(doc, name, 2, 3);
        // Each of the six corners gets the next value (0.25, 1.25, up to 5.25), so every u, v and
        // normal differs, and a copy that swapped, dropped or reordered corners would show.
        float value = 0.25f;
        for (CTriangle* t : square->triangles)
            for (int c = 0; c < 3; ++c) {
                t->texCoords[c] = CTexCoord(value, value + 0.5f);
                t->cornerNormals[c] = CVector3(value, -value, 1.0f);
                value += 1.0f;
            }
        return square;
    }

    // The document's state that a refused paste must leave alone.
    struct SSnapshot {
        // The three counts plus the undo position; a changed historyIndex would mean a step was
        // recorded.
        int groups, smoothingGroups, vertices, historyIndex;
        std::vector<CVertex*> selected;
        // The defaulted comparison checks every member, including the selected list and its order.
        bool operator==(const SSnapshot&) const = default;
    };
    SSnapshot Snap() const {
        return {doc.workingState->groups.GetSize(), doc.workingState->smoothingGroups.GetSize(),
                doc.workingState->vertices.GetSize(), doc.historyIndex, SelectedList(doc)};
    }
};

// The expected block is the block count, the vertex count n, and n records of 16 bytes (x, y, z
// and bone index). Then come the triangle count m and m records of 72 bytes (three vertex indices,
// nine normal floats and six texture floats).
TEST_F(ClipboardTest, CopyWritesTheSelectionByteForByte) {
    CGroup* square = MarkedSquare("S");
    square->SelectAll(true);
    doc.RebuildSelection();
    // A bone index other than the default shows that the fourth vertex field is copied, not filled
    // in.
    doc.workingState->vertices.GetAt(1)->boneIndex = 3;
    const int before = doc.historyIndex;

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_COPY));

    SBytes expected;
    expected.I(1).I(4);
    // All four vertices are selected, so the block lists them in document order, and
    // GetVertexIndex gives the same numbers the block uses.
    for (CVertex* v : doc.workingState->vertices) expected.F(v->x).F(v->y).F(v->z).I(v->boneIndex);
    expected.I(2);
    for (CTriangle* t : square->triangles) {
        for (CVertex* v : t->vertices) expected.I(doc.GetVertexIndex(v));
        for (const CVector3& n : t->cornerNormals) expected.F(n.x).F(n.y).F(n.z);
        for (const CTexCoord& tc : t->texCoords) expected.F(tc.u).F(tc.v);
    }
    ASSERT_TRUE(host->clipboard.has_value());
    // Three header ints plus four vertex records and two triangle records: 12 + 64 + 144 = 220
    // bytes.
    EXPECT_EQ(host->clipboard->size(), 12u + 16u * 4 + 72u * 2);
    EXPECT_EQ(*host->clipboard, expected.bytes);
    EXPECT_EQ(doc.historyIndex, before);  // Copy records nothing
}

TEST_F(ClipboardTest, CopyLeavesOutWhatIsNotWhollySelectedOrHidden) {
    CGroup* square = AddSquare(doc, "S");
    CGroup* hidden = AddSquare(doc, "Hidden", 5, 0);
    CVertex* loose = AddVertexAt(doc, 9, 9, 9);
    hidden->SetVisible(false);
    // The hidden square's triangles are selected but invisible, so none of them may be copied.
    for (CTriangle* t : hidden->triangles) t->selected = true;
    // Triangle 0 with its corners; triangle 1 selected, its corner 3 not.
    square->GetTriangle(0)->SetSelected(true, true);
    square->GetTriangle(1)->selected = true;
    loose->selected = true;
    doc.RebuildSelection();
    doc.OnEditCopy();
    ASSERT_TRUE(host->clipboard.has_value());
    // n = 3 (v0, v1, v2: the loose vertex has no selected triangle), m = 1.
    ASSERT_EQ(host->clipboard->size(), 12u + 16u * 3 + 72u);
    const uint8_t* data = host->clipboard->data();
    int32_t n = 0, m = 0;
    // n sits right after the block count; m sits after n's three 16-byte records, at 8 + 48 = 56.
    std::memcpy(&n, data + 4, 4);
    std::memcpy(&m, data + 8 + 16 * 3, 4);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(m, 1);
}

TEST_F(ClipboardTest, CopyWithNothingSelectedLeavesTheClipboardEmpty) {
    AddSquare(doc, "S");
    host->clipboard = std::vector<uint8_t>{1, 2, 3};  // an earlier copy
    doc.OnEditCopy();
    // An empty selection clears what was there instead of leaving the earlier copy to paste.
    EXPECT_FALSE(host->clipboard.has_value());
}

TEST_F(ClipboardTest, PasteRebuildsTheGeometryInPlaceAsANewSelectedGroup) {
    CGroup* square = MarkedSquare("S");
    square->SelectAll(true);
    doc.RebuildSelection();
    doc.OnEditCopy();
    // Taken before pasting, since the paste appends its new vertices to the same list.
    std::vector<CVertex*> originals(doc.workingState->vertices.begin(), doc.workingState->vertices.end());

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_PASTE));

    EXPECT_EQ(LastLabel(), "Paste");
    ASSERT_EQ(doc.workingState->groups.GetSize(), 2);
    CGroup* pasted = doc.GetGroup(1);
    EXPECT_EQ(pasted->name, "Paste");
    ASSERT_EQ(pasted->triangles.GetSize(), 2);
    for (int i = 0; i < 2; ++i) {
        CTriangle* from = square->GetTriangle(i);
        CTriangle* to = pasted->GetTriangle(i);
        EXPECT_TRUE(to->selected);
        // Paste moves the selection: the source triangles lose it and the pasted ones gain it.
        EXPECT_FALSE(from->selected);
        EXPECT_NE(to->smoothingGroup, nullptr);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(to->vertices[c]->GetPosition(), from->vertices[c]->GetPosition());
            // The positions are equal but the objects are distinct, so the pasted triangles share
            // no vertex with the source.
            EXPECT_NE(to->vertices[c], from->vertices[c]);
            EXPECT_EQ(to->vertices[c]->boneIndex, -1);
            EXPECT_EQ(to->texCoords[c], from->texCoords[c]);
        }
    }
    // The earlier selection is gone; the four new vertices are the selection.
    for (CVertex* v : originals) EXPECT_FALSE(v->selected);
    EXPECT_EQ(doc.selectedVertices.GetSize(), 4);
    // The selection list must hold exactly the vertices flagged selected and visible, in the same
    // order.
    EXPECT_EQ(SelectedList(doc), VisibleSelectedVertices(doc));
    // The temporary "Paste" smoothing group is gone.
    EXPECT_EQ(doc.FindSmoothingGroupByName("Paste"), nullptr);
}

TEST_F(ClipboardTest, TwoPastesMakeTwoGroupsWithTheirOwnSmoothingGroups) {
    CGroup* cube = AddCube(doc, "Cube");
    cube->SelectAll(true);
    doc.RebuildSelection();
    doc.OnEditCopy();
    doc.OnEditPaste();
    doc.OnEditPaste();
    ASSERT_EQ(doc.workingState->groups.GetSize(), 3);
    CGroup* firstPaste = doc.GetGroup(1);
    CGroup* secondPaste = doc.GetGroup(2);
    EXPECT_EQ(firstPaste->name, "Paste");
    EXPECT_EQ(secondPaste->name, "Paste");
    // A cube is twelve triangles, two per face.
    EXPECT_EQ(secondPaste->triangles.GetSize(), 12);
    std::set<CSmoothingGroup*> firstGroups;
    for (CTriangle* t : firstPaste->triangles) firstGroups.insert(t->smoothingGroup);
    // A cube's faces meet at 90 degrees: six smoothing groups per paste.
    EXPECT_EQ(firstGroups.size(), 6u);
    for (CTriangle* t : secondPaste->triangles) {
        // No smoothing group is shared between the two pastes, so each paste made its own.
        EXPECT_EQ(firstGroups.count(t->smoothingGroup), 0u);
        EXPECT_TRUE(t->selected);
    }
    for (CTriangle* t : firstPaste->triangles) EXPECT_FALSE(t->selected);
}

TEST_F(ClipboardTest, EmptyBlockPastesNothingThatSurvivesButRecords) {
    AddSquare(doc, "S");
    const int groups = doc.workingState->groups.GetSize();
    const int smoothing = doc.workingState->smoothingGroups.GetSize();
    // A well-formed 12-byte block: one block, no vertices and no triangles.
    host->clipboard = SBytes().I(1).I(0).I(0).bytes;
    doc.OnEditPaste();
    // Paste still records a step, but the group and smoothing group it made do not remain.
    EXPECT_EQ(doc.workingState->groups.GetSize(), groups);
    EXPECT_EQ(doc.workingState->smoothingGroups.GetSize(), smoothing);
    EXPECT_EQ(LastLabel(), "Paste");
}

TEST_F(ClipboardTest, NoClipboardDataRecordsNothing) {
    CGroup* square = AddSquare(doc, "S");
    square->SelectAll(true);
    doc.RebuildSelection();
    const int before = doc.historyIndex;
    doc.OnEditPaste();
    // With no clipboard data, nothing is recorded and no group is added.
    EXPECT_EQ(doc.historyIndex, before);
    EXPECT_EQ(doc.workingState->groups.GetSize(), 1);
}

// A valid one-triangle block with its fields laid out for corruption.
std::vector<uint8_t> OneTriangleBlock(int32_t corner0 = 0, int32_t corner2 = 2) {
    // The block is 132 bytes: 12 header bytes, three 16-byte vertex records at x = 0, 1, 2 with
    // bone -1, and one 72-byte triangle record. Its first and last corner indices sit at offsets
    // 60 and 68.
    SBytes b;
    b.I(1).I(3);
    for (int i = 0; i < 3; ++i) b.F(static_cast<float>(i)).F(1).F(2).I(-1);
    b.I(1).I(corner0).I(1).I(corner2);
    // Nine normal floats and six texture floats complete the 72-byte triangle record.
    for (int i = 0; i < 15; ++i) b.F(0.5f);
    return b.bytes;
}

TEST_F(ClipboardTest, MalformedBlocksPasteNothingChangeNothingRecordNothing) {
    const std::vector<uint8_t> good = OneTriangleBlock();
    // Drops the last cut bytes, so a cut of 72 removes the whole triangle record.
    auto truncated = [&](size_t cut) { return std::vector<uint8_t>(good.begin(), good.end() - cut); };
    // Overwrites the four bytes at offset with value and leaves the rest of the good block as it
    // was.
    auto withField = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    // The triangle count follows the block count, n and three 16-byte vertex records: 8 + 48 = 56.
    const size_t mOffset = 8 + 16 * 3;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {1, 0, 0}},
        {"last byte cut", truncated(1)},
        {"last triangle field cut", truncated(4)},
        {"triangle record missing", truncated(72)},
        {"index equal to n", OneTriangleBlock(0, 3)},
        {"index far out", OneTriangleBlock(0x7FFFFFFF, 2)},
        {"negative index", OneTriangleBlock(-1, 2)},
        {"negative block count", withField(0, -1)},
        {"block count too large", withField(0, 2)},
        {"huge block count", withField(0, 0x7FFFFFFF)},
        {"negative n", withField(4, -3)},
        {"huge n", withField(4, 0x7FFFFFFF)},
        {"negative m", withField(mOffset, -1)},
        {"m too large", withField(mOffset, 2)},
        {"huge m", withField(mOffset, 0x7FFFFFFF)},
    };
    CGroup* square = AddSquare(doc, "S");
    // A selected triangle gives the refused pastes a selection to leave untouched.
    square->GetTriangle(0)->SetSelected(true, true);
    doc.RebuildSelection();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SSnapshot before = Snap();
        // Each case is refused twice. The direct call must return false, and Paste from the
        // clipboard must change no count, record no step and keep the selection.
        EXPECT_FALSE(doc.PasteClipboardBlock(c.bytes));
        host->clipboard = c.bytes;
        doc.OnEditPaste();
        EXPECT_TRUE(Snap() == before);
        EXPECT_TRUE(square->GetTriangle(0)->selected);
    }
    // The uncorrupted block pastes, and trailing bytes are tolerated.
    std::vector<uint8_t> padded = good;
    // Five zero bytes after the 132 valid ones do not make the block invalid.
    padded.resize(good.size() + 5, 0);
    EXPECT_TRUE(doc.PasteClipboardBlock(padded));
    // The square is group 0, so group 1 is the pasted one.
    EXPECT_EQ(doc.GetGroup(1)->triangles.GetSize(), 1);
}

TEST_F(ClipboardTest, CutDoesNothing) {
    CGroup* square = AddSquare(doc, "S");
    square->SelectAll(true);
    doc.RebuildSelection();
    const int before = doc.historyIndex;
    // Cut is handled and returns true, yet it records no step, removes no triangle and leaves the
    // clipboard unset.
    EXPECT_TRUE(doc.OnCommand(ID_EDIT_CUT));
    EXPECT_EQ(doc.historyIndex, before);
    EXPECT_EQ(doc.GetTriangleCount(false), 2);
    EXPECT_FALSE(host->clipboard.has_value());
}

TEST_F(ClipboardTest, DuplicateNamesMaterialsAndSelectsTheCopies) {
    CGroup* wall = MarkedSquare("Wall");
    auto* stone = new CMaterial();
    stone->SetName("Stone");
    doc.materials.Add(stone);
    wall->material = stone;
    // A resource set on the source is not carried over; the copy gets "none".
    wall->resource = "brick";
    auto* smooth = doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup("Smooth"));
    // Only the first triangle joins Smooth, so the copies show one smoothed triangle and one flat
    // one.
    smooth->AddTriangle(wall->GetTriangle(0));
    CVertex* loose = AddVertexAt(doc, 7, 7, 7);
    wall->SelectAll(true);
    // A selected vertex outside any triangle is duplicated too, as a loose copy.
    loose->selected = true;
    doc.RebuildSelection();
    const int vertexCount = doc.workingState->vertices.GetSize();

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_DUPLICATE));

    EXPECT_EQ(LastLabel(), "Duplicate");
    ASSERT_EQ(doc.workingState->groups.GetSize(), 2);
    CGroup* copy = doc.GetGroup(1);
    EXPECT_EQ(copy->name, "Wall - Duplicate");
    EXPECT_EQ(copy->material, stone);
    EXPECT_EQ(copy->resource, "none");
    ASSERT_EQ(copy->triangles.GetSize(), 2);
    // Five new vertices (four corners and the loose one), all selected.
    ASSERT_EQ(doc.workingState->vertices.GetSize(), vertexCount + 5);
    // The copies are appended after the existing vertices, with the loose one last at vertexCount
    // + 4.
    CVertex* looseCopy = doc.workingState->vertices.GetAt(vertexCount + 4);
    EXPECT_EQ(looseCopy->GetPosition(), loose->GetPosition());
    EXPECT_TRUE(looseCopy->triangles.IsEmpty());
    EXPECT_EQ(doc.selectedVertices.GetSize(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(doc.selectedVertices.Contains(doc.workingState->vertices.GetAt(vertexCount + i)));
    // The sources lose their selection to the copies.
    for (CTriangle* t : wall->triangles) EXPECT_FALSE(t->selected);

    // Texture coordinates copied; the smoothed triangle keeps its group but
    // shares no vertex with its source, so its corners show the average of
    // the copies alone (here its own face normal), as a reopen shows them;
    // the flat one gets its face normal on every corner.
    CTriangle* smoothCopy = copy->GetTriangle(0);
    CTriangle* flatCopy = copy->GetTriangle(1);
    EXPECT_EQ(smoothCopy->smoothingGroup, smooth);
    EXPECT_EQ(flatCopy->smoothingGroup, nullptr);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(smoothCopy->texCoords[c], wall->GetTriangle(0)->texCoords[c]);
        EXPECT_EQ(flatCopy->texCoords[c], wall->GetTriangle(1)->texCoords[c]);
        EXPECT_EQ(smoothCopy->cornerNormals[c], smoothCopy->faceNormal);
        EXPECT_EQ(flatCopy->cornerNormals[c], wall->GetTriangle(1)->faceNormal);
        EXPECT_EQ(smoothCopy->vertices[c]->GetPosition(), wall->GetTriangle(0)->vertices[c]->GetPosition());
    }

    doc.OnEditDuplicate();
    // Duplicating a copy appends the suffix again to the copy's name.
    EXPECT_EQ(doc.GetGroup(2)->name, "Wall - Duplicate - Duplicate");
}

TEST_F(ClipboardTest, DuplicateSkipsTrianglesWithAnUnselectedCorner) {
    CGroup* square = AddSquare(doc, "S");
    square->GetTriangle(0)->SetSelected(true, true);
    square->GetTriangle(1)->selected = true;  // its corner 3 is not selected
    doc.RebuildSelection();
    doc.OnEditDuplicate();
    ASSERT_EQ(doc.workingState->groups.GetSize(), 2);
    // Only triangle 0, whose corners are all selected, is duplicated.
    EXPECT_EQ(doc.GetGroup(1)->triangles.GetSize(), 1);
    const int before = doc.historyIndex;
    doc.SelectNone();
    doc.OnEditDuplicate();
    EXPECT_EQ(doc.historyIndex, before);  // nothing selected: no step
}

}  // namespace
