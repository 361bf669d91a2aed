// The materials panel's logic: naming, deleting with a consistent undo
// history, loading textures, assigning and selecting by material, the
// thumbnail and the double-click that opens the texture file.
#include "document/MaterialsPanelLogic.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "PanelFixtures.h"
#include "model/Material.h"

using doctest::AddCube;
using doctest::AddSquare;

namespace {

// Writes an uncompressed true-colour TGA whose rows are stored top row
// first; rgbAt(x, y) gives the colour of column x, row y from the top.
void WriteTga(const std::string& path, int width, int height,
              const std::function<std::array<uint8_t, 3>(int x, int y)>& rgbAt) {
    // Builds the 18-byte TGA header with every unused field left at zero.
    std::vector<uint8_t> bytes(18, 0);
    // Image type 2 is uncompressed true-colour in the TGA format.
    bytes[2] = 2;
    // Width and height are 16-bit little-endian, low byte first; 64 is written as 64, 0.
    bytes[12] = uint8_t(width & 0xFF);
    bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height & 0xFF);
    bytes[15] = uint8_t(height >> 8);
    // 24 bits a pixel and no alpha, so each pixel takes three bytes.
    bytes[16] = 24;
    bytes[17] = 0x20;  // top row first
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::array<uint8_t, 3> rgb = rgbAt(x, y);
            // TGA stores each pixel as blue, green, red, so the triple from rgbAt is written in
            // reverse order.
            bytes.insert(bytes.end(), {rgb[2], rgb[1], rgb[0]});
        }
    }
    doctest::WriteFileBytes(path, bytes);
}

class MaterialsPanelTest : public PanelTest {
protected:
    // The panel rebuilds its list only when the host's refresh names the materials panel.
    // Double-clicks are recorded in launched instead of opening anything, and they report success.
    void SetUp() override {
        PanelTest::SetUp();
        refreshingHost.onRefresh = [this](unsigned panels) {
            if (panels & PANEL_MATERIALS) panel.RefreshList();
        };
        panel.launchFile = [this](const std::string& path) {
            launched.push_back(path);
            return true;
        };
        // The first refresh makes Lines() show the "[default]" entry before a test does anything.
        panel.RefreshList();
    }

    // Appends count materials through the "new" button.
    void AddMaterials(int count) {
        // With no rename callback, each new material keeps its numbered name.
        for (int n = 0; n < count; ++n) panel.OnNewMaterial(nullptr);
    }
    // Index 0 is the "[default]" entry, so the materials a test adds start at 1.
    CMaterial* Material(int index) { return doc.materials.GetAt(index); }
    // A 64x32 picture whose left half is red and right half green, so a loaded texture's size text
    // reads "64x32".
    std::string WriteRedGreenImage(const std::string& name) {
        const std::string path = TempPath(name);
        WriteTga(path, 64, 32, [](int x, int) {
            return x < 32 ? std::array<uint8_t, 3>{255, 0, 0} : std::array<uint8_t, 3>{0, 255, 0};
        });
        return path;
    }

    CMaterialsPanelLogic panel;
    std::vector<std::string> launched;
};

TEST_F(MaterialsPanelTest, NewMaterialsAreNumberedAfterTheEntriesBeforeThem) {
    EXPECT_EQ(panel.Lines(), std::vector<std::string>{"[default]"});
    const int steps = HistorySize();
    AddMaterials(2);
    EXPECT_EQ(panel.Lines(), (std::vector<std::string>{"[default]", "Material 1", "Material 2"}));
    // The newest entry becomes the selection: with three lines, row 2.
    EXPECT_EQ(panel.GetSelectedRow(), 2);
    // A material without a loaded texture reports 256x256.
    EXPECT_EQ(panel.GetSizeText(), "256x256");
    // Adding materials records no undo step.
    EXPECT_EQ(HistorySize(), steps);

    // With MATERIAL_RENAME the new entry is offered for renaming at once;
    // cancelling keeps the number.
    g_settings.SetInt(MATERIAL_RENAME, 1);
    std::string asked;
    // The callback receives the proposed name. Returning nullopt cancels the rename and keeps
    // "Material 3".
    panel.OnNewMaterial([&](const std::string& current) -> std::optional<std::string> {
        asked = current;
        return std::nullopt;
    });
    EXPECT_EQ(asked, "Material 3");
    EXPECT_EQ(Material(3)->GetName(), "Material 3");
    panel.OnNewMaterial([](const std::string&) { return std::optional<std::string>("Stone"); });
    EXPECT_EQ(Material(4)->GetName(), "Stone");
    EXPECT_EQ(panel.Lines().back(), "Stone");
}

