// The costs that hostile files once blew up, each next to its floor measured
// in the same run: relinking 2,000 nodes past 2,000 walls, and 1,000 nodes
// past 1,000 walls in one point (the floor: the same pairs with no wall);
// opening a file of 2,000 empty animations (next to opening the same file
// without them), with the memory the open takes; reading an .anim of
// 200,000 empty frames into a 100-bone model (the frames share its rest
// keys; the floor: a pass over its bytes) and into a one-bone model (the
// floor: making as many keys); an Assimp scene claiming two billion scaling keys (refused; the
// floor: the scene claiming one); pasting 250,000 empty clipboard blocks
// (the floor: making their groups); opening 2.5 GB sparse files (refused;
// the floor: a missing file); an SMD reference of a chain of 100,000 nodes
// (the floor: splitting its text into lines); the normals of 48,000
// two-triangle smoothing groups around shared vertices and of 20,000
// triangles around a cone's apex (the floor: the face normals), and the OBJ
// import of such a model (the floor: the same file without smoothing
// groups); and refusing a 2 GB sparse file named by an import (the floor: a
// missing file).
#include <benchmark/benchmark.h>

#include <assimp/scene.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "ScratchFolder.h"
#include "animation/AnimFile.h"
#include "animation/Animation.h"
#include "document/SmoothingNormals.h"
#include "document/ZelkDoc.h"
#include "exchange/AssimpImport.h"
#include "exchange/AssimpScene.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/ObjReader.h"
#include "exchange/SmdReader.h"
#include "model/Bone.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "model/Node.h"
#include "model/NodeSight.h"
#include "model/Wall.h"
#include "platform/RecordingHostServices.h"
#include "BenchTiming.h"

namespace {

// A path in a folder of this run's own, removed at exit.
std::string ScratchPath(const char* name) {
    static const bench::CScratchFolder folder("zelk-hostile-bench");
    return folder.Path() + "/" + name;
}

using bench::SecondsSince;

struct SLevel {
    COwnedObjArray<CNode> nodes;
    COwnedObjArray<CWall> walls;
};

// Nodes anywhere in a 1000 x 1000 level, walls of up to 60 units.
void FillLevel(SLevel& level, int nodes, int walls) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> where(0.0f, 1000.0f), length(0.0f, 60.0f), angle(0.0f, 6.2831853f);
    for (int i = 0; i < nodes; ++i) {
        auto* node = new CNode;
        node->x = where(random), node->z = where(random);
        level.nodes.Add(node);
    }
    for (int i = 0; i < walls; ++i) {
        auto* wall = new CWall;
        wall->x1 = where(random), wall->z1 = where(random);
        const float l = length(random), a = angle(random);
        wall->x2 = wall->x1 + l * std::cos(a), wall->z2 = wall->z1 + l * std::sin(a);
        level.walls.Add(wall);
    }
}

