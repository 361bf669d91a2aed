#include "exchange/ExchangeFrame.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/PathUtil.h"
#include "platform/FileBytes.h"
#include "platform/HostServices.h"

namespace {

const char* const kImportFolderKey = "DirImport";
const char* const kExportFolderKey = "DirExport";

SFileDialogRequest FileRequest(const SExchangeFormat& format, bool save, const char* folderKey) {
    SFileDialogRequest request;
    request.save = save;
    request.filters = {{format.filterLabel, format.filterPattern}};
    for (const auto& [label, pattern] : format.moreFilters) request.filters.push_back({label, pattern});
    request.filters.push_back({"All files(*.*)", "*.*"});
    if (save) request.defaultExtension = format.extension;
    request.overwritePrompt = true;
    const std::string folder = Host().GetRememberedFolder(folderKey);
    if (!folder.empty() && g_settings.IsOn(REMEMBER_SEPARATE_DIRS)) request.initialFolder = folder;
    return request;
}

// Replaces the document's backup by a copy of the working state.
void ReplaceBackup(CZelkDoc& doc) {
    delete doc.backupState;
    doc.backupState = nullptr;
    doc.backupState = doc.CreateState();
}

void RefreshModelPanels() {
    Host().RefreshPanels(PANEL_GROUPS | PANEL_SMOOTHING_GROUPS | PANEL_MATERIALS);
}

// The closing steps of a successful read.
void FinishImport(CZelkDoc& doc, SImportSource& source) {
    doc.UpdateIsEmpty();
    if (!source.normalsCurrent) doc.CalculateNormals();
    doc.DeleteEmptyGroups();
    doc.RebuildSelection();
    RefreshModelPanels();
    // The records move into the step (their arrays change hands, no copy).
    std::unique_ptr<SPackedMesh> undoMesh;
    if (source.undoMesh) undoMesh = std::make_unique<SPackedMesh>(std::move(*source.undoMesh));
    doc.SaveState("Import", std::move(undoMesh));
}

// Puts the model back as it was before the read: the working state from the
// backup, and the material list without what the reader appended.
void UndoFailedImport(CZelkDoc& doc, int materialCount) {
    doc.RestoreState(doc.backupState);
    while (doc.materials.GetSize() > materialCount && doc.materials.GetSize() > 1)
        doc.materials.DeleteAt(doc.materials.GetSize() - 1);
    // The tool may hold objects of the working state that was just replaced.
    Host().CancelCurrentTool();
    Host().ActivateCurrentTool();
    RefreshModelPanels();
    Host().RedrawViews();
}

// "Reading <file name>..." in the status bar while it lives, then "Ready".
class CReadingStatus {
public:
    explicit CReadingStatus(const std::string& path) {
        Host().SetStatusText("Reading " + GetPathFileName(path) + "...", 0);
        Host().KeepWindowsPainted();
    }
    ~CReadingStatus() { Host().SetStatusText("Ready", 0); }
    CReadingStatus(const CReadingStatus&) = delete;
    CReadingStatus& operator=(const CReadingStatus&) = delete;
};

// Steps 3 to 6 once the backup is fresh.
EImportResult ReadChosenFile(CZelkDoc& doc, const SExchangeFormat& format, const std::string& path,
                             const ImportReader& reader) {
    Host().SetRememberedFolder(kImportFolderKey, GetPathDirectory(path));
    SImportSource source;
    source.path = path;
    source.folder = GetPathDirectory(path);
    const EFileRead read = ReadImportFile(path, source.bytes);
    if (read != EFileRead::Read) {
        Host().MessageBox(ImportFileReadMessage(read, path), "", EMsgIcon::None, EMsgButtons::Ok);
        return EImportResult::CouldNotOpen;
    }
    CWaitCursor wait;
    // A read may take long (the Assimp formats wait up to a minute for their
    // child): the status bar says what is read, and the place of the closed
    // file dialog is painted again before the reader starts.
    const int materialCount = doc.materials.GetSize();
    bool failed = false;
    std::string ownMessage;
    try {
        CReadingStatus status(path);
        reader(doc, source);
    } catch (const CExchangeMessage& error) {
        failed = true;
        ownMessage = error.what();
    } catch (...) {
        failed = true;
    }
    // Everything the reader built is gone once the backup is back, so the
    // exception is no longer needed when the failure is handled.
    std::vector<uint8_t>().swap(source.bytes);
    if (failed) {
        if (ownMessage.empty())
            Host().MessageBox(format.readError, "", EMsgIcon::Error, EMsgButtons::Ok);
        else
            Host().MessageBox(ownMessage, "", EMsgIcon::None, EMsgButtons::Ok);
        UndoFailedImport(doc, materialCount);
        return EImportResult::Failed;
    }
    FinishImport(doc, source);
    return EImportResult::Imported;
}

std::string ToLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The entry of folder whose name equals name ignoring case; empty when none.
// Entries are compared in sorted order so the choice does not depend on the
// order the file system lists them in.
std::string FindEntryIgnoringCase(const std::filesystem::path& folder, const std::string& name) {
    std::error_code error;
    std::vector<std::string> matches;
    const std::string wanted = ToLower(name);
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (ToLower(entry) == wanted) matches.push_back(entry);
    }
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

// The existing file that path names when each part is matched ignoring
// case; empty when there is none.
std::string MatchIgnoringCase(const std::string& path) {
    std::filesystem::path current = path.front() == '/' ? std::filesystem::path("/") : std::filesystem::path(".");
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        std::error_code error;
        if (part != ".." && !std::filesystem::exists(current / part, error)) {
            const std::string found = FindEntryIgnoringCase(current, part);
            if (found.empty()) return {};
            current /= found;
        } else {
            current /= part;
        }
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(current, error)) return {};
    std::string result = current.string();
    // A relative path keeps its relative form, without the "./" added here.
    if (path.front() != '/' && result.rfind("./", 0) == 0) result.erase(0, 2);
    return result;
}

}  // namespace

