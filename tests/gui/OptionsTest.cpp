// The Options sheet, the Viewport Options dialog and the Model Statistics
// dialog inside a running main frame: what the pages copy and write, the
// snap step the Grid page sets, tooltips, colours and their preview, view
// modes chosen per pane and the preview's orbit camera.
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/glcanvas.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <cmath>
#include <deque>
#include <optional>

#include "app/CommandMap.h"
#include "app/DialogModelStatistics.h"
#include "app/OptionsPageColors.h"
#include "app/OptionsPageGeneral.h"
#include "app/OptionsPageGrid.h"
#include "app/OptionsSheet.h"
#include "app/ToolBarEx.h"
#include "document/ZelkDoc.h"
#include "model/Dpi.h"
#include "model/Triangle.h"
#include "resources/CommandIds.h"
#include "view/DialogViewportOptions.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"

namespace {

// A scripted host that also answers the colour chooser.
class CColourHost : public CScriptedWxHost {
public:
    // Each call first records the colour the page offered, then hands out the next queued answer,
    // front first; an empty queue and a queued nullopt both come back as nullopt, as when the user
    // cancels the chooser.
    std::optional<uint32_t> ChooseColour(uint32_t initial) override {
        initialColours.push_back(initial);
        if (colours.empty()) return std::nullopt;
        std::optional<uint32_t> colour = colours.front();
        colours.pop_front();
        return colour;
    }
    // Answers for successive ChooseColour calls, each consumed by one call.
    std::deque<std::optional<uint32_t>> colours;
    // The initial colour passed to each ChooseColour call, in call order, so a test can check
    // which colour the page offered for the selected entry.
    std::vector<uint32_t> initialColours;
};

class OptionsTest : public ShellFixture {
protected:
    // The raw pointer is taken before the unique_ptr is moved into host, because after the move
    // colourHost is empty; host owns the object and colourHost_ only borrows it for the fixture's
    // lifetime.
    void SetUp() override {
        ShellFixture::SetUp();
        auto colourHost = std::make_unique<CColourHost>();
        colourHost->SetFrame(frame, &frame->Hooks());
        colourHost_ = colourHost.get();
        SetHost(colourHost.get());
        host = std::move(colourHost);
    }

