// Starts the real editor with a textured model on its command line and a
// profile that shows the first viewport textured, reads the window's pixels
// back from the X server and finds the texture's stripes; the editor must
// then close cleanly.
#include <gtest/gtest.h>

#include "../document/DocFixtures.h"
#include "document/ZelkDoc.h"
#include "model/Material.h"
#include "platform/RecordingHostServices.h"

// X11 after the program's headers: its macros (None, Status) clash with their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "EditorRun.h"
#include "TestImages.h"

using namespace editor_run;

namespace {

// A 40 x 40 square facing the Front view, mapped once with the stripes.
void WriteTexturedModel(const std::string& model, const std::string& image) {
    CScopedRecordingHost host;
    CZelkDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    CGroup* square = doctest::AddSquare(doc, "Square");
    for (CVertex* v : doc.workingState->vertices) {
        v->x = (v->x - 0.5f) * 40.0f;
        v->y = (v->y - 0.5f) * 40.0f;
    }
    ASSERT_TRUE(MapSquareWithTexture(doc, square, image));
    doc.CalculateNormals();
    ASSERT_TRUE(doc.OnSaveDocument(model));
}

// The most alternations between red and blue runs of at least 8 pixels
// in one row of the window as the X server shows it: the texture's stripes,
// which nothing else in the window draws.
int MostStripeAlternations(Display* display, Window window) {
    XImage* image = editor_run::WindowImage(display, window);
    if (image == nullptr) return 0;
    int best = 0;
    for (int y = 0; y < image->height; ++y) {
        int alternations = 0, runColour = 0, runLength = 0, lastLongColour = 0;
        for (int x = 0; x <= image->width; ++x) {
            int colour = 0;  // 1 red, 2 blue
            if (x < image->width) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
                          b = static_cast<int>(pixel & 0xFF);
                if (r > 2 * b + 60 && r > 2 * g + 60) colour = 1;
                else if (b > 2 * r + 60 && b > 2 * g + 60) colour = 2;
            }
            if (colour == runColour) {
                ++runLength;
                continue;
            }
            if (runColour != 0 && runLength >= 8) {
                if (lastLongColour != 0 && lastLongColour != runColour) ++alternations;
                lastLongColour = runColour;
            } else if (runLength > 2) {
                lastLongColour = 0;  // anything else between the runs breaks the pattern
            }
            runColour = colour;
            runLength = 1;
        }
        best = std::max(best, alternations);
    }
    XDestroyImage(image);
    return best;
}

}  // namespace

TEST_F(EditorRun, AModelOpenedFromTheCommandLineDrawsTextured) {
    const std::string image = (folder / "stripes.bmp").string();
    const std::string model = (folder / "textured.zlm").string();
    WriteStripesBmp(image);
    WriteTexturedModel(model, image);
    // Not a first run; the first viewport is a textured Front view.
    std::ofstream(config) << "[Settings]\nFirstRun=2\nCrashed=0\nViewport0Projection=0\nViewport0ViewMode=3\n"
                             "Viewport1ViewMode=0\nViewport2ViewMode=0\nViewport3ViewMode=0\n";
    Start({model});

    Window window = 0;
    int alternations = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (window == 0) window = FindMappedWindow(display, DefaultRootWindow(display), "Zelk", false);
        if (window != 0) {
            alternations = MostStripeAlternations(display, window);
            if (alternations >= 4) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_NE(window, 0u) << "no main window appeared";
    EXPECT_GE(alternations, 4) << "no stripes of the texture in the window";
    Close(window);
    int status = WaitForExit();
    ASSERT_NE(status, -1) << "the editor did not exit after its window was closed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
