// Half-Life model export: the texture and name checks, the reference SMD and
// the compile script against goldens, the imported reference pose, and the
// compiler started from a scratch program folder with its arguments passed
// literally.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <thread>

#include "../document/DocFixtures.h"
#include "CurrentDirectory.h"
#include "MiniStudioModel.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/HalfLifeBindData.h"
#include "exchange/HalfLifeMath.h"
#include "exchange/MdlExport.h"
#include "exchange/StudioModelReader.h"
#include "model/Bone.h"
#include "model/Triangle.h"

namespace {

namespace fs = std::filesystem;

const char* const kNotFound =
    "studiomdl.exe from Half-Life SDK not found in Zelk directory. You need to place it to Zelk directory in order "
    "to export .MDL files.";

std::string Text(const std::string& path) {
    const std::vector<uint8_t> bytes = doctest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string Crlf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

// Each test gets empty prog, out and tex folders under its temp folder, with prog set as the
// folder searched for the compiler. HalfLifeBindData() is reached through a call rather than
// through doc, so it is reset on both ends of every test.
class MdlExportTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        // A bind pose left by an earlier test would change the reference skeleton this test
        // writes; see the bone-count test below.
        HalfLifeBindData().Reset();
        fs::create_directories(TempPath("prog"));
        // prog starts empty, so no studiomdl.exe is found unless a test places one there. That is
        // why most tests expect kNotFound while the export still returns true.
        SetStudioCompilerFolder(TempPath("prog"));
        fs::create_directories(TempPath("out"));
        fs::create_directories(TempPath("tex"));
    }
    void TearDown() override {
        // Clears the setting so it no longer names this test's folder once the test is over.
        SetStudioCompilerFolder("");
        HalfLifeBindData().Reset();
        DocTest::TearDown();
    }

    // An 8-bit paletted BMP of 2 x 2 pixels at path.
    static void Write8BitBmp(const std::string& path) {
        // 768 bytes hold 256 palette entries of 3 bytes each; the colours do not matter, and the
        // four pixels use indices 0 to 3.
        const std::vector<uint8_t> palette(768, 7);
        const uint8_t pixels[4] = {0, 1, 2, 3};
        ASSERT_EQ(WritePalettedBmp(path, pixels, 2, 2, palette.data()), 0);
    }

    // A material named name whose texture path is path (the file need not load).
    CMaterial* Material(const std::string& name, const std::string& path) {
        auto* material = new CMaterial;
        material->SetName(name);
        // Only the path matters here: the export's texture checks inspect the file it names.
        material->LoadTexture(path);
        doc.materials.Add(material);
        return material;
    }

    // One triangle in a group with the material; two bones, the second a
    // child of the first.
    CGroup* TriangleModel(CMaterial* material) {
        auto* root = new CBone;
        // Root at (1,2,3) and child at (1,5,3). The golden shows the root as "1 -3 2" and the
        // child, relative to its parent, (0,3,0) as "0 -0 3": the SMD axes are x, -z, y.
        root->x = 1, root->y = 2, root->z = 3, root->parentIndex = -1;
        doc.AddBone(root);
        auto* child = new CBone;
        child->x = 1, child->y = 5, child->z = 3, child->parentIndex = 0;
        doc.AddBone(child);
        CGroup* group = doc.GetGroup(doc.CreateGroup("Body"));
        group->material = material;
        // With the same axis mapping, c at (0,1,0) is written as "0 -0 1" and the normal (0,0,1)
        // as "0 -1 0". texCoords[0] is left at its default, so a's line ends "0 0".
        CVertex* a = doctest::AddVertexAt(doc, 0, 0, 0);
        CVertex* b = doctest::AddVertexAt(doc, 1, 0, 0);
        CVertex* c = doctest::AddVertexAt(doc, 0, 1, 0);
        a->boneIndex = 0, b->boneIndex = 1, c->boneIndex = 0;
        const CVector3 n(0, 0, 1);
        auto* t = new CTriangle(a, b, c, n, n, n);
        t->texCoords[1] = CTexCoord(1, 0);
        t->texCoords[2] = CTexCoord(0, 1);
        group->AddTriangle(t);
        return group;
    }

