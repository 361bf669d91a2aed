// The animation editor's preview in the real editor program, read from the
// screen as a person sees it: a model with two triangles that no bone moves
// and one bound to a root bone that frame 3 of its animation turns half
// round about z. A click on frame 3's picture in the filmstrip shows the
// bound triangle at its posed place, on the other side of the origin; a
// click on frame 0's picture brings it back to its rest place. The parts
// that stay tell where model points fall on the screen. A press on the root
// bone's joint poses it even when no move at the joint reached the preview
// before the press (the pointer was there when the editor opened).
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "animation/Filmstrip.h"
#include "document/ZelkDoc.h"
#include "model/Bone.h"
#include "model/Dpi.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/RecordingHostServices.h"
#include "../document/DocFixtures.h"

#include "XTestDriver.h"

namespace {

constexpr int kAnimationPreviewPoseFrames = 8;
constexpr int kTurnedFrame = 3;
constexpr unsigned long kVertexWhite = 0xFFFFFF;  // COLOR_VERTEX by default

struct SCorner {
    float x, y;
};
// Counter-clockwise seen from the front view, so the front passes draw them.
const SCorner kBound[3] = {{6, -2}, {10, -2}, {6, 2}};
const SCorner kTop[3] = {{-2, 6}, {2, 6}, {-2, 10}};
const SCorner kBottom[3] = {{-2, -10}, {2, -10}, {-2, -6}};

void AddTriangleAt(CZelkDoc& doc, CGroup* group, const SCorner (&corners)[3], int bone) {
    CVertex* v[3];
    for (int k = 0; k < 3; ++k) {
        v[k] = doctest::AddVertexAt(doc, corners[k].x, corners[k].y, 0);
        v[k]->boneIndex = bone;
    }
    doctest::AddTriangle(group, v[0], v[1], v[2]);
}

// At rest the model spans x from -2 to 10 and y from -10 to 10.
constexpr float kRestLeft = -2, kRestRight = 10, kRestBottom = -10, kRestTop = 10;

void AddHalfTurnModel(CZelkDoc& doc) {
    auto* bone = new CBone;
    bone->parentIndex = -1;
    doc.AddBone(bone);
    CGroup* group = doc.GetGroup(doc.CreateGroup("body"));
    AddTriangleAt(doc, group, kBound, 0);
    AddTriangleAt(doc, group, kTop, -1);
    AddTriangleAt(doc, group, kBottom, -1);
    doc.CalculateNormals();
    auto* animation = new CAnimation;
    animation->Name = "half turn";
    animation->CreateFrames(kAnimationPreviewPoseFrames, doc.workingState->bones, doc.workingState->vertices);
    animation->Frames.GetAt(kTurnedFrame).Keys.GetAt(0).Rotation = CQuaternion(0, 0, 1, 0);
    doc.AddAnimation(animation);
}

class AnimationPreviewPoseXTest : public xtest::EditorXTest {
protected:
    void SetUp() override {
        xtest::EditorXTest::SetUp();
        model = (folder / "halfturn.zlm").string();
        CScopedRecordingHost host;
        CZelkDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        AddHalfTurnModel(doc);
        ASSERT_TRUE(doc.OnSaveDocument(model));
    }

    // Starts the editor on the model, presses A and finds the preview (the
    // largest view of the animation editor's window); false when it fails.
    bool OpenAnimationEditor() {
        return OpenAnimationEditorOn(model, "halfturn.zlm - Zelk 1.1.9", preview) != 0;
    }

    // The main view's pixels (the preview above the filmstrip), 0xRRGGBB.
    void ReadMainView() {
        mainHeight = preview.height - static_cast<int>(0.2 * preview.height);
        pixels.assign(static_cast<size_t>(preview.width) * static_cast<size_t>(mainHeight), 0);
        XImage* image = XGetImage(display, DefaultRootWindow(display), preview.x, preview.y,
                                  static_cast<unsigned>(preview.width), static_cast<unsigned>(mainHeight), AllPlanes,
                                  ZPixmap);
        if (image == nullptr) return;
        for (int y = 0; y < mainHeight; ++y)
            for (int x0 = 0; x0 < preview.width; ++x0)
                pixels[static_cast<size_t>(y * preview.width + x0)] = XGetPixel(image, x0, y) & 0xFFFFFF;
        XDestroyImage(image);
    }

