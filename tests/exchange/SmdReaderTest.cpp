// Half-Life SMD reference import through File > Import: skeletons and their
// rotations, runs of textures, welding, bones added to a rigged model,
// missing sections, malformed and cut files, and the sample models of
// assimp-testmodels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../document/DocFixtures.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/HalfLifeBindData.h"
#include "exchange/SmdReader.h"
#include "exchange/SmdWriter.h"
#include "model/Bone.h"
#include "resources/CommandIds.h"

namespace {

// Drives File > Import > Half-Life SMD from start to finish. Each test writes SMD text to a
// temporary file, or picks a sample model under kSamples, and queues that path on the host's
// scriptedFiles. It then issues ID_IMPORT_SMD on the document and inspects the bones, groups,
// materials, vertices, undo history and host messages left behind. HalfLifeBindData() keeps the
// last import's bind matrices outside the document, so the fixture resets it before and after
// every test. Positions are converted on the way in: a file point (x, y, z) lands at (x, z, -y),
// so (1, 2, 3) becomes (1, 3, -2).
const std::string kSamples = "/usr/share/assimp/models/SMD/";

// Smallest valid head: one root node with no parent and one pose at the origin, so a test only has
// to append a triangles section; corners with bone 0 bind to that root.
const char* const kHead = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\n";

// One triangle line block: texture, then three corners at the positions.
std::string Triangle(const std::string& texture, const std::string& a, const std::string& b, const std::string& c,
                     int bone = 0) {
    // Each corner line is bone, position, normal, u, v; this tail gives every corner the normal
    // (0, 0, 1) and texture coordinates (0, 0).
    const std::string n = " 0 0 1 0 0\n";
    // The bone index leads each corner line; passing 1, -1 or -2 lets tests reach bones of a
    // second file node, unbound corners and indices below the allowed range.
    const std::string prefix = std::to_string(bone) + " ";
    return texture + "\n" + prefix + a + n + prefix + b + n + prefix + c + n;
}

class SmdReaderTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        // The bind matrices live outside the document and outlive it, so without this reset an
        // earlier test's import would change the counts checked here.
        HalfLifeBindData().Reset();
    }
    void TearDown() override {
        HalfLifeBindData().Reset();
        DocTest::TearDown();
    }

    std::string WriteFile(const std::string& name, const std::string& text) {
        const std::string path = TempPath(name);
        // Binary mode keeps the newlines exactly as given, so the reader sees the test's text byte
        // for byte.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // File > Import > Half-Life SMD of the path; messages start empty.
    void ImportPath(const std::string& path) {
        host->messages.clear();
        // The import command takes its file from this queue, so the path must be queued before
        // OnCommand runs.
        host->scriptedFiles.push_back(path);
        // This only shows that the command was handled: failed imports also return true and report
        // through host messages, as the failure tests below rely on.
        ASSERT_TRUE(doc.OnCommand(ID_IMPORT_SMD));
    }
    void Import(const std::string& text) { ImportPath(WriteFile("model.smd", text)); }

    // Anything other than exactly one message yields a text no expected message equals, so the
    // comparison fails and prints what happened.
    std::string OnlyMessage() { return host->messages.size() == 1 ? host->messages[0].text : "(none or many)"; }

    std::vector<std::string> GroupNames() const {
        std::vector<std::string> names;
        for (CGroup* group : doc.workingState->groups) names.push_back(group->name);
        return names;
    }

    CVector3 BonePosition(int i) const {
        const CBone* bone = doc.workingState->bones.GetAt(i);
        return CVector3(bone->x, bone->y, bone->z);
    }
};

