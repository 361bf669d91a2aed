// File > Export > Pelmar Skeleton, Pelmar Floor (F10) and Pelmar Model (F9).
#include <optional>
#include <string>

#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/PelmarFiles.h"

namespace {

// The save dialog of a Pelmar export, proposing the document's title.
std::optional<std::string> ChoosePelmarPath(const CZelkDoc& doc, const SExchangeFormat& format) {
    return ChooseExportPath(format, PelmarProposedName(doc));
}

}  // namespace

void CZelkDoc::OnExportPelmarSkeleton() {
    const SExchangeFormat format = {"Pelmar skeleton files(*.skeleton)", "*.skeleton", "skeleton", ""};
    if (const std::optional<std::string> path = ChoosePelmarPath(*this, format)) WritePelmarSkeleton(*this, *path);
}

void CZelkDoc::OnExportPelmarFloor() {
    const SExchangeFormat format = {"Floor files(*.floor)", "*.floor", "floor", ""};
    if (const std::optional<std::string> path = ChoosePelmarPath(*this, format)) WritePelmarFloor(*this, *path);
}

void CZelkDoc::OnExportPelmarModel() {
    const SExchangeFormat format = {"Model files(*.tst)", "*.tst", "tst", "", {{"Build model files(*.build)", "*.build"}}};
    if (const std::optional<std::string> path = ChoosePelmarPath(*this, format)) WritePelmarModel(*this, *path);
}
