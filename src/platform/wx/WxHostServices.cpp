/*
 * Gives the running editor its wxWidgets services: message boxes, file and colour dialogs, the
 * clipboard, the busy cursor and painting during long operations, while status, progress, views,
 * panels and tools are forwarded to the frame's hooks. Until SetFrame supplies hooks, a do-nothing
 * CFrameHooks answers every forwarded call, so callers never meet a null hook. Dialogs belong to
 * the innermost window pushed by a live CDialogOwner, or to the main frame, and after each dialog
 * closes ReturnFocus hands the keyboard back to that window. Remembered folders live in a map and
 * go to the profile on disk as soon as one changes.
 */
#include "platform/wx/WxHostServices.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <wx/clipbrd.h>
#include <wx/bitmap.h>
#include <wx/colordlg.h>
#include <wx/dataobj.h>
#include <wx/eventfilter.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/toplevel.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "platform/Archive.h"
#include "platform/ProgramPaths.h"
#include "platform/Profile.h"
#include "platform/wx/WxProfile.h"

namespace {
// The private clipboard format of copied geometry.
const wxDataFormat& GeometryFormat() {
    // Made once, on the first call; copying and pasting both use this one format, so only geometry
    // this format describes is ever read back.
    static const wxDataFormat format("application/x-zelk-geometry");
    return format;
}

// One button flag and one icon flag are ORed together; for example, Question with YesNo gives
// wxYES_NO | wxICON_QUESTION.
long StyleOf(EMsgIcon icon, EMsgButtons buttons) {
    long style = 0;
    switch (buttons) {
        case EMsgButtons::Ok: style |= wxOK; break;
        case EMsgButtons::OkCancel: style |= wxOK | wxCANCEL; break;
        case EMsgButtons::YesNo: style |= wxYES_NO; break;
        case EMsgButtons::YesNoCancel: style |= wxYES_NO | wxCANCEL; break;
    }
    switch (icon) {
        case EMsgIcon::None: style |= wxICON_NONE; break;
        case EMsgIcon::Information: style |= wxICON_INFORMATION; break;
        case EMsgIcon::Warning: style |= wxICON_WARNING; break;
        case EMsgIcon::Error: style |= wxICON_ERROR; break;
        case EMsgIcon::Question: style |= wxICON_QUESTION; break;
    }
    return style;
}
}  // namespace

// m_hooks starts at m_noHooks, so every forwarding call below is valid even before SetFrame.
CWxHostServices::CWxHostServices() : m_hooks(&m_noHooks), m_profile(std::make_unique<CWxProfile>()) {}

CWxHostServices::~CWxHostServices() = default;

void CWxHostServices::SetFrame(wxFrame* frame, CFrameHooks* hooks) {
    m_frame = frame;
    // A null hooks pointer falls back to the do-nothing hooks rather than leaving m_hooks null.
    m_hooks = hooks != nullptr ? hooks : &m_noHooks;
}

wxWindow* CWxHostServices::DialogOwner() const {
    // The last window pushed by a CDialogOwner wins; with none pushed, the main frame, which is
    // null until SetFrame.
    return m_owners.empty() ? static_cast<wxWindow*>(m_frame) : m_owners.back();
}

void CWxHostServices::ReturnFocus(wxWindow* owner) const {
    // Only the innermost editor window gets focus back, and only while it is shown; the main frame
    // is never in m_owners, so there the toolkit decides the focus.
    if (m_owners.empty() || owner != m_owners.back() || !owner->IsShown()) return;
    if (auto* window = dynamic_cast<wxTopLevelWindow*>(owner)) window->Raise();
    owner->SetFocus();
}

// The cast yields null when the host is not a CWxHostServices, and the owner then does nothing at
// all.
CDialogOwner::CDialogOwner(wxWindow* window) : m_host(dynamic_cast<CWxHostServices*>(&Host())) {
    if (m_host != nullptr) m_host->m_owners.push_back(window);
}

