/*
 * Rewrites the document by searching its text, without an XML parser. Every id in the whole
 * document is first collected as taken. Then each "<animation " element inside the
 * library_animations span is copied with its inner ids renamed. Its attributes that point at a
 * renamed id with '#' are redirected. Each element takes two passes, so that every new name is
 * fixed before any reference is rewritten, whichever comes first in the text. The text before the
 * library, between the animations and after the last one is copied unchanged.
 */
#include "exchange/ColladaAnimationIds.h"

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string_view>

namespace {

// An attribute's value in the text: where it starts and how long it is.
struct SAttribute {
    std::string_view name;
    // Offsets into the searched text, while name views that same text and lives only as long as
    // it.
    size_t valueBegin;
    size_t valueLength;
};

// Calls visit for each attribute (name="value") in text[begin, end), in order.
void ForEachAttribute(const std::string& text, size_t begin, size_t end,
                      const std::function<void(const SAttribute&)>& visit) {
    size_t position = begin;
    for (;;) {
        // Only name="value" with the quote right after '=' is seen, so single-quoted values are
        // passed over.
        const size_t equals = text.find("=\"", position);
        if (equals == std::string::npos || equals >= end) return;
        size_t nameBegin = equals;
        // The name is read backwards from the '=' over letters, digits, '_' and ':', so a
        // namespaced name such as xlink:href keeps its prefix.
        while (nameBegin > begin && (std::isalnum(static_cast<unsigned char>(text[nameBegin - 1])) ||
                                     text[nameBegin - 1] == '_' || text[nameBegin - 1] == ':'))
            --nameBegin;
        const size_t valueBegin = equals + 2;
        const size_t valueEnd = text.find('"', valueBegin);
        if (valueEnd == std::string::npos || valueEnd > end) return;
        visit({std::string_view(text).substr(nameBegin, equals - nameBegin), valueBegin, valueEnd - valueBegin});
        position = valueEnd + 1;
    }
}

// The end of the element that opens at begin ("<animation ..."): just
// after its closing tag, nested animations included; npos when missing.
size_t AnimationEnd(const std::string& text, size_t begin) {
    const std::string_view open = "<animation", close = "</animation>";
    // For <animation id="a"><animation id="b"></animation></animation>, depth goes 1, 2, 1, 0, and
    // the result is just past the second close.
    int depth = 0;
    size_t position = begin;
    for (;;) {
        const size_t nextOpen = text.find(open, position);
        const size_t nextClose = text.find(close, position);
        // Without a further close there is no end, even if opens remain.
        if (nextClose == std::string::npos) return std::string::npos;
        if (nextOpen < nextClose) {
            // "<animation" opens one; "<animation_..." is another element.
            const char after = text[nextOpen + open.size()];
            if (after == '>' || std::isspace(static_cast<unsigned char>(after))) ++depth;
            position = nextOpen + open.size();
            continue;
        }
        --depth;
        position = nextClose + close.size();
        if (depth == 0) return position;
    }
}

// The value of the attribute name in text[begin, end); empty when missing.
std::string AttributeValue(const std::string& text, size_t begin, size_t end, std::string_view name) {
    std::string value;
    bool found = false;
    ForEachAttribute(text, begin, end, [&](const SAttribute& attribute) {
        // Only the first attribute of that name counts.
        if (!found && attribute.name == name) {
            value = text.substr(attribute.valueBegin, attribute.valueLength);
            found = true;
        }
    });
    return value;
}

}  // namespace

std::string MakeColladaAnimationIdsUnique(const std::string& document) {
    const size_t library = document.find("<library_animations");
    if (library == std::string::npos) return document;
    const size_t libraryEnd = document.find("</library_animations>", library);
    if (libraryEnd == std::string::npos) return document;

    std::set<std::string> taken;
    // Taken holds the inner ids too, so a new name never repeats any id already in the document.
    ForEachAttribute(document, 0, document.size(), [&](const SAttribute& attribute) {
        if (attribute.name == "id") taken.insert(document.substr(attribute.valueBegin, attribute.valueLength));
    });

    std::string result = document.substr(0, library);
    size_t position = library;
    for (;;) {
        // The trailing space means a start tag with no attributes, "<animation>", is not picked
        // up.
        const size_t begin = document.find("<animation ", position);
        if (begin == std::string::npos || begin >= libraryEnd) break;
        const size_t end = AnimationEnd(document, begin);
        if (end == std::string::npos || end > libraryEnd) break;
        const size_t tagEnd = document.find('>', begin);
        const std::string prefix = AttributeValue(document, begin, tagEnd, "id");
        // This copies up to the start tag's '>', so the animation's own id stays as it is.
        result.append(document, position, tagEnd - position);

        // New ids for the ids inside the element, then the element with
        // its ids and references replaced.
        std::map<std::string, std::string> renamed;
        ForEachAttribute(document, tagEnd, end, [&](const SAttribute& attribute) {
            if (attribute.name != "id") return;
            const std::string old = document.substr(attribute.valueBegin, attribute.valueLength);
            // An id repeated inside the element maps to one new id.
            if (renamed.count(old) > 0) return;
            // With prefix "walk", Bone_0_matrix-input becomes walk-Bone_0_matrix-input, or
            // walk-Bone_0_matrix-input_2 if that is taken. Without a prefix, old is itself taken,
            // so it becomes old_2.
            std::string fresh = prefix.empty() ? old : prefix + "-" + old;
            const std::string wanted = fresh;
            for (int n = 2; taken.count(fresh) > 0; ++n) fresh = wanted + "_" + std::to_string(n);
            taken.insert(fresh);
            renamed[old] = fresh;
        });
        size_t copied = tagEnd;
        ForEachAttribute(document, tagEnd, end, [&](const SAttribute& attribute) {
            const std::string value = document.substr(attribute.valueBegin, attribute.valueLength);
            std::string replacement;
            if (attribute.name == "id" && renamed.count(value) > 0) {
                replacement = renamed[value];
            } else if (!value.empty() && value[0] == '#' && renamed.count(value.substr(1)) > 0) {
                replacement = "#" + renamed[value.substr(1)];
            } else {
                return;
            }
            // Attributes come in document order, and copied marks the first byte not yet written,
            // so the kept pieces and the replacements interleave correctly.
            result.append(document, copied, attribute.valueBegin - copied);
            result += replacement;
            copied = attribute.valueBegin + attribute.valueLength;
        });
        // The rest of the element, up to just past its closing tag.
        result.append(document, copied, end - copied);
        position = end;
    }
    // Everything after the last animation handled, the library's closing tag included.
    result.append(document, position, std::string::npos);
    return result;
}
