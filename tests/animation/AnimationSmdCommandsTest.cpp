// The animation editor's Import and Export of Half-Life SMD sequences: a
// pose written and read back, a cut file restoring the editor, a foreign
// skeleton adding nothing, and the exact extension test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../document/DocFixtures.h"
#include "animation/AnimationEditor.h"
#include "animation/AnimationFileCommands.h"
#include "exchange/HalfLifeBindData.h"
#include "model/Bone.h"

namespace {

// Reads in binary so the "\r\n" line endings reach the checks unchanged.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class AnimationSmdCommandsTest : public DocTest {
protected:
    // Resetting HalfLifeBindData keeps one test's state from reaching the next. The three bones
    // form a chain along x, with each bone's parent being the one before it. OnAdd names the new
    // animation "walk", and one rotation and one offset are then set so the import can be compared
    // against values that are not the defaults.
    void SetUp() override {
        DocTest::SetUp();
        HalfLifeBindData().Reset();
        doctest::AddSquare(doc, "square");
        for (int i = 0; i < 3; ++i) {
            auto* bone = new CBone;
            bone->x = static_cast<float>(i);
            bone->parentIndex = i - 1;
            doc.AddBone(bone);
        }
        editor = std::make_unique<CAnimationEditor>(doc);
        editor->OpenCopy();
        editor->AnimationsPanel.OnAdd([](const std::string&, const std::string&) { return std::string("walk"); });
        editor->CurrentAnimation->Frames.GetAt(3).Keys.GetAt(2).Rotation = CQuaternion(0, 0, 0.6f, 0.8f);
        editor->CurrentAnimation->Frames.GetAt(5).Offset = CVector3(1, 2, 3);
    }

    void Export(const std::string& path) {
        // scriptedFiles supplies the path the command would otherwise ask the user for.
        host->scriptedFiles = {path};
        RunAnimationExportCommand();
    }
    void Import(const std::string& path) {
        host->scriptedFiles = {path};
        RunAnimationImportCommand();
    }

    std::unique_ptr<CAnimationEditor> editor;
};

TEST_F(AnimationSmdCommandsTest, ExportThenImportBringsThePoseBack) {
    Export(TempPath("walk.smd"));
    EXPECT_TRUE(host->messages.empty());
    const std::string text = ReadText(TempPath("walk.smd"));
    // Eight frames are written as time 0 to time 7 with CRLF endings.
    ASSERT_NE(text.find("time 7\r\n"), std::string::npos);
    EXPECT_EQ(text.find("time 8"), std::string::npos);

    // The Yes answer confirms the deletion, which empties the list before the import.
    host->scriptedAnswers = {EMsgAnswer::Yes};
    editor->AnimationsPanel.OnDelete();
    ASSERT_EQ(editor->GetAnimationCount(), 0);
    const int states = editor->UndoStates.GetSize();
    editor->Modified = false;
    host->messages.clear();
    Import(TempPath("walk.smd"));
    EXPECT_TRUE(host->messages.empty());
    ASSERT_EQ(editor->GetAnimationCount(), 1);
    const CAnimation* walk = editor->CurrentAnimation;
    ASSERT_EQ(walk, editor->GetAnimation(0));
    EXPECT_EQ(walk->Name, "walk");
    ASSERT_EQ(walk->Frames.GetCount(), 8);
    const CQuaternion& r = walk->Frames.GetAt(3).Keys.GetAt(2).Rotation;
    // A quaternion and its negation give the same turn, so the sign of w is divided out before
    // comparing.
    const float sign = r.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * r.z, 0.6f, 1e-5f);
    EXPECT_NEAR(sign * r.w, 0.8f, 1e-5f);
    EXPECT_NEAR(r.x, 0.0f, 1e-5f);
    EXPECT_NEAR(r.y, 0.0f, 1e-5f);
    EXPECT_EQ(walk->Frames.GetAt(5).Offset, CVector3(1, 2, 3));
    EXPECT_EQ(walk->SkinPositions.GetCount(), doc.workingState->vertices.GetSize());
    // A successful import adds exactly one undo state and marks the editor modified.
    EXPECT_EQ(editor->UndoStates.GetSize(), states + 1);
    EXPECT_TRUE(editor->Modified);
}

TEST_F(AnimationSmdCommandsTest, CutFileRestoresTheEditor) {
    Export(TempPath("walk.smd"));
    const std::string text = ReadText(TempPath("walk.smd"));
    // Half of the exported text makes a file that ends in the middle.
    std::ofstream(TempPath("cut.smd"), std::ios::binary) << text.substr(0, text.size() / 2);
    const int states = editor->UndoStates.GetSize();
    Import(TempPath("cut.smd"));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Error reading Animation file.");
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::Error);
    EXPECT_EQ(editor->GetAnimationCount(), 1);
    // After the error, no animation has been added and no undo state recorded.
    EXPECT_EQ(editor->UndoStates.GetSize(), states);
}

TEST_F(AnimationSmdCommandsTest, ForeignSkeletonAddsNothing) {
    std::ofstream(TempPath("other.smd"), std::ios::binary)
        << "version 1\nnodes\n0 \"a\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\n";
    const int states = editor->UndoStates.GetSize();
    const int index = editor->UndoIndex;
    editor->Modified = false;
    Import(TempPath("other.smd"));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Wrong skeleton");
    EXPECT_EQ(editor->GetAnimationCount(), 1);
    EXPECT_EQ(editor->UndoStates.GetSize(), states) << "a failure records no step";
    EXPECT_EQ(editor->UndoIndex, index);
    EXPECT_FALSE(editor->Modified);

    host->messages.clear();
    // A file that does not exist gives an open error and also changes nothing.
    Import(TempPath("none.smd"));
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not open file " + TempPath("none.smd"));
    EXPECT_EQ(editor->UndoStates.GetSize(), states);
    EXPECT_FALSE(editor->Modified);
}

TEST_F(AnimationSmdCommandsTest, UpperCaseExtensionIsNeitherReadNorWritten) {
    // The extension test is case sensitive: an upper-case name is neither written under either
    // name nor read, and it reports no message.
    Export(TempPath("x.SMD"));
    EXPECT_FALSE(std::filesystem::exists(TempPath("x.SMD")));
    EXPECT_FALSE(std::filesystem::exists(TempPath("x.SMD.smd")));
    Export(TempPath("x.smd"));
    std::filesystem::rename(TempPath("x.smd"), TempPath("x.SMD"));
    Import(TempPath("x.SMD"));
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(editor->GetAnimationCount(), 1);
}

}  // namespace