CDialogOwner::~CDialogOwner() {
    // Pops the last window pushed, so owners must end in the reverse order of their creation, as
    // scoped objects do.
    if (m_host != nullptr && !m_host->m_owners.empty()) m_host->m_owners.pop_back();
}

wxString DisplayText(const std::string& text) { return wxString::FromUTF8(ValidUtf8(text)); }

EMsgAnswer CWxHostServices::MessageBox(const std::string& text, const std::string& caption,
                                       EMsgIcon icon, EMsgButtons buttons) {
    // An empty caption shows the program's name instead of a blank title.
    wxString title = caption.empty() ? wxString("Zelk") : DisplayText(caption);
    int result = wxMessageBox(DisplayText(text), title, StyleOf(icon, buttons), DialogOwner());
    ReturnFocus(DialogOwner());
    switch (result) {
        case wxYES: return EMsgAnswer::Yes;
        case wxNO: return EMsgAnswer::No;
        case wxCANCEL: return EMsgAnswer::Cancel;
        // OK, and any answer not listed, reads as Ok.
        default: return EMsgAnswer::Ok;
    }
}

void CWxHostServices::SetStatusText(const std::string& text, int pane) { m_hooks->SetStatusText(text, pane); }
void CWxHostServices::ProgressBegin(int range) { m_hooks->ProgressBegin(range); }
void CWxHostServices::ProgressStep() { m_hooks->ProgressStep(); }
void CWxHostServices::ProgressReset() { m_hooks->ProgressReset(); }
void CWxHostServices::BeginWaitCursor() { wxBeginBusyCursor(); }
void CWxHostServices::EndWaitCursor() {
    // Ending only while busy keeps an unmatched EndWaitCursor from pushing the busy count below
    // zero.
    if (wxIsBusy()) wxEndBusyCursor();
}
namespace {
// Keeps user input from its handlers while it lives: events of the mouse
// and the keyboard, what the pointer's hovering makes (cursor shapes, help
// texts of tools and menu items in the status bar) and requests to close a
// window are dropped.
class CInputShield : public wxEventFilter {
public:
    CInputShield() { wxEvtHandler::AddFilter(this); }
    ~CInputShield() override { wxEvtHandler::RemoveFilter(this); }
    CInputShield(const CInputShield&) = delete;
    CInputShield& operator=(const CInputShield&) = delete;
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (event.IsKindOf(wxCLASSINFO(wxMouseEvent)) || event.IsKindOf(wxCLASSINFO(wxKeyEvent)) ||
            type == wxEVT_CLOSE_WINDOW || type == wxEVT_SET_CURSOR || type == wxEVT_TOOL_ENTER ||
            type == wxEVT_MENU_HIGHLIGHT)
            return Event_Ignore;
        return Event_Skip;
    }
};
}  // namespace

void CWxHostServices::KeepWindowsPainted() {
    // The flag stops a nested call (from a handler run by the yield) from yielding again inside
    // the yield.
    static bool inside = false;
    if (inside || wxTheApp == nullptr) return;
    // Outside the event loop (start-up, tests) a loop of the moment does it.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> temporary;
    if (loop == nullptr) {
        // The temporary loop is deleted by the unique_ptr when the function returns.
        temporary.reset(wxTheApp->GetTraits()->CreateEventLoop());
        loop = temporary.get();
    }
    if (loop == nullptr) return;
    inside = true;
    // Only the window system's own events (exposures, sizes, paints): the
    // toolkit keeps presses, releases and keys for after the operation,
    // and moves (which it counts among them) are dropped by the shield.
    CInputShield shield;
    // Only UI-category events are handled here; the shield lives until after the yield, so no
    // input reaches a handler in the middle of the operation.
    loop->YieldFor(wxEVT_CATEGORY_UI);
    inside = false;
}

void CWxHostServices::RedrawViews() { m_hooks->RedrawViews(); }
void CWxHostServices::RefreshPanels(unsigned panels) { m_hooks->RefreshPanels(panels); }
void CWxHostServices::UpdateModelCounts() { m_hooks->UpdateModelCounts(); }
void CWxHostServices::CancelCurrentTool() { m_hooks->CancelCurrentTool(); }
void CWxHostServices::ActivateCurrentTool() { m_hooks->ActivateCurrentTool(); }

