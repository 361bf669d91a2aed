// Processor time of the editor while the polygon tool's snap marker pulses
// (its 50 ms timer asks the four viewports for repaints), against the same
// frame idle with the pointer away from any vertex: the floor, measured in
// the same run. The main frame fills a 1280 x 1024 screen and shows a model
// of about 5,000 triangles; the pointer is moved with the X server's test
// extension. Reported, not asserted. Run under a display (Xvfb works):
//   xvfb-run -a -s '-screen 0 1280x1024x24' zelk_snap_pulse_bench [seconds]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/MainFrame.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/Profile.h"
#include "platform/wx/WxHostServices.h"
#include "resources/CommandIds.h"
#include "tools/ToolTriangle.h"
#include "view/OpenGLView.h"
#include "../BenchTiming.h"
#include "BenchEditor.h"
#include "GuiBenchPump.h"

namespace {

using bench::ProcessSeconds;
using bench::Pump;

constexpr int kGrid = 50;  // 50 x 50 quads: 5,000 triangles

// Runs the program's event loop for the given seconds.
void RunLoop(double seconds) {
    wxGUIEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(static_cast<int>(seconds * 1000));
    loop.Run();
}

struct SRun {
    double processor = 0;  // processor seconds per second
    double frames = 0;     // frames per second, all four views
};

SRun Measure(CMainFrame& frame, double seconds) {
    auto paints = [&frame] {
        int count = 0;
        for (int i = 0; i < 4; ++i) count += frame.GetViewport(i / 2, i % 2)->GetPaintCount();
        return count;
    };
    const int paintsBefore = paints();
    const double processorBefore = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    RunLoop(seconds);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return SRun{(ProcessSeconds() - processorBefore) / elapsed, (paints() - paintsBefore) / elapsed};
}

// A sheet in the x-z plane (seen edge-on in the Front view) and one triangle
// in the Front view whose first corner lies under the client pixel corner.
CVertex* BuildModel(CZelkDoc& doc, COpenGLView& front, wxPoint corner) {
    CGroup* sheet = doc.GetGroup(doc.CreateGroup("Sheet"));
    sheet->material = doc.GetMaterial(0);
    std::vector<CVertex*> row, next;
    for (int i = 0; i <= kGrid; ++i) {
        for (int j = 0; j <= kGrid; ++j) {
            auto* vertex = new CVertex(-10.0f + 0.2f * j, 12.0f, -10.0f + 0.2f * i, false);
            doc.AddVertex(vertex);
            next.push_back(vertex);
        }
        if (i > 0)
            for (int j = 0; j < kGrid; ++j) {
                sheet->AddTriangle(new CTriangle(row[j], next[j], next[j + 1]));
                sheet->AddTriangle(new CTriangle(row[j], next[j + 1], row[j + 1]));
            }
        row.swap(next);
        next.clear();
    }
    const wxSize size = front.GetClientSize();
    auto at = [&](wxPoint pixel) {
        CVector3 point;
        front.camera.CursorFromMouse(pixel.x, pixel.y, size.x, size.y, point);
        auto* vertex = new CVertex(point.x, point.y, point.z, false);
        doc.AddVertex(vertex);
        return vertex;
    };
    CGroup* group = doc.GetGroup(doc.CreateGroup("Triangle"));
    group->material = doc.GetMaterial(0);
    CVertex* first = at(corner);
    group->AddTriangle(new CTriangle(first, at(corner + wxPoint(120, 0)), at(corner + wxPoint(60, -100))));
    doc.CalculateNormals();
    doc.SaveState("Model");
    return first;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
    bench::CBenchEditor editor(argv);
    if (!editor.Started()) return 2;
    CMainFrame* frame = &editor.Frame();
    CZelkDoc& doc = editor.Doc();
    COpenGLView* front = frame->GetViewport(0, 0);

    const wxSize size = front->GetClientSize();
    const wxPoint corner(size.x / 2 - 60, size.y / 2 + 50);
    CVertex* first = BuildModel(doc, *front, corner);
    frame->OnToolSelect(ID_TOOL_TRIANGLE);
    auto* tool = dynamic_cast<CToolTriangle*>(frame->GetCurrentTool());
    if (tool == nullptr) {
        std::fprintf(stderr, "no polygon tool\n");
        return 1;
    }
    Pump(20);

    // Idle first: the pointer on an empty spot of the Front view.
    wxUIActionSimulator pointer;
    pointer.MouseMove(front->ClientToScreen(wxPoint(size.x / 2 + 150, size.y / 2 - 150)));
    Pump(20);
    const SRun idle = Measure(*frame, seconds);

    // Then resting on the triangle's corner: the marker pulses.
    pointer.MouseMove(front->ClientToScreen(corner + wxPoint(2, 0)));
    Pump(5);
    pointer.MouseMove(front->ClientToScreen(corner));
    for (int i = 0; i < 400 && tool->SnapTarget != first; ++i) Pump(1);
    if (tool->SnapTarget != first) {
        std::fprintf(stderr, "no snap marker on the corner\n");
        return 1;
    }
    const SRun pulsing = Measure(*frame, seconds);

    std::printf("triangles: %d, views %d x %d each, %.0f s per run\n", doc.GetTriangleCount(false), size.x, size.y,
                seconds);
    std::printf("idle      %6.3f processor s/s, %6.1f frames/s (floor)\n", idle.processor, idle.frames);
    std::printf("pulsing   %6.3f processor s/s, %6.1f frames/s\n", pulsing.processor, pulsing.frames);

    frame->OnToolSelect(ID_TOOL_TRIANGLE);
    return 0;
}
