#include "FuzzTargets.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "animation/AnimFile.h"
#include "animation/Animation.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/ObjReader.h"
#include "exchange/ObjWriter.h"
#include "exchange/HalfLifeBindData.h"
#include "exchange/AssimpChildRead.h"
#include "exchange/AssimpExport.h"
#include "exchange/AssimpImport.h"
#include "exchange/AssimpScene.h"
#include "exchange/Ms3dFile.h"
#include "exchange/PluginHost.h"
#include "exchange/SmdReader.h"
#include "exchange/SmdSequence.h"
#include "exchange/SmdWriter.h"
#include "exchange/StudioModelReader.h"
#include "../exchange/MiniStudioModel.h"
#include "model/Bone.h"
#include "model/Group.h"
#include "model/Material.h"
#include "model/Node.h"
#include "model/PictureDecoder.h"
#include "model/Triangle.h"
#include "model/Wall.h"
#include "platform/Archive.h"
#include "platform/RecordingHostServices.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

// One scratch file per process for the readers that take a path.
std::string ScratchPath(const char* name) {
    return (fs::temp_directory_path() / ("zelk-fuzz-" + std::to_string(getpid()) + "-" + name)).string();
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) { WriteFile(path, bytes.data(), bytes.size()); }

// The host, settings and decode limits every target runs with: silent
// answers, and a decode limit short enough for a fuzzer's pace.
struct SEnvironment {
    SEnvironment() {
        SetHost(&host);
        SPictureDecodeLimits limits;
        limits.seconds = 2.0;
        limits.addressSpaceBytes = 1ull << 30;
        SetPictureDecodeLimits(limits);
    }
    CRecordingHostServices host;
};

CRecordingHostServices& Host() {
    static SEnvironment environment;
    environment.host.messages.clear();
    return environment.host;
}

// A small model with everything the file holds: two groups, a smoothing
// group, a textured material, bones, nodes, walls, a fence, a door and an
// animation.
void BuildModel(CZelkDoc& doc, const std::string& texture) {
    doc.OnNewDocument();
    CGroup* group = doc.GetGroup(doc.CreateGroup("Body"));
    group->material = doc.GetMaterial(0);
    CVertex* v[5];
    for (int i = 0; i < 5; ++i) {
        v[i] = new CVertex(static_cast<float>(i % 2), static_cast<float>(i / 2), 0.5f * static_cast<float>(i), i == 1);
        v[i]->boneIndex = i % 2;
        doc.AddVertex(v[i]);
    }
    group->AddTriangle(new CTriangle(v[0], v[1], v[2]));
    group->AddTriangle(new CTriangle(v[1], v[3], v[2]));
    CGroup* other = doc.GetGroup(doc.CreateGroup("Head"));
    other->AddTriangle(new CTriangle(v[2], v[3], v[4]));
    other->SetVisible(false);
    CSmoothingGroup* smooth = doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup("Smooth"));
    smooth->AddTriangle(group->GetTriangle(0));
    auto* material = new CMaterial;
    material->SetName("Skin");
    material->LoadTexture(texture);
    doc.materials.Add(material);
    other->material = material;
    for (int i = 0; i < 2; ++i) {
        auto* bone = new CBone;
        bone->x = static_cast<float>(i);
        bone->parentIndex = i - 1;
        doc.AddBone(bone);
    }
    auto* node = new CNode;
    node->x = 3.0f;
    doc.workingState->nodes.Add(node);
    auto* wall = new CWall;
    wall->x2 = 4.0f, wall->z2 = 2.0f, wall->buildPart = 0;
    doc.workingState->walls.Add(wall);
    auto* fence = new CWall;
    fence->z2 = 1.0f;
    doc.workingState->fences.Add(fence);
    auto* door = new CBone;
    door->angle = 90.0f;
    doc.workingState->doors.Add(door);
    auto* animation = new CAnimation;
    animation->SetName("Walk");
    animation->CreateFrames(3, doc.workingState->bones, doc.workingState->vertices);
    doc.AddAnimation(animation);
    doc.CalculateNormals();
}

// A 4 x 3 true-colour picture as a TGA or a BMP file.
std::vector<uint8_t> TestPicture(const std::string& extension) {
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 2, tga[12] = 4, tga[14] = 3, tga[16] = 24;
    for (int i = 0; i < 12; ++i) tga.insert(tga.end(), {uint8_t(i * 20), uint8_t(255 - i * 20), 77});
    if (extension == "tga") return tga;
    std::vector<uint8_t> bmp = {'B', 'M', 90, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 1, 0,
                                24, 0, 0, 0, 0, 0, 36, 0, 0, 0};
    bmp.resize(54, 0);
    for (int i = 0; i < 12; ++i) bmp.insert(bmp.end(), {uint8_t(i * 20), 33, uint8_t(255 - i * 20)});
    return bmp;
}

}  // namespace