void ExpectNear(const CVector3& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST_F(SmdReaderTest, SampleTriangle) {
    ImportPath(kSamples + "triangle.smd");
    EXPECT_TRUE(host->messages.empty());
    ASSERT_EQ(doc.workingState->bones.GetSize(), 1);
    EXPECT_EQ(doc.workingState->bones.GetAt(0)->parentIndex, -1);
    ASSERT_EQ(GroupNames(), std::vector<std::string>{"none.quak"});
    // Slot 0 is the material the document already had; the import appends one material per group,
    // named after its texture.
    ASSERT_EQ(doc.materials.GetSize(), 2);
    EXPECT_EQ(doc.materials.GetAt(1)->GetName(), "none.quak");
    EXPECT_EQ(doc.workingState->groups.GetAt(0)->material, doc.materials.GetAt(1));
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 3);
    const CTriangle* t = doc.workingState->groups.GetAt(0)->triangles.GetAt(0);
    ExpectNear(t->vertices[0]->GetPosition(), 0, 0, 0);
    ExpectNear(t->vertices[1]->GetPosition(), 1, 0, 0);
    ExpectNear(t->vertices[2]->GetPosition(), 1, 0, -1);
    const float uv[3][2] = {{0, 0}, {1, 0}, {1, 1}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(t->texCoords[c].u, uv[c][0]);
        EXPECT_EQ(t->texCoords[c].v, uv[c][1]);
        EXPECT_EQ(t->vertices[c]->boneIndex, 0);
    }
    // Split into smoothing groups, and one undo step "Import".
    EXPECT_EQ(doc.workingState->smoothingGroups.GetSize(), 1);
    EXPECT_EQ(doc.history.GetAt(doc.history.GetSize() - 1)->name, "Import");
    // One bind matrix per bone line of the skeleton; this sample has one node in one time block.
    EXPECT_EQ(HalfLifeBindData().smdBindMatrices.GetCount(), 1);
}

TEST_F(SmdReaderTest, SampleHolyGrailWithExtraColumnsAndItsTexture) {
    ImportPath(kSamples + "holy_grailref.smd");
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc.workingState->bones.GetSize(), 1);
    ASSERT_EQ(GroupNames(), std::vector<std::string>{"holygrail.tga"});
    EXPECT_EQ(doc.workingState->groups.GetAt(0)->triangles.GetSize(), 896);
    const CMaterial* material = doc.workingState->groups.GetAt(0)->material;
    ASSERT_NE(material, nullptr);
    // The texture named by the group is looked up beside the SMD file and loaded from there.
    EXPECT_TRUE(material->IsLoaded());
    EXPECT_EQ(material->GetTexturePath(), kSamples + "holygrail.tga");
    // The root bone sits at the file's (0, 0, 6.27), z up.
    ExpectNear(BonePosition(0), 0, 6.268408f, 0);
}

TEST_F(SmdReaderTest, SampleWuson) {
    ImportPath(kSamples + "WusonSMD.smd");
    EXPECT_TRUE(host->messages.empty());
    EXPECT_EQ(doc.GetTriangleCount(false), 3732);
}

TEST_F(SmdReaderTest, ChildIsTurnedByItsParentsRotation) {
    Import("version 1\nnodes\n0 \"root\" -1\n1 \"child\" 0\nend\nskeleton\ntime 0\n"
           "0 0 0 10 0 0 1.570796\n1 1 0 0 0 0 0\n"
           // A second block moves nothing.
           "time 1\n0 5 5 5 0 0 0\n1 5 5 5 0 0 0\nend\ntriangles\nend\n");
    EXPECT_TRUE(host->messages.empty());
    ASSERT_EQ(doc.workingState->bones.GetSize(), 2);
    // Only the first time block places the bones; the second block's (5, 5, 5) lines leave them
    // where the first put them.
    ExpectNear(BonePosition(0), 0, 10, 0);
    // The root sits at file (0, 0, 10), turned a quarter about z; the child's (1, 0, 0) turned by
    // that becomes (0, 1, 0), plus the root gives file (0, 1, 10), which maps to (0, 10, -1).
    ExpectNear(BonePosition(1), 0, 10, -1);
    EXPECT_EQ(doc.workingState->bones.GetAt(1)->parentIndex, 0);
    // One bind matrix per bone line, in file order: four.
    const CGrowArray<CMatrix4>& bind = HalfLifeBindData().smdBindMatrices;
    ASSERT_EQ(bind.GetCount(), 4);
    EXPECT_NEAR(bind.GetAt(1)[14], -1.0f, 1e-5f);
}

TEST_F(SmdReaderTest, RunsOfTexturesMakeGroupsAndMaterials) {
    std::string text = std::string(kHead) + "triangles\n";
    const char* textures[] = {"a.bmp", "b.bmp", "a.bmp", "b.bmp", "b.bmp"};
    for (int i = 0; i < 5; ++i) {
        const std::string x = std::to_string(i * 10);
        text += Triangle(textures[i], x + " 0 0", x + " 1 0", x + " 0 1");
    }
    Import(text + "end\n");
    // A group starts wherever the texture changes, not once per distinct name: a, b, a, b, b gives
    // four groups, and the last two b triangles share the fourth.
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"a.bmp", "b.bmp", "a.bmp", "b.bmp"}));
    // Each group gets its own material even when its texture repeats, so four new materials follow
    // the one already present.
    ASSERT_EQ(doc.materials.GetSize(), 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(doc.materials.GetAt(i + 1)->GetName(), GroupNames()[static_cast<size_t>(i)]);
        EXPECT_EQ(doc.workingState->groups.GetAt(i)->material, doc.materials.GetAt(i + 1));
    }
    EXPECT_EQ(doc.workingState->groups.GetAt(3)->triangles.GetSize(), 2);
}