    // Where model points fall in the main view, from the box of the rest
    // pose's vertex points (3 pixels wide) in the vertex colour.
    bool FindModelPlace() {
        int left = preview.width, right = -1, top = mainHeight, bottom = -1;
        for (int y = 0; y < mainHeight; ++y)
            for (int x0 = 0; x0 < preview.width; ++x0)
                if (pixels[static_cast<size_t>(y * preview.width + x0)] == kVertexWhite) {
                    left = std::min(left, x0);
                    right = std::max(right, x0);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (right - left < 20 || bottom - top < 20) return false;
        // The points' centres are one pixel inside the box.
        unitX = (right - left - 2) / (kRestRight - kRestLeft);
        unitY = (bottom - top - 2) / (kRestTop - kRestBottom);
        originX = left + 1 - kRestLeft * unitX;
        originY = top + 1 + kRestTop * unitY;
        return true;
    }

    // Pixels in the vertex colour within 4 pixels of the model point.
    int WhiteNear(float mx, float my) const {
        const int cx = static_cast<int>(std::lround(originX + mx * unitX));
        const int cy = static_cast<int>(std::lround(originY - my * unitY));
        int count = 0;
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x0 = cx - 4; x0 <= cx + 4; ++x0)
                if (x0 >= 0 && y >= 0 && x0 < preview.width && y < mainHeight &&
                    pixels[static_cast<size_t>(y * preview.width + x0)] == kVertexWhite)
                    ++count;
        return count;
    }

    // Every corner of the triangle, turned half round about z when turned,
    // is drawn; none is drawn at the other place.
    bool ShowsBoundTriangle(bool turned) const {
        for (const SCorner& c : kBound) {
            const float sign = turned ? -1.0f : 1.0f;
            if (WhiteNear(sign * c.x, sign * c.y) == 0 || WhiteNear(-sign * c.x, -sign * c.y) != 0) return false;
        }
        for (const SCorner& c : kTop)
            if (WhiteNear(c.x, c.y) == 0) return false;
        for (const SCorner& c : kBottom)
            if (WhiteNear(c.x, c.y) == 0) return false;
        return true;
    }

    // Clicks the filmstrip's picture of a frame.
    void ClickFrame(int frame) {
        xtest::CProgramDpi programDpi;
        const int side = CFilmstrip::PictureSize(preview.height);
        const int left = static_cast<int>(ScaleForDpi(5 + 10 * frame) + 0.2 * preview.height * frame);
        const int bottom = ScaleForDpi(5);
        x->ClickAt(preview.x + left + side / 2, preview.y + preview.height - bottom - side / 2);
    }

    // The screen point of a model point of the main view (front view, as
    // found by FindModelPlace).
    std::pair<int, int> ScreenOf(float mx, float my) const {
        return {preview.x + static_cast<int>(std::lround(originX + mx * unitX)),
                preview.y + static_cast<int>(std::lround(originY - my * unitY))};
    }

    // Escape in the editor writes the animations back; Ctrl+S in the main
    // window saves them. The offset of the saved animation's frame 0, false
    // when it cannot be read.
    bool SavedFrameZeroOffset(Window main, CVector3& offset) {
        if (!x->WaitForWindowGone("Animation Editor")) return false;
        std::filesystem::remove(model);
        if (!x->Focus(main)) return false;
        x->Chord({XK_Control_L, XK_s});
        return xtest::WaitUntil([&] {
            CScopedRecordingHost host;
            CZelkDoc doc;
            if (!std::filesystem::exists(model) || !doc.OnOpenDocument(model)) return false;
            if (doc.workingState->animations.GetSize() != 1) return false;
            const CAnimation* animation = doc.workingState->animations.GetAt(0);
            if (animation->Frames.GetCount() != kAnimationPreviewPoseFrames) return false;
            offset = animation->Frames.GetAt(0).Offset;
            return true;
        });
    }