TEST_F(MaterialsPanelTest, DeletingTheThirdOfFiveSelectsTheSecond) {
    AddMaterials(4);
    CGroup* group = AddSquare(doc, "A");
    // Row 3 holds "Material 3", and group A uses it.
    CMaterial* doomed = Material(3);
    group->material = doomed;
    panel.SetSelectedRow(3);
    const int steps = HistorySize();
    panel.OnDeleteMaterial();
    EXPECT_EQ(panel.Lines(), (std::vector<std::string>{"[default]", "Material 1", "Material 2", "Material 4"}));
    EXPECT_EQ(panel.GetSelectedRow(), 2);
    // A group whose material was deleted falls back to the default entry.
    EXPECT_EQ(group->material, Material(0));
    // Deleting records no undo step of its own either.
    EXPECT_EQ(HistorySize(), steps);
}

TEST_F(MaterialsPanelTest, UndoAfterADeleteGivesEveryGroupItsMaterialBack) {
    AddMaterials(3);
    CMaterial* second = Material(2);
    CMaterial* third = Material(3);
    CGroup* groups[3] = {AddSquare(doc, "A"), AddSquare(doc, "B", 2.0f), AddSquare(doc, "C", 4.0f)};
    for (int i = 0; i < 3; ++i) groups[i]->material = Material(i + 1);
    // This step records A, B and C with materials 1, 2 and 3.
    doc.SaveState("materials");

    panel.SetSelectedRow(1);
    // Deletes "Material 1", the material of group A.
    panel.OnDeleteMaterial();
    doc.GetGroup(0)->SelectAll(true);
    // A later step with group A selected, used to check that redo restores it.
    doc.SaveState("after");
    doc.OnEditUndo();  // back to "materials", recorded before the delete

    // The deleted material no longer exists, so the undone step gives group A the default. B and C
    // get their own materials back by pointer.
    EXPECT_EQ(doc.GetGroup(0)->material, Material(0));
    EXPECT_EQ(doc.GetGroup(1)->material, second);
    EXPECT_EQ(doc.GetGroup(2)->material, third);
    doc.OnEditRedo();
    EXPECT_EQ(doc.GetGroup(2)->material, third);
    // Redo brings back the selection saved in "after": both triangles of square A.
    EXPECT_EQ(SelectedTriangles(doc.GetGroup(0)), 2);
}

TEST_F(MaterialsPanelTest, DefaultEntryIsNeverDeletedRenamedReloadedOrReplaced) {
    // Row 0 is the default entry and -1 means nothing is selected; every action must leave the
    // materials alone in both cases.
    for (int row : {0, -1}) {
        panel.SetSelectedRow(row);
        const int redraws = refreshingHost.redraws;
        panel.OnDeleteMaterial();
        panel.OnReloadTexture();
        panel.OnBrowseTexture();
        bool asked = false;
        panel.OnRenameMaterial([&](const std::string&) {
            asked = true;
            return std::optional<std::string>("x");
        });
        EXPECT_FALSE(asked);
        // Over the four calls the host sees exactly three redraws.
        EXPECT_EQ(refreshingHost.redraws, redraws + 3);
        // No file dialog is opened for the default entry or for no selection.
        EXPECT_TRUE(refreshingHost.fileRequests.empty());
        ASSERT_EQ(doc.materials.GetSize(), 1);
        EXPECT_EQ(Material(0)->GetName(), "[default]");
    }
}

