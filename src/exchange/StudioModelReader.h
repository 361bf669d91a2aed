#pragma once
// Half-Life studio models (".mdl", little-endian) and their import.
//
// A model is its main file plus companions: "<name>T.mdl" holds the
// textures when the main file has none, "<name>01.mdl" .. hold the
// animation data of sequence groups 1 and up. Studio space is z-up; a studio
// point (X, Y, Z) becomes the model point (Y, Z, X).
//
// The import (ImportStudioModel) adds to the working model: the first
// submodel of every body part posed in the reference pose, one group per
// mesh (named after the submodel) with the material of its texture, one bone
// per studio bone (only while the document has a different bone count), and
// one animation per sequence. Every texture becomes an 8-bit BMP beside the
// model, named after the last path part of the texture's name (a name that
// is empty, "." or ".." gets no file and a material without pixels): a file
// of that name holding the same bytes is used as it is; when the name is
// taken by anything else (another picture, the model itself, a link), the
// texture is written as a new file under a free name ("<stem>_1.bmp", ...),
// so the material always shows the model's own picture and no file is ever
// replaced. Texture records naming one pixel block share one file and one
// material. The reference pose is left in HalfLifeBindData for the MDL export.
//
// Every file is checked before it is used: the "IDST" version 10 header (a
// sequence-group file "IDSQ"), every count, offset and index against its
// buffer and table (at most 128 bones with parents before their bone, 2048
// vertices per submodel, 32 sequence groups), each animation span and
// triangle command inside its data. Two bounds refuse a sound file with a
// message of their own (CExchangeMessage): what the sequences will hold,
// counted as the import stores them (frames, the key blocks they share,
// the keys beside them, skin positions), against 4 MiB plus 128 bytes per
// byte of the model's files; and the bone poses to decode (frames times
// bones) against 2^24. Anything else throws CExchangeError.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/AnimationKeys.h"
#include "animation/SkinPositions.h"
#include "exchange/HalfLifeMath.h"
#include "model/Quaternion.h"
#include "model/Vector3.h"

class CZelkDoc;
struct SImportSource;

// A loaded studio file read through bounds checks: every accessor throws
// CExchangeError for a field that does not lie wholly inside the bytes
// (offsets and lengths are checked in 64 bits, negative ones included).
class CStudioBytes {
public:
    CStudioBytes() = default;
    explicit CStudioBytes(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    int64_t Size() const { return static_cast<int64_t>(m_bytes.size()); }
    bool Contains(int64_t offset, int64_t length) const;
    void Require(int64_t offset, int64_t length) const;
    const uint8_t* Data(int64_t offset, int64_t length) const;
    int32_t Int(int64_t offset) const;
    int16_t Short(int64_t offset) const;
    uint16_t UShort(int64_t offset) const;
    uint8_t Byte(int64_t offset) const;
    float Float(int64_t offset) const;
    CVector3 Vector(int64_t offset) const;
    // A fixed text field: its bytes up to the first NUL, at most length.
    std::string Text(int64_t offset, int64_t length) const;

private:
    std::vector<uint8_t> m_bytes;
};

// Writes one texture as an 8-bit paletted BMP: rows bottom-up, each padded
// with zero bytes to a multiple of 4, the palette's RGB triples as BGR0
// entries, into a new file at path. 0 on success; -1000 without pixels or
// palette; -1 when the file cannot be created or anything (a file, a link,
// a folder) is at path already, which is left as it was; -2, -3, -6, -7 when writing the file header, the
// information header, the palette or the pixels fails.
int WritePalettedBmp(const std::string& path, const uint8_t* pixels, int width, int height, const uint8_t* palette);

// Puts a texture's BMP (as WritePalettedBmp makes it) beside a model: the
// file "<folder>/<name>" when it holds exactly these bytes or is free, else
// the first of "<stem>_1<extension>", "<stem>_2<extension>", ... that holds
// them or is free. A name taken by anything else (another picture, a
// link, a folder) is passed over and left as it is; only new files are
// written. The path placed, empty when none could be (no pixels, a folder
// refusing new files, 1000 names taken).
std::string PlacePalettedBmp(const std::string& folder, const std::string& name, const uint8_t* pixels, int width,
                             int height, const uint8_t* palette);

// Where a sequence's animation records lie: a file and an offset in it.
struct SStudioAnimation {
    const CStudioBytes* file = nullptr;
    int64_t offset = 0;
};

class CStudioModelReader {
public:
    static constexpr int kMaxBones = 128;
    static constexpr int kMaxVertices = 2048;
    static constexpr int kMaxSequenceGroups = 32;

