// The animation editor's File > Import and Export (and the panel's two
// buttons): one animation as the program's own "*.anim" file or as a
// Half-Life SMD sequence, chosen by the file's extension. Both work on the
// open animation editor and do nothing without one.
#include <exception>

#include "animation/AnimFile.h"
#include "animation/AnimationFileCommands.h"
#include "animation/AnimationEditor.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/SmdSequence.h"
#include "model/PathUtil.h"
#include "platform/FileBytes.h"
#include "platform/HostServices.h"

namespace {

constexpr const char* kCaption = "Animation Editor";

// The file dialog of both commands, starting in the remembered folder.
SFileDialogRequest AnimationFileRequest(bool save, const std::string& folderKey) {
    SFileDialogRequest request;
    request.save = save;
    request.title = save ? "Export" : "Import";
    request.filters = {{"Animation Files (*.anim)", "*.anim"},
                       {"Half-Life SMD files(*.smd)", "*.smd"},
                       {"All files(*.*)", "*.*"}};
    const std::string folder = Host().GetRememberedFolder(folderKey);
    if (g_settings.IsOn(REMEMBER_SEPARATE_DIRS) && !folder.empty()) request.initialFolder = folder;
    return request;
}

// Reads the file into a new animation of the editor; false when it cannot
// be opened (reported here). A malformed file raises CAnimFileError.
bool ReadAnimFile(CAnimationEditor& editor, const std::string& path) {
    std::vector<uint8_t> bytes;
    const EFileRead read = ReadImportFile(path, bytes);
    if (read != EFileRead::Read) {
        Host().MessageBox(ImportFileReadMessage(read, path), "", EMsgIcon::None, EMsgButtons::Ok);
        return false;
    }
    CWaitCursor wait;
    CZelkDoc& doc = editor.Doc();
    editor.AddAnimation(
        DecodeAnimFile(bytes, AnimFileTitle(path), doc.workingState->bones, doc.workingState->vertices).release());
    return true;
}

// The SMD sequence reader's calls, made on the editor.
class CEditorSequenceTarget : public ISmdSequenceTarget {
public:
    explicit CEditorSequenceTarget(CAnimationEditor& editor) : m_editor(editor) {}
    void AddAnimation(CAnimation* animation) override { m_editor.AddAnimation(animation); }
    void ClearCaches() override { m_editor.ClearCaches(); }
    void AddBoneSegment(const CVector3& bone, const CVector3& parent) override { m_editor.AddBoneSegment(bone, parent); }
    void AddVertexPosition(const CVector3& position) override { m_editor.AddVertexPosition(position); }

private:
    CAnimationEditor& m_editor;
};

}  // namespace

bool WriteAnimFile(const CAnimationEditor& editor, const std::string& path) {
    if (editor.CurrentAnimation == nullptr) return false;
    return WriteFileReplacing(AnimFilePath(path), EncodeAnimFile(*editor.CurrentAnimation, editor.Bones()));
}

void RunAnimationExportCommand() {
    CAnimationEditor* editor = g_pAnimationEditor;
    if (editor == nullptr) return;
    if (editor->GetAnimationCount() == 0 || editor->CurrentAnimation == nullptr) {
        Host().MessageBox("Nothing to export.", kCaption, EMsgIcon::Information, EMsgButtons::Ok);
        return;
    }
    SFileDialogRequest request = AnimationFileRequest(true, "DirExport");
    request.initialName = editor->CurrentAnimation->Name;
    const std::optional<std::string> path = Host().ChooseFile(request);
    if (!path) return;
    Host().SetRememberedFolder("DirExport", GetPathDirectory(*path));
    CWaitCursor wait;
    // The extension decides the format, case and all; others write nothing.
    const std::string extension = GetPathExtension(*path);
    if (extension == "anim" && !WriteAnimFile(*editor, *path))
        Host().MessageBox("Could not save file", "", EMsgIcon::Error, EMsgButtons::Ok);
    // The sequence writer reports its own failures.
    if (extension == "smd")
        WriteSmdSequence(editor->Doc(), *path, editor->WorkingState->Animations,
                         editor->GetAnimationIndex(editor->CurrentAnimation), false);
}

void RunAnimationImportCommand() {
    CAnimationEditor* editor = g_pAnimationEditor;
    if (editor == nullptr) return;
    editor->ImportBackupState.reset(editor->CreateState());
    const std::optional<std::string> path = Host().ChooseFile(AnimationFileRequest(false, "DirImport"));
    if (!path) return;
    Host().SetRememberedFolder("DirImport", GetPathDirectory(*path));
    // A failure (reported where it happened) leaves the editor as it was:
    // no undo step, the modified mark untouched.
    bool read = true;
    try {
        const std::string extension = GetPathExtension(*path);
        if (extension == "anim") read = ReadAnimFile(*editor, *path);
        if (extension == "smd") {
            CEditorSequenceTarget target(*editor);
            read = ImportSmdAnimation(editor->Doc(), *path, target);
        }
    } catch (const std::exception&) {
        Host().MessageBox("Error reading Animation file.", "", EMsgIcon::Error, EMsgButtons::Ok);
        read = false;
    }
    if (!read) {
        editor->RestoreState(*editor->ImportBackupState);
        editor->RefreshPanel(true);
        editor->RedrawPreview();
        Host().RedrawViews();
        return;
    }
    // Nothing to make current when the list is still empty.
    const int count = editor->GetAnimationCount();
    if (count == 0) return;
    editor->AnimationsPanel.OnSelectionChange(count - 1);
    editor->CurrentAnimation = editor->GetAnimation(count - 1);
    editor->UpdatePose();
    editor->RedrawPreview();
    editor->PushState(true);
}
