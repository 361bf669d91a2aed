/*
 * Tests the animations panel logic together with its editor: adding, deleting, renaming and
 * selecting animations, editing frames, the frame count and speed fields, enabling controls,
 * playback timing and filmstrip geometry. PanelEditor records the filmstrip scroll and playback
 * requests instead of acting on them, and Answer supplies the name dialog's reply. The tests can
 * therefore call the panel's handlers directly and then check the current animation, the editor's
 * undo states and the panel's text fields. PlaybackTest swaps the editor's clock for a settable
 * time so that each tick advances by a known amount, and the filmstrip tests call CFilmstrip's
 * geometry functions with fixed window sizes.
 */
#include "animation/AnimationsPanelLogic.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "animation/AnimationEditor.h"
#include "animation/Filmstrip.h"
#include "../document/DocFixtures.h"
#include "model/Bone.h"

namespace {

// An editor that records the filmstrip requests.
class PanelEditor : public CAnimationEditor {
public:
    using CAnimationEditor::CAnimationEditor;
    // Records the scroll kind instead of moving a real filmstrip, so tests can check which kind
    // each handler asked for.
    void ScrollFilmstrip(int kind) override { scrolls.push_back(kind); }
    void EnablePlayback(bool on) override { playbackCalls.push_back(on); }
    std::vector<int> scrolls;
    std::vector<bool> playbackCalls;
};

// Returns a name asker that always replies with name. A nullopt reply and an empty string are both
// ignored by the panel, as the add test shows. When captions is given, each dialog caption is
// recorded; the second argument is ignored.
CAnimationsPanelLogic::NameAsker Answer(std::optional<std::string> name, std::vector<std::string>* captions = nullptr) {
    return [name, captions](const std::string& caption, const std::string&) {
        if (captions) captions->push_back(caption);
        return name;
    };
}

class AnimationsPanelTest : public DocTest {
protected:
    // The document gets a square and two bones chained by parent indices -1 and 0, at heights 0
    // and 1. OpenCopy then gives the editor its working state, whose single undo state the
    // empty-panel test counts.
    void SetUp() override {
        DocTest::SetUp();
        doctest::AddSquare(doc, "square");
        for (int i = 0; i < 2; ++i) {
            auto* bone = new CBone;
            bone->y = static_cast<float>(i);
            bone->parentIndex = i - 1;
            doc.AddBone(bone);
        }
        editor = std::make_unique<PanelEditor>(doc);
        editor->OpenCopy();
    }

    CAnimationsPanelLogic& Panel() { return editor->AnimationsPanel; }
    void Add(const std::string& name) { Panel().OnAdd(Answer(name)); }
    CAnimation& Current() { return *editor->CurrentAnimation; }
    // Marks every frame by its offset x, to follow frames as they move.
    void MarkFrames() {
        for (int f = 0; f < Current().Frames.GetCount(); ++f)
            Current().Frames.GetAt(f).Offset.x = static_cast<float>(f);
    }
    float Mark(int frame) { return Current().Frames.GetAt(frame).Offset.x; }

