// 3D Studio, Blender, Filmbox and Collada import through Assimp: the sample
// models of assimp-testmodels through the whole command (bounds against the
// library's own node walk), the axis matrix, node matrices, vertex merge and
// weld, materials, and scenes built here with bad indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <assimp/Importer.hpp>

#include "../document/DocFixtures.h"
#include "AssimpSceneFixtures.h"
#include "exchange/AssimpImport.h"
#include "exchange/ExchangeFrame.h"
#include "animation/Animation.h"
#include "model/Bone.h"
#include "model/Triangle.h"
#include "resources/CommandIds.h"

using namespace scenetest;

namespace {

// Runs the importer two ways. ImportSample queues a sample path with the host and sends the import
// command, so the whole File > Import path runs. Convert hands a scene built in memory straight to
// ImportAssimpScene. For each sample, LibraryBounds rebuilds the expected box from a second read
// of the same file with kAssimpImportFlags and AssimpAxisMatrix, and ModelBounds measures the
// document's vertices; the two boxes must agree within a tolerance scaled to the model's size. The
// other tests check positions, vertex identity, history steps and host messages after one
// conversion.
const std::string kAssimpImportSamples = "/usr/share/assimp/models/";

// Axis-aligned box that starts inverted, with lo at +infinity and hi at -infinity, so the first
// Add sets both corners; a box that never saw a point has an extent of -infinity.
struct SBounds {
    CVector3 lo{INFINITY, INFINITY, INFINITY};
    CVector3 hi{-INFINITY, -INFINITY, -INFINITY};
    void Add(float x, float y, float z) {
        lo = CVector3(std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z));
        hi = CVector3(std::max(hi.x, x), std::max(hi.y, y), std::max(hi.z, z));
    }
    // Width along axis 0, 1 or 2; any other value falls through to z.
    float Extent(int axis) const {
        const CVector3 d = hi - lo;
        return axis == 0 ? d.x : axis == 1 ? d.y : d.z;
    }
};

// The bounds of every mesh vertex placed by the library's own matrices:
// A x (parent chain) x own, or A x own alone for Collada.
void LibraryBounds(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent, const aiMatrix4x4& axis,
                   bool collada, SBounds& bounds) {
    // For Collada the chain restarts at the node's own matrix, so the parent argument is ignored.
    // That restarted value is also what the children receive. The axis matrix multiplies on the
    // left here and is never folded into the chain.
    const aiMatrix4x4 chain = collada ? node.mTransformation : parent * node.mTransformation;
    const aiMatrix4x4 matrix = axis * chain;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        // Each entry of mMeshes is an index into the scene's mesh array, so a mesh placed by two
        // nodes is counted once per node.
        const aiMesh* mesh = scene.mMeshes[node.mMeshes[i]];
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D p = matrix * mesh->mVertices[v];
            bounds.Add(p.x, p.y, p.z);
        }
    }
    // Children get the chain without the axis matrix, so A is applied exactly once per point. With
    // translations (0, 0, 5) then (1, 0, 0), the chain carries the origin to (1, 0, 5) before A
    // turns it.
    for (unsigned i = 0; i < node.mNumChildren; ++i)
        LibraryBounds(scene, *node.mChildren[i], chain, axis, collada, bounds);
}

// Box of every vertex in the working state, in document coordinates after the import.
SBounds ModelBounds(const CZelkDoc& doc) {
    SBounds bounds;
    for (const CVertex* v : doc.workingState->vertices) bounds.Add(v->x, v->y, v->z);
    return bounds;
}

// Maps a sample extension to its import command; anything but 3ds, blend or fbx, such as dae,
// picks the Collada command.
int CommandOf(const std::string& extension) {
    if (extension == "3ds") return ID_IMPORT_3DS;
    if (extension == "blend") return ID_IMPORT_BLENDER;
    if (extension == "fbx") return ID_IMPORT_FBX;
    return ID_IMPORT_COLLADA;
}

