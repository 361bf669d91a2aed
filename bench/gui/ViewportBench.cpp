// Frames per second and processor time (every thread, and the calling
// thread) of one viewport canvas drawing a generated model of about 100,000
// triangles in each shading mode, side by side in the same run with two
// floors drawn on the same canvas: the same triangles as one plain vertex
// array (positions and normals, lit), and the wireframe's points and lines
// as plain vertex arrays (PlainScene.h). Run under a display (Xvfb works):
//   xvfb-run -a -s '-screen 0 1280x1024x24' zelk_viewport_bench [frames] [rounds]
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "document/Settings.h"
#include "document/State.h"
#include "document/ZelkDoc.h"
#include "model/GLDraw.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "view/GLTextureUploader.h"
#include "view/ViewCamera.h"
#include "view/ViewGLContext.h"
#include "view/ViewRenderer.h"
#include "view/ViewRendererWire.h"
#include "../BenchTiming.h"
#include "GuiBenchPump.h"
#include "PlainScene.h"

namespace {

using bench::Median;
using bench::ProcessSeconds;
using bench::ThreadSeconds;
using bench::Pump;

constexpr int kGrid = 224;  // 224 x 224 quads: 100,352 triangles

struct SFrameCost {
    double fps = 0;
    double processMs = 0;  // processor time of every thread (the GL renderer's too) per frame
    double threadMs = 0;   // processor time of the calling thread per frame
};

// Frames per second and processor time per frame, after one warm frame.
template <class DrawFrame>
SFrameCost MeasureFrames(wxGLCanvas& canvas, int frames, DrawFrame draw) {
    draw();
    canvas.SwapBuffers();
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    const double processStart = ProcessSeconds(), threadStart = ThreadSeconds();
    for (int i = 0; i < frames; ++i) {
        draw();
        canvas.SwapBuffers();
    }
    glFinish();
    SFrameCost cost;
    cost.fps = frames / bench::SecondsSince(start);
    cost.processMs = (ProcessSeconds() - processStart) * 1000.0 / frames;
    cost.threadMs = (ThreadSeconds() - threadStart) * 1000.0 / frames;
    return cost;
}

// The back buffer after one frame, before the swap.
std::vector<uint8_t> ReadFrame(wxGLCanvas& canvas, int width, int height, const std::function<void()>& draw) {
    draw();
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    canvas.SwapBuffers();
    return rgb;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;  // the frame count is ours, not a wx option
    if (!wxEntryStart(wxArgc, argv)) return 2;
    wxTheApp->CallOnInit();
    SetTextureUploader(&CGLTextureUploader::Instance());

    CZelkDoc doc;
    doc.OnNewDocument();
    bench::BuildWavyGrid(doc, kGrid);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Viewport benchmark");
    auto* canvas = new wxGLCanvas(frame, CViewGLContext::CanvasAttributes());
    frame->SetClientSize(800, 600);
    frame->Show();
    for (int i = 0; i < 100 && !canvas->IsShownOnScreen(); ++i) Pump(1);
    CViewGLContext context;
    if (!context.MakeCurrent(*canvas)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }

    CViewCamera camera;
    camera.Reset();
    const wxSize size = canvas->GetClientSize();
    SViewDrawState state;
    state.camera = &camera;
    state.width = size.x;
    state.height = size.y;
    state.font = &context.Font();

    // The bench camera's matrices.
    auto loadCamera = [&] {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(camera.ProjectionMatrix(size.x, size.y).data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(camera.ModelViewMatrix().data());
    };

    // The same triangles as one vertex array, lit like the smooth mode.
    const std::vector<float> plain = bench::PlainTriangles(doc);
    auto drawPlain = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        loadCamera();
        bench::DrawPlainTriangles(plain);
    };

    // The wireframe's points and lines as plain arrays for this camera.
    bench::SPlainWire plainWire;
    plainWire.Build(doc, camera.ProjectionMatrix(size.x, size.y), camera.ModelViewMatrix());
    auto drawPlainWire = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        loadCamera();
        plainWire.Draw();
    };