bool CWxHostServices::SetClipboardBlock(const std::vector<uint8_t>& block) {
    wxClipboardLocker lock;
    if (!lock) return false;
    // The data object is handed to the clipboard by SetData rather than deleted here.
    auto* data = new wxCustomDataObject(GeometryFormat());
    data->SetData(block.size(), block.data());
    return wxTheClipboard->SetData(data);
}

std::optional<std::vector<uint8_t>> CWxHostServices::GetClipboardBlock() {
    wxClipboardLocker lock;
    // Anything else on the clipboard, such as another program's text, yields nullopt rather than
    // an empty block.
    if (!lock || !wxTheClipboard->IsSupported(GeometryFormat())) return std::nullopt;
    wxCustomDataObject data(GeometryFormat());
    if (!wxTheClipboard->GetData(data)) return std::nullopt;
    const auto* bytes = static_cast<const uint8_t*>(data.GetData());
    // The bytes are copied out because the data object dies when the function returns.
    return std::vector<uint8_t>(bytes, bytes + data.GetSize());
}

void CWxHostServices::ClearClipboard() {
    wxClipboardLocker lock;
    if (!lock) return;
    wxTheClipboard->Clear();
}

std::optional<std::string> CWxHostServices::ChooseFile(const SFileDialogRequest& request) {
    wxString wildcard;
    // Labels and patterns alternate with "|": filters A with *.a and B with *.b give
    // "A|*.a|B|*.b".
    for (const SFileFilter& filter : request.filters) {
        if (!wildcard.empty()) wildcard += "|";
        wildcard += wxString::FromUTF8(filter.label) + "|" + wxString::FromUTF8(filter.pattern);
    }
    // Opening insists on an existing file; only saving may ask before overwriting.
    long style = request.save ? wxFD_SAVE : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (request.save && request.overwritePrompt) style |= wxFD_OVERWRITE_PROMPT;
    wxFileDialog dialog(DialogOwner(), wxString::FromUTF8(request.title), wxString::FromUTF8(request.initialFolder),
                        wxString::FromUTF8(request.initialName), wildcard, style);
    const int answer = dialog.ShowModal();
    ReturnFocus(DialogOwner());
    if (answer != wxID_OK) return std::nullopt;
    const std::string path = dialog.GetPath().utf8_string();
    // The default extension is added to saved names only; opened paths come back as chosen.
    return request.save ? WithDefaultExtension(path, request.defaultExtension) : path;
}

std::optional<std::string> CWxHostServices::ChooseFileAndFilter(const SFileDialogRequest& request, int& filterIndex) {
    wxString wildcard;
    for (const SFileFilter& filter : request.filters) {
        if (!wildcard.empty()) wildcard += "|";
        wildcard += wxString::FromUTF8(filter.label) + "|" + wxString::FromUTF8(filter.pattern);
    }
    long style = request.save ? wxFD_SAVE : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (request.save && request.overwritePrompt) style |= wxFD_OVERWRITE_PROMPT;
    wxFileDialog dialog(DialogOwner(), wxString::FromUTF8(request.title), wxString::FromUTF8(request.initialFolder),
                        wxString::FromUTF8(request.initialName), wildcard, style);
    // The request counts filters from 1 and the dialog from 0; a value of 0 or less keeps the
    // dialog's own first filter, and the answer is turned back to 1-based below.
    if (request.filterIndex >= 1) dialog.SetFilterIndex(request.filterIndex - 1);
    const int answer = dialog.ShowModal();
    ReturnFocus(DialogOwner());
    if (answer != wxID_OK) return std::nullopt;
    filterIndex = dialog.GetFilterIndex() + 1;
    return dialog.GetPath().utf8_string();
}

