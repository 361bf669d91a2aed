#pragma once
// The readers the fuzzers drive, one entry point each. libFuzzer calls them
// from the fuzzer programs (FuzzerMain.cpp, built by `make fuzz` with clang);
// the seed replay test calls them with every seed under tests/fuzz/seeds.
// Each takes any bytes and must neither crash, hang nor leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// The .zlm open: the bytes as a file opened with File > Open.
int NativeOpen(const uint8_t* data, size_t size);
// The object archive: a string and object lists of the model classes.
int Archive(const uint8_t* data, size_t size);
// The clipboard block of Copy, pasted.
int ClipboardBlock(const uint8_t* data, size_t size);
// The settings profile: INI text read into a profile, then the settings loaded from it.
int Profile(const uint8_t* data, size_t size);
// A picture file decoded for a texture or a background.
int ImageDecode(const uint8_t* data, size_t size);
// Wavefront OBJ import: the bytes read as OBJ text into an open model,
// followed by what the import does afterwards.
int ObjImport(const uint8_t* data, size_t size);
// The MTL library of an OBJ file: the bytes read as MTL text into an open model.
int MtlImport(const uint8_t* data, size_t size);
// A Half-Life SMD reference file imported with File > Import.
int Smd(const uint8_t* data, size_t size);
// A Half-Life SMD sequence read for a model with two bones.
int SmdSequence(const uint8_t* data, size_t size);
// Half-Life studio model import: the bytes as a model file (textures are
// written into a scratch folder of its own) through the import command.
int MdlImport(const uint8_t* data, size_t size);
// A MilkShape3D MS3D file imported with File > Import.
int Ms3d(const uint8_t* data, size_t size);
// The Assimp import: the first byte chooses 3D Studio, Blender, Filmbox or
// Collada (the rest is the file, read by the library in its bounded child)
// or the scene bytes such a child sends (decoded and converted).
int AssimpImport(const uint8_t* data, size_t size);
// The animation editor's "*.anim" file read for a model with bones.
int AnimFile(const uint8_t* data, size_t size);
// Plug-in discovery over a program folder holding the model library and the
// bytes as a plug-in file.
int PluginDiscovery(const uint8_t* data, size_t size);

struct STarget {
    const char* name;  // also the seed folder's name
    int (*run)(const uint8_t* data, size_t size);
};
const std::vector<STarget>& Targets();

// Writes the seeds of every target into folder/<target name>/, made by the
// program's own save paths (a saved model, a copied selection, a written
// profile, pictures, SMD files).
void WriteSeeds(const std::string& folder);

}  // namespace fuzz