EImportResult RunImportCommand(CZelkDoc& doc, const SExchangeFormat& format, const ImportReader& reader) {
    ReplaceBackup(doc);
    const std::optional<std::string> path = Host().ChooseFile(FileRequest(format, false, kImportFolderKey));
    if (!path) return EImportResult::Cancelled;
    return ReadChosenFile(doc, format, *path, reader);
}

EImportResult ImportFromPath(CZelkDoc& doc, const SExchangeFormat& format, const std::string& path,
                             const ImportReader& reader) {
    ReplaceBackup(doc);
    return ReadChosenFile(doc, format, path, reader);
}

std::optional<std::string> ChooseExportPath(const SExchangeFormat& format, const std::string& initialName) {
    SFileDialogRequest request = FileRequest(format, true, kExportFolderKey);
    request.initialName = initialName;
    std::optional<std::string> path = Host().ChooseFile(request);
    if (path) Host().SetRememberedFolder(kExportFolderKey, GetPathDirectory(*path));
    return path;
}

EFileRead ReadImportFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes) {
    return ReadFileBytesUpTo(path, maxBytes, bytes);
}

std::string ImportFileReadMessage(EFileRead result, const std::string& path, uint64_t maxBytes) {
    if (result != EFileRead::TooLarge) return "Could not open file " + path;
    return "The file " + path + " is too large to import (more than " + std::to_string(maxBytes >> 20) + " MB).";
}

const char* const kSaveFailureText = "Could not save file";

void ReportSaveFailure() { Host().MessageBox(kSaveFailureText, "", EMsgIcon::None, EMsgButtons::Ok); }

bool WriteExportBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (WriteFileReplacing(path, bytes)) return true;
    ReportSaveFailure();
    return false;
}

std::string ResolveTexturePath(const std::string& folder, const std::string& path) {
    if (path.empty()) return folder;
    const bool keep = path.front() == '/' || (path.size() >= 2 && path[1] == ':');
    std::string joined = path;
    std::replace(joined.begin(), joined.end(), '\\', '/');
    if (!keep && !folder.empty()) joined = folder + "/" + joined;
    std::error_code error;
    if (std::filesystem::exists(joined, error)) return joined;
    const std::string matched = MatchIgnoringCase(joined);
    return matched.empty() ? joined : matched;
}

float WrapAngle(float angle) {
    constexpr double kPi = 3.141592653589793;
    constexpr double kTwoPi = 6.283185307179586;
    // A non-finite angle would never leave the loops; a huge one would not
    // move by single steps of 2 pi in float, so it is brought near first.
    if (!std::isfinite(angle)) return angle;
    if (std::fabs(angle) > 1.0e6f) angle = static_cast<float>(std::remainder(static_cast<double>(angle), kTwoPi));
    while (static_cast<double>(angle) >= kPi) angle = static_cast<float>(static_cast<double>(angle) - kTwoPi);
    while (static_cast<double>(angle) <= -kPi) angle = static_cast<float>(static_cast<double>(angle) + kTwoPi);
    return angle;
}
