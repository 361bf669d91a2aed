// What a user waits for in the real editor on a model of about 100,000
// triangles: Select All (Ctrl+A), one step of a move drag in the Front view
// and Undo (Ctrl+Z), each from the input through the X server until all
// four viewports have painted their next frame. Beside them, in the same
// run and interleaved with them, the floor: the same four views drawn as
// plain vertex arrays built once (the wireframe views their points and
// lines, the shaded view its lit triangles; PlainScene.h), and the four
// views repainted with nothing changed. Figures are medians of warm rounds:
// wall time, processor time of the whole process (the GL renderer's threads
// included) and of the main thread. Reported, not asserted. Run under a
// display (Xvfb works):
//   xvfb-run -a -s '-screen 0 1280x1024x24' zelk_editor_step_bench [rounds]
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/MainFrame.h"
#include "document/Settings.h"
#include "document/State.h"
#include "document/ZelkDoc.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "view/MeshDraw.h"
#include "view/OpenGLView.h"
#include "view/ViewGLContext.h"
#include "../BenchTiming.h"
#include "BenchEditor.h"
#include "PlainScene.h"

namespace {

using bench::Median;
using bench::Pump;
using bench::ProcessSeconds;
using bench::ThreadSeconds;

constexpr int kGrid = 224;  // 224 x 224 quads: 100,352 triangles
constexpr int kViews = 4;

struct SCost {
    double wallMs = 0, processMs = 0, threadMs = 0;
};

// Measures work from its start until done() holds, handling the program's
// events in between (with a millisecond's pause between rounds, so waiting
// costs next to no processor time). False when done() never held.
bool Measure(const std::function<void()>& start, const std::function<bool()>& done, SCost& cost) {
    const auto wall = std::chrono::steady_clock::now();
    const double process = ProcessSeconds(), thread = ThreadSeconds();
    start();
    while (!done()) {
        if (bench::SecondsSince(wall) > 120.0) return false;
        wxTheApp->ProcessPendingEvents();
        wxYield();
        if (!done()) wxMilliSleep(1);
    }
    cost.wallMs = bench::SecondsSince(wall) * 1000.0;
    cost.processMs = (ProcessSeconds() - process) * 1000.0;
    cost.threadMs = (ThreadSeconds() - thread) * 1000.0;
    return true;
}

class CEditorBench {
public:
    explicit CEditorBench(CMainFrame& frame) {
        for (int i = 0; i < kViews; ++i) m_views[static_cast<size_t>(i)] = frame.GetViewport(i / 2, i % 2);
        m_floorContext.SetShared(true);
    }

    COpenGLView& View(int i) const { return *m_views[static_cast<size_t>(i)]; }

    std::array<int, kViews> PaintCounts() const {
        std::array<int, kViews> counts{};
        for (int i = 0; i < kViews; ++i) counts[static_cast<size_t>(i)] = View(i).GetPaintCount();
        return counts;
    }
    // Runs action and waits until every view has painted since it began.
    bool Step(const std::function<void()>& action, SCost& cost) const {
        const std::array<int, kViews> before = PaintCounts();
        return Measure(action,
                       [&] {
                           const std::array<int, kViews> now = PaintCounts();
                           for (int i = 0; i < kViews; ++i)
                               if (now[static_cast<size_t>(i)] <= before[static_cast<size_t>(i)]) return false;
                           return true;
                       },
                       cost);
    }

    // The floor's arrays for each view's camera.
    void BuildFloor(const CZelkDoc& doc) {
        m_triangles = bench::PlainTriangles(doc);
        for (int i = 0; i < kViews; ++i) {
            const COpenGLView& view = View(i);
            const wxSize size = view.GetClientSize();
            m_wires[static_cast<size_t>(i)].Build(doc, view.camera.ProjectionMatrix(size.x, size.y),
                                                  view.camera.ModelViewMatrix());
        }
    }
    // The four views drawn from the floor's arrays in the shared context and
    // swapped, finished.
    bool DrawFloor(SCost& cost) {
        return Measure(
            [&] {
                for (int i = 0; i < kViews; ++i) {
                    COpenGLView& view = View(i);
                    if (!m_floorContext.MakeCurrent(view)) continue;
                    const wxSize size = view.GetClientSize();
                    glViewport(0, 0, size.x, size.y);
                    glEnable(GL_DEPTH_TEST);
                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                    glMatrixMode(GL_PROJECTION);
                    glLoadMatrixd(view.camera.ProjectionMatrix(size.x, size.y).data());
                    glMatrixMode(GL_MODELVIEW);
                    glLoadIdentity();
                    if (view.GetShadingMode() == 0) {
                        glLoadMatrixd(view.camera.ModelViewMatrix().data());
                        m_wires[static_cast<size_t>(i)].Draw();
                    } else {
                        SetUpMeshLights();
                        glLoadMatrixd(view.camera.ModelViewMatrix().data());
                        bench::DrawPlainTriangles(m_triangles);
                    }
                    view.SwapBuffers();
                }
                glFinish();
            },
            [] { return true; }, cost);
    }

