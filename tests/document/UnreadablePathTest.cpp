// Paths that cannot be read as a file (a folder, a file without read
// permission, a missing file, a FIFO) given to Open, Merge and the crash
// restore: nothing crashes or blocks, the document stays as it was and the
// user gets one "Could not open file" message.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "DocFixtures.h"
#include "UnprivilegedRun.h"

using namespace doctest;

namespace {

// What must not change when an open or merge fails.
struct SDocFingerprint {
    std::vector<float> coordinates;
    std::vector<std::string> groups;
    int triangles = 0;
    int historySize = 0;
    int historyIndex = 0;
    int materials = 0;
    std::string path;
    bool modified = false;
    bool operator==(const SDocFingerprint&) const = default;
};

SDocFingerprint Fingerprint(const CZelkDoc& doc) {
    SDocFingerprint f;
    for (const CVertex* v : doc.workingState->vertices) f.coordinates.insert(f.coordinates.end(), {v->x, v->y, v->z});
    for (const CGroup* g : doc.workingState->groups) {
        f.groups.push_back(g->name);
        f.triangles += g->triangles.GetSize();
    }
    f.historySize = doc.history.GetSize();
    f.historyIndex = doc.historyIndex;
    f.materials = doc.materials.GetSize();
    f.path = doc.GetPathName();
    f.modified = doc.IsModified();
    return f;
}

enum class ERoute { Open, Merge };

struct SUnreadableCase {
    const char* name;
    // Makes the path in folder and returns it.
    std::function<std::string(const std::string& folder)> make;
    // File permissions do not stop root: that case runs as an unprivileged user.
    bool unprivileged;
};

const SUnreadableCase kCases[] = {
    {"folder",
     [](const std::string& folder) {
         std::string path = folder + "/model.zlm";
         mkdir(path.c_str(), 0755);
         return path;
     },
     false},
    {"no read permission",
     [](const std::string& folder) {
         std::string path = folder + "/locked.zlm";
         WriteFileBytes(path, {0x01, 0xDF, 0x8E, 0x01});
         chmod(path.c_str(), 0200);
         return path;
     },
     true},
    {"missing file", [](const std::string& folder) { return folder + "/gone.zlm"; }, false},
    {"FIFO without a writer",
     [](const std::string& folder) {
         std::string path = folder + "/pipe.zlm";
         mkfifo(path.c_str(), 0644);
         return path;
     },
     false},
};

class UnreadablePathTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        AddSquare(doc, "Kept");
        doc.SaveState("Square");
        // The unprivileged case must reach the file itself through the folder.
        chmod(tempDir.c_str(), 0755);
    }

    // Runs the route on the case's path; returns "" when everything held,
    // else what went wrong.
    std::string Attempt(const SUnreadableCase& c, ERoute route) {
        const std::string path = c.make(tempDir);
        const SDocFingerprint before = Fingerprint(doc);
        host->messages.clear();
        bool result = route == ERoute::Open ? doc.OpenDocumentFile(path) : doc.MergeFile(path);
        if (result) return "reported success";
        if (g_pDoc != &doc) return "another document left current";
        if (!(Fingerprint(doc) == before)) return "document changed";
        if (host->messages.size() != 1) return std::to_string(host->messages.size()) + " messages";
        if (host->messages[0].text != "Could not open file " + path) return "message: " + host->messages[0].text;
        if (!host->imagesShown.empty()) return "shown as an image";
        return "";
    }
};

TEST_F(UnreadablePathTest, OpenAndMergeOfAnUnreadablePathChangeNothingAndSayWhich) {
    for (const SUnreadableCase& c : kCases) {
        for (ERoute route : {ERoute::Open, ERoute::Merge}) {
            SCOPED_TRACE(std::string(c.name) + (route == ERoute::Open ? ", open" : ", merge"));
            if (c.unprivileged) {
                const int status = RunUnprivileged([&] { return Attempt(c, route).empty() ? 0 : 1; });
                EXPECT_EQ(status, 0) << "as an unprivileged user";
            } else {
                EXPECT_EQ(Attempt(c, route), "");
            }
        }
    }
}

TEST_F(UnreadablePathTest, OnOpenDocumentStaysSilentForAnUnreadablePath) {
    // The document's own open reports nothing; the callers that answer a
    // user's request (OpenDocumentFile, MergeFile) do.
    const std::string folder = kCases[0].make(tempDir);
    const SDocFingerprint before = Fingerprint(doc);
    EXPECT_FALSE(doc.OnOpenDocument(folder));
    EXPECT_TRUE(host->messages.empty());
    EXPECT_TRUE(Fingerprint(doc) == before);
}

TEST_F(UnreadablePathTest, AFolderInPlaceOfTheAutosaveIsNothingToRestore) {
    g_settings.SetInt(AUTO_RESTORE, 1);
    std::filesystem::create_directories(AutosavePath());
    g_bCrashed = true;
    host->messages.clear();
    host->scriptedAnswers = {EMsgAnswer::Yes};
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(host->messages.empty());
    EXPECT_FALSE(g_bCrashed);
    EXPECT_TRUE(doc.workingState->vertices.IsEmpty());
    EXPECT_EQ(doc.history.GetSize(), 1);
}

TEST_F(UnreadablePathTest, AReadableFileStillOpensThroughTheReportingOpen) {
    const std::string path = TempPath("fine.zlm");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    CZelkDoc other;
    EXPECT_TRUE(other.OpenDocumentFile(path));
    EXPECT_EQ(other.workingState->vertices.GetSize(), 4);
    g_pDoc = &doc;
}

}  // namespace
