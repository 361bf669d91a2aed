// The groups, smoothing-groups and materials panels in the running frame:
// where they dock, float and hide, what they show of a loaded model (with a
// screenshot in the build folder), and list clicks reaching the model.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <wx/anybutton.h>
#include <wx/aui/framemanager.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/GroupsPanel.h"
#include "app/MaterialsPanel.h"
#include "app/PanelListCtrl.h"
#include "app/SmoothingGroupsPanel.h"
#include "app/SplitterWndEx.h"
#include "model/Material.h"
#include "model/Triangle.h"
#include "model/Wall.h"
#include "resources/CommandIds.h"
#include "ShellFixture.h"

#include "ScreenCapture.h"

namespace {

namespace fs = std::filesystem;

// A 64 x 64 true-colour TGA: left half red, right half blue.
void WriteRedBlueTga(const std::string& path) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = 64;
    bytes[14] = 64;
    bytes[16] = 24;
    // Pixels follow the 18-byte header, three bytes each in blue-green-red order, so {0,0,255} is
    // red and {255,0,0} is blue; x below 32 gives the left half.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::array<uint8_t, 3> bgr = x < 32 ? std::array<uint8_t, 3>{0, 0, 255} : std::array<uint8_t, 3>{255, 0, 0};
            bytes.insert(bytes.end(), bgr.begin(), bgr.end());
        }
    // The temporary stream flushes and closes at the end of the statement, so the file is complete
    // before LoadTexture reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class PanelsTest : public ShellFixture {
protected:

    // All three panels share one frame manager, found here through the groups panel.
    wxAuiManager& Aui() { return *wxAuiManager::GetManager(frame->GetGroupsPanel()); }
    wxAuiPaneInfo& Pane(wxWindow* panel) { return Aui().GetPane(panel); }
    // Index 0 is groups, 1 smoothing groups and 2 materials, the same order as kToggles.
    wxWindow* Panels(int i) {
        wxWindow* panels[3] = {frame->GetGroupsPanel(), frame->GetSmoothingGroupsPanel(), frame->GetMaterialsPanel()};
        return panels[i];
    }
    static constexpr int kToggles[3] = {ID_VIEW_GROUPS_PANEL, ID_VIEW_SMOOTHING_GROUPS_PANEL, ID_VIEW_MATERIALS_PANEL};

    // A unit square at x offset x, made of two triangles over the diagonal v0–v2. It takes
    // material 0, and the normals are recomputed after the triangles are added.
    CGroup* AddSquare(const std::string& name, float x) {
        CGroup* group = doc->GetGroup(doc->CreateGroup(name));
        group->material = doc->GetMaterial(0);
        CVertex* v[4];
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            v[i] = new CVertex(x + corners[i][0], corners[i][1], 0.0f, false);
            doc->AddVertex(v[i]);
        }
        group->AddTriangle(new CTriangle(v[0], v[1], v[2]));
        group->AddTriangle(new CTriangle(v[0], v[2], v[3]));
        doc->CalculateNormals();
        return group;
    }

    // A model with three groups, a smoothing group and a textured material,
    // saved and opened again as the user would.
    void OpenSampleModel() {
        const std::string texture = tempDir + "/bricks.tga";
        WriteRedBlueTga(texture);
        auto* bricks = new CMaterial();
        bricks->SetName("Bricks");
        // The material must load the texture file just written; the materials panel later shows
        // this path and size.
        ASSERT_TRUE(bricks->LoadTexture(texture));
        doc->materials.Add(bricks);
        CGroup* house = AddSquare("House", 0.0f);
        house->resource = "wood";
        house->milestone = true;
        house->material = bricks;
        // Three walls with buildPart 1 are added to the working state alongside the House group.
        for (int n = 0; n < 3; ++n) {
            auto* wall = new CWall();
            wall->buildPart = 1;
            doc->workingState->walls.Add(wall);
        }
        AddSquare("Roof", 2.0f);
        CGroup* yard = AddSquare("Yard", 4.0f);
        // Every triangle of Yard joins the new smoothing group "Round", so the smoothing panel
        // lists it beside "[unassigned]".
        CSmoothingGroup* round = doc->workingState->smoothingGroups.GetAt(doc->CreateSmoothingGroup("Round"));
        for (CTriangle* triangle : yard->triangles) round->AddTriangle(triangle);
        // The state is saved and the document is written, then opened again through the frame, so
        // the panels fill from a loaded file rather than from live objects; the fatal assertions
        // stop the test if either step fails.
        doc->SaveState("sample");
        const std::string path = tempDir + "/sample.zlm";
        ASSERT_TRUE(doc->OnSaveDocument(path));
        ASSERT_TRUE(frame->OpenDocumentFile(path));
        Pump();
    }

    static std::vector<std::string> ListLines(wxListCtrl* list) {
        std::vector<std::string> lines;
        // Item texts in row order, converted to UTF-8 for comparison with std::string literals.
        for (int row = 0; row < list->GetItemCount(); ++row) lines.push_back(list->GetItemText(row).utf8_string());
        return lines;
    }
};

