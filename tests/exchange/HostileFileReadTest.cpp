// Files an import reads that are no plain files of a size the editor can
// hold: a FIFO (opened without a writer it would block the editor forever)
// and sparse files of more than the import limit, at every place an import
// opens a file: the chosen file, an OBJ's material library, a studio
// model's companions and an SMD sequence.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "../document/DocFixtures.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/ObjReader.h"
#include "exchange/SmdSequence.h"
#include "exchange/StudioModelReader.h"

namespace fs = std::filesystem;

namespace {

const SExchangeFormat kObj = {"Wavefront Object files(*.obj)", "*.obj", "obj", "Error reading OBJ file."};
const SExchangeFormat kMdl = {"Half-Life MDL files(*.mdl)", "*.mdl", "mdl", "Error reading MDL file."};
const std::string kMdlSamples = "/usr/share/assimp/models/MDL/MDL (HL1)/";

void ReadObjSource(CZelkDoc& doc, const SImportSource& source) {
    ReadObj(doc, std::string_view(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size()),
            source.folder);
}

class CNoSequenceTarget : public ISmdSequenceTarget {
public:
    void AddAnimation(CAnimation* animation) override { delete animation; }
    void ClearCaches() override {}
    void AddBoneSegment(const CVector3&, const CVector3&) override {}
    void AddVertexPosition(const CVector3&) override {}
};

class HostileFileReadTest : public DocTest {
protected:
    // Makes path a FIFO, or a sparse file of the given size (no disk space).
    void MakeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }
    void MakeSparse(const std::string& path, uint64_t size) {
        std::ofstream(path).put('\0');
        fs::resize_file(path, size);
    }

    void CopySample(const std::string& name) {
        if (!fs::exists(kMdlSamples + name)) ADD_FAILURE() << "assimp-testmodels lacks " << name;
        fs::copy_file(kMdlSamples + name, TempPath(name), fs::copy_options::overwrite_existing);
    }

    // The import cases: each names the file it makes hostile and the import
    // that reads it; expected is what the import returns then.
    struct SCase {
        const char* what;
        std::string hostile;
        std::function<EImportResult()> import;
        EImportResult expected;
    };
    // The files of the cases as they should be; each case then spoils one.
    void PlaceFiles() {
        std::ofstream(TempPath("lib.obj")) << "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        for (const char* name : {"man.mdl", "man01.mdl", "manT.mdl"}) {
            fs::remove(TempPath(name));
            CopySample(name);
        }
    }
    std::vector<SCase> Cases() {
        return {
            {"chosen file", TempPath("chosen.obj"),
             [this] { return ImportFromPath(doc, kObj, TempPath("chosen.obj"), ReadObjSource); },
             EImportResult::CouldNotOpen},
            {"material library", TempPath("lib.mtl"),
             [this] { return ImportFromPath(doc, kObj, TempPath("lib.obj"), ReadObjSource); }, EImportResult::Failed},
            {"texture companion", TempPath("manT.mdl"),
             [this] { return ImportFromPath(doc, kMdl, TempPath("man.mdl"), ImportStudioModel); },
             EImportResult::Failed},
            {"sequence group companion", TempPath("man01.mdl"),
             [this] { return ImportFromPath(doc, kMdl, TempPath("man.mdl"), ImportStudioModel); },
             EImportResult::Failed},
            {"SMD sequence", TempPath("walk.smd"),
             [this] {
                 CNoSequenceTarget target;
                 return ImportSmdAnimation(doc, TempPath("walk.smd"), target) ? EImportResult::Imported
                                                                              : EImportResult::CouldNotOpen;
             },
             EImportResult::CouldNotOpen},
        };
    }
};

TEST_F(HostileFileReadTest, AFifoIsNeverWaitedFor) {
    for (SCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        PlaceFiles();
        fs::remove(c.hostile);
        MakeFifo(c.hostile);
        EImportResult result = EImportResult::Imported;
        EXPECT_TRUE(doctest::FinishesWithoutAWriter(c.hostile, [&] { result = c.import(); })) << "the read waited for a writer";
        // A library that cannot be opened is skipped: the OBJ imports without it.
        const bool library = c.hostile == TempPath("lib.mtl");
        EXPECT_EQ(result, library ? EImportResult::Imported : c.expected);
        fs::remove(c.hostile);
    }
}

TEST_F(HostileFileReadTest, AFileOverTheLimitIsRefusedWithoutReadingIt) {
    for (SCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        PlaceFiles();
        fs::remove(c.hostile);
        MakeSparse(c.hostile, kMaxImportFileBytes + 1);
        const int vertices = doc.workingState->vertices.GetSize();
        host->messages.clear();
        EXPECT_EQ(c.import(), c.expected);
        EXPECT_EQ(doc.workingState->vertices.GetSize(), vertices);
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, "The file " + c.hostile + " is too large to import (more than 1024 MB).");
        fs::remove(c.hostile);
    }
}

TEST_F(HostileFileReadTest, ReadUpToALimit) {
    const std::string path = TempPath("ten");
    std::ofstream(path) << "0123456789";
    struct SCase {
        uint64_t limit;
        EFileRead expected;
        size_t size;
    };
    for (const SCase& c : {SCase{10, EFileRead::Read, 10}, SCase{100, EFileRead::Read, 10}, SCase{9, EFileRead::TooLarge, 0},
                           SCase{0, EFileRead::TooLarge, 0}}) {
        std::vector<uint8_t> bytes(3);
        EXPECT_EQ(ReadFileBytesUpTo(path, c.limit, bytes), c.expected) << c.limit;
        EXPECT_EQ(bytes.size(), c.size) << c.limit;
    }
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadFileBytesUpTo(tempDir, 100, bytes), EFileRead::CouldNotOpen);
    EXPECT_EQ(ReadFileBytesUpTo(TempPath("missing"), 100, bytes), EFileRead::CouldNotOpen);
    MakeFifo(TempPath("fifo"));
    EXPECT_EQ(ReadFileBytesUpTo(TempPath("fifo"), 100, bytes), EFileRead::CouldNotOpen);
}

TEST_F(HostileFileReadTest, ReadTheHeadOfAFile) {
    const std::string path = TempPath("ten");
    std::ofstream(path) << "0123456789";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileHead(path, 4, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123");
    ASSERT_TRUE(ReadFileHead(path, 54, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
    MakeFifo(TempPath("fifo"));
    for (const std::string& unreadable : {tempDir, TempPath("missing"), TempPath("fifo")}) {
        bytes.assign(3, 0);
        EXPECT_FALSE(ReadFileHead(unreadable, 54, bytes)) << unreadable;
        EXPECT_TRUE(bytes.empty()) << unreadable;
    }
}

}  // namespace
