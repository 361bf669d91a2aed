// Frames per second of one viewport canvas drawing a generated model of
// about 100,000 triangles in each shading mode, side by side in the same run
// with the same triangles drawn as one plain vertex array (positions and
// normals, lit) on the same canvas. Run under a display (Xvfb works):
//   xvfb-run -a -s '-screen 0 1280x1024x24' zelk_viewport_bench [frames] [rounds]
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "view/GLTextureUploader.h"
#include "view/ViewCamera.h"
#include "view/ViewGLContext.h"
#include "view/ViewRenderer.h"
#include "view/ViewRendererWire.h"
#include "../BenchTiming.h"
#include "GuiBenchPump.h"

namespace {

using bench::Median;
using bench::ProcessSeconds;
using bench::Pump;

constexpr int kGrid = 224;  // 224 x 224 quads: 100,352 triangles

// A wavy height field of kGrid x kGrid quads in one group, with texture
// coordinates and smoothing normals.
void BuildModel(CZelkDoc& doc) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("Bench"));
    std::vector<CVertex*> vertices;
    vertices.reserve(static_cast<size_t>((kGrid + 1) * (kGrid + 1)));
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) {
            const float x = static_cast<float>(i) - kGrid / 2.0f, z = static_cast<float>(j) - kGrid / 2.0f;
            auto* v = new CVertex(x * 0.5f, 3.0f * std::sin(x * 0.2f) * std::cos(z * 0.2f), z * 0.5f, false);
            doc.AddVertex(v);
            vertices.push_back(v);
        }
    auto at = [&](int i, int j) { return vertices[static_cast<size_t>(j * (kGrid + 1) + i)]; };
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            auto* a = new CTriangle(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            auto* b = new CTriangle(at(i, j), at(i + 1, j + 1), at(i + 1, j));
            for (CTriangle* t : {a, b}) {
                for (int k = 0; k < 3; ++k) {
                    t->texCoords[k].u = t->vertices[k]->x * 0.05f;
                    t->texCoords[k].v = t->vertices[k]->z * 0.05f;
                }
                group->AddTriangle(t);
            }
        }
    doc.CalculateNormals();
}

// The model's triangles as interleaved positions and normals.
std::vector<float> PlainArray(const CZelkDoc& doc) {
    std::vector<float> data;
    for (const CGroup* group : doc.workingState->groups)
        for (const CTriangle* t : group->triangles)
            for (int k = 0; k < 3; ++k) {
                const CVertex* v = t->vertices[k];
                data.insert(data.end(), {v->x, v->y, v->z, t->cornerNormals[k].x, t->cornerNormals[k].y,
                                         t->cornerNormals[k].z});
            }
    return data;
}

