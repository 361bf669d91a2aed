// New document and the one-time crash restore offer.
#include "DocFixtures.h"

using namespace doctest;

namespace {

const char* const kRestoreText =
    "It seems that Zelk wasn't properly terminated last time.\n"
    "Do you want to restore your work from the last autosave?";

class NewDocumentTest : public DocTest {
protected:
    // Writes an autosave holding one square, then starts a fresh document.
    void MakeAutosave() {
        // With the interval at 0, SaveState is expected to write the autosave file straight away,
        // which the next assertion confirms before the interval is put back to 15.
        g_settings.SetInt(AUTOSAVE_INTERVAL, 0);
        AddSquare(doc, "Saved work");
        doc.SaveState("Create");
        ASSERT_TRUE(std::ifstream(AutosavePath()).good());
        g_settings.SetInt(AUTOSAVE_INTERVAL, 15);
        // The fresh document leaves the autosave file in place for the tests to restore from; the
        // message log is cleared so later counts see only what the test itself triggers.
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
    }

    // Counts every logged message with the restore caption since the last clear, so a second New
    // that asks nothing leaves the count unchanged, while error reports with other captions are
    // not counted.
    int RestoreQuestions() const {
        int n = 0;
        for (const auto& m : host.host.messages)
            if (m.caption == "Automatic restore") ++n;
        return n;
    }
};

TEST_F(NewDocumentTest, NewDocumentIsEmptyWithOneEntryAndTheDefaultMaterial) {
    AddSquare(doc, "Square");
    doc.materials.Add(new CMaterial());
    doc.SaveState("Create");
    // A backup state and an extra material are set up so the test can check that New drops the
    // backup and leaves only the default material.
    doc.backupState = doc.CreateState();
    // The pointer is kept to check that New reuses the same axis-label material object instead of
    // replacing it.
    CMaterial* axisLabels = doc.axisLabelMaterial;
    ASSERT_NE(axisLabels, nullptr);
    // A path is set so the test can check that New clears it and the title falls back to
    // "Untitled".
    doc.SetPathName("/old.zlm");
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.workingState->groups.IsEmpty());
    EXPECT_TRUE(doc.isEmpty);
    EXPECT_EQ(doc.history.GetSize(), 1);
    EXPECT_EQ(doc.historyIndex, 0);
    ASSERT_EQ(doc.materials.GetSize(), 1);
    EXPECT_EQ(doc.materials.GetAt(0)->GetName(), "[default]");
    EXPECT_EQ(doc.backupState, nullptr);
    EXPECT_EQ(doc.axisLabelMaterial, axisLabels);
    EXPECT_EQ(doc.autosaveCounter, 0);
    EXPECT_EQ(doc.lastSmoothingGroup, nullptr);
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(g_pDoc, &doc);
    // With a one-entry history at index 0 there is nothing to undo or redo, so both commands
    // report disabled.
    SCommandUI undo, redo;
    doc.OnUpdateEditUndo(undo);
    doc.OnUpdateEditRedo(redo);
    EXPECT_FALSE(undo.enabled);
    EXPECT_FALSE(redo.enabled);
}

TEST_F(NewDocumentTest, YesRestoresTheAutosaveOnceWithoutAPath) {
    MakeAutosave();
    // Marks the previous run as not properly terminated, which is what makes New offer the
    // restore.
    g_bCrashed = true;
    // The scripted answer is consumed by the restore question; a second question would find no
    // answer left.
    host->scriptedAnswers.push_back(EMsgAnswer::Yes);
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, kRestoreText);
    EXPECT_EQ(host->messages[0].caption, "Automatic restore");
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::Information);
    EXPECT_EQ(host->messages[0].buttons, EMsgButtons::YesNo);
    // Answering clears the flag, which is what keeps the offer one-time.
    EXPECT_FALSE(g_bCrashed);
    ASSERT_EQ(doc.workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc.GetGroup(0)->name, "Saved work");
    EXPECT_TRUE(doc.GetPathName().empty());
    // Closing a restored document asks before the restored work is lost.
    EXPECT_TRUE(doc.IsModified());
    // The restored work starts a history of its own with one entry, and the autosave counter
    // starts again from 0.
    EXPECT_EQ(doc.history.GetSize(), 1);
    EXPECT_EQ(doc.autosaveCounter, 0);

    // The flag is already cleared and no answer is scripted, so this New must ask nothing and give
    // an empty document.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(RestoreQuestions(), 1);
    EXPECT_TRUE(doc.workingState->groups.IsEmpty());
}

