#include "app/SavedBarLayout.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <wx/aui/framemanager.h>

namespace {

// Layers and rows are counted from 0; the manager loops over every number up to the largest.
constexpr long long kMaxDockIndex = 99;
// Sizes and positions in pixels (far beyond any screen, within what a window may have).
constexpr long long kMaxPixels = 16384;
// A pane's share of its dock (the manager's default share is 100000).
constexpr long long kMaxProportion = 10000000;

struct SRange {
    long long low;
    long long high;
};

// The numeric fields of a pane record and the values each may hold.
const std::map<std::string, SRange>& NumericFields() {
    static const std::map<std::string, SRange> fields = {
        {"state", {0, UINT32_MAX}},           {"dir", {wxAUI_DOCK_NONE, wxAUI_DOCK_CENTER}},
        {"layer", {0, kMaxDockIndex}},        {"row", {0, kMaxDockIndex}},
        {"pos", {0, kMaxPixels}},             {"prop", {0, kMaxProportion}},
        {"bestw", {-1, kMaxPixels}},          {"besth", {-1, kMaxPixels}},
        {"minw", {-1, kMaxPixels}},           {"minh", {-1, kMaxPixels}},
        {"maxw", {-1, kMaxPixels}},           {"maxh", {-1, kMaxPixels}},
        {"floatx", {-kMaxPixels, kMaxPixels}}, {"floaty", {-kMaxPixels, kMaxPixels}},
        {"floatw", {-1, kMaxPixels}},         {"floath", {-1, kMaxPixels}},
    };
    return fields;
}

// A whole number in decimal, nothing around it, within range.
std::optional<long long> ParseNumber(const std::string& text, SRange range) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < range.low || value > range.high)
        return std::nullopt;
    return value;
}

// Splits text at each separator not escaped by a backslash (the manager
// writes "\|" and "\;" inside names and captions); escapes are kept.
std::vector<std::string> SplitUnescaped(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '|' || text[i + 1] == ';')) {
            parts.back() += text.substr(i, 2);
            ++i;
        } else if (text[i] == separator) {
            parts.emplace_back();
        } else {
            parts.back() += text[i];
        }
    }
    return parts;
}

std::string Unescape(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '|' || text[i + 1] == ';')) ++i;
        plain += text[i];
    }
    return plain;
}

// "dock_size(dir,layer,row)=size".
std::string FindDockSizeFault(const std::string& part) {
    const size_t open = part.find('('), close = part.find(")=");
    if (part.compare(0, 10, "dock_size(") != 0 || open != 9 || close == std::string::npos)
        return "a dock size is malformed";
    const std::vector<std::string> place = SplitUnescaped(part.substr(open + 1, close - open - 1), ',');
    if (place.size() != 3 || !ParseNumber(place[0], {wxAUI_DOCK_TOP, wxAUI_DOCK_CENTER}) ||
        !ParseNumber(place[1], {0, kMaxDockIndex}) || !ParseNumber(place[2], {0, kMaxDockIndex}) ||
        !ParseNumber(part.substr(close + 2), {0, kMaxPixels}))
        return "a dock size is out of range";
    return "";
}

// Whether a docked pane may sit at direction.
bool MayDockAt(const wxAuiPaneInfo& pane, long long direction) {
    switch (direction) {
        case wxAUI_DOCK_TOP: return pane.IsTopDockable();
        case wxAUI_DOCK_BOTTOM: return pane.IsBottomDockable();
        case wxAUI_DOCK_LEFT: return pane.IsLeftDockable();
        case wxAUI_DOCK_RIGHT: return pane.IsRightDockable();
        case wxAUI_DOCK_CENTER: return pane.dock_direction == wxAUI_DOCK_CENTER;
        default: return false;
    }
}

// Whether the saved state and direction fit the pane as the frame made it.
std::string FindPlacementFault(const wxAuiPaneInfo& pane, unsigned state, long long direction) {
    unsigned mayChange = wxAuiPaneInfo::optionHidden | wxAuiPaneInfo::optionGripperTop;
    if (pane.IsFloatable() && pane.IsDockable()) mayChange |= wxAuiPaneInfo::optionFloating;
    const std::string name = pane.name.utf8_string();
    if ((state & ~mayChange) != (pane.state & ~mayChange)) return "the options of pane " + name + " differ";
    const bool floating = (state & wxAuiPaneInfo::optionFloating) != 0;
    if (!floating && !MayDockAt(pane, direction)) return "pane " + name + " is docked where it cannot be";
    if (floating && direction == wxAUI_DOCK_CENTER) return "pane " + name + " would dock in the centre";
    return "";
}

