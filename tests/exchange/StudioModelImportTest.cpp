// Half-Life studio model import: the BMP writer, the sample models of
// assimp-testmodels with their companions, the decoder, strip and fan cases
// of small written models, and hostile files (truncations, bad counts and
// offsets, texture names that climb out of the folder).
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

#include <IL/il.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "../document/DocFixtures.h"
#include "MiniStudioModel.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/HalfLifeBindData.h"
#include "exchange/StudioModelReader.h"
#include "model/Bone.h"
#include "model/ImageUtil.h"
#include "model/Triangle.h"

namespace {

namespace fs = std::filesystem;
using namespace mini_studio;

// Sample models are copied from this folder into the scratch folder, so imports read the copies
// and write their textures beside them, never beside the originals.
const std::string kStudioModelImportSamples = "/usr/share/assimp/models/MDL/MDL (HL1)/";
// The fourth string is the message shown when an import fails; ExpectReadError compares the last
// host message with it.
const SExchangeFormat kStudioModelImportMdl = {"Half-Life Model files(*.mdl)", "*.mdl", "mdl", "Error reading MDL file."};

// HalfLifeBindData() outlives a single import: FailedImportKeepsThePreviousBindPose shows that a
// failed import leaves the previous bind pose in place. Resetting it before and after each test
// means the counts checked here come only from the test's own imports.
class StudioModelImportTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        // The reset runs after the base SetUp, so anything that SetUp does to the bind data is
        // cleared too.
        HalfLifeBindData().Reset();
    }
    void TearDown() override {
        // The reset runs before the base teardown, so no bind pose from this test reaches the next
        // one.
        HalfLifeBindData().Reset();
        DocTest::TearDown();
    }

    // Copies sample files into the scratch folder; returns the first's path.
    std::string CopySamples(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // A missing sample is recorded as a failure. The copy_file that follows then throws
            // std::filesystem::error, because it is called without an error_code, and this ends
            // the test.
            if (!fs::exists(kStudioModelImportSamples + name)) ADD_FAILURE() << "assimp-testmodels lacks " << name;
            fs::copy_file(kStudioModelImportSamples + name, TempPath(name), fs::copy_options::overwrite_existing);
        }
        // Only the first path is returned: the first name is the model to import, and the other
        // names are companions that must sit beside it.
        return TempPath(names.front());
    }

    // The import goes through the same path-based entry as the user command, with the MDL format
    // and ImportStudioModel as the reader. Failures therefore show up as host messages and as
    // EImportResult::Failed rather than as exceptions.
    EImportResult Import(const std::string& path) { return ImportFromPath(doc, kStudioModelImportMdl, path, ImportStudioModel); }

    // The name may contain a subfolder, which the caller must create first.
    // DecoderSpansNegativeRootZAndMotionFlags later reads TempPath("mini.mdl") back, so it relies
    // on the default name.
    EImportResult ImportBytes(const std::vector<uint8_t>& bytes, const std::string& name = "mini.mdl") {
        doctest::WriteFileBytes(TempPath(name), bytes);
        return Import(TempPath(name));
    }

    // The read error was shown and the model is the new document's.
    void ExpectReadError(EImportResult result) {
        // A failed import must still leave the new, empty document behind. That means no groups,
        // vertices, bones or animations, only material 0, and one history step.
        EXPECT_EQ(result, EImportResult::Failed);
        ASSERT_FALSE(host.host.messages.empty());
        EXPECT_EQ(host.host.messages.back().text, "Error reading MDL file.");
        EXPECT_EQ(doc.workingState->groups.GetSize(), 0);
        EXPECT_EQ(doc.workingState->vertices.GetSize(), 0);
        EXPECT_EQ(doc.workingState->bones.GetSize(), 0);
        EXPECT_EQ(doc.workingState->animations.GetSize(), 0);
        // Material 0 is the one that exists before any import; each imported texture adds one
        // more, from index 1 on.
        EXPECT_EQ(doc.materials.GetSize(), 1);
        // The single step belongs to the new document; a successful import adds a second step
        // named "Import".
        EXPECT_EQ(doc.history.GetSize(), 1);
    }

    std::vector<std::string> GroupNames() const {
        std::vector<std::string> names;
        // Names are returned in document order and duplicates are kept, so a test can tell two
        // groups of one name apart from one group.
        for (const CGroup* group : doc.workingState->groups) names.push_back(group->name);
        return names;
    }

    // The corners of every triangle of the first group as vertex-list indices.
    std::vector<std::array<int, 3>> Corners() const {
        std::vector<std::array<int, 3>> result;
        // Only the first group is read; each corner is reported as the vertex's index in the
        // document's vertex list, through GetVertexIndex.
        for (const CTriangle* t : doc.workingState->groups.GetAt(0)->triangles)
            result.push_back({doc.GetVertexIndex(t->vertices[0]), doc.GetVertexIndex(t->vertices[1]),
                              doc.GetVertexIndex(t->vertices[2])});
        return result;
    }
};