int NativeOpen(const uint8_t* data, size_t size) {
    Host();
    static const std::string path = ScratchPath("open.zlm");
    WriteFile(path, data, size);
    CZelkDoc doc;
    doc.OnNewDocument();
    doc.OnOpenDocument(path);
    if (doc.workingState != nullptr) {
        // What a user does next: an undo step and a save of what was read.
        doc.SaveState("Fuzz");
        doc.OnEditUndo();
    }
    g_pDoc = nullptr;
    return 0;
}

int Archive(const uint8_t* data, size_t size) {
    Host();
    try {
        CArchive ar(data, size);
        std::string label;
        ar >> label;
        COwnedObjArray<CVertex> vertices;
        ar.ReadObjectList(vertices);
        COwnedObjArray<CMaterial> materials;
        ar.ReadObjectList(materials);
        COwnedObjArray<CNode> nodes;
        ar.ReadObjectList(nodes);
        COwnedObjArray<CWall> walls;
        ar.ReadObjectList(walls);
        COwnedObjArray<CBone> bones;
        ar.ReadObjectList(bones);
        CNode::RebuildLinks(nodes, walls);
    } catch (const std::exception&) {
        // A refused archive is the expected outcome of most inputs.
    }
    return 0;
}

int ClipboardBlock(const uint8_t* data, size_t size) {
    Host();
    static CZelkDoc* doc = [] {
        auto* d = new CZelkDoc;
        d->OnNewDocument();
        return d;
    }();
    g_pDoc = doc;
    doc->PasteClipboardBlock(std::vector<uint8_t>(data, data + size));
    // Keep the document small between inputs.
    if (doc->workingState->vertices.GetSize() > 10000) doc->OnNewDocument();
    return 0;
}

int Profile(const uint8_t* data, size_t size) {
    CRecordingHostServices& host = Host();
    host.profile.Clear();
    // INI text: "[section]" lines and "key=value" lines.
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    std::string line, section = "Settings";
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals != std::string::npos) host.profile.WriteString(section, line.substr(0, equals), line.substr(equals + 1));
    }
    CSettings settings;
    settings.Load();
    settings.Save();
    for (const auto& [key, value] : host.profile.Values()) ParseProfileFloat(value);
    return 0;
}

int ImageDecode(const uint8_t* data, size_t size) {
    Host();
    static const std::string path = ScratchPath("picture");
    WriteFile(path, data, size);
    LooksLikePicture(data, size);
    CMaterial material;
    material.LoadTexture(path);
    return 0;
}

// Reads the bytes with an OBJ or MTL reader into one open model, then does
// what the import does afterwards: normals, an undo step, an undo.
static void ReadIntoModel(void (*read)(CZelkDoc&, std::string_view, const std::string&), const uint8_t* data, size_t size) {
    Host();
    // Library and texture names resolve against an empty folder of their own,
    // so a name in the input never reaches the fuzzer's other files.
    static const std::string folder = [] {
        const std::string path = ScratchPath("obj");
        fs::create_directories(path);
        return path;
    }();
    static CZelkDoc* doc = [] {
        auto* d = new CZelkDoc;
        d->OnNewDocument();
        return d;
    }();
    g_pDoc = doc;
    try {
        read(*doc, std::string_view(reinterpret_cast<const char*>(data), size), folder);
    } catch (const CExchangeError&) {
        // A refused file is the expected outcome of most inputs.
    }
    doc->CalculateNormals();
    doc->SaveState("Import");
    doc->OnEditUndo();
    // Keep the document small between inputs.
    if (doc->workingState->vertices.GetSize() > 10000 || doc->materials.GetSize() > 100) doc->OnNewDocument();
    g_pDoc = nullptr;
}

int ObjImport(const uint8_t* data, size_t size) {
    ReadIntoModel(ReadObj, data, size);
    return 0;
}

int MtlImport(const uint8_t* data, size_t size) {
    ReadIntoModel(ReadMtl, data, size);
    return 0;
}

