// The mapping tool's "Unfold" and "Flatten" buttons in the main frame with
// the program's own tools: they open the unwrap dialog over the selection;
// OK writes the coordinates with one undo step named after the button,
// Cancel changes nothing, and without a selection no dialog opens.
#include <string>

#include <wx/button.h>

#include "app/ToolDialogPanel.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "tools/ToolMapping.h"
#include "tools/ToolTable.h"
#include "ShellFixture.h"
#include "UnwrapDialogScript.h"
// X11 (under the screen capture) defines names that clash with GoogleTest's: last.
#include "ScreenCapture.h"

namespace {

class MappingUnwrapGuiTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        RestartWithProgramTools();
    }
    CGroup* AddSelectedCube() { return AddSelectedUnitCube(*doc, nullptr); }
    wxButton* ToolButton(int id) {
        auto* panel = dynamic_cast<CToolDialogPanel*>(frame->GetToolDialog(TOOL_MAPPING));
        return panel != nullptr ? dynamic_cast<wxButton*>(panel->GetControl(id)) : nullptr;
    }
    // Presses a button of the tool's dialog with the script ticking; returns once the dialog closed.
    void PressWithScript(CDialogScript& script, wxButton* button) {
        script.Start(100);
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
        script.Stop();
        Pump(2);
    }
    static bool AllAt(const CGroup* group, CTexCoord at) {
        for (const CTriangle* t : group->triangles)
            for (const CTexCoord& c : t->texCoords)
                if (!(c == at)) return false;
        return true;
    }
};

TEST_F(MappingUnwrapGuiTest, FlattenOkAppliesOneStepUnfoldCancelChangesNothing) {
    AddSelectedCube();
    frame->RunCommand(ID_TOOL_MAPPING);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_MAPPING));
    Pump(2);
    wxButton* unfold = ToolButton(CToolMapping::ID_UNFOLD);
    wxButton* flatten = ToolButton(CToolMapping::ID_FLATTEN);
    ASSERT_NE(unfold, nullptr);
    ASSERT_NE(flatten, nullptr);
    EXPECT_TRUE(unfold->IsEnabled());
    EXPECT_TRUE(flatten->IsEnabled());
    EXPECT_EQ(flatten->GetLabel(), "Flatten");
    EXPECT_EQ(unfold->GetLabel(), "Unfold");

    // Flatten, OK: the cube's faces laid out in the unit square, one step "Flatten".
    const int steps = doc->history.GetSize();
    std::string title;
    CDialogScript ok({
        [&](CDialogUnwrap* dialog) {
            title = dialog->GetTitle().ToStdString();
            dialog->DrawPicture();
            Screenshot(dialog).SaveFile(BuildFolder() + "zelk-mapping-flatten.png", wxBITMAP_TYPE_PNG);
            dialog->OnOK();
        },
        [](CDialogUnwrap* dialog) {
            if (dialog != nullptr) dialog->OnCancelButton();  // only if OK did not close it
        },
    });
    PressWithScript(ok, flatten);
    EXPECT_EQ(title, "Flatten Texture Coordinates");
    EXPECT_EQ(CDialogUnwrap::Current(), nullptr);
    ASSERT_EQ(doc->history.GetSize(), steps + 1) << "one undo step, not two";
    EXPECT_EQ(doc->history[doc->historyIndex]->name, "Flatten");
    EXPECT_EQ(UndoText(), "Undo \"Flatten\"\tCtrl+Z");
    CGroup* cube = doc->FindGroupByName("Cube");
    for (const CTriangle* t : cube->triangles)
        for (const CTexCoord& c : t->texCoords) {
            EXPECT_GE(c.u, -1e-5f);
            EXPECT_LE(c.u, 1.0f + 1e-5f);
            EXPECT_GE(c.v, -1e-5f);
            EXPECT_LE(c.v, 1.0f + 1e-5f);
        }
    std::vector<CTexCoord> flattened;
    for (const CTriangle* t : cube->triangles)
        for (const CTexCoord& c : t->texCoords) flattened.push_back(c);

    // Unfold, Cancel: nothing changes and nothing is recorded.
    title.clear();
    CDialogScript cancel({[&](CDialogUnwrap* dialog) {
        title = dialog->GetTitle().ToStdString();
        dialog->OnCancelButton();
    }});
    PressWithScript(cancel, unfold);
    EXPECT_EQ(title, "Unfold Texture Coordinates");
    EXPECT_EQ(doc->history.GetSize(), steps + 1);
    EXPECT_EQ(UndoText(), "Undo \"Flatten\"\tCtrl+Z");
    size_t k = 0;
    for (const CTriangle* t : doc->FindGroupByName("Cube")->triangles)
        for (const CTexCoord& c : t->texCoords) EXPECT_EQ(c, flattened[k++]);

    // The one step undoes the whole Flatten.
    frame->RunCommand(ID_EDIT_UNDO);
    Pump(2);
    EXPECT_TRUE(AllAt(doc->FindGroupByName("Cube"), CTexCoord(5.0f, 5.0f)));
}

TEST_F(MappingUnwrapGuiTest, UnfoldOkRecordsUnfoldAndWithoutASelectionNoDialogOpens) {
    AddSelectedCube();
    frame->RunCommand(ID_TOOL_MAPPING);
    Pump(2);
    wxButton* unfold = ToolButton(CToolMapping::ID_UNFOLD);
    ASSERT_NE(unfold, nullptr);
    const int steps = doc->history.GetSize();
    CDialogScript ok({
        [](CDialogUnwrap* dialog) { dialog->OnOK(); },
        [](CDialogUnwrap* dialog) {
            if (dialog != nullptr) dialog->OnCancelButton();
        },
    });
    PressWithScript(ok, unfold);
    ASSERT_EQ(doc->history.GetSize(), steps + 1);
    EXPECT_EQ(UndoText(), "Undo \"Unfold\"\tCtrl+Z");
    EXPECT_FALSE(AllAt(doc->FindGroupByName("Cube"), CTexCoord(5.0f, 5.0f)));

    doc->SelectNone();
    Pump(2);
    CDialogScript none({[](CDialogUnwrap* dialog) { dialog->OnCancelButton(); }});
    PressWithScript(none, unfold);
    EXPECT_EQ(none.Done(), 0u) << "no dialog opened";
    EXPECT_EQ(doc->history.GetSize(), steps + 1);
}

}  // namespace