TEST_F(SmdReaderTest, VerticesAreSharedWithinTheImportOnly) {
    doctest::AddSquare(doc, "open");  // has a vertex at (0, 0, 0)
    const int before = doc.workingState->vertices.GetSize();
    Import(std::string(kHead) + "triangles\n" +
           // Two triangles sharing the edge (0,0,0)-(1,0,0) in file axes.
           Triangle("t", "0 0 0", "1 0 0", "1 1 0") + Triangle("t", "0 0 0", "1 1 0", "0 1 0") +
           // Two corners at one position: the second gets a vertex of its own.
           Triangle("t", "5 5 5", "5 5 5", "6 5 5") + "// a comment line\nend\n");
    EXPECT_TRUE(host->messages.empty());
    // The first triangle adds three vertices and the second only its corner at (0, 1, 0), since
    // its other two repeat positions of this import; the degenerate triangle then adds three more.
    EXPECT_EQ(doc.workingState->vertices.GetSize() - before, 4 + 3);
    const CGroup* group = doc.FindGroupByName("t");
    ASSERT_NE(group, nullptr);
    const CTriangle* first = group->triangles.GetAt(0);
    const CTriangle* second = group->triangles.GetAt(1);
    EXPECT_EQ(first->vertices[0], second->vertices[0]);
    EXPECT_EQ(first->vertices[2], second->vertices[1]);
    const CTriangle* degenerate = group->triangles.GetAt(2);
    EXPECT_NE(degenerate->vertices[0], degenerate->vertices[1]);
    // No imported corner reuses a vertex of the square, not even the one at the origin, because
    // sharing only looks at vertices made by the same import.
    for (int i = 0; i < before; ++i)
        for (const CTriangle* t : group->triangles)
            for (CVertex* v : t->vertices) EXPECT_NE(v, doc.workingState->vertices.GetAt(i));
}

TEST_F(SmdReaderTest, MissingSectionsChangeNothing) {
    doctest::AddSquare(doc, "open");
    auto* bone = new CBone();
    bone->parentIndex = -1;
    doc.AddBone(bone);
    doc.SaveState("ready");
    struct Case {
        std::string text;
        const char* message;
    };
    // Each case lacks one section: no nodes, nodes but no skeleton, a skeleton but no triangles;
    // each is named in an informational message, not an error.
    const Case cases[] = {
        {"version 1\nskeleton\ntime 0\n", "The file doesn't contain bones"},
        {"version 1\nnodes\n0 \"a\" -1\nend\n", "The file doesn't contain skeleton"},
        {"version 1\nnodes\n0 \"a\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\n", "The file doesn't contain triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const int steps = doc.history.GetSize();
        Import(c.text);
        EXPECT_EQ(OnlyMessage(), c.message);
        EXPECT_EQ(host->messages[0].icon, EMsgIcon::None);
        // The square's four vertices and the added bone survive and no undo step is recorded, so a
        // failed import leaves the model as it was.
        EXPECT_EQ(doc.workingState->bones.GetSize(), 1);
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 4);
        EXPECT_EQ(doc.history.GetSize(), steps);
    }
}

