// Tools that delete or split triangles next to a hidden group: a vertex left
// to hidden triangles only is hidden and out of the selection afterwards, so
// the next command on the selection cannot reach into the hidden group.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../document/MeshEditFixtures.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolClip.h"
#include "tools/ToolScale.h"
#include "ToolDriver.h"

namespace {

struct STools {
    CToolScale scale;
    CToolClip clip;
};

struct SHiddenCornerCase {
    const char* name;
    // Builds the model in driver.doc (hidden groups hidden, the selection
    // made), runs the tool and returns the vertices only hidden triangles use.
    std::function<std::vector<CVertex*>(CToolDriver&, STools&)> run;
};

CVertex* HiddenCornersAt(CZelkDoc& doc, float x, float y) {
    auto* vertex = new CVertex(x, y, 0, false);
    doc.AddVertex(vertex);
    return vertex;
}

CGroup* NewGroup(CZelkDoc& doc, const std::string& name) { return doc.GetGroup(doc.CreateGroup(name)); }

void Hide(CZelkDoc& doc, CGroup* group) {
    group->SetVisible(false);
    doc.UpdateVertexVisibility();
    doc.RebuildSelection();
}

// A visible triangle (a, b, c) and a hidden one (b, e, c); the visible one
// selected and squashed flat in x by the Scale tool's right edge handle
// dragged past the left side: it goes, and b and c are the hidden one's only.
std::vector<CVertex*> ScaleSquashesTheVisibleTriangle(CToolDriver& driver, STools& tools) {
    CZelkDoc& doc = driver.doc;
    CVertex* a = HiddenCornersAt(doc, 0, 0);
    CVertex* b = HiddenCornersAt(doc, 2, 0);
    CVertex* c = HiddenCornersAt(doc, 2, 1);
    CVertex* e = HiddenCornersAt(doc, 3, 0.5f);
    CTriangle* seen = doctest::AddTriangle(NewGroup(doc, "Seen"), a, b, c);
    CGroup* hidden = NewGroup(doc, "Hidden");
    doctest::AddTriangle(hidden, b, e, c);
    doc.CalculateNormals();
    Hide(doc, hidden);
    seen->SetSelected(true, true);
    doc.RebuildSelection();
    doc.SaveState("Fixture");
    driver.Use(tools.scale, TOOL_SCALE);
    driver.Drag({2, 0.5f, 0}, {-3, 0.5f, 0}, 3);
    EXPECT_EQ(driver.UndoLabel(), "Scale");
    EXPECT_EQ(doc.GetTriangleCount(false), 1) << "the squashed visible triangle goes, the hidden one stays";
    return {b, c};
}

// Clip across the edge p-q whose first two triangles are a hidden group's
// and whose third is the selected visible one: the vertex that splits the
// hidden pair is the hidden group's only.
std::vector<CVertex*> ClipSplitsAHiddenPairFirst(CToolDriver& driver, STools& tools) {
    CZelkDoc& doc = driver.doc;
    CVertex* p = HiddenCornersAt(doc, 0, 0);
    CVertex* q = HiddenCornersAt(doc, 1, 0);
    CGroup* hidden = NewGroup(doc, "Hidden");
    doctest::AddTriangle(hidden, p, q, HiddenCornersAt(doc, 0.5f, -1));
    doctest::AddTriangle(hidden, q, p, HiddenCornersAt(doc, 0.5f, -2));
    CTriangle* seen = doctest::AddTriangle(NewGroup(doc, "Seen"), p, q, HiddenCornersAt(doc, 0.5f, 1));
    doc.CalculateNormals();
    Hide(doc, hidden);
    seen->SetSelected(true, true);
    doc.RebuildSelection();
    doc.SaveState("Fixture");
    const int before = doc.workingState->vertices.GetSize();
    driver.Use(tools.clip, TOOL_CLIP);
    driver.Drag({0.3f, -5, 0}, {0.3f, 5, 0}, 3);  // the plane x = 0.3
    tools.clip.Dialog().Click(CToolClip::ID_CLIP);
    EXPECT_EQ(driver.UndoLabel(), "Clip");
    // The first new vertex split the hidden pair.
    EXPECT_GT(doc.workingState->vertices.GetSize(), before);
    CVertex* first = doc.workingState->vertices.GetAt(before);
    for (const CTriangle* t : first->triangles) EXPECT_EQ(t->group, hidden);
    return {first};
}

struct HiddenCornersTest : testing::TestWithParam<SHiddenCornerCase> {
    CToolDriver driver;
    STools tools;
};

TEST_P(HiddenCornersTest, AVertexOnlyHiddenTrianglesUseIsHiddenAndUnselected) {
    const std::vector<CVertex*> hiddenOnly = GetParam().run(driver, tools);
    for (const CVertex* vertex : hiddenOnly) {
        EXPECT_FALSE(vertex->visible);
        EXPECT_FALSE(vertex->selected);
        EXPECT_LT(driver.doc.selectedVertices.Find(vertex), 0);
    }
    EXPECT_EQ(meshtest::RuleBreach(driver.doc), "");
}

INSTANTIATE_TEST_SUITE_P(Tools, HiddenCornersTest,
                         testing::Values(SHiddenCornerCase{"Scale", ScaleSquashesTheVisibleTriangle},
                                         SHiddenCornerCase{"Clip", ClipSplitsAHiddenPairFirst}),
                         [](const testing::TestParamInfo<SHiddenCornerCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