    // A click on a check box or the change of an edit's text, as the user makes it.
    static void Click(wxCheckBox* box, bool checked) {
        // wxCheckBox::SetValue sends no event, so the check box is set first and the checkbox
        // event then carries the same state, letting a handler read it either from the box or from
        // the event's int.
        box->SetValue(checked);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(checked ? 1 : 0);
        box->ProcessWindowEvent(event);
    }
    // The button is looked up among the parent's descendants; if it is missing, the fatal
    // assertion ends this helper and fails the test before a null pointer is used.
    static void PressButton(wxWindow* parent, int id) {
        wxWindow* button = parent->FindWindow(id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
    // Returns the list box's lines top to bottom, for comparison against a whole expected vector.
    static std::vector<std::string> ListLines(wxListBox* list) {
        std::vector<std::string> lines;
        for (unsigned i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetString(i).ToStdString());
        return lines;
    }
    // The messages shown since the last call.
    std::vector<std::string> TakeMessages() {
        // The copy is taken before clearing, so each call returns only what was shown since the
        // previous one. The tests expect entries as title, a bar, then text, with an empty title
        // before the bar for untitled messages.
        std::vector<std::string> taken = host->messages;
        host->messages.clear();
        return taken;
    }

    // Non-owning view of the host that SetUp installs, kept so tests can queue colours without a
    // cast.
    CColourHost* colourHost_ = nullptr;
};

// --- Grid page ---------------------------------------------------------------------------

TEST_F(OptionsTest, OpeningTheGridPageSetsTheSnapStepEvenWhenCancelled) {
    // A step unlike any list value, so the test can tell when the Grid page writes its own.
    frame->SetSnapStep(5.0f);
    {
        COptionsSheet sheet(frame);
        COptionsPageGrid* grid = sheet.GetGridPage();
        // Not shown yet: nothing copied, the step untouched.
        EXPECT_FALSE(grid->WasShown());
        EXPECT_FLOAT_EQ(frame->GetSnapStep(), 5.0f);

        // Page 1 is the Grid page. Showing it for the first time fills the list from the record
        // and selects the first line, and that selection sets the frame's step to 0.1.
        ASSERT_TRUE(sheet.SelectPage(1));
        EXPECT_TRUE(grid->WasShown());
        EXPECT_EQ(ListLines(grid->GetSnapList()), (std::vector<std::string>{"0.1", "1", "5"}));
        EXPECT_EQ(grid->GetSnapList()->GetSelection(), 0);
        EXPECT_FLOAT_EQ(frame->GetSnapStep(), 0.1f);

        // The 0.5 is inserted in ascending order. The list is filled again with its first line
        // selected, so the step returns to 0.1 over the 1.0 just set, and the page becomes
        // modified.
        frame->SetSnapStep(1.0f);
        grid->AddWith([] { return std::optional<float>(0.5f); });
        EXPECT_EQ(ListLines(grid->GetSnapList()), (std::vector<std::string>{"0.1", "0.5", "1", "5"}));
        EXPECT_FLOAT_EQ(frame->GetSnapStep(), 0.1f);
        EXPECT_TRUE(grid->IsModified());
    }  // Cancel: the sheet goes without Apply
    // With no Apply, the record still has its three values, yet the frame keeps the step the page
    // set while it was shown.
    EXPECT_EQ(g_settings.GetInt(GRID_SNAP_COUNT), 3);
    EXPECT_FLOAT_EQ(g_settings.GetSnapValue(1), 1.0f);
    EXPECT_FLOAT_EQ(frame->GetSnapStep(), 0.1f);
}

TEST_F(OptionsTest, GridPageRefusesValuesAndKeepsOneToDelete) {
    COptionsSheet sheet(frame);
    ASSERT_TRUE(sheet.SelectPage(1));
    COptionsPageGrid* grid = sheet.GetGridPage();
    // Three answers in turn: a value already listed, one not greater than 0, and nullopt. AddWith
    // asks again after each refusal and stops at nullopt, so one call yields both messages and
    // adds nothing.
    std::deque<std::optional<float>> answers = {5.0f, -1.0f, std::nullopt};
    grid->AddWith([&answers] {
        std::optional<float> answer = answers.front();
        answers.pop_front();
        return answer;
    });
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Add|This value is already in a list.",
                                                        "Add|Value must be greater than 0."}));
    EXPECT_FALSE(grid->IsModified());

    // With three lines the Delete button is enabled.
    EXPECT_TRUE(grid->GetDeleteButton()->IsEnabled());
    // Selecting "5" and deleting leaves two lines. The list is then filled again with its first
    // line selected, so the second OnDelete removes "0.1".
    grid->GetSnapList()->SetSelection(2);
    grid->OnDelete();
    EXPECT_EQ(ListLines(grid->GetSnapList()), (std::vector<std::string>{"0.1", "1"}));
    grid->OnDelete();  // the first line is selected after every fill
    EXPECT_EQ(ListLines(grid->GetSnapList()), (std::vector<std::string>{"1"}));
    // With one value left the button is disabled, so the list can never be emptied, and the
    // remaining line sets the step to 1.
    EXPECT_FALSE(grid->GetDeleteButton()->IsEnabled());
    EXPECT_FLOAT_EQ(frame->GetSnapStep(), 1.0f);

    // Unchecking the orthographic grid disables its center lines and interval.
    Click(grid->GetCheck(1245), false);
    EXPECT_FALSE(grid->GetCheck(1247)->IsEnabled());
    EXPECT_FALSE(grid->GetEdit(1257)->IsEnabled());
    EXPECT_TRUE(grid->GetEdit(1258)->IsEnabled());
}

