// A triangle that holds one vertex at two corners (v, v, w), as a collapsed
// edge leaves behind, through every copy of the model: snapshots, undo and
// redo, the autosave, and the file.
#include "MeshEditFixtures.h"
#include "model/Polygon.h"
#include "resources/CommandIds.h"

using namespace doctest;
using namespace meshtest;

namespace {

const CVector3 kV(5, 6, 7);
const CVector3 kW(8, 9, 10);

class RepeatedCornerTest : public DocTest {
protected:
    // Vertex 0 sits elsewhere, so a corner read through a stale index of 0
    // shows up as a wrong position.
    void SetUp() override {
        DocTest::SetUp();
        AddVertexAt(doc, 0, 0, 0);
        AddVertexAt(doc, 1, 1, 1);
        CVertex* v = AddVertexAt(doc, kV.x, kV.y, kV.z);
        CVertex* w = AddVertexAt(doc, kW.x, kW.y, kW.z);
        CGroup* group = doc.GetGroup(doc.CreateGroup("Collapsed"));
        group->material = doc.GetMaterial(0);
        CTriangle* t = AddTriangle(group, v, v, w);
        t->texCoords[0] = CTexCoord(0.1f, 0.2f);
        t->texCoords[1] = CTexCoord(0.3f, 0.4f);
        t->texCoords[2] = CTexCoord(0.5f, 0.6f);
        doc.CalculateNormals();
        doc.SaveState("Collapsed");
    }

    // The (v, v, w) triangle of state is intact: right corners, one vertex
    // at corners 0 and 1 listing the triangle once per corner, UVs in place.
    static void ExpectIntact(const CState& state) {
        ASSERT_EQ(state.groups.GetSize(), 1);
        ASSERT_EQ(state.groups.GetAt(0)->triangles.GetSize(), 1);
        const CTriangle* t = state.groups.GetAt(0)->GetTriangle(0);
        EXPECT_EQ(t->CornerPosition(0), kV);
        EXPECT_EQ(t->CornerPosition(1), kV);
        EXPECT_EQ(t->CornerPosition(2), kW);
        EXPECT_EQ(t->vertices[0], t->vertices[1]);
        EXPECT_EQ(state.vertices.Find(t->vertices[0]), 2);
        EXPECT_EQ(state.vertices.Find(t->vertices[2]), 3);
        EXPECT_EQ(t->vertices[0]->triangles.GetSize(), 2);
        EXPECT_EQ(state.vertices.GetAt(0)->triangles.GetSize(), 0);
        EXPECT_FLOAT_EQ(t->texCoords[1].u, 0.3f);
        EXPECT_FLOAT_EQ(t->texCoords[1].v, 0.4f);
    }
};

TEST_F(RepeatedCornerTest, SurvivesASnapshotCopy) {
    std::unique_ptr<CState> copy(doc.CreateState());
    ExpectIntact(*copy);
    std::unique_ptr<CState> copyOfCopy(doc.CreateState(copy.get()));
    ExpectIntact(*copyOfCopy);
}

TEST_F(RepeatedCornerTest, SurvivesUndoAndRedo) {
    VertexAt(doc, 1)->x = 3.0f;
    doc.SaveState("Move");
    doc.OnEditUndo();
    ExpectIntact(*doc.workingState);
    doc.OnEditRedo();
    ExpectIntact(*doc.workingState);
    doc.OnEditUndo();
    doc.OnEditUndo();
    doc.OnEditRedo();
    ExpectIntact(*doc.workingState);
}

TEST_F(RepeatedCornerTest, SurvivesTheAutosaveAndTheFile) {
    ASSERT_TRUE(doc.WriteAutosave());
    ASSERT_TRUE(doc.OnSaveDocument(TempPath("collapsed.zlm")));
    for (const std::string& path : {AutosavePath(), TempPath("collapsed.zlm")}) {
        SCOPED_TRACE(path);
        CZelkDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(path));
        ExpectIntact(*reopened.workingState);
        // and once more through the reopened document's own history
        reopened.SaveState("Again");
        reopened.OnEditUndo();
        ExpectIntact(*reopened.workingState);
    }
    g_pDoc = &doc;
}

TEST_F(RepeatedCornerTest, CornerNormalsAndUVScalingReachBothCorners) {
    CTriangle* t = doc.GetGroup(0)->GetTriangle(0);
    CVertex* v = t->vertices[0];
    t->SetCornerNormal(v, CVector3(0, 0, 1));
    EXPECT_EQ(t->cornerNormals[0], CVector3(0, 0, 1));
    EXPECT_EQ(t->cornerNormals[1], CVector3(0, 0, 1));

    CPolygon patch;
    patch.triangles.Add(t);
    patch.ScaleUVs(2.0f);
    // Centre (0.3, 0.4): every corner moves away from it, corner 1 included.
    EXPECT_FLOAT_EQ(t->texCoords[0].u, -0.1f);
    EXPECT_FLOAT_EQ(t->texCoords[1].u, 0.3f);
    EXPECT_FLOAT_EQ(t->texCoords[2].u, 0.7f);
    EXPECT_FLOAT_EQ(t->texCoords[2].v, 0.8f);
}

// Extrude Edges along a triangle that holds one vertex twice (as a file may
// bring it): the strip runs along its one real edge, and each step's file
// bytes come back exactly after Undo and Redo.
TEST_F(RepeatedCornerTest, ExtrudingAlongACollapsedTriangleUndoesAndRedoesToTheSameBytes) {
    CZelkDoc& d = doc;
    ASSERT_TRUE(d.OnNewDocument());
    CGroup* group = d.GetGroup(d.CreateGroup("Sliver"));
    group->material = d.GetMaterial(0);
    AddVertexAt(d, -4, -4, -4);  // vertex 0, away from everything
    CVertex* a = AddVertexAt(d, 1, 2, 0);
    CVertex* c = AddVertexAt(d, 3, 0, 0);
    AddTriangle(group, a, a, c);
    d.CalculateNormals();
    d.SaveState("Sliver");
    auto bytesNow = [&](const std::string& name) {
        EXPECT_TRUE(d.OnSaveDocument(TempPath(name)));
        return ReadFileBytes(TempPath(name));
    };
    const std::vector<uint8_t> before = bytesNow("before.zlm");

    SelectOnly(d, {a, c});
    ASSERT_TRUE(d.OnCommand(ID_EDIT_EXTRUDE_EDGES));
    CGroup* strip = LastGroup(d);
    ASSERT_EQ(strip->triangles.GetSize(), 2);
    for (const CTriangle* t : strip->triangles) EXPECT_FALSE(t->HasRepeatedVertex());
    ASSERT_TRUE(group->GetTriangle(0)->HasRepeatedVertex());
    const std::vector<uint8_t> after = bytesNow("after.zlm");
    ASSERT_NE(after, before);

    d.OnEditUndo();
    EXPECT_EQ(bytesNow("undone.zlm"), before);
    d.OnEditRedo();
    EXPECT_EQ(bytesNow("redone.zlm"), after);
    d.OnEditUndo();
    d.OnEditRedo();
    EXPECT_EQ(bytesNow("redone-again.zlm"), after);
}

}  // namespace
