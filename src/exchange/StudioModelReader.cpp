#include "exchange/StudioModelReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "animation/Animation.h"
#include "document/ElementSplitter.h"
#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/HalfLifeBindData.h"
#include "model/Bone.h"
#include "model/Group.h"
#include "model/Material.h"
#include "model/PathUtil.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/FileBytes.h"

#include <sys/stat.h>

namespace {

// Header fields (bytes from the start of a studio file).
constexpr int64_t kHeaderSize = 244;
constexpr int64_t kSequenceGroupHeaderSize = 76;
constexpr int kStudioVersion = 10;
constexpr int64_t kBoneCount = 140, kBoneTable = 144;
constexpr int64_t kSequenceCount = 164, kSequenceTable = 168;
constexpr int64_t kSequenceGroupCount = 172, kSequenceGroupTable = 176;
constexpr int64_t kTextureCount = 180, kTextureTable = 184;
constexpr int64_t kSkinReferenceCount = 192, kSkinTable = 200;
constexpr int64_t kBodyPartCount = 204, kBodyPartTable = 208;

// Record sizes.
constexpr int64_t kBoneSize = 112, kSequenceSize = 176, kSequenceGroupSize = 104, kTextureSize = 80;
constexpr int64_t kBodyPartSize = 76, kModelSize = 112, kMeshSize = 20, kAnimationRecordSize = 12;

// Every frame of every sequence is decoded (once to count what the import
// will hold, once to build it), a pose of every bone at each: a model
// whose sequences have more bone poses (frames times bones, a frame of no
// bones counting one) than this is refused, with a message that says so.
// The frame counts are not bounded by the file's data (a channel without a
// stream holds its default at every frame); studio models have far fewer.
constexpr int64_t kMaxDecodedPoses = int64_t(1) << 24;
// Body parts may name one submodel, and meshes one command list, any number
// of times: a small file could then ask for groups and triangles without end.
// The meshes and triangle command entries of all body parts together are
// bounded far above what a studio model holds.
constexpr int64_t kMaxMeshes = int64_t(1) << 16;
constexpr int64_t kMaxEntries = int64_t(1) << 21;
// What the imported sequences hold (frames, keys, skin positions) may come
// to this much, plus this much per byte of the model's files; a model asking
// for more is refused, with a message giving the size, before anything is
// built. It is counted as the import stores it: frames share a block of
// keys (their sequence's frame 0, or the pose made last, which the frames
// holding that pose share) and hold beside it only the keys in which they
// differ, and sequences of one pose share their skin positions.
constexpr int64_t kHeldBytesForAnyModel = int64_t(4) << 20;
constexpr int64_t kHeldBytesPerFileByte = 128;

[[noreturn]] void Fail(const char* what) { throw CExchangeError(what); }

// The table a count field and an offset field describe, checked to lie
// inside the file with at most maxCount records; returns its offset.
int64_t CheckedTable(const CStudioBytes& file, int64_t countField, int64_t offsetField, int64_t recordSize,
                     int64_t maxCount, int& count, const char* what) {
    const int32_t n = file.Int(countField);
    const int32_t offset = file.Int(offsetField);
    if (n < 0 || n > maxCount) Fail(what);
    count = n;
    if (n > 0) file.Require(offset, recordSize * n);
    return offset;
}

// Checks that bytes 0..3 are the identifier, 4..7 the version 10, and that
// the file is not shorter than the length its header gives (a cut file).
void CheckIdentifier(const CStudioBytes& file, const char* id, int64_t headerSize) {
    file.Require(0, headerSize);
    if (std::memcmp(file.Data(0, 4), id, 4) != 0 || file.Int(4) != kStudioVersion) Fail("not a studio file");
    if (file.Int(72) > file.Size()) Fail("file shorter than its length");
}

// The file name a texture's name gives: its last path part (either
// separator), empty when that is empty, "." or "..".
std::string TextureFileName(const std::string& name) {
    const size_t cut = name.find_last_of("/\\");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last == "." || last == "..") last.clear();
    return last;
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// The path with its last four characters (".mdl") replaced by suffix.
std::string CompanionPath(const std::string& path, const std::string& suffix) {
    return path.substr(0, path.size() >= 4 ? path.size() - 4 : 0) + suffix;
}

// Reads a companion file of the model; missing is the read error when it
// cannot be opened; one too large to read fails with a message of its own.
void ReadCompanion(const std::string& path, std::vector<uint8_t>& bytes, const char* missing) {
    const EFileRead read = ReadImportFile(path, bytes);
    if (read == EFileRead::TooLarge) throw CExchangeMessage(ImportFileReadMessage(read, path));
    if (read != EFileRead::Read) Fail(missing);
}

// value as bytes little-endian bytes (zeros past its four).
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(i < 4 ? static_cast<uint8_t>(value >> (8 * i)) : 0);
}

// The rotation matrix of q for column vectors as the rotation part of a
// column-major matrix, with the translation t.
CMatrix4 RotationWithTranslation(const CQuaternion& q, const CVector3& t) {
    SMatrix3x4 rotation{};
    QuaternionToMatrix(q, rotation);
    CMatrix4 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[c * 4 + r] = rotation.m[r][c];
    m.m[12] = t.x, m.m[13] = t.y, m.m[14] = t.z, m.m[15] = 1.0f;
    return m;
}

// Studio axes to model axes.
CVector3 ToModel(const CVector3& p) { return CVector3(p.y, p.z, p.x); }

