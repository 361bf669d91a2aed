#include "animation/Animation.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "model/Bone.h"
#include "model/Vertex.h"
#include "platform/Archive.h"

ZELK_IMPLEMENT_SERIAL(CAnimation, 1, false)

namespace {

// Bytes a stored key takes: matrix (16), rotation (4) and position (3) floats.
constexpr size_t kKeyRecordBytes = (16 + 4 + 3) * sizeof(float);
// Bytes a stored frame takes at least: its key count and its offset.
constexpr size_t kFrameRecordMinBytes = sizeof(int32_t) + 3 * sizeof(float);

struct ModelBinding {
    const CArchive* archive;
    const CObjArray<CBone>* bones;
    const CObjArray<CVertex>* vertices;
    // The vertices' plain positions once an animation has needed them, for
    // every later animation of the archive to share.
    mutable CSkinPositions plainPositions = {};
};

// Active model bindings, innermost last. Everything runs on the one UI thread.
std::vector<ModelBinding>& ModelBindings() {
    static std::vector<ModelBinding> bindings;
    return bindings;
}

const ModelBinding* FindModelBinding(const CArchive& ar) {
    const auto& bindings = ModelBindings();
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
        if (it->archive == &ar) return &*it;
    return nullptr;
}

void StoreVector(CArchive& ar, const CVector3& v) { ar << v.x << v.y << v.z; }

CVector3 LoadVector(CArchive& ar) {
    CVector3 v;
    ar >> v.x >> v.y >> v.z;
    return v;
}

// A count of records of at least recordBytes each that the archive still holds.
int32_t LoadCount(CArchive& ar, size_t recordBytes, size_t trailingBytes, const char* what) {
    int32_t count = 0;
    ar >> count;
    if (count < 0) throw CArchiveException(std::string("negative ") + what);
    const size_t left = ar.BytesLeft();
    if (left < trailingBytes || static_cast<size_t>(count) > (left - trailingBytes) / recordBytes)
        throw CArchiveException(std::string(what) + " past the end of the archive");
    return count;
}

// Whether two keys of one bone hold the same values to the bit.
bool SameKeyBits(const CAnimationKey& a, const CAnimationKey& b) {
    return std::memcmp(a.Matrix.m, b.Matrix.m, sizeof(a.Matrix.m)) == 0 &&
           std::memcmp(&a.Rotation, &b.Rotation, sizeof(CQuaternion)) == 0 &&
           std::memcmp(&a.Position, &b.Position, sizeof(CVector3)) == 0;
}

}  // namespace

