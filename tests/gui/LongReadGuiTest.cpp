// A model read through the Assimp library in its child process, which may
// take up to its time limit, in the maximized frame under openbox: while
// the child reads, the place of a window closed just before the import
// (where the file dialog stood) is painted again, the views keep painting,
// the status bar says what is being read and the wait cursor shows; "Ready"
// comes back when the read is done.
#include <assimp/DefaultLogger.hpp>
#include <assimp/LogStream.hpp>

#include <chrono>
#include <string>
#include <thread>

#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "document/ZelkDoc.h"
#include "exchange/AssimpExport.h"
#include "resources/CommandIds.h"
#include "view/OpenGLView.h"
#include "../document/DocFixtures.h"
#include "XTestShellFixture.h"

namespace {

// A log stream of the library that pauses at its first message: the read
// in the child (which inherits the logger) takes a second longer.
class CSlowFirstMessage : public Assimp::LogStream {
public:
    void write(const char*) override {
        if (m_paused) return;
        m_paused = true;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }

private:
    bool m_paused = false;
};

// What the frame looked like at each viewport paint during the import:
// each paint is handed on from here, then the pixel at a screen point is
// read back through the X server.
class CPaintsDuringRead : public wxEventFilter {
public:
    CPaintsDuringRead(CMainFrame& frame, Display* display, wxPoint point)
        : m_frame(frame), m_display(display), m_point(point) {
        wxEvtHandler::AddFilter(this);
    }
    ~CPaintsDuringRead() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        auto* view = dynamic_cast<COpenGLView*>(event.GetEventObject());
        if (!reading || m_inside || event.GetEventType() != wxEVT_PAINT || view == nullptr) return Event_Skip;
        m_inside = true;
        view->GetEventHandler()->ProcessEvent(event);
        m_inside = false;
        // Only the paints while the read runs: the status bar names the file.
        status = m_frame.GetStatusBar()->GetStatusText(0).ToStdString();
        if (status.rfind("Reading ", 0) != 0) return Event_Processed;
        ++paints;
        busy = busy && wxIsBusy();
        XSync(m_display, False);
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), m_point.x, m_point.y, 1, 1, AllPlanes,
                                  ZPixmap);
        if (image != nullptr) {
            pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
        }
        // Another frame asked for while the child still reads.
        if (paints == 1) m_frame.GetViewport(1, 1)->Redraw();
        return Event_Processed;
    }
    bool reading = false;
    int paints = 0;  // while the read ran
    bool busy = true;
    std::string status;  // at the last paint
    unsigned long pixel = 0xFF00FF;  // the stand-in, until a paint shows otherwise

private:
    CMainFrame& m_frame;
    Display* m_display;
    wxPoint m_point;
    bool m_inside = false;
};

class LongRead : public XTestShellFixture {};

TEST_F(LongRead, TheWindowIsPaintedWhileTheChildReadsAndTheStatusSaysWhat) {
    ASSERT_TRUE(MaximizeFrame());
    // A Collada file of a cube, written through the library.
    const std::string path = tempDir + "/crate.dae";
    {
        CZelkDoc source;
        ASSERT_TRUE(source.OnNewDocument());
        doctest::AddCube(source, "Cube");
        std::string error;
        ASSERT_TRUE(ExportWithAssimpTo(source, path, "dae", "collada", error)) << error;
    }
    doc->OnNewDocument();
    Pump(5);

    // A window standing where the file dialog stands, in a colour no view
    // shows, over the Front view.
    const wxRect front = frame->GetViewport(0, 0)->GetScreenRect();
    auto* dialog = new wxFrame(frame, wxID_ANY, "Chooser", front.GetPosition() + wxPoint(40, 40), wxSize(200, 150),
                               wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxBORDER_NONE);
    dialog->SetBackgroundColour(wxColour(255, 0, 255));
    dialog->Show();
    const wxPoint inside = front.GetPosition() + wxPoint(140, 115);
    ASSERT_TRUE(PumpUntil([&] { return x->PixelAt(inside.x, inside.y) == 0xFF00FF; })) << "the stand-in did not show";

    Assimp::DefaultLogger::create(nullptr, Assimp::Logger::NORMAL, 0);
    Assimp::DefaultLogger::get()->attachStream(new CSlowFirstMessage(),
                                               Assimp::Logger::Info | Assimp::Logger::Debugging |
                                                   Assimp::Logger::Warn | Assimp::Logger::Err);
    CPaintsDuringRead watch(*frame, xDisplay, inside);
    host->chosenFiles = {path};
    // The chooser closes as the command reads: nothing is painted between.
    dialog->Destroy();
    watch.reading = true;
    frame->RunCommand(ID_IMPORT_COLLADA);
    watch.reading = false;
    Assimp::DefaultLogger::kill();

    EXPECT_EQ(doc->GetTriangleCount(false), 12) << "the file was not imported";
    EXPECT_GE(watch.paints, 2) << "the views did not paint while the child read, with the file's name in the status bar";
    EXPECT_NE(watch.pixel, 0xFF00FFu) << "the closed window's place was not painted again";
    EXPECT_TRUE(watch.busy) << "no wait cursor while the child read";
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).ToStdString(), "Ready");
}

}  // namespace
