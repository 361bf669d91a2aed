// Drags in the Front view of the maximized main frame under openbox, sent
// through the X server the way a busy program meets them: the whole gesture
// (press, moves, release) waits at the server before the program reads any
// of it. Each kind of drag (Move, Rotate, Scale, Extrude, the selection
// rectangle, a shape tool) ends where the button went up: the vertex under
// the press lands on the pixel of the release, and the drag is one undo step.
//
// The toolkit reports moves as hints and drops those that come before the
// program asks for the pointer, so a busy program sees few of a drag's moves
// (queued at once, the view gets one). Each drag also runs with none of its
// moves reaching the view: a press and a release, as the toolkit may leave it.
#include <cmath>
#include <functional>
#include <string>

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

// Leaves out the moves with the left button held in the viewports, and
// counts the releases that reach a viewport.
class CLeftOutDragMoves : public wxEventFilter {
public:
    explicit CLeftOutDragMoves(bool leaveOut) : m_leaveOut(leaveOut) { wxEvtHandler::AddFilter(this); }
    ~CLeftOutDragMoves() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (dynamic_cast<COpenGLView*>(event.GetEventObject()) == nullptr) return Event_Skip;
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_LEFT_UP) ++releases;
        if (m_leaveOut && type == wxEVT_MOTION && static_cast<wxMouseEvent&>(event).LeftIsDown())
            return Event_Processed;
        return Event_Skip;
    }
    int releases = 0;

private:
    bool m_leaveOut;
};

