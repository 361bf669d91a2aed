// After a tool's edit the views draw the normals the model gets when it is
// saved and opened again, exactly: flat triangles (no smoothing group) keep their
// face normal at every corner, smoothed ones share the average of their
// group's distinct face normals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <string>
#include <vector>

#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolClip.h"
#include "tools/ToolExtrude.h"
#include "tools/ToolMove.h"
#include "tools/ToolRotate.h"
#include "tools/ToolScale.h"
#include "ToolDriver.h"

namespace {

// One instance of each tool the cases drive; the fixture owns it, so every parameter runs with
// fresh tools beside its own driver.
struct SNormalsAfterEditTools {
    CToolMove move;
    CToolRotate rotate;
    CToolScale scale;
    CToolExtrude extrude;
    CToolClip clip;
};

struct SEditCase {
    const char* name;
    const char* label;  // the undo step it records
    std::function<void(CToolDriver&, SNormalsAfterEditTools&)> edit;
};

// Activates the extrude tool, picks the mode by its button id, sets auto smooth, types the
// distance and applies, all through the tool's dialog.
void TypeExtrude(CToolDriver& driver, CToolExtrude& tool, int mode, bool autoSmooth, const char* distance) {
    driver.Use(tool, TOOL_EXTRUDE);
    CToolDialog& d = tool.Dialog();
    d.Click(mode);
    // The button toggles, so it is clicked only when the current state differs from the wanted
    // one; an unconditional click would flip whatever the tool held.
    if (tool.AutoSmooth != autoSmooth) d.Click(CToolExtrude::ID_AUTO_SMOOTH);
    d.SetEditText(CToolExtrude::ID_DISTANCE, distance);
    d.Click(CToolExtrude::ID_APPLY);
}

// name is the test's suffix and the temporary file's; label is checked against the last undo step
// so a tool that did nothing cannot pass on an unedited model.
const SEditCase kEdits[] = {
    {"Move", "Move",
     [](CToolDriver& driver, SNormalsAfterEditTools& tools) {
         driver.Use(tools.move, TOOL_MOVE);
         driver.Drag({0.3f, 0.2f, 0}, {1.1f, 0.7f, 0}, 3);
     }},
    {"Rotate", "Rotate",
     [](CToolDriver& driver, SNormalsAfterEditTools& tools) {
         driver.Use(tools.rotate, TOOL_ROTATE);
         driver.Drag({0, 10, 0}, {5, 8.7f, 0}, 3);  // about 30 degrees about the view axis
     }},
    {"Scale", "Scale",
     [](CToolDriver& driver, SNormalsAfterEditTools& tools) {
         driver.Use(tools.scale, TOOL_SCALE);
         driver.Drag({1, 1, 0}, {1.6f, 1.4f, 0}, 3);  // the selection's top right handle
     }},
    {"ExtrudeDrag", "Extrude",
     [](CToolDriver& driver, SNormalsAfterEditTools& tools) {
         driver.Use(tools.extrude, TOOL_EXTRUDE);
         driver.Drag({0, 0, 0}, {0.7f, 0, 0}, 3);
     }},
    {"ExtrudeWithoutAutoSmooth", "Extrude",
     [](CToolDriver& driver, SNormalsAfterEditTools& tools) {
         TypeExtrude(driver, tools.extrude, CToolExtrude::ID_EXTRUDE, false, "0.6");
     }},
    {"Inset", "Inset",
     [](CToolDriver& driver, SNormalsAfterEditTools& tools) {
         TypeExtrude(driver, tools.extrude, CToolExtrude::ID_INSET, true, "0.2");
     }},
    {"Unweld", "Unweld Vertices", [](CToolDriver& driver, SNormalsAfterEditTools&) { driver.doc.OnEditUnweld(); }},
    {"Weld", "Weld Vertices",
     [](CToolDriver& driver, SNormalsAfterEditTools&) {
         // Unwelding first gives weld something to join, so the last undo step is the weld's.
         driver.doc.OnEditUnweld();
         driver.doc.OnEditWeld();
     }},
    {"Clip", "Clip",
     [](CToolDriver& driver, SNormalsAfterEditTools& tools) {
         driver.Use(tools.clip, TOOL_CLIP);
         // The vertical drag at x = 0.3 sets the clip plane, which cuts through the selected
         // middle cells; clicking ID_CLIP applies it.
         driver.Drag({0.3f, -5, 0}, {0.3f, 5, 0}, 3);
         tools.clip.Dialog().Click(CToolClip::ID_CLIP);
     }},
};

// Every triangle's face normal and three corner normals, group by group.
std::vector<CVector3> Normals(const CZelkDoc& doc) {
    // Four vectors per triangle, face normal first, so index 9 is triangle 9 / 4 = 2, corner
    // normal 9 % 4 = 1; the failure message relies on this layout.
    std::vector<CVector3> normals;
    for (const CGroup* group : doc.workingState->groups)
        for (const CTriangle* t : group->triangles) {
            normals.push_back(t->faceNormal);
            normals.insert(normals.end(), t->cornerNormals, t->cornerNormals + 3);
        }
    return normals;
}

// A fresh driver and tools per parameter, so no case sees another's model or tool state.
struct NormalsAfterEditTest : testing::TestWithParam<SEditCase> {
    CToolDriver driver;
    SNormalsAfterEditTools tools;

