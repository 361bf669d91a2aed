// Files dropped onto the main window and the viewport's "Background Image..."
// command: dropped models open one after the other, a dropped picture goes
// behind the active view, and a picture chosen in a view makes the
// background-image tool current without switching it off when it already is.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <wx/dnd.h>
#include <wx/image.h>

#include "model/PathUtil.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"

namespace {

namespace fs = std::filesystem;

// Fixture helpers that write models and pictures into tempDir, drop them on the frame's drop
// target and read back the document's groups and the frame's current tool.
class FileDropAndBackgroundTest : public ShellFixture {
protected:

    // Saves a model of one triangle in a group of the given name.
    std::string SaveModel(const std::string& file, const std::string& groupName) {
        // Starts from an empty document, which the first test checks has no groups, so each saved
        // file holds only the one group made here.
        doc->OnNewDocument();
        CGroup* group = doc->GetGroup(doc->CreateGroup(groupName));
        // The vertices go into the document before the triangle refers to them; the normals are
        // then worked out from this one triangle before saving.
        CVertex* v[3] = {new CVertex(0, 0, 0, false), new CVertex(1, 0, 0, false), new CVertex(0, 1, 0, false)};
        for (CVertex* vertex : v) doc->AddVertex(vertex);
        group->AddTriangle(new CTriangle(v[0], v[1], v[2]));
        doc->CalculateNormals();
        doc->SaveState("model");
        const std::string path = tempDir + "/" + file;
        EXPECT_TRUE(doc->OnSaveDocument(path));
        return path;
    }

    // A single colour over the whole picture, saved as BMP, one of the types in the command's
    // "Picture files" filter.
    std::string SavePicture(const std::string& file, int width, int height) {
        wxImage image(width, height);
        image.SetRGB(wxRect(0, 0, width, height), 40, 90, 200);
        const std::string path = tempDir + "/" + file;
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_BMP));
        return path;
    }

    // Calls the target's OnDropFiles directly at point 10,10 instead of performing a drag, so the
    // whole list arrives as one drop.
    void Drop(const std::vector<std::string>& paths) {
        auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
        ASSERT_NE(target, nullptr) << "the main window accepts dropped files";
        wxArrayString files;
        for (const std::string& path : paths) files.Add(wxString::FromUTF8(path));
        EXPECT_TRUE(target->OnDropFiles(10, 10, files));
        Pump(2);
    }

    // Returns an empty string for a document with no groups, so GetGroup(0) is never called on an
    // empty list.
    std::string FirstGroupName() const {
        if (doc->workingState->groups.GetSize() == 0) return std::string();
        return doc->GetGroup(0)->name;
    }

    // The null check keeps "no current tool" from matching when GetTool also returns null.
    bool BackgroundToolCurrent() const {
        return frame->GetCurrentTool() != nullptr && frame->GetCurrentTool() == frame->GetTool(TOOL_BACKGROUND_IMAGE);
    }
};

TEST_F(FileDropAndBackgroundTest, TwoDroppedModelsOpenInTurnAndTheSecondStays) {
    const std::string first = SaveModel("first.zlm", "First");
    const std::string second = SaveModel("second.zlm", "Second");
    doc->OnNewDocument();
    ASSERT_EQ(doc->workingState->groups.GetSize(), 0);

    // Both files arrive in one drop. The path name, the single group and its name show that the
    // second open replaced the first instead of merging with it.
    Drop({first, second});
    EXPECT_EQ(doc->GetPathName(), second);
    EXPECT_EQ(FirstGroupName(), "Second");
    EXPECT_EQ(doc->workingState->groups.GetSize(), 1);
    // The streamed message is only evaluated when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(host->messages.empty()) << host->messages.front();
}

TEST_F(FileDropAndBackgroundTest, ADroppedPictureGoesBehindTheActiveViewAndKeepsTheModel) {
    const std::string model = SaveModel("model.zlm", "Kept");
    ASSERT_TRUE(frame->OpenDocumentFile(model));
    const std::string picture = SavePicture("back.bmp", 30, 20);
    // Viewport (1,0) is the top view (mode 4). Making it active, and checking that (0,0) gets
    // nothing, shows that the picture follows the active view.
    COpenGLView* top = frame->GetViewport(1, 0);
    frame->SetActiveView(top);

    Drop({picture});
    EXPECT_TRUE(top->HasBackgroundImage());
    EXPECT_EQ(top->GetBackgroundImagePath(), picture);
    EXPECT_FALSE(frame->GetViewport(0, 0)->HasBackgroundImage());
    EXPECT_EQ(doc->GetPathName(), model) << "the model stays open";
    EXPECT_EQ(FirstGroupName(), "Kept");
    EXPECT_TRUE(BackgroundToolCurrent());
}

