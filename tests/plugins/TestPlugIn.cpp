// The plug-ins the tests run, one source built once per kind (ZELK_PLUGIN_KIND):
//   1 import: a material and two meshes of 4 vertices (smoothing bytes 0 and
//     40, a triangle using one vertex twice);
//   2 export: writes what it received to the file named by ZELK_PLUGIN_OUT;
//   3 a plug-in of type 3; 4 no CreatePlugIn; 5 CreatePlugIn gives null;
//   6 an import that throws; 7 an import whose triangle names vertex 4 of a
//     4-vertex mesh; 8 CreatePlugIn dereferences null (a crash at
//     discovery); 9 CreatePlugIn never returns (a hang at discovery), and
//     first leaves a mark when ZELK_PLUGIN_MARKS names a folder: a file named
//     by its process id, locked for as long as the process lives;
//   10 an import only while ZELK_PLUGIN_MARKED marks of living processes
//     are in ZELK_PLUGIN_MARKS: it waits for them to appear, and gives no
//     object as soon as it finds one whose process has ended;
//   11 an import whose CreatePlugIn first starts a helper process that
//     keeps every descriptor open (the answer's pipe too) and leaves a mark
//     as kind 9 does, then waits forever; the plug-in answers once the
//     mark is there.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "exchange/MsPlugIn.h"

namespace {

void AddVertex(msMesh* mesh, float x, float y, float z, float u, float v, int8_t bone) {
    msVertex* vertex = msMesh_GetVertexAt(mesh, msMesh_AddVertex(mesh));
    const float position[3] = {x, y, z};
    const float uv[2] = {u, v};
    msVertex_SetVertex(vertex, position);
    msVertex_SetTexCoords(vertex, uv);
    msVertex_SetBoneIndex(vertex, bone);
}

void AddTriangle(msMesh* mesh, uint16_t a, uint16_t b, uint16_t c, uint8_t smoothing) {
    msTriangle* triangle = msMesh_GetTriangleAt(mesh, msMesh_AddTriangle(mesh));
    const uint16_t indices[3] = {a, b, c};
    msTriangle_SetVertexIndices(triangle, indices);
    msTriangle_SetSmoothingGroup(triangle, smoothing);
}

// A unit square of 4 vertices at height z.
msMesh* AddSquare(msModel* model, const char* name, float z) {
    msMesh* mesh = msModel_GetMeshAt(model, msModel_AddMesh(model));
    msMesh_SetName(mesh, name);
    AddVertex(mesh, 0, 0, z, 0, 0, -1);
    AddVertex(mesh, 1, 0, z, 1, 0, 2);
    AddVertex(mesh, 1, 1, z, 1, 1, -1);
    AddVertex(mesh, 0, 1, z, 0, 1, -1);
    return mesh;
}

void Import(msModel* model) {
    msMaterial* material = msModel_GetMaterialAt(model, msModel_AddMaterial(model));
    msMaterial_SetName(material, "Plug-in material");
    msMaterial_SetDiffuseTexture(material, "missing.png");
    msMesh* first = AddSquare(model, "first", 0);
    AddTriangle(first, 0, 1, 2, 0);
    AddTriangle(first, 0, 2, 3, 40);
    AddTriangle(first, 1, 1, 3, 0);
    msMesh* second = AddSquare(model, "second", 5);
    msMesh_SetMaterialIndex(second, 0);
    AddTriangle(second, 0, 1, 2, 0);
    AddTriangle(second, 0, 2, 3, 0);
}

void Export(msModel* model) {
    const char* path = std::getenv("ZELK_PLUGIN_OUT");
    if (path == nullptr) return;
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) return;
    char text[kMsNameSize];
    for (int m = 0; m < msModel_GetMaterialCount(model); ++m) {
        msMaterial* material = msModel_GetMaterialAt(model, m);
        float colour[4];
        msMaterial_GetDiffuse(material, colour);
        msMaterial_GetName(material, text, sizeof text);
        std::fprintf(out, "material %s|", text);
        msMaterial_GetDiffuseTexture(material, text, sizeof text);
        std::fprintf(out, "%s| %g %g %g %g\n", text, colour[0], colour[1], colour[2], colour[3]);
    }
    for (int m = 0; m < msModel_GetMeshCount(model); ++m) {
        msMesh* mesh = msModel_GetMeshAt(model, m);
        msMesh_GetName(mesh, text, sizeof text);
        std::fprintf(out, "mesh %s %d %d %d %d\n", text, msMesh_GetMaterialIndex(mesh), msMesh_GetVertexCount(mesh),
                     msMesh_GetTriangleCount(mesh), msMesh_GetVertexNormalCount(mesh));
        for (int v = 0; v < msMesh_GetVertexCount(mesh); ++v) {
            msVertex* vertex = msMesh_GetVertexAt(mesh, v);
            float p[3], uv[2];
            msVertex_GetVertex(vertex, p);
            msVertex_GetTexCoords(vertex, uv);
            std::fprintf(out, "v %g %g %g %g %g %d\n", p[0], p[1], p[2], uv[0], uv[1], msVertex_GetBoneIndex(vertex));
        }
        for (int t = 0; t < msMesh_GetTriangleCount(mesh); ++t) {
            msTriangle* triangle = msMesh_GetTriangleAt(mesh, t);
            uint16_t vi[3], ni[3];
            msTriangle_GetVertexIndices(triangle, vi);
            msTriangle_GetNormalIndices(triangle, ni);
            std::fprintf(out, "t %d %d %d %d %d %d %d\n", vi[0], vi[1], vi[2], ni[0], ni[1], ni[2],
                         msTriangle_GetSmoothingGroup(triangle));
        }
        for (int n = 0; n < msMesh_GetVertexNormalCount(mesh); ++n) {
            float normal[3];
            msMesh_GetVertexNormalAt(mesh, n, normal);
            std::fprintf(out, "n %g %g %g\n", normal[0], normal[1], normal[2]);
        }
    }
    std::fclose(out);
}

