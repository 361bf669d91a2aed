// Collada animations come in with the names their file gives them: the
// library's reader puts the first animation name of the file and "_" before
// every animation's name whenever it keeps more than its root animation,
// and the import takes that part off again, but only then.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../document/DocFixtures.h"
#include "ColladaFixtures.h"
#include "animation/Animation.h"
#include "exchange/ColladaAnimationNames.h"
#include "resources/CommandIds.h"

namespace {

// An animation element of the test documents: its name attribute (none
// when null), the bones it keys with their frame counts, and the elements
// nested in it.
struct SElement {
    // An empty string is not the same as null here: it writes name="" into the element, and an
    // empty first name is expected to come in as "anim0" rather than "animation".
    const char* name;
    // Each pair becomes one matrix channel on that bone with that many keys. The frame count an
    // imported animation is expected to have is the count of its keys, for example 3 for
    // {"joint0", 3}.
    std::vector<std::pair<const char*, int>> channels;
    // Defaults to empty so a case can leave it out of its braces.
    std::vector<SElement> nested = {};
};

// Writes one animation element and, recursively, the elements nested in it. Serial is shared
// across the whole document, so every element gets a distinct id. In the "nested animations" case,
// walk gets a0, walk0 gets a1, walk1 gets a2 and run gets a3. Each channel's id then adds its
// index, for example a1-0.
std::string Element(const SElement& element, int& serial) {
    // The element takes its number before any nested element does, so the outer element always has
    // the lower id.
    const std::string id = "a" + std::to_string(serial++);
    std::string text = "<animation id=\"" + id + "\"";
    if (element.name != nullptr) text += std::string(" name=\"") + element.name + "\"";
    text += ">\n";
    // Channels are written before the nested elements, so an element's own keys come first inside
    // it.
    for (size_t c = 0; c < element.channels.size(); ++c)
        text += colladatest::MatrixChannel(id + "-" + std::to_string(c), element.channels[c].first,
                                           element.channels[c].second, 0.1);
    for (const SElement& inner : element.nested) text += Element(inner, serial);
    return text + "</animation>\n";
}

// A triangle, the bones "joint0" and "joint1" below it, and the animations.
std::string ColladaAnimationNamesDocument(const std::vector<SElement>& animations, const std::string& before = "") {
    // Before goes in right after the library's opening tag, ahead of every generated animation.
    // This lets a case put a comment or an empty named animation first and check that neither
    // becomes the root name.
    std::string text = colladatest::Header() + "<library_animations>\n" + before;
    // Starts at 0 for each document, so ids repeat only between files, never within one.
    int serial = 0;
    for (const SElement& animation : animations) text += Element(animation, serial);
    // joint1 is nested inside joint0 and moved 1 along y. The mesh node instances the triangle
    // from the header, which gives the bones a model to belong to.
    text += "</library_animations>\n<library_visual_scenes><visual_scene id=\"scene\">\n"
            "<node id=\"Armature\" name=\"Armature\" type=\"NODE\">"
            "<node id=\"joint0\" name=\"joint0\" sid=\"joint0\" type=\"JOINT\"><matrix sid=\"transform\">"
            "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>"
            "<node id=\"joint1\" name=\"joint1\" sid=\"joint1\" type=\"JOINT\"><matrix sid=\"transform\">"
            "1 0 0 0 0 1 0 1 0 0 1 0 0 0 0 1</matrix></node></node></node>\n"
            "<node id=\"mesh\" name=\"mesh\"><instance_geometry url=\"#tri\"/></node>\n"
            "</visual_scene></library_visual_scenes>\n";
    return text + colladatest::Footer();
}

// One import to run: its animation elements, the names and frame counts expected in import order,
// and optional text placed ahead of them.
struct SNameCase {
    const char* label;
    std::vector<SElement> animations;
    std::vector<std::pair<std::string, int>> expected;  // name and frame count of each imported animation
    std::string before = "";                            // text ahead of the animations
};

class ColladaAnimationNamesTest : public DocTest {};

// Each case is written to a file and imported through the Collada import command into a fresh
// document. The imported animations must then match the expected list in count, order, name and
// frame count.
TEST_F(ColladaAnimationNamesTest, AnimationsComeInWithTheNamesTheFileGives) {
    // In "names that look prefixed" the root name is walk. Once the reader adds "walk_", the names
    // read walk_walk_walk and walk_walk_run, so taking off one prefix must give back the file's
    // names exactly. In "nested animations", walk has no keys of its own, so its 3 frames come
    // from its nested elements.
    const SNameCase cases[] = {
        // The library keeps only its root: its name is the file's.
        {"one animation of one bone", {{"walk", {{"joint0", 3}}}}, {{"walk", 3}}},
        {"one animation of two bones", {{"walk", {{"joint0", 3}, {"joint1", 3}}}}, {{"walk", 3}}},
        {"one unnamed animation", {{nullptr, {{"joint0", 3}, {"joint1", 3}}}}, {{"animation", 3}}},
        {"two animations", {{"walk", {{"joint0", 3}}}, {"run", {{"joint0", 2}}}}, {{"walk", 3}, {"run", 2}}},
        {"three animations",
         {{"walk", {{"joint0", 3}}}, {"run", {{"joint0", 2}}}, {"jump", {{"joint1", 4}}}},
         {{"walk", 3}, {"run", 2}, {"jump", 4}}},
        {"names with an underscore",
         {{"my_walk", {{"joint0", 3}}}, {"my_run", {{"joint0", 2}}}},
         {{"my_walk", 3}, {"my_run", 2}}},
        {"names that look prefixed",
         {{"walk_walk", {{"joint0", 3}}}, {"walk_run", {{"joint0", 2}}}},
         {{"walk_walk", 3}, {"walk_run", 2}}},
        {"the first unnamed", {{nullptr, {{"joint0", 3}}}, {"run", {{"joint0", 2}}}}, {{"animation", 3}, {"run", 2}}},
        {"the first named empty", {{"", {{"joint0", 3}}}, {"run", {{"joint0", 2}}}}, {{"anim0", 3}, {"run", 2}}},
        {"nested animations",
         {{"walk", {}, {{"walk0", {{"joint0", 3}}}, {"walk1", {{"joint1", 3}}}}}, {"run", {{"joint0", 2}}}},
         {{"walk", 3}, {"run", 2}}},
        {"an animation named in a comment",
         {{"walk", {{"joint0", 3}}}, {"run", {{"joint0", 2}}}},
         {{"walk", 3}, {"run", 2}},
         "<!-- <animation name=\"old\"><sampler/></animation> -->\n"},
        {"a named animation without keys first",
         {{"walk", {{"joint0", 3}}}, {"run", {{"joint0", 2}}}},
         {{"walk", 3}, {"run", 2}},
         "<animation name=\"empty\"/>\n"},
    };
    for (const SNameCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case writes to the same path, replacing the previous file.
        const std::string path = TempPath("names.dae");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the import opens the file.
        std::ofstream(path, std::ios::binary) << ColladaAnimationNamesDocument(c.animations, c.before);
        // A new document for each case, so animations from earlier cases never add to the count.
        CZelkDoc back;
        ASSERT_TRUE(back.OnNewDocument());
        // Cleared so the check below sees only this import's messages.
        host->messages.clear();
        // Queued as the answer to the import command's file dialog.
        host->scriptedFiles.push_back(path);
        back.OnCommand(ID_IMPORT_COLLADA);
        // Points the global back at the fixture's document, since back goes out of scope at the
        // end of the iteration.
        g_pDoc = &doc;
        // The streamed text is evaluated only when the assertion fails, which means messages is
        // non-empty, so indexing element 0 is in range.
        ASSERT_TRUE(host->messages.empty()) << host->messages[0].text;
        const CObjArray<CAnimation>& animations = back.workingState->animations;
        ASSERT_EQ(animations.GetSize(), static_cast<int>(c.expected.size()));
        for (int a = 0; a < animations.GetSize(); ++a) {
            EXPECT_EQ(animations.GetAt(a)->Name, c.expected[static_cast<size_t>(a)].first);
            EXPECT_EQ(animations.GetAt(a)->Frames.GetCount(), c.expected[static_cast<size_t>(a)].second);
        }
    }
}

// The root name is the first non-empty name of an animation inside library_animations that has a
// sampler or an animation of its own. A missing name gives "animation". Entities are decoded,
// comments and CDATA are skipped, and anything inside extra does not count. The result is empty
// when nothing is found, including for a document that is cut off mid-attribute.
TEST(ColladaAnimationRootName, FirstNonEmptyNameOfTheAnimationLibrary) {
    const struct {
        const char* document;
        const char* root;
    } cases[] = {
        {"<library_animations><animation name=\"walk\"><sampler/></animation>"
         "<animation name=\"run\"><sampler/></animation></library_animations>",
         "walk"},
        {"<library_animations><animation id=\"walk\"><sampler/></animation></library_animations>", "animation"},
        {"<library_animations><animation name=\"\"><sampler/></animation>"
         "<animation name='run'><sampler/></animation></library_animations>",
         "run"},
        // Taken in at a nested animation, before it.
        {"<library_animations><animation name=\"\"><animation name=\"inner\"><sampler/></animation></animation>"
         "</library_animations>",
         "inner"},
        {"<library_animations><animation name=\"outer\"><source/><animation name=\"inner\"/></animation>"
         "</library_animations>",
         "outer"},
        // Not taken in: no sampler or animation of its own.
        {"<library_animations><animation name=\"empty\"/><animation name=\"keys\"><source/><channel/></animation>"
         "<animation name=\"walk\"><sampler/></animation></library_animations>",
         "walk"},
        {"<library_animations><animation name=\"w&amp;k &#x41;&#66;\"><sampler/></animation></library_animations>",
         "w&k AB"},
        {"<library_animations><!-- <animation name=\"c\"><sampler/> --><![CDATA[<animation name=\"d\"><sampler/>]]>"
         "<animation name=\"walk\"><sampler/></animation></library_animations>",
         "walk"},
        {"<library_animations name=\"lib\"><extra><animation name=\"x\"><sampler/></animation></extra>"
         "<animation name=\"walk\"><extra><sampler/></extra><sampler/></animation></library_animations>",
         "walk"},
        {"<library_visual_scenes><animation name=\"elsewhere\"><sampler/></animation></library_visual_scenes>", ""},
        {"<library_animations><animation name=\"cut", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ColladaAnimationRootName(c.document), c.root) << c.document;
}

TEST(ColladaAnimationRootName, ThePrefixGoesOnlyWhenEveryNameHasIt) {
    // Takes the list by value, so the prefix removal works on a copy and the lambda can return the
    // names that result.
    const auto names = [](std::vector<SAssimpAnimation> animations, const std::string& root) {
        RemoveColladaRootPrefix(animations, root);
        std::vector<std::string> result;
        for (const SAssimpAnimation& animation : animations) result.push_back(animation.name);
        return result;
    };
    using V = std::vector<std::string>;
    // Every name starts with "walk_", so that prefix comes off each name.
    EXPECT_EQ(names({{"walk_walk", {}}, {"walk_run", {}}}, "walk"), (V{"walk", "run"}));
    EXPECT_EQ(names({{"walk_walk", {}}}, "walk"), (V{"walk"}));
    // "walk" alone does not carry "walk_", so it stays as it is.
    EXPECT_EQ(names({{"walk", {}}}, "walk"), (V{"walk"}));
    // "run" lacks the prefix, so neither name changes.
    EXPECT_EQ(names({{"walk_walk", {}}, {"run", {}}}, "walk"), (V{"walk_walk", "run"}));
    // With an empty root there is no prefix, and names containing underscores are kept whole.
    EXPECT_EQ(names({{"a_b", {}}, {"a_c", {}}}, ""), (V{"a_b", "a_c"}));
}

}  // namespace