TEST_F(FileDropAndBackgroundTest, BackgroundImageCommandChoosesThePictureAndTheTool) {
    // With separate folders remembered, the chosen folder is stored under "DirBgImage". The second
    // request below must start there.
    g_settings.SetInt(REMEMBER_SEPARATE_DIRS, 1);
    const std::string front = SavePicture("front.bmp", 30, 20);
    const std::string top = SavePicture("top.bmp", 16, 16);
    COpenGLView* frontView = frame->GetViewport(0, 0);
    COpenGLView* topView = frame->GetViewport(1, 0);
    ASSERT_EQ(frontView->GetViewMode(), 0);
    ASSERT_EQ(topView->GetViewMode(), 4);

    // The command's item reads "Background Image..." while the view has none.
    frame->SetActiveView(frontView);
    SCommandUI before;
    frame->UpdateCommandUI(ID_VIEWPORT_BACKGROUND_IMAGE, before);
    EXPECT_EQ(before.text, "Background Image...");

    // chosenFiles queues the answer for the next file dialog, and fileRequests records every
    // dialog that is asked for, with its filters and start folder.
    host->chosenFiles.push_back(front);
    frame->RunCommand(ID_VIEWPORT_BACKGROUND_IMAGE);
    ASSERT_EQ(host->fileRequests.size(), 1u);
    ASSERT_FALSE(host->fileRequests[0].filters.empty());
    EXPECT_EQ(host->fileRequests[0].filters[0].label, "Picture files(*.bmp;*.jpg;*.jpeg;*.tga)");
    EXPECT_TRUE(frontView->HasBackgroundImage());
    EXPECT_EQ(host->GetRememberedFolder("DirBgImage"), GetPathDirectory(front));
    EXPECT_TRUE(BackgroundToolCurrent());
    SCommandUI tool;
    frame->UpdateCommandUI(ID_EDIT_BACKGROUND_IMAGE, tool);
    EXPECT_TRUE(tool.enabled);
    EXPECT_TRUE(tool.checked);
    SCommandUI after;
    frame->UpdateCommandUI(ID_VIEWPORT_BACKGROUND_IMAGE, after);
    EXPECT_EQ(after.text, "Remove Background Image");

    // A second picture while the tool is current keeps the tool current, and
    // the dialog now starts in the remembered folder.
    frame->SetActiveView(topView);
    host->chosenFiles.push_back(top);
    frame->RunCommand(ID_VIEWPORT_BACKGROUND_IMAGE);
    ASSERT_EQ(host->fileRequests.size(), 2u);
    EXPECT_EQ(host->fileRequests[1].initialFolder, GetPathDirectory(front));
    EXPECT_TRUE(topView->HasBackgroundImage());
    EXPECT_TRUE(BackgroundToolCurrent());

    // Removing one image keeps the tool while another view has one; removing
    // the last one leaves the tool and greys its command.
    frame->SetActiveView(frontView);
    // The front view already has an image, so the command removes it and asks for no file. The
    // final request count of 2 confirms this.
    frame->RunCommand(ID_VIEWPORT_BACKGROUND_IMAGE);
    EXPECT_FALSE(frontView->HasBackgroundImage());
    EXPECT_TRUE(BackgroundToolCurrent());
    frame->SetActiveView(topView);
    // Only after the last image is removed does the current tool drop to null and the tool's
    // command become disabled.
    frame->RunCommand(ID_VIEWPORT_BACKGROUND_IMAGE);
    EXPECT_FALSE(topView->HasBackgroundImage());
    EXPECT_EQ(frame->GetCurrentTool(), nullptr);
    SCommandUI greyed;
    frame->UpdateCommandUI(ID_EDIT_BACKGROUND_IMAGE, greyed);
    EXPECT_FALSE(greyed.enabled);
    EXPECT_EQ(host->fileRequests.size(), 2u) << "removing asks for no file";
}

TEST_F(FileDropAndBackgroundTest, BackgroundImageCommandIsGreyedOutsideAxisViews) {
    COpenGLView* perspective = frame->GetViewport(1, 1);
    // Mode 6 is the perspective view in (1,1). Here the command is disabled rather than asking for
    // a picture.
    ASSERT_EQ(perspective->GetViewMode(), 6);
    frame->SetActiveView(perspective);
    SCommandUI ui;
    frame->UpdateCommandUI(ID_VIEWPORT_BACKGROUND_IMAGE, ui);
    EXPECT_FALSE(ui.enabled);
}

}  // namespace
