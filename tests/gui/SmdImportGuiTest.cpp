// File > Import and Export > Half-Life SMD in the running main frame: the
// sample grail textured on screen with an Undo "Import", and a file with a
// missing section reported once without a step.
#include <filesystem>
#include <fstream>
#include <string>

#include "resources/CommandIds.h"
#include "model/TextureUploader.h"
#include "view/GLTextureUploader.h"
#include "view/OpenGLView.h"
#include "view/ViewCamera.h"
#include "TexturedShell.h"

namespace {

// These are the SMD samples that the assimp test models install, read from the system.
const std::string kSamples = "/usr/share/assimp/models/SMD/";

class SmdImportGuiTest : public TexturedShellFixture {};

TEST_F(SmdImportGuiTest, GrailShowsTexturedAndUndoOffersImport) {
    const std::string grail = kSamples + "holy_grailref.smd";
    ASSERT_TRUE(std::filesystem::exists(grail)) << "scripts/install-deps.sh installs assimp-testmodels";
    for (int command : {ID_IMPORT_SMD, ID_EXPORT_SMD}) {
        SCommandUI ui;
        frame->UpdateCommandUI(command, ui);
        EXPECT_TRUE(ui.enabled) << command;
    }
    int width = 0, height = 0;
    // The coloured pixels of the empty scene form a baseline, so that only the grail's texture
    // counts.
    const int colouredBefore = ColouredPixels(RenderFront(3, width, height));
    // The queued path answers the import command's file chooser.
    host->chosenFiles.push_back(grail);
    frame->RunCommand(ID_IMPORT_SMD);
    Pump();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc->GetTriangleCount(false), 896);
    const std::vector<uint8_t> textured = RenderFront(3, width, height);
    // Shading 3 draws textures and shading 2 draws smooth untextured surfaces, so the gold shows
    // in the first but not the second.
    const std::vector<uint8_t> smooth = RenderFront(2, width, height);
    ASSERT_FALSE(textured.empty());
    // The grail's gold shows in the textured view only.
    EXPECT_GT(ColouredPixels(textured), 500 + colouredBefore);
    EXPECT_LT(ColouredPixels(smooth), ColouredPixels(textured) / 10);
    SCommandUI undo;
    frame->UpdateCommandUI(ID_EDIT_UNDO, undo);
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(undo.text, "Undo \"Import\"\tCtrl+Z");

    // Exported and imported again: the same triangles.
    host->chosenFiles.push_back(tempDir + "/copy");
    frame->RunCommand(ID_EXPORT_SMD);
    ASSERT_TRUE(std::filesystem::exists(tempDir + "/copy.smd"));
    // A new document empties the model, so the second count of 896 comes from the exported copy
    // alone.
    doc->OnNewDocument();
    Pump();
    host->chosenFiles.push_back(tempDir + "/copy.smd");
    frame->RunCommand(ID_IMPORT_SMD);
    Pump();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc->GetTriangleCount(false), 896);
}

TEST_F(SmdImportGuiTest, MissingTrianglesGivesOneMessageAndNoStep) {
    const std::string path = tempDir + "/bones.smd";
    // The file has a nodes and a skeleton section but no triangles section.
    std::ofstream(path, std::ios::binary) << "version 1\nnodes\n0 \"a\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\n";
    const int steps = doc->history.GetSize();
    host->chosenFiles.push_back(path);
    frame->RunCommand(ID_IMPORT_SMD);
    Pump();
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], "|The file doesn't contain triangles");
    EXPECT_EQ(doc->workingState->bones.GetSize(), 0);
    // A failed import adds no undo step and keeps no bones from the file.
    EXPECT_EQ(doc->history.GetSize(), steps);
}

}  // namespace
