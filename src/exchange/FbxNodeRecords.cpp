#include "exchange/FbxNodeRecords.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kMagic("Kaydara FBX Binary  \0\x1a\0", 23);
constexpr size_t kHeaderSize = 27;         // the magic and the uint32 version
constexpr uint32_t kWideVersion = 7500;    // from here on the record numbers are uint64
constexpr size_t kFooterIdSize = 16;       // the footer's first part, copied
constexpr size_t kFooterTailSize = 140;    // version, 120 zero bytes, closing magic
constexpr int kMostDepth = 64;             // nesting deeper than any writer's

// A node record as read: where its name and properties lie, and its
// nested records.
struct SNode {
    size_t nameBegin = 0;
    size_t nameLength = 0;
    uint64_t propertyCount = 0;
    size_t propertyBegin = 0;
    size_t propertyLength = 0;
    std::vector<SNode> children;
};

class CFbxRecords {
public:
    explicit CFbxRecords(const std::vector<uint8_t>& bytes)
        : m_bytes(bytes), m_wide(ReadU32(23) >= kWideVersion), m_recordSize(m_wide ? 25 : 13) {}

    // Reads the top-level list; false when the records do not nest properly.
    bool Read(std::vector<SNode>& nodes, size_t& footer) {
        size_t position = kHeaderSize;
        for (;;) {
            if (IsNullRecord(position, m_bytes.size())) break;
            SNode node;
            size_t end = 0;
            if (!ReadNode(position, m_bytes.size(), 0, node, end)) return false;
            nodes.push_back(std::move(node));
            position = end;
        }
        footer = position + m_recordSize;
        return true;
    }

    // The file laid out again: every nested list ends with a null record.
    std::vector<uint8_t> Write(const std::vector<SNode>& nodes, size_t footer) {
        std::vector<uint8_t> out(m_bytes.begin(), m_bytes.begin() + kHeaderSize);
        out.reserve(m_bytes.size() + m_bytes.size() / 8);
        for (const SNode& node : nodes) WriteNode(out, node, false);
        out.insert(out.end(), m_recordSize, 0);
        WriteFooter(out, footer);
        return out;
    }

    // Whether the footer after the top-level list has its fixed parts.
    bool HasFooter(size_t footer) const {
        return footer <= m_bytes.size() && m_bytes.size() - footer >= kFooterIdSize + 4 + kFooterTailSize;
    }

private:
    uint32_t ReadU32(size_t position) const {
        uint32_t value;
        std::memcpy(&value, m_bytes.data() + position, sizeof value);
        return value;
    }

    uint64_t ReadNumber(size_t position) const {
        if (!m_wide) return ReadU32(position);
        uint64_t value;
        std::memcpy(&value, m_bytes.data() + position, sizeof value);
        return value;
    }

    bool IsNullRecord(size_t position, size_t limit) const {
        if (position > limit || limit - position < m_recordSize) return false;
        for (size_t i = 0; i < m_recordSize; ++i)
            if (m_bytes[position + i] != 0) return false;
        return true;
    }

    // The record at position, which must end by limit; end receives its end.
    bool ReadNode(size_t position, size_t limit, int depth, SNode& node, size_t& end) const {
        if (depth > kMostDepth || position > limit || limit - position < m_recordSize) return false;
        const size_t width = m_wide ? 8 : 4;
        const uint64_t endOffset = ReadNumber(position);
        node.propertyCount = ReadNumber(position + width);
        const uint64_t propertyLength = ReadNumber(position + 2 * width);
        node.nameLength = m_bytes[position + 3 * width];
        node.nameBegin = position + m_recordSize;
        if (endOffset > limit || endOffset < node.nameBegin) return false;
        if (node.nameLength > endOffset - node.nameBegin) return false;
        if (propertyLength > endOffset - node.nameBegin - node.nameLength) return false;
        node.propertyBegin = node.nameBegin + node.nameLength;
        node.propertyLength = static_cast<size_t>(propertyLength);
        end = static_cast<size_t>(endOffset);
        size_t child = node.propertyBegin + node.propertyLength;
        while (child < end) {
            // A list that already has its null record.
            if (child + m_recordSize == end && IsNullRecord(child, end)) break;
            SNode nested;
            size_t nestedEnd = 0;
            if (!ReadNode(child, end, depth + 1, nested, nestedEnd)) return false;
            node.children.push_back(std::move(nested));
            child = nestedEnd;
        }
        return true;
    }

    std::string_view Name(const SNode& node) const {
        return std::string_view(reinterpret_cast<const char*>(m_bytes.data()) + node.nameBegin, node.nameLength);
    }

    void PutNumber(std::vector<uint8_t>& out, size_t position, uint64_t value) const {
        if (m_wide) {
            std::memcpy(out.data() + position, &value, sizeof value);
        } else {
            const auto narrow = static_cast<uint32_t>(value);
            std::memcpy(out.data() + position, &narrow, sizeof narrow);
        }
    }

    // object: the record is an object of the "Objects" list, whose nested
    // list readers require even when it is empty.
    void WriteNode(std::vector<uint8_t>& out, const SNode& node, bool object) const {
        const size_t start = out.size();
        const size_t width = m_wide ? 8 : 4;
        out.insert(out.end(), m_recordSize, 0);
        out.insert(out.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(node.nameBegin),
                   m_bytes.begin() + static_cast<std::ptrdiff_t>(node.nameBegin + node.nameLength));
        out.insert(out.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(node.propertyBegin),
                   m_bytes.begin() + static_cast<std::ptrdiff_t>(node.propertyBegin + node.propertyLength));
        const bool objects = Name(node) == "Objects";
        for (const SNode& child : node.children) WriteNode(out, child, objects);
        if (!node.children.empty() || node.propertyCount == 0 || object) out.insert(out.end(), m_recordSize, 0);
        PutNumber(out, start, out.size());
        PutNumber(out, start + width, node.propertyCount);
        PutNumber(out, start + 2 * width, node.propertyLength);
        out[start + 3 * width] = static_cast<uint8_t>(node.nameLength);
    }

    // The footer's id and four zero bytes, zeros up to the next multiple of
    // 16 (a whole 16 when already there), then its fixed tail.
    void WriteFooter(std::vector<uint8_t>& out, size_t footer) const {
        const auto id = m_bytes.begin() + static_cast<std::ptrdiff_t>(footer);
        out.insert(out.end(), id, id + kFooterIdSize + 4);
        const size_t padding = 16 - out.size() % 16;
        out.insert(out.end(), padding, 0);
        out.insert(out.end(), m_bytes.end() - kFooterTailSize, m_bytes.end());
    }

    const std::vector<uint8_t>& m_bytes;
    const bool m_wide;
    const size_t m_recordSize;
};

}  // namespace

bool MendFbxNodeRecords(std::vector<uint8_t>& bytes) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0) return false;
    CFbxRecords records(bytes);
    std::vector<SNode> nodes;
    size_t footer = 0;
    if (!records.Read(nodes, footer) || !records.HasFooter(footer)) return false;
    std::vector<uint8_t> mended = records.Write(nodes, footer);
    bytes.swap(mended);
    return true;
}