    void AddAnimation(const std::string& name) {
        auto* animation = new CAnimation;
        animation->SetName(name);
        // Two frames taken from the current bones and vertices; each animation is written as a
        // sequence SMD named after it.
        animation->CreateFrames(2, doc.workingState->bones, doc.workingState->vertices);
        doc.AddAnimation(animation);
    }

    std::vector<std::string> Files(const std::string& folder) const {
        std::vector<std::string> names;
        // Sorted so the expected lists do not depend on the order in which the directory is read.
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Returns an empty string when no message was posted, so a test without messages compares
    // cleanly.
    std::string LastMessage() const { return host.host.messages.empty() ? "" : host.host.messages.back().text; }
};

TEST_F(MdlExportTest, GoldensOfReferenceAndScriptWithSequencesInTheTextureFolder) {
    Write8BitBmp(TempPath("tex/skin.bmp"));
    TriangleModel(Material("Skin", TempPath("tex/skin.bmp")));
    AddAnimation("walk");
    AddAnimation("run");
    // The path has no extension, yet the outputs are named monster.mdl, monster.mdl.qc and
    // monster_ref.smd.
    ASSERT_TRUE(ExportStudioModel(doc, TempPath("out/monster")));

    EXPECT_EQ(Files(TempPath("out")), (std::vector<std::string>{"monster.mdl", "monster.mdl.qc", "monster_ref.smd"}));
    // The model file exists but is empty because no compiler ran; it is made even when a check
    // fails (see the checks test).
    EXPECT_EQ(fs::file_size(TempPath("out/monster.mdl")), 0u);
    // Sequence SMDs go next to the textures, into the folder the script names with $cdtexture, not
    // into the output folder.
    EXPECT_EQ(Files(TempPath("tex")), (std::vector<std::string>{"run.smd", "skin.bmp", "walk.smd"}));
    EXPECT_EQ(Text(TempPath("out/monster_ref.smd")),
              Crlf("version 1\nnodes\n0 \"bone0\" -1\n1 \"bone1\" 0\nend\n"
                   "skeleton\ntime 0\n"
                   "0 1.000000 -3.000000 2.000000 0.000000 0.000000 0.000000\n"
                   "1 0.000000 -0.000000 3.000000 0.000000 0.000000 0.000000\n"
                   "end\ntriangles\nskin.bmp\n"
                   "0 0.000000 -0.000000 0.000000 0.000000 -1.000000 0.000000 0.000000 0.000000\n"
                   "1 1.000000 -0.000000 0.000000 0.000000 -1.000000 0.000000 1.000000 0.000000\n"
                   "0 0.000000 -0.000000 1.000000 0.000000 -1.000000 0.000000 0.000000 1.000000\n"
                   "end\n"));
    // Sequences are listed in the order the animations were added: walk, then run.
    EXPECT_EQ(Text(TempPath("out/monster.mdl.qc")),
              Crlf("$modelname \"" + TempPath("out/monster.mdl") + "\"\n$cd \"" + TempPath("out") +
                   "\"\n$cdtexture \"" + TempPath("tex") +
                   "\"\n$cliptotextures\n$bodygroup body\n{\nstudio \"monster_ref\"\n}\n"
                   "$sequence walk \"walk\"\n$sequence run \"run\"\n"));
    // An rfind from position 0 only matches at the start, so this checks the file's first lines.
    EXPECT_EQ(Text(TempPath("tex/walk.smd")).rfind("version 1\r\nnodes\r\n", 0), 0u);
    EXPECT_EQ(LastMessage(), kNotFound);
    EXPECT_EQ(host.host.messages.size(), 1u);
}

TEST_F(MdlExportTest, ChecksStopTheExportWithTheirMessages) {
    Write8BitBmp(TempPath("tex/skin.bmp"));
    // Tex and tex differ only in case. On a case-sensitive file system they are two folders, which
    // must trip the same-directory check.
    fs::create_directories(TempPath("Tex"));
    Write8BitBmp(TempPath("Tex/other.bmp"));
    // A 24-bit BMP (2 x 1 pixels) and a picture of another type.
    std::vector<uint8_t> bmp24 = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                                  0, 0, 1, 0, 24, 0};
    bmp24.resize(62, 0);
    doctest::WriteFileBytes(TempPath("tex/true.bmp"), bmp24);
    doctest::WriteFileBytes(TempPath("tex/skin.tga"), {0, 0, 2});

