// File > Import and Export > Half-Life Model in the running main frame: both
// items enabled, the sample man.mdl (with its texture and sequence-group
// companions in a scratch folder) textured on screen with an Undo "Import".
#include <filesystem>
#include <string>

#include "resources/CommandIds.h"
#include "TexturedShell.h"

namespace {

const std::string kMdlImportSamples = "/usr/share/assimp/models/MDL/MDL (HL1)/";

class MdlImportGuiTest : public TexturedShellFixture {};

TEST_F(MdlImportGuiTest, ManShowsTexturedAndUndoOffersImport) {
    for (int command : {ID_IMPORT_MDL, ID_EXPORT_MDL}) {
        SCommandUI ui;
        frame->UpdateCommandUI(command, ui);
        EXPECT_TRUE(ui.enabled) << command;
    }
    for (const char* name : {"man.mdl", "manT.mdl", "man01.mdl"}) {
        ASSERT_TRUE(std::filesystem::exists(kMdlImportSamples + name)) << "scripts/install-deps.sh installs assimp-testmodels";
        std::filesystem::copy_file(kMdlImportSamples + name, tempDir + "/" + name);
    }
    int width = 0, height = 0;
    const int colouredBefore = ColouredPixels(RenderFront(3, width, height));
    host->chosenFiles.push_back(tempDir + "/man.mdl");
    frame->RunCommand(ID_IMPORT_MDL);
    Pump();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_GT(doc->GetTriangleCount(false), 0);
    EXPECT_EQ(doc->workingState->bones.GetSize(), 8);
    const std::vector<uint8_t> textured = RenderFront(3, width, height);
    ASSERT_FALSE(textured.empty());
    EXPECT_GT(ColouredPixels(textured), 200 + colouredBefore);
    SCommandUI undo;
    frame->UpdateCommandUI(ID_EDIT_UNDO, undo);
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(undo.text, "Undo \"Import\"\tCtrl+Z");
}

}  // namespace