    // A 4 x 4 grid of unit cells from (-2, -2) on a bumpy surface; the cells
    // alternate between smoothing group "S" and none, the top row is in
    // smoothing group "T"; the middle 2 x 2 cells are selected.
    void MakeBumpyGrid() {
        CZelkDoc& doc = driver.doc;
        CGroup* group = doc.GetGroup(doc.CreateGroup("Grid"));
        CSmoothingGroup* s = doc.CreateSmoothingGroupEx("S", true);
        CSmoothingGroup* top = doc.CreateSmoothingGroupEx("T", true);
        CVertex* v[5][5];
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                // z lies in [-0.3, 0.3] and is 0 along i = 0; for i = 1, j = 0 it is 0.3 *
                // sin(1.7), about 0.2975, so neighbouring faces are not coplanar and smoothed
                // corners differ from face normals.
                const float z = 0.3f * std::sin(1.7f * static_cast<float>(i)) * std::cos(1.3f * static_cast<float>(j));
                // x = i - 2 and y = j - 2, so the grid spans -2..2 in both directions.
                v[i][j] = new CVertex(static_cast<float>(i - 2), static_cast<float>(j - 2), z, false);
                doc.AddVertex(v[i][j]);
            }
        // Each cell splits along its diagonal v[i][j] to v[i + 1][j + 1] into two triangles, 32 in
        // all.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (CTriangle* t : {new CTriangle(v[i][j], v[i + 1][j], v[i + 1][j + 1]),
                                     new CTriangle(v[i][j], v[i + 1][j + 1], v[i][j + 1])}) {
                    group->AddTriangle(t);
                    // Cells with j = 3 go to T; of the rest, cell (1, 1) has an even sum and goes
                    // to S, while cell (1, 2) stays flat.
                    if (j == 3) top->AddTriangle(t);
                    else if ((i + j) % 2 == 0) s->AddTriangle(t);
                    // Cells with i and j in 1..2 span x and y from -1 to 1, eight triangles, whose
                    // top right corner (1, 1) is the handle the Scale case drags.
                    if (i >= 1 && i <= 2 && j >= 1 && j <= 2) t->SetSelected(true, true);
                }
        doc.lastSmoothingGroup = nullptr;
        // Normals are computed and the state saved before the edit, so only the edit can cause a
        // difference.
        doc.CalculateNormals();
        doc.RebuildSelection();
        doc.SaveState("Fixture");
    }
};

TEST_P(NormalsAfterEditTest, AreTheNormalsOfTheModelOpenedAgain) {
    MakeBumpyGrid();
    GetParam().edit(driver, tools);
    ASSERT_EQ(driver.UndoLabel(), GetParam().label);
    const std::vector<CVector3> drawn = Normals(driver.doc);

    // The process id and case name keep parallel runs and cases from writing the same file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("zelk-normals-" + std::to_string(getpid()) + "-" + GetParam().name + ".zlm");
    ASSERT_TRUE(driver.doc.OnSaveDocument(path.string()));
    driver.toolSwitch.ClearCurrentTool();
    ASSERT_TRUE(driver.doc.OnOpenDocument(path.string()));
    std::filesystem::remove(path);
    const std::vector<CVector3> reopened = Normals(driver.doc);

    // A different count means saving and opening changed the mesh itself, and the index-wise
    // comparison below would pair the wrong triangles.
    ASSERT_EQ(drawn.size(), reopened.size());
    int differing = 0;
    // Exact comparison: drawn normals must be bit for bit those the reopened model computes.
    for (size_t i = 0; i < drawn.size(); ++i)
        if (drawn[i].x != reopened[i].x || drawn[i].y != reopened[i].y || drawn[i].z != reopened[i].z) {
            // Only the first five differences are described; EXPECT_EQ below reports the total.
            if (differing++ < 5)
                ADD_FAILURE() << std::setprecision(9) << (i % 4 == 0 ? "face" : "corner") << " normal " << i % 4 << " of triangle " << i / 4
                              << ": drawn (" << drawn[i].x << ", " << drawn[i].y << ", " << drawn[i].z
                              << "), opened again (" << reopened[i].x << ", " << reopened[i].y << ", "
                              << reopened[i].z << ")";
        }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Edits, NormalsAfterEditTest, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<SEditCase>& info) { return std::string(info.param.name); });

}  // namespace