TEST_F(SmdReaderTest, ImportIntoARiggedModelLinksTheNewBonesToEachOther) {
    // A root at index 0 and its child at 1 already exist, so the imported bones land at indices 2
    // and 3.
    for (int i = 0; i < 2; ++i) {
        auto* bone = new CBone();
        bone->parentIndex = i - 1;
        doc.AddBone(bone);
    }
    Import("version 1\nnodes\n0 \"a\" -1\n1 \"b\" 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n1 0 0 1 0 0 0\nend\n"
           "triangles\n" + Triangle("t", "0 0 0", "1 0 0", "1 1 0", 1) + Triangle("t", "3 0 0", "4 0 0", "4 1 0", -1) +
           "end\n");
    EXPECT_TRUE(host->messages.empty());
    ASSERT_EQ(doc.workingState->bones.GetSize(), 4);
    // File parent -1 stays a root and file parent 0 is shifted to the new index 2, so the new
    // bones never attach to the model's own.
    EXPECT_EQ(doc.workingState->bones.GetAt(2)->parentIndex, -1);
    EXPECT_EQ(doc.workingState->bones.GetAt(3)->parentIndex, 2);
    // Bone b's file offset (0, 0, 1) under an unturned root at the origin maps to (0, 1, 0).
    ExpectNear(BonePosition(3), 0, 1, 0);
    const CGroup* group = doc.FindGroupByName("t");
    // A corner's bone 1 follows the same shift to 3, while -1 stays unbound.
    EXPECT_EQ(group->triangles.GetAt(0)->vertices[0]->boneIndex, 3);
    EXPECT_EQ(group->triangles.GetAt(1)->vertices[0]->boneIndex, -1);
    // The bind matrices stay indexed by the file.
    EXPECT_EQ(HalfLifeBindData().smdBindMatrices.GetCount(), 2);
}

TEST_F(SmdReaderTest, MalformedFilesAreReadErrorsAndKeepTheBindMatrices) {
    ImportPath(kSamples + "triangle.smd");
    // The sample import leaves one bone, three vertices and one bind matrix; every case below must
    // leave exactly these, and this matrix unchanged.
    const CMatrix4 kept = HalfLifeBindData().smdBindMatrices.GetAt(0);
    doc.SaveState("ready");
    const std::string triangles = std::string(kHead) + "triangles\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Cut files and broken content are read errors with an error icon, unlike missing sections: a
    // node whose parent index is not lower than its own, a time block listing only bone 0 of two
    // nodes, or a corner bone outside -1 up to the last node.
    const Case cases[] = {
        {"ends in the nodes", "version 1\nnodes\n0 \"a\" -1\n"},
        {"ends in the skeleton", "version 1\nnodes\n0 \"a\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n"},
        {"ends in a time block", "version 1\nnodes\n0 \"a\" -1\n1 \"b\" 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n"},
        {"ends in the triangles", triangles + Triangle("t", "0 0 0", "1 0 0", "1 1 0")},
        {"ends in a triangle", triangles + "t\n0 0 0 0 0 0 1 0 0\n"},
        {"short time block", "version 1\nnodes\n0 \"a\" -1\n1 \"b\" 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\n"
                             "triangles\nend\n"},
        {"parent after its node", "version 1\nnodes\n0 \"a\" 1\n1 \"b\" -1\nend\nskeleton\nend\ntriangles\nend\n"},
        {"parent of itself", "version 1\nnodes\n0 \"a\" 0\nend\nskeleton\nend\ntriangles\nend\n"},
        {"parent missing", "version 1\nnodes\n0 \"a\"\nend\nskeleton\nend\ntriangles\nend\n"},
        {"corner bone past the nodes", triangles + Triangle("t", "0 0 0", "1 0 0", "1 1 0", 1) + "end\n"},
        {"corner bone below -1", triangles + Triangle("t", "0 0 0", "1 0 0", "1 1 0", -2) + "end\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int steps = doc.history.GetSize();
        const int materials = doc.materials.GetSize();
        Import(c.text);
        EXPECT_EQ(OnlyMessage(), "Error reading SMD file.");
        EXPECT_EQ(host->messages[0].icon, EMsgIcon::Error);
        EXPECT_EQ(doc.workingState->bones.GetSize(), 1);
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 3);
        EXPECT_EQ(doc.materials.GetSize(), materials);
        EXPECT_EQ(doc.history.GetSize(), steps);
        ASSERT_EQ(HalfLifeBindData().smdBindMatrices.GetCount(), 1);
        EXPECT_EQ(HalfLifeBindData().smdBindMatrices.GetAt(0), kept);
    }
}

