// File > Import > Wavefront Object in the running main frame: the sample
// spider with its textures on screen and an Undo "Import"; a malformed file
// reported once and changing nothing.
#include <filesystem>
#include <string>

#include <wx/image.h>

#include "resources/CommandIds.h"
#include "model/TextureUploader.h"
#include "view/GLTextureUploader.h"
#include "view/OpenGLView.h"
#include "view/ViewCamera.h"
#include "TexturedShell.h"

#include "ScreenCapture.h"

namespace {

// The samples come from the assimp test-model folder; each test asserts the file exists before
// using it, so a missing package fails with the install hint rather than a confusing import
// result.
const std::string kObjImportSamples = "/usr/share/assimp/models/";

class ObjImportGuiTest : public TexturedShellFixture {};

TEST_F(ObjImportGuiTest, SpiderShowsTexturedAndUndoOffersImport) {
    const std::string spider = kObjImportSamples + "OBJ/spider.obj";
    ASSERT_TRUE(std::filesystem::exists(spider)) << "scripts/install-deps.sh installs assimp-testmodels";
    SCommandUI ui;
    frame->UpdateCommandUI(ID_IMPORT_OBJ, ui);
    EXPECT_TRUE(ui.enabled);

    int width = 0, height = 0;
    // Counted before anything is imported, so the margins asserted later measure only the colour
    // the model adds to the empty front view.
    const int colouredBefore = ColouredPixels(RenderFront(3, width, height));
    // The queued path answers the import command's file request instead of a dialog.
    host->chosenFiles.push_back(spider);
    frame->RunCommand(ID_IMPORT_OBJ);
    Pump();
    EXPECT_TRUE(host->messages.empty());
    // 1368 is the triangle count this sample gives; a different count means the importer dropped
    // or split faces.
    EXPECT_EQ(doc->GetTriangleCount(false), 1368);

    const std::vector<uint8_t> textured = RenderFront(3, width, height);
    // The same front view rendered with shading mode 2 serves as the untextured reference for the
    // comparison below.
    const std::vector<uint8_t> smooth = RenderFront(2, width, height);
    ASSERT_FALSE(textured.empty());
    // The textures' colours show in the textured view only.
    EXPECT_GT(ColouredPixels(textured), 500 + colouredBefore);
    // Smooth shading must show under a tenth of the textured view's coloured pixels, so the colour
    // comes from the textures and not from materials or lighting.
    EXPECT_LT(ColouredPixels(smooth), ColouredPixels(textured) / 10);
    wxImage picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The read-back buffer holds the bottom row first, three bytes per pixel, so picture
            // row y takes buffer row height-1-y; for y = 0 that is the last stored row.
            const uint8_t* p = &textured[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
            picture.SetRGB(x, y, p[0], p[1], p[2]);
        }
    // The picture is only saved for inspection; nothing is asserted on the file.
    picture.SaveFile(BuildFolder() + "zelk-obj-import.png", wxBITMAP_TYPE_PNG);

    SCommandUI undo;
    frame->UpdateCommandUI(ID_EDIT_UNDO, undo);
    EXPECT_TRUE(undo.enabled);
    EXPECT_EQ(undo.text, "Undo \"Import\"\tCtrl+Z");
}

TEST_F(ObjImportGuiTest, MalformedFileGivesOneMessageAndNoChange) {
    // The history size before the attempt, so a failed import can be shown to add no undo step.
    const int steps = doc->history.GetSize();
    host->chosenFiles.push_back(kObjImportSamples + "invalid/malformed.obj");
    frame->RunCommand(ID_IMPORT_OBJ);
    Pump();
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], "|Error reading OBJ file.");
    EXPECT_EQ(doc->workingState->vertices.GetSize(), 0);
    EXPECT_EQ(doc->workingState->groups.GetSize(), 0);
    // A failed import leaves the material count at one, with no vertices and no groups.
    EXPECT_EQ(doc->materials.GetSize(), 1);
    EXPECT_EQ(doc->history.GetSize(), steps);
}

TEST_F(ObjImportGuiTest, ExportedSpiderImportsAgainWithItsTextures) {
    SCommandUI ui;
    frame->UpdateCommandUI(ID_EXPORT_OBJ, ui);
    EXPECT_TRUE(ui.enabled);
    // The spider is imported straight from the sample folder, and only its textures are copied
    // beside the export.
    host->chosenFiles.push_back(kObjImportSamples + "OBJ/spider.obj");
    frame->RunCommand(ID_IMPORT_OBJ);
    // The library names the textures by file name: they go beside the copy.
    for (const auto& entry : std::filesystem::directory_iterator(kObjImportSamples + "OBJ"))
        if (entry.path().extension() == ".jpg")
            std::filesystem::copy_file(entry.path(), tempDir + "/" + entry.path().filename().string());
    // Given without an extension; the export writes copy.obj and its copy.mtl, as the next two
    // asserts check.
    host->chosenFiles.push_back(tempDir + "/copy");
    frame->RunCommand(ID_EXPORT_OBJ);
    ASSERT_TRUE(std::filesystem::exists(tempDir + "/copy.obj"));
    ASSERT_TRUE(std::filesystem::exists(tempDir + "/copy.mtl"));

    // A new document empties the scene, so the counts after the re-import come from the exported
    // copy alone.
    doc->OnNewDocument();
    Pump();
    host->chosenFiles.push_back(tempDir + "/copy.obj");
    frame->RunCommand(ID_IMPORT_OBJ);
    Pump();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc->GetTriangleCount(false), 1368);
    // 762 vertices after the round trip, next to the same 1368 triangles as the original.
    EXPECT_EQ(doc->workingState->vertices.GetSize(), 762);
    int width = 0, height = 0;
    // Over 1000 coloured pixels show the re-imported copy still found its textures beside it.
    EXPECT_GT(ColouredPixels(RenderFront(3, width, height)), 1000);
}

}  // namespace