    // Lets go of the shared context before the views go.
    void Release() { m_floorContext.Destroy(); }

private:
    std::array<COpenGLView*, kViews> m_views{};
    CViewGLContext m_floorContext;
    std::vector<float> m_triangles;
    std::array<bench::SPlainWire, kViews> m_wires;
};

void Report(const char* name, const std::vector<SCost>& costs, const std::vector<SCost>& floors) {
    std::vector<double> wall, process, thread, wallRatio, processRatio, threadRatio;
    for (size_t r = 0; r < costs.size(); ++r) {
        wall.push_back(costs[r].wallMs);
        process.push_back(costs[r].processMs);
        thread.push_back(costs[r].threadMs);
        wallRatio.push_back(costs[r].wallMs / floors[r].wallMs);
        processRatio.push_back(costs[r].processMs / floors[r].processMs);
        threadRatio.push_back(costs[r].threadMs / floors[r].threadMs);
    }
    std::printf("%-22s %8.1f ms wall %8.1f ms process %8.1f ms thread   %5.2f / %5.2f / %5.2f x the floor\n", name,
                Median(wall), Median(process), Median(thread), Median(wallRatio), Median(processRatio),
                Median(threadRatio));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::CBenchEditor editor(argv);
    if (!editor.Started()) return 2;
    CMainFrame* frame = &editor.Frame();
    CZelkDoc& doc = editor.Doc();

    bench::BuildWavyGrid(doc, kGrid);
    doc.SaveState("Model");
    frame->RunCommand(ID_VIEW_FIT_ALL);
    Pump(20);
    CEditorBench bench(*frame);
    bench.BuildFloor(doc);

    // The pointer rests in the Front view, away from the move tool's
    // handles at its centre; keys go to the view under it.
    COpenGLView& front = bench.View(0);
    const wxSize frontSize = front.GetClientSize();
    const wxPoint grip = front.ClientToScreen(wxPoint(frontSize.x / 2 + 120, frontSize.y / 2 + 90));
    wxUIActionSimulator input;
    input.MouseMove(grip);
    Pump(20);
    frame->RunCommand(ID_TOOL_MOVE);
    Pump(20);

    std::printf("triangles: %d, views:", doc.GetTriangleCount(false));
    for (int i = 0; i < kViews; ++i) {
        const wxSize size = bench.View(i).GetClientSize();
        std::printf(" %d x %d mode %d shading %d;", size.x, size.y, bench.View(i).GetViewMode(),
                    bench.View(i).GetShadingMode());
    }
    std::printf(" samples: %d, renderer: %s, rounds: %d\n", CViewGLContext::ChosenSamples(),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), rounds);

    std::vector<SCost> floors, redraws, selectAll, moveStep, undo, selectAllCommand, undoCommand;
    bool ok = true;
    auto check = [&ok](bool done, const char* what) {
        if (!done) std::fprintf(stderr, "%s: the views did not repaint\n", what);
        ok = ok && done;
    };
    CVertex* probe = doc.workingState->vertices.GetAt(0);
    const int vertexCount = doc.workingState->vertices.GetSize();
    auto expect = [&ok](bool holds, const char* what) {
        if (!holds) std::fprintf(stderr, "%s did not happen\n", what);
        ok = ok && holds;
    };
    int dx = 0;
    // One warm round first, then the measured ones.
    for (int r = -1; r < rounds && ok; ++r) {
        SCost floor, redraw, all, step, back, unmeasured;
        check(bench.DrawFloor(floor), "floor");
        check(bench.Step([&] { frame->RedrawViewports(); }, redraw), "redraw");
        check(bench.Step([&] { frame->RunCommand(ID_EDIT_SELECT_NONE); }, unmeasured), "select none");
        check(bench.Step([&] { input.Char('a', wxMOD_CONTROL); }, all), "select all");
        expect(doc.selectedVertices.GetSize() == vertexCount, "Select All");
        const float x = probe->x;
        // Press, one measured step of the drag, release: one undo step.
        input.MouseDown();
        Pump(20);
        dx = dx == 6 ? -6 : 6;
        check(bench.Step([&] { input.MouseMove(grip + wxPoint(dx, 0)); }, step), "move step");
        expect(probe->x != x, "the move");
        input.MouseUp();
        Pump(20);
        check(bench.Step([&] { input.Char('z', wxMOD_CONTROL); }, back), "undo");
        probe = doc.workingState->vertices.GetAt(0);
        expect(probe->x == x, "Undo");
        input.MouseMove(grip);
        Pump(20);
        // The commands alone, without their paints (waited for after).
        SCost allCommand, undoAlone;
        frame->RunCommand(ID_EDIT_SELECT_NONE);
        Pump(20);
        Measure([&] { frame->RunCommand(ID_EDIT_SELECT_ALL); }, [] { return true; }, allCommand);
        Pump(20);
        Measure([&] { frame->RunCommand(ID_EDIT_UNDO); }, [] { return true; }, undoAlone);
        Pump(20);
        if (r < 0) continue;
        selectAllCommand.push_back(allCommand);
        undoCommand.push_back(undoAlone);
        floors.push_back(floor);
        redraws.push_back(redraw);
        selectAll.push_back(all);
        moveStep.push_back(step);
        undo.push_back(back);
    }
    if (ok) {
        std::printf("medians of %d interleaved rounds (wall / process / main thread against the floor's of the same "
                    "round):\n",
                    rounds);
        Report("floor: plain arrays", floors, floors);
        Report("redraw, nothing new", redraws, floors);
        Report("Select All (Ctrl+A)", selectAll, floors);
        Report("move drag step", moveStep, floors);
        Report("Undo (Ctrl+Z)", undo, floors);
        std::printf("the commands alone, before their paints (with the undo step each records or restores):\n");
        Report("Select All command", selectAllCommand, floors);
        Report("Undo command", undoCommand, floors);
    }

    bench.Release();
    return ok ? 0 : 1;
}
