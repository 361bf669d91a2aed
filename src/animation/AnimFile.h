#pragma once
// The program's own animation file ("*.anim"): one animation's per-bone
// rotation keys and the offset of every frame, little-endian, no padding:
// version 1031, the tag "anim3" with its length, one section "frames", then
// per frame its key count, per key the bone's index and rotation, and the
// frame's offset. Names, key positions and times are not stored: the reader
// names the animation after the file and takes positions from the bones.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "animation/Animation.h"

class CVertex;

// A malformed animation file.
class CAnimFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's bytes for the animation; a key whose bone is not in bones gets
// the index -1.
std::vector<uint8_t> EncodeAnimFile(const CAnimation& animation, const CObjArray<CBone>& bones);

// Reads an animation named name from the bytes. Each key lands at its
// bone's index; bones without a key in a frame get identity keys; keys of
// index -1 (a bone that was gone when the file was written) are skipped. A
// wrong version or tag, a bone index outside the bones, a second key for
// one bone or a file that ends early raise CAnimFileError.
// Every frame shares one block of the model's rest keys and holds beside it
// only the keys of the file that differ from them (a frame giving keys for
// more than half the bones holds a full list instead), so the animation
// holds one rest key per bone plus at most two keys per key of the file and
// one frame per frame of the file: at most 12 bytes per byte of the file,
// whatever the model's skeleton. A file that would make it hold more than
// maxHeldBytes raises CAnimFileError, for its frames before any is made.
// The skin positions are the vertices' positions.
inline constexpr uint64_t kAnimFileMaxHeldBytes = uint64_t(1) << 30;
std::unique_ptr<CAnimation> DecodeAnimFile(const std::vector<uint8_t>& bytes, const std::string& name,
                                           const CObjArray<CBone>& bones, const CObjArray<CVertex>& vertices,
                                           uint64_t maxHeldBytes = kAnimFileMaxHeldBytes);

// The path with ".anim" appended unless it ends in ".anim" in any case.
std::string AnimFilePath(const std::string& path);

// The file's title: its name without folder and extension.
std::string AnimFileTitle(const std::string& path);

class CAnimationEditor;
// Writes the editor's current animation to path (".anim" appended when
// missing); false when there is none or the file cannot be written.
bool WriteAnimFile(const CAnimationEditor& editor, const std::string& path);