    explicit CStudioModelReader(CZelkDoc& doc) : m_doc(doc) {}
    CStudioModelReader(const CStudioModelReader&) = delete;
    CStudioModelReader& operator=(const CStudioModelReader&) = delete;

    // Loads the main file (its bytes already read from path), the texture
    // companion when the main file holds no textures, and the companions of
    // sequence groups 1 and up; writes the textures' BMPs beside path and
    // appends their materials. Throws for a missing or malformed file.
    void LoadStudioFiles(const std::string& path, std::vector<uint8_t> mainBytes);

    // The current sequence (the import uses 0): sets SequenceIndex and
    // SequenceFrame to 0.
    void SelectSequence(int sequence);
    // Makes the first submodel of body part b the current one.
    void SelectBodyPartModel(int bodyPart);

    int BoneCount() const { return m_boneCount; }
    int SequenceCount() const { return m_sequenceCount; }
    int BodyPartCount() const { return m_bodyPartCount; }
    // Span headers the animation decoders have read so far (work done).
    int64_t SpanHeadersRead() const { return m_spanHeadersRead; }

    // The animation records of sequence s (its group's data plus the
    // sequence's offset), checked to hold one record per bone.
    SStudioAnimation FindAnimationData(int sequence) const;
    // One studio-space position and rotation per bone at frame (its whole
    // part the frame, its fraction the blend towards the next frame).
    void ComputeFramePose(std::vector<CVector3>& positions, std::vector<CQuaternion>& rotations, int sequence,
                          const SStudioAnimation& records, float frame) const;
    CVector3 DecodeBonePosition(int bone, const SStudioAnimation& records, int frame, float fraction) const;
    CQuaternion DecodeBoneRotation(int bone, const SStudioAnimation& records, int frame, float fraction) const;

    // The import's steps: the current submodel's meshes as groups (posed in
    // the reference pose, which BuildBindPoseBones computes first), and every
    // sequence as an animation.
    void ImportStudioMesh();
    void BuildBindPoseBones();
    void ImportStudioSequences();

    int32_t SequenceIndex = 0;
    float SequenceFrame = 0.0f;
    int32_t BodyNumber = 0;

private:
    // One value stream of an animation channel: the span that covers frame
    // k (k made relative to it) and the values it reads.
    struct SSpan {
        int64_t start = 0;
        int valid = 0;
        int total = 0;
        int frame = 0;
    };
    // The span of a channel's stream that covers frame. Frames are mostly
    // asked for in rising order, so each channel keeps the span it found
    // last and walks on from there; a stream of S spans read frame by frame
    // costs S + frames header reads, not frames times S.
    SSpan FindSpan(const CStudioBytes& file, int64_t stream, int frame, int bone, int channel) const;
    int16_t Slot(const CStudioBytes& file, const SSpan& span, int slot) const;
    int16_t SlotOr(const CStudioBytes& file, const SSpan& span, int slot, int16_t fallback) const;
    // The stream of channel j of a bone's record, 0 when it has none.
    int64_t ChannelStream(const SStudioAnimation& records, int bone, int channel) const;

