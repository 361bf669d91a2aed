// File > Import > Half-Life SMD and File > Export > Half-Life SMD.
#include <optional>
#include <string>
#include <string_view>

#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/SmdReader.h"
#include "exchange/SmdWriter.h"

namespace {

// One format record serves both commands below: import filters and reports with it, export offers
// it in the save dialog.
const SExchangeFormat kSmdFormat = {"Half-Life SMD files(*.smd)", "*.smd", "smd", "Error reading SMD file."};

}  // namespace

void CZelkDoc::OnImportSmd() {
    RunImportCommand(*this, kSmdFormat, [](CZelkDoc& doc, const SImportSource& source) {
        // The file's bytes are read in place as text, and textures named in the file are looked up
        // beside it, in source.folder.
        ReadSmd(doc, std::string_view(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size()),
                source.folder);
    });
}

void CZelkDoc::OnExportSmd() {
    const std::optional<std::string> chosen = ChooseExportPath(kSmdFormat);
    // A cancelled dialog gives no path, so nothing is written.
    if (!chosen) return;
    WriteSmdReference(*this, SmdExportPath(*chosen));
}