CVector3 TransformPoint(const CMatrix4& m, const CVector3& p) {
    return CVector3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                    m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// --- frames ------------------------------------------------------------------

CAnimation::Frame::Frame(const Frame& other) : CObject() { *this = other; }

CAnimation::Frame& CAnimation::Frame::operator=(const Frame& other) {
    if (Keys.GetCount() == 0 && other.Keys.IsShared()) {
        // Still shared: a copy costs only the keys the other holds itself.
        Keys = other.Keys;
    } else {
        // The count is taken first so that assigning a frame to itself ends.
        const int n = other.Keys.GetCount();
        // Exactly the room the keys need: a frame holds one key per bone, and a
        // 64-slot block per frame would cost far more than the keys themselves
        // for the many frames of a long animation.
        Keys.Reserve(Keys.GetCount() + n);
        for (int i = 0; i < n; ++i) Keys.Add(other.Keys.GetCopyAt(i));
    }
    Time = other.Time;
    Offset = other.Offset;
    return *this;
}

CAnimation::Frame::Key* CAnimation::Frame::FindKey(const CBone* bone) {
    const int index = Keys.IndexOfBone(bone);
    return index >= 0 ? &Keys.GetAt(index) : nullptr;
}

const CAnimation::Frame::Key* CAnimation::Frame::FindKey(const CBone* bone) const {
    const int index = Keys.IndexOfBone(bone);
    return index >= 0 ? &Keys.GetAt(index) : nullptr;
}

// --- making and copying --------------------------------------------------------

void CAnimation::ClearFrames() {
    // A list shared with a copy is let go, not emptied frame by frame.
    if (Frames.IsShared()) {
        Frames.Clear();
        return;
    }
    // Clear keeps the block, and the frames in it keep their keys; a frame
    // later assigned into such a slot would append to them.
    for (int i = 0; i < Frames.GetCount(); ++i) Frames.GetAt(i).Keys.Clear();
    Frames.Clear();
}

void CAnimation::CreateFrames(int count, const CObjArray<CBone>& bones,
                              const CObjArray<CVertex>& vertices) {
    ClearFrames();
    if (count >= 1) {
        const float step = static_cast<float>(1.0 / static_cast<double>(static_cast<float>(count)));
        // The frames share one block of rest keys; a frame edited later
        // takes keys of its own then.
        const std::shared_ptr<const CAnimationKeys::Block> rest = MakeRestKeys(bones);
        Frames.Reserve(count);
        for (int i = 0; i < count; ++i) {
            Frame frame;
            frame.Time = static_cast<float>(i) * step;
            frame.Keys.Share(rest);
            Frames.Add(frame);
        }
    }
    for (const CVertex* vertex : vertices) SkinPositions.Add(vertex->GetPosition());
}

void CAnimation::UpdateFrameTimes() {
    const int n = Frames.GetCount();
    if (n == 0) return;
    const float step = 1.0f / static_cast<float>(n);
    // Frames shared with a copy are written only when a time changes.
    const CFrameList& frames = Frames;
    int i = 0;
    while (i < n && frames.GetAt(i).Time == step * static_cast<float>(i)) ++i;
    for (; i < n; ++i) Frames.GetAt(i).Time = step * static_cast<float>(i);
}

void CAnimation::RebindKeys(const CObjArray<CBone>& fromBones, const CObjArray<CBone>& toBones,
                            ReboundBlocks* reboundBlocks) {
    // One map for all keys keeps a snapshot copy linear in the number of keys.
    std::unordered_map<const CBone*, int> indexOf;
    indexOf.reserve(static_cast<size_t>(fromBones.GetSize()));
    for (int i = 0; i < fromBones.GetSize(); ++i) indexOf.emplace(fromBones.GetAt(i), i);

    auto rebind = [&](CGrowArray<Frame::Key>& keys) {
        for (int k = 0; k < keys.GetCount(); ++k) {
            Frame::Key& key = keys.GetAt(k);
            auto found = key.Bone ? indexOf.find(key.Bone) : indexOf.end();
            const bool inTarget = found != indexOf.end() && found->second < toBones.GetSize();
            key.Bone = inTarget ? toBones.GetAt(found->second) : nullptr;
        }
    };
    // A block shared by many frames is rebound once, and the frames share
    // the rebound copy as they shared the block.
    ReboundBlocks ownRebound;
    ReboundBlocks& rebounds = reboundBlocks != nullptr ? *reboundBlocks : ownRebound;
    for (int f = 0; f < Frames.GetCount(); ++f) {
        CAnimationKeys& keys = Frames.GetAt(f).Keys;
        if (keys.IsShared()) {
            std::shared_ptr<const CAnimationKeys::Block>& rebound = rebounds[keys.SharedBlock().get()];
            if (!rebound) {
                auto block = std::make_shared<CAnimationKeys::Block>(*keys.SharedBlock());
                rebind(*block);
                rebound = std::move(block);
            }
            keys.ReplaceSharedBlock(rebound);
        }
        rebind(keys.OwnKeys());
    }
}

std::unique_ptr<CAnimation> CAnimation::CreateStateCopy(const CObjArray<CBone>& sourceBones,
                                                        const CObjArray<CBone>& copyBones,
                                                        ReboundBlocks* reboundBlocks) const {
    auto copy = std::make_unique<CAnimation>();
    copy->Name = Name;
    copy->Frames = Frames;
    copy->SkinPositions = SkinPositions;
    copy->RebindKeys(sourceBones, copyBones, reboundBlocks);
    return copy;
}

int GetBoneIndex(const CObjArray<CBone>& bones, const CBone* bone) { return bones.Find(bone); }

std::shared_ptr<const CAnimationKeys::Block> MakeRestKeys(const CObjArray<CBone>& bones) {
    auto keys = std::make_shared<CAnimationKeys::Block>();
    keys->Reserve(bones.GetSize());
    for (CBone* bone : bones) {
        CAnimation::Frame::Key key;
        key.Bone = bone;
        key.Position = CVector3(bone->x, bone->y, bone->z);
        keys->Add(key);
    }
    return keys;
}

// --- archive record ------------------------------------------------------------

CAnimation::ModelScope::ModelScope(const CArchive& ar, const CObjArray<CBone>& bones,
                                   const CObjArray<CVertex>& vertices)
    : m_archive(&ar) {
    ModelBindings().push_back({&ar, &bones, &vertices});
}

CAnimation::ModelScope::~ModelScope() {
    auto& bindings = ModelBindings();
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
        if (it->archive == m_archive) {
            bindings.erase(std::next(it).base());
            return;
        }
    }
}

void CAnimation::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        Store(ar);
        return;
    }
    const ModelBinding* model = FindModelBinding(ar);
    if (model == nullptr) throw CArchiveException("animation loaded without its model");
    LoadSharing(ar, *model->bones, *model->vertices, model->plainPositions);
}