// Fixture built on DocTest's doc, host and tempDir; the helpers read the working state and the
// history.
class AssimpImportTest : public DocTest {
protected:
    // File > Import of the sample through the command.
    void ImportSample(const std::string& relative, const std::string& extension) {
        // On failure, ASSERT_TRUE returns from this helper alone, and the command is then never
        // sent.
        const std::string path = kAssimpImportSamples + relative;
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " missing: scripts/install-deps.sh installs assimp-testmodels";
        // The host answers the command's file dialog from scriptedFiles, so the path is queued
        // before OnCommand.
        host->scriptedFiles.push_back(path);
        doc.OnCommand(CommandOf(extension));
    }

    // Converts a scene built in the test straight into the document.
    void Convert(const aiScene& scene, const std::string& extension = "fbx") {
        // The extension selects per-format handling; the Collada test converts the same scene as
        // fbx and as dae and gets different positions.
        ImportAssimpScene(doc, scene, extension, tempDir);
    }

    // Positions in vertex-list order, so an index here matches doc.workingState->vertices.
    std::vector<CVector3> Positions() const {
        std::vector<CVector3> result;
        for (const CVertex* v : doc.workingState->vertices) result.push_back(v->GetPosition());
        return result;
    }

    // Number of history entries, used to show that a failed import added no step.
    int LastStep() const { return doc.history.GetSize(); }
    // Name of the newest history entry; the history must hold at least one entry.
    std::string LastLabel() const { return doc.history.GetAt(doc.history.GetSize() - 1)->name; }
};

// Compares each component against an absolute tolerance; the sample test scales that tolerance by
// the model's largest extent.
void AssimpImportExpectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// --- the sample models ---------------------------------------------------------------

TEST_F(AssimpImportTest, SampleModelsLandWhereTheLibraryPutsThem) {
    // groups and triangles are the expected document counts. addedMaterials counts materials
    // beyond the one a new document already holds, as the check of 1 + addedMaterials shows.
    struct Case {
        const char* file;
        const char* extension;
        int groups;
        int triangles;
        int addedMaterials;
    };
    const Case cases[] = {
        {"3DS/cube_with_diffuse_texture.3DS", "3ds", 1, 12, 1},
        {"3DS/test1.3ds", "3ds", 9, 108, 3},
        {"FBX/box.fbx", "fbx", 1, 12, 0},
        {"FBX/global_settings.fbx", "fbx", 2, 1352, 0},
        {"BLEND/BlenderDefault_250_Compressed.blend", "blend", 1, 12, 0},
        {"BLEND/CubeHierarchy_248.blend", "blend", 8, 86, 0},
        {"Collada/cube_triangulate.dae", "dae", 1, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts from a new document, so counts and bounds come from this sample alone.
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        ImportSample(c.file, c.extension);
        // gtest evaluates the streamed messages[0] only when the expectation fails, and then a
        // message exists.
        EXPECT_TRUE(host->messages.empty()) << host->messages[0].text;
        EXPECT_EQ(doc.workingState->groups.GetSize(), c.groups);
        EXPECT_EQ(doc.GetTriangleCount(false), c.triangles);
        EXPECT_EQ(doc.materials.GetSize(), 1 + c.addedMaterials);
        EXPECT_EQ(LastLabel(), "Import");

        Assimp::Importer importer;
        // An independent read with the importer's own flags gives the reference geometry.
        const aiScene* scene = importer.ReadFile(kAssimpImportSamples + c.file, kAssimpImportFlags);
        ASSERT_NE(scene, nullptr);
        SBounds expected;
        LibraryBounds(*scene, *scene->mRootNode, aiMatrix4x4(), AssimpAxisMatrix(scene->mMetaData),
                      std::string(c.extension) == "dae", expected);
        const SBounds actual = ModelBounds(doc);
        // The tolerance is relative. For a model 2 units across, the corners must match to 2e-5
        // and each axis must span more than 2e-3, which catches geometry collapsed onto a plane.
        const float size = std::max({expected.Extent(0), expected.Extent(1), expected.Extent(2)});
        AssimpImportExpectNear(actual.lo, expected.lo, size * 1e-5f);
        AssimpImportExpectNear(actual.hi, expected.hi, size * 1e-5f);
        for (int axis = 0; axis < 3; ++axis) EXPECT_GT(actual.Extent(axis), size * 1e-3f) << "flat along " << axis;
        // Exact duplicates were welded.
        std::vector<CVector3> positions = Positions();
        // A lexicographic sort puts equal positions next to each other, so adjacent_find can catch
        // any repeat.
        std::sort(positions.begin(), positions.end(), [](const CVector3& a, const CVector3& b) {
            return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
        });
        // adjacent_find compares with CVector3's operator==; finding no equal neighbours means
        // every exact duplicate position became one vertex.
        EXPECT_TRUE(std::adjacent_find(positions.begin(), positions.end()) == positions.end());
    }
}

TEST_F(AssimpImportTest, TexturesAreFoundWhateverTheirCase) {
    ImportSample("3DS/cube_with_diffuse_texture.3DS", "3ds");
    ASSERT_EQ(doc.materials.GetSize(), 2);
    const CMaterial* material = doc.materials.GetAt(1);
    EXPECT_EQ(material->GetName(), "01 - Default");
    EXPECT_TRUE(material->IsLoaded());
    // Only the file name is compared, so the check does not depend on the folder or spelling of
    // the stored path.
    EXPECT_EQ(std::filesystem::path(material->GetTexturePath()).filename(), "test.png");
    EXPECT_EQ(doc.workingState->groups.GetAt(0)->material, material);
    // A completed import records the sample's folder under the DirImport key.
    EXPECT_EQ(host->GetRememberedFolder("DirImport"), kAssimpImportSamples + "3DS");
}

TEST_F(AssimpImportTest, AnimationWithoutBonesIsAReadErrorAndChangesNothing) {
    doctest::AddCube(doc, "cube");
    doc.SaveState("cube");
    // Step count before the import; a failed import must leave it unchanged.
    const int steps = LastStep();
    ImportSample("3DS/RotatingCube.3DS", "3ds");
    ASSERT_EQ(host->messages.size(), 1u);
    // An animated file without bones gets the format's generic read-error text with an error icon,
    // unlike a file the library itself rejects.
    EXPECT_EQ(host->messages[0].text, "Error reading 3ds file.");
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::Error);
    EXPECT_EQ(doc.workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 8);
    EXPECT_TRUE(doc.workingState->animations.IsEmpty());
    EXPECT_EQ(LastStep(), steps);
}