class MainViewDrags : public XTestShellFixture {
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
        // The pointer stays where the hand puts it during a drag.
        g_settings.SetInt(HIDE_CURSOR, 0);
        // A tool chosen first: the tools panel takes its place beside the views.
        frame->RunCommand(ID_TOOL_MOVE);
        Pump(5);
        front = frame->GetViewport(0, 0);
        ASSERT_EQ(front->GetViewMode(), VIEW_FRONT);
        front->camera.zoom = 5.0f;
        front->camera.panX = front->camera.panY = 0.0f;
        size = front->GetClientSize();
        centre = wxPoint(size.x / 2, size.y / 2);
        Pump(3);
    }

    // Makes the tool of a tools-panel command current (choosing the current one again would leave none).
    void ChooseTool(EToolSlot slot, int command) {
        if (frame->GetCurrentTool() != frame->GetTool(slot)) frame->RunCommand(command);
        Pump(2);
        ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(slot));
    }

    // The model point under a client pixel of the Front view.
    CVector3 PointAt(wxPoint pixel) const {
        const wxSize size = front->GetClientSize();
        CVector3 point;
        front->camera.CursorFromMouse(pixel.x, pixel.y, size.x, size.y, point);
        return point;
    }

    // A selected quad facing the Front view whose corners lie on client
    // pixels, away from the tools' handles at the view's centre, with its
    // undo step: corners bottom left, bottom right, top right, top left.
    void AddSelectedQuad() {
        CGroup* group = doc->GetGroup(doc->CreateGroup("Quad"));
        group->material = doc->GetMaterial(0);
        for (int i = 0; i < 4; ++i) {
            const CVector3 p = PointAt(Corner(i));
            quad[i] = doctest::AddVertexAt(*doc, p.x, p.y, p.z);
        }
        doctest::AddTriangle(group, quad[0], quad[1], quad[2]);
        doctest::AddTriangle(group, quad[0], quad[2], quad[3]);
        for (CTriangle* triangle : group->triangles) triangle->SetSelected(true, true);
        doc->CalculateNormals();
        doc->RebuildSelection();
        doc->SaveState("Quad");
    }

    // The hand rests at a client pixel of the Front view until the view has
    // taken it; then presses there, moves in steps to the other pixel and
    // lets go, all sent before the program reads any of it. True once the
    // view took the release.
    bool Drag(wxPoint from, wxPoint to, bool leaveOutMoves) {
        EXPECT_EQ(front->GetClientSize(), size) << "the Front view changed its size: its pixels show other points";
        const wxPoint origin = front->GetScreenPosition();
        for (const wxPoint& at : {from - wxPoint(3, 3), from}) {
            // One move at a time, each taken before the next is sent.
            const CVector3 hover = PointAt(at);
            XTestFakeMotionEvent(xDisplay, -1, origin.x + at.x, origin.y + at.y, CurrentTime);
            XSync(xDisplay, False);
            if (!PumpUntil([&] { return (front->GetOrthoCursor() - hover).Length() < 1e-4f; })) {
                ADD_FAILURE() << "the hover at " << hover.x << " " << hover.y << " was not taken";
                return false;
            }
        }
        Pump(2);
        CLeftOutDragMoves moves(leaveOutMoves);
        XTestFakeButtonEvent(xDisplay, 1, True, CurrentTime);
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i)
            XTestFakeMotionEvent(xDisplay, -1, origin.x + from.x + (to.x - from.x) * i / kSteps,
                                 origin.y + from.y + (to.y - from.y) * i / kSteps, CurrentTime);
        XTestFakeButtonEvent(xDisplay, 1, False, CurrentTime);
        XSync(xDisplay, False);
        const bool released = PumpUntil([&] { return moves.releases > 0; });
        Pump(2);
        return released;
    }

    // Runs a drag both ways (the moves as the toolkit delivers them, and none
    // of them), each on the quad as made; check sees the result.
    void BothWays(EToolSlot slot, int toolCommand, wxPoint from, wxPoint to, const std::string& label,
                  const std::function<void()>& check) {
        AddSelectedQuad();
        for (bool leaveOut : {true, false}) {
            SCOPED_TRACE(leaveOut ? "no move" : "the moves the toolkit delivers");
            ChooseTool(slot, toolCommand);
            if (HasFatalFailure()) return;
            const int steps = doc->historyIndex;
            ASSERT_TRUE(Drag(from, to, leaveOut)) << "the view did not take the drag";
            check();
            EXPECT_EQ(doc->historyIndex, steps + 1) << "the drag is one undo step";
            EXPECT_EQ(UndoText(), "Undo \"" + label + "\"\tCtrl+Z");
            // Back to the quad as made for the next round.
            if (doc->historyIndex == steps + 1) frame->RunCommand(ID_EDIT_UNDO);
            ASSERT_EQ(UndoText(), "Undo \"Quad\"\tCtrl+Z");
        }
    }

    // The client pixel of the quad's corner i.
    wxPoint Corner(int i) const {
        const wxPoint offsets[4] = {{-160, 80}, {-40, 80}, {-40, -40}, {-160, -40}};
        return centre + offsets[i];
    }

    static void ExpectAt(const CVertex* vertex, const CVector3& point) {
        EXPECT_NEAR(vertex->x, point.x, 1e-4f);
        EXPECT_NEAR(vertex->y, point.y, 1e-4f);
        EXPECT_NEAR(vertex->z, point.z, 1e-4f);
    }

    COpenGLView* front = nullptr;
    wxSize size;  // the Front view's client size the test's pixels are reckoned in
    wxPoint centre;
    wxPoint corner[4];
    CVertex* quad[4] = {};
};

TEST_F(MainViewDrags, AMoveEndsWhereThePointerWasReleased) {
    // 100 pixels left and 50 down, from the top-right corner.
    const wxPoint to = wxPoint(-100, 50);
    BothWays(TOOL_MOVE, ID_TOOL_MOVE, centre + wxPoint(-40, -40), centre + wxPoint(-40, -40) + to, "Move", [&] {
        ExpectAt(quad[2], PointAt(Corner(2) + to));
        ExpectAt(quad[0], PointAt(Corner(0) + to));
    });
}

TEST_F(MainViewDrags, ARotationEndsWhereThePointerWasReleased) {
    // The pivot is the quad's centre; the top-right corner is turned from
    // where it lies to the direction of the release, at its own distance.
    const wxPoint release = centre + wxPoint(-20, 60);
    BothWays(TOOL_ROTATE, ID_TOOL_ROTATE, Corner(2), release, "Rotate", [&] {
        const CVector3 pivot = (PointAt(Corner(0)) + PointAt(Corner(2))) * 0.5f;
        const CVector3 before = PointAt(Corner(2)) - pivot, wanted = PointAt(release) - pivot;
        const CVector3 after = quad[2]->GetPosition() - pivot;
        EXPECT_NEAR(after.Length(), before.Length(), 1e-3f);
        const CVector3 direction = wanted * (1.0f / wanted.Length()), turned = after * (1.0f / after.Length());
        EXPECT_NEAR(turned.x, direction.x, 1e-4f);
        EXPECT_NEAR(turned.y, direction.y, 1e-4f);
        EXPECT_NEAR(quad[2]->z, 0.0f, 1e-4f);
    });
}

