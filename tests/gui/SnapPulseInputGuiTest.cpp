// The polygon tool's snap marker pulses (a 50 ms timer) while the pointer
// rests on a vertex the next click would use. In the maximized frame under
// openbox, input sent through the X server meanwhile (XTest moves, clicks
// and Escape) is taken, and the ticks, moves and clicks only ask for
// repaints: no viewport paints while one of them is being handled. With
// views that paint slower than the period, a yield of the toolkit (which
// runs until nothing is pending, as a simulated pointer move does) comes
// back after a frame instead of painting on without end.
#include <cmath>
#include <string>
#include <vector>

#include <wx/anybutton.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "app/ToolsPanel.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "resources/CommandIds.h"
#include "tools/ToolTriangle.h"
#include "view/OpenGLView.h"
#include "../document/DocFixtures.h"
#include "XTestShellFixture.h"

namespace {

// Counts the frames the viewports paint while a timer tick or a mouse
// event of a view is being handled (synchronous paints): each such event is
// handed on to its handler from here, so what it paints comes nested.
class CSyncPaintWatch : public wxEventFilter {
public:
    CSyncPaintWatch() { wxEvtHandler::AddFilter(this); }
    ~CSyncPaintWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_PAINT) {
            if (m_inside && dynamic_cast<COpenGLView*>(event.GetEventObject()) != nullptr) ++syncPaints;
            return Event_Skip;
        }
        if (m_inside) return Event_Skip;
        wxEvtHandler* handler = nullptr;
        if (type == wxEVT_TIMER) {
            handler = static_cast<wxTimerEvent&>(event).GetTimer().GetOwner();
        } else if (type == wxEVT_MOTION || type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP) {
            if (auto* view = dynamic_cast<COpenGLView*>(event.GetEventObject())) handler = view->GetEventHandler();
        }
        if (handler == nullptr) return Event_Skip;
        if (type == wxEVT_TIMER) ++ticks;
        m_inside = true;
        handler->ProcessEvent(event);
        m_inside = false;
        return Event_Processed;
    }
    int syncPaints = 0;
    int ticks = 0;

private:
    bool m_inside = false;
};

// Makes every paint of a viewport take longer than the marker's period, as
// on a busy machine or with a slow GL, and counts them. Past a limit it
// stops the marker's timer, so a loop that would paint without end ends.
class CSlowViewPaints : public wxEventFilter {
public:
    CSlowViewPaints() { wxEvtHandler::AddFilter(this); }
    ~CSlowViewPaints() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() != wxEVT_PAINT || dynamic_cast<COpenGLView*>(event.GetEventObject()) == nullptr)
            return Event_Skip;
        wxMilliSleep(CToolTriangle::SNAP_TIMER_PERIOD + 20);
        if (++paints > limit && !stopped) {
            stopped = true;
            Host().KillToolTimer(CToolTriangle::SNAP_TIMER);
        }
        return Event_Skip;
    }
    int paints = 0;
    int limit = 40;
    bool stopped = false;
};

class SnapPulseInput : public XTestShellFixture {
protected:
    // The polygon tool, chosen with its button in the tools panel.
    CToolTriangle* ChoosePolygonTool() {
        wxAnyButton* button = frame->GetToolsPanel()->GetButton(ID_TOOL_TRIANGLE);
        if (button == nullptr) return nullptr;
        const wxPoint centre = button->GetScreenPosition() + wxPoint(button->GetSize().x / 2, button->GetSize().y / 2);
        x->ClickAt(centre.x, centre.y);
        auto* tool = dynamic_cast<CToolTriangle*>(frame->GetTool(TOOL_TRIANGLE));
        if (tool == nullptr || !PumpUntil([&] { return frame->GetCurrentTool() == tool; })) return nullptr;
        Pump(5);  // the tools panel settles before pixels are taken
        return tool;
    }

