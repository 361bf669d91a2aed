#include "exchange/ColladaAnimationNames.h"

#include <cstdint>
#include <utility>

#include <assimp/commonMetaData.h>
#include <assimp/scene.h>

#include "platform/Archive.h"
#include "platform/FileBytes.h"

namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The reference at the start of text ("&amp;", "&#65;", "&#x41;", ...)
// appended as its character; how many characters it used, 0 when it is
// none the XML parser knows (the '&' then stays as it is).
size_t DecodeReference(std::string_view text, std::string& out) {
    static const struct {
        std::string_view name;
        char character;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& entity : kNamed) {
        if (text.substr(0, entity.name.size()) == entity.name) {
            out += entity.character;
            return entity.name.size();
        }
    }
    if (text.size() < 4 || text[1] != '#') return 0;
    const bool hex = text[2] == 'x';
    size_t i = hex ? 3 : 2;
    uint32_t code = 0;
    const size_t firstDigit = i;
    for (; i < text.size() && i < firstDigit + 8; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    if (i == firstDigit || i >= text.size() || text[i] != ';' || code > 0x10FFFF) return 0;
    AppendUtf8(out, code);
    return i + 1;
}

// An attribute value as the XML parser gives it: references decoded, each
// line end and tab a space.
std::string DecodeAttribute(std::string_view raw) {
    std::string value;
    for (size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '&') {
            const size_t used = DecodeReference(raw.substr(i), value);
            if (used > 0) {
                i += used;
                continue;
            }
        }
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        value += IsXmlSpace(c) ? ' ' : c;
        ++i;
    }
    return value;
}

// One start or end tag of the document.
struct STag {
    std::string_view name;
    bool closing = false;      // </name>
    bool selfClosing = false;  // <name ... />
    bool hasName = false;      // a name="..." attribute
    std::string nameValue;     // its decoded value
};

// Reads the document's tags in order, skipping comments, CDATA sections,
// processing instructions and declarations.
class CTagReader {
public:
    explicit CTagReader(std::string_view text) : m_text(text) {}

    // The next tag; false at the end of the text or at a tag cut short.
    bool Next(STag& tag) {
        for (;;) {
            const size_t open = m_text.find('<', m_position);
            if (open == std::string_view::npos) return false;
            const std::string_view rest = m_text.substr(open);
            if (rest.substr(0, 4) == "<!--") {
                if (!SkipPast(open + 4, "-->")) return false;
            } else if (rest.substr(0, 9) == "<![CDATA[") {
                if (!SkipPast(open + 9, "]]>")) return false;
            } else if (rest.substr(0, 2) == "<?") {
                if (!SkipPast(open + 2, "?>")) return false;
            } else if (rest.substr(0, 2) == "<!") {
                if (!SkipDeclaration(open + 2)) return false;
            } else {
                return ReadTag(open + 1, tag);
            }
        }
    }

private:
    bool SkipPast(size_t from, std::string_view end) {
        const size_t found = m_text.find(end, from);
        if (found == std::string_view::npos) return false;
        m_position = found + end.size();
        return true;
    }

    // <!DOCTYPE ...> with an internal subset in brackets.
    bool SkipDeclaration(size_t from) {
        int brackets = 0;
        char quote = 0;
        for (size_t i = from; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                m_position = i + 1;
                return true;
            }
        }
        return false;
    }

    bool ReadTag(size_t from, STag& tag) {
        tag = STag();
        size_t i = from;
        if (i < m_text.size() && m_text[i] == '/') {
            tag.closing = true;
            ++i;
        }
        const size_t nameBegin = i;
        while (i < m_text.size() && !IsXmlSpace(m_text[i]) && m_text[i] != '>' && m_text[i] != '/') ++i;
        tag.name = m_text.substr(nameBegin, i - nameBegin);
        // Attributes up to the tag's end.
        while (i < m_text.size()) {
            const char c = m_text[i];
            if (c == '>') {
                m_position = i + 1;
                return true;
            }
            if (c == '/') {
                tag.selfClosing = true;
                ++i;
                continue;
            }
            if (IsXmlSpace(c)) {
                ++i;
                continue;
            }
            const size_t attributeBegin = i;
            while (i < m_text.size() && !IsXmlSpace(m_text[i]) && m_text[i] != '=' && m_text[i] != '>') ++i;
            const std::string_view attribute = m_text.substr(attributeBegin, i - attributeBegin);
            while (i < m_text.size() && IsXmlSpace(m_text[i])) ++i;
            if (i >= m_text.size() || m_text[i] != '=') continue;
            ++i;
            while (i < m_text.size() && IsXmlSpace(m_text[i])) ++i;
            if (i >= m_text.size() || (m_text[i] != '"' && m_text[i] != '\'')) return false;
            const char quote = m_text[i];
            const size_t valueEnd = m_text.find(quote, i + 1);
            if (valueEnd == std::string_view::npos) return false;
            if (attribute == "name" && !tag.hasName) {
                tag.hasName = true;
                tag.nameValue = DecodeAttribute(m_text.substr(i + 1, valueEnd - i - 1));
            }
            i = valueEnd + 1;
            tag.selfClosing = false;
        }
        return false;
    }

    std::string_view m_text;
    size_t m_position = 0;
};

}  // namespace

std::string ColladaAnimationRootName(std::string_view document) {
    // The open elements: whether animations directly inside them belong to
    // the library's tree (library_animations, and animations of it), and
    // for an animation of the tree its name until the library takes it in.
    struct SOpen {
        bool holdsAnimations = false;
        bool waiting = false;  // an animation of the tree not yet taken in
        std::string name;
    };
    std::vector<SOpen> open;
    CTagReader reader(document);
    STag tag;
    while (reader.Next(tag)) {
        if (tag.closing) {
            if (!open.empty()) open.pop_back();
            continue;
        }
        // The library takes an animation in at its first sampler or
        // animation, and its root takes the first name that is not empty.
        if (!open.empty() && open.back().waiting && (tag.name == "sampler" || tag.name == "animation")) {
            open.back().waiting = false;
            if (!open.back().name.empty()) return open.back().name;
        }
        if (tag.selfClosing) continue;
        SOpen element;
        if (!open.empty() && open.back().holdsAnimations && tag.name == "animation") {
            element.holdsAnimations = element.waiting = true;
            element.name = tag.hasName ? tag.nameValue : "animation";
        }
        element.holdsAnimations = element.holdsAnimations || tag.name == "library_animations";
        open.push_back(std::move(element));
    }
    return {};
}

void RemoveColladaRootPrefix(std::vector<SAssimpAnimation>& animations, const std::string& root) {
    if (root.empty() || animations.empty()) return;
    const std::string prefix = root + "_";
    for (const SAssimpAnimation& animation : animations)
        if (animation.name.compare(0, prefix.size(), prefix) != 0) return;
    for (SAssimpAnimation& animation : animations) animation.name.erase(0, prefix.size());
}

void RestoreColladaAnimationNames(const aiScene& scene, const std::string& path, SAssimpScene& flat) {
    if (flat.animations.empty() || scene.mMetaData == nullptr) return;
    aiString format;
    if (!scene.mMetaData->Get(AI_METADATA_SOURCE_FORMAT, format) || std::string_view(format.C_Str()) != "Collada Importer")
        return;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return;
    const std::string_view document(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    RemoveColladaRootPrefix(flat.animations, ColladaAnimationRootName(document));
}