    // Checks a main or texture file's header and texture table; returns the
    // number of textures it gives materials to.
    int CheckStudioModelFile(const CStudioBytes& file) const;
    // Writes a checked file's textures beside the model and makes their
    // materials (their document indices in materials).
    void LoadStudioModelFile(const CStudioBytes& file, std::vector<int>& materials, const std::string& folder);
    // Converts the current submodel into groups of target, or only checks
    // everything it reads when target is null.
    void ReadSubmodel(CZelkDoc* target);
    // Walks a mesh's triangle commands, checking their indices; counts
    // their entries into m_checkedEntries.
    void SkipCommands(int64_t at, int vertexCount, int normalCount);
    void CheckBones() const;
    void CheckSequences() const;
    // The bytes of the model's files: the main file and its companions.
    int64_t FileBytes() const;
    // The bytes the imported sequences may hold: a fixed allowance plus a
    // fixed number per byte of the model's files.
    int64_t HeldBytesAllowed() const;
    // The message refusing a model of too many bone poses to decode.
    std::string TooManyPosesMessage() const;
    // A count with its thousands grouped: 16,777,216.
    static std::string GroupedNumber(int64_t value);
    // Decodes every frame of every sequence and decides how each frame holds
    // its keys: sharing the block of its sequence's frame 0, or that of the
    // pose made last, with the rotations that differ beside it; or, unlike
    // both in more than half its bones, as a block of its own that the
    // frames after it may share. With a target, adds the animations to it;
    // without, only adds up the bytes they will hold (the same decisions)
    // and throws CExchangeMessage, naming the size, when that is more than
    // HeldBytesAllowed.
    void ReadSequences(CZelkDoc* target);
    // The keys of a sequence's frame 0, first, with the studio bones'
    // rotations of another pose.
    std::shared_ptr<const CAnimationKeys::Block> PoseKeys(const CAnimationKeys::Block& first,
                                                          const std::vector<CQuaternion>& rotations) const;
    // The keys of a sequence's frame 0 that its frames share: one per studio
    // bone (its rotation, reference matrix and frame-0 position), then the
    // rest keys of the document's other bones.
    std::shared_ptr<const CAnimationKeys::Block> FirstFrameKeys(const std::vector<CQuaternion>& rotations,
                                                               const std::vector<CVector3>& accumulated) const;
    // The skin positions of the document's vertices for a sequence whose
    // frame 0 puts the studio bones at accumulated.
    CSkinPositions SkinPositionsOf(const std::vector<CVector3>& accumulated) const;
    int64_t BoneRecord(int bone) const { return m_boneTable + 112LL * bone; }
    int64_t SequenceRecord(int sequence) const { return m_sequenceTable + 176LL * sequence; }
    // The texture index (into TextureHeader's table) of a mesh's skin reference.
    int MeshTexture(int32_t skinReference) const;

    CZelkDoc& m_doc;
    CStudioBytes m_header;
    CStudioBytes m_textureFile;  // the "T.mdl" companion when loaded
    const CStudioBytes* m_textureHeader = nullptr;
    std::array<CStudioBytes, kMaxSequenceGroups> m_sequenceGroups;
    std::vector<int> m_textureMaterials;  // document material index per texture of TextureHeader
    int m_textureCount = 0;               // textures of TextureHeader that get a material
    int64_t m_model = -1;                 // offset of the current submodel record in m_header

    int m_boneCount = 0;
    int64_t m_boneTable = 0;
    int m_sequenceCount = 0;
    int64_t m_sequenceTable = 0;
    int m_sequenceGroupCount = 0;
    int64_t m_sequenceGroupTable = 0;
    int m_bodyPartCount = 0;
    int64_t m_bodyPartTable = 0;

    struct SSpanCursor {
        const CStudioBytes* file = nullptr;
        int64_t stream = -1;
        int64_t start = 0;  // the span found last
        int first = 0;      // the stream's first frame in it
    };
    mutable std::vector<SSpanCursor> m_spanCursors;  // one per bone and channel
    mutable int64_t m_spanHeadersRead = 0;

    std::vector<SMatrix3x4> m_boneTransforms;   // studio-space reference pose per bone
    bool m_bindPoseBuilt = false;
    // What the check of the body parts has met so far: meshes (groups to
    // make) and triangle command entries.
    int64_t m_checkedMeshes = 0;
    int64_t m_checkedEntries = 0;
};

// The whole read of File > Import > Half-Life Model: the source's bytes are
// the main file, the companions are found beside its path. Throws on any
// failure; HalfLifeBindData then keeps what it held before.
void ImportStudioModel(CZelkDoc& doc, const SImportSource& source);