TEST_F(AssimpImportTest, AFileTheLibraryCannotReadShowsItsText) {
    doctest::AddCube(doc, "cube");
    doc.SaveState("cube");
    const std::string path = TempPath("broken.fbx");
    // Text that no format parser accepts, so the failure comes from the library's read.
    std::ofstream(path) << "this is no model at all";
    host->scriptedFiles.push_back(path);
    doc.OnCommand(ID_IMPORT_FBX);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_FALSE(host->messages[0].text.empty());
    // The library's own error text is shown rather than the generic read-error string, in a plain
    // Ok box with no icon.
    EXPECT_NE(host->messages[0].text, "Error reading fbx file.");
    EXPECT_EQ(host->messages[0].buttons, EMsgButtons::Ok);
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::None);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 8);
    // The cube step is still the newest, so the failed import left the history alone.
    EXPECT_EQ(LastLabel(), "cube");
}

// --- the axis matrix -----------------------------------------------------------------------

TEST_F(AssimpImportTest, AxisMatrixFromMetadata) {
    // entries become integer metadata; noMetadata passes a null pointer instead of an empty set.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int32_t>> entries;
        bool noMetadata;
        aiMatrix4x4 expected;
    };
    const aiMatrix4x4 identity;
    // aiMatrix4x4 takes its arguments row by row, so this maps (x, y, z) to (x, z, -y), the z-up
    // to y-up turn.
    const aiMatrix4x4 zUp(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
    // An up sign given without its axis changes nothing, and a negative CoordAxisSign mirrors x
    // alone.
    const Case cases[] = {
        {"no metadata", {}, true, identity},
        {"no keys", {{"Other", 5}}, false, identity},
        {"y up", {{"UpAxis", 1}, {"UpAxisSign", 1}, {"FrontAxis", 2}, {"FrontAxisSign", 1}, {"CoordAxis", 0}, {"CoordAxisSign", 1}},
         false, identity},
        {"z up", {{"UpAxis", 2}, {"UpAxisSign", 1}, {"FrontAxis", 1}, {"FrontAxisSign", -1}, {"CoordAxis", 0}, {"CoordAxisSign", 1}},
         false, zUp},
        // The coord pair is missing: it takes its default, not what the
        // front pair left.
        {"missing pair", {{"UpAxis", 2}, {"UpAxisSign", 1}, {"FrontAxis", 1}, {"FrontAxisSign", -1}}, false, zUp},
        {"sign without axis", {{"UpAxisSign", -1}}, false, identity},
        {"negative coord", {{"CoordAxis", 0}, {"CoordAxisSign", -1}}, false,
         aiMatrix4x4(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // IntMetadata returns an object the loop deletes after the check. The null case expects
        // identity, so AssimpAxisMatrix must accept a null pointer.
        aiMetadata* metadata = c.noMetadata ? nullptr : IntMetadata(c.entries);
        EXPECT_EQ(AssimpAxisMatrix(metadata), c.expected);
        delete metadata;
    }
}

TEST_F(AssimpImportTest, ZUpFileTurnsIntoYUp) {
    ScenePtr scene = NewScene();
    scene->mMetaData = IntMetadata({{"UpAxis", 2}, {"UpAxisSign", 1}, {"FrontAxis", 1}, {"FrontAxisSign", -1},
                                    {"CoordAxis", 0}, {"CoordAxisSign", 1}});
    // Under (x, z, -y) the point (1, 2, 3) becomes (1, 3, -2); each output coordinate traces back
    // to one input.
    ReferMesh(scene->mRootNode, AddMesh(*scene, "m", {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}, {0, 1, 2}));
    Convert(*scene);
    const std::vector<CVector3> positions = Positions();
    ASSERT_EQ(positions.size(), 3u);
    AssimpImportExpectNear(positions[0], CVector3(1, 3, -2));
    AssimpImportExpectNear(positions[1], CVector3(4, 6, -5));
    AssimpImportExpectNear(positions[2], CVector3(7, 10, -8));
}

TEST_F(AssimpImportTest, AxisMatrixIsAppliedOncePerNode) {
    // root -> a (moved by (0, 0, 5)) -> b (moved by (1, 0, 0)) with a mesh on b.
    ScenePtr scene = NewScene();
    scene->mMetaData = IntMetadata({{"UpAxis", 2}, {"UpAxisSign", 1}, {"FrontAxis", 1}, {"FrontAxisSign", -1},
                                    {"CoordAxis", 0}, {"CoordAxisSign", 1}});
    // Translation makes the node's matrix, and AddNode hangs the new node under the parent given.
    aiNode* a = AddNode(scene->mRootNode, "a", Translation(0, 0, 5));
    aiNode* b = AddNode(a, "b", Translation(1, 0, 0));
    // The expected result needs the triangle mesh's first vertex at its local origin, as the next
    // test's x of -5 and 5 also shows.
    ReferMesh(b, AddTriangleMesh(*scene, "m"));
    Convert(*scene);
    // The file's point (1, 0, 5) is (1, 5, 0) in y-up.
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 3);
    AssimpImportExpectNear(Positions()[0], CVector3(1, 5, 0));
}

// --- node matrices, meshes and materials -------------------------------------------

TEST_F(AssimpImportTest, ColladaNodesTakeOnlyTheirOwnTransform) {
    // The same scene is converted as fbx and as dae. Under fbx the child's corner gets the
    // parent's x of 10 plus its own y of 3; under dae only its own translation applies, giving x
    // 0.
    for (const char* extension : {"fbx", "dae"}) {
        SCOPED_TRACE(extension);
        ASSERT_TRUE(doc.OnNewDocument());
        ScenePtr scene = NewScene();
        aiNode* parent = AddNode(scene->mRootNode, "parent", Translation(10, 0, 0));
        ReferMesh(parent, AddTriangleMesh(*scene, "p"));
        aiNode* child = AddNode(parent, "child", Translation(0, 3, 0));
        ReferMesh(child, AddTriangleMesh(*scene, "c"));
        Convert(*scene, extension);
        // vertices[0] of the child group's first triangle is its translated origin corner.
        const CVertex* childCorner = doc.FindGroupByName("c")->triangles.GetAt(0)->vertices[0];
        const float expectedX = std::string(extension) == "dae" ? 0.0f : 10.0f;
        AssimpImportExpectNear(childCorner->GetPosition(), CVector3(expectedX, 3, 0));
    }
}

TEST_F(AssimpImportTest, AMeshOfTwoNodesBecomesTwoGroups) {
    ScenePtr scene = NewScene();
    const unsigned mesh = AddTriangleMesh(*scene, "shared");
    ReferMesh(AddNode(scene->mRootNode, "left", Translation(-5, 0, 0)), mesh);
    ReferMesh(AddNode(scene->mRootNode, "right", Translation(5, 0, 0)), mesh);
    Convert(*scene);
    ASSERT_EQ(doc.workingState->groups.GetSize(), 2);
    // Each placement of the shared mesh gets three vertices of its own; the translations of -5 and
    // 5 keep them apart, so nothing is welded.
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 6);
    EXPECT_FLOAT_EQ(doc.GetGroup(0)->triangles.GetAt(0)->vertices[0]->x, -5.0f);
    EXPECT_FLOAT_EQ(doc.GetGroup(1)->triangles.GetAt(0)->vertices[0]->x, 5.0f);
}