// Relinks the level's nodes each iteration; the floor: the same pairs with no wall.
void RelinkWithFloor(benchmark::State& state, const SLevel& level) {
    const COwnedObjArray<CWall> noWalls;
    double floor = 0.0;
    int64_t work = 0;
    for (auto _ : state) {
        work = BuildNodeLinks(level.nodes, level.walls);
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        CNode::RebuildLinks(level.nodes, noWalls);
        floor += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = 1000.0 * floor / static_cast<double>(state.iterations());
    state.counters["wall_work"] = static_cast<double>(work);
}

void BM_RelinkTwoThousandNodesPastTwoThousandWalls(benchmark::State& state) {
    SLevel level;
    FillLevel(level, 2000, 2000);
    RelinkWithFloor(state, level);
}
BENCHMARK(BM_RelinkTwoThousandNodesPastTwoThousandWalls)->Unit(benchmark::kMillisecond);

// Walls the grid cannot sort: all in one point.
void BM_RelinkThousandNodesPastThousandWallsInOnePoint(benchmark::State& state) {
    SLevel level;
    FillLevel(level, 1000, 0);
    for (int i = 0; i < 1000; ++i) {
        auto* wall = new CWall;
        wall->x1 = wall->x2 = 500.0f, wall->z1 = wall->z2 = 500.0f;
        level.walls.Add(wall);
    }
    RelinkWithFloor(state, level);
}
BENCHMARK(BM_RelinkThousandNodesPastThousandWallsInOnePoint)->Unit(benchmark::kMillisecond);

long PeakKilobytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_OpenTwoThousandEmptyAnimations(benchmark::State& state) {
    CScopedRecordingHost host;
    const std::string withAnimations = ScratchPath("anim.zlm");
    const std::string without = ScratchPath("noanim.zlm");
    {
        CZelkDoc doc;
        doc.OnNewDocument();
        doc.OnSaveDocument(without);
        for (int i = 0; i < 2000; ++i) doc.AddAnimation(new CAnimation);
        doc.OnSaveDocument(withAnimations);
    }
    const long before = PeakKilobytes();
    double floor = 0.0;
    for (auto _ : state) {
        CZelkDoc doc;
        doc.OnOpenDocument(withAnimations);
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        CZelkDoc empty;
        empty.OnOpenDocument(without);
        floor += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = 1000.0 * floor / static_cast<double>(state.iterations());
    state.counters["peak_growth_MB"] = static_cast<double>(PeakKilobytes() - before) / 1024.0;
    std::filesystem::remove(withAnimations);
    std::filesystem::remove(without);
}
BENCHMARK(BM_OpenTwoThousandEmptyAnimations)->Unit(benchmark::kMillisecond);

// Times op and its floor in alternating rounds, in processor time of the
// whole process, and reports the medians of the warm rounds (the first round
// is left out) as op_ms and floor_ms, with the growth of the peak memory.
template <class Op, class Floor>
void TimeNextToFloor(benchmark::State& state, Op op, Floor floor) {
    bench::COpNextToFloor times;
    const long before = PeakKilobytes();
    for (auto _ : state) {
        times.TimeOp(op);
        times.TimeFloor(floor);
    }
    times.Report(state.counters);
    state.counters["peak_growth_MB"] = static_cast<double>(PeakKilobytes() - before) / 1024.0;
}

// An .anim of frames frames without keys (16 bytes each).
std::vector<uint8_t> EmptyFramesFile(int frames) {
    const COwnedObjArray<CBone> noBones;
    CAnimation empty;
    for (int f = 0; f < frames; ++f) empty.Frames.Add(CAnimation::Frame());
    return EncodeAnimFile(empty, noBones);
}

// A 3.2 MB .anim of 200,000 frames without keys read into a model of 100
// bones: a rest key per bone and frame would be 20 million keys (2 GB); the
// frames share the model's 100 rest keys instead. The floor: one pass over
// the file's bytes.
void BM_AnimOfTwoHundredThousandEmptyFramesIntoHundredBones(benchmark::State& state) {
    COwnedObjArray<CBone> bones;
    for (int i = 0; i < 100; ++i) bones.Add(new CBone);
    COwnedObjArray<CVertex> vertices;
    const std::vector<uint8_t> bytes = EmptyFramesFile(200000);
    TimeNextToFloor(
        state, [&] { benchmark::DoNotOptimize(DecodeAnimFile(bytes, "empty", bones, vertices)); },
        [&] {
            uint64_t sum = 0;
            for (const uint8_t byte : bytes) sum += byte;
            benchmark::DoNotOptimize(sum);
        });
    state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_AnimOfTwoHundredThousandEmptyFramesIntoHundredBones)->Unit(benchmark::kMillisecond);

// The same file read into a model of one bone: 200,000 frames sharing one
// rest key. The floor: making one key per frame.
void BM_AnimOfTwoHundredThousandEmptyFramesIntoOneBone(benchmark::State& state) {
    COwnedObjArray<CBone> bones;
    bones.Add(new CBone);
    COwnedObjArray<CVertex> vertices;
    const std::vector<uint8_t> bytes = EmptyFramesFile(200000);
    TimeNextToFloor(
        state, [&] { benchmark::DoNotOptimize(DecodeAnimFile(bytes, "empty", bones, vertices)); },
        [&] {
            std::vector<CAnimation::Frame::Key> keys(200000);
            benchmark::DoNotOptimize(keys.data());
        });
    state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_AnimOfTwoHundredThousandEmptyFramesIntoOneBone)->Unit(benchmark::kMillisecond);

// A decoded Assimp scene of a two-bone skeleton whose one channel holds a
// key of each kind and claims scalingKeys scaling keys.
SAssimpScene SceneClaimingScalingKeys(uint32_t scalingKeys) {
    SAssimpScene scene;
    scene.nodes.resize(3);
    scene.nodes[0].name = "root";
    scene.nodes[1].name = "hip", scene.nodes[1].parent = 0;
    scene.nodes[2].name = "knee", scene.nodes[2].parent = 1;
    SAssimpAnimation animation;
    animation.name = "claims";
    SAssimpChannel channel;
    channel.nodeName = "hip";
    channel.positions = {aiVector3D(0, 0, 0)};
    channel.rotations = {aiQuaternion()};
    channel.scalingKeyCount = scalingKeys;
    animation.channels.push_back(channel);
    scene.animations.push_back(animation);
    return scene;
}

// A scene whose channel claims two billion scaling keys (the number is all
// it holds of them) is refused; the floor: the same scene claiming one.
void BM_AssimpSceneClaimingTwoBillionScalingKeys(benchmark::State& state) {
    CScopedRecordingHost host;
    const SAssimpScene claims = SceneClaimingScalingKeys(2000000000u), plain = SceneClaimingScalingKeys(1);
    auto import = [](const SAssimpScene& scene) {
        CZelkDoc doc;
        doc.OnNewDocument();
        try {
            ImportAssimpScene(doc, scene, "fbx", "");
            return true;
        } catch (const CExchangeError&) {
            return false;
        }
    };
    TimeNextToFloor(
        state, [&] { if (import(claims)) state.SkipWithError("not refused"); },
        [&] { if (!import(plain)) state.SkipWithError("refused"); });
}
BENCHMARK(BM_AssimpSceneClaimingTwoBillionScalingKeys)->Unit(benchmark::kMillisecond);

// Pasting a 2 MB clipboard block of 250,000 empty blocks: a group for each,
// all empty and removed again, and an undo step. The floor: making the
// 250,000 groups.
void BM_PasteQuarterMillionEmptyBlocks(benchmark::State& state) {
    CScopedRecordingHost host;
    constexpr int kBlocks = 250000;
    std::vector<uint8_t> block(4 + 8 * static_cast<size_t>(kBlocks), 0);
    for (int i = 0; i < 4; ++i) block[static_cast<size_t>(i)] = static_cast<uint8_t>(kBlocks >> (8 * i));
    TimeNextToFloor(
        state,
        [&] {
            CZelkDoc doc;
            doc.OnNewDocument();
            if (!doc.PasteClipboardBlock(block)) state.SkipWithError("not pasted");
        },
        [&] {
            CZelkDoc doc;
            doc.OnNewDocument();
            for (int i = 0; i < kBlocks; ++i) doc.CreateGroup("Paste");
        });
}
BENCHMARK(BM_PasteQuarterMillionEmptyBlocks)->Unit(benchmark::kMillisecond);

// Opening sparse files of 2.5 GB: one of zeros (an unknown version) and one
// that starts like a native file (over the size limit); both are refused
// from their first bytes. The floor: opening a missing file.
void BM_OpenTwoAndAHalfGigabyteSparseFiles(benchmark::State& state) {
    CScopedRecordingHost host;
    const std::string zeros = ScratchPath("zeros.zlm");
    const std::string native = ScratchPath("large.zlm");
    std::ofstream(zeros).put('\0');
    {
        std::ofstream file(native, std::ios::binary);
        const char version[4] = {0x01, static_cast<char>(0xDF), static_cast<char>(0x8E), 0x01};
        file.write(version, 4);
    }
    for (const std::string& path : {zeros, native}) std::filesystem::resize_file(path, uint64_t(5) << 29);
    const std::string missing = zeros + ".missing";
    CZelkDoc doc;
    doc.OnNewDocument();
    TimeNextToFloor(
        state,
        [&] {
            if (doc.OnOpenDocument(zeros) || doc.OnOpenDocument(native)) state.SkipWithError("opened");
        },
        [&] { benchmark::DoNotOptimize(doc.OnOpenDocument(missing)); });
    std::filesystem::remove(zeros);
    std::filesystem::remove(native);
}
BENCHMARK(BM_OpenTwoAndAHalfGigabyteSparseFiles)->Unit(benchmark::kMillisecond);

// An SMD reference whose 100,000 nodes are one chain, each the child of the
// one before, with its skeleton.
void BM_SmdReferenceOfAChainOfHundredThousandNodes(benchmark::State& state) {
    CScopedRecordingHost host;
    std::ostringstream text;
    text << "version 1\nnodes\n";
    for (int i = 0; i < 100000; ++i) text << i << " \"b" << i << "\" " << i - 1 << "\n";
    text << "end\nskeleton\ntime 0\n";
    for (int i = 0; i < 100000; ++i) text << i << " 0 0 1 0 0.1 0\n";
    text << "end\ntriangles\nend\n";
    const std::string smd = text.str();
    double floor = 0.0;
    for (auto _ : state) {
        CZelkDoc doc;
        doc.OnNewDocument();
        ReadSmd(doc, smd, "");
        state.PauseTiming();
        benchmark::DoNotOptimize(doc.workingState->bones.GetSize());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::istringstream lines(smd);
        std::string line;
        size_t count = 0;
        while (std::getline(lines, line)) count += line.size();
        benchmark::DoNotOptimize(count);
        floor += SecondsSince(start);
    }
    state.counters["floor_ms"] = 1000.0 * floor / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SmdReferenceOfAChainOfHundredThousandNodes)->Unit(benchmark::kMillisecond);

// Times the document's normals; the floor: the face normals of mesh.
void TimeNormalsNextToFaceNormals(benchmark::State& state, CZelkDoc& doc, CGroup* mesh) {
    double floor = 0.0;
    for (auto _ : state) {
        doc.CalculateNormals();
        const auto start = std::chrono::steady_clock::now();
        for (CTriangle* triangle : mesh->triangles) triangle->ComputeFaceNormal();
        floor += SecondsSince(start);
    }
    state.counters["floor_ms"] = 1000.0 * floor / static_cast<double>(state.iterations());
}

// 48,000 smoothing groups of two triangles, every group's triangles sharing
// one vertex with all the others (as an OBJ whose faces all start at vertex 1).
void BM_NormalsOfFortyEightThousandSmallSmoothingGroups(benchmark::State& state) {
    CScopedRecordingHost host;
    CZelkDoc doc;
    doc.OnNewDocument();
    CGroup* mesh = doc.GetGroup(doc.CreateGroup("mesh"));
    auto vertex = [&doc](float x, float y, float z) {
        auto* v = new CVertex(x, y, z, false);
        doc.AddVertex(v);
        return v;
    };
    CVertex* hub = vertex(0, 0, 0);
    for (int g = 0; g < 48000; ++g) {
        CSmoothingGroup* group = doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup("g"));
        const float a = static_cast<float>(g) * 1e-4f;
        CVertex* b = vertex(std::cos(a), std::sin(a), 0);
        CVertex* c = vertex(std::cos(a), std::sin(a), 1);
        CVertex* d = vertex(2 * std::cos(a), 2 * std::sin(a), 0.5f);
        for (CTriangle* t : {new CTriangle(hub, b, c), new CTriangle(hub, c, d)}) {
            mesh->AddTriangle(t);
            group->AddTriangle(t);
        }
    }
    TimeNormalsNextToFaceNormals(state, doc, mesh);
}
BENCHMARK(BM_NormalsOfFortyEightThousandSmallSmoothingGroups)->Unit(benchmark::kMillisecond);

// A closed fan of triangles around an apex above a unit circle in a new
// group, each triangle in the smoothing group groupOf gives it; the apex.
template <class GroupOf>
CVertex* AddClosedFan(CZelkDoc& doc, int triangles, GroupOf groupOf, CGroup*& mesh) {
    mesh = doc.GetGroup(doc.CreateGroup("fan"));
    std::vector<CVertex*> rim;
    for (int i = 0; i < triangles; ++i) {
        const double a = 2 * M_PI * i / triangles;
        rim.push_back(new CVertex(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0, false));
        doc.AddVertex(rim.back());
    }
    auto* apex = new CVertex(0, 0, 2, false);
    doc.AddVertex(apex);
    for (int i = 0; i < triangles; ++i) {
        auto* t = new CTriangle(apex, rim[static_cast<size_t>(i)], rim[static_cast<size_t>((i + 1) % triangles)]);
        mesh->AddTriangle(t);
        groupOf(i)->AddTriangle(t);
    }
    return apex;
}

// One smoothing group of 20,000 triangles around the apex of a cone: face
// normals that all differ, each checked for a near repeat among those
// summed before it.
void BM_NormalsOfAConeApexOfTwentyThousandTriangles(benchmark::State& state) {
    CScopedRecordingHost host;
    CZelkDoc doc;
    doc.OnNewDocument();
    CSmoothingGroup* group = doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup("cone"));
    CGroup* mesh = nullptr;
    AddClosedFan(doc, 20000, [group](int) { return group; }, mesh);
    TimeNormalsNextToFaceNormals(state, doc, mesh);
}
BENCHMARK(BM_NormalsOfAConeApexOfTwentyThousandTriangles)->Unit(benchmark::kMillisecond);

