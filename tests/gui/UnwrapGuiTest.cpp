// The Unfold and Flatten dialog in the real main frame: U opens it over the
// selected triangles, "Next" tries again, OK writes the layout with the undo
// step "Unfold", Cancel leaves the model alone.
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <vector>

#include "app/DialogUnwrap.h"
#include "model/Triangle.h"
#include "resources/CommandIds.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"
#include "UnwrapDialogScript.h"
#include "ScreenCapture.h"

// Sizes the main frame to 1200 x 900 and raises it so viewport (0, 0) has a real screen rectangle
// for the simulated mouse and key. Pump(10) lets that layout settle before a test adds its cube.
class UnwrapGui : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        frame->SetSize(0, 0, 1200, 900);
        frame->Raise();
        Pump(10);
    }

    // The cube takes the document's material 0.
    CGroup* AddSelectedCube() { return AddSelectedUnitCube(*doc, doc->GetMaterial(0)); }

    // Presses a key over a viewport with the script ticking; returns when the dialog closed.
    void PressWithScript(CDialogScript& script, char key, int rounds = 200) {
        // Moves the mouse to the viewport's centre and focuses the viewport so the key goes to it.
        // The timer must start before sim.Char, because the key opens the modal dialog and only
        // that dialog's loop delivers the ticks.
        wxUIActionSimulator sim;
        wxWindow* view = frame->GetViewport(0, 0);
        const wxRect rect = view->GetScreenRect();
        sim.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
        view->SetFocus();
        Pump(5);
        script.Start(150);
        sim.Char(key);
        // Pumps until the script stops itself after its last step, or until rounds x Pump(2) have
        // passed if the dialog never opened.
        for (int i = 0; i < rounds && script.IsRunning(); ++i) Pump(2);
        script.Stop();
        Pump(5);
    }
};

// The steps run on successive ticks: read the title and the angle controls, press Next, then OK.
// In unfold mode the angle controls are hidden, so angleShown ORs them and any visible control
// fails the test.
TEST_F(UnwrapGui, UOnASelectedCubeThenNextAndOkUnfoldsItWithOneUndoStep) {
    CGroup* cube = AddSelectedCube();
    const int steps = doc->history.GetSize();
    std::string title;
    bool angleShown = true;
    int seedAfterNext = -1;
    CDialogScript script({
        [&](CDialogUnwrap* dialog) {
            title = dialog->GetTitle().ToStdString();
            angleShown = dialog->AngleControl()->IsShown() || dialog->AngleLabel()->IsShown();
            dialog->DrawPicture();
        },
        [&](CDialogUnwrap* dialog) {
            dialog->OnNext();
            // A single Next is expected to leave lastSeed at 2.
            seedAfterNext = dialog->Session().lastSeed;
            Screenshot(dialog).SaveFile(BuildFolder() + "unfold-dialog.png", wxBITMAP_TYPE_PNG);
        },
        [&](CDialogUnwrap* dialog) { dialog->OnOK(); },
        [&](CDialogUnwrap* dialog) {
            // OK normally closes the dialog, so this step gets null. It cancels only a dialog that
            // is still open, so the modal loop cannot outlive the test.
            if (dialog != nullptr) dialog->OnCancelButton();
        },
    });
    PressWithScript(script, 'u');
    EXPECT_EQ(title, "Unfold Texture Coordinates");
    EXPECT_FALSE(angleShown);
    EXPECT_EQ(seedAfterNext, 2);
    EXPECT_EQ(CDialogUnwrap::Current(), nullptr);
    // The unfolded coordinates must lie in [0, 1], with a 1e-5 tolerance on each side.
    for (const CTriangle* t : cube->triangles)
        for (const CTexCoord& c : t->texCoords) {
            EXPECT_GE(c.u, -1e-5f);
            EXPECT_LE(c.u, 1.0f + 1e-5f);
            EXPECT_GE(c.v, -1e-5f);
            EXPECT_LE(c.v, 1.0f + 1e-5f);
        }
    ASSERT_EQ(doc->history.GetSize(), steps + 1);
    EXPECT_EQ(doc->history[doc->historyIndex]->name, "Unfold");
    frame->RunCommand(ID_EDIT_UNDO);
    Pump(3);
    // After the undo the cube is read as the last group of the working state rather than through
    // cube. Every corner must be back at (5, 5).
    for (const CTriangle* t : doc->workingState->groups[doc->workingState->groups.GetSize() - 1]->triangles)
        for (const CTexCoord& c : t->texCoords) EXPECT_EQ(c, CTexCoord(5.0f, 5.0f));
}

