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

const std::string kSamples = "/usr/share/assimp/models/MS3D/";

int ColouredPixels(const std::vector<uint8_t>& rgb) {
    int count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        if (std::max({std::abs(r - g), std::abs(g - b), std::abs(r - b)}) > 40) ++count;
    }
    return count;
}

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
    const std::string jeep = kSamples + "jeep1.ms3d";
    ASSERT_TRUE(std::filesystem::exists(jeep)) << "scripts/install-deps.sh installs assimp-testmodels";
    int width = 0, height = 0;
    const int colouredBefore = ColouredPixels(RenderFront(3, width, height));
    host->chosenFiles.push_back(jeep);
    frame->RunCommand(ID_IMPORT_MS3D);
    Pump();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc->GetTriangleCount(false), 2032);
    const std::vector<uint8_t> textured = RenderFront(3, width, height);
    const std::vector<uint8_t> smooth = RenderFront(2, width, height);
    EXPECT_GT(ColouredPixels(textured), 500 + colouredBefore);
    EXPECT_LT(ColouredPixels(smooth), ColouredPixels(textured) / 10);
    SCommandUI undo;
    frame->UpdateCommandUI(ID_EDIT_UNDO, undo);
    EXPECT_EQ(undo.text, "Undo \"Import\"\tCtrl+Z");
}

}  // namespace
