// Edit > Intersect in the running editor, as a user reaches it: two
// overlapping boxes opened from a file, both groups chosen in the groups
// panel, the menu item clicked, then Ctrl+Z.
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/uiaction.h>

#include "app/CommandMap.h"
#include "app/GroupsPanel.h"
#include "app/PanelListCtrl.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "ShellFixture.h"

namespace {

class IntersectGui : public ShellFixture {
protected:
    // An axis-aligned box of 12 outward-facing triangles in a new group.
    void AddBox(const std::string& name, const CVector3& lo, const CVector3& hi) {
        CGroup* group = doc->GetGroup(doc->CreateGroup(name));
        group->material = doc->GetMaterial(0);
        CVertex* v[8];
        for (int i = 0; i < 8; ++i) {
            v[i] = new CVertex((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, false);
            doc->AddVertex(v[i]);
        }
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            group->AddTriangle(new CTriangle(v[f[0]], v[f[1]], v[f[2]]));
            group->AddTriangle(new CTriangle(v[f[0]], v[f[2]], v[f[3]]));
        }
    }

    static std::vector<std::string> ListLines(wxListCtrl* list) {
        std::vector<std::string> lines;
        for (int row = 0; row < list->GetItemCount(); ++row) lines.push_back(list->GetItemText(row).utf8_string());
        return lines;
    }

    // Clicks the item of the menu bar's menu with that label, as the mouse would.
    void ClickMenuItem(const wxString& menu, const wxString& item) {
        wxMenuBar* bar = frame->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        const int id = bar->FindMenuItem(menu, item);
        ASSERT_NE(id, wxNOT_FOUND) << menu << " > " << item;
        ASSERT_TRUE(bar->IsEnabled(id));
        wxCommandEvent click(wxEVT_MENU, id);
        click.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(click);
        Pump();
    }
};

TEST_F(IntersectGui, MenuCommandCutsTheChosenGroupsAndUndoRestores) {
    AddBox("Base", {0, 0, 0}, {2, 2, 2});
    AddBox("Peg", {1, 0.5f, 0.6f}, {3, 1.5f, 1.7f});
    doc->CalculateNormals();
    doc->SaveState("boxes");
    const std::string path = tempDir + "/boxes.zlm";
    ASSERT_TRUE(doc->OnSaveDocument(path));
    ASSERT_TRUE(frame->OpenDocumentFile(path));
    frame->RunCommand(ID_VIEW_GROUPS_PANEL);
    Pump();
    CPanelListCtrl* list = frame->GetGroupsPanel()->GetList();
    ASSERT_EQ(ListLines(list), (std::vector<std::string>{"[none] Base", "[none] Peg"}));

    // Both groups chosen in the panel select their triangles.
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Pump();
    ASSERT_EQ(doc->GetSelectedTriangleCount(), 24);
    const int steps = doc->history.GetSize();

    ClickMenuItem("Edit", "Intersect");
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc->history.GetSize(), steps + 1);
    EXPECT_EQ(doc->history.GetAt(doc->history.GetSize() - 1)->name, "Intersection");
    const std::vector<std::string> cut = ListLines(list);
    ASSERT_EQ(cut.size(), 6u);
    int made = 0;
    for (const std::string& line : cut) made += line.find("] Intersection ") != std::string::npos;
    EXPECT_EQ(made, 4) << "an outside and an inside group for each box";
    EXPECT_GT(doc->GetSelectedTriangleCount(), 0) << "the inside pieces are selected";

    // Ctrl+Z typed into the frame.
    frame->Raise();
    frame->SetFocus();
    Pump(5);
    wxUIActionSimulator sim;
    sim.Char('z', wxMOD_CONTROL);
    // The key travels through the X server: wait for the undo, however slow the machine.
    EXPECT_TRUE(PumpUntil([&] { return doc->workingState->groups.GetSize() == 2; })) << "Ctrl+Z did not undo";
    EXPECT_EQ(ListLines(list), (std::vector<std::string>{"[none] Base", "[none] Peg"}));
    EXPECT_EQ(doc->workingState->groups.GetAt(0)->triangles.GetSize(), 12);
    EXPECT_EQ(doc->workingState->groups.GetAt(1)->triangles.GetSize(), 12);
}

}  // namespace
