// Plug-ins in the running main frame, built over a scratch program folder
// holding msModelLib.so and the test import plug-in: File > Import ends with
// a separator and the plug-in's title, and choosing it shows the imported
// model with an Undo "Import".
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <wx/menu.h>

#include "app/MainMenu.h"
#include "exchange/PluginHost.h"
#include "resources/CommandIds.h"
#include "view/OpenGLView.h"
#include "view/ViewCamera.h"
#include "ShellFixture.h"

namespace {

class PluginMenuGuiTest : public ShellFixture {
protected:
    // The plug-ins beside the program: built file, name in the program folder.
    virtual std::vector<std::pair<std::string, std::string>> Plugins() const {
        return {{"msTestImport.so", "msImport.so"}};
    }

    void SetUp() override {
        char pattern[] = "/tmp/zelk-plugins-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        programFolder = pattern;
        const std::string built = ZELK_PLUGIN_DIR;
        std::filesystem::create_symlink(built + "/msModelLib.so", programFolder + "/msModelLib.so");
        for (const auto& [file, name] : Plugins())
            std::filesystem::create_symlink(built + "/" + file, programFolder + "/" + name);
        SetPluginFolder(programFolder);
        SetPluginDiscoverySeconds(2.0);
        ShellFixture::SetUp();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        SetPluginFolder("");
        SetPluginDiscoverySeconds(5.0);
        std::error_code error;
        std::filesystem::remove_all(programFolder, error);
    }

    wxMenu* Submenu(int position) {
        return FileMenuOf(frame->GetMenuBar())->FindItemByPosition(position)->GetSubMenu();
    }

    std::string programFolder;
};

TEST_F(PluginMenuGuiTest, ImportPlugInIsListedAndImportsTheModel) {
    wxMenu* import = Submenu(FILE_MENU_IMPORT_POSITION);
    ASSERT_NE(import, nullptr);
    const size_t count = import->GetMenuItemCount();
    ASSERT_GE(count, 2u);
    EXPECT_TRUE(import->FindItemByPosition(count - 2)->IsSeparator());
    EXPECT_EQ(import->FindItemByPosition(count - 1)->GetItemLabelText().ToStdString(), "Test Import...");
    wxMenu* exportMenu = Submenu(FILE_MENU_EXPORT_POSITION);
    EXPECT_TRUE(exportMenu->FindItemByPosition(exportMenu->GetMenuItemCount() - 1)->IsSeparator());
    ASSERT_EQ(frame->GetPlugins().size(), 1u);
    EXPECT_EQ(frame->GetPlugins()[0]->command, ID_PLUGIN_FIRST);
    SCommandUI ui;
    frame->UpdateCommandUI(ID_PLUGIN_FIRST, ui);
    EXPECT_TRUE(ui.enabled);

    frame->RunCommand(ID_PLUGIN_FIRST);
    Pump();
    EXPECT_TRUE(host->messages.empty());
    EXPECT_NE(doc->FindGroupByName("first"), nullptr);
    EXPECT_NE(doc->FindGroupByName("second"), nullptr);
    EXPECT_EQ(doc->GetTriangleCount(false), 4);
    SCommandUI undo;
    frame->UpdateCommandUI(ID_EDIT_UNDO, undo);
    EXPECT_EQ(undo.text, "Undo \"Import\"\tCtrl+Z");

    // The model shows: the view differs from the same view after Undo.
    COpenGLView* view = frame->GetViewport(0, 0);
    view->SetViewMode(VIEW_FRONT);
    view->SetShadingMode(2);
    view->FitView(false);
    Pump();
    int width = 0, height = 0;
    const std::vector<uint8_t> imported = view->ReadFramePixels(width, height);
    frame->RunCommand(ID_EDIT_UNDO);
    Pump();
    EXPECT_EQ(doc->GetTriangleCount(false), 0);
    const std::vector<uint8_t> undone = view->ReadFramePixels(width, height);
    ASSERT_EQ(imported.size(), undone.size());
    int differing = 0;
    for (size_t i = 0; i + 2 < imported.size(); i += 3)
        differing += imported[i] != undone[i] || imported[i + 1] != undone[i + 1] || imported[i + 2] != undone[i + 2];
    EXPECT_GT(differing, 1000);
}

// A plug-in that crashes and one that hangs when created sit beside the
// program: the main frame is made all the same, with only the sound plug-in
// in the menu.
class HostilePluginMenuGuiTest : public PluginMenuGuiTest {
protected:
    std::vector<std::pair<std::string, std::string>> Plugins() const override {
        return {{"msTestCrashing.so", "msA.so"}, {"msTestImport.so", "msImport.so"}, {"msTestHanging.so", "msZ.so"}};
    }
};

TEST_F(HostilePluginMenuGuiTest, PlugInsThatCrashOrHangAreLeftOutOfTheMenu) {
    ASSERT_EQ(frame->GetPlugins().size(), 1u);
    EXPECT_EQ(frame->GetPlugins()[0]->dllName, "msImport.so");
    EXPECT_EQ(frame->GetPlugins()[0]->command, ID_PLUGIN_FIRST);
    wxMenu* import = Submenu(FILE_MENU_IMPORT_POSITION);
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->FindItemByPosition(import->GetMenuItemCount() - 1)->GetItemLabelText().ToStdString(),
              "Test Import...");
}

}  // namespace