    struct SCase {
        const char* what;
        std::string texture;       // of the first group; empty: no material
        std::string otherTexture;  // of a second group, when not empty
        std::string animation;
        std::string message;
    };
    const SCase cases[] = {
        {"no material", "", "", "", "Group \"Body\" has no material"},
        {"Tex and tex", TempPath("tex/skin.bmp"), TempPath("Tex/other.bmp"), "",
         "All textures must be in same directory"},
        {"24-bit", TempPath("tex/true.bmp"), "", "", "Material \"M\" is not a 8-bit BMP or file doesn't exist"},
        {"tga", TempPath("tex/skin.tga"), "", "", "Material \"M\" is not a 8-bit BMP or file doesn't exist"},
        {"missing", TempPath("tex/gone.bmp"), "", "", "Material \"M\" is not a 8-bit BMP or file doesn't exist"},
        {"animation ../x", TempPath("tex/skin.bmp"), "", "../x", "Animation \"../x\" cannot be used as a file name"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new document with no messages, so the count of exactly one
        // message belongs to that case alone.
        doc.OnNewDocument();
        host.host.messages.clear();
        CGroup* group = TriangleModel(c.texture.empty() ? nullptr : Material("M", c.texture));
        if (!c.otherTexture.empty()) {
            CGroup* other = doc.GetGroup(doc.CreateGroup("Other"));
            other->material = Material("O", c.otherTexture);
            // The second group's triangle reuses the first triangle's vertices with the last two
            // swapped.
            other->AddTriangle(new CTriangle(group->triangles.GetAt(0)->vertices[0],
                                             group->triangles.GetAt(0)->vertices[2],
                                             group->triangles.GetAt(0)->vertices[1]));
        }
        if (!c.animation.empty()) AddAnimation(c.animation);
        EXPECT_FALSE(ExportStudioModel(doc, TempPath("out/monster.mdl")));
        ASSERT_EQ(host.host.messages.size(), 1u);
        EXPECT_EQ(host.host.messages[0].text, c.message);
        EXPECT_EQ(host.host.messages[0].icon, EMsgIcon::Error);
        // Only the empty model file is in out, so every check runs before the script or any SMD is
        // written.
        EXPECT_EQ(Files(TempPath("out")), std::vector<std::string>{"monster.mdl"});
        // Animation "../x" would put x.smd one folder above tex, at TempPath("x.smd"). Neither
        // that place nor tex may receive it.
        EXPECT_FALSE(fs::exists(TempPath("x.smd")));
        EXPECT_FALSE(fs::exists(TempPath("tex/x.smd")));
    }
}

TEST_F(MdlExportTest, AFifoAsTheTextureIsRefusedWithoutWaitingForAWriter) {
    const std::string fifo = TempPath("tex/pipe.bmp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TriangleModel(Material("M", fifo));
    bool exported = true;
    EXPECT_TRUE(doctest::FinishesWithoutAWriter(fifo, [&] { exported = ExportStudioModel(doc, TempPath("out/monster.mdl")); }))
        << "the texture check waited for a writer";
    // The FIFO gets the same refusal as a missing or non-BMP texture.
    EXPECT_FALSE(exported);
    ASSERT_EQ(host.host.messages.size(), 1u);
    EXPECT_EQ(host.host.messages[0].text, "Material \"M\" is not a 8-bit BMP or file doesn't exist");
    EXPECT_EQ(Files(TempPath("out")), std::vector<std::string>{"monster.mdl"});
}

TEST_F(MdlExportTest, SequenceNamesThatCannotBeFileNamesOrScriptWords) {
    // A single dot passes, but ".." anywhere in the name is refused. So are both slashes, space,
    // quote, tab, newline and the DEL byte 0x7f.
    for (const char* name : {"walk", "run_2", "Idle-Left", "a.b"}) EXPECT_TRUE(IsUsableSequenceName(name)) << name;
    for (const char* name : {"", "..", "a..b", "a/b", "a\\b", "a b", "a\"b", "a\tb", "a\nb", "a\x7f"})
        EXPECT_FALSE(IsUsableSequenceName(name)) << name;
}

TEST_F(MdlExportTest, AnImportedModelPassesTheChecks) {
    fs::create_directories(TempPath("in"));
    doctest::WriteFileBytes(TempPath("in/quad.mdl"), mini_studio::Write(mini_studio::Quad()));
    const SExchangeFormat format = {"Half-Life Model files(*.mdl)", "*.mdl", "mdl", "Error reading MDL file."};
    ASSERT_EQ(ImportFromPath(doc, format, TempPath("in/quad.mdl"), ImportStudioModel), EImportResult::Imported);
    // An imported model passes every check. Its idle sequence is written into in, the folder the
    // script names for textures.
    EXPECT_TRUE(ExportStudioModel(doc, TempPath("out/quad.mdl")));
    EXPECT_EQ(LastMessage(), kNotFound);
    EXPECT_TRUE(fs::exists(TempPath("in/idle.smd")));
    EXPECT_NE(Text(TempPath("out/quad.mdl.qc")).find("$cdtexture \"" + TempPath("in") + "\""), std::string::npos);
}

TEST_F(MdlExportTest, QuotesAndLineBreaksInPathsCannotEndTheScriptsQuotedTexts) {
    // Folders whose names hold a quote and line breaks: written as they
    // stand they would close the quoted text and start script lines.
    const std::string textures = TempPath("te\"x\n$cd \"/\rplanted");
    const std::string out = TempPath("o\"ut\r\n$modelname x");
    fs::create_directories(textures);
    fs::create_directories(out);
    Write8BitBmp(textures + "/skin.bmp");
    TriangleModel(Material("Skin", textures + "/skin.bmp"));
    AddAnimation("walk");
    ASSERT_TRUE(ExportStudioModel(doc, out + "/mon\"ster"));
    EXPECT_EQ(LastMessage(), kNotFound);

    const std::string script = Text(out + "/mon\"ster.mdl.qc");
    // The script drops quotes, CR and LF from each path it quotes, so "mon\"ster_ref" appears as
    // monster_ref.
    auto clean = [](std::string text) {
        std::erase_if(text, [](char c) { return c == '"' || c == '\r' || c == '\n'; });
        return text;
    };
    EXPECT_EQ(script, Crlf("$modelname \"" + clean(out + "/mon\"ster.mdl") + "\"\n$cd \"" + clean(out) +
                           "\"\n$cdtexture \"" + clean(textures) +
                           "\"\n$cliptotextures\n$bodygroup body\n{\nstudio \"" + clean("mon\"ster_ref") +
                           "\"\n}\n$sequence walk \"walk\"\n"));
    // The files themselves are where the paths name them.
    EXPECT_TRUE(fs::exists(out + "/mon\"ster_ref.smd"));
    EXPECT_TRUE(fs::exists(textures + "/walk.smd"));
}

TEST_F(MdlExportTest, ReferenceSkeletonTakesTheImportedPoseOnlyForTheSameBoneCount) {
    for (int bones : {20, 19}) {
        SCOPED_TRACE(bones);
        doc.OnNewDocument();
        HalfLifeBindData().Reset();
        for (int i = 0; i < 20; ++i) {
            CQuaternion q;
            EulerToQuaternion(CVector3(0.1f, 0.2f, 0.3f + 0.01f * static_cast<float>(i)), q);
            // Twenty pose entries, each with position (1,2,3) and a slightly different turn about
            // z.
            HalfLifeBindData().studioBindPose.Add(SBindPoseEntry{CVector3(1, 2, 3), q});
        }
        for (int i = 0; i < bones; ++i) {
            auto* bone = new CBone;
            // A chain of bones: bone 0 has parent -1 and every other bone has the one before it as
            // parent.
            bone->parentIndex = i - 1;
            doc.AddBone(bone);
        }
        ASSERT_TRUE(ExportStudioModel(doc, TempPath("out/m.mdl")));
        const std::string text = Text(TempPath("out/m_ref.smd"));
        const size_t skeleton = text.find("time 0\r\n");
        ASSERT_NE(skeleton, std::string::npos);
        // 8 is the length of "time 0\r\n"; first is bone 0's skeleton line without its line break.
        const std::string first = text.substr(skeleton + 8, text.find("\r\n", skeleton + 8) - skeleton - 8);
        if (bones == 20) {
            const CQuaternion& r = HalfLifeBindData().studioBindPose.GetAt(0).Rotation;
            CVector3 e;
            // The expected turn swaps and negates the quaternion's components as (-x, z, -y, w)
            // before the Euler conversion. The position (1,2,3) is written as "1 -3 2", as for
            // bones.
            QuaternionToEuler(CQuaternion(-r.x, r.z, -r.y, r.w), e);
            char expected[200];
            std::snprintf(expected, sizeof expected, "0 1.000000 -3.000000 2.000000 %f %f %f", WrapAngle(e.x),
                          WrapAngle(e.y), WrapAngle(e.z));
            EXPECT_EQ(first, expected);
        } else {
            // With 19 bones the pose is ignored completely and bone 0 sits at zero with no turn.
            EXPECT_EQ(first, "0 0.000000 -0.000000 0.000000 0.000000 0.000000 0.000000");
            // The pose's 0.1 angle must not appear anywhere in the file.
            EXPECT_EQ(text.find(" 0.100000 "), std::string::npos);
        }
    }
}

TEST_F(MdlExportTest, CompilerIsStartedWithItsArgumentsInTheChosenFolder) {
    const std::string record = TempPath("record.txt");
    const std::string compiler = TempPath("prog/studiomdl.exe");
    {
        std::ofstream script(compiler);
        // The fake compiler writes its working directory, $0 and each argument to a temporary file
        // and then renames it. The record therefore appears whole, never half written.
        script << "#!/bin/sh\n{ pwd; printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
               << record << ".tmp'\nmv '" << record << ".tmp' '" << record << "'\n";
    }
    ASSERT_EQ(chmod(compiler.c_str(), 0755), 0);
    // A quote, a semicolon and $(touch pwned) in the folder name would create a file named pwned
    // if the command went through a shell.
    const std::string folder = TempPath("out it's \"q\"; $(touch pwned)");
    fs::create_directories(folder);
    // The editor's current directory, where a shell would run the command
    // in the folder's name: this test's own, not the build folder that
    // every test process shares.
    const std::string current = TempPath("current");
    fs::create_directories(current);
    const CCurrentDirectory inside(current);
    ASSERT_TRUE(ExportStudioModel(doc, folder + "/monster.mdl"));
    // A compiler that is found and started leaves no message at all.
    EXPECT_TRUE(host.host.messages.empty());
    // The compiler runs on its own; its record appears when it is done (a
    // minute at the most, for a machine whose cores are shared).
    for (int i = 0; i < 2400 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(fs::exists(record));
    // The compiler runs in the model's folder and gets one argument: the script's name relative to
    // that folder.
    EXPECT_EQ(Text(record), fs::canonical(folder).string() + "\n" + compiler + "\nmonster.mdl.qc\n");
    EXPECT_FALSE(fs::exists(folder + "/pwned"));
    EXPECT_FALSE(fs::exists(current + "/pwned"));
    EXPECT_TRUE(fs::exists(folder + "/monster.mdl.qc"));
}

TEST_F(MdlExportTest, ACompilerThatMayNotRunCountsAsMissingAndAModelPathThatCannotBeMade) {
    doctest::WriteFileBytes(TempPath("prog/studiomdl.exe"), {'#', '!'});
    // Mode 0644 leaves the file unexecutable, so it is treated like a missing compiler. The export
    // still succeeds and writes both text files.
    ASSERT_EQ(chmod(TempPath("prog/studiomdl.exe").c_str(), 0644), 0);
    EXPECT_TRUE(ExportStudioModel(doc, TempPath("out/m.MDL")));
    EXPECT_EQ(LastMessage(), kNotFound);
    // The uppercase .MDL still yields m_ref.smd for the reference file, while the script keeps the
    // full name m.MDL.qc.
    EXPECT_TRUE(fs::exists(TempPath("out/m.MDL.qc")));
    EXPECT_TRUE(fs::exists(TempPath("out/m_ref.smd")));

    host.host.messages.clear();
    // A folder that does not exist makes the export fail with a single save error.
    EXPECT_FALSE(ExportStudioModel(doc, TempPath("missing/m.mdl")));
    EXPECT_EQ(LastMessage(), "Could not save file");
    EXPECT_EQ(host.host.messages.size(), 1u);
}

}  // namespace
