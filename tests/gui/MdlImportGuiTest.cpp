// File > Import and Export > Half-Life Model in the running main frame: both
// items enabled, the sample man.mdl (with its texture and sequence-group
// companions in a scratch folder) textured on screen with an Undo "Import".
#include <filesystem>
#include <string>

#include "resources/CommandIds.h"
#include "model/TextureUploader.h"
#include "view/GLTextureUploader.h"
#include "view/OpenGLView.h"
#include "view/ViewCamera.h"
#include "ShellFixture.h"

namespace {

const std::string kSamples = "/usr/share/assimp/models/MDL/MDL (HL1)/";

// Pixels of a frame whose colour is far from grey (texture colours; lit
// untextured surfaces and the background stay near grey).
int ColouredPixels(const std::vector<uint8_t>& rgb) {
    int count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        if (std::max({std::abs(r - g), std::abs(g - b), std::abs(r - b)}) > 40) ++count;
    }
    return count;
}

class MdlImportGuiTest : public ShellFixture {
protected:
    void SetUp() override {
        SetTextureUploader(&CGLTextureUploader::Instance());
        ShellFixture::SetUp();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        SetTextureUploader(nullptr);
    }

    std::vector<uint8_t> RenderFront(int shading) {
        COpenGLView* view = frame->GetViewport(0, 0);
        view->SetViewMode(VIEW_FRONT);
        view->SetShadingMode(shading);
        view->FitView(false);
        Pump();
        int width = 0, height = 0;
        return view->ReadFramePixels(width, height);
    }
};

TEST_F(MdlImportGuiTest, ManShowsTexturedAndUndoOffersImport) {
    for (int command : {ID_IMPORT_MDL, ID_EXPORT_MDL}) {
        SCommandUI ui;
        frame->UpdateCommandUI(command, ui);
        EXPECT_TRUE(ui.enabled) << command;
    }
    for (const char* name : {"man.mdl", "manT.mdl", "man01.mdl"}) {
        ASSERT_TRUE(std::filesystem::exists(kSamples + name)) << "scripts/install-deps.sh installs assimp-testmodels";
        std::filesystem::copy_file(kSamples + name, tempDir + "/" + name);
    }
    const int colouredBefore = ColouredPixels(RenderFront(3));
    host->chosenFiles.push_back(tempDir + "/man.mdl");
    frame->RunCommand(ID_IMPORT_MDL);
    Pump();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_GT(doc->GetTriangleCount(false), 0);
    EXPECT_EQ(doc->workingState->bones.GetSize(), 8);
    const std::vector<uint8_t> textured = RenderFront(3);
    ASSERT_FALSE(textured.empty());
    EXPECT_GT(ColouredPixels(textured), 200 + colouredBefore);
    SCommandUI undo;
    frame->UpdateCommandUI(ID_EDIT_UNDO, undo);
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(undo.text, "Undo \"Import\"\tCtrl+Z");
}

}  // namespace
