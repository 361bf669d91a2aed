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

// The size a floating pane's frame takes: the floating size, else the best
// size, and never less than the minimum.
wxSize FloatingSize(const wxAuiPaneInfo& pane) {
    wxSize size = pane.floating_size.x > 0 && pane.floating_size.y > 0 ? pane.floating_size : pane.best_size;
    size.IncTo(pane.min_size);
    return size;
}

// Whether two rectangles share pixels (touching edges share none).
bool Overlap(const wxRect& a, const wxRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Whether some rectangle of at least kUsableViewportsWidth x
// kUsableViewportsHeight pixels of viewports lies clear of every cover. A
// largest clear rectangle has each edge on an edge of the viewports or of a
// cover, so those edges are all the candidates there are.
bool KeepsUsableClearing(const wxRect& viewports, const std::vector<wxRect>& covers) {
    std::vector<int> xs = {viewports.GetLeft(), viewports.GetLeft() + viewports.width};
    std::vector<int> ys = {viewports.GetTop(), viewports.GetTop() + viewports.height};
    std::vector<wxRect> over;
    for (const wxRect& cover : covers) {
        if (!Overlap(cover, viewports)) continue;
        const wxRect common = cover.Intersect(viewports);
        over.push_back(common);
        xs.insert(xs.end(), {common.x, common.x + common.width});
        ys.insert(ys.end(), {common.y, common.y + common.height});
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    for (size_t left = 0; left < xs.size(); ++left)
        for (size_t right = left + 1; right < xs.size(); ++right) {
            if (xs[right] - xs[left] < kUsableViewportsWidth) continue;
            for (size_t top = 0; top < ys.size(); ++top)
                for (size_t bottom = top + 1; bottom < ys.size(); ++bottom) {
                    if (ys[bottom] - ys[top] < kUsableViewportsHeight) continue;
                    const wxRect clearing(xs[left], ys[top], xs[right] - xs[left], ys[bottom] - ys[top]);
                    if (std::none_of(over.begin(), over.end(),
                                     [&clearing](const wxRect& cover) { return Overlap(cover, clearing); }))
                        return true;
                }
        }
    return false;
}

// "pane A floats", "panes A and B float", "panes A, B and C float".
std::string PanesFloating(const std::vector<std::string>& names) {
    if (names.size() == 1) return "pane " + names.front() + " floats";
    std::string text = "panes ";
    for (size_t i = 0; i < names.size(); ++i)
        text += names[i] + (i + 2 < names.size() ? ", " : i + 2 == names.size() ? " and " : "");
    return text + " float";
}

}  // namespace

std::string FindFloatingPaneFault(wxAuiManager& manager, const std::vector<wxRect>& workAreas) {
    // The part of a floating panel that must lie on a work area for the user to take hold of it.
    const wxSize reach(40, 20);
    wxAuiPaneInfoArray& panes = manager.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        const wxAuiPaneInfo& pane = panes.Item(i);
        if (!pane.IsFloating()) continue;
        const wxSize size = FloatingSize(pane);
        const std::string name = pane.name.utf8_string();
        bool fits = false;
        for (const wxRect& area : workAreas) fits = fits || (size.x <= area.width && size.y <= area.height);
        if (!fits && !workAreas.empty()) return "pane " + name + " floats larger than the screen";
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

namespace {

// Where a panel at place is shown: window managers keep a floating panel on
// the screen, so one lying partly off the work area it lies on the most is
// moved onto it.
wxPoint PlaceOnScreen(const wxPoint& place, const wxSize& size, const std::vector<wxRect>& workAreas) {
    const wxRect panel(place, size);
    const wxRect* home = nullptr;
    long long mostShared = 0;
    for (const wxRect& area : workAreas) {
        if (!Overlap(panel, area)) continue;
        const wxRect common = panel.Intersect(area);
        const long long shared = static_cast<long long>(common.width) * common.height;
        if (shared > mostShared) {
            mostShared = shared;
            home = &area;
        }
    }
    if (home == nullptr) return place;
    auto onto = [](int at, int length, int areaAt, int areaLength) {
        return std::max(areaAt, std::min(at, areaAt + areaLength - length));
    };
    return wxPoint(onto(place.x, size.x, home->x, home->width), onto(place.y, size.y, home->y, home->height));
}

}  // namespace

SFloatingPanels FloatingPanels(wxAuiManager& manager, const std::vector<wxWindow*>& heldBack,
                               const std::vector<wxRect>& workAreas) {
    SFloatingPanels panels;
    wxAuiPaneInfoArray& panes = manager.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        const wxAuiPaneInfo& pane = panes.Item(i);
        if (!pane.IsFloating()) continue;
        const bool shown =
            pane.IsShown() || std::find(heldBack.begin(), heldBack.end(), pane.window) != heldBack.end();
        const wxSize size = FloatingSize(pane);
        const wxPoint place =
            pane.floating_pos == wxDefaultPosition ? wxDefaultPosition : PlaceOnScreen(pane.floating_pos, size, workAreas);
        (shown ? panels.shown : panels.hidden).push_back({pane.name.utf8_string(), place, size});
    }
    return panels;
}

std::string FindCoveredViewportsFault(const wxRect& viewports, const SFloatingPanels& panels) {
    const std::string leaving = " over the viewports, leaving them less than " + kUsableText;
    // A panel the manager places goes wherever the window manager puts it:
    // it counts as placed where it leaves the most room.
    auto placedAtBest = [&viewports](const SFloatingPanel& panel) {
        return viewports.width - panel.size.x >= kUsableViewportsWidth ||
               viewports.height - panel.size.y >= kUsableViewportsHeight;
    };
    std::vector<wxRect> covers;
    std::vector<std::string> covering;
    for (const SFloatingPanel& panel : panels.shown) {
        if (panel.place == wxDefaultPosition) {
            if (!placedAtBest(panel)) return PanesFloating({panel.name}) + leaving;
            continue;
        }
        covers.emplace_back(panel.place, panel.size);
        if (Overlap(covers.back(), viewports)) covering.push_back(panel.name);
    }
    if (!covering.empty() && !KeepsUsableClearing(viewports, covers)) return PanesFloating(covering) + leaving;
    // A hidden panel shown again comes back where it was: alone, it must
    // leave the viewports their room.
    for (const SFloatingPanel& panel : panels.hidden) {
        const bool leavesRoom = panel.place == wxDefaultPosition
                                    ? placedAtBest(panel)
                                    : KeepsUsableClearing(viewports, {wxRect(panel.place, panel.size)});
        if (!leavesRoom) return PanesFloating({panel.name}) + leaving;
    }
    return "";
}

std::string FindViewportsRoomFault(const wxSize& viewports) {
    if (IsUsable(viewports)) return "";
    return "its panels leave the viewports " + std::to_string(viewports.x) + " x " + std::to_string(viewports.y) +
           " pixels, less than " + kUsableText;
}
