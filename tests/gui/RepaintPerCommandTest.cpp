// Each command repaints the four viewports once, however many redraws its
// steps ask for; redraws asked for outside a command only ask, and any number
// of them before the event loop runs give one frame per view.
#include "ShellFixture.h"

#include <array>

#include "../document/DocFixtures.h"
#include "resources/CommandIds.h"
#include "view/OpenGLView.h"

namespace {

class RepaintPerCommand : public ShellFixture {
protected:
    std::array<int, 4> PaintCounts() const {
        std::array<int, 4> counts{};
        for (int i = 0; i < 4; ++i) counts[static_cast<size_t>(i)] = frame->GetViewport(i / 2, i % 2)->GetPaintCount();
        return counts;
    }
    // Pumps until no view paints any more, then returns the counts.
    std::array<int, 4> SettledCounts() {
        std::array<int, 4> counts = PaintCounts();
        for (int i = 0; i < 20; ++i) {
            Pump(2);
            const std::array<int, 4> now = PaintCounts();
            if (now == counts) return now;
            counts = now;
        }
        return counts;
    }
};

TEST_F(RepaintPerCommand, SelectionUndoAndEditCommandsPaintEachViewOnce) {
    doctest::AddCube(*doc, "Cube");
    doc->SaveState("Cube");
    const int commands[] = {ID_EDIT_SELECT_ALL, ID_EDIT_INVERT_SELECTION, ID_EDIT_SELECT_ALL,
                            ID_EDIT_REVERSE_VERTEX_ORDER, ID_EDIT_UNDO, ID_EDIT_SELECT_NONE};
    for (int command : commands) {
        const std::array<int, 4> before = SettledCounts();
        ASSERT_TRUE(frame->RunCommand(command)) << command;
        const std::array<int, 4> after = SettledCounts();
        for (size_t v = 0; v < 4; ++v) EXPECT_EQ(after[v] - before[v], 1) << "command " << command << ", view " << v;
    }
}

TEST_F(RepaintPerCommand, RedrawsOutsideACommandAreCoalescedIntoOneFrame) {
    const std::array<int, 4> before = SettledCounts();
    for (int i = 0; i < 5; ++i) frame->RedrawViewports();
    EXPECT_EQ(PaintCounts(), before) << "a redraw painted before the event loop ran";
    const std::array<int, 4> after = SettledCounts();
    for (size_t v = 0; v < 4; ++v) EXPECT_EQ(after[v] - before[v], 1) << "view " << v;
}

}  // namespace