    std::string model;
    xtest::SRect preview;
    std::vector<unsigned long> pixels;
    int mainHeight = 0;
    double originX = 0, originY = 0, unitX = 1, unitY = 1;
};

TEST_F(AnimationPreviewPoseXTest, AFramesPictureShowsTheMeshWhereThatFramePosesIt) {
    ASSERT_TRUE(OpenAnimationEditor()) << "the animation editor did not open with the keyboard";
    // Frame 0 at rest: where the model lies on the screen, the bound
    // triangle at its rest place.
    EXPECT_TRUE(xtest::WaitUntil([&] {
        ReadMainView();
        return FindModelPlace() && ShowsBoundTriangle(false);
    })) << "the preview does not show the model at rest";

    ClickFrame(kTurnedFrame);
    EXPECT_TRUE(xtest::WaitUntil([&] {
        ReadMainView();
        return ShowsBoundTriangle(true);
    })) << "frame 3's picture does not show the triangle turned half round";

    ClickFrame(0);
    EXPECT_TRUE(xtest::WaitUntil([&] {
        ReadMainView();
        return ShowsBoundTriangle(false);
    })) << "frame 0's picture does not bring the triangle back";
}

}  // namespace

namespace {

// The hand is over the root's joint before the editor opens, so the preview
// never handles a move there: the press alone must find the bone. A quick
// flick 40 pixels right moves the whole skeleton by 40 pixels in the
// frame's offset, which the saved file holds.
TEST_F(AnimationPreviewPoseXTest, APressOnAJointWithNoMoveThereBeforePosesTheBone) {
    Window main = 0;
    ASSERT_NE(OpenAnimationEditorOn(model, "halfturn.zlm - Zelk 1.1.9", preview, &main), 0u)
        << "the animation editor did not open with the keyboard";
    ASSERT_TRUE(xtest::WaitUntil([&] {
        ReadMainView();
        return FindModelPlace() && ShowsBoundTriangle(false);
    })) << "the preview does not show the model at rest";
    const xtest::SRect firstPreview = preview;
    const double firstX = originX, firstY = originY;
    const auto [jointX, jointY] = ScreenOf(0, 0);  // the root bone's joint at the origin

    // Closed, then opened again with the pointer already at the joint.
    x->Key(XK_Escape);
    ASSERT_TRUE(x->WaitForWindowGone("Animation Editor"));
    ASSERT_TRUE(x->Focus(main));
    x->MoveTo(jointX, jointY);
    x->Key(XK_a);
    Window editor = x->WaitForWindow("Animation Editor");
    ASSERT_NE(editor, 0u) << "A did not open the animation editor again";
    ASSERT_TRUE(x->WaitForFocus(editor));
    // The same window as before, drawn at the same place: the pointer is on
    // the joint, and has not moved since the editor opened.
    ASSERT_TRUE(xtest::WaitUntil([&] {
        for (Window child : x->MappedDescendants(editor, 100 * 100)) {
            const xtest::SRect r = x->Geometry(child);
            if (r.x == firstPreview.x && r.y == firstPreview.y && r.width == firstPreview.width &&
                r.height == firstPreview.height) {
                preview = r;
                ReadMainView();
                return FindModelPlace() && ShowsBoundTriangle(false) && std::fabs(originX - firstX) < 1.0 &&
                       std::fabs(originY - firstY) < 1.0;
            }
        }
        return false;
    })) << "the editor did not open again at the same place";

    // Press where the pointer is, flick right, let go.
    constexpr int kFlick = 40;
    x->ButtonDown();
    for (int step = 1; step <= 4; ++step) x->MoveTo(jointX + kFlick * step / 4, jointY);
    x->ButtonUp();
    x->Key(XK_Escape);

    CVector3 offset(1, 1, 1);
    ASSERT_TRUE(SavedFrameZeroOffset(main, offset)) << "the posed animation could not be saved and read";
    const float expected = static_cast<float>(kFlick / unitX);
    EXPECT_NEAR(offset.x, expected, 0.1f * expected) << "the press on the joint did not take the bone";
    EXPECT_EQ(offset.y, 0.0f);
    EXPECT_EQ(offset.z, 0.0f);
}

}  // namespace
