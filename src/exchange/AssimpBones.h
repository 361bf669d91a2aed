#pragma once
// The bones, vertex bindings and animations of an Assimp import: mesh-less
// nodes become bones, mesh bone weights bind vertices (one bone each), and
// the scene's animations become CAnimation objects. Used by
// ImportAssimpScene (AssimpImport.h) during one import.
//
// Bones and vertex bindings are numbered after the bones the model had
// before the import, so an import into a rigged model keeps the old skeleton
// and links the new one to itself.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <assimp/matrix4x4.h>

#include "animation/AnimationKeys.h"
#include "model/Quaternion.h"
#include "model/Vector3.h"

struct SAssimpAnimation;
struct SAssimpScene;
class CAnimation;
class CBone;
class CZelkDoc;

// One converted copy of a scene mesh: the document's vertex count before its
// vertices were added and, for each mesh vertex, the index among the
// vertices this copy added.
struct SConvertedMesh {
    unsigned meshIndex = 0;
    int base = 0;
    std::vector<int> map;
};

// One node that became a bone, in the order the nodes were met.
struct SImportBoneRecord {
    aiMatrix4x4 offsetMatrix;  // the last mesh bone of this name, identity when none
    aiMatrix4x4 bindMatrix;    // the bone's rest transform
    std::string nodeName;
    std::string parentName;
    CBone* bone = nullptr;     // owned by the working state once added
};

class CAssimpBoneImport {
public:
    // Collects the mesh bones' offset matrices by name.
    CAssimpBoneImport(CZelkDoc& doc, const SAssimpScene& scene);
    CAssimpBoneImport(const CAssimpBoneImport&) = delete;
    CAssimpBoneImport& operator=(const CAssimpBoneImport&) = delete;

    // Makes a bone of the node unless it has meshes, is the root, or is a
    // child of the root while bones exist already. A bone's rest transform is
    // the inverse of its offset matrix (in an incomplete scene, or when that
    // matrix is singular, the node's own translation); a bone under a bone
    // takes its parent's rest transform moved by the node's translation.
    void OfferNode(int nodeIndex);

    // Every vertex weighted to a bone's name gets that bone (the last one
    // assigned wins), in every converted copy of the mesh. Throws
    // CExchangeError for a weight whose vertex is outside its mesh.
    void BindVertices(const std::vector<SConvertedMesh>& converted);

    // Adds one animation per scene animation: per frame one key per bone of
    // the model (rest keys for bones without a channel) and the root's
    // offset. Channels of nodes that are no bone are skipped; the frame count
    // is the largest key count of the other channels (1 when none), and key
    // lists shorter than it hold their last key. The frames share one block
    // of keys (the rest keys, or per animation a copy turned to the
    // channels' last rotations) and hold beside it only the keys of their
    // own time that differ. The animations share one list of the model's
    // vertex positions as their skin positions. Throws CExchangeError when the model has no bone
    // at all, or a channel's keys are missing, and when the animations ask
    // for more than the scene holds: more frames in all than the scene has
    // values, more keys from their channels than a fixed allowance per
    // value, or more keys held (beside the rest keys) than 65,536 plus one
    // per value. So what the import holds stays within the scene's values
    // plus one rest key per bone, whatever the frame count claims.
    void ImportAnimations();

    const std::vector<SImportBoneRecord>& Records() const { return m_records; }

private:
    // The document index of the bone of the last record named name, -1 when none.
    int BoneOfName(const std::string& name) const;
    // Takes the animation's frames (its longest channel of a bone) and its
    // channels' keys from what the scene may still make; throws
    // CExchangeError when either is more.
    void SpendOnAnimation(const SAssimpAnimation& animation);
    // Appends frameCount frames of one key per bone of the model: the rest
    // key, turned by rotationsOfBone[bone] (entry i, or its last) where that
    // holds any, and the frame's offset from rootOffsets likewise.
    void AddFrames(CAnimation& animation, int frameCount, const std::vector<std::vector<CQuaternion>>& rotationsOfBone,
                   const std::vector<CVector3>& rootOffsets);
    // Takes keys the animations hold from what the scene may still make;
    // throws CExchangeError when they are more.
    void SpendHeldKeys(uint64_t keys);
    // The model's rest keys, one per bone, made once per import.
    std::shared_ptr<const CAnimationKeys::Block> RestKeys();

    CZelkDoc& m_doc;
    const SAssimpScene& m_scene;
    int m_earlierBones = 0;  // bones of the model before the import
    uint64_t m_framesLeft = 0;  // frames the scene's animations may still make
    uint64_t m_keysLeft = 0;    // keys their channels may still hand over
    uint64_t m_heldKeysLeft = 0;  // keys the animations may still hold beside the shared rest keys
    std::shared_ptr<const CAnimationKeys::Block> m_restKeys;
    std::vector<SImportBoneRecord> m_records;
    std::unordered_map<std::string, int> m_recordOfName;  // last record of each name
    std::unordered_map<std::string, aiMatrix4x4> m_offsetOfName;  // last mesh bone of each name
};
