// The mend of binary Filmbox node records: nested lists and objects get the
// null records that end them, end offsets follow, the footer is aligned
// again; a file that is already sound stays sound, a malformed one is left
// alone. The check below reads a file as strictly as the readers do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../document/DocFixtures.h"
#include "ExportModelFixture.h"
#include "exchange/AssimpExport.h"
#include "exchange/FbxNodeRecords.h"

namespace {

// Writes records in the layout of a version: numbers of 4 bytes below 7500,
// of 8 from 7500 on.
class CFbxBuilder {
public:
    explicit CFbxBuilder(uint32_t version) : m_wide(version >= 7500) {
        const char magic[] = "Kaydara FBX Binary  \0\x1a\0";
        bytes.assign(magic, magic + 23);
        Put(version, 4);
    }

    // Opens a record with one 32-bit integer property (or none); its
    // nested records follow until End.
    void Begin(const std::string& name, bool withProperty) {
        m_open.push_back(bytes.size());
        Put(0, Width());
        Put(withProperty ? 1 : 0, Width());
        Put(withProperty ? 5 : 0, Width());
        bytes.push_back(static_cast<uint8_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        if (withProperty) {
            bytes.push_back('I');
            Put(7, 4);
        }
    }

    // Closes the record, with or without the null record after its list.
    void End(bool nullRecord) {
        if (nullRecord) Zeros(RecordSize());
        const size_t start = m_open.back();
        m_open.pop_back();
        const uint64_t end = bytes.size();
        std::memcpy(bytes.data() + start, &end, Width());
    }

    // The null record that ends the top list, and a footer with the
    // alignment a writer gets wrong.
    void Finish() {
        Zeros(RecordSize());
        for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<uint8_t>(0xA0 + i));
        Zeros(4 + 16);
        Put(7500, 4);
        Zeros(120);
        for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<uint8_t>(0xF0 + i));
    }

    size_t RecordSize() const { return 3 * Width() + 1; }
    std::vector<uint8_t> bytes;

private:
    size_t Width() const { return m_wide ? 8 : 4; }
    void Put(uint64_t value, size_t width) {
        for (size_t i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    void Zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }

    const bool m_wide;
    std::vector<size_t> m_open;
};

// Reads the records as the readers do: a record whose end lies beyond its
// properties holds a nested list that must end with a null record exactly
// at its end. names receives every record's name with its depth. False
// with a reason when the file would be refused.
class CStrictReader {
public:
    explicit CStrictReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    bool Read(std::string& names, std::string& why) {
        const uint32_t version = Number(23, 4);
        m_width = version >= 7500 ? 8 : 4;
        size_t position = 27;
        while (!IsNull(position)) {
            if (!Record(position, 0, names, why)) return false;
        }
        position += RecordSize();
        // The footer: its id, four zeros, padding to a multiple of 16.
        const size_t padded = position + 20;
        if ((m_bytes.size() - 140) % 16 != 0 || m_bytes.size() - 140 <= padded) {
            why = "footer not aligned";
            return false;
        }
        return true;
    }

private:
    size_t RecordSize() const { return 3 * m_width + 1; }
    uint64_t Number(size_t at, size_t width) const {
        uint64_t value = 0;
        std::memcpy(&value, m_bytes.data() + at, width);
        return value;
    }
    bool IsNull(size_t at) const {
        if (at + RecordSize() > m_bytes.size()) return false;
        for (size_t i = 0; i < RecordSize(); ++i)
            if (m_bytes[at + i] != 0) return false;
        return true;
    }

    bool Record(size_t& position, int depth, std::string& names, std::string& why) {
        if (position + RecordSize() > m_bytes.size()) {
            why = "record beyond the file";
            return false;
        }
        const uint64_t end = Number(position, m_width);
        const uint64_t propertyLength = Number(position + 2 * m_width, m_width);
        const size_t nameLength = m_bytes[position + 3 * m_width];
        const std::string name(reinterpret_cast<const char*>(m_bytes.data()) + position + RecordSize(), nameLength);
        names += std::string(static_cast<size_t>(depth), ' ') + name + "\n";
        size_t cursor = position + RecordSize() + nameLength + propertyLength;
        if (end > m_bytes.size() || end < cursor) {
            why = "block offset out of range at " + name;
            return false;
        }
        if (cursor < end) {
            if (end - cursor < RecordSize()) {
                why = "no room for the sentinel of " + name;
                return false;
            }
            while (cursor < end - RecordSize())
                if (!Record(cursor, depth + 1, names, why)) return false;
            if (!IsNull(cursor)) {
                why = "failed to read nested block sentinel of " + name;
                return false;
            }
            cursor += RecordSize();
        }
        if (cursor != end) {
            why = "scope length not identical at " + name;
            return false;
        }
        position = end;
        return true;
    }