int Smd(const uint8_t* data, size_t size) {
    Host();
    static const std::string path = ScratchPath("model.smd");
    WriteFile(path, data, size);
    HalfLifeBindData().Reset();
    CZelkDoc doc;
    doc.OnNewDocument();
    const SExchangeFormat format = {"SMD", "*.smd", "smd", "Error reading SMD file."};
    ImportFromPath(doc, format, path, [](CZelkDoc& d, const SImportSource& source) {
        // Texture names are looked up in a folder of its own, kept empty.
        static const std::string folder = ScratchPath("textures");
        fs::create_directories(folder);
        ReadSmd(d, std::string_view(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size()), folder);
    });
    if (doc.workingState != nullptr) doc.OnEditUndo();
    g_pDoc = nullptr;
    return 0;
}

namespace {

// Takes the animation and drops it.
struct SDiscardingTarget : ISmdSequenceTarget {
    void AddAnimation(CAnimation* animation) override { delete animation; }
    void ClearCaches() override {}
    void AddBoneSegment(const CVector3&, const CVector3&) override {}
    void AddVertexPosition(const CVector3&) override {}
};

}  // namespace

int SmdSequence(const uint8_t* data, size_t size) {
    Host();
    static CZelkDoc* doc = [] {
        auto* d = new CZelkDoc;
        BuildModel(*d, "");
        return d;
    }();
    // Odd sizes read with bind matrices of a turned skeleton, even ones without.
    HalfLifeBindData().Reset();
    if (size % 2 == 1)
        for (int i = 0; i < doc->workingState->bones.GetSize(); ++i) {
            CMatrix4 turned(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, static_cast<float>(i), 2, 3, 1);
            HalfLifeBindData().smdBindMatrices.Add(turned);
        }
    SDiscardingTarget target;
    try {
        ReadSmdSequence(*doc, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", target);
    } catch (const std::exception&) {
        // A refused sequence is the expected outcome of most inputs.
    }
    return 0;
}

int MdlImport(const uint8_t* data, size_t size) {
    Host();
    // The model and the textures it names stay in a folder of their own.
    static const std::string path = [] {
        const std::string folder = ScratchPath("mdl");
        fs::create_directories(folder);
        return folder + "/model.mdl";
    }();
    WriteFile(path, data, size);
    CZelkDoc doc;
    doc.OnNewDocument();
    const SExchangeFormat format = {"MDL", "*.mdl", "mdl", "Error reading MDL file."};
    ImportFromPath(doc, format, path, ImportStudioModel);
    if (doc.workingState != nullptr) doc.OnEditUndo();
    g_pDoc = nullptr;
    return 0;
}

int Ms3d(const uint8_t* data, size_t size) {
    Host();
    static const std::string path = ScratchPath("model.ms3d");
    WriteFile(path, data, size);
    CZelkDoc doc;
    doc.OnNewDocument();
    const SExchangeFormat format = {"MS3D", "*.ms3d", "ms3d", "Error reading MS3D file."};
    ImportFromPath(doc, format, path, [](CZelkDoc& d, SImportSource& source) {
        // Texture names are looked up in a folder of its own, kept empty.
        static const std::string folder = ScratchPath("ms3d-textures");
        fs::create_directories(folder);
        source.normalsCurrent = ReadMs3d(d, source.bytes.data(), source.bytes.size(), source.path, folder);
    });
    if (doc.workingState != nullptr) doc.OnEditUndo();
    g_pDoc = nullptr;
    return 0;
}

// The formats the Assimp import target reads, chosen by the first byte;
// the last entry feeds the rest to the scene bytes' decoder instead, as
// though a child had sent them.
const char* const kAssimpExtensions[] = {"3ds", "blend", "fbx", "dae", "scene"};

int AssimpImport(const uint8_t* data, size_t size) {
    Host();
    if (size == 0) return 0;
    static const bool limited = [] {
        SetAssimpReadLimits({10.0, 1ull << 30});
        return true;
    }();
    (void)limited;
    const std::string extension = kAssimpExtensions[data[0] % std::size(kAssimpExtensions)];
    CZelkDoc doc;
    doc.OnNewDocument();
    const SExchangeFormat format = {extension, "*." + extension, extension, "Error reading " + extension + " file."};
    // Texture names resolve against an empty folder of their own.
    static const std::string folder = [] {
        const std::string path = ScratchPath("assimp");
        fs::create_directories(path);
        return path;
    }();
    const std::string path = ScratchPath("assimp-model.") + extension;
    WriteFile(path, data + 1, size - 1);
    ImportFromPath(doc, format, path, [&](CZelkDoc& d, const SImportSource& source) {
        if (extension == "scene")
            ImportAssimpScene(d, DecodeAssimpScene(source.bytes.data(), source.bytes.size()), "fbx", folder);
        else
            ReadWithAssimp(d, source.path, extension, folder);
    });
    if (doc.workingState != nullptr) doc.OnEditUndo();
    g_pDoc = nullptr;
    return 0;
}

int AnimFile(const uint8_t* data, size_t size) {
    Host();
    static CZelkDoc* doc = [] {
        auto* d = new CZelkDoc;
        BuildModel(*d, "");
        return d;
    }();
    try {
        const std::vector<uint8_t> bytes(data, data + size);
        DecodeAnimFile(bytes, "fuzz", doc->workingState->bones, doc->workingState->vertices);
    } catch (const CAnimFileError&) {
        // A refused file is the expected outcome of most inputs.
    }
    return 0;
}

int PluginDiscovery(const uint8_t* data, size_t size) {
    Host();
    // The bytes as a plug-in beside the model library, in a folder of their own.
    static const std::string folder = [] {
        const std::string path = ScratchPath("plugins");
        fs::create_directories(path);
        std::error_code error;
        fs::create_symlink(std::string(ZELK_PLUGIN_DIR) + "/msModelLib.so", path + "/msModelLib.so", error);
        // Discovery loads and unloads the model library each time; the
        // fuzzer keeps the coverage counters of an instrumented library, so
        // it must stay mapped.
        dlopen((path + "/msModelLib.so").c_str(), RTLD_NOW | RTLD_NODELETE);
        SetPluginDiscoverySeconds(2.0);
        return path;
    }();
    WriteFile(folder + "/msFuzz.so", data, size);
    DiscoverPlugins(folder);
    return 0;
}

const std::vector<STarget>& Targets() {
    static const std::vector<STarget> targets = {
        {"native_open", NativeOpen}, {"archive", Archive}, {"clipboard", ClipboardBlock},
        {"profile", Profile},        {"image_decode", ImageDecode}, {"obj_import", ObjImport},
        {"mtl_import", MtlImport},   {"smd", Smd},                  {"smd_sequence", SmdSequence},
        {"mdl_import", MdlImport},
        {"ms3d", Ms3d},
        {"assimp_import", AssimpImport},
        {"anim_file", AnimFile},     {"plugin_discovery", PluginDiscovery},
    };
    return targets;
}

// Seeds of the Assimp import target: the model exported by the program's
// own Assimp export, a small Blender file of the library's samples when
// they are installed, and the scene bytes a child sends for the model.
template <class SeedPath>
void WriteAssimpSeeds(CZelkDoc& doc, const SeedPath& seed) {
    auto withSelector = [](uint8_t selector, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> result{selector};
        result.insert(result.end(), bytes.begin(), bytes.end());
        return result;
    };
    auto fileBytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string scratch = ScratchPath("assimp-seed");
    const struct {
        uint8_t selector;
        const char* extension;
        const char* formatId;
    } exports[] = {{0, "3ds", "3ds"}, {2, "fbx", "fbx"}, {3, "dae", "collada"}};
    for (const auto& e : exports) {
        std::string error;
        const std::string path = scratch + "." + e.extension;
        if (ExportWithAssimpTo(doc, path, e.extension, e.formatId, error))
            WriteFile(seed("assimp_import", (std::string("model.") + e.extension).c_str()),
                      withSelector(e.selector, fileBytes(path)));
        fs::remove(path);
    }
    const std::string blend = "/usr/share/assimp/models/BLEND/BlenderDefault_250_Compressed.blend";
    if (fs::exists(blend)) WriteFile(seed("assimp_import", "cube.blend"), withSelector(1, fileBytes(blend)));
    std::string error;
    const std::string dae = scratch + ".dae";
    if (ExportWithAssimpTo(doc, dae, "dae", "collada", error)) {
        Assimp::Importer importer;
        if (const aiScene* scene = importer.ReadFile(dae, kAssimpImportFlags))
            WriteFile(seed("assimp_import", "model.scene"),
                      withSelector(4, EncodeAssimpScene(FlattenAssimpScene(*scene))));
        fs::remove(dae);
    }
}

void WriteSeeds(const std::string& folder) {
    CRecordingHostServices& host = Host();
    for (const STarget& target : Targets()) fs::create_directories(fs::path(folder) / target.name);
    auto seed = [&](const char* target, const char* name) { return (fs::path(folder) / target / name).string(); };

    const std::string texture = seed("image_decode", "texture.tga");
    WriteFile(texture, TestPicture("tga"));
    WriteFile(seed("image_decode", "picture.bmp"), TestPicture("bmp"));

    CZelkDoc doc;
    BuildModel(doc, texture);
    doc.OnSaveDocument(seed("native_open", "model.zlm"));
    CZelkDoc empty;
    empty.OnNewDocument();
    empty.OnSaveDocument(seed("native_open", "empty.zlm"));

    g_pDoc = &doc;
    doc.SelectAll();
    WriteFile(seed("clipboard", "selection.bin"), doc.BuildClipboardBlock());
    // The OBJ export writes the library beside the model; the texture is named
    // by its file name only.
    WriteObjFile(doc, seed("obj_import", "model.obj"));
    fs::rename(seed("obj_import", "model.mtl"), seed("mtl_import", "model.mtl"));

    // An archive of the shape the archive target reads, written by the archive itself.
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        ar << std::string("seed");
        ar.WriteObjectList(doc.workingState->vertices);
        ar.WriteObjectList(doc.materials);
        ar.WriteObjectList(doc.workingState->nodes);
        ar.WriteObjectList(doc.workingState->walls);
        ar.WriteObjectList(doc.workingState->bones);
    }
    WriteFile(seed("archive", "lists.bin"), bytes);

    host.profile.Clear();
    CSettings settings;
    settings.Save();
    std::ostringstream ini;
    ini << "[Settings]\n";
    for (const auto& [key, value] : host.profile.Values()) ini << key.second << '=' << value << '\n';
    ini << "[BarState]\nPerspective=layout2|name=Viewports;state=768|\n";
    const std::string text = ini.str();
    WriteFile(seed("profile", "settings.ini"), reinterpret_cast<const uint8_t*>(text.data()), text.size());

    WriteSmdReference(doc, seed("smd", "model.smd"));
    WriteSmdSequence(doc, seed("smd_sequence", "walk.smd"), doc.workingState->animations, 0, false);

    // Studio models from the tests' writer: the quad, and one with a second
    // bone, body part and sequence, fans and spans over several frames.
    mini_studio::SStudio studio = mini_studio::Quad();
    WriteFile(seed("mdl_import", "quad.mdl"), mini_studio::Write(studio));
    studio.bones.push_back(mini_studio::Child(0));
    mini_studio::SModel second = studio.bodyParts[0];
    second.name = "second";
    second.vertexBones = {1, 1, 0, 1};
    mini_studio::AddCommand(second.meshes[0], true, {{3, 0, 1, 1}, {2, 0, 0, 1}, {1, 0, 1, 0}});
    studio.bodyParts.push_back(second);
    mini_studio::SSequence walk;
    walk.label = "walk";
    walk.frames = 4;
    walk.motionFlags = 1;
    walk.streams.resize(2);
    walk.streams[0][0] = {mini_studio::Span(2, 2), 1, 2, mini_studio::Span(1, 2), 7};
    walk.streams[1][4] = {mini_studio::Span(1, 4), 300};
    studio.sequences.push_back(walk);
    WriteFile(seed("mdl_import", "walk.mdl"), mini_studio::Write(studio));
    WriteMs3dFile(doc, seed("ms3d", "model.ms3d"));
    WriteAssimpSeeds(doc, seed);
    CAnimation turning;
    for (int f = 0; f < 3; ++f) {
        CAnimation::Frame frame;
        for (CBone* bone : doc.workingState->bones) {
            CAnimation::Frame::Key key;
            key.Bone = bone;
            key.Rotation = CQuaternion(0.0f, 0.6f, 0.0f, 0.8f);
            frame.Keys.Add(key);
        }
        frame.Offset = CVector3(0.0f, static_cast<float>(f), 0.0f);
        turning.Frames.Add(frame);
    }
    WriteFile(seed("anim_file", "turning.anim"), EncodeAnimFile(turning, doc.workingState->bones));
    // The first bytes of a shared object's header, and text: discovery must
    // leave both out quietly.
    const std::string notAPlugin = "not a plug-in\n";
    WriteFile(seed("plugin_discovery", "text.so"), reinterpret_cast<const uint8_t*>(notAPlugin.data()),
              notAPlugin.size());
    const uint8_t elf[] = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0x3e, 0, 1, 0, 0, 0};
    WriteFile(seed("plugin_discovery", "header.so"), elf, sizeof elf);
    g_pDoc = nullptr;
}

}  // namespace fuzz