    std::unique_ptr<PanelEditor> editor;
};

TEST_F(AnimationsPanelTest, EmptyPanelHasNoFieldsAndDisabledFrameControls) {
    EXPECT_TRUE(Panel().names.empty());
    // With no animation the selection is -1 and both fields are empty; among the controls checked,
    // only Add is enabled.
    EXPECT_EQ(Panel().selection, -1);
    EXPECT_EQ(Panel().fpsText, "");
    EXPECT_EQ(Panel().frameCountText, "");
    EXPECT_FALSE(Panel().IsEnabled(IDC_FRAME_INSERT));
    EXPECT_FALSE(Panel().IsEnabled(IDC_PREVIEW_ANIMATION));
    EXPECT_TRUE(Panel().IsEnabled(IDC_ANIMATION_ADD));
    // Nothing to play, delete or rename.
    Panel().OnPreview(true);
    EXPECT_FALSE(editor->Playing);
    Panel().OnDelete();
    Panel().OnRename(Answer("x"));
    // A single undo state, the opening one, shows that delete and rename recorded nothing when no
    // animation was selected.
    EXPECT_EQ(editor->UndoStates.GetSize(), 1);
}

TEST_F(AnimationsPanelTest, AddMakesAnEightFrameAnimationCurrent) {
    std::vector<std::string> captions;
    // A nullopt reply and an empty name both add nothing, although the dialog was shown each time
    // with the caption Add.
    Panel().OnAdd(Answer(std::nullopt, &captions));
    Panel().OnAdd(Answer(std::string(), &captions));
    EXPECT_EQ(editor->GetAnimationCount(), 0);
    EXPECT_EQ(captions, (std::vector<std::string>{"Add", "Add"}));
    Add("walk");
    Add("run");
    EXPECT_EQ(Panel().names, (std::vector<std::string>{"walk", "run"}));
    EXPECT_EQ(Panel().selection, 1);
    EXPECT_EQ(Current().Name, "run");
    // A new animation gets eight frames, and the speed field shows 8 as well.
    EXPECT_EQ(Current().Frames.GetCount(), 8);
    EXPECT_EQ(Panel().frameCountText, "8");
    EXPECT_EQ(Panel().fpsText, "8");
    EXPECT_EQ(editor->FramesPerSecond, 8);
    // Two adds give two undo steps after the opening state.
    EXPECT_EQ(editor->UndoIndex, 2);
    EXPECT_TRUE(editor->Modified);
}

TEST_F(AnimationsPanelTest, DeletingSelectsTheNewLastOrFirst) {
    for (const char* name : {"a", "b", "c"}) Add(name);
    // The scripted No answers the confirmation, so this first delete keeps all three animations.
    host->scriptedAnswers = {EMsgAnswer::No};
    Panel().OnDelete();
    EXPECT_EQ(editor->GetAnimationCount(), 3);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Are you sure?");
    EXPECT_EQ(host->messages[0].caption, "Delete animation");

    // The last one selected: the new last one follows.
    Panel().OnDelete();
    EXPECT_EQ(Panel().names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Current().Name, "b");
    // The first one: the new first one.
    Panel().OnSelectionChange(0);
    Panel().OnDelete();
    EXPECT_EQ(Panel().names, (std::vector<std::string>{"b"}));
    EXPECT_EQ(Current().Name, "b");
    Panel().OnDelete();
    // Deleting the only animation leaves none current and disables the frame controls.
    EXPECT_EQ(editor->CurrentAnimation, nullptr);
    EXPECT_EQ(Panel().selection, -1);
    EXPECT_FALSE(Panel().IsEnabled(IDC_FRAME_INSERT));
}

TEST_F(AnimationsPanelTest, RenameStoresTheTextAsTyped) {
    Add("walk");
    // Strings that look like format specifiers check that the name is stored unchanged.
    for (const char* text : {"100%", "%s", "%n%n"}) {
        Panel().OnRename(Answer(std::string(text)));
        EXPECT_EQ(Current().Name, text);
        EXPECT_EQ(Panel().names[0], text);
    }
    const int states = editor->UndoStates.GetSize();
    // An empty name is ignored and adds no undo state.
    Panel().OnRename(Answer(std::string()));
    EXPECT_EQ(editor->UndoStates.GetSize(), states);
}

TEST_F(AnimationsPanelTest, SelectingAnotherAnimationResetsFrameAndSpeed) {
    Add("walk");
    // Walk ends up with three frames; selecting it later sets the speed to 3, just as a new
    // eight-frame animation shows 8.
    Panel().OnFrameCountChanged("3");
    Add("run");
    editor->CurrentFrame = 5;
    editor->scrolls.clear();
    Panel().OnSelectionChange(0);
    EXPECT_EQ(Current().Name, "walk");
    EXPECT_EQ(editor->CurrentFrame, 0);
    EXPECT_EQ(editor->FramesPerSecond, 3);
    // Switching animations scrolls the filmstrip back to its start.
    EXPECT_EQ(editor->scrolls, (std::vector<int>{CFilmstrip::SCROLL_START}));
}

TEST_F(AnimationsPanelTest, FrameOperations) {
    Add("walk");
    Panel().OnFrameCountChanged("3");
    MarkFrames();
    const int statesBefore = editor->UndoStates.GetSize();

    // Moves past either end do nothing and record nothing.
    editor->CurrentFrame = 0;
    Panel().OnMoveFrame(-1);
    editor->CurrentFrame = 2;
    Panel().OnMoveFrame(+1);
    EXPECT_EQ(editor->UndoStates.GetSize(), statesBefore);
    EXPECT_EQ(editor->CurrentFrame, 2);

    // The current frame moves with its content.
    Panel().OnMoveFrame(-1);
    EXPECT_EQ(editor->CurrentFrame, 1);
    EXPECT_EQ(Mark(1), 2.0f);
    EXPECT_EQ(Mark(2), 1.0f);
    EXPECT_FLOAT_EQ(Current().Frames.GetAt(2).Time, 2.0f / 3.0f);

    // Insert: the current frame is the copied one, now after its copy.
    MarkFrames();
    editor->CurrentFrame = 1;
    editor->scrolls.clear();
    // Inserting at frame 1 duplicates it in place, so indices 1 and 2 both carry mark 1 and the
    // old frame 2 moves to 3. The current frame follows the original to index 2, and the filmstrip
    // is asked to show it.
    Panel().OnInsertFrame();
    ASSERT_EQ(Current().Frames.GetCount(), 4);
    EXPECT_EQ(editor->CurrentFrame, 2);
    EXPECT_EQ(Mark(1), 1.0f);
    EXPECT_EQ(Mark(2), 1.0f);
    EXPECT_EQ(Mark(3), 2.0f);
    EXPECT_EQ(Panel().frameCountText, "4");
    EXPECT_EQ(editor->scrolls, (std::vector<int>{CFilmstrip::SCROLL_CURRENT}));

    // Delete frame down to one frame, then it is disabled and refused.
    editor->CurrentFrame = 3;
    // Deleting the last of four frames moves the current frame back to the new last one, index 2.
    Panel().OnDeleteFrame();
    EXPECT_EQ(editor->CurrentFrame, 2);
    Panel().OnDeleteFrame();
    Panel().OnDeleteFrame();
    ASSERT_EQ(Current().Frames.GetCount(), 1);
    EXPECT_FALSE(Panel().IsEnabled(IDC_FRAME_DELETE));
    const int states = editor->UndoStates.GetSize();
    // A lone frame cannot be deleted: the frame count and the undo states stay the same.
    Panel().OnDeleteFrame();
    EXPECT_EQ(Current().Frames.GetCount(), 1);
    EXPECT_EQ(editor->UndoStates.GetSize(), states);
    EXPECT_EQ(editor->scrolls.back(), CFilmstrip::SCROLL_END);
}

TEST_F(AnimationsPanelTest, InterpolateOnTheLastFrameBlendsWithFrameZero) {
    Add("walk");
    Panel().OnFrameCountChanged("2");
    // Frame 0 identity, frame 1 a half turn about z: opposite hemispheres of
    // the average once frame 1 is written with a negative w.
    Current().Frames.GetAt(1).Keys.GetAt(1).Rotation = CQuaternion(0, 0, -1, 0);
    Current().Frames.GetAt(1).Keys.GetAt(0).Rotation = CQuaternion(0, 0, 0.70710678f, -0.70710678f);
    Current().Frames.GetAt(1).Offset = CVector3(4, 0, 0);
    editor->CurrentFrame = 1;
    // On the last frame, the new frame is placed after it and blended with frame 0, so it lands at
    // index 2 and becomes current. Its offset x is halfway between 4 and 0, which is 2.
    Panel().OnInterpolateFrame();
    ASSERT_EQ(Current().Frames.GetCount(), 3);
    EXPECT_EQ(editor->CurrentFrame, 2);
    const CAnimation::Frame& between = Current().Frames.GetAt(2);
    EXPECT_EQ(between.Offset, CVector3(2, 0, 0));
    for (int k = 0; k < 2; ++k) {
        const CQuaternion& q = between.Keys.GetAt(k).Rotation;
        // Each blended rotation must stay unit length.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f) << k;
    }
    // Bone 1: a quarter turn about z between the identity and the half turn.
    EXPECT_NEAR(std::fabs(between.Keys.GetAt(1).Rotation.z), 0.70710678f, 1e-5f);
    // Bone 0: (0, 0, 0.7071, -0.7071) is the same as its negation: an eighth turn.
    EXPECT_NEAR(std::fabs(between.Keys.GetAt(0).Rotation.w), 0.92387953f, 1e-5f);
}

TEST_F(AnimationsPanelTest, InterpolateSkipsBonesWithoutKeys) {
    Add("walk");
    // A new animation has eight frames; removing frame 1's last key drops the key of bone 1, the
    // second of the two bones. Interpolating at frame 0 then inserts the new frame at index 1, so
    // the old frame 1 becomes frame 2.
    Current().Frames.GetAt(1).Keys.RemoveLast();
    editor->CurrentFrame = 0;
    Current().Frames.GetAt(0).Keys.GetAt(1).Rotation = CQuaternion(0, 0.6f, 0, 0.8f);
    Panel().OnInterpolateFrame();
    // The in-between frame keeps the copied rotation of the bone frame 2 lacks.
    EXPECT_EQ(Current().Frames.GetAt(1).Keys.GetAt(1).Rotation, CQuaternion(0, 0.6f, 0, 0.8f));
}

TEST_F(AnimationsPanelTest, FrameCountAndSpeedFields) {
    Add("walk");
    const int states = editor->UndoStates.GetSize();
    // Typing "12" runs the handler twice: 1 frame, then 12.
    Panel().OnFrameCountChanged("1");
    EXPECT_EQ(Current().Frames.GetCount(), 1);
    EXPECT_FALSE(Panel().IsEnabled(IDC_FRAME_DELETE));
    Panel().OnFrameCountChanged("12");
    EXPECT_EQ(Current().Frames.GetCount(), 12);
    EXPECT_TRUE(Panel().IsEnabled(IDC_FRAME_DELETE));
    // Each change of the count is its own undo state.
    EXPECT_EQ(editor->UndoStates.GetSize(), states + 2);
    // Clearing the field gives 1 frame, written back.
    Panel().OnFrameCountChanged("");
    EXPECT_EQ(Current().Frames.GetCount(), 1);
    EXPECT_EQ(Panel().frameCountText, "1");
    // A count past any memory leaves animation and field as they were.
    Panel().OnFrameCountChanged("3");
    // ParseLeadingInt turns this text into INT_MAX, a frame count too large to create, so the
    // three frames and the field text are kept.
    Panel().OnFrameCountChanged("99999999999999999999");
    EXPECT_EQ(Current().Frames.GetCount(), 3);
    EXPECT_EQ(Panel().frameCountText, "3");

    // Values below 1 and an empty field become 1 frame per second, and text after the leading
    // digits is ignored, so 25fps gives 25.
    for (auto [text, fps] : std::vector<std::pair<std::string, int>>{{"0", 1}, {"-4", 1}, {"", 1}, {"25fps", 25}, {"7", 7}}) {
        Panel().OnFpsChanged(text);
        EXPECT_EQ(editor->FramesPerSecond, fps) << text;
    }
    Panel().OnFpsChanged("0");
    // The clamped value is written back into the field.
    EXPECT_EQ(Panel().fpsText, "1");
}

TEST_F(AnimationsPanelTest, WhilePlayingOnlyTheSwitchIsEnabled) {
    Add("walk");
    Panel().OnPreview(true);
    EXPECT_TRUE(editor->Playing);
    EXPECT_EQ(editor->playbackCalls, (std::vector<bool>{true}));
    // While playing, every control except the preview switch is disabled.
    for (int control : {IDC_ANIMATION_LIST, IDC_ANIMATION_IMPORT, IDC_ANIMATION_EXPORT, IDC_ANIMATION_ADD,
                        IDC_ANIMATION_DELETE, IDC_ANIMATION_RENAME, IDC_FRAME_INSERT, IDC_FRAME_INTERPOLATE,
                        IDC_FRAME_DELETE, IDC_FRAME_MOVE_LEFT, IDC_FRAME_MOVE_RIGHT, IDC_FPS, IDC_FRAME_COUNT})
        EXPECT_FALSE(Panel().IsEnabled(control)) << control;
    EXPECT_TRUE(Panel().IsEnabled(IDC_PREVIEW_ANIMATION));
    // Handlers reached anyway change nothing.
    const int states = editor->UndoStates.GetSize();
    // Handlers called anyway while playing are ignored and add no undo state.
    Panel().OnAdd(Answer("x"));
    Panel().OnInsertFrame();
    EXPECT_EQ(editor->UndoStates.GetSize(), states);
    Panel().OnPreview(false);
    EXPECT_FALSE(editor->Playing);
    EXPECT_TRUE(Panel().IsEnabled(IDC_FRAME_INSERT));
}

TEST(ParseLeadingIntTest, Cases) {
    // Leading spaces are skipped, parsing stops at the first non-digit, text without digits gives
    // 0, and out-of-range values clamp to INT_MAX or INT_MIN.
    const std::pair<const char*, int> cases[] = {{"12", 12}, {"  7x", 7}, {"-3", -3}, {"+5", 5}, {"", 0},
                                                 {"abc", 0}, {"99999999999999", INT_MAX},
                                                 {"-99999999999999", INT_MIN}, {"2147483647", INT_MAX}};
    for (auto [text, value] : cases) EXPECT_EQ(ParseLeadingInt(text), value) << text;
}

// --- playback with an injected clock -----------------------------------------------------------

class PlaybackTest : public AnimationsPanelTest {
protected:
    void SetUp() override {
        AnimationsPanelTest::SetUp();
        // The clock returns now, so each test sets the exact time between ticks; walk is added
        // with its eight frames.
        editor->Clock = [this] { return now; };
        Add("walk");
    }
    double now = 100.0;
};

TEST_F(PlaybackTest, TenFramesAtTenFpsStepEveryHundredMilliseconds) {
    Panel().OnFrameCountChanged("10");
    Panel().OnFpsChanged("10");
    Panel().OnPreview(true);
    std::vector<int> frames;
    for (int tick = 1; tick <= 20; ++tick) {
        // At 10 frames per second a frame lasts 0.1 s, so each pair of ticks (0.101 s) passes a
        // frame boundary by a small margin, and frame 9 wraps to 0 on the twentieth tick.
        now += 0.0505;  // two ticks per frame
        editor->PlaybackTick();
        if (tick % 2 == 0) frames.push_back(editor->CurrentFrame);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    // The time wrapped to its remainder: 20 x 0.0505 s at one loop per second.
    EXPECT_NEAR(editor->CurrentTime, 0.01f, 1e-4f);
}

TEST_F(PlaybackTest, SlowSpeedAdvancesTimeInFloatingPoint) {
    Panel().OnFrameCountChanged("10");
    Panel().OnFpsChanged("5");
    Panel().OnPreview(true);
    // Ten frames at 5 frames per second take two seconds per loop, so one second is half a loop,
    // which matches the CurrentTime of 0.5 checked below.
    now += 1.0;
    editor->PlaybackTick();
    EXPECT_NEAR(editor->CurrentTime, 0.5f, 1e-5f);
    EXPECT_EQ(editor->CurrentFrame, 1);
}

TEST_F(PlaybackTest, NothingStepsWithoutFrames) {
    auto* empty = new CAnimation();
    empty->SetName("empty");
    // AddAnimation returns the new index, which is used here to select the frameless animation.
    Panel().OnSelectionChange(editor->AddAnimation(empty));
    ASSERT_EQ(editor->CurrentAnimation, empty);
    Panel().OnPreview(true);
    now += 3.0;
    // Three seconds pass with no frames, and neither the frame nor the time moves.
    editor->PlaybackTick();
    EXPECT_EQ(editor->CurrentFrame, 0);
    EXPECT_EQ(editor->CurrentTime, 0.0f);
    // Frame buttons do nothing either.
    const int states = editor->UndoStates.GetSize();
    Panel().OnPreview(false);
    Panel().OnInsertFrame();
    Panel().OnInterpolateFrame();
    Panel().OnDeleteFrame();
    Panel().OnMoveFrame(1);
    EXPECT_EQ(editor->UndoStates.GetSize(), states);
    EXPECT_EQ(empty->Frames.GetCount(), 0);
}

// --- filmstrip geometry ----------------------------------------------------------------------------

TEST(FilmstripTest, PictureEdges) {
    CFilmstrip strip;
    // H = 500: pictures of 100 pixels, 10 apart, the first 5 in.
    const int edges[][2] = {{5, 105}, {115, 215}, {225, 325}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(strip.Left(i, 500), edges[i][0]) << i;
        EXPECT_EQ(strip.Right(i, 500), edges[i][1]) << i;
        EXPECT_EQ(strip.PictureX(i, 500), edges[i][0]) << i;
    }
    strip.Scroll = -50.0f;
    // A scroll of -50 shifts picture 1 from 115–215 to 65–165.
    EXPECT_EQ(strip.Left(1, 500), 65);
    EXPECT_EQ(strip.Right(1, 500), 165);
    EXPECT_EQ(CFilmstrip::HitTop(500), 395);
    EXPECT_TRUE(CFilmstrip::InStrip(390, 500));
    EXPECT_FALSE(CFilmstrip::InStrip(380, 500));
    // A release over picture 2 of 3 selects frame 1.
    strip.Scroll = 0.0f;
    // x 150 lies inside picture 1's span of 115 to 215, x 110 falls in the gap between 105 and
    // 115, and x 400 is past picture 2's right edge at 325.
    EXPECT_EQ(strip.PictureAt(150, 450, 500, 3), 1);
    EXPECT_EQ(strip.PictureAt(110, 450, 500, 3), -1);  // the gap
    EXPECT_EQ(strip.PictureAt(150, 300, 500, 3), -1);  // above the strip
    EXPECT_EQ(strip.PictureAt(400, 450, 500, 3), -1);  // past the last picture
}

TEST(FilmstripTest, ScrollKinds) {
    struct Case {
        const char* name;
        int kind;
        float scroll;
        int count;
        int currentFrame;
        int previousSize;
        float expected;
    };
    // W = 600, H = 500: pitch 110; 10 pictures need 1100 pixels (F = -500).
    const Case cases[] = {
        {"start", CFilmstrip::SCROLL_START, -200, 10, 0, 100, 0},
        {"resized doubles", CFilmstrip::SCROLL_RESIZED, -100, 10, 0, 50, -200},
        {"resized clamps to the end", CFilmstrip::SCROLL_RESIZED, -400, 10, 0, 50, -500},
        {"resized without overflow", CFilmstrip::SCROLL_RESIZED, -100, 3, 0, 100, 0},
        {"dragged past the start", CFilmstrip::SCROLL_DRAGGED, 30, 10, 0, 100, 0},
        {"dragged past the end", CFilmstrip::SCROLL_DRAGGED, -700, 10, 0, 100, -500},
        {"dragged inside", CFilmstrip::SCROLL_DRAGGED, -300, 10, 0, 100, -300},
        {"end with overflow", CFilmstrip::SCROLL_END, 0, 10, 0, 100, -500},
        {"end without overflow", CFilmstrip::SCROLL_END, -20, 3, 0, 100, 0},
        {"current frame off screen", CFilmstrip::SCROLL_CURRENT, 0, 10, 7, 100, -280},
        {"current frame visible", CFilmstrip::SCROLL_CURRENT, -50, 10, 2, 100, -50},
    };
    // Resized scales the scroll by Size over PreviousSize, here 100/50, so -100 becomes -200 and
    // -400 becomes -800, which is clamped to -500. Current frame 7 spans 775 to 875 at scroll 0,
    // and a scroll of -280 brings its right edge to 595, inside the 600-pixel width.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFilmstrip strip;
        strip.Size = 100;
        strip.PreviousSize = c.previousSize;
        strip.Scroll = c.scroll;
        strip.ScrollTo(c.kind, 600, 500, c.count, c.currentFrame);
        EXPECT_FLOAT_EQ(strip.Scroll, c.expected);
    }
    // Six pictures at a pitch of 110 need 660 pixels, more than 600; five need only 550.
    EXPECT_TRUE(CFilmstrip::Overflows(600, 500, 6));
    EXPECT_FALSE(CFilmstrip::Overflows(600, 500, 5));
}

}  // namespace
