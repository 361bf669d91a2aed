#include "exchange/PluginHost.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "document/ZelkDoc.h"
#include "exchange/MsPlugIn.h"
#include "model/PathUtil.h"
#include "model/Triangle.h"
#include "platform/BoundedChild.h"
#include "platform/HostServices.h"
#include "platform/ProgramPaths.h"
#include "resources/CommandIds.h"

namespace {

const char* const kModelLibrary = "msModelLib.so";

std::string g_pluginFolder;

// A library opened by full path, closed with the object.
class CLibrary {
public:
    explicit CLibrary(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~CLibrary() {
        if (m_handle != nullptr) dlclose(m_handle);
    }
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;
    bool IsLoaded() const { return m_handle != nullptr; }
    void* Symbol(const char* name) const { return m_handle != nullptr ? dlsym(m_handle, name) : nullptr; }

private:
    void* m_handle;
};

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The functions of the companion library the host calls.
struct SModelLibrary {
#define ZELK_MS_FUNCTIONS(X)                                                                                      \
    X(msModel_AddMaterial) X(msModel_GetMaterialAt) X(msModel_GetMeshAt) X(msModel_AddMesh) X(msModel_Destroy)   \
    X(msMesh_GetTriangleCount) X(msMesh_GetVertexCount) X(msMesh_GetName) X(msMesh_SetVertexNormalAt)            \
    X(msMesh_AddVertexNormal) X(msMesh_GetTriangleAt) X(msMesh_AddTriangle) X(msMesh_GetVertexAt)                \
    X(msMesh_AddVertex) X(msMesh_SetMaterialIndex) X(msMesh_GetMaterialIndex) X(msMesh_SetName)                  \
    X(msMaterial_GetDiffuseTexture) X(msMaterial_GetName) X(msMaterial_SetDiffuse) X(msMaterial_SetDiffuseTexture) \
    X(msMaterial_SetName) X(msTriangle_SetSmoothingGroup) X(msTriangle_SetNormalIndices)                         \
    X(msTriangle_SetVertexIndices) X(msVertex_SetTexCoords) X(msVertex_SetBoneIndex) X(msVertex_SetVertex)
#define ZELK_MS_MEMBER(name) decltype(&::name) name = nullptr;
    ZELK_MS_FUNCTIONS(ZELK_MS_MEMBER)
#undef ZELK_MS_MEMBER

    std::unique_ptr<CLibrary> library;

