// Endless drags in the Front view of the maximized main frame under openbox,
// with "Hide cursor while dragging" on: the view puts the pointer back while
// the drag goes on, and a hand on another thread keeps moving the pointer
// through the X server in 5-pixel steps while the program reads and puts
// back. Each step goes out as soon as the view has been told of the one
// before, so steps land while the program is between reading the pointer and
// putting it back. However the steps and the program's work fall, the drag
// ends where one long move of the same length ends.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/eventfilter.h>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "tools/Tool.h"
#include "tools/ToolBox.h"
#include "tools/ToolTable.h"
#include "view/OpenGLView.h"
#include "../document/DocFixtures.h"
// Xlib's macros clash with names above: last.
#include "XTestShellFixture.h"

namespace {

// Counts the moves and the releases that reach a viewport.
class CViewMouseCount : public wxEventFilter {
public:
    CViewMouseCount() { wxEvtHandler::AddFilter(this); }
    ~CViewMouseCount() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (dynamic_cast<COpenGLView*>(event.GetEventObject()) == nullptr) return Event_Skip;
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_MOTION) ++moves;
        if (type == wxEVT_LEFT_UP || type == wxEVT_MIDDLE_UP) ++releases;
        return Event_Skip;
    }
    std::atomic<int> moves{0};
    std::atomic<int> releases{0};
};

class EndlessDrags : public XTestShellFixture {
protected:
    void SetUp() override {
        XTestShellFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(MaximizeFrame());
        const Window main = editor_run::FindMappedWindow(xDisplay, DefaultRootWindow(xDisplay),
                                                         frame->GetTitle().ToStdString());
        ASSERT_NE(main, 0u);
        x->Activate(main);
        XSync(xDisplay, False);
        ASSERT_TRUE(PumpUntil([&] { return x->HasFocus(main); })) << "the main window has no keyboard";
        if (frame->IsSnapToGrid()) frame->RunCommand(ID_SNAP_TO_GRID);
        ASSERT_FALSE(frame->IsSnapToGrid());
        g_settings.SetInt(HIDE_CURSOR, 1);
        frame->RunCommand(ID_TOOL_MOVE);
        Pump(5);
        front = frame->GetViewport(0, 0);
        ASSERT_EQ(front->GetViewMode(), VIEW_FRONT);
        front->camera.zoom = 5.0f;  // pixels per unit: a 5-pixel step is one unit
        front->camera.panX = front->camera.panY = 0.0f;
        centre = wxPoint(front->GetClientSize().x / 2, front->GetClientSize().y / 2);
        Pump(3);
    }

