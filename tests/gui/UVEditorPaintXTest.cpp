// The UV editor over the maximized main frame under openbox, used through
// the X server: T opens it on the selection, Ctrl+A and a drag in the map
// move the map, drags in the model view turn its camera. The drags only ask
// for repaints: no frame of either view is drawn while one of the window's
// mouse events is handled, and the views still show the drag. A click right
// after the model view's camera turned, before the view painted again,
// picks the triangle the turned camera looks at.
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/eventfilter.h>
#include <wx/glcanvas.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "app/UVEditorFrame.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "uv/UVEditor.h"
#include "UVEditorTestQuad.h"
// Xlib's macros clash with names above: last.
#include "XTestShellFixture.h"

namespace {

// Frames both views of an editor window have drawn.
unsigned FramesOf(CUVEditorFrame& editor) {
    return editor.MapPreview().FramesDrawn() + editor.ModelPreview().FramesDrawn();
}

// Counts the frames the open editor's views draw while one of its mouse
// events is being handled (synchronous paints): each such event is handed
// on to its handler from here, so what it draws comes nested. Keeps the
// screen point of the latest one.
class CUVPaintWatch : public wxEventFilter {
public:
    CUVPaintWatch() { wxEvtHandler::AddFilter(this); }
    ~CUVPaintWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        CUVEditorFrame* editor = CUVEditorFrame::Current();
        if (m_inside || editor == nullptr) return Event_Skip;
        if (type != wxEVT_MOTION && type != wxEVT_LEFT_DOWN && type != wxEVT_LEFT_UP && type != wxEVT_LEFT_DCLICK)
            return Event_Skip;
        wxGLCanvas* canvas = nullptr;
        for (wxGLCanvas* view : {editor->MapCanvas(), editor->ModelCanvas()})
            if (event.GetEventObject() == view) canvas = view;
        if (canvas == nullptr) return Event_Skip;
        ++mouseEvents;
        last = canvas->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
        const unsigned before = FramesOf(*editor);
        m_inside = true;
        canvas->GetEventHandler()->ProcessEvent(event);
        m_inside = false;
        syncFrames += FramesOf(*editor) - before;
        return Event_Processed;
    }
    int mouseEvents = 0;
    unsigned syncFrames = 0;
    wxPoint last{-1, -1};

private:
    bool m_inside = false;
};

// One step of a script: an action, done once, then a condition the script
// waits for before the next step. Both see the open editor (null when none is).
struct SStep {
    std::string name;
    std::function<void(CUVEditorFrame*)> act;
    std::function<bool(CUVEditorFrame*)> done;
};

// Runs its steps on timer ticks while the editor's modal loop runs, from
// the moment the editor is open. A step that is not done within the
// deadline is named in stuck, and the editor is closed.
class CStepScript : public wxTimer {
public:
    explicit CStepScript(double seconds) : m_deadline(wxGetLocalTimeMillis() + static_cast<long>(seconds * 1000)) {}
    void Add(std::string name, std::function<void(CUVEditorFrame*)> act, std::function<bool(CUVEditorFrame*)> done) {
        m_steps.push_back({std::move(name), std::move(act), std::move(done)});
    }
    void Notify() override {
        CUVEditorFrame* editor = CUVEditorFrame::Current();
        if (Finished()) return Stop();
        if (wxGetLocalTimeMillis() > m_deadline) {
            stuck = m_steps[m_next].name;
            if (editor != nullptr) editor->Close();
            return Stop();
        }
        if (editor == nullptr && m_next == 0) return;  // not open yet
        SStep& step = m_steps[m_next];
        if (!m_acted) {
            m_acted = true;
            if (step.act) step.act(editor);
        }
        if (step.done(editor)) {
            ++m_next;
            m_acted = false;
        }
    }
    bool Finished() const { return m_next >= m_steps.size() || !stuck.empty(); }
    std::string stuck;

private:
    std::vector<SStep> m_steps;
    size_t m_next = 0;
    bool m_acted = false;
    wxLongLong m_deadline;
};