std::string FindPaneFault(const std::string& part, wxAuiManager& manager, std::set<std::string>& named) {
    std::map<std::string, std::string> texts;
    for (const std::string& field : SplitUnescaped(part, ';')) {
        const size_t equals = field.find('=');
        if (equals == std::string::npos) return "a pane field has no value";
        const std::string key = field.substr(0, equals);
        if (key != "name" && key != "caption" && NumericFields().count(key) == 0) return "unknown field " + key;
        if (!texts.emplace(key, field.substr(equals + 1)).second) return "field " + key + " appears twice";
    }
    // A field left out keeps the value of a new pane record.
    std::map<std::string, long long> numbers = {{"state", 0}, {"dir", wxAUI_DOCK_LEFT}};
    for (const auto& [key, range] : NumericFields()) {
        if (texts.count(key) == 0) continue;
        const std::optional<long long> number = ParseNumber(texts[key], range);
        if (!number) return "field " + key + " is out of range";
        numbers[key] = *number;
    }
    if (texts.count("name") == 0) return "a pane has no name";
    const std::string name = Unescape(texts["name"]);
    wxAuiPaneInfo& pane = manager.GetPane(wxString::FromUTF8(name));
    if (!pane.IsOk()) return "no pane is named " + name;
    if (!named.insert(name).second) return "pane " + name + " appears twice";
    return FindPlacementFault(pane, static_cast<unsigned>(numbers["state"]), numbers["dir"]);
}

}  // namespace

std::string FindBarLayoutFault(const std::string& perspective, wxAuiManager& manager) {
    for (unsigned char c : perspective)
        if (c < 0x20 || c == 0x7F) return "it holds a control character";
    if (!perspective.empty() && wxString::FromUTF8(perspective).empty()) return "it is not UTF-8";
    std::vector<std::string> parts = SplitUnescaped(perspective, '|');
    if (parts.front() != "layout2") return "its version is not layout2";
    // The manager writes a separator after every record.
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    std::set<std::string> named;
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty()) return "a record is empty";
        const std::string fault = part.compare(0, 9, "dock_size") == 0 ? FindDockSizeFault(part)
                                                                        : FindPaneFault(part, manager, named);
        if (!fault.empty()) return fault;
    }
    return "";
}

namespace {

using DockPlace = std::tuple<int, int, int>;  // side, layer, row

// The dock sizes "dock_size(dir,layer,row)=size" of a text FindBarLayoutFault accepts.
std::map<DockPlace, int> SavedDockSizes(const std::string& perspective) {
    std::map<DockPlace, int> sizes;
    for (const std::string& part : SplitUnescaped(perspective, '|')) {
        if (part.compare(0, 10, "dock_size(") != 0 || !FindDockSizeFault(part).empty()) continue;
        const size_t close = part.find(")=");
        const std::vector<std::string> place = SplitUnescaped(part.substr(10, close - 10), ',');
        sizes[{static_cast<int>(*ParseNumber(place[0], {wxAUI_DOCK_TOP, wxAUI_DOCK_CENTER})),
               static_cast<int>(*ParseNumber(place[1], {0, kMaxDockIndex})),
               static_cast<int>(*ParseNumber(place[2], {0, kMaxDockIndex}))}] =
            static_cast<int>(*ParseNumber(part.substr(close + 2), {0, kMaxPixels}));
    }
    return sizes;
}

// What docks of the given depths leave of a client area for the centre pane.
wxSize CentreLeft(const std::map<DockPlace, int>& depths, const wxSize& clientArea) {
    long long width = clientArea.x, height = clientArea.y;
    for (const auto& [dock, depth] : depths) {
        const int direction = std::get<0>(dock);
        if (direction == wxAUI_DOCK_LEFT || direction == wxAUI_DOCK_RIGHT)
            width -= depth;
        else
            height -= depth;
    }
    // Less than nothing is nothing.
    return wxSize(static_cast<int>(std::max(width, 0LL)), static_cast<int>(std::max(height, 0LL)));
}

bool IsUsable(const wxSize& viewports) {
    return viewports.x >= kUsableViewportsWidth && viewports.y >= kUsableViewportsHeight;
}

const std::string kUsableText =
    std::to_string(kUsableViewportsWidth) + " x " + std::to_string(kUsableViewportsHeight) + " pixels";

}  // namespace