TEST(PalettedBmp, TwoByTwoGoldenAndPaddedWidthThree) {
    // mkdtemp replaces the six X's in place and creates a unique folder, so each run gets its own
    // files.
    char pattern[] = "/tmp/zelk-bmp-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // The palette holds 256 RGB entries of 3 bytes each; entry i starts at byte 3 × i.
    std::vector<uint8_t> palette(768, 0);
    // In the file, palette entries sit from offset 54 at 4 bytes each, in B, G, R, 0 order. Entry
    // 1 therefore lies at bytes 58 to 61 and reads 0, 0, 255, 0.
    palette[3] = 255;  // entry 1 = (255, 0, 0)
    const uint8_t pixels[4] = {0, 1, 1, 0};
    ASSERT_EQ(WritePalettedBmp(folder + "/a.bmp", pixels, 2, 2, palette.data()), 0);
    const std::vector<uint8_t> bmp = doctest::ReadFileBytes(folder + "/a.bmp");
    // The size works out as 14 + 40 header bytes, plus 256 × 4 palette bytes (1078 in all), plus
    // two rows each padded to 4 bytes: 1078 + 8 = 1086.
    ASSERT_EQ(bmp.size(), 1086u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Header fields are little-endian; the low two bytes are enough here because the value is
    // below 65536.
    EXPECT_EQ(bmp[2] | bmp[3] << 8, 1086);
    EXPECT_EQ(bmp[10] | bmp[11] << 8, 1078);
    // The width lies at offset 18 and the bit count at offset 28 of the standard BMP info header.
    EXPECT_EQ(bmp[18], 2);
    EXPECT_EQ(bmp[28], 8);
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 58, bmp.begin() + 62), (std::vector<uint8_t>{0, 0, 255, 0}));
    // Bottom row first (image row 1 = {1, 0}), each padded to 4 bytes.
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 1078, bmp.end()), (std::vector<uint8_t>{1, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(IsPaletted8BitBmp(folder + "/a.bmp"));

    const uint8_t wide[6] = {1, 2, 3, 4, 5, 6};
    // A row of three pixels is padded to four bytes, so two rows take 8 bytes. Bottom-up order
    // puts {4, 5, 6} first.
    ASSERT_EQ(WritePalettedBmp(folder + "/b.bmp", wide, 3, 2, palette.data()), 0);
    const std::vector<uint8_t> three = doctest::ReadFileBytes(folder + "/b.bmp");
    ASSERT_EQ(three.size(), 1078u + 8u);
    EXPECT_EQ(std::vector<uint8_t>(three.begin() + 1078, three.end()), (std::vector<uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));

    // DevIL reads the file back as a check that is independent of IsPaletted8BitBmp.
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    EXPECT_TRUE(ilLoadImage((folder + "/a.bmp").c_str()));
    EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 2);
    ilDeleteImages(1, &image);

    // The two failures give different codes: -1000 for missing pixel data and -1 for a file that
    // cannot be opened.
    EXPECT_EQ(WritePalettedBmp(folder + "/c.bmp", nullptr, 2, 2, palette.data()), -1000);
    EXPECT_EQ(WritePalettedBmp(folder + "/missing/c.bmp", pixels, 2, 2, palette.data()), -1);

    // A model's texture named like a FIFO or a folder beside it: refused
    // without waiting for a reader, and left as it was.
    const std::string fifo = folder + "/fifo.bmp";
    // A FIFO at the target name would block an ordinary open until a reader appears. The write is
    // run through FinishesWithoutAWriter so the test itself cannot hang on it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int written = 0;
    EXPECT_TRUE(doctest::FinishesWithoutAWriter(fifo, [&] { written = WritePalettedBmp(fifo, pixels, 2, 2, palette.data()); }));
    EXPECT_EQ(written, -1);
    EXPECT_TRUE(fs::is_fifo(fifo));
    // A folder at the target name is refused and stays a folder.
    fs::create_directory(folder + "/d.bmp");
    EXPECT_EQ(WritePalettedBmp(folder + "/d.bmp", pixels, 2, 2, palette.data()), -1);
    EXPECT_TRUE(fs::is_directory(folder + "/d.bmp"));
    // A file, a link to a file and a link to nothing at the name are left
    // as they were: the writer only makes new files.
    std::ofstream(folder + "/e.bmp") << std::string(5000, 'x');
    EXPECT_EQ(WritePalettedBmp(folder + "/e.bmp", pixels, 2, 2, palette.data()), -1);
    EXPECT_EQ(fs::file_size(folder + "/e.bmp"), 5000u);
    // A link to the existing file is refused too, and the file it points to keeps its size.
    fs::create_symlink(folder + "/e.bmp", folder + "/f.bmp");
    EXPECT_EQ(WritePalettedBmp(folder + "/f.bmp", pixels, 2, 2, palette.data()), -1);
    EXPECT_EQ(fs::file_size(folder + "/e.bmp"), 5000u);
    // A link to a missing target is not followed: the target is never created and the link stays a
    // link.
    fs::create_symlink(folder + "/nothing.bmp", folder + "/g.bmp");
    EXPECT_EQ(WritePalettedBmp(folder + "/g.bmp", pixels, 2, 2, palette.data()), -1);
    EXPECT_FALSE(fs::exists(folder + "/nothing.bmp"));
    EXPECT_TRUE(fs::is_symlink(folder + "/g.bmp"));
    fs::remove_all(folder);
}

TEST_F(StudioModelImportTest, ManWithCompanionsGivesSkeletonGroupsMaterialsAndAnimations) {
    // man.mdl is imported; manT.mdl and man01.mdl must sit beside it, as
    // MissingCompanionIsAReadErrorWithNothingChanged shows.
    const std::string path = CopySamples({"man.mdl", "manT.mdl", "man01.mdl"});
    ASSERT_EQ(Import(path), EImportResult::Imported);
    EXPECT_TRUE(host.host.messages.empty());

    const CState& state = *doc.workingState;
    ASSERT_EQ(state.bones.GetSize(), 8);
    // Bone 0 is the only root; bones 2 to 4 hang from bone 1, and bones 5 to 7 from bone 4.
    const int parents[8] = {-1, 0, 1, 1, 1, 4, 4, 4};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(state.bones.GetAt(i)->parentIndex, parents[i]) << i;
    // Pelvis lies 4.05 from the root (turned by the root's rotation).
    const CBone* root = state.bones.GetAt(0);
    const CBone* pelvis = state.bones.GetAt(1);
    // The offset is compared as a length, so the check holds whatever direction the root's
    // rotation turns it; the tolerance is 1e-4.
    EXPECT_NEAR(std::hypot(pelvis->x - root->x, pelvis->y - root->y, pelvis->z - root->z), 4.052456f, 1e-4f);

    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"reference_headless", "reference_headless", "reference_head1"}));
    const std::vector<std::string> textures = {"Material2.bmp", "Material3.bmp", "Material1.bmp",
                                               "UpperBody_Yellow.bmp", "LowerBody_Purple.bmp"};
    // Six materials: material 0 plus one per texture, in the order listed. Each texture is written
    // as a paletted 8-bit BMP beside the model copy and loaded from there.
    ASSERT_EQ(doc.materials.GetSize(), 6);
    for (int i = 0; i < 5; ++i) {
        const CMaterial* material = doc.materials.GetAt(i + 1);
        EXPECT_EQ(material->GetName(), textures[static_cast<size_t>(i)]);
        EXPECT_EQ(material->GetTexturePath(), TempPath(textures[static_cast<size_t>(i)]));
        EXPECT_TRUE(material->IsLoaded()) << textures[static_cast<size_t>(i)];
        EXPECT_TRUE(IsPaletted8BitBmp(TempPath(textures[static_cast<size_t>(i)])));
    }
    // Every group has at least one triangle and a texture material, never material 0.
    for (const CGroup* group : state.groups) {
        EXPECT_GT(group->triangles.GetSize(), 0);
        EXPECT_NE(group->material, doc.materials.GetAt(0)) << group->name;
    }

    ASSERT_EQ(state.animations.GetSize(), 3);
    const std::pair<const char*, int> sequences[3] = {{"reference", 2}, {"walk", 26}, {"arms_up", 2}};
    // Each animation holds one skin position per document vertex, and each frame holds one key per
    // bone. Frame 1's keys are checked to follow the bone list in order.
    for (int i = 0; i < 3; ++i) {
        const CAnimation* animation = state.animations.GetAt(i);
        EXPECT_EQ(animation->Name, sequences[i].first);
        ASSERT_EQ(animation->Frames.GetCount(), sequences[i].second);
        EXPECT_EQ(animation->Frames.GetAt(0).Keys.GetCount(), 8);
        EXPECT_EQ(animation->SkinPositions.GetCount(), state.vertices.GetSize());
        for (int k = 0; k < 8; ++k) EXPECT_EQ(animation->Frames.GetAt(1).Keys.GetAt(k).Bone, state.bones.GetAt(k));
    }
    // The bind pose and the bone matrices hold one entry per studio bone, 8 for this model.
    EXPECT_EQ(HalfLifeBindData().studioBindPose.GetCount(), 8);
    EXPECT_EQ(HalfLifeBindData().studioBoneMatrices.GetCount(), 8);
    ASSERT_EQ(doc.history.GetSize(), 2);
    EXPECT_EQ(doc.history.GetAt(1)->name, "Import");
}