class UVEditorPaint : public XTestShellFixture {
protected:
    void SetUp() override {
        XTestShellFixture::SetUp();
        if (HasFatalFailure()) return;
        // The pointer stays where the hand puts it while a view is dragged.
        g_settings.SetInt(HIDE_CURSOR, 0);
    }

    // Queues input at the X server without waiting for the program to take it.
    void QueueMove(wxPoint screen) {
        XTestFakeMotionEvent(xDisplay, -1, screen.x, screen.y, CurrentTime);
        XSync(xDisplay, False);
    }
    void QueueButton(bool down, unsigned button = 1) {
        XTestFakeButtonEvent(xDisplay, button, down ? True : False, CurrentTime);
        XSync(xDisplay, False);
    }
    // Wheel notches (button 4 turns up, 5 down) at a screen point.
    void QueueWheel(wxPoint at, unsigned button, int notches) {
        QueueMove(at);
        for (int i = 0; i < notches; ++i) {
            QueueButton(true, button);
            QueueButton(false, button);
        }
    }
    void QueueChord(std::initializer_list<KeySym> keys) {
        for (KeySym key : keys) XTestFakeKeyEvent(xDisplay, XKeysymToKeycode(xDisplay, key), True, CurrentTime);
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            XTestFakeKeyEvent(xDisplay, XKeysymToKeycode(xDisplay, *it), False, CurrentTime);
        XSync(xDisplay, False);
    }

    // The main frame maximized and holding the keyboard.
    void ActivateMaximizedFrame() {
        ASSERT_TRUE(MaximizeFrame());
        const Window main = editor_run::FindMappedWindow(xDisplay, DefaultRootWindow(xDisplay),
                                                         frame->GetTitle().ToStdString());
        ASSERT_NE(main, 0u);
        x->Activate(main);
        XSync(xDisplay, False);
        ASSERT_TRUE(PumpUntil([&] { return x->HasFocus(main); })) << "the main window has no keyboard";
    }

    // Steps: the editor open with the keyboard and both views drawn once.
    void AddOpened(CStepScript& script) {
        script.Add("open", nullptr, [](CUVEditorFrame* editor) {
            return editor != nullptr && editor->IsActive() && editor->MapPreview().FramesDrawn() > 0 &&
                   editor->ModelPreview().FramesDrawn() > 0;
        });
    }

    // Steps: a left-button drag from a screen point (where start puts it
    // once the editor is open) by an offset, in even moves; the hand hovers
    // by the point first. Each move is taken before the next is made.
    void AddDrag(CStepScript& script, const CUVPaintWatch& watch, std::function<wxPoint(CUVEditorFrame&)> start,
                 wxPoint by) {
        constexpr int kMoves = 8;
        auto points = std::make_shared<std::vector<wxPoint>>();  // the hover, the press, the moves
        for (int i = 0; i <= kMoves + 1; ++i) {
            auto act = [this, points, start, by, i](CUVEditorFrame* editor) {
                if (i == 0) {
                    const wxPoint from = start(*editor);
                    points->assign(1, from + wxPoint(-4, -4));
                    for (int k = 0; k <= kMoves; ++k)
                        points->push_back(from + wxPoint(by.x * k / kMoves, by.y * k / kMoves));
                }
                QueueMove((*points)[static_cast<size_t>(i)]);
                if (i == 1) QueueButton(true);
            };
            auto taken = [&watch, points, i](CUVEditorFrame* editor) {
                const bool down = editor->MapPreview().view.buttonDown || editor->ModelPreview().view.buttonDown;
                return watch.last == (*points)[static_cast<size_t>(i)] && (i != 1 || down);
            };
            script.Add("drag point " + std::to_string(i), act, taken);
        }
        script.Add("release", [this](CUVEditorFrame*) { QueueButton(false); }, [](CUVEditorFrame* editor) {
            return !editor->MapPreview().view.buttonDown && !editor->ModelPreview().view.buttonDown;
        });
    }

    // Steps: Escape closes the editor.
    void AddEscape(CStepScript& script) {
        script.Add("escape", [this](CUVEditorFrame*) { QueueChord({XK_Escape}); },
                   [](CUVEditorFrame* editor) { return editor == nullptr; });
    }