TEST_F(PanelsTest, PanelsStartFloatingHiddenAndFollowTheirToggles) {
    // Each panel starts hidden and floating. Its toggle command, run twice with a pump after each,
    // shows and then hides it on screen.
    for (int i = 0; i < 3; ++i) {
        wxAuiPaneInfo& pane = Pane(Panels(i));
        ASSERT_TRUE(pane.IsOk()) << i;
        EXPECT_FALSE(pane.IsShown()) << i;
        EXPECT_TRUE(pane.IsFloating()) << i;
        EXPECT_FALSE(Panels(i)->IsShownOnScreen()) << i;

        frame->RunCommand(kToggles[i]);
        Pump();
        EXPECT_TRUE(frame->IsPanelShown(kToggles[i])) << i;
        EXPECT_TRUE(Panels(i)->IsShownOnScreen()) << i;
        frame->RunCommand(kToggles[i]);
        Pump();
        EXPECT_FALSE(Panels(i)->IsShownOnScreen()) << i;
    }
    // The groups and smoothing-groups panels dock at the sides only; the
    // materials panel cannot dock at all.
    for (int i = 0; i < 2; ++i) {
        const wxAuiPaneInfo& pane = Pane(Panels(i));
        EXPECT_TRUE(pane.IsLeftDockable() && pane.IsRightDockable()) << i;
        EXPECT_FALSE(pane.IsTopDockable() || pane.IsBottomDockable()) << i;
    }
    EXPECT_FALSE(Pane(Panels(2)).IsDockable());
    EXPECT_EQ(frame->GetGroupsPanel()->GetButton(CGroupsPanel::ID_SELECT)->GetToolTipText(), "Select");
    EXPECT_EQ(frame->GetMaterialsPanel()->GetButton(CMaterialsPanel::ID_NEW)->GetToolTipText(), "New");
    // The auto-smooth button exists but is not shown.
    EXPECT_FALSE(frame->GetSmoothingGroupsPanel()->GetButton(CSmoothingGroupsPanel::ID_AUTO_SMOOTH)->IsShown());
}

TEST_F(PanelsTest, DockedPanelsComeBackDockedAndMaterialsStaysFloating) {
    // Groups docks left and smoothing groups right; materials is shown but cannot dock, so it
    // floats. Update applies the changes and Pump lets the layout settle.
    Pane(Panels(0)).Show().Left().Dock();
    Pane(Panels(1)).Show().Right().Dock();
    Pane(Panels(2)).Show();
    Aui().Update();
    Pump();
    const wxRect frameRect = frame->GetScreenRect();
    const wxRect groupsRect = Panels(0)->GetScreenRect();
    EXPECT_TRUE(frameRect.Contains(groupsRect)) << groupsRect.x << "," << groupsRect.y;
    // The docked groups panel lies within the frame and left of the splitter.
    EXPECT_LT(groupsRect.x, frame->GetSplitter()->GetScreenRect().x);

    // The layout is saved, then the program is restarted, so the restored panes show that the
    // saved docking and floating state is read back.
    frame->SaveWindowState();
    StopProgram();
    StartProgram(false);
    EXPECT_TRUE(Pane(Panels(0)).IsDocked());
    EXPECT_EQ(Pane(Panels(0)).dock_direction, wxAUI_DOCK_LEFT);
    EXPECT_EQ(Pane(Panels(1)).dock_direction, wxAUI_DOCK_RIGHT);
    EXPECT_TRUE(Pane(Panels(2)).IsFloating());
    EXPECT_TRUE(Panels(0)->IsShownOnScreen());
}

