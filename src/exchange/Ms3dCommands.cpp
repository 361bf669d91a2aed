// File > Import > MilkShape3D Binary and File > Export > MilkShape3D Binary.
#include <optional>
#include <string>

#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/Ms3dFile.h"

namespace {

// A single format record is shared by the MS3D import and export commands.
const SExchangeFormat kMs3dFormat = {"Milkshape3D Binary files(*.ms3d)", "*.ms3d", "ms3d", "Error reading MS3D file."};

}  // namespace

void CZelkDoc::OnImportMs3d() {
    RunImportCommand(*this, kMs3dFormat, ImportMs3d);
}

void CZelkDoc::OnExportMs3d() {
    const std::optional<std::string> chosen = ChooseExportPath(kMs3dFormat);
    if (!chosen) return;
    // Ms3dExportPath appends ".ms3d" unless the chosen path already ends with it in any case, and
    // WriteMs3dFile shows its own refusal message.
    WriteMs3dFile(*this, Ms3dExportPath(*chosen));
}