TEST_F(AssimpImportTest, DuplicatesMergeInsideAMeshAndTouchingMeshesShareVertices) {
    ScenePtr scene = NewScene();
    // Vertex 3 repeats vertex 1 exactly (-0 counts as 0); the NaN vertex
    // equals nothing.
    ReferMesh(scene->mRootNode,
              AddMesh(*scene, "a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, -0.0f, 0}, {1, 1, 0}}, {0, 1, 2, 3, 4, 2}));
    // The second mesh touches the first at (1, 0, 0) and (1, 1, 0).
    ReferMesh(scene->mRootNode, AddMesh(*scene, "b", {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {0, 1, 2}));
    Convert(*scene);
    // Mesh a's five vertices drop the repeat of (1, 0, 0), leaving four, and mesh b adds only (2,
    // 0, 0), for five in all.
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 5);
    CTriangle* a1 = doc.FindGroupByName("a")->triangles.GetAt(1);
    CTriangle* b0 = doc.FindGroupByName("b")->triangles.GetAt(0);
    // Triangle 1 of a uses indices 3, 4, 2, which are (1, 0, 0), (1, 1, 0) and (0, 1, 0). Corners
    // 0 and 2 of b sit at the first two of those positions, so they must be the same vertex
    // objects.
    EXPECT_EQ(a1->vertices[0], b0->vertices[0]);
    EXPECT_EQ(a1->vertices[1], b0->vertices[2]);
    // Of coincident vertices the later one survives: mesh b's, which
    // follows the three other vertices of mesh a in the list.
    EXPECT_EQ(doc.GetVertexIndex(b0->vertices[0]), 2);
    // Index 1 now holds (0, 1, 0): the earlier (1, 0, 0) left the list and the later entries moved
    // up.
    EXPECT_EQ(doc.workingState->vertices.GetAt(1)->GetPosition(), CVector3(0, 1, 0));
    // The surviving (1, 0, 0) is used by both triangles of a and the one triangle of b.
    EXPECT_EQ(b0->vertices[0]->triangles.GetSize(), 3);
}

TEST_F(AssimpImportTest, TwoCornersAtOnePositionEndAtTheSurvivor) {
    ScenePtr scene = NewScene();
    // Two different mesh vertices at one position after the transform: a
    // NaN-free collapse, made by a matrix that flattens z.
    aiMatrix4x4 flatten;
    // c3 is the z-to-z entry; setting it to zero sends (0, 0, 1) to (0, 0, 0), the same spot as
    // the first vertex.
    flatten.c3 = 0;
    ReferMesh(AddNode(scene->mRootNode, "flat", flatten),
              AddMesh(*scene, "m", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2}));
    Convert(*scene);
    // Three corners collapse to two vertices. The triangle keeps three corners, and two of them
    // point at one vertex.
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 2);
    const CTriangle* t = doc.GetGroup(0)->triangles.GetAt(0);
    EXPECT_EQ(t->vertices[0], t->vertices[1]);
    // The survivor is the first vertex in the list.
    EXPECT_EQ(t->vertices[0], doc.workingState->vertices.GetAt(0));
}

