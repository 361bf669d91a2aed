/*
 * Keeps a tool dialog's control table, the per-control state and the member bindings, and moves
 * values between them. Any write creates a state entry through State(), while reads go through
 * FindState, so an id never touched reports the defaults: enabled, shown, unchecked, choice -1 and
 * empty text. Each change ends in Changed, which passes the id to the listener so the GUI can
 * mirror it. SetControls sends 0 for all controls and the destructor sends -1. ReadControls and
 * WriteControls walk m_bindings in ascending id order. Click and Spin change a value first and
 * then run the handler that On registered for that id and event.
 */
#include "tools/ToolDialog.h"

#include <algorithm>

#include "document/OptionsLogic.h"

CToolDialog::~CToolDialog() {
    // The destructor body runs before any member is destroyed, so the listener is still set here.
    if (m_listener) m_listener(-1);
}

void CToolDialog::SetControls(std::vector<SControlSpec> controls) {
    m_controls = std::move(controls);
    // Copies each caption into the state so GetText works before any SetText. An id that already
    // has a state keeps its other fields.
    for (const SControlSpec& spec : m_controls) State(spec.id).text = spec.text;
    // Sends a single notification with id 0 instead of one per control.
    Changed(0);
}

const SControlSpec* CToolDialog::FindControl(int id) const {
    for (const SControlSpec& spec : m_controls)
        if (spec.id == id) return &spec;
    return nullptr;
}

// map::operator[] inserts a default SState for an unknown id, so the const getters use FindState
// to avoid growing the map.
CToolDialog::SState& CToolDialog::State(int id) { return m_states[id]; }

const CToolDialog::SState* CToolDialog::FindState(int id) const {
    auto found = m_states.find(id);
    return found == m_states.end() ? nullptr : &found->second;
}

// The run is firstId's table entry plus every Radio entry right after it, stopping at the first
// other kind. For the table 1003 Radio, 1004 Radio, 1005 Button, firstId 1003 gives {1003, 1004},
// while 1004 gives only {1004}. An id missing from the table gives an empty run.
std::vector<int> CToolDialog::RadioRun(int firstId) const {
    std::vector<int> run;
    auto it = std::find_if(m_controls.begin(), m_controls.end(), [firstId](const SControlSpec& s) { return s.id == firstId; });
    for (; it != m_controls.end() && it->kind == EControlKind::Radio; ++it) run.push_back(it->id);
    return run;
}

void CToolDialog::Changed(int id) {
    if (m_listener) m_listener(id);
}

// --- bindings ------------------------------------------------------------------------

void CToolDialog::BindCheck(int id, bool& value) { m_bindings[id] = {SBinding::EKind::Check, &value}; }
// The binding is keyed by the first id only. The other buttons of the run have no binding of their
// own.
void CToolDialog::BindRadio(int firstId, int& index) { m_bindings[firstId] = {SBinding::EKind::Radio, &index}; }
void CToolDialog::BindInt(int id, int& value, int min, int max) {
    m_bindings[id] = {SBinding::EKind::Int, &value, min, max};
}
void CToolDialog::BindFloat(int id, float& value) { m_bindings[id] = {SBinding::EKind::Float, &value}; }
void CToolDialog::BindText(int id, std::string& value) { m_bindings[id] = {SBinding::EKind::Text, &value}; }
void CToolDialog::BindChoice(int id, int& index) { m_bindings[id] = {SBinding::EKind::Choice, &index}; }
void CToolDialog::SetSpinStep(int id, float step) { State(id).spinStep = step; }

void CToolDialog::SetSpinRange(int id, int min, int max) {
    State(id).spinMin = min;
    State(id).spinMax = max;
}

// --- state -------------------------------------------------------------------------------

void CToolDialog::Enable(int id, bool enabled) {
    State(id).enabled = enabled;
    Changed(id);
}

bool CToolDialog::IsEnabled(int id) const {
    const SState* state = FindState(id);
    // An id with no state counts as enabled, matching SState's default.
    return state == nullptr || state->enabled;
}

void CToolDialog::Show(int id, bool shown) {
    State(id).shown = shown;
    Changed(id);
}

bool CToolDialog::IsShown(int id) const {
    const SState* state = FindState(id);
    return state == nullptr || state->shown;
}

void CToolDialog::SetText(int id, const std::string& text) {
    State(id).text = text;
    Changed(id);
}

