// File > Import and Export > MilkShape3D Binary and the Pelmar exports in the
// running main frame: the five items enabled, F10 asking for a floor file,
// and the sample jeep textured on screen with an Undo "Import".
#include <filesystem>
#include <string>

#include "resources/CommandIds.h"
#include "model/TextureUploader.h"
#include "view/GLTextureUploader.h"
#include "view/OpenGLView.h"
#include "view/ViewCamera.h"
#include "ShellFixture.h"

namespace {

const std::string kMs3dPelmarSamples = "/usr/share/assimp/models/MS3D/";

class Ms3dPelmarGuiTest : public ShellFixture {
protected:
    void SetUp() override {
        SetTextureUploader(&CGLTextureUploader::Instance());
        ShellFixture::SetUp();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        SetTextureUploader(nullptr);
    }

    std::vector<uint8_t> RenderFront(int shading, int& width, int& height) {
        COpenGLView* view = frame->GetViewport(0, 0);
        view->SetViewMode(VIEW_FRONT);
        view->SetShadingMode(shading);
        view->FitView(false);
        Pump();
        return view->ReadFramePixels(width, height);
    }
};

TEST_F(Ms3dPelmarGuiTest, ItemsEnabledAndF10AsksForAFloorFile) {
    for (int command : {ID_IMPORT_MS3D, ID_EXPORT_MS3D, ID_EXPORT_PELMAR_SKELETON, ID_EXPORT_PELMAR_FLOOR,
                        ID_EXPORT_PELMAR_MODEL}) {
        SCommandUI ui;
        frame->UpdateCommandUI(command, ui);
        EXPECT_TRUE(ui.enabled) << command;
    }
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = WXK_F10;
    event.SetEventObject(frame);
    host->chosenFiles.push_back(tempDir + "/level.floor");
    frame->ProcessWindowEvent(event);
    Pump();
    ASSERT_EQ(host->fileRequests.size(), 1u);
    EXPECT_EQ(host->fileRequests[0].defaultExtension, "floor");
    EXPECT_TRUE(std::filesystem::exists(tempDir + "/level.floor"));
}

TEST_F(Ms3dPelmarGuiTest, JeepShowsTexturedAndUndoOffersImport) {
    const std::string jeep = kMs3dPelmarSamples + "jeep1.ms3d";
    ASSERT_TRUE(std::filesystem::exists(jeep)) << "scripts/install-deps.sh installs assimp-testmodels";
    int width = 0, height = 0;
    host->chosenFiles.push_back(jeep);
    frame->RunCommand(ID_IMPORT_MS3D);
    Pump();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc->GetTriangleCount(false), 2032);
    const std::vector<uint8_t> textured = RenderFront(3, width, height);
    const std::vector<uint8_t> smooth = RenderFront(2, width, height);
    // The jeep's olive paint is close to grey: the texture shows as pixels
    // that differ from the untextured smooth shading.
    ASSERT_EQ(textured.size(), smooth.size());
    int differing = 0;
    for (size_t i = 0; i + 2 < textured.size(); i += 3) {
        int difference = 0;
        for (int k = 0; k < 3; ++k) difference += std::abs(int(textured[i + k]) - int(smooth[i + k]));
        if (difference > 60) ++differing;
    }
    EXPECT_GT(differing, 1000);
    SCommandUI undo;
    frame->UpdateCommandUI(ID_EDIT_UNDO, undo);
    EXPECT_EQ(undo.text, "Undo \"Import\"\tCtrl+Z");
}

}  // namespace