// Frames per second, and the processor time of all the program's threads
// (the GL renderer's included) per frame in cpuMs.
template <class DrawFrame>
double MeasureFps(wxGLCanvas& canvas, int frames, DrawFrame draw, double* cpuMs = nullptr) {
    draw();
    canvas.SwapBuffers();
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessSeconds();
    for (int i = 0; i < frames; ++i) {
        draw();
        canvas.SwapBuffers();
    }
    glFinish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (cpuMs != nullptr) *cpuMs = (ProcessSeconds() - cpuStart) * 1000.0 / frames;
    return frames / seconds;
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
    BuildModel(doc);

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

    // The same triangles as one vertex array, lit like the smooth mode.
    const std::vector<float> plain = PlainArray(doc);
    const GLsizei count = static_cast<GLsizei>(plain.size() / 6);
    auto drawPlain = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(camera.ProjectionMatrix(size.x, size.y).data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(camera.ModelViewMatrix().data());
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), plain.data());
        glNormalPointer(GL_FLOAT, 6 * sizeof(float), plain.data() + 3);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_LIGHTING);
    };

    // Measures 0..3 are the shading modes, 4 the wireframe with its passes
    // emitted vertex by vertex (the reference picture), 5 the plain array.
    const char* const names[6] = {"wireframe", "flat", "smooth", "textured", "wire-emit", "plain"};
    auto drawMeasure = [&](int measure) {
        if (measure == 5) {
            drawPlain();
            return;
        }
        state.shadingMode = measure == 4 ? 0 : measure;
        SetWireArraysEnabled(measure != 4);
        CViewRenderer::Draw(state);
        SetWireArraysEnabled(true);
    };
    // The wireframe's arrays alone: the processor time of one frame's build.
    {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(camera.ProjectionMatrix(size.x, size.y).data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(camera.ModelViewMatrix().data());
        const std::vector<const CGroup*> groups(doc.workingState->groups.begin(), doc.workingState->groups.end());
        CWireframePasses passes;
        passes.Build(groups, false, CViewGLContext::ChosenSamples() > 0);
        // Frames that keep the vertex numbering and edge links of the frame
        // before, and frames after a change of the model's triangles.
        std::vector<double> build, rebuild;
        for (int r = 0; r < std::max(rounds, 5); ++r) {
            double start = ProcessSeconds();
            for (int i = 0; i < 10; ++i) passes.Build(groups, false, CViewGLContext::ChosenSamples() > 0);
            build.push_back((ProcessSeconds() - start) * 100.0);
            start = ProcessSeconds();
            for (int i = 0; i < 10; ++i) {
                passes.ForgetTopology();
                passes.Build(groups, false, CViewGLContext::ChosenSamples() > 0);
            }
            rebuild.push_back((ProcessSeconds() - start) * 100.0);
        }
        std::printf("wireframe arrays built in %.2f ms per frame, %.2f ms after a change of the triangles (median "
                    "processor time)\n",
                    Median(build), Median(rebuild));
    }

    // ZELK_BENCH_ONLY=<name> draws only that measure (for a profiler).
    int only = -1;
    if (const char* name = std::getenv("ZELK_BENCH_ONLY"))
        for (int m = 0; m < 6; ++m)
            if (std::strcmp(name, names[m]) == 0) only = m;

    std::printf("triangles: %d, frames per measure: %d, rounds: %d, samples: %d, renderer: %s\n",
                doc.GetTriangleCount(false), frames, rounds, CViewGLContext::ChosenSamples(),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    if (only >= 0) {
        for (int r = 0; r < rounds; ++r)
            std::printf("%-10s %8.2f fps\n", names[only], MeasureFps(*canvas, frames, [&] { drawMeasure(only); }));
    } else {
        // Interleaved rounds: each round measures every mode and the plain
        // array once, in a rotated order, so a change in the machine's load
        // falls on all of them alike; ratios are taken within a round.
        std::vector<double> fps[6], ratio[6], cpu[6], cpuRatio[6];
        for (int r = 0; r < rounds; ++r) {
            double round[6], roundCpu[6];
            for (int k = 0; k < 6; ++k) {
                const int m = (k + r) % 6;
                round[m] = MeasureFps(*canvas, frames, [&] { drawMeasure(m); }, &roundCpu[m]);
            }
            for (int m = 0; m < 6; ++m) {
                fps[m].push_back(round[m]);
                ratio[m].push_back(round[m] / round[5]);
                cpu[m].push_back(roundCpu[m]);
                cpuRatio[m].push_back(roundCpu[5] / roundCpu[m]);
            }
        }
        std::printf("medians of %d interleaved rounds:\n", rounds);
        // Beside the frame rate, the processor time per frame of all threads:
        // on a loaded machine the frame rate follows the work done.
        for (int m = 0; m < 5; ++m)
            std::printf("%-10s %8.2f fps  (%.2f x the plain vertex array; rounds %.2f .. %.2f)  %6.1f ms cpu (%.2f)\n",
                        names[m], Median(fps[m]), Median(ratio[m]), *std::min_element(ratio[m].begin(), ratio[m].end()),
                        *std::max_element(ratio[m].begin(), ratio[m].end()), Median(cpu[m]), Median(cpuRatio[m]));
        std::printf("%-10s %8.2f fps  %50.1f ms cpu\n", names[5], Median(fps[5]), Median(cpu[5]));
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
