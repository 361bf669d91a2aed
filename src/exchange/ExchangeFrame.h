#pragma once
// The frame every File > Import and File > Export command runs in.
//
// Import, step by step (RunImportCommand):
//   1. the document's backupState is replaced by a copy of the working state
//      (before the dialog, so a cancelled dialog has replaced it too);
//   2. the open dialog: the format's filter, then "All files(*.*)"; it starts
//      in "DirImport" when that is set and REMEMBER_SEPARATE_DIRS is on;
//      Cancel ends the command;
//   3. the chosen file's folder becomes "DirImport" (whatever happens next);
//   4. the file is read into memory ("Could not open file <path>" when it
//      cannot be, model unchanged) and, under the wait cursor, handed to the
//      reader, which adds what it reads to the working model;
//   5. success: normals recomputed, empty groups deleted, the groups,
//      smoothing-groups and materials panels refreshed, undo step "Import";
//   6. any exception from the reader: the format's read error with the stop
//      icon (a CExchangeMessage: its own text, default buttons), the backup put back, the materials the reader appended removed,
//      the tool re-activated, panels and views refreshed; no undo step.
//
// Export (ChooseExportPath, then the format's writer): the save dialog with
// the format's filter and default extension, starting in "DirExport" under
// the same rule; the chosen folder becomes "DirExport". Every writer writes
// a temporary file beside the target and renames it over the target once it
// is complete and flushed, so a failure leaves the old file as it was and no
// cut file behind; a writer that cannot create or finish its file reports
// "Could not save file" (ReportSaveFailure).
//
// Readers are plain functions of (document, source) that throw on malformed
// input (CExchangeError, or anything else: every exception counts as a
// failed read), so tests and fuzz targets call them without any dialog.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "document/PackedMesh.h"
#include "platform/FileBytes.h"

class CZelkDoc;

// What a reader throws for malformed input; the frame shows the format's
// read error, not this text (which is for tests and logs).
class CExchangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a reader throws when the failure comes with a text of its own (a
// library's error text): the frame shows that text with the default buttons
// in place of the format's read error, and the model is left as it was.
class CExchangeMessage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A format as the frame needs it.
struct SExchangeFormat {
    std::string filterLabel;    // "Wavefront Object files(*.obj)"
    std::string filterPattern;  // "*.obj"
    std::string extension;      // "obj": default extension of the save dialog
    std::string readError;      // "Error reading OBJ file."
    // Entries of the dialog's filter between the format's and "All files".
    std::vector<std::pair<std::string, std::string>> moreFilters = {};
};

// The file a reader reads: its full path, its folder (what names inside the
// file are resolved against; the current directory is never used) and its
// bytes.
struct SImportSource {
    std::string path;
    std::string folder;
    std::vector<uint8_t> bytes;
    // Set by a reader that leaves every normal of the model current, so the
    // closing steps need not compute them again.
    bool normalsCurrent = false;
    // Set by a reader that packs the whole model as the undo step would once
    // the empty groups are gone; the undo step then takes it as it is.
    std::shared_ptr<SPackedMesh> undoMesh = nullptr;
};

// Reads source into the document's working model (and material list);
// throws on malformed input. It may leave a half-read model behind: the
// frame puts the backup back.
using ImportReader = std::function<void(CZelkDoc& doc, SImportSource& source)>;

enum class EImportResult { Cancelled, CouldNotOpen, Failed, Imported };

// The whole import command: backup, dialog, remembered folder, read, and the
// closing steps of success or failure.
EImportResult RunImportCommand(CZelkDoc& doc, const SExchangeFormat& format, const ImportReader& reader);

// Steps 1 and 3 to 6 for a path chosen elsewhere (a dropped file, a test).
EImportResult ImportFromPath(CZelkDoc& doc, const SExchangeFormat& format, const std::string& path,
                             const ImportReader& reader);

// The export dialog and the remembered folder; nullopt when cancelled.
// initialName proposes a file name (empty for none).
std::optional<std::string> ChooseExportPath(const SExchangeFormat& format, const std::string& initialName = "");

// The largest file an import reads, models and the files they name alike.
constexpr uint64_t kMaxImportFileBytes = kMaxModelFileBytes;

// Reads the file at path into bytes, without blocking on it: a folder, a
// FIFO, a device or a socket cannot be opened (a FIFO named in a file could
// otherwise hang the editor), and a file larger than maxBytes is refused
// before its bytes are allocated.
EFileRead ReadImportFile(const std::string& path, std::vector<uint8_t>& bytes,
                         uint64_t maxBytes = kMaxImportFileBytes);

// The message for a read that failed: "Could not open file <path>", or for
// a file that is too large, a text that says so and gives the limit.
std::string ImportFileReadMessage(EFileRead result, const std::string& path, uint64_t maxBytes = kMaxImportFileBytes);

// "Could not save file" in a message box with the default buttons.
void ReportSaveFailure();

// The text of ReportSaveFailure, for callers that show it their own way.
extern const char* const kSaveFailureText;

// Writes an export's bytes as the file at path the way every file of the
// editor is written (WriteFileReplacing: a temporary file beside it, flushed
// and renamed over it); "Could not save file" and false when that fails,
// with the old file left as it was.
bool WriteExportBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The path of a file named inside an imported file, for reading it from
// folder: a path starting with '/' or with a drive letter ("X:") is kept,
// any other is joined to the folder with '/' (an empty folder joins
// nothing); '\' becomes '/'. When no file exists at the result, each part of
// it is matched ignoring case (names written on Windows are case-blind); the
// result is the path as joined when that finds nothing either.
std::string ResolveTexturePath(const std::string& folder, const std::string& path);

// The angle (radians) brought into (-pi, pi): lowered by 2 pi while at least
// pi, then raised by 2 pi while at most -pi, each step computed in double and
// rounded to float. A non-finite angle comes back unchanged.
float WrapAngle(float angle);