TEST_F(OptionsTest, ACountPastTheTableInTheRecordShowsTenValues) {
    // The record's count far exceeds the table. The page shows ten lines, writes 10 into its own
    // copy, and then refuses any further value with the limit message.
    g_settings.SetInt(GRID_SNAP_COUNT, 4000);  // past what Load would let through
    COptionsSheet sheet(frame);
    ASSERT_TRUE(sheet.SelectPage(1));
    EXPECT_EQ(sheet.GetGridPage()->GetSnapList()->GetCount(), 10u);
    EXPECT_EQ(sheet.GetGridPage()->GetCopy().GetInt(GRID_SNAP_COUNT), 10);
    sheet.GetGridPage()->AddWith([] { return std::optional<float>(0.75f); });
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Add|You can't add more than 10 custom values."}));
}

// --- General page and Apply --------------------------------------------------------------

TEST_F(OptionsTest, ApplyWritesTheShownPagesAndSwitchesTheToolbarTooltips) {
    // The toolbar's short help for New is checked before and after Apply, because switching
    // tooltips off empties that text rather than only hiding it.
    CToolBarEx* toolbar = frame->GetMainToolBar();
    const int newButton = CommandToWxId(ID_FILE_NEW);
    ASSERT_EQ(toolbar->GetToolShortHelp(newButton), "New");

    COptionsSheet sheet(frame);
    COptionsPageGeneral* general = sheet.GetGeneralPage();
    // The General page is shown with the sheet and enables Apply at once.
    EXPECT_TRUE(general->WasShown());
    EXPECT_TRUE(sheet.IsAnyPageModified());
    Click(general->GetCheck(1006), false);  // "Show ToolTips"
    // The click changes the page's copy only; the record keeps tooltips on until Apply.
    EXPECT_EQ(general->GetCopy().GetInt(SHOW_TOOLTIPS), 0);
    EXPECT_TRUE(g_settings.IsOn(SHOW_TOOLTIPS));

    // Meanwhile a colour changes in the record; the Colors page was never shown.
    g_settings.SetInt(COLOR_GRID, 0x010203);
    // Apply writes only the shown pages' copies. The Colors page was never shown, so it does not
    // overwrite the colour set on the record, and the profile ends up holding that colour too.
    PressButton(&sheet, wxID_APPLY);
    EXPECT_FALSE(g_settings.IsOn(SHOW_TOOLTIPS));
    EXPECT_EQ(Profile().GetInt("Settings", "SHOW_TOOLTIPS", -1), 0);
    EXPECT_EQ(g_settings.GetInt(COLOR_GRID), 0x010203);
    EXPECT_EQ(Profile().GetInt("Settings", "COLOR_GRID", -1), 0x010203);
    EXPECT_EQ(toolbar->GetToolShortHelp(newButton), "");
    EXPECT_FALSE(toolbar->AreTooltipsShown());
    // A successful Apply clears every page's modified state.
    EXPECT_FALSE(sheet.IsAnyPageModified());

    Click(general->GetCheck(1006), true);
    // ApplyShownPages does the Apply work without the button. Turning tooltips back on restores
    // the "New" short help.
    EXPECT_TRUE(sheet.ApplyShownPages());
    EXPECT_EQ(toolbar->GetToolShortHelp(newButton), "New");
}

TEST_F(OptionsTest, AutosaveIntervalFollowsAutomaticRestore) {
    COptionsSheet sheet(frame);
    COptionsPageGeneral* general = sheet.GetGeneralPage();
    // Edit 1264 is enabled exactly while check 1003 is checked, following each click both ways.
    EXPECT_TRUE(general->GetEdit(1264)->IsEnabled());
    Click(general->GetCheck(1003), false);
    EXPECT_FALSE(general->GetEdit(1264)->IsEnabled());
    Click(general->GetCheck(1003), true);
    EXPECT_TRUE(general->GetEdit(1264)->IsEnabled());
}