TEST_F(AssimpImportTest, NormalsAndTextureCoordinates) {
    ScenePtr scene = NewScene();
    const unsigned plain = AddTriangleMesh(*scene, "plain");
    const unsigned mapped = AddTriangleMesh(*scene, "mapped", aiVector3D(5, 0, 0));
    aiMesh* mesh = scene->mMeshes[mapped];
    // The third texture component, 9, is dropped; only u and v reach the triangle.
    mesh->mTextureCoords[0] = new aiVector3D[3]{{0.25f, 0.5f, 9}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNormals = new aiVector3D[3]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    aiMatrix4x4 scaleZ;
    // Scaling z by 2 turns the normal (0, 0, 1) into (0, 0, 2).
    scaleZ.c3 = 2;
    ReferMesh(scene->mRootNode, plain);
    ReferMesh(AddNode(scene->mRootNode, "scaled", scaleZ), mapped);
    Convert(*scene);
    const CTriangle* p = doc.FindGroupByName("plain")->triangles.GetAt(0);
    const CTriangle* m = doc.FindGroupByName("mapped")->triangles.GetAt(0);
    // A mesh without texture coordinates or normals gets zero values at each corner.
    EXPECT_EQ(p->texCoords[0], CTexCoord(0, 0));
    EXPECT_EQ(p->cornerNormals[0], CVector3(0, 0, 0));
    EXPECT_EQ(m->texCoords[0], CTexCoord(0.25f, 0.5f));
    // The normal goes through the 3 x 3 part without renormalizing.
    EXPECT_EQ(m->cornerNormals[0], CVector3(0, 0, 2));
    // No diffuse texture: no material.
    EXPECT_EQ(doc.FindGroupByName("mapped")->material, nullptr);
    EXPECT_EQ(doc.materials.GetSize(), 1);
}

TEST_F(AssimpImportTest, MaterialsAreMadeOncePerSceneMaterial) {
    // The picture must exist on disk so that the material can load it.
    const std::string picture = kAssimpImportSamples + "3DS/test.png";
    ASSERT_TRUE(std::filesystem::exists(picture));
    ScenePtr scene = NewScene();
    const aiString path(picture);
    const aiString name("Painted");
    // Both properties go on scene material 0, which both meshes use.
    scene->mMaterials[0]->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
    scene->mMaterials[0]->AddProperty(&name, AI_MATKEY_NAME);
    ReferMesh(scene->mRootNode, AddTriangleMesh(*scene, "a"));
    ReferMesh(scene->mRootNode, AddTriangleMesh(*scene, "b", aiVector3D(3, 0, 0)));
    Convert(*scene);
    // Two meshes sharing one scene material add one document material, not two.
    ASSERT_EQ(doc.materials.GetSize(), 2);
    EXPECT_EQ(doc.materials.GetAt(1)->GetName(), "Painted");
    EXPECT_EQ(doc.GetGroup(0)->material, doc.materials.GetAt(1));
    EXPECT_EQ(doc.GetGroup(1)->material, doc.materials.GetAt(1));
}

TEST_F(AssimpImportTest, OpenModelIsSplitIntoElementsAndLosesItsSmoothingGroups) {
    CGroup* cube = doctest::AddCube(doc, "cube");
    CSmoothingGroup* old = doc.CreateSmoothingGroupEx("old", true);
    for (CTriangle* t : cube->triangles) old->AddTriangle(t);
    doc.SaveState("cube");
    ScenePtr scene = NewScene();
    ReferMesh(scene->mRootNode, AddTriangleMesh(*scene, "tri", aiVector3D(5, 5, 5)));
    std::ofstream(TempPath("x.fbx")) << "x";
    // ImportFromPath runs the import into the open document, with the callback converting the
    // in-memory scene in place of a file read; x.fbx is written so that the path exists.
    ASSERT_EQ(ImportFromPath(doc, {"f", "*.fbx", "fbx", "Error reading fbx file."}, TempPath("x.fbx"),
                             [&](CZelkDoc& d, const SImportSource&) { ImportAssimpScene(d, *scene, "fbx", tempDir); }),
              EImportResult::Imported);
    // Importing into an open model drops its old smoothing groups and builds new ones per element,
    // named after the group plus a suffix, as the cube. and tri.000 names show.
    EXPECT_EQ(doc.FindSmoothingGroupByName("old"), nullptr);
    for (CTriangle* t : cube->triangles) {
        ASSERT_NE(t->smoothingGroup, nullptr);
        EXPECT_EQ(t->smoothingGroup->name.rfind("cube.", 0), 0u);
    }
    EXPECT_NE(doc.FindSmoothingGroupByName("tri.000"), nullptr);
    // Every triangle is listed once, by the smoothing group it links to.
    int listed = 0;
    for (CSmoothingGroup* smoothingGroup : doc.workingState->smoothingGroups)
        for (CTriangle* t : smoothingGroup->triangles) {
            EXPECT_EQ(t->smoothingGroup, smoothingGroup);
            ++listed;
        }
    // The cube's twelve triangles plus the one imported triangle.
    EXPECT_EQ(listed, 13);
    // So deleting the cube leaves no smoothing group listing a dead triangle
    // (which normals would read).
    doc.RemoveGroup(cube);
    doc.CalculateNormals();
    // Undo and redo rebuild the states around the removal and must also find smoothing groups that
    // match their triangles.
    doc.OnEditUndo();
    doc.OnEditRedo();
}

TEST_F(AssimpImportTest, AnAnimatedModelKeepsItsVerticesInPlace) {
    // A cube with a second vertex at corner 0's position, bound to a bone,
    // with an animation that keeps a skin position per vertex.
    doctest::AddCube(doc, "cube");
    // twin is a separate vertex at vertex 0's position, so a weld could merge the two.
    CVertex* twin = new CVertex(doc.workingState->vertices.GetAt(0)->x, doc.workingState->vertices.GetAt(0)->y,
                                doc.workingState->vertices.GetAt(0)->z, false);
    doc.AddVertex(twin);
    auto* bone = new CBone();
    bone->parentIndex = -1;
    doc.AddBone(bone);
    for (CVertex* v : doc.workingState->vertices) v->boneIndex = 0;
    auto* animation = new CAnimation();
    // CreateFrames stores a skin position for every current vertex, twin included, so the import
    // may neither remove nor reorder any of them.
    animation->CreateFrames(4, doc.workingState->bones, doc.workingState->vertices);
    doc.AddAnimation(animation);
    doc.SaveState("rig");
    const std::vector<CVertex*> before(doc.workingState->vertices.begin(), doc.workingState->vertices.end());
    // The imported triangle touches the cube at its vertex 6.
    const CVector3 corner = doc.workingState->vertices.GetAt(6)->GetPosition();
    scenetest::ScenePtr scene = NewScene();
    ReferMesh(scene->mRootNode, AddMesh(*scene, "m", {{corner.x, corner.y, corner.z}, {5, 5, 5}, {5, 6, 5}}, {0, 1, 2}));
    Convert(*scene);
    const CState& state = *doc.workingState;
    ASSERT_GE(state.vertices.GetSize(), static_cast<int>(before.size()));
    const CAnimation& kept = *state.animations.GetAt(0);
    // Skin positions stay one per vertex that existed before the import.
    ASSERT_EQ(kept.SkinPositions.GetCount(), static_cast<int>(before.size()));
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        // The same pointers sit at the same indices, so the twin was not merged into vertex 0 and
        // no earlier vertex moved.
        EXPECT_EQ(state.vertices.GetAt(static_cast<int>(i)), before[i]);
        EXPECT_EQ(state.vertices.GetAt(static_cast<int>(i))->GetPosition(), kept.SkinPositions.GetAt(static_cast<int>(i)));
        EXPECT_EQ(state.vertices.GetAt(static_cast<int>(i))->boneIndex, 0);
    }
    // The imported vertex at the cube's vertex is welded into it.
    EXPECT_EQ(state.vertices.GetSize(), static_cast<int>(before.size()) + 2);
    const CTriangle* touching = doc.FindGroupByName("m")->triangles.GetAt(0);
    EXPECT_EQ(touching->vertices[0], before[6]);
}