    // Measures 0..3 are the shading modes, 4 the wireframe with its passes
    // emitted vertex by vertex (the reference picture), 5 the plain array of
    // triangles, 6 the plain arrays of the wireframe's points and lines.
    constexpr int kMeasures = 7, kPlain = 5, kPlainWire = 6;
    const char* const names[kMeasures] = {"wireframe", "flat", "smooth", "textured", "wire-emit", "plain", "plain-wire"};
    auto drawMeasure = [&](int measure) {
        if (measure == kPlain) {
            drawPlain();
            return;
        }
        if (measure == kPlainWire) {
            drawPlainWire();
            return;
        }
        state.shadingMode = measure == 4 ? 0 : measure;
        SetMeshArraysEnabled(measure != 4);
        CViewRenderer::Draw(state);
        SetMeshArraysEnabled(true);
    };
    // The wireframe's arrays alone: the processor time of one frame's
    // Build with nothing changed (the passes of the frame before kept),
    // after a vertex's selection changed (the passes built with the vertex
    // numbering and edge links kept), and after a change of the triangles
    // (all built anew).
    {
        loadCamera();
        const std::vector<const CGroup*> groups(doc.workingState->groups.begin(), doc.workingState->groups.end());
        const bool multisampled = CViewGLContext::ChosenSamples() > 0;
        CWireframePasses passes;
        passes.Build(groups, false, multisampled);
        CVertex* flipped = doc.workingState->vertices.GetAt(0);
        auto perFrameMs = [&](const std::function<void()>& before) {
            const double start = ThreadSeconds();
            for (int i = 0; i < 10; ++i) {
                before();
                passes.Build(groups, false, multisampled);
            }
            return (ThreadSeconds() - start) * 100.0;
        };
        std::vector<double> kept, selection, triangles;
        for (int r = 0; r < std::max(rounds, 5); ++r) {
            kept.push_back(perFrameMs([] {}));
            selection.push_back(perFrameMs([&] { flipped->selected = !flipped->selected; }));
            triangles.push_back(perFrameMs([&] { passes.ForgetTopology(); }));
        }
        flipped->selected = false;
        std::printf("wireframe arrays per frame (median thread time): %.2f ms with nothing changed, %.2f ms after a "
                    "selection change, %.2f ms after a change of the triangles\n",
                    Median(kept), Median(selection), Median(triangles));
    }

    // ZELK_BENCH_ONLY=<name> draws only that measure (for a profiler).
    int only = -1;
    if (const char* name = std::getenv("ZELK_BENCH_ONLY"))
        for (int m = 0; m < kMeasures; ++m)
            if (std::strcmp(name, names[m]) == 0) only = m;