    void ChooseTool(EToolSlot slot, int command) {
        if (frame->GetCurrentTool() != frame->GetTool(slot)) frame->RunCommand(command);
        Pump(2);
        ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(slot));
    }

    CVector3 PointAt(wxPoint pixel) const {
        const wxSize size = front->GetClientSize();
        CVector3 point;
        front->camera.CursorFromMouse(pixel.x, pixel.y, size.x, size.y, point);
        return point;
    }

    // The pointer to a client pixel of the Front view, taken by the view.
    bool HoverAt(wxPoint at) {
        const wxPoint origin = front->GetScreenPosition();
        const CVector3 hover = PointAt(at);
        XTestFakeMotionEvent(xDisplay, -1, origin.x + at.x, origin.y + at.y, CurrentTime);
        XSync(xDisplay, False);
        return PumpUntil([&] { return (front->GetOrthoCursor() - hover).Length() < 1e-4f; });
    }

    // Moves the pointer right by count steps of step pixels from another
    // thread (on the test's own display connection), each sent once the view
    // was told of a move after the one before, while this thread runs the
    // program's events; returns when every step went out and the program has
    // taken all the moves the server reports.
    void StepRight(int count, int step) {
        std::atomic<bool> done{false};
        std::thread hand([&] {
            for (int k = 0; k < count; ++k) {
                const int seen = counter.moves.load();
                XTestFakeRelativeMotionEvent(xDisplay, step, 0, CurrentTime);
                XSync(xDisplay, False);
                // Paced by the program; the bound only keeps a move merged into the
                // next one from holding the hand up (the result does not depend on it).
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                while (counter.moves.load() == seen && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            done = true;
        });
        PumpUntil([&] { return done.load(); });
        hand.join();
        Pump(3);
    }

    // A button of the pointer down or up where the pointer is; true once the
    // view took a release.
    bool Button(unsigned button, bool down) {
        const int releases = counter.releases.load();
        XTestFakeButtonEvent(xDisplay, button, down ? True : False, CurrentTime);
        XSync(xDisplay, False);
        if (down) {
            Pump(3);
            return true;
        }
        return PumpUntil([&] { return counter.releases.load() > releases; });
    }

    // A selected quad facing the Front view with its undo step.
    void AddSelectedQuad() {
        CGroup* group = doc->GetGroup(doc->CreateGroup("Quad"));
        group->material = doc->GetMaterial(0);
        const wxPoint offsets[4] = {{-160, 80}, {-40, 80}, {-40, -40}, {-160, -40}};
        CVertex* quad[4];
        for (int i = 0; i < 4; ++i) {
            const CVector3 p = PointAt(centre + offsets[i]);
            quad[i] = doctest::AddVertexAt(*doc, p.x, p.y, p.z);
        }
        doctest::AddTriangle(group, quad[0], quad[1], quad[2]);
        doctest::AddTriangle(group, quad[0], quad[2], quad[3]);
        for (CTriangle* triangle : group->triangles) triangle->SetSelected(true, true);
        doc->CalculateNormals();
        doc->RebuildSelection();
        doc->SaveState("Quad");
    }

    // The drag was one "Extrude" step that moved the quad out by depth
    // units, and the pointer shows again; undone for the next round.
    void ExpectExtrudedBy(float depth, int history) {
        ASSERT_EQ(doc->historyIndex, history + 1) << "the drag is one undo step";
        EXPECT_EQ(UndoText(), "Undo \"Extrude\"\tCtrl+Z");
        ASSERT_EQ(doc->selectedVertices.GetSize(), 4);
        for (const CVertex* vertex : doc->selectedVertices) EXPECT_NEAR(std::fabs(vertex->z), depth, 1e-3f);
        EXPECT_FALSE(front->IsCursorHidden());
        frame->RunCommand(ID_EDIT_UNDO);
        ASSERT_EQ(UndoText(), "Undo \"Quad\"\tCtrl+Z");
    }

    // The extent along z of a group's vertices.
    static float Depth(const CGroup& group) {
        float low = INFINITY, high = -INFINITY;
        for (const CTriangle* t : group.triangles)
            for (const CVertex* v : t->vertices) low = std::min(low, v->z), high = std::max(high, v->z);
        return high - low;
    }

    // --- a hand the program does not keep up with ------------------------------------
    // The events below go to the server while the program handles none of
    // them: they wait, as for a program whose core is busy the whole time,
    // until CatchUp lets it run. The hand takes a moment per event.

    // The pointer moved by (dx, dy) in steps of at most 5 pixels.
    void LateSlide(int dx, int dy) {
        const int steps = std::max({1, std::abs(dx) / 5, std::abs(dy) / 5});
        int doneX = 0, doneY = 0;
        for (int i = 1; i <= steps; ++i) {
            const int toX = dx * i / steps, toY = dy * i / steps;
            LateMove(toX - doneX, toY - doneY);
            doneX = toX;
            doneY = toY;
        }
    }
    // One move of (dx, dy).
    void LateMove(int dx, int dy) {
        XTestFakeRelativeMotionEvent(xDisplay, dx, dy, CurrentTime);
        XSync(xDisplay, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    void LateButton(unsigned button, bool down) {
        XTestFakeButtonEvent(xDisplay, button, down ? True : False, CurrentTime);
        XSync(xDisplay, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    void LateClick() {
        LateButton(1, true);
        LateButton(1, false);
    }
    // The program runs until the views took this many releases since the
    // test began, then a little more.
    bool CatchUp(int releases) {
        if (!PumpUntil([&] { return counter.releases.load() >= releases; })) return false;
        Pump(5);
        return true;
    }

    // The pointer to a client pixel of any view, taken by the view as the active one.
    bool HoverIn(COpenGLView* view, wxPoint at) {
        const wxPoint origin = view->GetScreenPosition();
        XTestFakeMotionEvent(xDisplay, -1, origin.x + at.x, origin.y + at.y, CurrentTime);
        XSync(xDisplay, False);
        return PumpUntil([&] { return frame->GetActiveView() == view; }) && (Pump(3), true);
    }

    // A shape of three stages made while the program is busy: from a hover
    // at the client pixel from, a drag by drag, a release, a move by second,
    // a click, a move by third, a click. With eachStage the program catches
    // up after each stage's moves, else only at the end.
    void LateThreeStages(wxPoint from, wxPoint drag, wxPoint second, wxPoint third, bool eachStage) {
        const int releases = counter.releases.load();
        ASSERT_TRUE(HoverAt(from));
        LateButton(1, true);
        LateSlide(drag.x, drag.y);
        LateButton(1, false);
        LateSlide(second.x, second.y);
        if (eachStage) {
            ASSERT_TRUE(CatchUp(releases + 1));
        }
        LateClick();
        LateSlide(third.x, third.y);
        if (eachStage) {
            ASSERT_TRUE(CatchUp(releases + 2));
        }
        LateClick();
        ASSERT_TRUE(CatchUp(releases + 3));
    }

    // One step named label made one group more.
    void ExpectOneNewGroup(const std::string& label, int history, int groups) {
        ASSERT_EQ(doc->historyIndex, history + 1) << "no shape was made";
        EXPECT_EQ(UndoText(), "Undo \"" + label + "\"\tCtrl+Z");
        ASSERT_EQ(doc->workingState->groups.GetSize(), groups + 1);
    }

    // The vertices of the group made last.
    std::vector<const CVertex*> NewestVertices() const {
        std::vector<const CVertex*> vertices;
        const CGroup* group = doc->workingState->groups.GetAt(doc->workingState->groups.GetSize() - 1);
        for (const CTriangle* t : group->triangles)
            for (const CVertex* v : t->vertices)
                if (std::find(vertices.begin(), vertices.end(), v) == vertices.end()) vertices.push_back(v);
        return vertices;
    }

    COpenGLView* front = nullptr;
    wxPoint centre;
    CViewMouseCount counter;
};

// Twelve steps of 5 pixels, or one of 60: the face goes out 12 units (the
// steps several times over, as for the box below).
TEST_F(EndlessDrags, AnExtrusionInStepsEndsWhereOneLongMoveEnds) {
    AddSelectedQuad();
    for (int steps : {1, 12, 12, 12, 12}) {
        SCOPED_TRACE(std::to_string(steps) + " steps");
        ChooseTool(TOOL_EXTRUDE, ID_TOOL_EXTRUDE);
        if (HasFatalFailure()) return;
        const int history = doc->historyIndex;
        const wxPoint from = centre + wxPoint(-100, 20);
        ASSERT_TRUE(HoverAt(from - wxPoint(3, 3)));
        ASSERT_TRUE(HoverAt(from));
        Button(1, true);
        StepRight(steps, 60 / steps);
        ASSERT_TRUE(Button(1, false)) << "the view did not take the release";
        ExpectExtrudedBy(12.0f, history);
        if (HasFatalFailure()) return;
    }
}

// The box's length stage (moves without a button) in ten steps of 5 pixels,
// or one of 50: 10 units deep. The stage ends with a click; a step whose
// move the toolkit dropped (it came while the program was asking where the
// pointer is) must still count there, though the click reports the same
// pixel as the move before it. The ten steps are done several times, as the
// last step lands in that moment only now and then.
TEST_F(EndlessDrags, ABoxLengthInStepsEndsWhereOneLongMoveEnds) {
    for (int steps : {1, 10, 10, 10, 10, 10, 10}) {
        SCOPED_TRACE(std::to_string(steps) + " steps");
        ChooseTool(TOOL_BOX, ID_TOOL_BOX);
        if (HasFatalFailure()) return;
        const int history = doc->historyIndex, groups = doc->workingState->groups.GetSize();
        const wxPoint from = centre + wxPoint(-60, 40);
        ASSERT_TRUE(HoverAt(from));
        Button(1, true);
        const wxPoint origin = front->GetScreenPosition();
        XTestFakeMotionEvent(xDisplay, -1, origin.x + from.x + 40, origin.y + from.y - 40, CurrentTime);
        ASSERT_TRUE(Button(1, false));
        StepRight(steps, 50 / steps);
        Button(1, true);
        ASSERT_TRUE(Button(1, false));
        ASSERT_EQ(doc->historyIndex, history + 1) << "no box was made";
        EXPECT_EQ(UndoText(), "Undo \"Create Box\"\tCtrl+Z");
        ASSERT_EQ(doc->workingState->groups.GetSize(), groups + 1);
        EXPECT_NEAR(Depth(*doc->workingState->groups.GetAt(groups)), 10.0f, 1e-3f);
        EXPECT_FALSE(front->IsCursorHidden());
        frame->RunCommand(ID_EDIT_UNDO);
    }
}

// The camera panned with the middle button in twelve steps of 5 pixels, or
// one of 60: 12 units.
TEST_F(EndlessDrags, ACameraPanInStepsEndsWhereOneLongMoveEnds) {
    for (int steps : {1, 12, 12, 12, 12}) {
        SCOPED_TRACE(std::to_string(steps) + " steps");
        front->camera.panX = front->camera.panY = 0.0f;
        ASSERT_TRUE(HoverAt(centre));
        Button(2, true);
        StepRight(steps, 60 / steps);
        ASSERT_TRUE(Button(2, false));
        EXPECT_NEAR(front->camera.panX, 12.0f, 1e-3f);
        EXPECT_NEAR(front->camera.panY, 0.0f, 1e-3f);
        EXPECT_FALSE(front->IsCursorHidden());
    }
}

// A drag whose events wait until the program is free (its core busy) ends
// where the button came up: an extrusion of 70 pixels is 14 units, though
// the hand moved on 100 pixels before the program read any of it. Once all
// of the drag waits; once the first half is handled as it comes.
TEST_F(EndlessDrags, AnExtrusionHandledLateTakesNoMotionAfterTheRelease) {
    AddSelectedQuad();
    for (int live : {0, 7}) {
        SCOPED_TRACE(std::to_string(live) + " steps handled as they come");
        ChooseTool(TOOL_EXTRUDE, ID_TOOL_EXTRUDE);
        if (HasFatalFailure()) return;
        const int history = doc->historyIndex, releases = counter.releases.load();
        const wxPoint from = centre + wxPoint(-100, 20);
        ASSERT_TRUE(HoverAt(from - wxPoint(3, 3)));
        ASSERT_TRUE(HoverAt(from));
        if (live > 0) {
            Button(1, true);
            StepRight(live, 5);
        } else {
            LateButton(1, true);
        }
        LateSlide(70 - 5 * live, 0);
        LateButton(1, false);
        LateSlide(100, 0);
        ASSERT_TRUE(CatchUp(releases + 1)) << "the view did not take the release";
        ExpectExtrudedBy(14.0f, history);
        if (HasFatalFailure()) return;
    }
}

// A tube made in its three stages (a drag for the radius, a move for the
// inner radius, a move for the height, each ended by a click) while the
// program is busy: each stage ends at its click, and the next stage's
// motion stays in the next stage. Once every stage waits for the end; once
// the program catches up after each click, with the next stage's motion
// already made.
TEST_F(EndlessDrags, ATubeInStagesHandledLateIsTheTubeOfTheHandsStages) {
    for (bool eachStage : {false, true}) {
        SCOPED_TRACE(eachStage ? "caught up after each stage" : "caught up at the end");
        ChooseTool(TOOL_TUBE, ID_TOOL_TUBE);
        if (HasFatalFailure()) return;
        const int history = doc->historyIndex, groups = doc->workingState->groups.GetSize();
        const wxPoint from = centre + wxPoint(-100, 20);
        // Radius 10, inner radius 6, height 20.
        LateThreeStages(from, wxPoint(50, 0), wxPoint(-20, 0), wxPoint(100, 0), eachStage);
        ExpectOneNewGroup("Create Tube", history, groups);
        if (HasFatalFailure()) return;
        const CVector3 axis = PointAt(from);
        float inner = INFINITY, outer = 0.0f, low = INFINITY, high = -INFINITY;
        for (const CVertex* v : NewestVertices()) {
            const float r = std::hypot(v->x - axis.x, v->y - axis.y);
            inner = std::min(inner, r), outer = std::max(outer, r);
            low = std::min(low, v->z), high = std::max(high, v->z);
        }
        EXPECT_NEAR(inner, 6.0f, 1e-3f);
        EXPECT_NEAR(outer, 10.0f, 1e-3f);
        EXPECT_NEAR(high - low, 20.0f, 1e-3f);
        EXPECT_FALSE(front->IsCursorHidden());
        frame->RunCommand(ID_EDIT_UNDO);
    }
}

// The same for a box with rounded edges: the base dragged 100 x 60 pixels,
// the length moved 100 and the fillet 10, at 5 pixels a unit: 20 x 12 x 20
// with fillet radius 2.
TEST_F(EndlessDrags, AFilletedBoxInStagesHandledLateIsTheBoxOfTheHandsStages) {
    for (bool eachStage : {false, true}) {
        SCOPED_TRACE(eachStage ? "caught up after each stage" : "caught up at the end");
        ChooseTool(TOOL_BOX, ID_TOOL_BOX);
        if (HasFatalFailure()) return;
        auto* box = static_cast<CToolBox*>(frame->GetTool(TOOL_BOX));
        box->FilletSegments = 2;
        box->UpdateDialog();
        const int history = doc->historyIndex, groups = doc->workingState->groups.GetSize();
        // Base 20 x 12, length 20, fillet 2.
        LateThreeStages(centre + wxPoint(-60, 40), wxPoint(100, -60), wxPoint(100, 0), wxPoint(10, 0), eachStage);
        box->FilletSegments = 0;
        box->UpdateDialog();
        ExpectOneNewGroup("Create Box", history, groups);
        if (HasFatalFailure()) return;
        CVector3 low(INFINITY, INFINITY, INFINITY), high(-INFINITY, -INFINITY, -INFINITY);
        const std::vector<const CVertex*> vertices = NewestVertices();
        for (const CVertex* v : vertices) {
            low = CVector3(std::min(low.x, v->x), std::min(low.y, v->y), std::min(low.z, v->z));
            high = CVector3(std::max(high.x, v->x), std::max(high.y, v->y), std::max(high.z, v->z));
        }
        EXPECT_NEAR(high.x - low.x, 20.0f, 1e-3f);
        EXPECT_NEAR(high.y - low.y, 12.0f, 1e-3f);
        EXPECT_NEAR(high.z - low.z, 20.0f, 1e-3f);
        // The flat top face is inset by the fillet radius on each side.
        float topLow = INFINITY, topHigh = -INFINITY;
        for (const CVertex* v : vertices)
            if (std::fabs(v->y - high.y) < 1e-4f) topLow = std::min(topLow, v->x), topHigh = std::max(topHigh, v->x);
        EXPECT_NEAR(((high.x - low.x) - (topHigh - topLow)) / 2, 2.0f, 1e-3f);
        EXPECT_FALSE(front->IsCursorHidden());
        frame->RunCommand(ID_EDIT_UNDO);
    }
}

// A quick camera drag (a press, one move of 60 pixels, the release, and the
// hand moving on 100 pixels) handled after all of it: the camera moves by
// the motion made while the button was down, a middle-button pan in the
// Front view 12 units and an orbit of the perspective view 30 degrees.
TEST_F(EndlessDrags, AQuickCameraDragHandledLateMovesTheCameraAllTheWay) {
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "cursor hidden while dragging" : "cursor shown");
        g_settings.SetInt(HIDE_CURSOR, hidden ? 1 : 0);
        front->camera.panX = front->camera.panY = 0.0f;
        ASSERT_TRUE(HoverAt(centre));
        const int releases = counter.releases.load();
        LateButton(2, true);
        LateMove(60, 0);
        LateButton(2, false);
        LateSlide(100, 0);
        ASSERT_TRUE(CatchUp(releases + 1));
        EXPECT_NEAR(front->camera.panX, 12.0f, 1e-3f);
        EXPECT_NEAR(front->camera.panY, 0.0f, 1e-3f);

        COpenGLView* orbit = frame->GetViewport(1, 1);
        ASSERT_EQ(orbit->GetViewMode(), VIEW_3D_ROTATE);
        const wxPoint middle(orbit->GetClientSize().x / 2, orbit->GetClientSize().y / 2);
        ASSERT_TRUE(HoverIn(orbit, middle));
        const float yaw = orbit->yaw, pitch = orbit->pitch;
        LateButton(1, true);
        LateMove(60, 0);
        LateButton(1, false);
        LateSlide(100, 0);
        ASSERT_TRUE(CatchUp(releases + 2));
        EXPECT_NEAR(orbit->yaw, yaw + 30.0f, 1e-3f);
        EXPECT_NEAR(orbit->pitch, pitch, 1e-3f);
        EXPECT_FALSE(orbit->IsCursorHidden());
    }
    g_settings.SetInt(HIDE_CURSOR, 1);
}

}  // namespace