TEST_F(AssimpImportTest, IncompleteSceneAddsNoGeometry) {
    ScenePtr scene = NewScene();
    // A scene flagged as incomplete still yields bones from its node tree and its animation, but
    // no geometry.
    scene->mFlags = AI_SCENE_FLAGS_INCOMPLETE;
    ReferMesh(scene->mRootNode, AddTriangleMesh(*scene, "m"));
    aiNode* skeleton = AddNode(scene->mRootNode, "skeleton", Translation(1, 2, 3));
    AddNode(skeleton, "tip", Translation(0, 1, 0));
    AddAnimation(*scene, "wave");
    Convert(*scene);
    EXPECT_TRUE(doc.workingState->groups.IsEmpty());
    EXPECT_TRUE(doc.workingState->vertices.IsEmpty());
    ASSERT_EQ(doc.workingState->bones.GetSize(), 2);
    // The root node makes no bone. tip's y of 3 is its parent's 2 plus its own 1, so the bones
    // hold positions accumulated down the tree.
    EXPECT_EQ(doc.workingState->bones.GetAt(0)->x, 1.0f);
    EXPECT_EQ(doc.workingState->bones.GetAt(1)->y, 3.0f);
    EXPECT_EQ(doc.workingState->animations.GetSize(), 1);
}

