// What the OBJ and SMD exports take on their way, counted: a second export
// of a model asks for about one buffer block of memory per file, not again
// for the tables of lines written lately (megabytes), and writes the same
// bytes as the first.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "../tools/AllocationMeter.h"
#include "ExportModelFixture.h"
#include "exchange/ObjWriter.h"
#include "exchange/SmdWriter.h"

namespace {

using namespace exporttest;

class TextExportCostTest : public DocTest {};

TEST_F(TextExportCostTest, ASecondExportAsksForAboutOneBlockPerFile) {
    BuildExportModel(doc, tempDir);
    struct SExport {
        const char* name;
        std::function<bool(CZelkDoc&, const std::string&)> write;
        int files;  // the OBJ's material library is a file of its own
    };
    const SExport exports[] = {
        {"model.obj", [](CZelkDoc& d, const std::string& path) { return WriteObjFile(d, path); }, 2},
        {"model.smd", [](CZelkDoc& d, const std::string& path) { return WriteSmdReference(d, path); }, 1},
    };
    for (const SExport& format : exports) {
        // A buffer block (a megabyte) per file and what the model's size
        // asks for; the tables alone are megabytes.
        const uint64_t mostBytes = format.files * ((uint64_t{1} << 20) + (uint64_t{64} << 10));
        SCOPED_TRACE(format.name);
        const std::string path = TempPath(format.name);
        ASSERT_TRUE(format.write(doc, path));
        const std::vector<uint8_t> first = doctest::ReadFileBytes(path);
        uint64_t bytes = 0;
        {
            CAllocationMeter meter;
            ASSERT_TRUE(format.write(doc, path));
            bytes = meter.Bytes();
        }
        EXPECT_LE(bytes, mostBytes);
        EXPECT_EQ(doctest::ReadFileBytes(path), first);
    }
}

}  // namespace
