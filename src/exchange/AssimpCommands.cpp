// File > Import and File > Export of 3D Studio, Blender, Filmbox and Collada
// through the Assimp library.
#include <optional>
#include <string>

#include "document/ZelkDoc.h"
#include "exchange/AssimpExport.h"
#include "exchange/AssimpImport.h"
#include "exchange/ExchangeFrame.h"
#include "platform/HostServices.h"

namespace {

// A format of the library: the frame's view of it and the command's word.
struct SAssimpFormat {
    SExchangeFormat frame;
    std::string formatId;  // the exporter's id; empty for import-only formats
};

SAssimpFormat Format(const char* label, const char* pattern, const char* extension, const char* formatId) {
    return {{label, pattern, extension, std::string("Error reading ") + extension + " file."}, formatId};
}

const SAssimpFormat k3ds = Format("Autodesk 3ds files(*.3ds)", "*.3ds", "3ds", "3ds");
const SAssimpFormat kBlender = Format("Blender blend files(*.blend)", "*.blend", "blend", "");
const SAssimpFormat kFbx = Format("Filmbox fbx files(*.fbx)", "*.fbx", "fbx", "fbx");
const SAssimpFormat kCollada = Format("Collada dae files(*.dae)", "*.dae", "dae", "collada");

// The import command of a format: the frame's dialog, backup and closing
// steps around the library's read.
void ImportWithAssimp(CZelkDoc& doc, const SAssimpFormat& format) {
    const std::string extension = format.frame.extension;
    RunImportCommand(doc, format.frame, [extension](CZelkDoc& target, const SImportSource& source) {
        ReadWithAssimp(target, source.path, extension, source.folder);
    });
}

// The export command of a format: the save dialog, then the library's
// exporter; its error text is shown when it fails.
void ExportWithAssimp(CZelkDoc& doc, const SAssimpFormat& format) {
    const std::optional<std::string> path = ChooseExportPath(format.frame);
    if (!path) return;
    CWaitCursor wait;
    std::string error;
    if (!ExportWithAssimpTo(doc, *path, format.frame.extension, format.formatId, error))
        Host().MessageBox(error, "", EMsgIcon::None, EMsgButtons::Ok);
}

}  // namespace

void CZelkDoc::OnImport3ds() { ImportWithAssimp(*this, k3ds); }
void CZelkDoc::OnImportBlender() { ImportWithAssimp(*this, kBlender); }
void CZelkDoc::OnImportFbx() { ImportWithAssimp(*this, kFbx); }
void CZelkDoc::OnImportCollada() { ImportWithAssimp(*this, kCollada); }
void CZelkDoc::OnExport3ds() { ExportWithAssimp(*this, k3ds); }
void CZelkDoc::OnExportFbx() { ExportWithAssimp(*this, kFbx); }
void CZelkDoc::OnExportCollada() { ExportWithAssimp(*this, kCollada); }