TEST_F(MainViewDrags, AScaleEndsWhereThePointerWasReleased) {
    // The top-right handle (on the top-right corner) to the release; the
    // bottom-left corner stays.
    const wxPoint release = Corner(2) + wxPoint(60, -45);
    BothWays(TOOL_SCALE, ID_TOOL_SCALE, Corner(2), release, "Scale", [&] {
        ExpectAt(quad[2], PointAt(release));
        ExpectAt(quad[0], PointAt(Corner(0)));
    });
}

TEST_F(MainViewDrags, AnExtrusionEndsWhereThePointerWasReleased) {
    // Along the quad's normal (towards the viewer) by the drag's width.
    const wxPoint from = centre + wxPoint(-100, 20), to = from + wxPoint(70, 30);
    BothWays(TOOL_EXTRUDE, ID_TOOL_EXTRUDE, from, to, "Extrude", [&] {
        const float height = PointAt(to).x - PointAt(from).x;
        ASSERT_EQ(doc->selectedVertices.GetSize(), 4);
        for (const CVertex* vertex : doc->selectedVertices) EXPECT_NEAR(vertex->z, height, 1e-4f);
    });
}

TEST_F(MainViewDrags, ASelectionRectangleEndsWhereThePointerWasReleased) {
    // From beyond the top-left corner to two pixels beyond the bottom-right
    // one: every corner is in the rectangle.
    AddSelectedQuad();
    const wxPoint from = Corner(3) + wxPoint(-30, -30), to = Corner(1) + wxPoint(2, 2);
    for (bool leaveOut : {true, false}) {
        SCOPED_TRACE(leaveOut ? "no move" : "the moves the toolkit delivers");
        doc->SelectNone();
        doc->SaveState("None");
        ChooseTool(TOOL_SELECT, ID_TOOL_SELECT_VERTEX);
        if (HasFatalFailure()) return;
        const int steps = doc->historyIndex;
        ASSERT_TRUE(Drag(from, to, leaveOut)) << "the view did not take the drag";
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(quad[i]->selected) << "corner " << i;
        EXPECT_EQ(doc->historyIndex, steps + 1);
        EXPECT_EQ(UndoText(), "Undo \"Select\"\tCtrl+Z");
    }
}

TEST_F(MainViewDrags, AShapeEndsWhereThePointerWasReleased) {
    // A plane from the press to the release: its far corner is the release's point.
    const wxPoint from = centre + wxPoint(40, -60), to = from + wxPoint(90, 70);
    for (bool leaveOut : {true, false}) {
        SCOPED_TRACE(leaveOut ? "no move" : "the moves the toolkit delivers");
        ChooseTool(TOOL_PLANE, ID_TOOL_PLANE);
        if (HasFatalFailure()) return;
        const int steps = doc->historyIndex, vertices = doc->workingState->vertices.GetSize();
        ASSERT_TRUE(Drag(from, to, leaveOut)) << "the view did not take the drag";
        ASSERT_EQ(doc->historyIndex, steps + 1) << "no plane was made";
        EXPECT_EQ(UndoText(), "Undo \"Create Plane\"\tCtrl+Z");
        bool pressCorner = false, releaseCorner = false;
        const CVector3 a = PointAt(from), b = PointAt(to);
        for (int i = vertices; i < doc->workingState->vertices.GetSize(); ++i) {
            const CVector3 p = doc->workingState->vertices.GetAt(i)->GetPosition();
            pressCorner = pressCorner || (p - a).Length() < 1e-4f;
            releaseCorner = releaseCorner || (p - b).Length() < 1e-4f;
        }
        EXPECT_TRUE(pressCorner) << "no corner at the press";
        EXPECT_TRUE(releaseCorner) << "no corner at the release";
        frame->RunCommand(ID_EDIT_UNDO);
    }
}

}  // namespace