TEST_F(OptionsTest, ARefusedUndoDepthShowsTheMessageAtOnceAndKeepsTheSheetOpen) {
    COptionsSheet sheet(frame);
    COptionsPageGeneral* general = sheet.GetGeneralPage();
    TakeMessages();
    // wxTextCtrl::SetValue raises a text event, so validation runs on every change. The text is
    // kept, and the untitled message names the allowed range: 0 lies below 1.
    general->GetEdit(1224)->SetValue("0");  // typing is not blocked; the message follows
    EXPECT_EQ(general->GetEdit(1224)->GetValue(), "0");
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"|Please enter an integer between 1 and 1024."}));
    // Text that is not a number gets a different message from a number that is out of range.
    general->GetEdit(1224)->SetValue("abc");
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"|Please enter an integer."}));

    // OK and page changes refuse the text; nothing is written.
    PressButton(&sheet, wxID_OK);
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"|Please enter an integer."}));
    EXPECT_FALSE(sheet.SelectPage(1));
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"|Please enter an integer."}));
    EXPECT_EQ(sheet.GetBookCtrl()->GetSelection(), 0);
    EXPECT_FALSE(sheet.GetGridPage()->WasShown());
    EXPECT_EQ(g_settings.GetInt(MAX_UNDO_LEVELS), 20);

    // Whatever messages this valid change produced are discarded, so the check after Apply looks
    // only at Apply itself.
    general->GetEdit(1224)->SetValue("35");
    TakeMessages();
    EXPECT_TRUE(sheet.ApplyShownPages());
    EXPECT_EQ(g_settings.GetInt(MAX_UNDO_LEVELS), 35);
    EXPECT_TRUE(TakeMessages().empty());
}

// --- Colors page -------------------------------------------------------------------------

TEST_F(OptionsTest, ResetColorsAsksAndResetsOnlyOnYes) {
    COptionsSheet sheet(frame);
    // Page 2 is the Colors page, with 46 entries. Entry 3 reads "Select" and controls
    // COLOR_SELECT.
    ASSERT_TRUE(sheet.SelectPage(2));
    COptionsPageColors* colours = sheet.GetColorsPage();
    ASSERT_EQ(colours->GetColourList()->GetCount(), 46u);
    EXPECT_EQ(colours->GetColourList()->GetString(3), "Select");
    colours->SelectEntry(3);
    colourHost_->colours.push_back(0x00FF00);
    // The chooser is offered the entry's current colour, 0x4040C8. The chosen 0x00FF00 goes into
    // the page's copy only.
    colours->OnChooseColor();
    EXPECT_EQ(colourHost_->initialColours, (std::vector<uint32_t>{0x4040C8}));
    EXPECT_EQ(colours->GetCopy().GetInt(COLOR_SELECT), 0x00FF00);

    // The host answers the confirmation with No, so the reset is abandoned and the chosen colour
    // stays in the copy.
    host->answers = {EMsgAnswer::No};
    colours->OnResetColors();
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Reset Colors|Are you sure?"}));
    EXPECT_EQ(colours->GetCopy().GetInt(COLOR_SELECT), 0x00FF00);

    // On Yes the copy returns to the default colours, which restores 0x4040C8 for Select.
    host->answers = {EMsgAnswer::Yes};
    colours->OnResetColors();
    EXPECT_EQ(colours->GetCopy().GetInt(COLOR_SELECT), 0x4040C8);

    // Apply writes the colours and leaves the grid and general parts as the record has them.
    g_settings.SetInt(COLOR_SELECT, 0x111111);
    g_settings.SetInt(GRID_ORTHO_INTERVAL, 7);
    g_settings.SetInt(MAX_UNDO_LEVELS, 9);
    // Clearing the modified flag does not exclude the General page; the shown page's copy still
    // holds 20, so 9 is overwritten.
    sheet.GetGeneralPage()->SetModified(false);
    // The General page was shown and takes part: its copy still holds 20.
    EXPECT_TRUE(sheet.ApplyShownPages());
    EXPECT_EQ(g_settings.GetInt(COLOR_SELECT), 0x4040C8);
    EXPECT_EQ(g_settings.GetInt(GRID_ORTHO_INTERVAL), 7);
    EXPECT_EQ(g_settings.GetInt(MAX_UNDO_LEVELS), 20);
}