TEST_F(PanelsTest, ALoadedModelFillsThePanels) {
    OpenSampleModel();
    EXPECT_EQ(ListLines(frame->GetGroupsPanel()->GetList()),
              (std::vector<std::string>{"[wood][3][m] House", "[none] Roof", "[none] Yard"}));
    EXPECT_EQ(frame->GetGroupsPanel()->GetSlider()->GetMax(), 3);
    // Roof chosen in the list, then "hide".
    frame->GetGroupsPanel()->GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Pump();
    wxAnyButton* hide = frame->GetGroupsPanel()->GetButton(CGroupsPanel::ID_HIDE);
    wxCommandEvent press(wxEVT_BUTTON, hide->GetId());
    press.SetEventObject(hide);
    hide->GetEventHandler()->ProcessEvent(press);
    // The hidden group's line gains "(h)", and the newest history step is named "Hide Group".
    EXPECT_EQ(ListLines(frame->GetGroupsPanel()->GetList())[1], "[none] Roof (h)");
    EXPECT_EQ(doc->history.GetAt(doc->history.GetSize() - 1)->name, "Hide Group");
    EXPECT_EQ(ListLines(frame->GetSmoothingGroupsPanel()->GetList()),
              (std::vector<std::string>{"[unassigned]", "Round"}));
    wxListBox* materials = frame->GetMaterialsPanel()->GetList();
    ASSERT_EQ(materials->GetCount(), 2u);
    EXPECT_EQ(materials->GetString(1), "Bricks");
    // After loading, the materials panel selects the textured material and shows its texture path.
    EXPECT_EQ(materials->GetSelection(), 1);
    EXPECT_EQ(frame->GetMaterialsPanel()->GetPathBox()->GetValue(), tempDir + "/bricks.tga");

    // Everything shown: the groups and smoothing groups docked left, the
    // materials panel floating with the textured material chosen.
    Pane(Panels(0)).Show().Left().Dock();
    Pane(Panels(1)).Show().Left().Dock();
    Pane(Panels(2)).Show().FloatingPosition(frame->GetScreenPosition() + wxPoint(400, 120));
    Aui().Update();
    // SetSelection would raise no event, so the list box event is sent by hand to make the panel
    // show the material's size and preview.
    wxCommandEvent choose(wxEVT_LISTBOX, materials->GetId());
    choose.SetEventObject(materials);
    choose.SetInt(1);
    materials->GetEventHandler()->ProcessEvent(choose);
    Pump(10);
    EXPECT_EQ(frame->GetMaterialsPanel()->GetSizeText()->GetLabel(), "64x64");

    // Both screenshots go to the build folder; the preview's own capture is kept for the pixel
    // checks.
    Screenshot(frame).SaveFile(BuildFolder() + "zelk-panels.png", wxBITMAP_TYPE_PNG);
    wxWindow* preview = frame->GetMaterialsPanel()->GetPreview();
    wxImage thumbnail = Screenshot(preview);
    Screenshot(wxGetTopLevelParent(frame->GetMaterialsPanel()))
        .SaveFile(BuildFolder() + "zelk-materials-panel.png", wxBITMAP_TYPE_PNG);
    // The thumbnail: red on the left, blue on the right.
    const int middle = thumbnail.GetHeight() / 2;
    EXPECT_EQ(thumbnail.GetRed(20, middle), 255);
    EXPECT_EQ(thumbnail.GetBlue(20, middle), 0);
    EXPECT_EQ(thumbnail.GetBlue(thumbnail.GetWidth() - 20, middle), 255);
}

TEST_F(PanelsTest, ClickingRowsSelectsTheirGroupsInOneStep) {
    CGroup* a = AddSquare("A", 0.0f);
    CGroup* b = AddSquare("B", 2.0f);
    b->resource = "brick";
    // B starts hidden with a resource, and the state is saved so the selection makes exactly one
    // new history step.
    b->SetVisible(false);
    doc->SaveState("set-up");
    doc->RebuildSelection();
    frame->RunCommand(ID_VIEW_GROUPS_PANEL);
    Pump();
    CPanelListCtrl* list = frame->GetGroupsPanel()->GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    const int steps = doc->history.GetSize();

    // One user action may change several rows: it is handled once.
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Pump();
    EXPECT_EQ(doc->history.GetSize(), steps + 1);
    EXPECT_EQ(doc->history.GetAt(doc->history.GetSize() - 1)->name, "Select Group");
    EXPECT_TRUE(b->visible);
    EXPECT_TRUE(a->triangles.GetAt(0)->selected && b->triangles.GetAt(1)->selected);
    EXPECT_EQ(ListLines(list)[1], "[brick] B");
    EXPECT_EQ(list->GetSelectedRows(), (std::vector<int>{0, 1}));
    // Mixed resources: neither box claims a value.
    EXPECT_EQ(frame->GetGroupsPanel()->GetResourceBox()->GetSelection(), wxNOT_FOUND);
    // The milestone box is left unchecked when the selected groups are mixed.
    EXPECT_FALSE(frame->GetGroupsPanel()->GetMilestoneBox()->IsChecked());

    // A document command refreshes the list through the frame.
    doc->OnEditRegroup();
    Pump();
    EXPECT_EQ(list->GetItemCount(), 1);
}

}  // namespace