    // T over the Front view opens the editor; returns when the script is over.
    void RunWithT(CStepScript& script) {
        const wxRect front = frame->GetViewport(0, 0)->GetScreenRect();
        QueueMove(wxPoint(front.x + front.width / 2, front.y + front.height / 2));
        Pump(2);
        script.Start(20);
        QueueChord({XK_t});
        PumpUntil([&] { return script.Finished() && CUVEditorFrame::Current() == nullptr; }, 120);
        script.Stop();
        Pump(2);
    }

};

TEST_F(UVEditorPaint, ADragInTheMapOnlyAsksForRepaintsAndMovesTheSelection) {
    ActivateMaximizedFrame();
    if (HasFatalFailure()) return;
    CGroup* quad = uv_test::AddSelectedMappedQuad(*doc);
    const int steps = doc->history.GetSize();
    CUVPaintWatch watch;
    CStepScript script(90);
    unsigned framesBeforeDrag = 0, framesAfterDrag = 0;
    AddOpened(script);
    script.Add("select all", [this](CUVEditorFrame*) { QueueChord({XK_Control_L, XK_a}); },
               [](CUVEditorFrame* editor) {
                   for (const CVertex* v : editor->MapPreview().view.editor->Vertices())
                       if (!v->selected) return false;
                   return true;
               });
    script.Add("before the drag", [&](CUVEditorFrame* editor) { framesBeforeDrag = FramesOf(*editor); },
               [](CUVEditorFrame*) { return true; });
    // From the middle of the selection's box (u, v 0.4), 80 pixels right and
    // 40 up: at the opening zoom of 400 pixels to a texture unit, +0.2 in u
    // and +0.1 in v.
    AddDrag(script, watch, [](CUVEditorFrame& editor) {
        return editor.Client()->ClientToScreen(uv_test::MapPixel(editor, 0.4f, 0.4f));
    }, wxPoint(80, -40));
    script.Add("shown", nullptr, [&](CUVEditorFrame* editor) {
        framesAfterDrag = FramesOf(*editor);
        return editor->MapPreview().FramesDrawn() > 0 && framesAfterDrag > framesBeforeDrag;
    });
    AddEscape(script);
    RunWithT(script);
    ASSERT_EQ(script.stuck, "") << "the editor did not take the input in time";

    EXPECT_GE(watch.mouseEvents, 10);
    EXPECT_EQ(watch.syncFrames, 0u) << "the views drew while a mouse event was handled";
    EXPECT_GT(framesAfterDrag, framesBeforeDrag) << "the views did not show the drag";
    // Every corner moved by the drag, written back as one step.
    for (int t = 0; t < 2; ++t)
        for (int c = 0; c < 3; ++c) {
            const float* uv = uv_test::kQuadUV[uv_test::kQuadCorners[t][c]];
            EXPECT_NEAR(quad->triangles[t]->texCoords[c].u, uv[0] + 0.2f, 1e-4) << t << " " << c;
            EXPECT_NEAR(quad->triangles[t]->texCoords[c].v, uv[1] + 0.1f, 1e-4) << t << " " << c;
        }
    EXPECT_EQ(doc->history.GetSize(), steps + 1);
    EXPECT_EQ(doc->history[doc->historyIndex]->name, "Edit UVs");
}

