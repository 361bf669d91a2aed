// Every model export against a file it cannot write: a folder that does not
// exist, a disk that fills up in the middle of the file (a file-size limit,
// in a child process) and a link to /dev/full. Each shows one message and
// goes on running; the file that was there stays byte for byte as it was,
// and nothing is left beside it (no temporary, cut or companion file).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "ExportModelFixture.h"
#include "ForkedFileSizeLimit.h"
#include "exchange/SmdSequence.h"
#include "resources/CommandIds.h"

namespace {

using namespace exporttest;

// An export as a person starts it: a command with the chosen file, or for
// the animation editor's SMD sequence its writer.
struct SWriter {
    const char* name;
    const char* fileName;
    std::function<void(CZelkDoc& doc, CRecordingHostServices& host, const std::string& path)> run;
    // The message when the file cannot be made; empty for "Could not save file".
    std::function<std::string(const std::string& path)> refusal = [](const std::string&) { return std::string(); };
};

std::function<void(CZelkDoc&, CRecordingHostServices&, const std::string&)> Command(int id) {
    return [id](CZelkDoc& doc, CRecordingHostServices& host, const std::string& path) {
        host.scriptedFiles.push_back(path);
        doc.OnCommand(id);
    };
}

const SWriter kWriters[] = {
    {"obj", "model.obj", Command(ID_EXPORT_OBJ)},
    {"3ds", "model.3ds", Command(ID_EXPORT_3DS)},
    {"fbx", "model.fbx", Command(ID_EXPORT_FBX)},
    {"collada", "model.dae", Command(ID_EXPORT_COLLADA)},
    {"smd", "model.smd", Command(ID_EXPORT_SMD),
     [](const std::string& path) { return "Could not open file " + path; }},
    {"ms3d", "model.ms3d", Command(ID_EXPORT_MS3D)},
    {"pelmar skeleton", "model.skeleton", Command(ID_EXPORT_PELMAR_SKELETON)},
    {"pelmar floor", "model.floor", Command(ID_EXPORT_PELMAR_FLOOR)},
    {"pelmar model", "model.tst", Command(ID_EXPORT_PELMAR_MODEL)},
    {"smd sequence", "walk.smd",
     [](CZelkDoc& doc, CRecordingHostServices&, const std::string& path) {
         WriteSmdSequence(doc, path, doc.workingState->animations, 0, false);
     }},
};

class ExportFailureTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        folder = TempPath("out");
        std::filesystem::create_directory(folder);
        BuildExportModel(doc, folder);
    }

    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
        return names;
    }

    // Runs the export to path and judges what a person sees: 0 for one
    // message with the writer's text (its refusal when the file cannot be
    // made, else "Could not save file") and the wait cursor gone; 1 for
    // another number of messages, 2 for another text, 3 for the wait cursor.
    int Attempt(const SWriter& writer, const std::string& path, bool refused) {
        host->messages.clear();
        writer.run(doc, host.host, path);
        const std::string refusal = refused ? writer.refusal(path) : std::string();
        if (host->messages.size() != 1) return 1;
        if (host->messages[0].text != (refusal.empty() ? "Could not save file" : refusal)) return 2;
        return host->waitCursorDepth == 0 ? 0 : 3;
    }

    static constexpr const char* kVerdicts = "1: not one message, 2: another text, 3: wait cursor left, -1: crashed";

    std::string folder;
};

TEST_F(ExportFailureTest, AMissingFolderIsReportedOnce) {
    for (const SWriter& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string path = folder + "/missing/" + writer.fileName;
        const std::set<std::string> before = Entries();
        EXPECT_EQ(Attempt(writer, path, true), 0) << kVerdicts;
        EXPECT_EQ(Entries(), before);
    }
}

TEST_F(ExportFailureTest, ADiskFullInTheMiddleKeepsThePreviousFile) {
    const std::vector<uint8_t> previous = {'p', 'r', 'e', 'v', 'i', 'o', 'u', 's', '\n'};
    for (const SWriter& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string path = folder + "/" + writer.fileName;
        doctest::WriteFileBytes(path, previous);
        const std::set<std::string> before = Entries();
        // Every file written stops after 16 bytes, well inside each export.
        EXPECT_EQ(RunWithFileSizeLimit(16, [&] { return Attempt(writer, path, false); }), 0) << kVerdicts;
        EXPECT_EQ(doctest::ReadFileBytes(path), previous);
        EXPECT_EQ(Entries(), before);
    }
}

TEST_F(ExportFailureTest, ALinkToAFullDeviceIsRefused) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const SWriter& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string path = folder + "/" + writer.fileName;
        std::filesystem::create_symlink("/dev/full", path);
        const std::set<std::string> before = Entries();
        EXPECT_EQ(Attempt(writer, path, true), 0) << kVerdicts;
        EXPECT_TRUE(std::filesystem::is_symlink(path));
        EXPECT_EQ(std::filesystem::read_symlink(path), "/dev/full");
        EXPECT_EQ(Entries(), before);
        std::filesystem::remove(path);
    }
}

}  // namespace