// Kind 9's mark: locked under a temporary name first, so that a mark that
// can be seen is always locked while its process lives.
[[maybe_unused]] void LeaveMark() {
    const char* folder = std::getenv("ZELK_PLUGIN_MARKS");
    if (folder == nullptr) return;
    const std::string mark = std::string(folder) + "/" + std::to_string(getpid());
    const int fd = open((mark + ".new").c_str(), O_CREAT | O_RDWR, 0644);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) return;
    rename((mark + ".new").c_str(), mark.c_str());
}

// Kind 10: the number of marks of living processes in the folder, or -1 when
// one of them belongs to a process that has ended (its lock is free).
int LivingMarks(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 0;
    int living = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || name.find('.') != std::string::npos) continue;
        const int fd = open((folder + "/" + name).c_str(), O_RDONLY);
        if (fd < 0) continue;
        const bool unlocked = flock(fd, LOCK_SH | LOCK_NB) == 0;
        close(fd);
        if (unlocked) {
            living = -1;
            break;
        }
        ++living;
    }
    closedir(dir);
    return living;
}

[[maybe_unused]] bool MarkedProcessesLiveSideBySide() {
    const char* folder = std::getenv("ZELK_PLUGIN_MARKS");
    const char* wanted = std::getenv("ZELK_PLUGIN_MARKED");
    if (folder == nullptr || wanted == nullptr) return false;
    for (;;) {
        const int living = LivingMarks(folder);
        if (living < 0) return false;
        if (living >= std::atoi(wanted)) return true;
        usleep(10000);
    }
}

class CTestPlugIn : public CMsPlugIn {
public:
    int GetType() override {
        if (ZELK_PLUGIN_KIND == 2) return eTypeExport;
        if (ZELK_PLUGIN_KIND == 3) return 3;
        return eTypeImport;
    }
    const char* GetTitle() override {
        switch (ZELK_PLUGIN_KIND) {
            case 1: return "Test Import...";
            case 2: return "Test Export...";
            case 6: return "Throwing Import...";
            case 7: return "Bad Index Import...";
            case 10: return "Side By Side Import...";
            case 11: return "Helper Import...";
            default: return "Other";
        }
    }
    int Execute(msModel* model) override {
        if (ZELK_PLUGIN_KIND == 1) Import(model);
        if (ZELK_PLUGIN_KIND == 2) Export(model);
        if (ZELK_PLUGIN_KIND == 6) {
            AddSquare(model, "half", 0);
            throw std::runtime_error("plug-in failure");
        }
        if (ZELK_PLUGIN_KIND == 7) AddTriangle(AddSquare(model, "bad", 0), 0, 1, 4, 0);
        return 0;
    }
};

}  // namespace

#if ZELK_PLUGIN_KIND != 4
extern "C" __attribute__((visibility("default"))) CMsPlugIn* CreatePlugIn() {
    if (ZELK_PLUGIN_KIND == 5) return nullptr;
    if (ZELK_PLUGIN_KIND == 8) {
        volatile int* nothing = nullptr;
        return reinterpret_cast<CMsPlugIn*>(static_cast<intptr_t>(*nothing));
    }
    if (ZELK_PLUGIN_KIND == 9) {
        LeaveMark();
        for (;;) pause();
    }
    if (ZELK_PLUGIN_KIND == 10 && !MarkedProcessesLiveSideBySide()) return nullptr;
    if (ZELK_PLUGIN_KIND == 11) {
        if (fork() == 0) {
            LeaveMark();
            for (;;) pause();
        }
        // The helper is running (its mark is there) before the answer goes.
        if (const char* folder = std::getenv("ZELK_PLUGIN_MARKS"))
            while (LivingMarks(folder) == 0) usleep(1000);
    }
    return new CTestPlugIn();
}
#endif
