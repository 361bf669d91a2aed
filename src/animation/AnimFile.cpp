#include "animation/AnimFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "model/Bone.h"
#include "model/PathUtil.h"
#include "model/Vertex.h"

namespace {

constexpr int32_t kVersion = 1031;
constexpr char kTag[] = "anim3";
constexpr char kFramesSection[] = "frames";
// Bytes of one stored key: bone index and four rotation floats.
constexpr size_t kKeyBytes = 4 + 4 * 4;
// Bytes of a stored frame at least: key count and offset.
constexpr size_t kFrameBytes = 4 + 3 * 4;

class CByteWriter {
public:
    void Int(int32_t value) { Raw(static_cast<uint32_t>(value)); }
    void Float(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Raw(bits);
    }
    void Text(const char* text) {
        const size_t n = std::strlen(text);
        Int(static_cast<int32_t>(n));
        bytes.insert(bytes.end(), text, text + n);
    }
    std::vector<uint8_t> bytes;

private:
    void Raw(uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
};

// Reads little-endian values and knows how many bytes are left.
class CByteReader {
public:
    explicit CByteReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    size_t Left() const { return m_bytes.size() - m_pos; }
    int32_t Int() { return static_cast<int32_t>(Raw()); }
    float Float() {
        const uint32_t bits = Raw();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A length-prefixed text of at most the bytes left.
    std::string Text() {
        const int32_t n = Int();
        if (n < 0 || static_cast<size_t>(n) > Left()) throw CAnimFileError("text past the end of the file");
        std::string text(m_bytes.begin() + static_cast<long>(m_pos), m_bytes.begin() + static_cast<long>(m_pos) + n);
        m_pos += static_cast<size_t>(n);
        return text;
    }
    // A count of records of at least recordBytes each that the file can hold.
    int32_t Count(size_t recordBytes) {
        const int32_t n = Int();
        if (n < 0 || static_cast<size_t>(n) > Left() / recordBytes) throw CAnimFileError("count past the end of the file");
        return n;
    }

private:
    uint32_t Raw() {
        if (Left() < 4) throw CAnimFileError("the file ends early");
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(m_bytes[m_pos + static_cast<size_t>(i)]) << (8 * i);
        m_pos += 4;
        return value;
    }
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 0;
};

bool SameRotation(const CQuaternion& a, const CQuaternion& b) {
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof(float)) == 0 && std::memcmp(&a.w, &b.w, sizeof(float)) == 0;
}

// Counts what a read makes the editor hold (frames and the keys they hold
// themselves) and refuses more than the limit: a file's frames before any is
// made, its keys as soon as they pass it.
class CHeldBudget {
public:
    CHeldBudget(uint64_t limit, int bones) : m_left(limit) { Spend(uint64_t(bones) * sizeof(CAnimation::Frame::Key)); }
    void Spend(uint64_t bytes) {
        if (bytes > m_left) throw CAnimFileError("more than the editor can hold");
        m_left -= bytes;
    }

private:
    uint64_t m_left;
};

// One frame's keys: the model's rest keys, shared, with the file's keys at
// their bones' indices beside them (a key equal to the rest key is not
// held twice). keyFrame holds, per bone, the last frame that read a key for
// it (reused from frame to frame, so a frame costs no lists of its own).
void ReadFrame(CByteReader& in, const std::shared_ptr<const CAnimationKeys::Block>& rest, int32_t frameIndex,
               std::vector<int32_t>& keyFrame, CAnimation::Frame& frame, CHeldBudget& budget) {
    const int boneCount = rest->GetCount();
    frame.Keys.Share(rest);
    const int32_t keyCount = in.Count(kKeyBytes);
    for (int32_t k = 0; k < keyCount; ++k) {
        const int32_t b = in.Int();
        CQuaternion rotation;
        rotation.x = in.Float();
        rotation.y = in.Float();
        rotation.z = in.Float();
        rotation.w = in.Float();
        if (b == -1) continue;  // its bone was gone when the file was written
        if (b < 0 || b >= boneCount) throw CAnimFileError("a key of a bone the model does not have");
        if (keyFrame[static_cast<size_t>(b)] == frameIndex) throw CAnimFileError("two keys for one bone");
        keyFrame[static_cast<size_t>(b)] = frameIndex;
        if (SameRotation(rotation, rest->GetAt(b).Rotation)) continue;
        CAnimation::Frame::Key key = rest->GetAt(b);
        key.Rotation = rotation;
        const int heldBefore = frame.Keys.GetCapacity();
        frame.Keys.SetKey(b, key);
        budget.Spend(uint64_t(frame.Keys.GetCapacity() - heldBefore) * sizeof(key));
    }
    frame.Offset.x = in.Float();
    frame.Offset.y = in.Float();
    frame.Offset.z = in.Float();
}

}  // namespace

std::vector<uint8_t> EncodeAnimFile(const CAnimation& animation, const CObjArray<CBone>& bones) {
    CByteWriter out;
    out.Int(kVersion);
    out.Text(kTag);
    out.Int(1);
    out.Text(kFramesSection);
    out.Int(animation.Frames.GetCount());
    for (int f = 0; f < animation.Frames.GetCount(); ++f) {
        const CAnimation::Frame& frame = animation.Frames.GetAt(f);
        out.Int(frame.Keys.GetCount());
        for (int k = 0; k < frame.Keys.GetCount(); ++k) {
            const CAnimation::Frame::Key& key = frame.Keys.GetAt(k);
            out.Int(GetBoneIndex(bones, key.Bone));
            out.Float(key.Rotation.x);
            out.Float(key.Rotation.y);
            out.Float(key.Rotation.z);
            out.Float(key.Rotation.w);
        }
        out.Float(frame.Offset.x);
        out.Float(frame.Offset.y);
        out.Float(frame.Offset.z);
    }
    return out.bytes;
}

std::unique_ptr<CAnimation> DecodeAnimFile(const std::vector<uint8_t>& bytes, const std::string& name,
                                           const CObjArray<CBone>& bones, const CObjArray<CVertex>& vertices,
                                           uint64_t maxHeldBytes) {
    CByteReader in(bytes);
    if (in.Int() != kVersion) throw CAnimFileError("wrong version");
    if (in.Text() != kTag) throw CAnimFileError("wrong format tag");
    auto animation = std::make_unique<CAnimation>();
    animation->SetName(name);
    // Every frame read shares the model's rest keys, holding beside them only
    // the keys the file gives that differ.
    const std::shared_ptr<const CAnimationKeys::Block> rest = MakeRestKeys(bones);
    CHeldBudget budget(maxHeldBytes, bones.GetSize());
    const int32_t sections = in.Count(4);
    for (int32_t s = 0; s < sections; ++s) {
        // Sections of other names carry nothing this reader knows.
        if (in.Text() != kFramesSection) continue;
        const int32_t frameCount = in.Count(kFrameBytes);
        budget.Spend(uint64_t(frameCount) * sizeof(CAnimation::Frame));
        // Frames are made in place, in a list of their final size; a file of
        // many sections doubles the list, so their copies stay linear.
        const int needed = animation->Frames.GetCount() + frameCount;
        if (needed > animation->Frames.GetCapacity())
            animation->Frames.Reserve(std::max(needed, std::min(2 * animation->Frames.GetCapacity(), INT_MAX / 2)));
        std::vector<int32_t> keyFrame(static_cast<size_t>(bones.GetSize()), -1);
        for (int32_t e = 0; e < frameCount; ++e) {
            animation->Frames.Add(CAnimation::Frame());
            CAnimation::Frame& frame = *animation->Frames.GetLast();
            frame.Time = static_cast<float>(e) / static_cast<float>(frameCount);
            ReadFrame(in, rest, e, keyFrame, frame, budget);
        }
    }
    for (const CVertex* vertex : vertices) animation->SkinPositions.Add(vertex->GetPosition());
    return animation;
}

std::string AnimFilePath(const std::string& path) {
    std::string ending = path.size() > 5 ? path.substr(path.size() - 5) : path;
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    return ending == ".anim" ? path : path + ".anim";
}

std::string AnimFileTitle(const std::string& path) {
    const std::string file = GetPathFileName(path);
    const size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}