TEST_F(OptionsTest, ColourPreviewShowsTheChosenColourOverTheBackground) {
    COptionsSheet sheet(frame);
    ASSERT_TRUE(sheet.SelectPage(2));
    COptionsPageColors* colours = sheet.GetColorsPage();
    colours->SelectEntry(8);  // "Grid"
    colourHost_->colours.push_back(0x0000FF);  // red
    colours->OnChooseColor();

    const wxSize size = colours->GetPreview()->GetClientSize();
    // The preview covers page coordinates (267,26) to (370,86). Each corner is scaled for DPI
    // separately before subtracting, so rounding matches the pixel lambda below.
    ASSERT_EQ(size, wxSize(ScaleForDpi(370) - ScaleForDpi(267), ScaleForDpi(86) - ScaleForDpi(26)));
    wxBitmap bitmap(size.x, size.y, 24);
    wxImage image;
    {
        wxMemoryDC dc(bitmap);
        colours->PaintPreview(dc);
    }
    image = bitmap.ConvertToImage();
    // Maps a page coordinate into the bitmap the same way the size was derived: scale the point,
    // then subtract the scaled origin.
    auto pixel = [&image](const wxPoint& page) {
        const int x = ScaleForDpi(page.x) - ScaleForDpi(267);
        const int y = ScaleForDpi(page.y) - ScaleForDpi(26);
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    // On the frame's top edge, its left edge and the diagonal: the chosen colour.
    EXPECT_EQ(pixel({300, 29}), wxColour(255, 0, 0));
    EXPECT_EQ(pixel({270, 60}), wxColour(255, 0, 0));
    // Off the lines and outside the frame: the background colour.
    EXPECT_EQ(pixel({280, 75}), wxColour(172, 189, 189));
    EXPECT_EQ(pixel({268, 27}), wxColour(172, 189, 189));

    // The background entry itself colours the fill.
    colours->SelectEntry(6);
    colourHost_->colours.push_back(0x00FFFF);  // yellow
    colours->OnChooseColor();
    {
        wxMemoryDC dc(bitmap);
        colours->PaintPreview(dc);
    }
    image = bitmap.ConvertToImage();
    EXPECT_EQ(pixel({280, 75}), wxColour(255, 255, 0));
}

// --- Viewport Options ----------------------------------------------------------------------

TEST_F(OptionsTest, ViewportContextMenuOffersOptions) {
    SCommandUI ui;
    // The viewport reports the command as handled and fills ui, whose enabled flag is checked
    // next.
    EXPECT_TRUE(frame->GetViewport(0, 0)->OnUpdateViewCommand(ID_VIEWPORT_OPTIONS, ui));
    EXPECT_TRUE(ui.enabled);
}

TEST_F(OptionsTest, AnOrthoRotateViewHasNoModeChecked) {
    COpenGLView* view = frame->GetViewport(1, 1);
    // The mode is set before the dialog opens, and the angles are saved so the test can prove the
    // dialog leaves them alone.
    view->SetViewMode(VIEW_ORTHO_ROTATE);
    const float pitch = view->pitch, yaw = view->yaw;
    CDialogViewportOptions dialog(frame, view);
    // No mode button stands for ortho-rotate, so the choice is -1 and none is pressed. Viewport
    // (1,1) is pane 3, whose button carries the view's mode name.
    EXPECT_EQ(dialog.GetModeChoice(), -1);
    EXPECT_EQ(dialog.GetPaneChoice(), 3);
    for (int button = 0; button < CDialogViewportOptions::MODE_BUTTONS; ++button)
        EXPECT_FALSE(dialog.GetModeButton(button)->GetValue()) << button;
    EXPECT_EQ(dialog.GetPaneButton(3)->GetLabel(), "Ortho");
    EXPECT_EQ(dialog.GetPaneButton(0)->GetLabel(), "Front");
    EXPECT_TRUE(dialog.GetPaneButton(3)->GetValue());

    // With no mode chosen, Start applies nothing: mode, pitch and yaw stay as they were, and the
    // preview is perspective.
    dialog.Start();  // what the first paint does: nothing changes
    EXPECT_EQ(view->GetViewMode(), VIEW_ORTHO_ROTATE);
    EXPECT_EQ(view->pitch, pitch);
    EXPECT_EQ(view->yaw, yaw);
    EXPECT_EQ(dialog.GetModeChoice(), -1);
    EXPECT_TRUE(dialog.GetPreview().perspective);
}

TEST_F(OptionsTest, SwitchingPanesShowsAndReappliesThatViewsMode) {
    // The dialog opens on the front viewport (0,0), so mode button 0 is pressed. Pane 2 is
    // viewport (1,0), labelled by its current mode.
    CDialogViewportOptions dialog(frame, frame->GetViewport(0, 0));
    EXPECT_TRUE(dialog.GetModeButton(0)->GetValue());
    EXPECT_EQ(dialog.GetPaneButton(2)->GetLabel(), "Top");
    COpenGLView* top = frame->GetViewport(1, 0);
    top->panX = 3.0f;  // the pan survives: the same mode is applied again unchanged
    // Choosing the pane makes viewport (1,0) the edited view and presses its mode, button 4.
    // Applying the same mode again keeps the pan, shows the preview indicator at pitch 90 without
    // perspective, and leaves the first viewport as it was.
    dialog.ChoosePane(2);
    EXPECT_EQ(dialog.GetEditedView(), top);
    EXPECT_EQ(dialog.GetModeChoice(), 4);
    EXPECT_TRUE(dialog.GetModeButton(4)->GetValue());
    EXPECT_FALSE(dialog.GetModeButton(0)->GetValue());
    EXPECT_EQ(top->GetViewMode(), VIEW_TOP);
    EXPECT_FLOAT_EQ(top->panX, 3.0f);
    EXPECT_FLOAT_EQ(dialog.GetPreview().indicatorPitch, 90.0f);
    EXPECT_FALSE(dialog.GetPreview().perspective);
    EXPECT_EQ(frame->GetViewport(0, 0)->GetViewMode(), VIEW_FRONT);

    dialog.ChooseMode(1);  // Back, for the Top viewport
    // A mode change goes to the edited pane only and renames that pane's button after the new
    // mode.
    EXPECT_EQ(top->GetViewMode(), VIEW_BACK);
    EXPECT_EQ(dialog.GetPaneButton(2)->GetLabel(), "Back");
}

TEST_F(OptionsTest, ThreeDLookOnAFrontViewPutsTheCamera150UnitsOut) {
    COpenGLView* view = frame->GetViewport(0, 0);
    ASSERT_EQ(view->GetViewMode(), VIEW_FRONT);
    CDialogViewportOptions dialog(frame, view);
    // Mode 7 sets 3D look on the front view, placing the eye on the z axis at 150. The pane's
    // button reads "Look", and the preview turns perspective.
    dialog.ChooseMode(7);  // "3D Look"
    EXPECT_EQ(view->GetViewMode(), VIEW_3D_LOOK);
    const CVector3 eye = view->camera.EyePosition();
    EXPECT_NEAR(eye.x, 0.0f, 1e-3f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-3f);
    EXPECT_NEAR(eye.z, 150.0f, 1e-3f);
    EXPECT_EQ(dialog.GetPaneButton(0)->GetLabel(), "Look");
    EXPECT_TRUE(dialog.GetPreview().perspective);
}

TEST_F(OptionsTest, ThePreviewOrbitsWithTheLeftButtonAndStopsAtNinetyDegrees) {
    CDialogViewportOptions dialog(frame, frame->GetViewport(0, 0));
    // The dialog is shown and events are pumped so the preview's GL canvas can initialise before
    // mouse events reach it.
    dialog.Show();
    Pump(10);
    EXPECT_TRUE(dialog.GetPreview().IsInitialised());
    wxGLCanvas* canvas = dialog.GetPreviewCanvas();
    // Builds a mouse event with the left button state given and delivers it through the canvas's
    // own handler, as a real mouse would.
    auto send = [canvas](wxEventType type, int x, int y, bool left) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetLeftDown(left);
        event.SetEventObject(canvas);
        canvas->GetEventHandler()->ProcessEvent(event);
    };
    CPreviewProjection& preview = dialog.GetPreview();
    ASSERT_FLOAT_EQ(preview.pitch, 20.0f);
    ASSERT_FLOAT_EQ(preview.yaw, -45.0f);
    // Motion with no left press held turns nothing.
    send(wxEVT_MOTION, 40, 80, false);  // no drag: nothing turns
    EXPECT_FLOAT_EQ(preview.pitch, 20.0f);

    // Each pixel of travel turns one degree: 10 right and 5 down from (20,20) turn yaw from -45 to
    // -35 and pitch from 20 to 25.
    send(wxEVT_LEFT_DOWN, 20, 20, true);
    send(wxEVT_MOTION, 30, 25, true);
    EXPECT_FLOAT_EQ(preview.pitch, 25.0f);
    EXPECT_FLOAT_EQ(preview.yaw, -35.0f);
    // Large moves push pitch past 90 and then past -90, and it is held at each limit, while yaw
    // reaches 265.
    send(wxEVT_MOTION, 30, 225, true);
    EXPECT_FLOAT_EQ(preview.pitch, 90.0f);
    send(wxEVT_MOTION, 330, -375, true);
    EXPECT_FLOAT_EQ(preview.pitch, -90.0f);
    EXPECT_FLOAT_EQ(preview.yaw, 265.0f);  // the yaw is never clamped
    // Releasing the button frees the mouse capture, so later motion turns nothing even when it
    // claims the left button is down.
    send(wxEVT_LEFT_UP, 330, -375, false);
    EXPECT_FALSE(canvas->HasCapture());
    send(wxEVT_MOTION, 0, 0, true);
    EXPECT_FLOAT_EQ(preview.pitch, -90.0f);
    dialog.Hide();
}