// --- scenes with bad indices -----------------------------------------------------------

TEST_F(AssimpImportTest, OutOfRangeIndicesAreReadErrors) {
    struct Case {
        const char* what;
        void (*spoil)(aiScene& scene);
    };
    // Each spoiler breaks one index or pointer of a valid one-triangle scene. Mesh 7, material 1,
    // face index 3 and a weight on vertex 3 all point past the end of their arrays.
    const Case cases[] = {
        {"node mesh", [](aiScene& s) { s.mRootNode->mMeshes[0] = 7; }},
        {"material", [](aiScene& s) { s.mMeshes[0]->mMaterialIndex = 1; }},
        {"face index", [](aiScene& s) { s.mMeshes[0]->mFaces[0].mIndices[2] = 3; }},
        {"weight vertex", [](aiScene& s) { AddMeshBone(s.mMeshes[0], "bone", {0, 3}); }},
        {"missing faces", [](aiScene& s) { delete[] s.mMeshes[0]->mFaces; s.mMeshes[0]->mFaces = nullptr; }},
        {"missing positions", [](aiScene& s) { delete[] s.mMeshes[0]->mVertices; s.mMeshes[0]->mVertices = nullptr; }},
        {"missing mesh", [](aiScene& s) { delete s.mMeshes[0]; s.mMeshes[0] = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(doc.OnNewDocument());
        ScenePtr scene = NewScene();
        ReferMesh(scene->mRootNode, AddTriangleMesh(*scene, "m"));
        // A node named bone exists for the weight case, whose mesh bone has that name.
        AddNode(scene->mRootNode, "bone");
        c.spoil(*scene);
        // Conversion must throw CExchangeError for each spoiled scene.
        EXPECT_THROW(Convert(*scene), CExchangeError);
    }
}

}  // namespace
