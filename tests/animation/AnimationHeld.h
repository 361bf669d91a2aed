#pragma once
// What an animation holds in memory: its list of frames, the keys its frames
// hold themselves, and each block of keys that frames share, counted once.

#include <cstdint>
#include <set>

#include "animation/Animation.h"

namespace animtest {

struct SAnimationHeld {
    int64_t frameSlots = 0;      // frames the frame list has room for
    int64_t ownKeySlots = 0;     // key slots the frames hold themselves
    int64_t sharedKeySlots = 0;  // key slots of the shared blocks
    int64_t sharedBlocks = 0;

    int64_t KeySlots() const { return ownKeySlots + sharedKeySlots; }
    int64_t Bytes() const {
        return frameSlots * int64_t(sizeof(CAnimation::Frame)) + KeySlots() * int64_t(sizeof(CAnimation::Frame::Key));
    }
};

inline SAnimationHeld Held(const CAnimation& animation) {
    SAnimationHeld held;
    held.frameSlots = animation.Frames.GetCapacity();
    std::set<const CAnimationKeys::Block*> blocks;
    for (int f = 0; f < animation.Frames.GetCount(); ++f) {
        const CAnimationKeys& keys = animation.Frames.GetAt(f).Keys;
        held.ownKeySlots += keys.GetCapacity();
        if (keys.IsShared() && blocks.insert(keys.SharedBlock().get()).second)
            held.sharedKeySlots += keys.SharedBlock()->GetCapacity();
    }
    held.sharedBlocks = static_cast<int64_t>(blocks.size());
    return held;
}

}  // namespace animtest