TEST_F(UVEditorPaint, AClickRightAfterTheModelCameraTurnedPicksWhatTheTurnedCameraShows) {
    ActivateMaximizedFrame();
    if (HasFatalFailure()) return;
    uv_test::AddSelectedMappedQuad(*doc);
    CUVPaintWatch watch;
    CStepScript script(90);
    AddOpened(script);
    script.Add("triangle mode", [this](CUVEditorFrame*) { QueueChord({XK_3}); }, [](CUVEditorFrame* editor) {
        return editor->MapPreview().view.editor->selectMode == UV_SELECT_TRIANGLE;
    });
    // The camera opens at pitch 20, yaw -45 and turns half a degree a pixel.
    // Round to the quad's back (yaw 135), where no click hits a face, drawn so.
    auto modelPoint = [](CUVEditorFrame& editor, int dx) {
        const wxRect area = editor.ModelCanvas()->GetScreenRect();
        return wxPoint(area.x + dx, area.y + area.height / 2);
    };
    AddDrag(script, watch, [&](CUVEditorFrame& editor) { return modelPoint(editor, 60); }, wxPoint(360, 0));
    unsigned modelFrames = 0;
    script.Add(
        "back view drawn",
        [&](CUVEditorFrame* editor) {
            modelFrames = editor->ModelPreview().FramesDrawn();
            editor->RedrawModel();
        },
        [&](CUVEditorFrame* editor) {
            return editor->ModelPreview().view.yaw == 135.0f && editor->ModelPreview().FramesDrawn() > modelFrames;
        });
    // The model view's paints held back (as by a GL slower than the hand),
    // the camera turned to face the quad, and a click on a point of its
    // upper triangle.
    script.Add("hold paints", [&](CUVEditorFrame* editor) {
        editor->ModelCanvas()->Freeze();
        modelFrames = editor->ModelPreview().FramesDrawn();
    }, [](CUVEditorFrame*) { return true; });
    AddDrag(script, watch, [&](CUVEditorFrame& editor) { return modelPoint(editor, 420); }, wxPoint(-270, -40));
    auto target = std::make_shared<wxPoint>();
    int undoSteps = 0;
    script.Add("over the upper triangle", [&, target](CUVEditorFrame* editor) {
        // Where (-0.2, 0.25) of the centred copy shows with the camera
        // facing it: a 45-degree perspective over the area at the camera's distance.
        const CUVModelView& view = editor->ModelPreview().view;
        const wxSize size = editor->ModelCanvas()->GetClientSize();
        const double f = 1.0 / std::tan(22.5 * M_PI / 180.0), aspect = static_cast<double>(size.x) / size.y;
        const double depth = -view.cameraZ;
        const wxPoint pixel(static_cast<int>(std::lround(size.x / 2.0 * (1.0 + f / aspect * -0.2 / depth))),
                            static_cast<int>(std::lround(size.y / 2.0 * (1.0 - f * 0.25 / depth))));
        *target = editor->ModelCanvas()->ClientToScreen(pixel);
        undoSteps = view.editor->undoStates.GetSize();
        QueueMove(*target);
    }, [&watch, target](CUVEditorFrame*) { return watch.last == *target; });
    bool facing = false, paintedBetween = true;
    bool upperPicked = false, lowerPicked = true;
    script.Add("click", [this](CUVEditorFrame*) {
        QueueButton(true);
        QueueButton(false);
    }, [&](CUVEditorFrame* editor) {
        CUVModelPreview& model = editor->ModelPreview();
        if (model.view.editor->undoStates.GetSize() <= undoSteps) return false;
        facing = model.view.yaw == 0.0f && model.view.pitch == 0.0f;
        paintedBetween = model.FramesDrawn() != modelFrames;
        lowerPicked = model.view.editor->Triangles().triangles[0]->selected;
        upperPicked = model.view.editor->Triangles().triangles[1]->selected;
        editor->ModelCanvas()->Thaw();
        return true;
    });
    AddEscape(script);
    RunWithT(script);
    ASSERT_EQ(script.stuck, "") << "the editor did not take the input in time";

    EXPECT_TRUE(facing) << "the drags did not turn the camera to face the quad";
    EXPECT_FALSE(paintedBetween) << "the model view painted between the turn and the click";
    EXPECT_TRUE(upperPicked) << "the click did not pick the triangle the camera shows under it";
    EXPECT_FALSE(lowerPicked);
    EXPECT_EQ(watch.syncFrames, 0u) << "the views drew while a mouse event was handled";
}

// The centre of a view of the open editor, on the screen.
wxPoint CentreOf(wxWindow* view) {
    const wxRect area = view->GetScreenRect();
    return wxPoint(area.x + area.width / 2, area.y + area.height / 2);
}

