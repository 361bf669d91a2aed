// File > Import and Export through Assimp in the running main frame: the
// seven menu items enabled, the sample test1.3ds on screen with its textures
// and an Undo "Import".
#include <filesystem>
#include <string>

#include "resources/CommandIds.h"
#include "model/TextureUploader.h"
#include "view/GLTextureUploader.h"
#include "view/OpenGLView.h"
#include "view/ViewCamera.h"
#include "ShellFixture.h"

namespace {

const std::string kSamples = "/usr/share/assimp/models/";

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

// Pixels that differ from the frame's first pixel (the background).
int DrawnPixels(const std::vector<uint8_t>& rgb) {
    int count = 0;
    for (size_t i = 3; i + 2 < rgb.size(); i += 3)
        if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2]) ++count;
    return count;
}

class AssimpExchangeGuiTest : public ShellFixture {
protected:
    void SetUp() override {
        SetTextureUploader(&CGLTextureUploader::Instance());
        ShellFixture::SetUp();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        SetTextureUploader(nullptr);
    }

    std::vector<uint8_t> RenderTop(int shading) {
        COpenGLView* view = frame->GetViewport(0, 0);
        view->SetViewMode(VIEW_TOP);
        view->SetShadingMode(shading);
        view->FitView(false);
        Pump();
        int width = 0, height = 0;
        return view->ReadFramePixels(width, height);
    }
};

TEST_F(AssimpExchangeGuiTest, ItemsAreEnabledAndTest1ShowsWithUndoImport) {
    for (int command : {ID_IMPORT_3DS, ID_IMPORT_BLENDER, ID_IMPORT_FBX, ID_IMPORT_COLLADA, ID_EXPORT_3DS,
                        ID_EXPORT_FBX, ID_EXPORT_COLLADA}) {
        SCommandUI ui;
        frame->UpdateCommandUI(command, ui);
        EXPECT_TRUE(ui.enabled) << command;
    }

    const std::string sample = kSamples + "3DS/test1.3ds";
    ASSERT_TRUE(std::filesystem::exists(sample)) << "scripts/install-deps.sh installs assimp-testmodels";
    const int drawnBefore = DrawnPixels(RenderTop(3));
    host->chosenFiles.push_back(sample);
    frame->RunCommand(ID_IMPORT_3DS);
    Pump();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc->GetTriangleCount(false), 108);
    EXPECT_EQ(doc->workingState->groups.GetSize(), 9);

    const std::vector<uint8_t> textured = RenderTop(3);
    ASSERT_FALSE(textured.empty());
    EXPECT_GT(DrawnPixels(textured), drawnBefore + 1000);
    EXPECT_GT(ColouredPixels(textured), 500);

    SCommandUI undo;
    frame->UpdateCommandUI(ID_EDIT_UNDO, undo);
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(undo.text, "Undo \"Import\"\tCtrl+Z");
}

}  // namespace