TEST_F(StudioModelImportTest, ChromeSphereHasOneBoneAnIdleOf221FramesAndA64Texture) {
    ASSERT_EQ(Import(CopySamples({"chrome_sphere.mdl"})), EImportResult::Imported);
    EXPECT_EQ(doc.workingState->bones.GetSize(), 1);
    ASSERT_EQ(GroupNames(), std::vector<std::string>{"sphere"});
    const CMaterial* material = doc.workingState->groups.GetAt(0)->material;
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetImageWidth(), 64);
    EXPECT_EQ(material->GetImageHeight(), 64);
    ASSERT_EQ(doc.workingState->animations.GetSize(), 1);
    const CAnimation* idle = doc.workingState->animations.GetAt(0);
    EXPECT_EQ(idle->Name, "idle");
    ASSERT_EQ(idle->Frames.GetCount(), 221);
    // Frame i is timed at i / 221, so the last frame, 220, sits at about 0.9955 and no frame
    // reaches 1.
    for (int i : {0, 1, 100, 220}) EXPECT_FLOAT_EQ(idle->Frames.GetAt(i).Time, static_cast<float>(i) / 221.0f);
}

TEST_F(StudioModelImportTest, MissingCompanionIsAReadErrorWithNothingChanged) {
    // The first import lacks manT.mdl. The man01.mdl it copied is then removed, so the second
    // import lacks man01.mdl and has only manT.mdl.
    ExpectReadError(Import(CopySamples({"man.mdl", "man01.mdl"})));
    fs::remove(TempPath("man01.mdl"));
    ExpectReadError(Import(CopySamples({"man.mdl", "manT.mdl"})));
    // Both failures leave the bind pose empty, since SetUp reset it and nothing imported since.
    EXPECT_EQ(HalfLifeBindData().studioBindPose.GetCount(), 0);
}

TEST_F(StudioModelImportTest, FailedImportKeepsThePreviousBindPose) {
    ASSERT_EQ(Import(CopySamples({"chrome_sphere.mdl"})), EImportResult::Imported);
    ASSERT_EQ(HalfLifeBindData().studioBindPose.GetCount(), 1);
    // The failed import of a model with 8 bones neither clears the one-bone bind pose nor partly
    // fills it.
    Import(CopySamples({"man.mdl", "manT.mdl"}));
    EXPECT_EQ(HalfLifeBindData().studioBindPose.GetCount(), 1);
    EXPECT_EQ(HalfLifeBindData().studioBoneMatrices.GetCount(), 1);
}

// --- small written models ----------------------------------------------------