TEST_F(UVEditorPaint, EveryFrameOfBothViewsIsBoundedByTheScreenAndNoneAsksForAnother) {
    ActivateMaximizedFrame();
    if (HasFatalFailure()) return;
    uv_test::AddSelectedMappedQuad(*doc);
    CStepScript script(120);
    AddOpened(script);
    // The texture repeated over the whole map.
    script.Add("tiled", [](CUVEditorFrame* editor) { editor->RunCommand(32996); },
               [](CUVEditorFrame* editor) { return editor->MapPreview().view.editor->IsOn(UV_TILE_TEXTURE); });
    // Space twice over the model view, then over the map: each maximizes
    // the view and puts the split back.
    for (int round = 0; round < 2; ++round) {
        const bool model = round == 0;
        script.Add("space over a view", [this, model](CUVEditorFrame* editor) {
            QueueMove(CentreOf(model ? editor->ModelCanvas() : editor->MapCanvas()));
            QueueChord({XK_space});
        }, [model](CUVEditorFrame* editor) { return editor->Maximized() == (model ? 2 : 1); });
        script.Add("space again", [this](CUVEditorFrame*) { QueueChord({XK_space}); },
                   [](CUVEditorFrame* editor) { return editor->Maximized() == 0; });
    }
    // Zoomed in far over the map, panned with the middle button, a click
    // and an orbit in the model view, and the model view zoomed out.
    script.Add("zoom into the map", [this](CUVEditorFrame* editor) {
        QueueWheel(CentreOf(editor->MapCanvas()), 4, 12);
    }, [](CUVEditorFrame* editor) { return editor->MapPreview().view.zoom > 800.0f * 3.8f; });
    script.Add("pan the map", [this](CUVEditorFrame* editor) {
        const wxPoint from = CentreOf(editor->MapCanvas());
        QueueMove(from);
        QueueButton(true, 2);
        for (int k = 1; k <= 6; ++k) QueueMove(from + wxPoint(10 * k, 5 * k));
        QueueButton(false, 2);
    }, [](CUVEditorFrame* editor) { return !editor->MapPreview().view.buttonDown && editor->MapPreview().view.panX != -0.5f; });
    script.Add("click and orbit in the model view", [this](CUVEditorFrame* editor) {
        const wxPoint from = CentreOf(editor->ModelCanvas());
        QueueMove(from);
        QueueButton(true);
        QueueButton(false);
        QueueButton(true);
        for (int k = 1; k <= 6; ++k) QueueMove(from + wxPoint(15 * k, 4 * k));
        QueueButton(false);
    }, [](CUVEditorFrame* editor) {
        const CUVModelView& view = editor->ModelPreview().view;
        return !view.buttonDown && view.yaw != -45.0f;
    });
    auto distance = std::make_shared<float>(0.0f);
    script.Add("zoom out of the model view", [this, distance](CUVEditorFrame* editor) {
        *distance = editor->ModelPreview().view.cameraZ;
        QueueWheel(CentreOf(editor->ModelCanvas()), 5, 3);
    }, [distance](CUVEditorFrame* editor) { return editor->ModelPreview().view.cameraZ < *distance * 1.4f; });
    // Idle: once the asked-for frames are drawn, no view draws again by
    // itself. Twenty ticks in a row without a frame, within a deadline.
    auto quiet = std::make_shared<int>(0);
    auto frames = std::make_shared<unsigned>(0);
    double texturePixels = 0.0, mapPixels = 0.0;
    script.Add("idle", nullptr, [&, quiet, frames](CUVEditorFrame* editor) {
        const unsigned now = FramesOf(*editor);
        *quiet = now == *frames ? *quiet + 1 : 0;
        *frames = now;
        texturePixels = editor->MapPreview().TexturePixelsDrawn();
        const wxSize map = editor->MapCanvas()->GetClientSize();
        mapPixels = static_cast<double>(map.x) * map.y;
        return *quiet >= 20;
    });
    AddEscape(script);
    RunWithT(script);
    ASSERT_EQ(script.stuck, "") << "the editor did not take the input in time, or its views kept drawing";

    // The map's texture, repeated and zoomed in, covers no more than the map.
    EXPECT_GT(texturePixels, 0.0);
    EXPECT_LE(texturePixels, mapPixels * 1.01) << "the map drew its texture far past the screen";
}

}  // namespace