void CAnimation::Store(CArchive& ar) const {
    ar << Name << static_cast<int32_t>(Frames.GetCount());
    for (int f = 0; f < Frames.GetCount(); ++f) {
        const Frame& frame = Frames.GetAt(f);
        ar << static_cast<int32_t>(frame.Keys.GetCount());
        for (int k = 0; k < frame.Keys.GetCount(); ++k) {
            const Frame::Key& key = frame.Keys.GetAt(k);
            for (float element : key.Matrix.m) ar << element;
            ar << key.Rotation.x << key.Rotation.y << key.Rotation.z << key.Rotation.w;
            StoreVector(ar, key.Position);
        }
        StoreVector(ar, frame.Offset);
    }
}

void CAnimation::Load(CArchive& ar, const CObjArray<CBone>& bones,
                      const CObjArray<CVertex>& vertices) {
    CSkinPositions plainPositions;
    LoadSharing(ar, bones, vertices, plainPositions);
}

void CAnimation::LoadSharing(CArchive& ar, const CObjArray<CBone>& bones, const CObjArray<CVertex>& vertices,
                             CSkinPositions& plainPositions) {
    try {
        ar >> Name;
        LoadFrames(ar, bones);
        RebuildSkinPositions(bones, vertices, plainPositions);
    } catch (...) {
        Name.clear();
        ClearFrames();
        SkinPositions.Clear();
        throw;
    }
}

void CAnimation::LoadFrames(CArchive& ar, const CObjArray<CBone>& bones) {
    const int32_t frameCount = LoadCount(ar, kFrameRecordMinBytes, 0, "frame count");
    ClearFrames();
    Frames.Reserve(frameCount);
    // A frame of one key per bone shares the bones' rest keys and holds
    // beside them only the keys that differ (to the bit, so the file is
    // written back as it was), as the readers keep their frames; one that
    // differs in more than half takes a list of its own.
    std::shared_ptr<const CAnimationKeys::Block> rest;
    for (int32_t e = 0; e < frameCount; ++e) {
        Frame frame;
        frame.Time = static_cast<float>(e) / static_cast<float>(frameCount);
        const int32_t keyCount = LoadCount(ar, kKeyRecordBytes, 3 * sizeof(float), "key count");
        const bool sharing = keyCount > 0 && keyCount == bones.GetSize();
        if (sharing) {
            if (!rest) rest = MakeRestKeys(bones);
            frame.Keys.Share(rest);
        } else {
            // Room for exactly the stored keys: a list grows by blocks of 64.
            frame.Keys.Reserve(keyCount);
        }
        for (int32_t k = 0; k < keyCount; ++k) {
            Frame::Key key;
            for (float& element : key.Matrix.m) ar >> element;
            ar >> key.Rotation.x >> key.Rotation.y >> key.Rotation.z >> key.Rotation.w;
            // Key k animates bone k; GetAt raises CInvalidArgException past the bones.
            key.Bone = bones.GetAt(k);
            key.Position = LoadVector(ar);
            if (!sharing) frame.Keys.Add(key);
            else if (!SameKeyBits(key, rest->GetAt(k))) frame.Keys.SetKey(k, key);
        }
        frame.Offset = LoadVector(ar);
        Frames.Add(frame);
    }
}

// The positions the skinned preview moves by each vertex's bone matrix. When
// frame 0 carries bone transforms (some key matrix is not the identity), a
// vertex bound to a bone is taken into that bone's space: the inverse of the
// key's matrix, then the key's position.
void CAnimation::RebuildSkinPositions(const CObjArray<CBone>& bones, const CObjArray<CVertex>& vertices,
                                      CSkinPositions& plainPositions) {
    SkinPositions.Clear();
    const Frame* frame0 = Frames.GetCount() > 0 ? &Frames.GetAt(0) : nullptr;
    const int keyCount0 = frame0 ? frame0->Keys.GetCount() : 0;
    int identityCount = 0;
    for (int k = 0; k < keyCount0; ++k)
        if (frame0->Keys.GetAt(k).Matrix == CMatrix4()) ++identityCount;
    const bool frame0Transforms = identityCount != keyCount0;
    // Without bone transforms the positions are the vertices' own, the same
    // for every such animation of the model: made once and shared.
    if (!frame0Transforms) {
        if (plainPositions.GetCount() != vertices.GetSize()) {
            plainPositions = CSkinPositions();
            for (const CVertex* vertex : vertices) plainPositions.Add(vertex->GetPosition());
        }
        SkinPositions = plainPositions;
        return;
    }

    for (const CVertex* vertex : vertices) {
        CVector3 p = vertex->GetPosition();
        const int b = vertex->BoneIndexIn(bones.GetSize());
        // A frame 0 with fewer keys than the vertex's bone index has no key to
        // map it with; the vertex keeps its plain position.
        if (frame0Transforms && b >= 0 && b < keyCount0) {
            const Frame::Key& key = frame0->Keys.GetAt(b);
            CMatrix4 inverse = key.Matrix;
            inverse.Invert();  // a singular matrix stays as it is
            p = TransformPoint(inverse, p) + key.Position;
        }
        SkinPositions.Add(p);
    }
}