    // A triangle in the Front view whose corners lie on the view's client
    // pixels, with its undo step; its three vertices.
    std::vector<CVertex*> AddTriangleOnPixels(COpenGLView* front, const wxPoint (&corners)[3]) {
        CGroup* model = doc->GetGroup(doc->CreateGroup("Model"));
        model->material = doc->GetMaterial(0);
        std::vector<CVertex*> vertices;
        for (const wxPoint& corner : corners) {
            const CVector3 p = PointAt(front, corner);
            vertices.push_back(doctest::AddVertexAt(*doc, p.x, p.y, p.z));
        }
        doctest::AddTriangle(model, vertices[0], vertices[1], vertices[2]);
        doc->CalculateNormals();
        doc->SaveState("Model");
        return vertices;
    }

    // The model point under a client pixel of an axis view.
    static CVector3 PointAt(COpenGLView* view, wxPoint pixel) {
        const wxSize size = view->GetClientSize();
        CVector3 point;
        view->camera.CursorFromMouse(pixel.x, pixel.y, size.x, size.y, point);
        return point;
    }

    // Queues a pointer move to a screen point at the X server without waiting.
    void QueueMove(wxPoint screen) { XTestFakeMotionEvent(xDisplay, -1, screen.x, screen.y, CurrentTime); }
    void QueueClick() {
        XTestFakeButtonEvent(xDisplay, 1, True, CurrentTime);
        XTestFakeButtonEvent(xDisplay, 1, False, CurrentTime);
    }
    void QueueKey(KeySym key) {
        const KeyCode code = XKeysymToKeycode(xDisplay, key);
        XTestFakeKeyEvent(xDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(xDisplay, code, False, CurrentTime);
    }

};


TEST_F(SnapPulseInput, MovesClicksAndEscapeAreTakenWhileTheSnapMarkerPulses) {
    ASSERT_TRUE(MaximizeFrame());

    CToolTriangle* tool = ChoosePolygonTool();
    ASSERT_NE(tool, nullptr) << "the polygon tool's button did not choose it";
    ASSERT_EQ(tool->Mode, CToolTriangle::MODE_TRIANGLE);

    // A triangle in the Front view whose corners lie on known pixels.
    COpenGLView* front = frame->GetViewport(0, 0);
    ASSERT_EQ(front->GetViewMode(), 0);
    const wxSize size = front->GetClientSize();
    const wxPoint centre(size.x / 2, size.y / 2);
    const wxPoint corners[3] = {centre + wxPoint(-80, 60), centre + wxPoint(80, 60), centre + wxPoint(0, -70)};
    const std::vector<CVertex*> vertices = AddTriangleOnPixels(front, corners);
    const int trianglesBefore = doc->GetTriangleCount(false);

    // Resting on the first corner: its marker pulses.
    const wxPoint origin = front->GetScreenPosition();
    x->MoveTo(origin.x + corners[0].x + 3, origin.y + corners[0].y);
    x->MoveTo(origin.x + corners[0].x, origin.y + corners[0].y);
    ASSERT_TRUE(PumpUntil([&] { return tool->SnapTarget == vertices[0]; })) << "no snap marker on the corner";
    Pump(5);

    // Moves round the corner, queued a handful at a time at the X server,
    // each handful taken while the marker goes on pulsing; then a triangle
    // clicked on the three corners and a point of a new one dropped with
    // Escape, queued at once.
    CSyncPaintWatch watch;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 6; ++i) QueueMove(origin + corners[0] + wxPoint(i % 2 == 0 ? 2 : -2, i % 3 - 1));
        QueueMove(origin + corners[0]);
        XSync(xDisplay, False);
        const int ticks = watch.ticks;
        ASSERT_TRUE(PumpUntil([&] { return watch.ticks > ticks && tool->SnapTarget == vertices[0]; }))
            << "the marker stopped pulsing";
    }
    // Each corner clicked while its marker pulses; the third click makes the triangle.
    for (int k = 0; k < 3; ++k) {
        QueueMove(origin + corners[k] + wxPoint(1, 0));
        QueueMove(origin + corners[k]);
        XSync(xDisplay, False);
        const int ticks = watch.ticks;
        ASSERT_TRUE(PumpUntil([&] { return watch.ticks > ticks && tool->SnapTarget == vertices[k]; }))
            << "no marker on corner " << k;
        QueueClick();
        XSync(xDisplay, False);
        ASSERT_TRUE(PumpUntil([&] { return k < 2 ? tool->Outline.GetSize() == k + 1 : tool->Outline.IsEmpty(); }))
            << "click " << k << " not taken: " << tool->Outline.GetSize() << " points";
    }
    ASSERT_TRUE(PumpUntil([&] { return doc->GetTriangleCount(false) > trianglesBefore; }));
    // A point of a new triangle, dropped with Escape; then a move.
    const wxPoint loose = centre + wxPoint(0, 120);
    QueueMove(origin + loose);
    QueueClick();
    XSync(xDisplay, False);
    ASSERT_TRUE(PumpUntil([&] { return tool->Outline.GetSize() == 1; })) << "the loose point was not taken";
    QueueKey(XK_Escape);
    const wxPoint last = centre + wxPoint(40, 130);
    QueueMove(origin + last);
    XSync(xDisplay, False);
    const CVector3 lastPoint = PointAt(front, last);
    ASSERT_TRUE(PumpUntil([&] {
        const CVector3 cursor = front->GetOrthoCursor();
        return tool->Outline.IsEmpty() && std::fabs(cursor.x - lastPoint.x) < 1e-4f &&
               std::fabs(cursor.y - lastPoint.y) < 1e-4f;
    })) << "Escape or the last move was not taken: " << tool->Outline.GetSize() << " points";
    EXPECT_EQ(doc->GetTriangleCount(false), trianglesBefore + 1);
    EXPECT_EQ(UndoText(), "Undo \"Create Triangle\"\tCtrl+Z");
    EXPECT_TRUE(tool->NewVertices.IsEmpty());

    // The ticks, moves and clicks only asked for repaints: nothing painted
    // while one of them was handled.
    EXPECT_EQ(watch.syncPaints, 0) << "views painted inside a tick or a mouse event";
}

