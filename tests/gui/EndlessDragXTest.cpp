// Endless drags in the Front view of the maximized main frame under openbox,
// with "Hide cursor while dragging" on: the view puts the pointer back while
// the drag goes on, and a hand on another thread keeps moving the pointer
// through the X server in 5-pixel steps while the program reads and puts
// back. Each step goes out as soon as the view has been told of the one
// before, so steps land while the program is between reading the pointer and
// putting it back. However the steps and the program's work fall, the drag
// ends where one long move of the same length ends.
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include <wx/eventfilter.h>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "tools/Tool.h"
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

    // The extent along z of a group's vertices.
    static float Depth(const CGroup& group) {
        float low = INFINITY, high = -INFINITY;
        for (const CTriangle* t : group.triangles)
            for (const CVertex* v : t->vertices) low = std::min(low, v->z), high = std::max(high, v->z);
        return high - low;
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
        ASSERT_EQ(doc->historyIndex, history + 1) << "the drag is one undo step";
        EXPECT_EQ(UndoText(), "Undo \"Extrude\"\tCtrl+Z");
        ASSERT_EQ(doc->selectedVertices.GetSize(), 4);
        for (const CVertex* vertex : doc->selectedVertices) EXPECT_NEAR(std::fabs(vertex->z), 12.0f, 1e-3f);
        EXPECT_FALSE(front->IsCursorHidden());
        frame->RunCommand(ID_EDIT_UNDO);
        ASSERT_EQ(UndoText(), "Undo \"Quad\"\tCtrl+Z");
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

}  // namespace
