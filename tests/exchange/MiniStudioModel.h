/*
 * Builds an in-memory studio model file from plain structs: a caller fills an SStudio, or takes
 * the ready one from Quad, and Write turns it into bytes through a CWriter. Write lays the
 * sections down in a fixed order: a 244-byte header, bones, one sequence group, the sequence
 * records and their streams, texture records with pixels and palettes, the skin table, and body
 * parts with their submodel, vertices, normals and meshes. Each table's records are first reserved
 * as zero bytes so their offsets are known. They are then patched with SetInt or SetShort while
 * the data they point at is appended behind them. The header's counts and offsets are patched the
 * same way as each section is placed, and the total length is patched last.
 */
#pragma once
// A small writer of Half-Life studio model files for tests and fuzzing
// seeds: bones, sequences with their value streams, textures with a skin
// table, and one submodel per body part with triangle commands. Everything
// lands in one main file ("IDST", version 10) with the textures inside.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/Vector3.h"

namespace mini_studio {

// Written as a 112-byte record: a 32-byte name, the parent, a zero int, six ints of -1, then
// position, rotation and both scales.
struct SBone {
    int parent = -1;
    CVector3 position;
    CVector3 rotation;
    CVector3 positionScale{1.0f, 1.0f, 1.0f};
    CVector3 rotationScale{1.0f, 1.0f, 1.0f};
};

inline SBone Child(int parent) {
    SBone bone;
    bone.parent = parent;
    return bone;
}

// A span header as one 16-bit slot: V stored values, N frames.
inline int16_t Span(int valid, int total) { return static_cast<int16_t>(valid | (total << 8)); }

// Write keeps at most 31 bytes of label and stores frames, motionFlags and motionBone at record
// offsets 56, 68 and 72; streams past the bone count are ignored.
struct SSequence {
    std::string label;
    int frames = 1;
    int motionFlags = 0;
    int motionBone = 0;
    // Per bone, the six channel streams (position x, y, z, rotation x, y,
    // z) as 16-bit slots; an empty stream means none.
    std::vector<std::array<std::vector<int16_t>, 6>> streams;
};

// Write cuts the name to 64 bytes, and pads or cuts pixels to width × height and palette to 768
// bytes, filling with zeros.
struct STexture {
    std::string name;
    int width = 1;
    int height = 1;
    std::vector<uint8_t> pixels;   // width x height, rows top-down
    std::vector<uint8_t> palette;  // 768 bytes
};

struct SMesh {
    int skinReference = 0;
    std::vector<int16_t> commands;  // counts and entries; the writer ends them with 0
};

// vertexBones is padded with zeros or cut to the vertex count; vertices, normals, bone bytes and
// meshes follow the 112-byte record in that order.
struct SModel {
    std::string name;
    std::vector<CVector3> vertices;
    std::vector<uint8_t> vertexBones;
    std::vector<CVector3> normals;
    std::vector<SMesh> meshes;
};

struct SStudio {
    std::vector<SBone> bones;
    std::vector<SSequence> sequences;
    std::vector<STexture> textures;
    std::vector<int16_t> skins;   // skin reference -> texture index
    std::vector<SModel> bodyParts;  // the first submodel of each body part
};

// A strip (count > 0) or fan (count < 0) command from (vertex, normal, s, t) entries.
inline void AddCommand(SMesh& mesh, bool fan, const std::vector<std::array<int16_t, 4>>& entries) {
    // For four entries the command is 4, or -4 for a fan, followed by 16 shorts.
    const int n = static_cast<int>(entries.size());
    mesh.commands.push_back(static_cast<int16_t>(fan ? -n : n));
    for (const auto& e : entries) mesh.commands.insert(mesh.commands.end(), e.begin(), e.end());
}

// Appends in the host's byte order; SetInt and SetShort overwrite bytes that must already exist,
// which is why tables are reserved with Zeros before being patched.
class CWriter {
public:
    std::vector<uint8_t> bytes;
    int64_t Here() const { return static_cast<int64_t>(bytes.size()); }
    void Align() {
        while (bytes.size() % 4 != 0) bytes.push_back(0);
    }
    void Put(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void Int(int32_t v) { Put(&v, 4); }
    void Short(int16_t v) { Put(&v, 2); }
    void Float(float v) { Put(&v, 4); }
    void Vec(const CVector3& v) { Float(v.x), Float(v.y), Float(v.z); }
    // Writes exactly size bytes, cutting the text or zero-padding it; a text of size bytes or more
    // gets no terminating zero.
    void Text(const std::string& text, size_t size) {
        std::vector<char> field(size, 0);
        std::memcpy(field.data(), text.data(), std::min(size, text.size()));
        Put(field.data(), size);
    }
    void Zeros(size_t size) { bytes.insert(bytes.end(), size, 0); }
    void SetInt(int64_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    void SetShort(int64_t at, uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
};

inline std::vector<uint8_t> Write(const SStudio& studio) {
    CWriter w;
    w.Put("IDST", 4);
    w.Int(10);
    w.Text("mini.mdl", 64);
    // ID, version and name take 72 bytes, so 172 zeros follow and bones start at 244, past every
    // header field patched later.
    w.Zeros(244 - w.Here());

    const int64_t bones = w.Here();
    for (const SBone& bone : studio.bones) {
        w.Text("bone", 32);
        w.Int(bone.parent);
        w.Int(0);
        for (int i = 0; i < 6; ++i) w.Int(-1);
        w.Vec(bone.position), w.Vec(bone.rotation), w.Vec(bone.positionScale), w.Vec(bone.rotationScale);
    }
    w.SetInt(140, static_cast<int32_t>(studio.bones.size()));
    w.SetInt(144, static_cast<int32_t>(bones));

    // A single 104-byte sequence group: a 32-byte label, 68 zeros and a data offset of 0.
    const int64_t groups = w.Here();
    w.Text("default", 32);
    w.Zeros(64 + 4);
    w.Int(0);  // data offset of group 0
    w.SetInt(172, 1);
    w.SetInt(176, static_cast<int32_t>(groups));

    const int64_t sequences = w.Here();
    // Reserving all records first keeps them contiguous while each sequence's stream data is
    // appended after them.
    w.Zeros(176 * studio.sequences.size());
    w.SetInt(164, static_cast<int32_t>(studio.sequences.size()));
    w.SetInt(168, static_cast<int32_t>(sequences));
    for (size_t s = 0; s < studio.sequences.size(); ++s) {
        const SSequence& sequence = studio.sequences[s];
        const int64_t record = sequences + 176 * static_cast<int64_t>(s);
        std::memcpy(w.bytes.data() + record, sequence.label.data(), std::min<size_t>(31, sequence.label.size()));
        w.SetInt(record + 56, sequence.frames);
        w.SetInt(record + 68, sequence.motionFlags);
        w.SetInt(record + 72, sequence.motionBone);
        w.Align();
        const int64_t records = w.Here();
        w.SetInt(record + 124, static_cast<int32_t>(records));
        w.Zeros(12 * studio.bones.size());
        for (size_t b = 0; b < studio.bones.size() && b < sequence.streams.size(); ++b)
            for (int c = 0; c < 6; ++c) {
                const auto& stream = sequence.streams[b][static_cast<size_t>(c)];
                if (stream.empty()) continue;
                const int64_t start = records + 12 * static_cast<int64_t>(b);
                // Offsets count from the start of the bone's 12-byte entry. In Quad there is one
                // bone with only channel 2 filled: its data starts 12 bytes after the entry, so
                // the short at entry + 4 is 12.
                w.SetShort(start + 2 * c, static_cast<uint16_t>(w.Here() - start));
                for (int16_t slot : stream) w.Short(slot);
            }
    }

    w.Align();
    const int64_t textures = w.Here();
    w.Zeros(80 * studio.textures.size());
    w.SetInt(180, static_cast<int32_t>(studio.textures.size()));
    w.SetInt(184, static_cast<int32_t>(textures));
    for (size_t t = 0; t < studio.textures.size(); ++t) {
        const STexture& texture = studio.textures[t];
        const int64_t record = textures + 80 * static_cast<int64_t>(t);
        std::memcpy(w.bytes.data() + record, texture.name.data(), std::min<size_t>(64, texture.name.size()));
        w.SetInt(record + 68, texture.width);
        w.SetInt(record + 72, texture.height);
        // The pixels are appended right now and the palette follows them directly.
        w.SetInt(record + 76, static_cast<int32_t>(w.Here()));
        std::vector<uint8_t> pixels = texture.pixels;
        pixels.resize(static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height), 0);
        w.Put(pixels.data(), pixels.size());
        std::vector<uint8_t> palette = texture.palette;
        palette.resize(768, 0);
        w.Put(palette.data(), palette.size());
    }
    w.Align();
    // With one skin family, the table holds one short per skin reference.
    w.SetInt(192, static_cast<int32_t>(studio.skins.size()));
    w.SetInt(196, 1);
    w.SetInt(200, static_cast<int32_t>(w.Here()));
    for (int16_t skin : studio.skins) w.Short(skin);

    w.Align();
    const int64_t parts = w.Here();
    w.Zeros(76 * studio.bodyParts.size());
    w.SetInt(204, static_cast<int32_t>(studio.bodyParts.size()));
    w.SetInt(208, static_cast<int32_t>(parts));
    for (size_t p = 0; p < studio.bodyParts.size(); ++p) {
        const SModel& model = studio.bodyParts[p];
        const int64_t part = parts + 76 * static_cast<int64_t>(p);
        w.SetInt(part + 64, 1);
        // The one submodel record is written straight after, so its offset is the current end.
        w.SetInt(part + 72, static_cast<int32_t>(w.Here()));
        const int64_t record = w.Here();
        w.Text(model.name, 64);
        w.Zeros(112 - 64);
        w.SetInt(record + 72, static_cast<int32_t>(model.meshes.size()));
        w.SetInt(record + 80, static_cast<int32_t>(model.vertices.size()));
        w.SetInt(record + 92, static_cast<int32_t>(model.normals.size()));
        w.SetInt(record + 88, static_cast<int32_t>(w.Here()));
        for (const CVector3& v : model.vertices) w.Vec(v);
        w.SetInt(record + 100, static_cast<int32_t>(w.Here()));
        for (const CVector3& n : model.normals) w.Vec(n);
        w.SetInt(record + 84, static_cast<int32_t>(w.Here()));
        std::vector<uint8_t> vertexBones = model.vertexBones;
        vertexBones.resize(model.vertices.size(), 0);
        w.Put(vertexBones.data(), vertexBones.size());
        // Bone bytes can leave the end unaligned, so this puts the mesh records on a 4-byte
        // boundary.
        w.Align();
        const int64_t meshes = w.Here();
        w.SetInt(record + 76, static_cast<int32_t>(meshes));
        w.Zeros(20 * model.meshes.size());
        for (size_t m = 0; m < model.meshes.size(); ++m) {
            const int64_t mesh = meshes + 20 * static_cast<int64_t>(m);
            // Commands are appended after the mesh records, and each list is ended by the extra 0.
            w.SetInt(mesh + 4, static_cast<int32_t>(w.Here()));
            w.SetInt(mesh + 8, model.meshes[m].skinReference);
            std::vector<int16_t> commands = model.meshes[m].commands;
            commands.push_back(0);
            for (int16_t c : commands) w.Short(c);
        }
        w.Align();
    }
    // Every section ends aligned, so this total length is a multiple of 4.
    w.SetInt(72, static_cast<int32_t>(w.Here()));
    return w.bytes;
}

// One bone, one 2 x 2 texture, and a quad as one strip: the smallest model
// that uses every part of the file.
inline SStudio Quad() {
    // One root bone, and skin reference 0 naming the one 2 × 2 texture, whose pixels use palette
    // indices 0 and 1 on the diagonals.
    SStudio studio;
    studio.bones.push_back(SBone{});
    STexture texture;
    texture.name = "quad.bmp";
    texture.width = 2, texture.height = 2;
    texture.pixels = {0, 1, 1, 0};
    texture.palette.assign(768, 0);
    texture.palette[3] = 255;
    studio.textures.push_back(texture);
    studio.skins = {0};
    SModel model;
    model.name = "quad";
    model.vertices = {CVector3(0, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1), CVector3(0, 1, 1)};
    model.vertexBones = {0, 0, 0, 0};
    model.normals = {CVector3(1, 0, 0)};
    SMesh mesh;
    AddCommand(mesh, false, {{0, 0, 0, 0}, {1, 0, 2, 0}, {2, 0, 0, 2}, {3, 0, 2, 2}});
    model.meshes.push_back(mesh);
    studio.bodyParts.push_back(model);
    SSequence idle;
    idle.label = "idle";
    idle.frames = 2;
    idle.streams.resize(1);
    // Channel 2 is position z of bone 0: Span(2, 2) = 2 | 2 << 8 = 514 heads two stored values, 3
    // and 5, over two frames.
    idle.streams[0][2] = {Span(2, 2), 3, 5};
    studio.sequences.push_back(idle);
    return studio;
}

}  // namespace mini_studio