std::string CToolDialog::GetText(int id) const {
    const SState* state = FindState(id);
    return state != nullptr ? state->text : std::string();
}

void CToolDialog::SetItems(int id, std::vector<std::string> items) {
    SState& state = State(id);
    state.items = std::move(items);
    // Drops a choice that falls past the end of the new list: choice 3 with 2 items becomes -1.
    // Negative choices are kept.
    if (state.choice >= static_cast<int>(state.items.size())) state.choice = -1;
    Changed(id);
}

std::vector<std::string> CToolDialog::GetItems(int id) const {
    const SState* state = FindState(id);
    return state != nullptr ? state->items : std::vector<std::string>();
}

// --- control values ------------------------------------------------------------------

std::string CToolDialog::GetEditText(int id) const {
    const SState* state = FindState(id);
    return state != nullptr ? state->editText : std::string();
}

void CToolDialog::SetEditText(int id, const std::string& text) {
    State(id).editText = text;
    Changed(id);
}

bool CToolDialog::IsChecked(int id) const {
    const SState* state = FindState(id);
    return state != nullptr && state->checked;
}

void CToolDialog::SetChecked(int id, bool checked) {
    State(id).checked = checked;
    Changed(id);
}

// The result is an offset into the run, not a control id. The first checked button wins.
int CToolDialog::GetCheckedRadio(int firstId) const {
    const std::vector<int> run = RadioRun(firstId);
    for (size_t i = 0; i < run.size(); ++i)
        if (IsChecked(run[i])) return static_cast<int>(i);
    return -1;
}

int CToolDialog::GetChoice(int id) const {
    const SState* state = FindState(id);
    return state != nullptr ? state->choice : -1;
}

void CToolDialog::SetChoice(int id, int index) {
    State(id).choice = index;
    Changed(id);
}

// --- data exchange -----------------------------------------------------------------

std::string CToolDialog::ReadEdit(int id, const SBinding& binding) {
    const std::string text = GetEditText(id);
    // Int bindings get ExchangeInteger's range check. Every other kind that reaches this point is
    // treated as a float. On refusal the member is left unchanged.
    if (binding.kind == SBinding::EKind::Int) {
        const options::SIntegerField field = options::ExchangeInteger(text, binding.min, binding.max);
        if (!field.value) return field.message;
        *static_cast<int*>(binding.member) = *field.value;
    } else {
        const std::optional<float> value = options::ParseNumber(text);
        if (!value) return options::MSG_ENTER_NUMBER;
        *static_cast<float*>(binding.member) = *value;
    }
    return std::string();
}

bool CToolDialog::ReadControls(bool quiet) {
    bool allRead = true;
    // Every binding is read even after a refusal. Since allRead turns false at the first one, only
    // that refusal shows its message.
    for (const auto& [id, binding] : m_bindings) {
        switch (binding.kind) {
            case SBinding::EKind::Check: *static_cast<bool*>(binding.member) = IsChecked(id); break;
            case SBinding::EKind::Radio: {
                const int index = GetCheckedRadio(id);
                // When no button of the run is checked, the member keeps its value. Choice below
                // does the same for -1.
                if (index >= 0) *static_cast<int*>(binding.member) = index;
                break;
            }
            case SBinding::EKind::Text: *static_cast<std::string*>(binding.member) = GetEditText(id); break;
            case SBinding::EKind::Choice: {
                const int choice = GetChoice(id);
                if (choice >= 0) *static_cast<int*>(binding.member) = choice;
                break;
            }
            case SBinding::EKind::Int:
            case SBinding::EKind::Float: {
                const std::string message = ReadEdit(id, binding);
                if (message.empty()) break;
                if (!quiet && allRead) ShowRefusal(message);
                allRead = false;
                break;
            }
        }
    }
    return allRead;
}

void CToolDialog::ShowRefusal(const std::string& message) {
    // A single static flag shared by all dialogs. It is reset in the catch so that an exception
    // does not block every later message.
    static bool showing = false;
    if (showing) return;
    showing = true;
    try {
        options::ShowFieldMessage(message);
    } catch (...) {
        showing = false;
        throw;
    }
    showing = false;
}

