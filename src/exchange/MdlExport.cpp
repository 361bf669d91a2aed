/*
 * Carries out the studio model export described in the header. It checks the document's textures
 * and animation names, writes the SMD reference file and the compile script beside the chosen
 * model path, and then starts the external compiler on that script. The script writer also writes
 * each animation's sequence file as it lists it. The reference skeleton reads the bind data left
 * by the last model import, and the compiler's folder comes from a function-local override that
 * tests may set before exporting.
 */
#include "exchange/MdlExport.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/HalfLifeBindData.h"
#include "exchange/HalfLifeMath.h"
#include "exchange/SmdSequence.h"
#include "exchange/SmdWriter.h"
#include "exchange/TextFileWriter.h"
#include "model/Bone.h"
#include "model/ImageUtil.h"
#include "model/PathUtil.h"
#include "platform/DesktopLauncher.h"
#include "platform/FileBytes.h"
#include "platform/HostServices.h"
#include "platform/ProgramPaths.h"

namespace {

const char* const kCompilerName = "studiomdl.exe";

// An empty string means the program's own folder.
std::string& CompilerFolderOverride() {
    static std::string folder;
    return folder;
}

// Each byte passes through unsigned char, because tolower on a negative char value is undefined.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void ShowError(const std::string& text) { Host().MessageBox(text, "", EMsgIcon::Error, EMsgButtons::Ok); }

// The texture checks over every group (hidden ones too); the texture folder
// of the last group in textureFolder. False after showing what failed.
bool CheckTextures(const CZelkDoc& doc, std::string& textureFolder) {
    // common holds the first group's texture folder, and every later group's folder must equal it
    // as a plain string.
    std::string common;
    // The folder stays empty when the document has no groups, and the export then uses the model's
    // folder instead.
    textureFolder.clear();
    for (const CGroup* group : doc.workingState->groups) {
        const CMaterial* material = group->material;
        // A material whose texture path is empty counts as no material.
        if (material == nullptr || material->GetTexturePath().empty()) {
            ShowError("Group \"" + group->name + "\" has no material");
            return false;
        }
        const std::string& texture = material->GetTexturePath();
        const std::string folder = GetPathDirectory(texture);
        if (common.empty()) common = folder;
        if (folder != common) {
            ShowError("All textures must be in same directory");
            return false;
        }
        // The extension is tested first, so a file whose extension is not bmp in any case is never
        // opened for the palette check.
        if (Lower(GetPathExtension(texture)) != "bmp" || !IsPaletted8BitBmp(texture)) {
            ShowError("Material \"" + material->GetName() + "\" is not a 8-bit BMP or file doesn't exist");
            return false;
        }
        common = folder;
        textureFolder = folder;
    }
    return true;
}

bool CheckAnimationNames(const CZelkDoc& doc) {
    for (const CAnimation* animation : doc.workingState->animations) {
        if (IsUsableSequenceName(animation->Name)) continue;
        ShowError("Animation \"" + animation->Name + "\" cannot be used as a file name");
        return false;
    }
    return true;
}

// The skeleton's rest lines: the imported reference pose when the last MDL
// import had exactly these many bones, else positions relative to the
// parent without rotation.
void WriteReferenceSkeleton(CTextFileWriter& out, const CObjArray<CBone>& bones) {
    const CGrowArray<SBindPoseEntry>& pose = HalfLifeBindData().studioBindPose;
    // The imported pose is used only when its count equals the bone count, with entry i taken for
    // bone i. For example, 12 imported bones plus one added bone gives 13 bones, which falls back
    // to zero-rotation lines.
    const bool imported = pose.GetCount() == bones.GetSize();
    out.Write("skeleton\ntime 0\n");
    for (int i = 0; i < bones.GetSize(); ++i) {
        if (imported) {
            const SBindPoseEntry& entry = pose.GetAt(i);
            const CQuaternion& r = entry.Rotation;
            CVector3 e;
            // The rotation is moved into SMD axes with its vector part as (-x, z, -y), the
            // negation of the position's (x, -z, y) mapping, before the Euler angles are taken and
            // wrapped.
            QuaternionToEuler(CQuaternion(-r.x, r.z, -r.y, r.w), e);
            out.Printf("%i %f %f %f %f %f %f\n", i, entry.Position.x, -entry.Position.z, entry.Position.y,
                       WrapAngle(e.x), WrapAngle(e.y), WrapAngle(e.z));
            continue;
        }
        const CBone* bone = bones.GetAt(i);
        float dx = bone->x, dy = bone->y, dz = bone->z;
        // The fallback offset is taken from the parent in model axes and written as (dx, -dz, dy),
        // while a root bone (parent below 0) keeps its absolute position. For example, a bone at
        // (1, 2, 3) under a parent at (1, 0, 0) gives 0, -3, 2.
        const int parent = SmdParentOf(bones, i);
        if (parent >= 0) {
            const CBone* p = bones.GetAt(parent);
            dx -= p->x, dy -= p->y, dz -= p->z;
        }
        out.Printf("%i %f %f %f 0.000000 0.000000 0.000000\n", i, dx, -dz, dy);
    }
    out.Write("end\n");
}

bool WriteReference(const CZelkDoc& doc, const std::string& path) {
    CTextFileWriter out;
    if (!out.Open(path)) return false;
    const CObjArray<CBone>& bones = doc.workingState->bones;
    // A model without bones gets the boneless head instead of nodes and a skeleton; the triangles
    // follow in both cases.
    if (bones.GetSize() > 0) {
        WriteSmdNodes(out, bones);
        WriteReferenceSkeleton(out, bones);
    } else {
        WriteSmdNoBonesHead(out);
    }
    WriteSmdTriangles(out, doc);
    // The result of Close is returned, so a failed final write counts as a failed reference file.
    return out.Close();
}

// The compile script; each animation's sequence file is written on the way.
bool WriteScript(const CZelkDoc& doc, const std::string& path, const std::string& modelPath,
                 const std::string& folder, const std::string& textureFolder, const std::string& referenceName) {
    CTextFileWriter out;
    if (!out.Open(path)) return false;
    // Paths stand in quotes on their lines: a quote or line break in one
    // would end it early and leave the rest to be read as script.
    out.Printf("$modelname \"%s\"\n", QuotedFieldText(modelPath).c_str());
    out.Printf("$cd \"%s\"\n", QuotedFieldText(folder).c_str());
    out.Printf("$cdtexture \"%s\"\n$cliptotextures\n", QuotedFieldText(textureFolder).c_str());
    out.Printf("$bodygroup body\n{\nstudio \"%s\"\n}\n", QuotedFieldText(referenceName).c_str());
    const CObjArray<CAnimation>& animations = doc.workingState->animations;
    for (int i = 0; i < animations.GetSize(); ++i) {
        const std::string& name = animations.GetAt(i)->Name;
        WriteSmdSequence(doc, textureFolder + "/" + name, animations, i, true);
        // The animation name stands both bare and quoted on this line; IsUsableSequenceName,
        // checked earlier, keeps it free of quotes and white space for both forms.
        out.Printf("$sequence %s \"%s\"\n", name.c_str(), name.c_str());
    }
    return out.Close();
}

bool IsExecutableFile(const std::string& path) {
    std::error_code error;
    // The path must be a regular file that this process may execute; the error_code overload keeps
    // filesystem errors from throwing and gives false instead.
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string MdlExportPath(const std::string& chosen) {
    // Only the last four characters are compared, after lowering. For example, "Ship.MDL" is kept
    // as it is and "ship" becomes "ship.mdl", while a path of four characters or fewer is compared
    // whole, so ".mdl" is kept.
    const std::string ending = Lower(chosen.size() > 4 ? chosen.substr(chosen.size() - 4) : chosen);
    return ending == ".mdl" ? chosen : chosen + ".mdl";
}

std::string StudioCompilerPath() {
    const std::string& folder = CompilerFolderOverride();
    if (folder.empty()) return GetProgramFolder() + kCompilerName;
    // A slash is inserted only when the folder does not already end with one.
    return folder + (folder.back() == '/' ? "" : "/") + kCompilerName;
}

void SetStudioCompilerFolder(const std::string& folder) { CompilerFolderOverride() = folder; }

bool IsUsableSequenceName(const std::string& name) {
    // ".." anywhere in the name is refused, so "a..b" fails as well as a parent-folder step.
    if (name.empty() || name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == '"' || std::isspace(c) || std::iscntrl(c)) return false;
    return true;
}

bool ExportStudioModel(CZelkDoc& doc, const std::string& chosen) {
    const std::string modelPath = MdlExportPath(chosen);
    // The model file is created empty first, so an unwritable destination is reported before any
    // check runs.
    if (!WriteFileReplacing(modelPath, {})) {
        ReportSaveFailure();
        return false;
    }
    CWaitCursor wait;
    std::string textureFolder;
    // The checks stop at the first failure, and the export then returns false without writing the
    // reference file or the script.
    if (!CheckTextures(doc, textureFolder) || !CheckAnimationNames(doc)) return false;

    // The files go beside the model; the script names that folder.
    std::string folder = GetPathDirectory(modelPath);
    std::error_code error;
    // A bare file name has no folder part, so the current folder is used; on failure the
    // error_code overload of current_path returns an empty path.
    if (folder.empty()) folder = std::filesystem::current_path(error).string();
    if (textureFolder.empty()) textureFolder = folder;
    const std::string fileName = GetPathFileName(modelPath);
    // After MdlExportPath, fileName ends in ".mdl" in some case, so dropping its last four
    // characters leaves the base name: "Ship.MDL" gives "Ship_ref" and the script "Ship.MDL.qc".
    const std::string referenceName = fileName.substr(0, fileName.size() - 4) + "_ref";
    const std::string scriptName = fileName + ".qc";

    // The reference file is written before the script, and a failure in either one stops the
    // export before the compiler is looked for.
    if (!WriteReference(doc, folder + "/" + referenceName + ".smd") ||
        !WriteScript(doc, folder + "/" + scriptName, modelPath, folder, textureFolder, referenceName)) {
        ReportSaveFailure();
        return false;
    }

    const std::string compiler = StudioCompilerPath();
    if (IsExecutableFile(compiler)) {
        // The compiler receives the script's bare name and runs in the model folder, which is
        // where the script was written.
        StartDetachedProgram({compiler, scriptName}, folder);
    } else {
        Host().MessageBox(
            "studiomdl.exe from Half-Life SDK not found in Zelk directory. You need to place it to Zelk "
            "directory in order to export .MDL files.",
            "", EMsgIcon::None, EMsgButtons::Ok);
    }
    // The export returns true even when the compiler is missing, because every file it writes was
    // written.
    return true;
}