TEST_F(NewDocumentTest, NoGivesAnEmptyDocumentAndIsNotAskedAgain) {
    MakeAutosave();
    g_bCrashed = true;
    host->scriptedAnswers.push_back(EMsgAnswer::No);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(RestoreQuestions(), 1);
    EXPECT_TRUE(doc.workingState->groups.IsEmpty());
    EXPECT_FALSE(g_bCrashed);
    // After No the flag is cleared too, so the second New asks nothing and the count stays at 1.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(RestoreQuestions(), 1);
}

TEST_F(NewDocumentTest, AutoRestoreOffAsksNothing) {
    MakeAutosave();
    g_settings.SetInt(AUTO_RESTORE, 0);
    g_bCrashed = true;
    // With AUTO_RESTORE at 0 no question is asked, and the flag stays set instead of being
    // consumed.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(RestoreQuestions(), 0);
    EXPECT_TRUE(g_bCrashed);
    EXPECT_TRUE(doc.workingState->groups.IsEmpty());
}

TEST_F(NewDocumentTest, AFileOpenedFirstDefersTheQuestionToTheFirstNew) {
    MakeAutosave();
    AddSquare(doc, "File");
    // The saved file holds "File", not "Saved work", so the group name checked at the end tells
    // which one was loaded.
    ASSERT_TRUE(doc.OnSaveDocument(TempPath("file.zlm")));
    g_bCrashed = true;
    // Opening a file while the flag is set asks nothing; the offer waits for the first New.
    ASSERT_TRUE(doc.OnOpenDocument(TempPath("file.zlm")));
    EXPECT_EQ(RestoreQuestions(), 0);
    host->scriptedAnswers.push_back(EMsgAnswer::Yes);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(RestoreQuestions(), 1);
    // Group 0 comes from the autosave, not from the opened file.
    EXPECT_EQ(doc.GetGroup(0)->name, "Saved work");
}

TEST_F(NewDocumentTest, WithoutAnAutosaveNothingIsOfferedAndTheRunStartsEmpty) {
    // Killed before the first autosave: no file, no question, now or later.
    std::remove(AutosavePath().c_str());
    AddSquare(doc, "Before");
    host->messages.clear();
    g_bCrashed = true;
    host->scriptedAnswers.push_back(EMsgAnswer::Yes);
    // The flag is set and Yes is scripted, yet with no autosave file there is no question and no
    // error, and the flag is cleared anyway.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(host->messages.empty());
    EXPECT_FALSE(g_bCrashed);
    EXPECT_TRUE(doc.workingState->groups.IsEmpty());
    EXPECT_EQ(doc.history.GetSize(), 1);
    EXPECT_FALSE(doc.IsModified());
    // This run's own autosave is no crash to restore from at the next New.
    g_settings.SetInt(AUTOSAVE_INTERVAL, 0);
    AddSquare(doc, "This run");
    doc.SaveState("Create");
    ASSERT_TRUE(std::ifstream(AutosavePath()).good());
    // The flag is already cleared, so this run's autosave is not offered even though the file now
    // exists.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(RestoreQuestions(), 0);
    EXPECT_TRUE(doc.workingState->groups.IsEmpty());
}

TEST_F(NewDocumentTest, YesWithABadAutosaveReportsAndGoesOnEmpty) {
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"wrong version", {2, 0, 0, 0, 0, 0}, "Wrong file version or file corrupted"},
        {"truncated", {0x01, 0xDF, 0x8E, 0x01, 0}, "Wrong file version or file corrupted"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(tempDir + "/zelk");
        WriteFileBytes(AutosavePath(), c.bytes);
        // The square makes the document non-empty, so the checks below show that New still cleared
        // it after the restore failed.
        AddSquare(doc, "Before");
        host->messages.clear();
        g_bCrashed = true;
        host->scriptedAnswers.push_back(EMsgAnswer::Yes);
        EXPECT_TRUE(doc.OnNewDocument());
        // Two messages: the restore question and, after Yes, the load error.
        ASSERT_EQ(host->messages.size(), 2u);
        // rfind with position 0 only matches at the start, so this checks that the error text
        // begins with the expected message.
        EXPECT_EQ(host->messages[1].text.rfind(c.message, 0), 0u) << host->messages[1].text;
        EXPECT_TRUE(doc.workingState->groups.IsEmpty());
        EXPECT_EQ(doc.history.GetSize(), 1);
        EXPECT_EQ(doc.materials.GetSize(), 1);
        EXPECT_FALSE(doc.IsModified());
    }
}

}  // namespace