TEST_F(SmdReaderTest, LongTokensAreCutAndMissingNumbersStartFromZero) {
    const std::string texture(100, 't');
    const std::string name(200, 'n');
    // "time" without a number and the bone line "0" without values are accepted; the missing
    // numbers start from zero, so the root stays at the origin.
    Import("version 1\nnodes\n0 \"" + name + "\" -1\nend\nskeleton\ntime\n0\nend\ntriangles\n" + texture +
           "\n0 1 2 3\n0 4 5 6 0 0 1 0.5\n0\nend\n");
    EXPECT_TRUE(host->messages.empty());
    // Texture names keep only their first 63 characters; the 200-character node name is read
    // without failing.
    ASSERT_EQ(GroupNames(), std::vector<std::string>{texture.substr(0, 63)});
    ExpectNear(BonePosition(0), 0, 0, 0);
    const CTriangle* t = doc.workingState->groups.GetAt(0)->triangles.GetAt(0);
    // The line "0 1 2 3" carries only a position: file (1, 2, 3) maps to (1, 3, -2).
    ExpectNear(t->vertices[0]->GetPosition(), 1, 3, -2);
    ExpectNear(t->vertices[1]->GetPosition(), 4, 6, -5);
    // The third line lacks its numbers: the second's stay, so it gets a vertex of its own.
    ExpectNear(t->vertices[2]->GetPosition(), 4, 6, -5);
    EXPECT_NE(t->vertices[1], t->vertices[2]);
    // The third line gives no u, so the second line's 0.5 carries over; no line gave a v, so it
    // keeps its starting zero.
    EXPECT_EQ(t->texCoords[2].u, 0.5f);
    EXPECT_EQ(t->texCoords[2].v, 0.0f);
}

TEST_F(SmdReaderTest, WrittenModelReadsBack) {
    CGroup* group = doctest::AddCube(doc, "cube", 1, 2, 3);
    auto* root = new CBone();
    root->parentIndex = -1, root->x = 1, root->y = 2, root->z = 3;
    doc.AddBone(root);
    auto* child = new CBone();
    child->parentIndex = 0, child->x = 1, child->y = 5, child->z = 3;
    doc.AddBone(child);
    // Vertices above y 2.5 go to the child and the rest to the root, so the round trip also checks
    // per-vertex bone indices.
    for (CVertex* v : doc.workingState->vertices) v->boneIndex = v->y > 2.5f ? 1 : 0;
    ASSERT_TRUE(WriteSmdReference(doc, TempPath("cube.smd")));
    std::vector<CVector3> positions;
    // Corner positions are collected in triangle order, to be compared with the reread triangles
    // one by one.
    for (CTriangle* t : group->triangles)
        for (CVertex* v : t->vertices) positions.push_back(v->GetPosition());

    // A new document drops the cube and bones, so only the import fills the model.
    doc.OnNewDocument();
    ImportPath(TempPath("cube.smd"));
    EXPECT_TRUE(host->messages.empty());
    ASSERT_EQ(doc.workingState->bones.GetSize(), 2);
    ExpectNear(BonePosition(0), 1, 2, 3);
    ExpectNear(BonePosition(1), 1, 5, 3);
    // The cube's eight shared corners come back as eight vertices because the reader welds equal
    // positions within one import.
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 8);
    ASSERT_EQ(doc.GetTriangleCount(false), 12);
    size_t k = 0;
    for (CTriangle* t : doc.workingState->groups.GetAt(0)->triangles)
        for (CVertex* v : t->vertices) {
            ExpectNear(v->GetPosition(), positions[k].x, positions[k].y, positions[k].z);
            EXPECT_EQ(v->boneIndex, v->y > 2.5f ? 1 : 0);
            ++k;
        }
}

TEST_F(SmdReaderTest, EveryPrefixOfTheSampleEndsInSuccessOrAMessage) {
    std::ifstream in(kSamples + "triangle.smd", std::ios::binary);
    // Reads the sample whole; the loop then imports each prefix, from empty to the full file.
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(whole.empty());
    int successes = 0;
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        // Each round starts from an empty document, so a failure must leave no bones, no vertices
        // and no undo step.
        doc.OnNewDocument();
        const int steps = doc.history.GetSize();
        Import(whole.substr(0, length));
        if (host->messages.empty()) {
            ++successes;
            EXPECT_EQ(doc.GetTriangleCount(false), 1);
            continue;
        }
        const std::string message = OnlyMessage();
        // A prefix fails either with the read error or with one of the messages about a missing
        // section.
        EXPECT_TRUE(message == "Error reading SMD file." || message.rfind("The file doesn't contain ", 0) == 0)
            << message;
        EXPECT_EQ(doc.workingState->bones.GetSize(), 0);
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 0);
        EXPECT_EQ(doc.history.GetSize(), steps);
    }
    // The whole file succeeds (the last round of the loop).
    EXPECT_GE(successes, 1);
    // The document still holds the full file's import from the final round.
    EXPECT_EQ(doc.GetTriangleCount(false), 1);
}

}  // namespace
