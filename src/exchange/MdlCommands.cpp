// File > Import > Half-Life Model and File > Export > Half-Life Model.
#include <optional>
#include <string>

#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/MdlExport.h"
#include "exchange/StudioModelReader.h"

namespace {

// A single format record serves both commands, so the import and export dialogs offer the same
// file type.
const SExchangeFormat kMdlFormat = {"Half-Life Model files(*.mdl)", "*.mdl", "mdl", "Error reading MDL file."};

}  // namespace

void CZelkDoc::OnImportMdl() { RunImportCommand(*this, kMdlFormat, ImportStudioModel); }

void CZelkDoc::OnExportMdl() {
    const std::optional<std::string> chosen = ChooseExportPath(kMdlFormat);
    // An empty result ends the command before anything is written.
    if (!chosen) return;
    // ExportStudioModel shows its own messages, so its result is not needed here.
    ExportStudioModel(*this, *chosen);
}