std::string FindCrowdedViewportsFault(wxAuiManager& manager, const std::string& perspective,
                                      const wxSize& clientArea) {
    // Each dock holding a shown pane is as deep as its deepest minimum, and
    // at least as deep as its saved size.
    std::map<DockPlace, int> minimums;
    wxAuiPaneInfoArray& panes = manager.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        const wxAuiPaneInfo& pane = panes.Item(i);
        if (!pane.IsShown() || pane.IsFloating() || pane.dock_direction == wxAUI_DOCK_CENTER) continue;
        const bool across = pane.dock_direction == wxAUI_DOCK_LEFT || pane.dock_direction == wxAUI_DOCK_RIGHT;
        const int depth = across ? pane.min_size.x : pane.min_size.y;
        int& deepest = minimums[{pane.dock_direction, pane.dock_layer, pane.dock_row}];
        deepest = std::max(deepest, depth);
    }
    if (!IsUsable(CentreLeft(minimums, clientArea)))
        return "its minimum pane sizes leave the viewports less than " + kUsableText;
    std::map<DockPlace, int> depths = minimums;
    for (const auto& [dock, size] : SavedDockSizes(perspective))
        if (depths.count(dock) != 0) depths[dock] = std::max(depths[dock], size);
    const wxSize left = CentreLeft(depths, clientArea);
    if (!IsUsable(left)) return "its dock sizes leave the viewports less than " + kUsableText;
    const wxAuiPaneInfo& centre = manager.GetPane("Viewports");
    if (centre.IsOk() && (centre.min_size.x > left.x || centre.min_size.y > left.y))
        return "the viewports' minimum size is larger than the window";
    return "";
}

namespace {

// Whether a floating panel of this size on a work area leaves a strip of it
// beside the panel, across the whole area, where the viewports keep
// kUsableViewportsWidth x kUsableViewportsHeight pixels: at its saved place,
// or at the best place when the manager places it (a default place).
bool LeavesViewportsRoom(const wxRect& area, const wxPoint& place, const wxSize& size) {
    if (place == wxDefaultPosition)
        return area.width - size.x >= kUsableViewportsWidth || area.height - size.y >= kUsableViewportsHeight;
    const wxRect panel(place, size);
    if (!panel.Intersects(area)) return true;
    return panel.GetLeft() - area.GetLeft() >= kUsableViewportsWidth ||
           area.GetRight() - panel.GetRight() >= kUsableViewportsWidth ||
           panel.GetTop() - area.GetTop() >= kUsableViewportsHeight ||
           area.GetBottom() - panel.GetBottom() >= kUsableViewportsHeight;
}

}  // namespace

std::string FindFloatingPaneFault(wxAuiManager& manager, const std::vector<wxRect>& workAreas) {
    // The part of a floating panel that must lie on a work area for the user to take hold of it.
    const wxSize reach(40, 20);
    wxAuiPaneInfoArray& panes = manager.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        const wxAuiPaneInfo& pane = panes.Item(i);
        if (!pane.IsFloating()) continue;
        // The floating frame takes the floating size, else the best size, and never less than the minimum.
        wxSize size = pane.floating_size.x > 0 && pane.floating_size.y > 0 ? pane.floating_size : pane.best_size;
        size.IncTo(pane.min_size);
        const std::string name = pane.name.utf8_string();
        bool fits = false, leavesRoom = false;
        for (const wxRect& area : workAreas) {
            const bool fitsArea = size.x <= area.width && size.y <= area.height;
            fits = fits || fitsArea;
            leavesRoom = leavesRoom || (fitsArea && LeavesViewportsRoom(area, pane.floating_pos, size));
        }
        if (!fits && !workAreas.empty()) return "pane " + name + " floats larger than the screen";
        if (!leavesRoom && !workAreas.empty())
            return "pane " + name + " floats over the viewports, leaving them less than " + kUsableText;
        // A floating position left at its default lets the manager place the panel.
        if (pane.floating_pos == wxDefaultPosition) continue;
        const wxRect panel(pane.floating_pos, wxSize(std::max(size.x, 1), std::max(size.y, 1)));
        bool reachable = false;
        for (const wxRect& area : workAreas) {
            const wxRect common = panel.Intersect(area);
            reachable = reachable || (common.width >= std::min(reach.x, panel.width) &&
                                      common.height >= std::min(reach.y, panel.height));
        }
        if (!reachable && !workAreas.empty()) return "pane " + name + " floats off the screen";
    }
    return "";
}

std::string FindViewportsRoomFault(const wxSize& viewports) {
    if (IsUsable(viewports)) return "";
    return "its panels leave the viewports " + std::to_string(viewports.x) + " x " + std::to_string(viewports.y) +
           " pixels, less than " + kUsableText;
}