// The exact position a mesh's vertices are shared by (-0 and 0 alike).
struct SPositionKey {
    float x, y, z;
    bool operator==(const SPositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct SPositionHash {
    size_t operator()(const SPositionKey& k) const {
        auto bits = [](float f) {
            f += 0.0f;  // -0 becomes 0
            uint32_t b;
            std::memcpy(&b, &f, 4);
            return static_cast<size_t>(b);
        };
        return bits(k.x) * 73856093u ^ bits(k.y) * 19349663u ^ bits(k.z) * 83492791u;
    }
};

}  // namespace

// --- bounds-checked bytes ---------------------------------------------------

bool CStudioBytes::Contains(int64_t offset, int64_t length) const {
    return offset >= 0 && length >= 0 && offset <= Size() && length <= Size() - offset;
}

void CStudioBytes::Require(int64_t offset, int64_t length) const {
    if (!Contains(offset, length)) Fail("field outside the file");
}

const uint8_t* CStudioBytes::Data(int64_t offset, int64_t length) const {
    Require(offset, length);
    return m_bytes.data() + offset;
}

int32_t CStudioBytes::Int(int64_t offset) const {
    const uint8_t* p = Data(offset, 4);
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

int16_t CStudioBytes::Short(int64_t offset) const { return static_cast<int16_t>(UShort(offset)); }

uint16_t CStudioBytes::UShort(int64_t offset) const {
    const uint8_t* p = Data(offset, 2);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint8_t CStudioBytes::Byte(int64_t offset) const { return *Data(offset, 1); }

float CStudioBytes::Float(int64_t offset) const {
    const uint32_t bits = static_cast<uint32_t>(Int(offset));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

CVector3 CStudioBytes::Vector(int64_t offset) const {
    return CVector3(Float(offset), Float(offset + 4), Float(offset + 8));
}

std::string CStudioBytes::Text(int64_t offset, int64_t length) const {
    const char* p = reinterpret_cast<const char*>(Data(offset, length));
    return std::string(p, strnlen(p, static_cast<size_t>(length)));
}

// --- BMP --------------------------------------------------------------------

namespace {

// The bytes of an 8-bit paletted BMP of the pixels, in four parts: file
// header, information header, palette and rows (bottom-up, each padded to
// four bytes).
std::array<std::vector<uint8_t>, 4> PalettedBmpParts(const uint8_t* pixels, int width, int height,
                                                     const uint8_t* palette) {
    const int64_t rowLength = (int64_t(width) + 3) / 4 * 4;
    std::array<std::vector<uint8_t>, 4> parts;
    auto& [fileHeader, infoHeader, colours, rows] = parts;
    fileHeader = {'B', 'M'};
    PutLe(fileHeader, static_cast<uint32_t>(rowLength * height + 1078), 4);
    PutLe(fileHeader, 0, 4);
    PutLe(fileHeader, 1078, 4);
    PutLe(infoHeader, 40, 4);
    PutLe(infoHeader, static_cast<uint32_t>(width), 4);
    PutLe(infoHeader, static_cast<uint32_t>(height), 4);
    PutLe(infoHeader, 1, 2);
    PutLe(infoHeader, 8, 2);
    PutLe(infoHeader, 0, 16);
    PutLe(infoHeader, 256, 4);
    PutLe(infoHeader, 0, 4);
    for (int i = 0; i < 256; ++i) colours.insert(colours.end(), {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0});
    rows.reserve(static_cast<size_t>(rowLength * height));
    for (int i = 0; i < height; ++i) {
        const uint8_t* row = pixels + int64_t(height - 1 - i) * width;
        rows.insert(rows.end(), row, row + width);
        rows.insert(rows.end(), static_cast<size_t>(rowLength - width), 0);
    }
    return parts;
}

// Writes the parts into a new file at path; the codes of WritePalettedBmp.
int WriteNewBmpFile(const std::string& path, const std::array<std::vector<uint8_t>, 4>& parts) {
    // Only a new file: a texture never replaces a file (the model itself,
    // another texture) nor writes through a link to one elsewhere.
    std::FILE* file = CreateNewFileForWriting(path);
    if (file == nullptr) return -1;
    auto put = [file](const std::vector<uint8_t>& bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    };
    const int failures[4] = {-2, -3, -6, -7};
    int result = 0;
    for (size_t i = 0; i < parts.size() && result == 0; ++i)
        if (!put(parts[i])) result = failures[i];
    if (std::fclose(file) != 0 && result == 0) result = -7;
    return result;
}

// Whether path is a regular file (not a link) holding exactly the parts.
bool HoldsBytes(const std::string& path, const std::array<std::vector<uint8_t>, 4>& parts) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    uint64_t size = 0;
    for (const auto& part : parts) size += part.size();
    if (static_cast<uint64_t>(info.st_size) != size) return false;
    std::vector<uint8_t> bytes;
    if (ReadFileBytesUpTo(path, size, bytes) != EFileRead::Read || bytes.size() != size) return false;
    size_t at = 0;
    for (const auto& part : parts) {
        if (!std::equal(part.begin(), part.end(), bytes.begin() + static_cast<long>(at))) return false;
        at += part.size();
    }
    return true;
}

// The file name of try n for a texture named name: the name itself, then
// the name with "_<n>" before its extension.
std::string TextureNameTry(const std::string& name, int n) {
    if (n == 0) return name;
    const size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = stem.size() == name.size() ? "" : name.substr(dot);
    return stem + "_" + std::to_string(n) + extension;
}

// Names tried for one texture before it is left without a file.
constexpr int kTextureNameTries = 1000;

}  // namespace

int WritePalettedBmp(const std::string& path, const uint8_t* pixels, int width, int height, const uint8_t* palette) {
    if (pixels == nullptr || palette == nullptr || width <= 0 || height <= 0) return -1000;
    return WriteNewBmpFile(path, PalettedBmpParts(pixels, width, height, palette));
}

std::string PlacePalettedBmp(const std::string& folder, const std::string& name, const uint8_t* pixels, int width,
                             int height, const uint8_t* palette) {
    if (pixels == nullptr || palette == nullptr || width <= 0 || height <= 0) return "";
    const auto parts = PalettedBmpParts(pixels, width, height, palette);
    for (int n = 0; n < kTextureNameTries; ++n) {
        const std::string path = JoinFolder(folder, TextureNameTry(name, n));
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
            const int written = WriteNewBmpFile(path, parts);
            if (written == 0) return path;
            // Another file may have taken the name meanwhile; else the
            // folder refuses new files and further names would fail alike.
            if (::lstat(path.c_str(), &info) == 0) continue;
            return "";
        }
        if (HoldsBytes(path, parts)) return path;
    }
    return "";
}

// --- loading ------------------------------------------------------------------

int CStudioModelReader::CheckStudioModelFile(const CStudioBytes& file) const {
    CheckIdentifier(file, "IDST", kHeaderSize);
    int count = 0;
    const int64_t table = CheckedTable(file, kTextureCount, kTextureTable, kTextureSize,
                                       std::numeric_limits<int32_t>::max(), count, "texture table");
    if (table == 0) return 0;
    for (int t = 0; t < count; ++t) {
        const int64_t record = table + kTextureSize * t;
        const int32_t width = file.Int(record + 68), height = file.Int(record + 72);
        if (width <= 0 || height <= 0) Fail("texture size");
        file.Require(file.Int(record + 76), int64_t(width) * height + 768);
    }
    return count;
}

void CStudioModelReader::LoadStudioModelFile(const CStudioBytes& file, std::vector<int>& materials,
                                             const std::string& folder) {
    const int count = CheckStudioModelFile(file);
    const int64_t table = file.Int(kTextureTable);
    materials.clear();
    // Records naming one pixel block (same offset and size) share its file
    // and its material, so the picture is written and loaded once.
    std::map<std::tuple<int32_t, int32_t, int32_t>, int> materialOfPixels;
    for (int t = 0; t < count; ++t) {
        const int64_t record = table + kTextureSize * t;
        const std::string name = TextureFileName(file.Text(record, 64));
        const int32_t width = file.Int(record + 68), height = file.Int(record + 72);
        const int32_t pixels = file.Int(record + 76);
        const auto block = std::make_tuple(pixels, width, height);
        if (!name.empty()) {
            auto shared = materialOfPixels.find(block);
            if (shared != materialOfPixels.end()) {
                materials.push_back(shared->second);
                continue;
            }
        }
        auto material = std::make_unique<CMaterial>();
        material->SetName(name);
        if (!name.empty()) {
            const uint8_t* indices = file.Data(pixels, int64_t(width) * height);
            const uint8_t* palette = file.Data(pixels + int64_t(width) * height, 768);
            const std::string path = PlacePalettedBmp(folder, name, indices, width, height, palette);
            // Without a file of its own the material shows nothing rather
            // than another picture that stands under its name.
            if (!path.empty()) material->LoadTexture(path);
        }
        const int index = m_doc.materials.Add(material.release());
        if (!name.empty()) materialOfPixels.emplace(block, index);
        materials.push_back(index);
    }
}

void CStudioModelReader::LoadStudioFiles(const std::string& path, std::vector<uint8_t> mainBytes) {
    const std::string folder = GetPathDirectory(path);
    m_header = CStudioBytes(std::move(mainBytes));
    m_textureCount = CheckStudioModelFile(m_header);
    m_textureHeader = &m_header;
    if (m_header.Int(kTextureCount) == 0) {
        std::vector<uint8_t> bytes;
        ReadCompanion(CompanionPath(path, "T.mdl"), bytes, "texture companion missing");
        m_textureFile = CStudioBytes(std::move(bytes));
        m_textureCount = CheckStudioModelFile(m_textureFile);
        m_textureHeader = &m_textureFile;
    }
    int skinReferences = 0;
    CheckedTable(*m_textureHeader, kSkinReferenceCount, kSkinTable, 2, std::numeric_limits<int32_t>::max(),
                 skinReferences, "skin table");

    m_boneTable = CheckedTable(m_header, kBoneCount, kBoneTable, kBoneSize, kMaxBones, m_boneCount, "bones");
    CheckBones();
    m_sequenceGroupTable = CheckedTable(m_header, kSequenceGroupCount, kSequenceGroupTable, kSequenceGroupSize,
                                        kMaxSequenceGroups, m_sequenceGroupCount, "sequence groups");
    m_sequenceTable = CheckedTable(m_header, kSequenceCount, kSequenceTable, kSequenceSize,
                                   std::numeric_limits<int32_t>::max(), m_sequenceCount, "sequences");
    m_bodyPartTable = CheckedTable(m_header, kBodyPartCount, kBodyPartTable, kBodyPartSize,
                                   std::numeric_limits<int32_t>::max(), m_bodyPartCount, "body parts");
    CheckSequences();

    for (int g = 1; g < m_sequenceGroupCount; ++g) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%02d.mdl", g);
        std::vector<uint8_t> bytes;
        ReadCompanion(CompanionPath(path, suffix), bytes, "sequence group companion missing");
        m_sequenceGroups[static_cast<size_t>(g)] = CStudioBytes(std::move(bytes));
        CheckIdentifier(m_sequenceGroups[static_cast<size_t>(g)], "IDSQ", kSequenceGroupHeaderSize);
    }

    // Everything the import will read is checked before any texture file is
    // written or material made, so a broken model leaves nothing behind.
    for (int b = 0; b < m_bodyPartCount; ++b) {
        SelectBodyPartModel(b);
        ReadSubmodel(nullptr);
    }
    m_model = -1;
    ReadSequences(nullptr);

    std::vector<int> mainMaterials;
    LoadStudioModelFile(m_header, mainMaterials, folder);
    if (m_textureHeader == &m_header) m_textureMaterials = mainMaterials;
    else LoadStudioModelFile(m_textureFile, m_textureMaterials, folder);
}

void CStudioModelReader::CheckBones() const {
    for (int i = 0; i < m_boneCount; ++i) {
        const int32_t parent = m_header.Int(BoneRecord(i) + 32);
        if (parent < -1 || parent >= i) Fail("bone parent");
    }
}

void CStudioModelReader::CheckSequences() const {
    int64_t poses = 0;
    for (int s = 0; s < m_sequenceCount; ++s) {
        const int64_t record = SequenceRecord(s);
        const int32_t frames = m_header.Int(record + 56);
        const int32_t group = m_header.Int(record + 156);
        if (frames < 0) Fail("frame count");
        if (group < 0 || group >= m_sequenceGroupCount) Fail("sequence group");
        if ((m_header.Int(record + 68) & 7) != 0 && m_boneCount > 0) {
            const int32_t motionBone = m_header.Int(record + 72);
            if (motionBone < 0 || motionBone >= m_boneCount) Fail("motion bone");
        }
        poses += int64_t(frames) * std::max(m_boneCount, 1);
        if (poses > kMaxDecodedPoses) throw CExchangeMessage(TooManyPosesMessage());
    }
}

std::string CStudioModelReader::TooManyPosesMessage() const {
    int64_t poses = 0;
    for (int s = 0; s < m_sequenceCount; ++s)
        poses += int64_t(std::max(m_header.Int(SequenceRecord(s) + 56), 0)) * std::max(m_boneCount, 1);
    return "The sequences of this model have " + GroupedNumber(poses) +
           " bone poses to decode (frames times bones); an import decodes at most " +
           GroupedNumber(kMaxDecodedPoses) + ".";
}

namespace {

bool SameRotation(const CQuaternion& a, const CQuaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

bool SamePositions(const std::vector<CVector3>& a, const std::vector<CVector3>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const CVector3& p, const CVector3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; });
}

// The bones whose rotations differ between two poses.
int DifferingRotations(const std::vector<CQuaternion>& a, const std::vector<CQuaternion>& b) {
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameRotation(a[i], b[i])) ++differing;
    return differing;
}