    const std::vector<uint8_t>& m_bytes;
    size_t m_width = 8;
};

// A file as the broken writer leaves it: "Header" holds "Version"; the
// "Objects" list holds an animation layer with a property and no list;
// "References" has neither properties nor a list. No list has its null
// record.
std::vector<uint8_t> AsTheWriterLeavesIt(uint32_t version) {
    CFbxBuilder file(version);
    file.Begin("Header", false);
    file.Begin("Version", true);
    file.End(false);
    file.End(false);
    file.Begin("References", false);
    file.End(false);
    file.Begin("Objects", false);
    file.Begin("AnimationLayer", true);
    file.End(false);
    file.End(false);
    file.Finish();
    return file.bytes;
}

const char* const kNames = "Header\n Version\nReferences\nObjects\n AnimationLayer\n";

TEST(FbxNodeRecords, TheWritersFileIsRefusedAsItStandsAndReadAfterTheMend) {
    for (uint32_t version : {7400u, 7500u}) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> bytes = AsTheWriterLeavesIt(version);
        std::string names, why;
        EXPECT_FALSE(CStrictReader(bytes).Read(names, why));
        ASSERT_TRUE(MendFbxNodeRecords(bytes));
        names.clear();
        ASSERT_TRUE(CStrictReader(bytes).Read(names, why)) << why;
        EXPECT_EQ(names, kNames);
        // The layer's property came along: 'I' and 7.
        const std::string text(bytes.begin(), bytes.end());
        const size_t layer = text.find("AnimationLayer");
        ASSERT_NE(layer, std::string::npos);
        EXPECT_EQ(text.substr(layer + 14, 5), std::string("I\x07\0\0\0", 5));
        // Every empty list and the layer's got one null record (13 or 25
        // bytes): the writer's file plus four of them and the new padding.
        const size_t record = version >= 7500 ? 25 : 13;
        EXPECT_EQ((bytes.size() - 140) % 16, 0u);
        EXPECT_GE(bytes.size(), AsTheWriterLeavesIt(version).size() + 4 * record - 16);
    }
}

TEST(FbxNodeRecords, ASoundFileStaysSound) {
    std::vector<uint8_t> once = AsTheWriterLeavesIt(7500);
    ASSERT_TRUE(MendFbxNodeRecords(once));
    std::vector<uint8_t> twice = once;
    ASSERT_TRUE(MendFbxNodeRecords(twice));
    EXPECT_EQ(twice, once);
}

TEST(FbxNodeRecords, MalformedFilesAreLeftAlone) {
    const std::vector<uint8_t> good = AsTheWriterLeavesIt(7500);
    std::vector<std::vector<uint8_t>> cases;
    cases.push_back({});                                                 // empty
    cases.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 20));  // no version
    std::vector<uint8_t> text = good;
    text[0] = 'k';  // not the magic
    cases.push_back(text);
    std::vector<uint8_t> beyond = good;
    beyond[27] = 0xFF, beyond[28] = 0xFF, beyond[29] = 0xFF;  // the first record ends beyond the file
    cases.push_back(beyond);
    cases.push_back(std::vector<uint8_t>(good.begin(), good.end() - 100));  // footer cut
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> bytes = cases[i];
        EXPECT_FALSE(MendFbxNodeRecords(bytes));
        EXPECT_EQ(bytes, cases[i]);
    }
}

class FbxExportTest : public DocTest {};

// The file the editor writes passes the strict reading, objects and all.
TEST_F(FbxExportTest, TheExportedFileReadsStrictly) {
    exporttest::BuildExportModel(doc, tempDir);
    std::string error;
    ASSERT_TRUE(ExportWithAssimpTo(doc, TempPath("model.fbx"), "fbx", "fbx", error)) << error;
    const std::vector<uint8_t> bytes = doctest::ReadFileBytes(TempPath("model.fbx"));
    std::string names, why;
    ASSERT_TRUE(CStrictReader(bytes).Read(names, why)) << why;
    for (const char* name : {"\nObjects\n", "\n AnimationStack\n", "\n AnimationLayer\n", "\n AnimationCurve\n",
                             "\n  Vertices\n", "\n Deformer\n", "\nConnections\n"})
        EXPECT_NE(names.find(name), std::string::npos) << name;
}

}  // namespace