// --- Model Statistics ----------------------------------------------------------------------

TEST_F(OptionsTest, StatisticsOfAnEmptyDocumentShowZeros) {
    SCommandUI ui;
    // Both commands are enabled even with an empty document.
    frame->UpdateCommandUI(ID_VIEW_MODEL_STATISTICS, ui);
    EXPECT_TRUE(ui.enabled);
    frame->UpdateCommandUI(ID_VIEW_OPTIONS, ui);
    EXPECT_TRUE(ui.enabled);

    CDialogModelStatistics dialog(frame, *doc);
    EXPECT_EQ(dialog.GetTitle(), "Model Statistics");
    // Every field from 1218 to 1230 reads "0".
    for (int control = 1218; control <= 1230; ++control) EXPECT_EQ(dialog.GetFieldText(control), "0") << control;
}

TEST_F(OptionsTest, StatisticsCountSelectedTrianglesOfVisibleGroups) {
    CGroup* shown = doc->GetGroup(doc->CreateGroup("Shown"));
    CGroup* hidden = doc->GetGroup(doc->CreateGroup("Hidden"));
    // Each group gets one triangle over three new vertices, all added to the document, and the
    // triangle is marked selected.
    for (CGroup* group : {shown, hidden}) {
        auto* a = new CVertex(0, 0, 0, false);
        auto* b = new CVertex(2, 0, 0, false);
        auto* c = new CVertex(0, 3, 0, false);
        for (CVertex* v : {a, b, c}) doc->AddVertex(v);
        auto* triangle = new CTriangle(a, b, c);
        group->AddTriangle(triangle);
        triangle->SetSelected(true, true);
    }
    // The second group is hidden before the selection is rebuilt and the dialog is built, so the
    // fields can differ between counting both groups and counting only the visible one.
    hidden->visible = false;
    doc->RebuildSelection();
    CDialogModelStatistics dialog(frame, *doc);
    EXPECT_EQ(dialog.GetFieldText(1218), "6");
    EXPECT_EQ(dialog.GetFieldText(1220), "2");
    EXPECT_EQ(dialog.GetFieldText(1221), "1");
    EXPECT_EQ(dialog.GetFieldText(1222), "2");
    EXPECT_EQ(dialog.GetFieldText(1227), "2");
    EXPECT_EQ(dialog.GetFieldText(1228), "3");
}

}  // namespace