    std::printf("triangles: %d, frames per measure: %d, rounds: %d, samples: %d, renderer: %s\n",
                doc.GetTriangleCount(false), frames, rounds, CViewGLContext::ChosenSamples(),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    if (only >= 0) {
        for (int r = 0; r < rounds; ++r) {
            const SFrameCost cost = MeasureFrames(*canvas, frames, [&] { drawMeasure(only); });
            std::printf("%-10s %8.2f fps  %6.1f ms process  %6.1f ms thread\n", names[only], cost.fps, cost.processMs,
                        cost.threadMs);
        }
    } else {
        // Interleaved rounds: each round measures every mode and both plain
        // floors once, in a rotated order, so a change in the machine's load
        // falls on all of them alike; ratios are taken within a round.
        std::vector<SFrameCost> costs[kMeasures];
        for (int r = 0; r < rounds; ++r)
            for (int k = 0; k < kMeasures; ++k) {
                const int m = (k + r) % kMeasures;
                costs[m].push_back(MeasureFrames(*canvas, frames, [&] { drawMeasure(m); }));
            }
        // Per measure, the median of a figure and of its ratio to a floor in the same round.
        auto median = [&](int m, double SFrameCost::*field) {
            std::vector<double> values;
            for (const SFrameCost& cost : costs[m]) values.push_back(cost.*field);
            return Median(values);
        };
        auto ratio = [&](int m, int floor, double SFrameCost::*field) {
            std::vector<double> values;
            for (int r = 0; r < rounds; ++r) {
                const double a = costs[m][static_cast<size_t>(r)].*field, b = costs[floor][static_cast<size_t>(r)].*field;
                values.push_back(field == &SFrameCost::fps ? a / b : b / a);
            }
            return Median(values);
        };
        std::printf("medians of %d interleaved rounds; speed as a share of a floor's (frame rate, process time, "
                    "thread time), floors the plain arrays of triangles and of the wireframe's points and lines:\n",
                    rounds);
        for (int m = 0; m < kMeasures; ++m) {
            std::printf("%-10s %6.2f fps %7.1f ms process %7.1f ms thread", names[m], median(m, &SFrameCost::fps),
                        median(m, &SFrameCost::processMs), median(m, &SFrameCost::threadMs));
            if (m != kPlain && m != kPlainWire) {
                const int floor = m == 0 || m == 4 ? kPlainWire : kPlain;
                std::printf("   %.2f / %.2f / %.2f x %s", ratio(m, floor, &SFrameCost::fps),
                            ratio(m, floor, &SFrameCost::processMs), ratio(m, floor, &SFrameCost::threadMs),
                            names[floor]);
                if (floor == kPlainWire)
                    std::printf(",  %.2f / %.2f / %.2f x plain", ratio(m, kPlain, &SFrameCost::fps),
                                ratio(m, kPlain, &SFrameCost::processMs), ratio(m, kPlain, &SFrameCost::threadMs));
            }
            std::printf("\n");
        }
    }

    {
        // What one frame of the measured wireframe view sends.
        MeasureFrames(*canvas, 1, [&] { drawMeasure(0); });
        const CWireframePasses::SCounts counts = CViewRenderer::LastWireframeCounts();
        std::printf("measured wireframe frame: points %d + %d, lines %d %d %d %d, triangles left to GL %d, draw calls "
                    "%d\n",
                    counts.points[0], counts.points[1], counts.lines[0], counts.lines[1], counts.lines[2],
                    counts.lines[3], counts.glTriangles, counts.drawCalls);
    }

    // The wireframe picture from the arrays against the emitters' on this
    // canvas (with its multisampling, where shared opaque edges go out once
    // and the opaque passes are not blended): with some vertices and
    // triangles selected, in the bench view, zoomed out so that the points
    // crowd, zoomed in past the viewport's edges, with the eye close enough
    // for near-plane clipping, from below, and in two axis views.
    CGroup* group = doc.workingState->groups.GetAt(0);
    for (int i = 0; i < group->triangles.GetSize(); i += 13) group->GetTriangle(i)->selected = true;
    for (int i = 0; i < group->triangles.GetSize(); i += 7) group->GetTriangle(i)->vertices[i % 3]->selected = true;
    struct SCheck {
        const char* name;
        int viewMode;
        float distance, zoom, pitch;
    };
    const SCheck checks[] = {{"bench view", VIEW_3D_ROTATE, 1.0f, 0.0f, 45.0f},
                             {"zoomed out", VIEW_3D_ROTATE, 4.0f, 0.0f, 45.0f},
                             {"past the edges", VIEW_3D_ROTATE, 0.4f, 0.0f, 45.0f},
                             {"eye close", VIEW_3D_ROTATE, 0.05f, 0.0f, 30.0f},
                             {"from below", VIEW_3D_ROTATE, 1.0f, 0.0f, -35.0f},
                             {"front", VIEW_FRONT, 0.0f, 5.0f, 0.0f},
                             {"top, crowded", VIEW_TOP, 0.0f, 2.0f, 0.0f}};
    const CViewCamera benchCamera = camera;
    for (const SCheck& check : checks) {
        camera.SetViewMode(check.viewMode);
        camera.Reset();
        if (check.zoom > 0.0f) camera.zoom = check.zoom;
        else {
            camera.distance *= check.distance;
            camera.pitch = check.pitch;
        }
        const std::vector<uint8_t> arrays = ReadFrame(*canvas, size.x, size.y, [&] { drawMeasure(0); });
        const std::vector<uint8_t> emitted = ReadFrame(*canvas, size.x, size.y, [&] { drawMeasure(4); });
        size_t differing = 0;
        for (size_t i = 0; i < arrays.size(); i += 3)
            differing += (arrays[i] != emitted[i] || arrays[i + 1] != emitted[i + 1] || arrays[i + 2] != emitted[i + 2]);
        const CWireframePasses::SCounts counts = CViewRenderer::LastWireframeCounts();
        std::printf("wireframe pixels differing from the emitters' (%s): %zu  [points %d + %d, lines %d %d %d %d, "
                    "triangles left to GL %d, draw calls %d]\n",
                    check.name, differing, counts.points[0], counts.points[1], counts.lines[0], counts.lines[1],
                    counts.lines[2], counts.lines[3], counts.glTriangles, counts.drawCalls);
    }
    camera = benchCamera;

    context.Destroy();
    frame->Destroy();
    Pump(2);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
