// Cost of one playback tick of the animation editor (pose, main view and
// filmstrip) on a model of about 100,000 triangles bound to a 20-bone chain
// with 8 frames, against a floor measured in the same run on the same
// canvas: one plain vertex-array draw of the same triangles. A tick draws
// the mesh several times (the main view's passes and two per filmstrip
// picture); the figure to watch is the tick's time per mesh pass in floors.
// Then the processor time the editor takes while the animation plays on
// its own timer (the real event loop, wall-clock time), in cores (processor
// seconds per second), against the floor of the same window left idle.
// Run under a display (Xvfb works):
//   xvfb-run -a -s '-screen 0 1280x1024x24' zelk_animation_bench [ticks] [seconds]
#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <time.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/glcanvas.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "animation/AnimationEditorFrame.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Bone.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "../BenchTiming.h"
#include "GuiBenchPump.h"

namespace {

using bench::ProcessSeconds;
using bench::Pump;

constexpr int kGrid = 224;  // 224 x 224 quads: 100,352 triangles
constexpr int kBones = 20;

// A wavy sheet in the x-y plane, each vertex bound to the chain bone at its x.
void BuildModel(CZelkDoc& doc) {
    const float half = kGrid / 4.0f;
    for (int b = 0; b < kBones; ++b) {
        auto* bone = new CBone;
        bone->x = -half + 2.0f * half * static_cast<float>(b) / kBones;
        bone->parentIndex = b - 1;
        doc.AddBone(bone);
    }
    CGroup* group = doc.GetGroup(doc.CreateGroup("Bench"));
    std::vector<CVertex*> vertices;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) {
            const float x = static_cast<float>(i) * 0.5f - half, y = static_cast<float>(j) * 0.5f - half;
            auto* v = new CVertex(x, y, std::sin(x * 0.2f) * std::cos(y * 0.2f), false);
            v->boneIndex = std::min(kBones - 1, static_cast<int>((x + half) / (2.0f * half) * kBones));
            doc.AddVertex(v);
            vertices.push_back(v);
        }
    auto at = [&](int i, int j) { return vertices[static_cast<size_t>(j * (kGrid + 1) + i)]; };
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            group->AddTriangle(new CTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1)));
            group->AddTriangle(new CTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1)));
        }
    doc.CalculateNormals();
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the event loop for the given wall-clock seconds; the processor
// seconds the process used per second meanwhile.
double CoresWhileRunning(double seconds) {
    wxGUIEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(static_cast<int>(seconds * 1000));
    const double processor = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    loop.Run();
    return (ProcessSeconds() - processor) / Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const double seconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 5.0;
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv)) return 2;
    wxTheApp->CallOnInit();

    CZelkDoc doc;
    doc.OnNewDocument();
    BuildModel(doc);

    auto* editor = new CAnimationEditorFrame(doc, nullptr, nullptr);
    editor->Open();
    editor->SetSize(0, 0, 1200, 800);
    editor->Show();
    for (int i = 0; i < 200 && !editor->Preview.IsInitialised(); ++i) Pump(1);
    if (!editor->Preview.IsInitialised()) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    editor->AnimationsPanel.OnAdd([](const std::string&, const std::string&) { return std::string("bend"); });
    CAnimation* bend = editor->CurrentAnimation;
    for (int f = 0; f < bend->Frames.GetCount(); ++f)
        for (int b = 1; b < kBones; ++b)
            bend->Frames.GetAt(f).Keys.GetAt(b).Rotation = CQuaternion(0, 0.05f * f, 0, 1);

    double now = 0.0;
    editor->Clock = [&now] { return now; };
    editor->AnimationsPanel.OnPreview(true);
    editor->PlaybackTimer.Stop();  // the ticks below are driven by hand
    editor->PlaybackTick();
    editor->DrawPreview();
    glFinish();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < ticks; ++i) {
        now += 0.04;
        editor->PlaybackTick();
        editor->DrawPreview();
    }
    glFinish();
    const double tick = Seconds(start) / ticks;
    const int passes = editor->Preview.MeshPasses;

    // The floor: the same triangles as one plain vertex array on the same canvas.
    editor->Preview.MakeCurrent();
    std::vector<float> plain;
    for (const CTriangle* t : editor->WorkingState->Group->triangles)
        for (const CVertex* v : t->vertices) plain.insert(plain.end(), {v->x, v->y, v->z});
    const GLsizei count = static_cast<GLsizei>(plain.size() / 3);
    auto drawPlain = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, plain.data());
        glDrawArrays(GL_TRIANGLES, 0, count);
        glDisableClientState(GL_VERTEX_ARRAY);
        glFinish();
    };
    drawPlain();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < ticks; ++i) drawPlain();
    const double floor = Seconds(start) / ticks;

    std::printf("triangles: %d, bones: %d, frames: %d, ticks: %d\n", doc.GetTriangleCount(false), kBones,
                bend->Frames.GetCount(), ticks);
    std::printf("tick      %8.2f ms, %d mesh passes, %.2f ms per pass\n", tick * 1e3, passes, tick * 1e3 / passes);
    std::printf("floor     %8.2f ms (one plain vertex-array draw)\n", floor * 1e3);
    std::printf("per pass  %8.2f floors (bound: 3)\n", tick / passes / floor);

    // Processor time on the real clock and timer: idle, then playing.
    editor->Clock = nullptr;
    editor->AnimationsPanel.OnPreview(false);
    CoresWhileRunning(seconds);  // the paints still pending end first
    const double idle = CoresWhileRunning(seconds);
    const int frameBefore = editor->CurrentFrame;
    editor->AnimationsPanel.OnPreview(true);
    const double playing = CoresWhileRunning(seconds);
    editor->AnimationsPanel.OnPreview(false);
    std::printf("idle      %8.3f cores over %.0f s (floor)\n", idle, seconds);
    std::printf("playing   %8.3f cores over %.0f s (bound: 1), frame %d -> %d\n", playing, seconds, frameBefore,
                editor->CurrentFrame);

    editor->Destroy();
    Pump(2);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