bool CWxHostServices::SetClipboardPicture(int width, int height, const std::vector<uint8_t>& rgb) {
    // Exactly three bytes per pixel: a 4 by 2 picture needs 24 bytes, and any other size is
    // refused.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return false;
    // The image is left uncleared because the copy below overwrites all of its bytes.
    wxImage image(width, height, false);
    std::copy(rgb.begin(), rgb.end(), image.GetData());
    // On GTK the bitmap data object offers the picture as PNG, which it
    // encodes when it is made: without a PNG handler it offers nothing.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler());
    auto data = std::make_unique<wxBitmapDataObject>(wxBitmap(image, 24));
    // A zero size means no encoded picture was made, so the clipboard is left untouched and false
    // is returned.
    if (data->GetDataSize(data->GetPreferredFormat()) == 0) return false;
    // The clipboard is opened only after the picture proved to have data.
    wxClipboardLocker lock;
    if (!lock) return false;
    return wxTheClipboard->SetData(data.release());
}

std::optional<uint32_t> CWxHostServices::ChooseColour(uint32_t initial) {
    wxColourData data;
    // Colours are packed with red in the lowest byte, then green, then blue: 0x0000FF is pure red
    // and 0xFF0000 pure blue.
    data.SetColour(wxColour(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF));
    wxColourDialog dialog(DialogOwner(), &data);
    const int answer = dialog.ShowModal();
    ReturnFocus(DialogOwner());
    if (answer != wxID_OK) return std::nullopt;
    wxColour c = dialog.GetColourData().GetColour();
    // Packed back the same way as the initial colour, so a colour passed in unchanged comes back
    // equal.
    return static_cast<uint32_t>(c.Red()) | (static_cast<uint32_t>(c.Green()) << 8) |
           (static_cast<uint32_t>(c.Blue()) << 16);
}

CProfile& CWxHostServices::Profile() { return *m_profile; }

void CWxHostServices::UpdateRotationPivots() { m_hooks->UpdateRotationPivots(); }

std::string CWxHostServices::GetRememberedFolder(const std::string& key) {
    auto found = m_rememberedFolders.find(key);
    return found == m_rememberedFolders.end() ? std::string() : found->second;
}

void CWxHostServices::SetRememberedFolder(const std::string& key, const std::string& folder) {
    m_rememberedFolders[key] = folder;
    // An unchanged folder writes nothing, so choosing the same folder again does not rewrite the
    // whole profile file.
    if (m_profile == nullptr || m_profile->GetString(kSettingsSection, key, "") == folder) return;
    // On disk at once, under the key the window state keeps it in.
    m_profile->WriteString(kSettingsSection, key, folder);
    m_profile->Flush();
}

void CWxHostServices::AddRecentFile(const std::string& path) { m_hooks->AddRecentFile(path); }
bool CWxHostServices::GetViewportBackground(int pane, SViewportBackground& out) {
    return m_hooks->GetViewportBackground(pane, out);
}
void CWxHostServices::SetViewportBackground(int pane, const SViewportBackground& background) {
    m_hooks->SetViewportBackground(pane, background);
}
bool CWxHostServices::ShowImageInActiveView(const std::string& path) { return m_hooks->ShowImageInActiveView(path); }
void CWxHostServices::DocumentTitleChanged() { m_hooks->DocumentTitleChanged(); }
CViewServices* CWxHostServices::ActiveView() { return m_hooks->ActiveView(); }
void CWxHostServices::UpdateCursorStatus() { m_hooks->UpdateCursorStatus(); }
void CWxHostServices::UpdateToolCounts() { m_hooks->UpdateToolCounts(); }
bool CWxHostServices::IsSnapToGrid() { return m_hooks->IsSnapToGrid(); }
void CWxHostServices::SelectTool(int command) { m_hooks->SelectTool(command); }
void CWxHostServices::SetToolTimer(int id, int milliseconds) { m_hooks->SetToolTimer(id, milliseconds); }
void CWxHostServices::KillToolTimer(int id) { m_hooks->KillToolTimer(id); }
float CWxHostServices::GetSnapStep() { return m_hooks->GetSnapStep(); }

double CWxHostServices::Now() {
    using namespace std::chrono;
    // Seconds on the steady clock, which never runs backwards; only differences between two calls
    // mean anything, as its epoch is unspecified.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
