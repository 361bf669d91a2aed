// Frames per second of one viewport canvas drawing a generated model of
// about 100,000 triangles in each shading mode, side by side in the same run
// with the same triangles drawn as one plain vertex array (positions and
// normals, lit) on the same canvas. Run under a display (Xvfb works):
//   xvfb-run -a -s '-screen 0 1280x1024x24' zelk_viewport_bench [frames]
#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

namespace {

constexpr int kGrid = 224;  // 224 x 224 quads: 100,352 triangles

void Pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    }
}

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

template <class DrawFrame>
double MeasureFps(wxGLCanvas& canvas, int frames, DrawFrame draw) {
    draw();
    canvas.SwapBuffers();
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        draw();
        canvas.SwapBuffers();
    }
    glFinish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return frames / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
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

    std::printf("triangles: %d, frames per measure: %d, samples: %d, renderer: %s\n",
                doc.GetTriangleCount(false), frames, CViewGLContext::ChosenSamples(),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    const char* const names[5] = {"wireframe", "flat", "smooth", "textured", "wire-emit"};
    double fps[5];
    for (int mode = 0; mode < 4; ++mode) {
        state.shadingMode = mode;
        fps[mode] = MeasureFps(*canvas, frames, [&] { CViewRenderer::Draw(state); });
    }
    // The wireframe once more with its passes emitted vertex by vertex, as
    // before they were sent as arrays.
    state.shadingMode = 0;
    SetWireArraysEnabled(false);
    fps[4] = MeasureFps(*canvas, frames, [&] { CViewRenderer::Draw(state); });
    SetWireArraysEnabled(true);

    // The same triangles as one vertex array, lit like the smooth mode.
    const std::vector<float> plain = PlainArray(doc);
    const GLsizei count = static_cast<GLsizei>(plain.size() / 6);
    const double plainFps = MeasureFps(*canvas, frames, [&] {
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
    });
    for (int mode = 0; mode < 5; ++mode)
        std::printf("%-10s %8.2f fps  (%.2f x the plain vertex array)\n", names[mode], fps[mode], fps[mode] / plainFps);
    std::printf("%-10s %8.2f fps\n", "plain", plainFps);

    context.Destroy();
    frame->Destroy();
    Pump(2);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