TEST_F(MaterialsPanelTest, AFileThatDoesNotLoadIsReportedAndItsFolderRemembered) {
    AddMaterials(1);
    CMaterial* kept = Material(1);
    // With separate folders remembered, the texture dialog opens in the "DirTexture" folder.
    g_settings.SetInt(REMEMBER_SEPARATE_DIRS, 1);
    refreshingHost.SetRememberedFolder("DirTexture", "/old/textures");
    const std::string missing = TempPath("nothing here/wall.png");
    // The dialog's scripted answer is a file that does not exist, in a folder whose name contains
    // a space.
    refreshingHost.scriptedFiles.push_back(missing);
    panel.OnBrowseTexture();

    ASSERT_EQ(refreshingHost.fileRequests.size(), 1u);
    const SFileDialogRequest& request = refreshingHost.fileRequests[0];
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.initialFolder, "/old/textures");
    // Twelve filters, from "Picture files" down to the catch-all "*.*".
    ASSERT_EQ(request.filters.size(), 12u);
    EXPECT_EQ(request.filters[0].label, "Picture files");
    EXPECT_EQ(request.filters[11].pattern, "*.*");
    ASSERT_EQ(refreshingHost.messages.size(), 1u);
    EXPECT_EQ(refreshingHost.messages[0].text, "Could not open file " + missing);
    EXPECT_EQ(refreshingHost.messages[0].buttons, EMsgButtons::Ok);
    // A failed load leaves the same material object in place.
    EXPECT_EQ(Material(1), kept);
    // The folder of the chosen file is remembered even though the load failed.
    EXPECT_EQ(refreshingHost.GetRememberedFolder("DirTexture"), TempPath("nothing here"));

    // Cancelling the dialog changes nothing.
    panel.OnBrowseTexture();
    EXPECT_EQ(Material(1), kept);
    EXPECT_EQ(refreshingHost.messages.size(), 1u);
}

TEST_F(MaterialsPanelTest, ALoadedTextureReplacesTheMaterialUnderItsName) {
    AddMaterials(2);
    CGroup* group = AddSquare(doc, "A");
    group->material = Material(1);
    panel.SetSelectedRow(1);
    const std::string image = WriteRedGreenImage("bricks.tga");
    refreshingHost.scriptedFiles.push_back(image);
    panel.OnBrowseTexture();

    EXPECT_TRUE(refreshingHost.messages.empty());
    // Loading a texture keeps the material's name.
    EXPECT_EQ(Material(1)->GetName(), "Material 1");
    EXPECT_TRUE(Material(1)->IsLoaded());
    // The group still points at the same material object, so no reassignment is needed.
    EXPECT_EQ(group->material, Material(1));
    EXPECT_EQ(panel.GetPathText(), image);
    EXPECT_EQ(panel.GetSizeText(), "64x32");
    // The remembered folder becomes the folder of the loaded file.
    EXPECT_EQ(refreshingHost.GetRememberedFolder("DirTexture"), tempDir);
}

TEST_F(MaterialsPanelTest, ThumbnailIsTheSelectedOrElseTheDefaultPictureTopRowFirst) {
    AddMaterials(1);
    panel.SetSelectedRow(1);
    int size = 0;
    // Not loaded: the default checkerboard, its bottom-up rows turned over.
    std::vector<uint8_t> picture = panel.ThumbnailPictureTopDown(size);
    // The default checkerboard's pixels are stored bottom row first.
    const std::vector<uint8_t>& checker = Material(0)->GetThumbnailPixels();
    ASSERT_EQ(picture.size(), checker.size());
    // One row is size pixels of three bytes each.
    const size_t row = static_cast<size_t>(size) * 3;
    // Row y of the thumbnail must equal row size-1-y of the checkerboard.
    for (int y = 0; y < size; ++y)
        ASSERT_TRUE(std::equal(picture.begin() + y * row, picture.begin() + (y + 1) * row,
                               checker.begin() + (size - 1 - y) * row))
            << y;

    // A loaded picture: the image's top row is the picture's top row.
    const std::string path = TempPath("rows.tga");
    // Each row's red channel equals its row number and blue equals 255 minus it, so a flipped
    // picture would fail the test. The picture uses the thumbnail's own size, so rows map one to
    // one.
    WriteTga(path, size, size, [](int, int y) { return std::array<uint8_t, 3>{uint8_t(y), 0, uint8_t(255 - y)}; });
    ASSERT_TRUE(Material(1)->LoadTexture(path));
    picture = panel.ThumbnailPictureTopDown(size);
    ASSERT_EQ(picture.size(), row * size);
    for (int y : {0, 1, size / 2, size - 1}) {
        // Checks red and blue of the first pixel and red of the last pixel in a few rows.
        EXPECT_EQ(picture[y * row + 0], y) << y;
        EXPECT_EQ(picture[y * row + 2], 255 - y) << y;
        EXPECT_EQ(picture[y * row + row - 3], y) << y;
    }
}

