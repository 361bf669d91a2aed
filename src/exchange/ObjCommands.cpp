// File > Import > Wavefront Object and File > Export > Wavefront Object.
#include <optional>
#include <string>
#include <string_view>

#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/ObjReader.h"
#include "exchange/ObjWriter.h"

namespace {

// One format record serves both commands: the import passes it to RunImportCommand, the export to
// ChooseExportPath.
const SExchangeFormat kObjFormat = {"Wavefront Object files(*.obj)", "*.obj", "obj", "Error reading OBJ file."};

}  // namespace

void CZelkDoc::OnImportObj() {
    RunImportCommand(*this, kObjFormat, [](CZelkDoc& doc, const SImportSource& source) {
        // The source's bytes are read as text in place, and its folder is where ReadObj looks for
        // material libraries and textures.
        ReadObj(doc, std::string_view(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size()),
                source.folder);
    });
}

void CZelkDoc::OnExportObj() {
    const std::optional<std::string> chosen = ChooseExportPath(kObjFormat);
    // With no path chosen, nothing is written.
    if (!chosen) return;
    WriteObjFile(*this, ObjExportPath(*chosen));
}