// Builds the dialog directly, with false for flatten mode, and calls its handlers without a modal
// loop. Here both angle controls must be shown, so angleShown ANDs them.
TEST_F(UnwrapGui, FlattenShowsTheAngleAndCancelChangesNothing) {
    CGroup* cube = AddSelectedCube();
    const int steps = doc->history.GetSize();
    int result = 0;
    bool angleShown = false;
    std::string title;
    {
        CDialogUnwrap dialog(frame, *doc, false);
        title = dialog.GetTitle().ToStdString();
        angleShown = dialog.AngleControl()->IsShown() && dialog.AngleLabel()->IsShown();
        dialog.AngleControl()->SetValue(10);
        // Next copies the angle control's 10 into the session's maxAngle.
        dialog.OnNext();
        EXPECT_EQ(dialog.Session().maxAngle, 10);
        dialog.OnCancelButton();
        result = dialog.GetReturnCode();
    }
    EXPECT_EQ(title, "Flatten Texture Coordinates");
    EXPECT_TRUE(angleShown);
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(doc->history.GetSize(), steps);
    for (const CTriangle* t : cube->triangles)
        for (const CTexCoord& c : t->texCoords) EXPECT_EQ(c, CTexCoord(5.0f, 5.0f));
}

// The cube is deselected first, so U should open no dialog.
TEST_F(UnwrapGui, UWithoutASelectionOpensNothing) {
    AddSelectedCube();
    doc->workingState->groups[doc->workingState->groups.GetSize() - 1]->SelectAll(false);
    doc->RebuildSelection();
    const int steps = doc->history.GetSize();
    CDialogScript script({[](CDialogUnwrap* dialog) { dialog->OnCancelButton(); }});
    // Ten rounds are enough. Done() staying 0 shows that Notify never found a dialog and ran no
    // step.
    PressWithScript(script, 'u', 10);
    EXPECT_EQ(script.Done(), 0u);
    EXPECT_EQ(doc->history.GetSize(), steps);
}

TEST_F(UnwrapGui, TheFlattenCommandRecordsFlattenAfterOk) {
    CGroup* cube = AddSelectedCube();
    const int steps = doc->history.GetSize();
    std::string title;
    CDialogScript script({
        [&](CDialogUnwrap* dialog) {
            title = dialog->GetTitle().ToStdString();
            dialog->OnOK();
        },
        [&](CDialogUnwrap* dialog) {
            if (dialog != nullptr) dialog->OnCancelButton();
        },
    });
    // The timer starts before the command, because RunUnwrapCommand runs the dialog modally and
    // does not return until it closes.
    script.Start(150);
    // The command with the undo step, in flatten mode.
    RunUnwrapCommand(*doc, frame, false);
    script.Stop();
    EXPECT_EQ(title, "Flatten Texture Coordinates");
    ASSERT_EQ(doc->history.GetSize(), steps + 1);
    EXPECT_EQ(doc->history[doc->historyIndex]->name, "Flatten");
    for (const CTriangle* t : cube->triangles)
        for (const CTexCoord& c : t->texCoords) {
            EXPECT_GE(c.u, -1e-5f);
            EXPECT_LE(c.u, 1.0f + 1e-5f);
        }
}
