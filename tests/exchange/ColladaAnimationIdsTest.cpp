// Ids of their own for the animations of a Collada document: the sources,
// arrays and samplers of each animation are renamed after it, references
// follow, nothing else changes, and the exported file holds no id twice.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "../document/DocFixtures.h"
#include "ExportModelFixture.h"
#include "exchange/AssimpExport.h"
#include "exchange/ColladaAnimationIds.h"

namespace {

// How often each id occurs in the document.
std::map<std::string, int> IdCounts(const std::string& document) {
    std::map<std::string, int> counts;
    const std::regex id("[ \t\n]id=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(document.begin(), document.end(), id); it != std::sregex_iterator(); ++it)
        ++counts[(*it)[1].str()];
    return counts;
}

// An animation element as the library writes it, with the ids given: the
// animation's, its input source's, the source's array's and the sampler's.
std::string Animation(const std::string& id, const std::string& input, const std::string& array,
                      const std::string& sampler) {
    return "    <animation id=\"" + id + "\" name=\"" + id + "\">\n"
           "      <source id=\"" + input + "\" name=\"Bone_0_matrix-input\">\n"
           "        <float_array id=\"" + array + "\" count=\"1\"> 0 </float_array>\n"
           "        <accessor source=\"#" + array + "\"/>\n"
           "      </source>\n"
           "      <sampler id=\"" + sampler + "\">\n"
           "        <input semantic=\"INPUT\" source=\"#" + input + "\"/>\n"
           "      </sampler>\n"
           "      <channel source=\"#" + sampler + "\" target=\"Bone_0/matrix\"/>\n"
           "    </animation>\n";
}

std::string Document(const std::string& animations) {
    // "run-Bone_0_matrix-input" is taken already, by a node.
    return "<COLLADA>\n  <node id=\"Bone_0\" sid=\"Bone_0\"/>\n  <node id=\"run-Bone_0_matrix-input\"/>\n"
           "  <library_animations>\n" + animations + "  </library_animations>\n</COLLADA>\n";
}

TEST(ColladaAnimationIds, EachAnimationGetsIdsOfItsOwn) {
    const std::string document =
        Document(Animation("walk", "Bone_0_matrix-input", "Bone_0_matrix-input-array", "Bone_0_matrix-sampler") +
                 Animation("run", "Bone_0_matrix-input", "Bone_0_matrix-input-array", "Bone_0_matrix-sampler"));
    const std::string mended = MakeColladaAnimationIdsUnique(document);
    EXPECT_EQ(mended, Document(Animation("walk", "walk-Bone_0_matrix-input", "walk-Bone_0_matrix-input-array",
                                         "walk-Bone_0_matrix-sampler") +
                               Animation("run", "run-Bone_0_matrix-input_2", "run-Bone_0_matrix-input-array",
                                         "run-Bone_0_matrix-sampler")));
    for (const auto& [id, count] : IdCounts(mended)) EXPECT_EQ(count, 1) << id;
}

TEST(ColladaAnimationIds, ADocumentWithoutAnimationsIsUnchanged) {
    const std::string document = "<COLLADA>\n  <node id=\"a\"/>\n  <node id=\"a\"/>\n</COLLADA>\n";
    EXPECT_EQ(MakeColladaAnimationIdsUnique(document), document);
}

class ColladaExportTest : public DocTest {};

TEST_F(ColladaExportTest, TheExportedFileHoldsNoIdTwice) {
    exporttest::BuildExportModel(doc, tempDir);
    std::string error;
    ASSERT_TRUE(ExportWithAssimpTo(doc, TempPath("model.dae"), "dae", "collada", error)) << error;
    const std::vector<uint8_t> bytes = doctest::ReadFileBytes(TempPath("model.dae"));
    const std::string document(bytes.begin(), bytes.end());
    const std::map<std::string, int> counts = IdCounts(document);
    EXPECT_EQ(counts.count("walk-Bone_0_matrix-input"), 1u);
    EXPECT_EQ(counts.count("run-Bone_0_matrix-input"), 1u);
    for (const auto& [id, count] : counts) EXPECT_EQ(count, 1) << id;
}

}  // namespace