// A studio rotation as a key's rotation in model axes.
CQuaternion ModelRotation(const CQuaternion& r) { return CQuaternion(-r.y, -r.z, -r.x, r.w); }

using CKeyBlock = CAnimationKeys::Block;

// Bytes a block of keys that frames share holds: its keys and its record.
int64_t SharedBlockBytes(int64_t keys) {
    return keys * static_cast<int64_t>(sizeof(CAnimation::Frame::Key)) + static_cast<int64_t>(sizeof(CKeyBlock)) + 32;
}

// Bytes of the keys a frame holds beside its block (CAnimationKeys::SetKey
// doubles their room from one slot).
int64_t KeysBesideBlockBytes(int64_t keys) {
    int64_t room = 0;
    if (keys > 0)
        for (room = 1; room < keys; room *= 2) {
        }
    return room * static_cast<int64_t>(sizeof(CAnimation::Frame::Key) + sizeof(int));
}

// Whole megabytes of bytes, as text ("98 MB").
std::string MegabytesText(int64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

// A count with its thousands grouped: 16,777,216.
std::string CStudioModelReader::GroupedNumber(int64_t value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > (value < 0 ? 1 : 0); at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

int64_t CStudioModelReader::FileBytes() const {
    int64_t bytes = m_header.Size();
    if (m_textureHeader != &m_header) bytes += m_textureFile.Size();
    for (const CStudioBytes& group : m_sequenceGroups) bytes += group.Size();
    return bytes;
}

int64_t CStudioModelReader::HeldBytesAllowed() const {
    return kHeldBytesForAnyModel + kHeldBytesPerFileByte * FileBytes();
}

void CStudioModelReader::SelectSequence(int sequence) {
    SequenceIndex = sequence;
    SequenceFrame = 0.0f;
}

void CStudioModelReader::SelectBodyPartModel(int bodyPart) {
    if (bodyPart < 0 || bodyPart >= m_bodyPartCount) Fail("body part");
    const int64_t record = m_bodyPartTable + kBodyPartSize * bodyPart;
    const int32_t models = m_header.Int(record + 64);
    const int32_t table = m_header.Int(record + 72);
    if (models < 1) Fail("body part without submodel");
    m_header.Require(table, kModelSize);
    m_model = table;
}

// --- animation ---------------------------------------------------------------

SStudioAnimation CStudioModelReader::FindAnimationData(int sequence) const {
    if (sequence < 0 || sequence >= m_sequenceCount) Fail("sequence");
    const int64_t record = SequenceRecord(sequence);
    const int32_t group = m_header.Int(record + 156);
    const int64_t offset = m_header.Int(record + 124);
    SStudioAnimation result;
    if (group == 0) {
        result.file = &m_header;
        result.offset = int64_t(m_header.Int(m_sequenceGroupTable + 100)) + offset;
    } else {
        result.file = &m_sequenceGroups[static_cast<size_t>(group)];
        result.offset = offset;
    }
    result.file->Require(result.offset, kAnimationRecordSize * m_boneCount);
    return result;
}

int64_t CStudioModelReader::ChannelStream(const SStudioAnimation& records, int bone, int channel) const {
    const int64_t record = records.offset + kAnimationRecordSize * bone;
    const uint16_t offset = records.file->UShort(record + 2 * channel);
    return offset == 0 ? 0 : record + offset;
}

CStudioModelReader::SSpan CStudioModelReader::FindSpan(const CStudioBytes& file, int64_t stream, int frame, int bone,
                                                      int channel) const {
    if (bone < 0 || bone >= m_boneCount) Fail("bone");
    if (m_spanCursors.size() != static_cast<size_t>(6 * m_boneCount))
        m_spanCursors.assign(static_cast<size_t>(6 * m_boneCount), SSpanCursor{});
    SSpanCursor& cursor = m_spanCursors[static_cast<size_t>(6 * bone + channel)];
    // The spans before the cursor's were passed (and checked) on the way to
    // it; an earlier frame, or another stream, walks from the start again.
    if (cursor.file != &file || cursor.stream != stream || frame < cursor.first) {
        cursor.file = &file;
        cursor.stream = stream;
        cursor.start = stream;
        cursor.first = 0;
    }
    SSpan span;
    span.start = cursor.start;
    span.frame = frame - cursor.first;
    for (;;) {
        ++m_spanHeadersRead;
        span.valid = file.Byte(span.start);
        span.total = file.Byte(span.start + 1);
        // A span of no frames would never reach the frame.
        if (span.total == 0) Fail("empty animation span");
        if (span.total > span.frame) break;
        span.frame -= span.total;
        span.start += 2 * (int64_t(span.valid) + 1);
    }
    cursor.start = span.start;
    cursor.first = frame - span.frame;
    file.Require(span.start, 2 * (int64_t(span.valid) + 1));
    return span;
}

int16_t CStudioModelReader::Slot(const CStudioBytes& file, const SSpan& span, int slot) const {
    return file.Short(span.start + 2 * int64_t(slot));
}

// The value for the next frame may lie past the data at a stream's very end;
// it then counts as the current frame's value.
int16_t CStudioModelReader::SlotOr(const CStudioBytes& file, const SSpan& span, int slot, int16_t fallback) const {
    const int64_t at = span.start + 2 * int64_t(slot);
    return file.Contains(at, 2) ? file.Short(at) : fallback;
}

CVector3 CStudioModelReader::DecodeBonePosition(int bone, const SStudioAnimation& records, int frame,
                                                float fraction) const {
    const int64_t record = BoneRecord(bone);
    float pos[3];
    for (int j = 0; j < 3; ++j) {
        pos[j] = m_header.Float(record + 64 + 4 * j);
        const int64_t stream = ChannelStream(records, bone, j);
        if (stream == 0) continue;
        const double scale = m_header.Float(record + 88 + 4 * j);
        const double s = fraction;
        const SSpan span = FindSpan(*records.file, stream, frame, bone, j);
        const int k = span.frame;
        double value;
        if (span.valid > k) {
            const int16_t r1 = Slot(*records.file, span, k + 1);
            if (span.valid > k + 1) value = r1 * (1.0 - s) + Slot(*records.file, span, k + 2) * s;
            else value = r1;
        } else {
            const int16_t last = Slot(*records.file, span, span.valid);
            if (span.total > k + 1) value = last;
            else value = last * (1.0 - s) + SlotOr(*records.file, span, span.valid + 2, last) * s;
        }
        pos[j] = static_cast<float>(pos[j] + value * scale);
    }
    if (m_header.Int(record + 32) == -1 && pos[2] < 0.0f) pos[2] = std::fabs(pos[2]);
    return CVector3(pos[0], pos[1], pos[2]);
}

CQuaternion CStudioModelReader::DecodeBoneRotation(int bone, const SStudioAnimation& records, int frame,
                                                   float fraction) const {
    const int64_t record = BoneRecord(bone);
    float a1[3], a2[3];
    for (int j = 0; j < 3; ++j) {
        const float base = m_header.Float(record + 76 + 4 * j);
        a1[j] = a2[j] = base;
        const int64_t stream = ChannelStream(records, bone, 3 + j);
        if (stream == 0) continue;
        const float scale = m_header.Float(record + 100 + 4 * j);
        const SSpan span = FindSpan(*records.file, stream, frame, bone, 3 + j);
        const int k = span.frame;
        int16_t r1, r2;
        if (span.valid > k) {
            r1 = Slot(*records.file, span, k + 1);
            if (span.valid > k + 1) r2 = Slot(*records.file, span, k + 2);
            else if (span.total > k + 1) r2 = r1;
            else r2 = SlotOr(*records.file, span, span.valid + 2, r1);
        } else {
            r1 = Slot(*records.file, span, span.valid);
            r2 = span.total > k + 1 ? r1 : SlotOr(*records.file, span, span.valid + 2, r1);
        }
        a1[j] = base + r1 * scale;
        a2[j] = base + r2 * scale;
    }
    const CVector3 first(a1[0], a1[1], a1[2]), second(a2[0], a2[1], a2[2]);
    CQuaternion q1, q2, result;
    EulerToQuaternion(first, q1);
    if (VectorsNearlyEqual(first, second)) return q1;
    EulerToQuaternion(second, q2);
    SlerpQuaternion(q1, q2, fraction, result);
    return result;
}

void CStudioModelReader::ComputeFramePose(std::vector<CVector3>& positions, std::vector<CQuaternion>& rotations,
                                          int sequence, const SStudioAnimation& records, float frame) const {
    const int k = static_cast<int>(frame);
    const float s = frame - static_cast<float>(k);
    positions.resize(static_cast<size_t>(m_boneCount));
    rotations.resize(static_cast<size_t>(m_boneCount));
    for (int b = 0; b < m_boneCount; ++b) {
        rotations[static_cast<size_t>(b)] = DecodeBoneRotation(b, records, k, s);
        positions[static_cast<size_t>(b)] = DecodeBonePosition(b, records, k, s);
    }
    const int64_t record = SequenceRecord(sequence);
    const int32_t flags = m_header.Int(record + 68);
    if ((flags & 7) == 0 || m_boneCount == 0) return;
    CVector3& motion = positions[static_cast<size_t>(m_header.Int(record + 72))];
    if (flags & 1) motion.x = 0.0f;
    if (flags & 2) motion.y = 0.0f;
    if (flags & 4) motion.z = 0.0f;
}

// --- import --------------------------------------------------------------------

void CStudioModelReader::BuildBindPoseBones() {
    if (SequenceIndex >= m_sequenceCount) SequenceIndex = 0;
    CHalfLifeBindData& bind = HalfLifeBindData();
    bind.studioBoneMatrices.Clear();
    bind.studioBindPose.Clear();
    m_boneTransforms.assign(static_cast<size_t>(m_boneCount), SMatrix3x4{});
    for (int i = 0; i < m_boneCount; ++i) {
        const int64_t record = BoneRecord(i);
        const int32_t parent = m_header.Int(record + 32);
        const CVector3 d = m_header.Vector(record + 64);
        CVector3 a = m_header.Vector(record + 76);
        if (i == 0 && a.z != 0.0f) a.z = static_cast<float>(static_cast<double>(a.z) + 1.5707963267948966);
        CQuaternion q;
        EulerToQuaternion(a, q);
        SMatrix3x4 studio{};
        QuaternionToMatrix(q, studio);
        studio.m[0][3] = d.x, studio.m[1][3] = d.y, studio.m[2][3] = d.z;
        bind.studioBindPose.Add(SBindPoseEntry{CVector3(d.y, d.z, d.x), CQuaternion(-q.y, -q.z, -q.x, q.w)});
        const CMatrix4 local = RotationWithTranslation(CQuaternion(q.y, q.z, q.x, q.w), CVector3(d.y, d.z, d.x));
        CMatrix4 absolute = local;
        if (parent == -1) {
            m_boneTransforms[static_cast<size_t>(i)] = studio;
        } else {
            ConcatTransforms(m_boneTransforms[static_cast<size_t>(parent)], studio,
                             m_boneTransforms[static_cast<size_t>(i)]);
            absolute = bind.studioBoneMatrices.GetAt(parent) * local;
        }
        bind.studioBoneMatrices.Add(absolute);
        if (m_doc.workingState->bones.GetSize() != m_boneCount) {
            auto* bone = new CBone;
            bone->x = absolute.m[12], bone->y = absolute.m[13], bone->z = absolute.m[14];
            bone->parentIndex = parent;
            m_doc.AddBone(bone);
        }
    }
    m_bindPoseBuilt = true;
}

int CStudioModelReader::MeshTexture(int32_t skinReference) const {
    const CStudioBytes& file = *m_textureHeader;
    if (skinReference < 0 || skinReference >= file.Int(kSkinReferenceCount)) Fail("skin reference");
    const int16_t texture = file.Short(int64_t(file.Int(kSkinTable)) + 2 * int64_t(skinReference));
    if (texture < 0 || texture >= m_textureCount) Fail("texture index");
    return texture;
}

void CStudioModelReader::ImportStudioMesh() {
    if (m_model < 0) Fail("no submodel selected");
    SelectSequence(0);
    BuildBindPoseBones();
    ReadSubmodel(&m_doc);
}

void CStudioModelReader::ReadSubmodel(CZelkDoc* target) {
    const int64_t model = m_model;
    const std::string name = m_header.Text(model, 64);
    const int32_t meshCount = m_header.Int(model + 72);
    const int64_t meshTable = m_header.Int(model + 76);
    const int32_t vertexCount = m_header.Int(model + 80);
    const int64_t vertexBones = m_header.Int(model + 84);
    const int64_t vertexTable = m_header.Int(model + 88);
    const int32_t normalCount = m_header.Int(model + 92);
    const int64_t normalTable = m_header.Int(model + 100);
    if (meshCount < 0 || vertexCount < 0 || vertexCount > kMaxVertices || normalCount < 0) Fail("submodel counts");
    m_header.Require(meshTable, kMeshSize * meshCount);
    m_header.Require(vertexBones, vertexCount);
    m_header.Require(vertexTable, 12LL * vertexCount);
    m_header.Require(normalTable, 12LL * normalCount);

    std::vector<CVector3> transformed(static_cast<size_t>(vertexCount));
    std::vector<int> bones(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        const int bone = m_header.Byte(vertexBones + i);
        if (bone >= m_boneCount) Fail("vertex bone");
        bones[static_cast<size_t>(i)] = bone;
        if (target != nullptr)
            TransformPoint(m_header.Vector(vertexTable + 12LL * i), m_boneTransforms[static_cast<size_t>(bone)],
                       transformed[static_cast<size_t>(i)]);
    }

    for (int m = 0; m < meshCount; ++m) {
        const int64_t mesh = meshTable + kMeshSize * m;
        const int texture = MeshTexture(m_header.Int(mesh + 8));
        const int64_t textureRecord = int64_t(m_textureHeader->Int(kTextureTable)) + kTextureSize * texture;
        const float sScale = static_cast<float>(1.0 / m_textureHeader->Int(textureRecord + 68));
        const float tScale = static_cast<float>(1.0 / m_textureHeader->Int(textureRecord + 72));
        // Checking only: the commands are walked, nothing is built.
        if (target == nullptr) {
            if (++m_checkedMeshes > kMaxMeshes) Fail("too many meshes");
            SkipCommands(m_header.Int(mesh + 4), vertexCount, normalCount);
            continue;
        }
        CGroup* group = target->GetGroup(target->CreateGroup(name));
        group->material = target->GetMaterial(m_textureMaterials[static_cast<size_t>(texture)]);

        // The mesh's own vertices: shared by exact position, each with the
        // texture coordinate of the entry that named it last.
        std::vector<std::unique_ptr<CVertex>> vertices;
        std::vector<CTexCoord> coords;
        std::unordered_map<SPositionKey, int, SPositionHash> byPosition;
        struct SEntry {
            int vertex;
            int normal;
        };
        std::vector<SEntry> entries;
        int64_t at = m_header.Int(mesh + 4);
        for (int16_t n = m_header.Short(at); n != 0; n = m_header.Short(at)) {
            at += 2;
            const bool fan = n < 0;
            const int count = fan ? -n : n;
            entries.clear();
            for (int e = 0; e < count; ++e, at += 8) {
                const int16_t vertexIndex = m_header.Short(at), normalIndex = m_header.Short(at + 2);
                const int16_t s = m_header.Short(at + 4), t = m_header.Short(at + 6);
                if (vertexIndex < 0 || vertexIndex >= vertexCount) Fail("vertex index");
                if (normalIndex < 0 || normalIndex >= normalCount) Fail("normal index");
                const CVector3 p = ToModel(transformed[static_cast<size_t>(vertexIndex)]);
                const bool comparable = !std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z);
                int index = -1;
                if (comparable) {
                    auto found = byPosition.find(SPositionKey{p.x, p.y, p.z});
                    if (found != byPosition.end()) index = found->second;
                }
                if (index < 0) {
                    index = static_cast<int>(vertices.size());
                    auto vertex = std::make_unique<CVertex>(p.x, p.y, p.z, false);
                    vertex->boneIndex = bones[static_cast<size_t>(vertexIndex)];
                    vertices.push_back(std::move(vertex));
                    coords.emplace_back();
                    if (comparable) byPosition.emplace(SPositionKey{p.x, p.y, p.z}, index);
                }
                coords[static_cast<size_t>(index)] = CTexCoord(s * sScale, t * tScale);
                entries.push_back({index, normalIndex});
            }
            for (int k = 1; k + 1 < count; ++k) {
                int corner[3];
                if (fan) corner[0] = k + 1, corner[1] = k, corner[2] = 0;
                else if (k % 2 == 1) corner[0] = k + 1, corner[1] = k, corner[2] = k - 1;
                else corner[0] = k + 1, corner[1] = k - 1, corner[2] = k;
                CVertex* v[3];
                CVector3 normals[3];
                for (int c = 0; c < 3; ++c) {
                    const SEntry& entry = entries[static_cast<size_t>(corner[c])];
                    v[c] = vertices[static_cast<size_t>(entry.vertex)].get();
                    normals[c] = m_header.Vector(normalTable + 12LL * entry.normal);
                }
                auto* triangle = new CTriangle(v[0], v[1], v[2], normals[0], normals[1], normals[2]);
                for (int c = 0; c < 3; ++c) {
                    const CTexCoord& coord = coords[static_cast<size_t>(entries[static_cast<size_t>(corner[c])].vertex)];
                    triangle->texCoords[c] = CTexCoord(coord.u, 1.0f - coord.v);
                }
                group->AddTriangle(triangle);
            }
        }
        for (auto& vertex : vertices) target->AddVertex(vertex.release());
        group->RemoveDegenerateTriangles();
        CElementSplitter split(group, *target->workingState);
    }
}

void CStudioModelReader::SkipCommands(int64_t at, int vertexCount, int normalCount) {
    for (int16_t n = m_header.Short(at); n != 0; n = m_header.Short(at)) {
        at += 2;
        const int count = n < 0 ? -n : n;
        m_checkedEntries += count;
        if (m_checkedEntries > kMaxEntries) Fail("too many triangle entries");
        for (int e = 0; e < count; ++e, at += 8) {
            const int16_t vertexIndex = m_header.Short(at), normalIndex = m_header.Short(at + 2);
            m_header.Short(at + 6);
            if (vertexIndex < 0 || vertexIndex >= vertexCount) Fail("vertex index");
            if (normalIndex < 0 || normalIndex >= normalCount) Fail("normal index");
        }
    }
}

void CStudioModelReader::ImportStudioSequences() {
    // A model without body parts still brings its skeleton, so that every
    // key has its bone and reference matrix.
    if (!m_bindPoseBuilt) BuildBindPoseBones();
    ReadSequences(&m_doc);
}

void CStudioModelReader::ReadSequences(CZelkDoc* target) {
    const CState& state = *m_doc.workingState;
    const int64_t documentBones = state.bones.GetSize();
    // Before the meshes are read the bones they add are still to come (none
    // when the document has as many as the model), and the vertices: at most
    // one per triangle command entry.
    const int64_t keysPerBlock =
        target != nullptr || documentBones == m_boneCount ? documentBones : documentBones + m_boneCount;
    const int64_t vertices = state.vertices.GetSize() + (target != nullptr ? 0 : m_checkedEntries);
    const int64_t allowed = HeldBytesAllowed();
    int64_t held = 0;
    auto hold = [&](int64_t bytes) {
        held += bytes;
        if (target == nullptr && held > allowed)
            throw CExchangeMessage("The sequences of this model would take more than " + MegabytesText(allowed) +
                                   " of memory; an import may hold at most 4 MB plus " +
                                   std::to_string(kHeldBytesPerFileByte) +
                                   " bytes per byte of the model's files (" + GroupedNumber(FileBytes()) +
                                   " bytes here).");
    };

    std::vector<CVector3> positions, accumulated(static_cast<size_t>(m_boneCount));
    std::vector<CQuaternion> rotations, firstRotations, lastRotations;
    const CVector3 rootDefault = m_boneCount > 0 ? m_header.Vector(BoneRecord(0) + 64) : CVector3();
    // Sequences starting in the same pose share their skin positions.
    CSkinPositions skin;
    std::vector<CVector3> skinPose;
    bool skinMade = false;
    for (int s = 0; s < m_sequenceCount; ++s) {
        SequenceIndex = s;
        const int64_t record = SequenceRecord(s);
        const SStudioAnimation records = FindAnimationData(s);
        const int frames = m_header.Int(record + 56);
        std::unique_ptr<CAnimation> animation;
        hold(static_cast<int64_t>(sizeof(CAnimation)) + 64 + int64_t(frames) * int64_t(sizeof(CAnimation::Frame)));
        if (target != nullptr) {
            animation = std::make_unique<CAnimation>();
            animation->SetName(m_header.Text(record, 32));
            animation->Frames.Reserve(frames);
        }
        // The block of frame 0's keys, and the block made last for a pose
        // unlike it (frame 0's at first): each frame shares the one it
        // differs less from and holds beside it the rotations that differ,
        // or, differing from both in more than half its bones, a block of
        // its own, which the frames after it holding its pose share.
        std::shared_ptr<const CKeyBlock> first, last;
        for (int f = 0; f < frames; ++f) {
            ComputeFramePose(positions, rotations, s, records, static_cast<float>(f));
            CAnimation::Frame frame;
            if (m_boneCount > 0) {
                const CVector3& p = positions[0];
                frame.Offset = CVector3(p.y - rootDefault.y, p.z - rootDefault.z, p.x - rootDefault.x);
            }
            if (f == 0) {
                for (int b = 0; b < m_boneCount; ++b) {
                    const int32_t parent = m_header.Int(BoneRecord(b) + 32);
                    CVector3 position = ToModel(positions[static_cast<size_t>(b)]);
                    if (parent >= 0) position = position + accumulated[static_cast<size_t>(parent)];
                    accumulated[static_cast<size_t>(b)] = position;
                }
                firstRotations = lastRotations = rotations;
                hold(SharedBlockBytes(keysPerBlock));
                if (target != nullptr) last = first = FirstFrameKeys(rotations, accumulated);
                if (!skinMade || !SamePositions(accumulated, skinPose)) {
                    hold(vertices * static_cast<int64_t>(sizeof(CVector3)));
                    if (target != nullptr) skin = SkinPositionsOf(accumulated);
                }
                skinMade = true;
                skinPose = accumulated;
                if (target != nullptr) {
                    animation->SkinPositions = skin;
                    frame.Keys.Share(first);
                }
            } else {
                const int fromFirst = DifferingRotations(rotations, firstRotations);
                const int fromLast = DifferingRotations(rotations, lastRotations);
                const bool nearLast = fromLast < fromFirst;
                const int differing = nearLast ? fromLast : fromFirst;
                if (2 * differing > m_boneCount) {
                    hold(SharedBlockBytes(keysPerBlock));
                    lastRotations = rotations;
                    if (target != nullptr) {
                        last = PoseKeys(*first, rotations);
                        frame.Keys.Share(last);
                    }
                } else {
                    hold(KeysBesideBlockBytes(differing));
                    if (target != nullptr) {
                        const std::shared_ptr<const CKeyBlock>& base = nearLast ? last : first;
                        const std::vector<CQuaternion>& baseRotations = nearLast ? lastRotations : firstRotations;
                        frame.Keys.Share(base);
                        for (int b = 0; b < m_boneCount && differing > 0; ++b) {
                            const size_t i = static_cast<size_t>(b);
                            if (SameRotation(rotations[i], baseRotations[i])) continue;
                            CAnimation::Frame::Key key = base->GetAt(b);
                            key.Rotation = ModelRotation(rotations[i]);
                            frame.Keys.SetKey(b, key);
                        }
                    }
                }
            }
            if (target != nullptr) animation->Frames.Add(frame);
        }
        if (target == nullptr) continue;
        animation->UpdateFrameTimes();
        target->AddAnimation(animation.release());
    }
}

std::shared_ptr<const CAnimationKeys::Block> CStudioModelReader::PoseKeys(const CAnimationKeys::Block& first,
                                                                         const std::vector<CQuaternion>& rotations) const {
    auto keys = std::make_shared<CAnimationKeys::Block>();
    keys->Reserve(first.GetCount());
    for (int b = 0; b < first.GetCount(); ++b) {
        CAnimation::Frame::Key key = first.GetAt(b);
        if (b < m_boneCount) key.Rotation = ModelRotation(rotations[static_cast<size_t>(b)]);
        keys->Add(key);
    }
    return keys;
}

std::shared_ptr<const CAnimationKeys::Block> CStudioModelReader::FirstFrameKeys(
    const std::vector<CQuaternion>& rotations, const std::vector<CVector3>& accumulated) const {
    const CState& state = *m_doc.workingState;
    const CHalfLifeBindData& bind = HalfLifeBindData();
    auto keys = std::make_shared<CAnimationKeys::Block>();
    keys->Reserve(state.bones.GetSize());
    for (int b = 0; b < m_boneCount; ++b) {
        const CQuaternion& r = rotations[static_cast<size_t>(b)];
        CAnimation::Frame::Key key;
        key.Matrix = bind.studioBoneMatrices.GetAt(b);
        key.Rotation = ModelRotation(r);
        key.Bone = state.bones.GetAt(b);
        key.Position = accumulated[static_cast<size_t>(b)];
        keys->Add(key);
    }
    // Bones the document had beyond the studio skeleton rest.
    for (int b = m_boneCount; b < state.bones.GetSize(); ++b) {
        CBone* bone = state.bones.GetAt(b);
        CAnimation::Frame::Key key;
        key.Bone = bone;
        key.Position = CVector3(bone->x, bone->y, bone->z);
        keys->Add(key);
    }
    return keys;
}

CSkinPositions CStudioModelReader::SkinPositionsOf(const std::vector<CVector3>& accumulated) const {
    const CState& state = *m_doc.workingState;
    const CHalfLifeBindData& bind = HalfLifeBindData();
    CSkinPositions skin;
    for (const CVertex* vertex : state.vertices) {
        CVector3 v = vertex->GetPosition();
        const int j = vertex->boneIndex;
        // Only studio bones have a reference matrix; other bones keep the
        // plain position.
        if (j >= 0 && j < state.bones.GetSize() && j < m_boneCount) {
            CMatrix4 inverse = bind.studioBoneMatrices.GetAt(j);
            inverse.Invert();
            const float* m = inverse.m;
            v = CVector3(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                         m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]) +
                accumulated[static_cast<size_t>(j)];
        }
        skin.Add(v);
    }
    return skin;
}

void ImportStudioModel(CZelkDoc& doc, const SImportSource& source) {
    CHalfLifeBindData& bind = HalfLifeBindData();
    const CGrowArray<SBindPoseEntry> bindPose = bind.studioBindPose;
    const CGrowArray<CMatrix4> boneMatrices = bind.studioBoneMatrices;
    try {
        CStudioModelReader reader(doc);
        reader.LoadStudioFiles(source.path, source.bytes);
        for (int b = 0; b < reader.BodyPartCount(); ++b) {
            reader.SelectBodyPartModel(b);
            reader.ImportStudioMesh();
        }
        reader.ImportStudioSequences();
    } catch (...) {
        bind.studioBindPose = bindPose;
        bind.studioBoneMatrices = boneMatrices;
        throw;
    }
}