// A vertex that a weld or a snap has made the apex of 200 or 2,000
// triangles, each in a smoothing group of its own: the normals around it
// after it moved (every face normal, then the normals of every corner of the
// smoothed triangles) against computing those face normals.
void BM_NormalsAroundAVertexInASmoothingGroupPerTriangle(benchmark::State& state) {
    CScopedRecordingHost host;
    CZelkDoc doc;
    doc.OnNewDocument();
    CGroup* mesh = nullptr;
    CVertex* apex = AddClosedFan(
        doc, static_cast<int>(state.range(0)),
        [&doc](int) { return doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup("s")); }, mesh);
    doc.CalculateNormals();
    double floor = 0.0;
    for (auto _ : state) {
        apex->RecomputeNormalsAround();
        const auto start = std::chrono::steady_clock::now();
        for (CTriangle* triangle : apex->triangles) triangle->ComputeFaceNormal();
        floor += SecondsSince(start);
    }
    state.counters["floor_ms"] = 1000.0 * floor / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NormalsAroundAVertexInASmoothingGroupPerTriangle)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// The OBJ of 48,000 smoothing groups of two triangles, all faces around vertex
// 1, imported whole (reading, normals, undo step); the floor is the same file
// without its "s" lines.
void BM_ObjOfFortyEightThousandTwoTriangleSmoothingGroups(benchmark::State& state) {
    CScopedRecordingHost host;
    std::ostringstream withGroups, without;
    for (std::ostringstream* text : {&withGroups, &without}) *text << "v 0 0 0\n";
    for (int g = 0; g < 48000; ++g) {
        const float a = static_cast<float>(g) * 1e-4f;
        for (std::ostringstream* text : {&withGroups, &without}) {
            *text << "v " << std::cos(a) << ' ' << std::sin(a) << " 0\nv " << std::cos(a) << ' ' << std::sin(a)
                  << " 1\nv " << 2 * std::cos(a) << ' ' << 2 * std::sin(a) << " 0.5\n";
            if (text == &withGroups) *text << "s " << g << "\n";
            const int b = 2 + 3 * g;
            *text << "f 1 " << b << ' ' << b + 1 << "\nf 1 " << b + 1 << ' ' << b + 2 << "\n";
        }
    }
    const std::string path = ScratchPath("groups.obj"), floorPath = ScratchPath("nogroups.obj");
    std::ofstream(path) << withGroups.str();
    std::ofstream(floorPath) << without.str();
    const SExchangeFormat format = {"OBJ", "*.obj", "obj", "Error reading OBJ file."};
    auto read = [](CZelkDoc& doc, const SImportSource& source) {
        ReadObj(doc, std::string_view(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size()),
                source.folder);
    };
    double floor = 0.0;
    for (auto _ : state) {
        {
            CZelkDoc doc;
            doc.OnNewDocument();
            if (ImportFromPath(doc, format, path, read) != EImportResult::Imported) state.SkipWithError("not imported");
        }
        const auto start = std::chrono::steady_clock::now();
        {
            CZelkDoc doc;
            doc.OnNewDocument();
            ImportFromPath(doc, format, floorPath, read);
        }
        floor += SecondsSince(start);
    }
    state.counters["floor_ms"] = 1000.0 * floor / static_cast<double>(state.iterations());
    state.counters["file_KB"] = static_cast<double>(withGroups.str().size()) / 1024.0;
    std::filesystem::remove(path);
    std::filesystem::remove(floorPath);
}
BENCHMARK(BM_ObjOfFortyEightThousandTwoTriangleSmoothingGroups)->Unit(benchmark::kMillisecond);

// A material library or model of 2 GB that is all holes.
void BM_RefuseTwoGigabyteSparseFile(benchmark::State& state) {
    const std::string path = ScratchPath("sparse.mtl");
    std::ofstream(path).put('\0');
    std::filesystem::resize_file(path, uint64_t(2) << 30);
    const std::string missing = path + ".missing";
    std::vector<uint8_t> bytes;
    double floor = 0.0;
    for (auto _ : state) {
        if (ReadImportFile(path, bytes) != EFileRead::TooLarge) state.SkipWithError("not refused");
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadImportFile(missing, bytes));
        floor += SecondsSince(start);
    }
    state.counters["floor_us"] = 1e6 * floor / static_cast<double>(state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_RefuseTwoGigabyteSparseFile)->Unit(benchmark::kMicrosecond);

}  // namespace