TEST_F(SnapPulseInput, AYieldWhileTheMarkerPulsesOverSlowPaintsComesBackAfterAFrame) {
    ASSERT_TRUE(MaximizeFrame());
    CToolTriangle* tool = ChoosePolygonTool();
    ASSERT_NE(tool, nullptr) << "the polygon tool's button did not choose it";
    COpenGLView* front = frame->GetViewport(0, 0);
    const wxSize size = front->GetClientSize();
    const wxPoint centre(size.x / 2, size.y / 2);
    const wxPoint corners[3] = {centre + wxPoint(-80, 60), centre + wxPoint(80, 60), centre + wxPoint(0, -70)};
    const std::vector<CVertex*> vertices = AddTriangleOnPixels(front, corners);

    // Resting on the first corner: its marker pulses, over views that each
    // paint longer than the marker's period.
    const wxPoint origin = front->GetScreenPosition();
    x->MoveTo(origin.x + corners[0].x + 3, origin.y + corners[0].y);
    x->MoveTo(origin.x + corners[0].x, origin.y + corners[0].y);
    ASSERT_TRUE(PumpUntil([&] { return tool->SnapTarget == vertices[0]; })) << "no snap marker on the corner";
    CSlowViewPaints slow;
    ASSERT_TRUE(PumpUntil([&] { return slow.paints >= 8; })) << "the marker does not pulse";

    // One yield paints what was asked for and comes back: no paint asks
    // for the next at once. Four views at most twice over; a loop without
    // end is cut at the limit.
    slow.paints = 0;
    wxTheApp->Yield();
    EXPECT_FALSE(slow.stopped) << "the yield painted on without end while the marker pulsed";
    EXPECT_LE(slow.paints, 8);

    // The marker goes on pulsing after it.
    const int paints = slow.paints;
    EXPECT_TRUE(PumpUntil([&] { return slow.paints >= paints + 8; })) << "the marker stopped pulsing";
    EXPECT_EQ(tool->SnapTarget, vertices[0]);
}

}  // namespace