void CToolDialog::WriteControl(int id, const SBinding& binding) {
    SState& state = State(id);
    switch (binding.kind) {
        case SBinding::EKind::Check: state.checked = *static_cast<bool*>(binding.member); break;
        case SBinding::EKind::Radio: {
            // If the member's index lies outside the run, every button ends up unchecked.
            const std::vector<int> run = RadioRun(id);
            const int index = *static_cast<int*>(binding.member);
            for (size_t i = 0; i < run.size(); ++i) {
                State(run[i]).checked = static_cast<int>(i) == index;
                // The other buttons are reported here and id itself at the end, so each button of
                // the run is reported exactly once.
                if (run[i] != id) Changed(run[i]);
            }
            break;
        }
        case SBinding::EKind::Int: state.editText = std::to_string(*static_cast<int*>(binding.member)); break;
        case SBinding::EKind::Float: state.editText = options::FormatFloat(*static_cast<float*>(binding.member)); break;
        case SBinding::EKind::Text: state.editText = *static_cast<std::string*>(binding.member); break;
        case SBinding::EKind::Choice: state.choice = *static_cast<int*>(binding.member); break;
    }
    Changed(id);
}

void CToolDialog::WriteControls() {
    for (const auto& [id, binding] : m_bindings) WriteControl(id, binding);
}

// --- reactions ---------------------------------------------------------------------

void CToolDialog::On(int id, EControlEvent event, std::function<void()> handler) {
    // Registering again for the same id and event replaces the earlier handler.
    m_handlers[{id, event}] = std::move(handler);
}

void CToolDialog::Notify(int id, EControlEvent event) {
    auto found = m_handlers.find({id, event});
    if (found != m_handlers.end() && found->second) found->second();
}

void CToolDialog::Click(int id) {
    const SControlSpec* spec = FindControl(id);
    // Clicks on unknown or disabled ids are ignored entirely, and no handler runs. A plain button
    // changes no state and only reaches Notify.
    if (spec == nullptr || !IsEnabled(id)) return;
    if (spec->kind == EControlKind::Check) {
        SetChecked(id, !IsChecked(id));
    } else if (spec->kind == EControlKind::Radio) {
        // Uncheck the rest of the run this button belongs to.
        auto it = std::find_if(m_controls.begin(), m_controls.end(), [id](const SControlSpec& s) { return s.id == id; });
        while (it != m_controls.begin() && std::prev(it)->kind == EControlKind::Radio) --it;
        for (; it != m_controls.end() && it->kind == EControlKind::Radio; ++it) SetChecked(it->id, it->id == id);
    }
    Notify(id, CONTROL_CLICKED);
}

void CToolDialog::Spin(int id, int direction) {
    auto found = m_bindings.find(id);
    if (found == m_bindings.end() || !IsEnabled(id)) return;
    const SBinding& binding = found->second;
    // Only the sign of direction counts, and 0 counts as down.
    const float step = State(id).spinStep * static_cast<float>(direction > 0 ? 1 : -1);
    if (binding.kind == SBinding::EKind::Int) {
        std::optional<int> value = options::ParseInteger(GetEditText(id));
        if (!value) return;
        // The step is truncated toward zero when converted: step 2.5 up from 10 gives 12. Adding
        // in long long keeps int values near the limits from overflowing.
        const long long moved = static_cast<long long>(*value) + static_cast<long long>(step);
        const SState& state = State(id);
        // Clamps to the overlap of the binding range and the spin range. With binding 3..64, spin
        // range 3..32 and text "32", one step up gives 33, which is clamped to 32. If the ranges
        // do not overlap, high is raised to low so the clamp keeps valid bounds and the result is
        // low.
        const long long low = std::max(binding.min, state.spinMin), high = std::min(binding.max, state.spinMax);
        SetEditText(id, std::to_string(std::clamp<long long>(moved, low, std::max(low, high))));
    } else if (binding.kind == SBinding::EKind::Float) {
        std::optional<float> value = options::ParseNumber(GetEditText(id));
        if (!value) return;
        // Float spins are not clamped.
        SetEditText(id, options::FormatFloat(*value + step));
    } else {
        // Check, Radio, Text and Choice bindings do not spin, and no handler runs.
        return;
    }
    Notify(id, CONTROL_CHANGED);
}

void CToolDialog::DrawPreview(CPainter& painter) const {
    if (m_previewDrawer) m_previewDrawer(painter);
}

void CToolDialog::RedrawPreview() {
    // Notifies the id of each Preview control, and does nothing when the table has none.
    for (const SControlSpec& spec : m_controls)
        if (spec.kind == EControlKind::Preview) Changed(spec.id);
}
