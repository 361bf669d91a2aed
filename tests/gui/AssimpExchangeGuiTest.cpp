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
#include "TexturedShell.h"

namespace {

const std::string kSamples = "/usr/share/assimp/models/";

// Pixels that differ from the frame's first pixel (the background).
int DrawnPixels(const std::vector<uint8_t>& rgb) {
    int count = 0;
    for (size_t i = 3; i + 2 < rgb.size(); i += 3)
        if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2]) ++count;
    return count;
}

class AssimpExchangeGuiTest : public TexturedShellFixture {
protected:
    std::vector<uint8_t> RenderTop(int shading) {
        int width = 0, height = 0;
        return Render(VIEW_TOP, shading, width, height);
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