    // Opens the library of folder and resolves every function; false (and
    // nothing usable) when it does not load or lacks one of them.
    bool Load(const std::string& folder) {
        library = std::make_unique<CLibrary>(JoinPath(folder, kModelLibrary));
        if (!library->IsLoaded()) return false;
        bool complete = true;
#define ZELK_MS_RESOLVE(name)                                                  \
    name = reinterpret_cast<decltype(&::name)>(library->Symbol(#name)); \
    complete = complete && name != nullptr;
        ZELK_MS_FUNCTIONS(ZELK_MS_RESOLVE)
#undef ZELK_MS_RESOLVE
        return complete;
    }
};

// A zeroed model record that the library's storage is released with.
class CModelRecord {
public:
    explicit CModelRecord(const SModelLibrary& library) : m_library(library) {}
    ~CModelRecord() { m_library.msModel_Destroy(Get()); }
    CModelRecord(const CModelRecord&) = delete;
    CModelRecord& operator=(const CModelRecord&) = delete;
    msModel* Get() { return reinterpret_cast<msModel*>(m_bytes); }
    int32_t Int(int offset) const {
        int32_t value = 0;
        std::memcpy(&value, m_bytes + offset, sizeof value);
        return value;
    }

private:
    const SModelLibrary& m_library;
    alignas(8) unsigned char m_bytes[kMsModelRecordSize] = {};
};

// Runs the plug-in file on the record: load, create, execute, delete,
// unload. False when the file does not load, lacks its entry or gives no
// object. Whatever the plug-in throws is caught while its code is still
// loaded and reported as a failure of our own once it is deleted.
bool ExecutePlugin(const std::string& path, msModel* model) {
    CLibrary library(path);
    auto create = reinterpret_cast<CreatePlugInFunction>(library.Symbol(MS_PLUGIN_ENTRY));
    if (create == nullptr) return false;
    bool failed = false;
    {
        std::unique_ptr<CMsPlugIn> plugin;
        try {
            plugin.reset(create());
            if (plugin) plugin->Execute(model);
        } catch (...) {
            failed = true;
        }
        if (!plugin && !failed) return false;
    }
    if (failed) throw std::runtime_error("the plug-in failed");
    return true;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Whether the file name is one a plug-in may have.
bool IsPluginName(const std::string& name) {
    if (name == kModelLibrary) return false;
    const std::string lower = Lower(name);
    return lower.size() >= 5 && lower.compare(0, 2, "ms") == 0 && lower.compare(lower.size() - 3, 3, ".so") == 0;
}

// Longest title kept from a plug-in (a menu item's text).
constexpr size_t kMaxTitleBytes = 256;
// The time the examination of one plug-in may take, from its child's start.
double g_probeSeconds = 5.0;

// What the child that examines a plug-in sends: a header, then the title.
struct SProbeAnswer {
    uint32_t magic;
    int32_t type;  // 0: no plug-in (no entry point, no object)
    uint32_t titleBytes;
};
constexpr uint32_t kProbeMagic = 0x5A504C47;
constexpr size_t kMaxProbeAnswerBytes = sizeof(SProbeAnswer) + kMaxTitleBytes;
// Memory a plug-in may map while it is created and asked its type.
constexpr uint64_t kProbeAddressSpaceBytes = 1ull << 30;

// Whether the bytes are a whole answer: the header and as much title as it
// announces (a title longer than allowed is whole at once, and refused). The
// answer counts then, even while a process the plug-in started still holds
// the pipe open.
bool ProbeAnswerIsWhole(const std::string& bytes) {
    SProbeAnswer answer{};
    if (bytes.size() < sizeof answer) return false;
    std::memcpy(&answer, bytes.data(), sizeof answer);
    return answer.titleBytes > kMaxTitleBytes || bytes.size() >= sizeof answer + answer.titleBytes;
}

// The child: loads the plug-in, creates its object and asks its type and
// title, then sends them down out; the child's exit code.
int ProbeInChild(const std::string& path, int out) {
    SProbeAnswer answer = {kProbeMagic, 0, 0};
    const char* title = "";
    // Neither the library nor the object is released: the process ends
    // right after the answer, and unloading would only cost time.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto create =
        reinterpret_cast<CreatePlugInFunction>(library != nullptr ? dlsym(library, MS_PLUGIN_ENTRY) : nullptr);
    try {
        if (CMsPlugIn* plugin = create != nullptr ? create() : nullptr) {
            answer.type = plugin->GetType();
            if (answer.type == CMsPlugIn::eTypeImport || answer.type == CMsPlugIn::eTypeExport) {
                title = plugin->GetTitle();
                if (title == nullptr) title = "";
            }
        }
    } catch (...) {
        // A plug-in that throws is no usable plug-in, as one without an object.
        answer.type = 0;
        title = "";
    }
    answer.titleBytes = static_cast<uint32_t>(strnlen(title, kMaxTitleBytes));
    const bool sent = WriteAllBytes(out, &answer, sizeof answer) && WriteAllBytes(out, title, answer.titleBytes);
    return sent ? 0 : 3;
}

// Why a plug-in was left out at discovery, for standard error.
enum class EProbeFailure { None, NotExamined, Crashed, TimedOut, BadAnswer };

// Checks the child's answer, which must be exactly a header and its title;
// the record gets the type and title.
EProbeFailure ParseProbeAnswer(const std::string& bytes, msPluginInfo& record) {
    SProbeAnswer answer{};
    if (bytes.size() < sizeof answer) return EProbeFailure::BadAnswer;
    std::memcpy(&answer, bytes.data(), sizeof answer);
    if (answer.magic != kProbeMagic || answer.titleBytes > kMaxTitleBytes ||
        bytes.size() != sizeof answer + answer.titleBytes)
        return EProbeFailure::BadAnswer;
    std::string title = bytes.substr(sizeof answer);
    if (title.find('\0') != std::string::npos) return EProbeFailure::BadAnswer;
    record.type = answer.type;
    record.title = std::move(title);
    return EProbeFailure::None;
}

// What came of examining a plug-in in its child.
EProbeFailure JudgeProbe(const SChildRun& run, msPluginInfo& probed) {
    if (!run.started) return EProbeFailure::NotExamined;
    if (run.outcome.timedOut) return EProbeFailure::TimedOut;
    if (!run.outcome.received) return EProbeFailure::BadAnswer;
    // A child that ended before it answered crashed, however it ended (a
    // sanitizer, say, ends it with an exit code); an answer counts only
    // from a child that ended normally.
    if (run.outcome.signal != 0 || run.answer.size() < sizeof(SProbeAnswer)) return EProbeFailure::Crashed;
    if (run.outcome.exitCode != 0) return EProbeFailure::BadAnswer;
    return ParseProbeAnswer(run.answer, probed);
}

// The record of a usable plug-in from its examination, or false; a plug-in
// that crashed, hung or answered nonsense is left out with a line on
// standard error.
bool RecordFromProbe(const std::string& folder, const std::string& name, const SChildRun& run,
                     msPluginInfo& record) {
    const std::string path = JoinPath(folder, name);
    msPluginInfo probed;
    switch (JudgeProbe(run, probed)) {
        case EProbeFailure::None: break;
        case EProbeFailure::NotExamined:
            // The editor's own limits, not the plug-in, are to blame.
            std::fprintf(stderr,
                         "zelk: plug-in %s left out: the editor could not start a process to examine it (%s)\n",
                         path.c_str(), std::strerror(run.outcome.startError));
            return false;
        case EProbeFailure::Crashed:
            std::fprintf(stderr, "zelk: plug-in %s left out: it crashed when examined\n", path.c_str());
            return false;
        case EProbeFailure::TimedOut:
            std::fprintf(stderr, "zelk: plug-in %s left out: it did not answer within %g s\n", path.c_str(),
                         g_probeSeconds);
            return false;
        case EProbeFailure::BadAnswer:
            std::fprintf(stderr, "zelk: plug-in %s left out: its answer was not understood\n", path.c_str());
            return false;
    }
    if (probed.type != CMsPlugIn::eTypeImport && probed.type != CMsPlugIn::eTypeExport) return false;
    record.title = probed.title;
    record.dllName = name;
    record.type = probed.type;
    return true;
}

}  // namespace

void SetPluginDiscoverySeconds(double seconds) { g_probeSeconds = seconds; }

namespace {

// --- export ------------------------------------------------------------------------

// Gives the plug-in the model: materials from the document, meshes from
// model, a copy of the working state whose groups carry their material
// index (CZelkDoc::CreateState). The copy's vertices are split by texture
// coordinates, which the document itself never sees.
void BuildExportModel(const SModelLibrary& lib, const CZelkDoc& doc, CState& model, msModel* record) {
    const float white[4] = {1, 1, 1, 1};
    for (const CMaterial* source : doc.materials) {
        msMaterial* material = lib.msModel_GetMaterialAt(record, lib.msModel_AddMaterial(record));
        if (material == nullptr) throw std::runtime_error("no material");
        lib.msMaterial_SetName(material, source->GetName().c_str());
        lib.msMaterial_SetDiffuseTexture(material, GetPathFileName(source->GetTexturePath()).c_str());
        lib.msMaterial_SetDiffuse(material, white);
    }
    // One texture coordinate per vertex: a split vertex is appended and split in turn.
    CVertexArray& vertices = model.vertices;
    for (int i = 0; i < vertices.GetSize(); ++i) vertices.GetAt(i)->SplitByTexCoords(vertices);

    std::unordered_map<const CSmoothingGroup*, int> smoothingIndex;
    for (int i = 0; i < model.smoothingGroups.GetSize(); ++i) smoothingIndex.emplace(model.smoothingGroups.GetAt(i), i);

    for (const CGroup* group : model.groups) {
        msMesh* mesh = lib.msModel_GetMeshAt(record, lib.msModel_AddMesh(record));
        if (mesh == nullptr) throw std::runtime_error("no mesh");
        lib.msMesh_SetName(mesh, group->name.c_str());
        lib.msMesh_SetMaterialIndex(mesh, std::max(group->materialIndex, 0));
        // The corner vertices in order of first use, and their texture coordinates.
        std::vector<const CVertex*> used;
        std::unordered_map<const CVertex*, int> position;
        std::vector<CTexCoord> uvOf;
        for (const CTriangle* triangle : group->triangles)
            for (int c = 0; c < 3; ++c) {
                auto [it, added] = position.emplace(triangle->vertices[c], static_cast<int>(used.size()));
                if (added) {
                    used.push_back(triangle->vertices[c]);
                    uvOf.push_back(triangle->texCoords[c]);
                } else {
                    uvOf[static_cast<size_t>(it->second)] = triangle->texCoords[c];
                }
            }
        if (used.size() > 65536) throw std::runtime_error("too many vertices for a mesh");
        for (size_t i = 0; i < used.size(); ++i) {
            msVertex* vertex = lib.msMesh_GetVertexAt(mesh, lib.msMesh_AddVertex(mesh));
            if (vertex == nullptr) throw std::runtime_error("no vertex");
            const float p[3] = {used[i]->x, used[i]->y, used[i]->z};
            const float uv[2] = {uvOf[i].u, uvOf[i].v};
            lib.msVertex_SetVertex(vertex, p);
            lib.msVertex_SetTexCoords(vertex, uv);
            lib.msVertex_SetBoneIndex(vertex, static_cast<int8_t>(used[i]->boneIndex));
        }
        for (int j = 0; j < group->triangles.GetSize(); ++j) {
            const CTriangle* source = group->triangles.GetAt(j);
            msTriangle* triangle = lib.msMesh_GetTriangleAt(mesh, lib.msMesh_AddTriangle(mesh));
            if (triangle == nullptr) throw std::runtime_error("no triangle");
            uint16_t corners[3];
            for (int c = 0; c < 3; ++c) corners[c] = static_cast<uint16_t>(position[source->vertices[c]]);
            const uint16_t normals[3] = {static_cast<uint16_t>(3 * j), static_cast<uint16_t>(3 * j + 1),
                                         static_cast<uint16_t>(3 * j + 2)};
            lib.msTriangle_SetVertexIndices(triangle, corners);
            lib.msTriangle_SetNormalIndices(triangle, normals);
            const auto found = smoothingIndex.find(source->smoothingGroup);
            const int smoothing = found != smoothingIndex.end() ? found->second : -1;
            lib.msTriangle_SetSmoothingGroup(triangle, static_cast<uint8_t>(smoothing % 256));
            for (int c = 0; c < 3; ++c) {
                const CVector3& n = source->cornerNormals[c];
                const float normal[3] = {n.x, n.y, n.z};
                lib.msMesh_SetVertexNormalAt(mesh, lib.msMesh_AddVertexNormal(mesh), normal);
            }
        }
    }
}

// Puts the working model back from the backup; the tool may hold objects
// of the model that was replaced.
void RestoreBackup(CZelkDoc& doc) {
    doc.RestoreState(doc.backupState);
    Host().CancelCurrentTool();
    Host().ActivateCurrentTool();
}

// Runs an export plug-in on a copy of the working state: the document stays
// exactly as it was (a restore from a copy would give a group without a
// material the default one), and records no step.
void RunExport(const SModelLibrary& lib, const std::string& path, CZelkDoc& doc) {
    const std::unique_ptr<CState> model(doc.CreateState());
    try {
        CModelRecord record(lib);
        BuildExportModel(lib, doc, *model, record.Get());
        ExecutePlugin(path, record.Get());
    } catch (...) {
        // The plug-in reports its own failures.
    }
}

// --- import ------------------------------------------------------------------------

template <class T>
T* Checked(T* handle) {
    if (handle == nullptr) throw std::runtime_error("missing record");
    return handle;
}

int32_t CheckedCount(int32_t count) {
    if (count < 0) throw std::runtime_error("negative count");
    return count;
}

template <class T>
T ReadAt(const void* record, int offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

void ConvertImportedModel(const SModelLibrary& lib, CZelkDoc& doc, CModelRecord& record) {
    msModel* model = record.Get();
    const int materialBase = doc.materials.GetSize();
    const int materialCount = CheckedCount(record.Int(kMsModelMaterialCountOffset));
    char text[kMsNameSize];
    for (int m = 0; m < materialCount; ++m) {
        msMaterial* source = Checked(lib.msModel_GetMaterialAt(model, m));
        auto material = std::make_unique<CMaterial>();
        text[0] = '\0';
        lib.msMaterial_GetName(source, text, kMsNameSize);
        text[kMsNameSize - 1] = '\0';
        material->SetName(text);
        text[0] = '\0';
        lib.msMaterial_GetDiffuseTexture(source, text, kMsNameSize);
        text[kMsNameSize - 1] = '\0';
        material->LoadTexture(text);
        doc.materials.Add(material.release());
    }
    Host().RefreshPanels(PANEL_MATERIALS);

    CSmoothingGroup* smoothingGroups[32] = {};
    const int meshCount = CheckedCount(record.Int(kMsModelMeshCountOffset));
    for (int m = 0; m < meshCount; ++m) {
        msMesh* mesh = Checked(lib.msModel_GetMeshAt(model, m));
        auto* group = new CGroup();
        text[0] = '\0';
        lib.msMesh_GetName(mesh, text, kMsNameSize);
        text[kMsNameSize - 1] = '\0';
        group->name = text;
        const int material = lib.msMesh_GetMaterialIndex(mesh);
        if (material >= 0) group->material = doc.GetMaterial(material + materialBase);
        doc.AddGroup(group);

        const int base = doc.workingState->vertices.GetSize();
        const int vertexCount = CheckedCount(lib.msMesh_GetVertexCount(mesh));
        std::vector<CTexCoord> uvs;
        for (int v = 0; v < vertexCount; ++v) {
            const msVertex* source = Checked(lib.msMesh_GetVertexAt(mesh, v));
            auto* vertex = new CVertex(ReadAt<float>(source, kMsVertexPositionOffset),
                                       ReadAt<float>(source, kMsVertexPositionOffset + 4),
                                       ReadAt<float>(source, kMsVertexPositionOffset + 8), false);
            vertex->boneIndex = ReadAt<int8_t>(source, kMsVertexBoneOffset);
            doc.AddVertex(vertex);
            uvs.emplace_back(ReadAt<float>(source, kMsVertexUOffset), ReadAt<float>(source, kMsVertexVOffset));
        }
        const int triangleCount = CheckedCount(lib.msMesh_GetTriangleCount(mesh));
        for (int t = 0; t < triangleCount; ++t) {
            const msTriangle* source = Checked(lib.msMesh_GetTriangleAt(mesh, t));
            int index[3];
            for (int c = 0; c < 3; ++c) {
                index[c] = ReadAt<uint16_t>(source, kMsTriangleIndicesOffset + 2 * c);
                // An index past its own mesh would bind another mesh's vertex.
                if (index[c] >= vertexCount) throw std::runtime_error("vertex index outside its mesh");
            }
            if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2]) continue;
            CVertexArray& vertices = doc.workingState->vertices;
            auto* triangle = new CTriangle(vertices.GetAt(base + index[0]), vertices.GetAt(base + index[1]),
                                           vertices.GetAt(base + index[2]));
            for (int c = 0; c < 3; ++c) triangle->texCoords[c] = uvs[static_cast<size_t>(index[c])];
            const uint8_t smoothing = ReadAt<uint8_t>(source, kMsTriangleSmoothingOffset);
            if (smoothing < 32) {
                if (smoothingGroups[smoothing] == nullptr)
                    smoothingGroups[smoothing] =
                        doc.workingState->smoothingGroups.GetAt(doc.CreateSmoothingGroup(std::to_string(smoothing)));
                smoothingGroups[smoothing]->AddTriangle(triangle);
            }
            group->AddTriangle(triangle);
        }
    }
}

void RefreshModelPanels() { Host().RefreshPanels(PANEL_GROUPS | PANEL_SMOOTHING_GROUPS | PANEL_MATERIALS); }

void RunImport(const SModelLibrary& lib, const std::string& path, CZelkDoc& doc) {
    const int materials = doc.materials.GetSize();
    try {
        CModelRecord record(lib);
        if (ExecutePlugin(path, record.Get())) ConvertImportedModel(lib, doc, record);
    } catch (...) {
        Host().MessageBox("Error importing file.", "", EMsgIcon::Error, EMsgButtons::Ok);
        RestoreBackup(doc);
        while (doc.materials.GetSize() > materials && doc.materials.GetSize() > 1)
            doc.materials.DeleteAt(doc.materials.GetSize() - 1);
        doc.DeleteEmptyGroups();
        RefreshModelPanels();
        Host().RedrawViews();
        return;
    }
    doc.UpdateIsEmpty();
    doc.CalculateNormals();
    doc.DeleteEmptyGroups();
    doc.RebuildSelection();
    RefreshModelPanels();
    doc.SaveState("Import");
}

}  // namespace

SPluginDiscovery DiscoverPlugins(const std::string& folder) {
    SPluginDiscovery result;
    {
        SModelLibrary library;
        if (!library.Load(folder)) return result;
    }
    result.libraryFound = true;
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (IsPluginName(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    // Each plug-in in a child of its own, so that one that crashes or hangs
    // when it is created cannot take the editor down; many side by side, so
    // that plug-ins that never answer hold start-up for about one time limit
    // for each place they fill, and each with a time limit of its own, so
    // that none loses its answer to another's delay. Only as many at once as
    // the editor's process and file limits leave room for.
    std::vector<SChildRun> runs(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string path = JoinPath(folder, names[i]);
        runs[i].work = [path](int out) { return ProbeInChild(path, out); };
    }
    RunBoundedChildren({g_probeSeconds, kProbeAddressSpaceBytes}, runs, kMaxProbeAnswerBytes, kMostChildrenAtOnce,
                       ProbeAnswerIsWhole);
    for (size_t i = 0; i < names.size(); ++i) {
        msPluginInfo record;
        if (!RecordFromProbe(folder, names[i], runs[i], record)) continue;
        record.command = ID_PLUGIN_FIRST + static_cast<int>(result.plugins.size());
        result.plugins.push_back(record);
    }
    return result;
}

void RunPluginCommand(const std::string& folder, const msPluginInfo& record, CZelkDoc& doc) {
    // The companion library stays loaded: plug-ins share this instance of it.
    static std::map<std::string, std::unique_ptr<SModelLibrary>> loaded;
    std::unique_ptr<SModelLibrary>& library = loaded[folder];
    if (!library) {
        auto candidate = std::make_unique<SModelLibrary>();
        if (!candidate->Load(folder)) return;
        library = std::move(candidate);
    }
    delete doc.backupState;
    doc.backupState = nullptr;
    doc.backupState = doc.CreateState();
    const std::string path = JoinPath(folder, record.dllName);
    if (record.type == CMsPlugIn::eTypeExport)
        RunExport(*library, path, doc);
    else
        RunImport(*library, path, doc);
}

std::string PluginFolder() { return g_pluginFolder.empty() ? GetProgramFolder() : g_pluginFolder; }

void SetPluginFolder(const std::string& folder) { g_pluginFolder = folder; }