TEST_F(StudioModelImportTest, StripsFansAndTextureCoordinates) {
    SStudio studio = Quad();
    SModel& model = studio.bodyParts[0];
    // The added vertex gets index 4, the e of the fan below.
    model.vertices.push_back(CVector3(0, 2, 2));
    model.meshes[0].commands.clear();
    // With a 64-pixel texture, s = 32 gives u = 32 / 64 = 0.5. The expected v of 0.75 for t = 16
    // equals 1 − 16 / 64.
    studio.textures[0].width = studio.textures[0].height = 64;
    // Strip (a, b, c, d) = vertices (0, 1, 2, 3), then a fan of (0, 1, 3, 4).
    AddCommand(model.meshes[0], false, {{0, 0, 32, 16}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
    AddCommand(model.meshes[0], true, {{0, 0, 32, 16}, {1, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}});
    ASSERT_EQ(ImportBytes(Write(studio)), EImportResult::Imported);
    // Mesh vertices are numbered in order of first use: a 0, b 1, c 2, d 3, e 4.
    EXPECT_EQ(Corners(), (std::vector<std::array<int, 3>>{{2, 1, 0}, {3, 1, 2}, {3, 1, 0}, {4, 3, 0}}));
    const CTriangle* first = doc.workingState->groups.GetAt(0)->triangles.GetAt(0);
    EXPECT_FLOAT_EQ(first->texCoords[2].u, 0.5f);
    EXPECT_FLOAT_EQ(first->texCoords[2].v, 0.75f);
    // Studio (X, Y, Z) is model (Y, Z, X).
    EXPECT_EQ(doc.workingState->vertices.GetAt(4)->GetPosition(), CVector3(2, 2, 0));
}

TEST_F(StudioModelImportTest, DecoderSpansNegativeRootZAndMotionFlags) {
    SStudio studio = Quad();
    // Bone 1 is a child of bone 0, so the test can compare a root with a non-root in the same
    // sequence.
    studio.bones.push_back(Child(0));
    studio.bones[0].positionScale = CVector3(1, 1, 0.5f);
    // With no body parts the import holds only bones and the animation, and the decoder checks are
    // not tied to any mesh.
    studio.bodyParts.clear();
    SSequence& idle = studio.sequences[0];
    idle.frames = 10;
    // The streams are indexed by bone and then by channel; channels 0 and 2 are the x and z
    // positions.
    idle.streams.assign(2, {});
    // Position x of bone 0: V = 1, N = 10 holding 5, then a span with 9.
    idle.streams[0][0] = {Span(1, 10), 5, Span(1, 1), 9};
    idle.streams[0][2] = {Span(1, 10), -6};  // z = -6 * 0.5 = -3
    idle.streams[1][2] = {Span(1, 10), -3};
    ASSERT_EQ(ImportBytes(Write(studio)), EImportResult::Imported);

    // The reader itself, on the same file, for fractional frames.
    CZelkDoc other;
    // A separate document is used, so the reader's loading does not touch the fixture's imported
    // document.
    other.OnNewDocument();
    CStudioModelReader reader(other);
    reader.LoadStudioFiles(TempPath("mini.mdl"), doctest::ReadFileBytes(TempPath("mini.mdl")));
    const SStudioAnimation records = reader.FindAnimationData(0);
    EXPECT_FLOAT_EQ(reader.DecodeBonePosition(0, records, 0, 0.0f).x, 5.0f);
    EXPECT_FLOAT_EQ(reader.DecodeBonePosition(0, records, 8, 0.0f).x, 5.0f);
    // Frame 9 is the last of the first span's ten frames. Halfway to the next value, 9, x is 5 +
    // (9 − 5) × 0.5 = 7.
    EXPECT_FLOAT_EQ(reader.DecodeBonePosition(0, records, 9, 0.5f).x, 7.0f);
    EXPECT_FLOAT_EQ(reader.DecodeBonePosition(0, records, 3, 0.0f).z, 3.0f);   // root: |-3|
    EXPECT_FLOAT_EQ(reader.DecodeBonePosition(1, records, 3, 0.0f).z, -3.0f);  // child keeps it

    std::vector<CVector3> positions;
    std::vector<CQuaternion> rotations;
    // ComputeFramePose fills one position and one rotation per bone for sequence 0. At frame 2.0,
    // bone 0 takes the value held by the first span.
    reader.ComputeFramePose(positions, rotations, 0, records, 2.0f);
    EXPECT_FLOAT_EQ(positions[0].x, 5.0f);

    // Motion flags 1 and 4 zero the motion bone's x and z at every frame.
    studio.sequences[0].motionFlags = 1 | 4;
    doctest::WriteFileBytes(TempPath("motion.mdl"), Write(studio));
    CStudioModelReader motion(other);
    motion.LoadStudioFiles(TempPath("motion.mdl"), doctest::ReadFileBytes(TempPath("motion.mdl")));
    for (float frame : {0.0f, 4.0f, 8.5f}) {
        // Frame 8.5 checks that the zeroing also holds between frames. Bone 1's z, which is not
        // the motion bone, keeps −3.
        motion.ComputeFramePose(positions, rotations, 0, motion.FindAnimationData(0), frame);
        EXPECT_EQ(positions[0].x, 0.0f);
        EXPECT_EQ(positions[0].z, 0.0f);
        EXPECT_EQ(positions[1].z, -3.0f);
    }
}

TEST_F(StudioModelImportTest, LongStreamsAreWalkedOnceFrameByFrame) {
    // Six channels of one span per frame: reading the frames in order must
    // not walk each stream from its start again for every frame.
    constexpr int kFrames = 600;
    SStudio studio = Quad();
    SSequence& run = studio.sequences[0];
    run.frames = kFrames;
    run.streams.assign(1, {});
    for (int c = 0; c < 6; ++c)
        for (int f = 0; f < kFrames; ++f) {
            run.streams[0][static_cast<size_t>(c)].push_back(Span(1, 1));
            // Channels 0 to 2 hold the frame number and channels 3 to 5 hold zero, so every
            // frame's position is (f, f, f) with no rotation.
            run.streams[0][static_cast<size_t>(c)].push_back(static_cast<int16_t>(c < 3 ? f : 0));
        }
    const std::vector<uint8_t> bytes = Write(studio);
    doctest::WriteFileBytes(TempPath("long.mdl"), bytes);
    CStudioModelReader reader(doc);
    reader.LoadStudioFiles(TempPath("long.mdl"), bytes);  // checks every frame of every channel
    EXPECT_LE(reader.SpanHeadersRead(), 2 * 6 * kFrames);

    const SStudioAnimation records = reader.FindAnimationData(0);
    // The frames are asked for out of order, including going backwards from 450 to 10, so a reader
    // that remembers its place in a stream must still decode every frame right.
    for (int frame : {450, 10, 599, 0, 300}) {
        SCOPED_TRACE(frame);
        const CVector3 p = reader.DecodeBonePosition(0, records, frame, 0.0f);
        EXPECT_EQ(p, CVector3(static_cast<float>(frame), static_cast<float>(frame), static_cast<float>(frame)));
    }
    EXPECT_FLOAT_EQ(reader.DecodeBonePosition(0, records, 7, 0.5f).x, 7.0f);

    ASSERT_EQ(ImportBytes(bytes), EImportResult::Imported);
    ASSERT_EQ(doc.workingState->animations.GetAt(0)->Frames.GetCount(), kFrames);
    // All three position channels hold the same value, so the check holds whatever the order of
    // the studio-to-model axis swap.
    EXPECT_EQ(doc.workingState->animations.GetAt(0)->Frames.GetAt(432).Offset, CVector3(432, 432, 432));
}

TEST_F(StudioModelImportTest, EqualAnglesGiveTheirQuaternionWithoutInterpolation) {
    SStudio studio = Quad();
    studio.bones[0].rotation = CVector3(0.1f, 0.2f, 0.0f);
    // Both values of the span are 100, so the angle at frame 0 with fraction 0.5 is 0.1 + 100 ×
    // 0.001 = 0.2 at either end.
    studio.sequences[0].streams[0][3] = {Span(2, 2), 100, 100};
    studio.bones[0].rotationScale = CVector3(0.001f, 1, 1);
    doctest::WriteFileBytes(TempPath("r.mdl"), Write(studio));
    CStudioModelReader reader(doc);
    reader.LoadStudioFiles(TempPath("r.mdl"), doctest::ReadFileBytes(TempPath("r.mdl")));
    CQuaternion expected;
    EulerToQuaternion(CVector3(0.1f + 100 * 0.001f, 0.2f, 0.0f), expected);
    // The comparison is exact, not near: the quaternion must equal the one made straight from the
    // angles, with no blending that could change its last bits.
    EXPECT_EQ(reader.DecodeBoneRotation(0, reader.FindAnimationData(0), 0, 0.5f), expected);
}

TEST_F(StudioModelImportTest, BonesAreAddedOnlyUpToTheStudioCount) {
    SStudio studio = Quad();
    studio.bones.resize(20);
    // Each bone hangs from the one before it, so every parent comes before its child, in a chain
    // of 20.
    for (int i = 1; i < 20; ++i) studio.bones[static_cast<size_t>(i)].parent = i - 1;
    const std::vector<uint8_t> bytes = Write(studio);
    for (int present : {0, 5, 20}) {
        SCOPED_TRACE(present);
        doc.OnNewDocument();
        // With 0, 5 or 20 bones already in the document, the import always ends with exactly the
        // model's 20.
        for (int i = 0; i < present; ++i) {
            auto* bone = new CBone;
            bone->parentIndex = -1;
            doc.AddBone(bone);
        }
        ASSERT_EQ(ImportBytes(bytes), EImportResult::Imported);
        EXPECT_EQ(doc.workingState->bones.GetSize(), 20);
    }
}

TEST_F(StudioModelImportTest, ExtraDocumentBonesGetRestKeysAndPlainSkinPositions) {
    for (int i = 0; i < 3; ++i) {
        auto* bone = new CBone;
        bone->x = static_cast<float>(i);
        bone->parentIndex = -1;
        doc.AddBone(bone);
    }
    // The loose vertex is added before the import, so it is vertex 0, and it is bound to document
    // bone 2.
    CVertex* loose = doctest::AddVertexAt(doc, 7, 8, 9);
    loose->boneIndex = 2;
    ASSERT_EQ(ImportBytes(Write(Quad())), EImportResult::Imported);
    const CAnimation* idle = doc.workingState->animations.GetAt(0);
    ASSERT_EQ(idle->Frames.GetCount(), 2);
    for (int f = 0; f < 2; ++f) {
        const auto& keys = idle->Frames.GetAt(f).Keys;
        // The studio bone's key animates document bone 0; the model's bone
        // was added as bone 3 (the counts differed); 1 to 3 rest.
        ASSERT_EQ(keys.GetCount(), 4);
        // Bone 2 is not animated by the model, so its key keeps the bone's own position (2, 0, 0)
        // and the identity rotation in every frame.
        EXPECT_EQ(keys.GetAt(2).Bone, doc.workingState->bones.GetAt(2));
        EXPECT_EQ(keys.GetAt(2).Position, CVector3(2, 0, 0));
        EXPECT_EQ(keys.GetAt(2).Rotation, CQuaternion());
    }
    // The loose vertex's skin position is its plain position, not moved by any bone.
    EXPECT_EQ(idle->SkinPositions.GetAt(0), CVector3(7, 8, 9));
}

TEST_F(StudioModelImportTest, RootRotationZIsTurnedByAQuarterOnlyWhenNotZero) {
    for (float z : {0.3f, 0.0f}) {
        SStudio studio = Quad();
        studio.bones[0].rotation = CVector3(0, 0, z);
        ASSERT_EQ(ImportBytes(Write(studio)), EImportResult::Imported);
        CQuaternion q;
        // A nonzero z gets π/2 added before conversion, so 0.3 becomes about 1.8708; a zero z
        // stays zero and gives the identity.
        EulerToQuaternion(CVector3(0, 0, z == 0.0f ? 0.0f : static_cast<float>(z + 1.5707963267948966)), q);
        const SBindPoseEntry& entry = HalfLifeBindData().studioBindPose.GetAt(0);
        // The stored quaternion has its axes reordered and negated as (−y, −z, −x, w) from the
        // converted one.
        EXPECT_EQ(entry.Rotation, CQuaternion(-q.y, -q.z, -q.x, q.w)) << z;
    }
}

TEST_F(StudioModelImportTest, TextureNamesKeepOnlyTheirLastPart) {
    SStudio studio = Quad();
    studio.textures[0].name = "../x.bmp";
    // Both slash and backslash count as separators. "/tmp/abs.bmp" becomes abs.bmp and
    // "a\..\win.bmp" becomes win.bmp, while ".." and "" leave no file name at all.
    for (const char* name : {"/tmp/abs.bmp", "..", "", "a\\..\\win.bmp"}) {
        STexture extra = studio.textures[0];
        extra.name = name;
        studio.textures.push_back(extra);
    }
    fs::create_directories(TempPath("models"));
    ASSERT_EQ(ImportBytes(Write(studio), "models/m.mdl"), EImportResult::Imported);
    EXPECT_TRUE(fs::exists(TempPath("models/x.bmp")));
    EXPECT_TRUE(fs::exists(TempPath("models/abs.bmp")));
    EXPECT_TRUE(fs::exists(TempPath("models/win.bmp")));
    // "../x.bmp" is written as models/x.bmp and never in the folder above.
    EXPECT_FALSE(fs::exists(TempPath("x.bmp")));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(TempPath("models"))) files += entry.path().extension() == ".bmp";
    EXPECT_EQ(files, 3);
    // Every record still gets a material (0, then records 1 to 5), but materials 3 and 4, for ".."
    // and "", have no file to load.
    ASSERT_EQ(doc.materials.GetSize(), 6);
    EXPECT_TRUE(doc.materials.GetAt(1)->IsLoaded());
    EXPECT_FALSE(doc.materials.GetAt(3)->IsLoaded());
    EXPECT_FALSE(doc.materials.GetAt(4)->IsLoaded());
}

// A texture named like the model, like a file already beside it, or like a
// link (to a file outside the folder, or to nothing) is not written, and
// nothing there changes; the model's other textures are written and the
// import succeeds.
TEST_F(StudioModelImportTest, TexturesNeverReplaceFilesNorWriteThroughLinks) {
    SStudio studio = Quad();
    const std::vector<std::string> names = {"m.mdl", "old.bmp", "link.bmp", "dangling.bmp", "new.bmp"};
    // The first texture is named like the model file itself; the rest cover an existing file, a
    // link to a file outside, a dangling link and a free name.
    studio.textures[0].name = names[0];
    for (size_t i = 1; i < names.size(); ++i) {
        STexture extra = studio.textures[0];
        extra.name = names[i];
        studio.textures.push_back(extra);
    }
    fs::create_directories(TempPath("models"));
    fs::create_directories(TempPath("elsewhere"));
    const std::string outside = TempPath("elsewhere/precious.txt");
    std::ofstream(outside) << "keep me";
    std::ofstream(TempPath("models/old.bmp")) << "old";
    fs::create_symlink(outside, TempPath("models/link.bmp"));
    fs::create_symlink(TempPath("elsewhere/made.bmp"), TempPath("models/dangling.bmp"));
    const std::vector<uint8_t> model = Write(studio);

    ASSERT_EQ(ImportBytes(model, "models/m.mdl"), EImportResult::Imported);
    // The model file is byte-for-byte the same, so the texture named m.mdl did not replace it.
    EXPECT_EQ(doctest::ReadFileBytes(TempPath("models/m.mdl")), model);
    EXPECT_EQ(doctest::ReadFileBytes(TempPath("models/old.bmp")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(doctest::ReadFileBytes(outside), (std::vector<uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_TRUE(fs::is_symlink(TempPath("models/link.bmp")));
    EXPECT_TRUE(fs::is_symlink(TempPath("models/dangling.bmp")));
    EXPECT_FALSE(fs::exists(TempPath("elsewhere/made.bmp")));
    EXPECT_TRUE(IsPaletted8BitBmp(TempPath("models/new.bmp")));
    // Each texture record still gets its own material and name, even when its file was not
    // written.
    ASSERT_EQ(doc.materials.GetSize(), 1 + static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(doc.materials.GetAt(static_cast<int>(i) + 1)->GetName(), names[i]);
    // Only material 5, new.bmp, is loaded, since it is the only file the import wrote.
    EXPECT_TRUE(doc.materials.GetAt(5)->IsLoaded());
}

// Whether the material's loaded picture has a pixel of the colour.
bool ShowsColour(const CMaterial& material, uint8_t r, uint8_t g, uint8_t b) {
    const std::vector<uint8_t>& pixels = material.GetTexturePixels();
    const size_t step = static_cast<size_t>(material.GetBytesPerPixel());
    // The loop walks one pixel at a time and compares the first three bytes. An image with fewer
    // than three bytes per pixel is never searched, so it never matches.
    for (size_t i = 0; step >= 3 && i + 2 < pixels.size(); i += step)
        if (pixels[i] == r && pixels[i + 1] == g && pixels[i + 2] == b) return true;
    return false;
}

// The quad's texture with palette entry 1 (its two lit pixels) in a colour.
SStudio QuadIn(uint8_t r, uint8_t g, uint8_t b, const std::string& texture = "quad.bmp") {
    SStudio studio = Quad();
    studio.textures[0].name = texture;
    // Palette entry 1 starts at byte 3, so bytes 3 to 5 are its red, green and blue.
    studio.textures[0].palette[3] = r;
    studio.textures[0].palette[4] = g;
    studio.textures[0].palette[5] = b;
    return studio;
}

// A model imported again after its texture changed shows the new picture:
// the file of the old one stays as it is, the new one gets a free name
// beside it (passing over a link), and an import of the same picture again
// uses the file already there.
TEST_F(StudioModelImportTest, AnUpdatedModelShowsItsNewTexturesAndNoFileIsOverwritten) {
    fs::create_directories(TempPath("models"));
    fs::create_directories(TempPath("elsewhere"));
    const std::string outside = TempPath("elsewhere/precious.bmp");
    std::ofstream(outside) << "keep me";
    // A link sits at quad_2.bmp, so the search for a free name must pass over it and not write
    // through it.
    fs::create_symlink(outside, TempPath("models/quad_2.bmp"));
    const struct {
        const char* what;
        uint8_t r, g, b;
        const char* file;  // the picture the material shows
    } steps[] = {
        {"first import", 255, 0, 0, "quad.bmp"},
        {"the same model again", 255, 0, 0, "quad.bmp"},
        {"updated to blue", 0, 0, 255, "quad_1.bmp"},
        {"updated to green, past the link", 0, 255, 0, "quad_3.bmp"},
        {"blue again", 0, 0, 255, "quad_1.bmp"},
    };
    // After each step the picture file's bytes are stored here; every later step checks that no
    // stored file has changed.
    std::map<std::string, std::vector<uint8_t>> written;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // A new document at each step resets the materials, so the import's texture is always
        // material 1.
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_EQ(ImportBytes(Write(QuadIn(step.r, step.g, step.b)), "models/m.mdl"), EImportResult::Imported);
        ASSERT_EQ(doc.materials.GetSize(), 2);
        const CMaterial& material = *doc.materials.GetAt(1);
        EXPECT_EQ(material.GetName(), "quad.bmp");
        EXPECT_EQ(material.GetTexturePath(), TempPath(std::string("models/") + step.file));
        EXPECT_TRUE(ShowsColour(material, step.r, step.g, step.b));
        // Files written before hold what they held.
        for (const auto& [file, bytes] : written) EXPECT_EQ(doctest::ReadFileBytes(TempPath("models/" + file)), bytes) << file;
        written[step.file] = doctest::ReadFileBytes(TempPath(std::string("models/") + step.file));
    }
    EXPECT_EQ(doctest::ReadFileBytes(outside), (std::vector<uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_TRUE(fs::is_symlink(TempPath("models/quad_2.bmp")));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(TempPath("models"))) files += entry.path().extension() == ".bmp";
    // The directory iterator counts the link as a .bmp entry as well: quad, quad_1, quad_3 and the
    // link make 4.
    EXPECT_EQ(files, 4);  // quad, quad_1, the link, quad_3
}

// Two textures of one name in one model each show their own picture.
TEST_F(StudioModelImportTest, TwoTexturesOfOneNameEachShowTheirOwnPicture) {
    SStudio studio = QuadIn(255, 0, 0, "skin.bmp");
    // The second record has the first one's name but a blue palette, so it cannot reuse skin.bmp
    // and is written as skin_1.bmp.
    studio.textures.push_back(QuadIn(0, 0, 255, "skin.bmp").textures[0]);
    ASSERT_EQ(ImportBytes(Write(studio)), EImportResult::Imported);
    ASSERT_EQ(doc.materials.GetSize(), 3);
    EXPECT_EQ(doc.materials.GetAt(1)->GetTexturePath(), TempPath("skin.bmp"));
    EXPECT_EQ(doc.materials.GetAt(2)->GetTexturePath(), TempPath("skin_1.bmp"));
    EXPECT_TRUE(ShowsColour(*doc.materials.GetAt(1), 255, 0, 0));
    EXPECT_TRUE(ShowsColour(*doc.materials.GetAt(2), 0, 0, 255));
    EXPECT_FALSE(ShowsColour(*doc.materials.GetAt(2), 255, 0, 0));
}

// Texture records naming one pixel block share one file and one material
// (one picture loaded), whatever their number and names.
TEST_F(StudioModelImportTest, TextureRecordsOnOnePixelBlockShareOneFileAndOnePicture) {
    SStudio studio = Quad();
    studio.textures[0].width = studio.textures[0].height = 64;
    // Every pixel uses palette entry 1, so all 80 records hold the same picture.
    studio.textures[0].pixels.assign(64 * 64, 1);
    for (int t = 1; t < 80; ++t) {
        STexture extra = studio.textures[0];
        extra.name = "copy" + std::to_string(t) + ".bmp";
        studio.textures.push_back(extra);
    }
    std::vector<uint8_t> bytes = Write(studio);
    // Every record points at the first record's pixels.
    auto intAt = [&](size_t at) { int32_t v; std::memcpy(&v, &bytes[at], 4); return v; };
    // The int at offset 184 is read as the texture table's offset. Records lie 80 bytes apart, and
    // each record's pixel offset is at byte 76.
    const size_t table = static_cast<size_t>(intAt(184));
    const int32_t pixels = intAt(table + 76);
    // Records 1 to 79 are pointed at record 0's pixels, so all 80 name one pixel block under 80
    // names.
    for (size_t t = 1; t < 80; ++t) std::memcpy(&bytes[table + 80 * t + 76], &pixels, 4);

    ASSERT_EQ(ImportBytes(bytes), EImportResult::Imported);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(tempDir)) files += entry.path().extension() == ".bmp";
    // Only quad.bmp, the first record's name, is written; none of the copyN names become files.
    EXPECT_EQ(files, 1);
    ASSERT_EQ(doc.materials.GetSize(), 2);
    EXPECT_EQ(doc.materials.GetAt(1)->GetTexturePath(), TempPath("quad.bmp"));
    EXPECT_TRUE(doc.materials.GetAt(1)->IsLoaded());
    // Group 0 uses the single shared material.
    EXPECT_EQ(doc.GetGroup(0)->material, doc.materials.GetAt(1));
}

// --- hostile files -------------------------------------------------------------

TEST_F(StudioModelImportTest, BadIndicesAndCountsAreReadErrors) {
    // Each case spoils one value of a fresh Quad, which would otherwise import without error.
    struct SCase {
        const char* what;
        void (*spoil)(SStudio&);
    };
    const SCase cases[] = {
        {"vertex index", [](SStudio& s) { s.bodyParts[0].meshes[0].commands[1] = 4; }},
        {"negative vertex index", [](SStudio& s) { s.bodyParts[0].meshes[0].commands[1] = -1; }},
        {"normal index", [](SStudio& s) { s.bodyParts[0].meshes[0].commands[2] = 1; }},
        {"vertex bone", [](SStudio& s) { s.bodyParts[0].vertexBones[2] = 1; }},
        {"skin reference", [](SStudio& s) { s.bodyParts[0].meshes[0].skinReference = 1; }},
        {"texture index", [](SStudio& s) { s.skins[0] = 1; }},
        {"parent after bone", [](SStudio& s) { s.bones.push_back(Child(1)); }},
        {"parent below -1", [](SStudio& s) { s.bones[0].parent = -2; }},
        {"empty span", [](SStudio& s) { s.sequences[0].streams[0][2] = {Span(0, 0), Span(0, 0)}; }},
        {"texture of no width", [](SStudio& s) { s.textures[0].width = 0; }},
        {"too many vertices", [](SStudio& s) { s.bodyParts[0].vertices.resize(2049); }},
        {"too many bones", [](SStudio& s) {
             // A bone count of 129, like the 2049 vertices above, is refused.
             s.bones.resize(129);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SStudio studio = Quad();
        c.spoil(studio);
        ExpectReadError(ImportBytes(Write(studio)));
        // The messages are cleared so that the next case's ExpectReadError reads its own message
        // as the last one.
        host.host.messages.clear();
    }
}

// The file with its first body part's record repeated: copies body parts
// that all name the same submodel.
std::vector<uint8_t> RepeatBodyPart(std::vector<uint8_t> bytes, int copies) {
    int32_t table = 0;
    // The int at 208 is read as the body part table's offset, and each record is 76 bytes long.
    std::memcpy(&table, bytes.data() + 208, 4);
    const std::vector<uint8_t> record(bytes.begin() + table, bytes.begin() + table + 76);
    const int32_t at = static_cast<int32_t>(bytes.size());
    for (int i = 0; i < copies; ++i) bytes.insert(bytes.end(), record.begin(), record.end());
    // The count at 204 and the offset at 208 are set to the copies appended at the end. Because
    // each copy is the first record unchanged, all of them name its submodel.
    std::memcpy(bytes.data() + 204, &copies, 4);
    std::memcpy(bytes.data() + 208, &at, 4);
    const int32_t length = static_cast<int32_t>(bytes.size());
    // The length at 72 is set to the grown size so the header agrees with the file; for example, 2
    // copies add 152 bytes.
    std::memcpy(bytes.data() + 72, &length, 4);
    return bytes;
}

TEST_F(StudioModelImportTest, BodyPartsNamingOneSubmodelCannotAskForGroupsAndTrianglesWithoutEnd) {
    // A strip of 2000 entries, and 100 meshes with one triangle each.
    SStudio strip = Quad();
    strip.bodyParts[0].meshes[0].commands.clear();
    std::vector<std::array<int16_t, 4>> entries;
    // A strip of 2000 entries gives 1998 triangles per copy. With 1100 copies that is 2197800
    // triangles, which the reader refuses; with 2 copies it imports.
    for (int i = 0; i < 2000; ++i) entries.push_back({static_cast<int16_t>(i % 4), 0, 0, 0});
    AddCommand(strip.bodyParts[0].meshes[0], false, entries);
    SStudio meshes = Quad();
    // 100 meshes per copy give 100 groups each: 2 copies make 200 groups, and 700 copies would
    // make 70000 groups, which are refused.
    meshes.bodyParts[0].meshes.assign(100, meshes.bodyParts[0].meshes[0]);

    struct SCase {
        const char* what;
        const SStudio* studio;
        int copies;
        bool imports;
        int groups;
    };
    const SCase cases[] = {
        {"2 x 2000 entries", &strip, 2, true, 2},
        {"1100 x 2000 entries", &strip, 1100, false, 0},
        {"2 x 100 meshes", &meshes, 2, true, 200},
        {"700 x 100 meshes", &meshes, 700, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new document and cleared messages for each case keep the group counts and the last
        // message the case's own.
        doc.OnNewDocument();
        host.host.messages.clear();
        const EImportResult result = ImportBytes(RepeatBodyPart(Write(*c.studio), c.copies));
        if (!c.imports) {
            ExpectReadError(result);
            continue;
        }
        ASSERT_EQ(result, EImportResult::Imported);
        EXPECT_EQ(doc.workingState->groups.GetSize(), c.groups);
    }
}

TEST_F(StudioModelImportTest, TexturePixelsPastTheFileAreAReadError) {
    std::vector<uint8_t> bytes = Write(Quad());
    int32_t table = 0, height = 100000;
    std::memcpy(&table, bytes.data() + 184, 4);
    // The height at byte 72 of the first texture record is set to 100000, so width × height
    // reaches past the end of the file.
    std::memcpy(bytes.data() + table + 72, &height, 4);
    ExpectReadError(ImportBytes(bytes));
}

TEST_F(StudioModelImportTest, WrongIdentifierOrVersionIsAReadError) {
    std::vector<uint8_t> bytes = Write(Quad());
    // Byte 4 starts the version; 11 is refused. Putting 10 back leaves the next case spoiling only
    // the identifier's first byte.
    bytes[4] = 11;
    ExpectReadError(ImportBytes(bytes));
    bytes[4] = 10;
    bytes[0] = 'X';
    ExpectReadError(ImportBytes(bytes));
}

TEST_F(StudioModelImportTest, EveryTruncationOfManIsAReadError) {
    const std::string path = CopySamples({"man.mdl", "manT.mdl", "man01.mdl"});
    const std::vector<uint8_t> whole = doctest::ReadFileBytes(path);
    // Through the whole command for a few sizes...
    for (size_t size : {size_t(0), size_t(3), size_t(75), size_t(243), size_t(244), size_t(4000), whole.size() - 1}) {
        SCOPED_TRACE(size);
        // Each cut is written over man.mdl, so the companions stay whole and only the main file is
        // short.
        doctest::WriteFileBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
        ExpectReadError(Import(path));
        host.host.messages.clear();
    }
    // ... and through the reader for every size as cut; for sizes spread
    // over the file also with the header's length made to match the cut, so
    // that the checks past the header meet it (a cut into data the import
    // does not read, such as the submodels after each body part's first,
    // may then import).
    doctest::WriteFileBytes(path, whole);
    CZelkDoc scratch;
    scratch.OnNewDocument();
    int refusedDeep = 0, triedDeep = 0;
    for (size_t size = 0; size < whole.size(); ++size) {
        // The source carries the real path and folder with the cut bytes. ImportStudioModel is
        // called directly and throws CExchangeError instead of showing a message.
        SImportSource source{path, tempDir, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size))};
        EXPECT_THROW(ImportStudioModel(scratch, source), CExchangeError) << size;
        // Deep cuts are tried only from 244 to 4000 at multiples of 37: 259 up to 3996, which
        // makes 102 sizes.
        if (size < 244 || size > 4000 || size % 37 != 0) continue;
        const int32_t length = static_cast<int32_t>(size);
        std::memcpy(source.bytes.data() + 72, &length, 4);
        ++triedDeep;
        try {
            // A cut that still imports leaves a model behind, and the new document clears it so
            // the emptiness checks below hold for the next size.
            ImportStudioModel(scratch, source);
            scratch.OnNewDocument();
        } catch (const CExchangeError&) {
            ++refusedDeep;
        }
        // Whether the import threw or was cleared, the scratch document holds no vertices and only
        // material 0.
        ASSERT_EQ(scratch.workingState->vertices.GetSize(), 0) << size;
        ASSERT_EQ(scratch.materials.GetSize(), 1) << size;
    }
    // More than three quarters of the deep cuts must be refused: with 102 tried, at least 77.
    EXPECT_GT(refusedDeep, triedDeep * 3 / 4);
    // Whatever the scratch document's reads did to g_pDoc, it points at the fixture's document
    // again before scratch, a local, is destroyed.
    g_pDoc = &doc;
}

TEST_F(StudioModelImportTest, HeaderCountsAndOffsetsSetOutOfRangeAreReadErrors) {
    CopySamples({"man.mdl", "manT.mdl", "man01.mdl"});
    // The table fields the import reads: bones, sequences, sequence groups,
    // textures and body parts of the main file; textures and skins of the
    // texture file.
    const std::pair<const char*, std::vector<int>> files[] = {
        {"man.mdl", {140, 144, 164, 168, 172, 176, 180, 204, 208}}, {"manT.mdl", {180, 184, 192, 200}}};
    for (const auto& [name, fields] : files) {
        const std::string path = TempPath(name);
        const std::vector<uint8_t> whole = doctest::ReadFileBytes(path);
        const int32_t size = static_cast<int32_t>(whole.size());
        for (int field : fields)
            for (int32_t value : {-1, 0, 0x7fffffff, size}) {
                std::vector<uint8_t> bytes = whole;
                std::memcpy(bytes.data() + field, &value, 4);
                // A value the field already holds changes nothing, so there is no case to test.
                if (bytes == whole) continue;
                SCOPED_TRACE(testing::Message() << name << " field " << field << " = " << value);
                doctest::WriteFileBytes(path, bytes);
                doc.OnNewDocument();
                host.host.messages.clear();
                // No sequences or no body parts make a smaller model, not a bad one.
                if (value == 0 && (field == 164 || field == 204)) {
                    // Zero at 164 or 204 gives a model without sequences or without body parts,
                    // which imports. Every other value must fail, always through man.mdl, which
                    // reads manT.mdl as its companion.
                    EXPECT_EQ(Import(TempPath("man.mdl")), EImportResult::Imported);
                    continue;
                }
                ExpectReadError(Import(TempPath("man.mdl")));
            }
        // The file is restored before the next file's fields are spoiled, so each case changes one
        // field of one file only.
        doctest::WriteFileBytes(path, whole);
    }
}

}  // namespace