TEST_F(MaterialsPanelTest, AssignAndSelectByWorkOnGroupsOfTheSelection) {
    AddMaterials(1);
    CGroup* a = AddSquare(doc, "A");
    CGroup* b = AddSquare(doc, "B", 2.0f);
    CGroup* c = AddSquare(doc, "C", 4.0f);
    // C has no material, so selecting by the default entry must pick it up too.
    c->material = nullptr;
    // One selected triangle is enough: assigning acts on the whole group that holds it.
    a->triangles.GetAt(0)->SetSelected(true, true);
    doc.RebuildSelection();
    panel.SetSelectedRow(1);
    panel.OnAssignMaterial();
    EXPECT_EQ(LastLabel(), "Assign Material");
    EXPECT_EQ(a->material, Material(1));
    // B had nothing selected and keeps the default.
    EXPECT_EQ(b->material, Material(0));

    // "sel by" adds to the selection; with "[default]" also groups without a material.
    doc.SelectNone();
    b->triangles.GetAt(0)->SetSelected(true, true);
    panel.SetSelectedRow(0);
    panel.OnSelectByMaterial();
    EXPECT_EQ(LastLabel(), "Select By Material");
    EXPECT_EQ(SelectedTriangles(a), 0);
    // B's selection grows to both of its triangles and C is added; A, which uses Material 1, stays
    // unselected.
    EXPECT_EQ(SelectedTriangles(b), 2);
    EXPECT_EQ(SelectedTriangles(c), 2);

    // Nothing selected: "assign" does nothing.
    doc.SelectNone();
    const int steps = HistorySize();
    panel.SetSelectedRow(1);
    panel.OnAssignMaterial();
    // With nothing selected, assigning records no step and changes no group.
    EXPECT_EQ(HistorySize(), steps);
    EXPECT_EQ(b->material, Material(0));
}

TEST_F(MaterialsPanelTest, DoubleClickOpensOnlyExistingPictureFiles) {
    AddMaterials(1);
    panel.SetSelectedRow(1);
    // A folder whose name ends in .png, to check that directories are refused.
    std::filesystem::create_directories(TempPath("folder.png"));
    doctest::WriteFileBytes(TempPath("script.sh"), {'#', '!'});
    doctest::WriteFileBytes(TempPath("Wall Picture.PNG"), {1, 2, 3});
    // A named pipe with a picture name; it exists but is not a regular file.
    ASSERT_EQ(mkfifo(TempPath("pipe.png").c_str(), 0600), 0);
    struct SCase {
        std::string path;
        bool opens;
    };
    // Only the existing regular file with a picture extension opens. The uppercase .PNG and the
    // space in its name are still accepted.
    const SCase cases[] = {
        {"", false},
        {TempPath("missing.png"), false},
        {TempPath("folder.png"), false},
        {TempPath("script.sh"), false},
        {TempPath("pipe.png"), false},
        {TempPath("Wall Picture.PNG"), true},
    };
    for (const SCase& c : cases) {
        launched.clear();
        Material(1)->LoadTexture(c.path);  // keeps the path even when it does not load
        EXPECT_EQ(panel.OnThumbnailDoubleClick(), c.opens) << c.path;
        EXPECT_EQ(launched, c.opens ? std::vector<std::string>{c.path} : std::vector<std::string>{}) << c.path;
    }
}

TEST_F(MaterialsPanelTest, PictureFileNamesFollowThePictureFilter) {
    // Only the extension of the last path element counts, and it is matched without regard to
    // case. A dot in a folder name such as "c.d/" does not matter.
    for (const char* name : {"a.bmp", "b.JPEG", "c.d/e.tga", "f.rgba", "g.xpm"})
        EXPECT_TRUE(CMaterialsPanelLogic::IsPictureFileName(name)) << name;
    // The whole final extension must match: "a.png.desktop" and "a.rgbax" are refused, and so are
    // a bare "bmp" and an empty extension.
    for (const char* name : {"a.exe", "bmp", "dir.png/file", "a.", "a.png.desktop", "a.rgbax"})
        EXPECT_FALSE(CMaterialsPanelLogic::IsPictureFileName(name)) << name;
}

}  // namespace
