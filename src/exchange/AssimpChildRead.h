#pragma once
// The Assimp library's read of a model file, run where it cannot take the
// editor down: some small hostile files make the library crash, abort, run
// for minutes or allocate gigabytes. The read runs in a child process with
// a time limit and a memory limit (BoundedChild.h); the child flattens the
// scene (AssimpScene.h) and sends it back as bytes, which the editor checks
// as it decodes them.

#include <cstdint>
#include <functional>
#include <string>

#include "exchange/AssimpScene.h"

struct SAssimpReadLimits {
    double seconds = 60.0;                    // wall-clock time of one read
    uint64_t addressSpaceBytes = 4ull << 30;  // memory the library may map on top of what the editor has
};

// The limits of every later read (tests shorten them).
void SetAssimpReadLimits(const SAssimpReadLimits& limits);
SAssimpReadLimits GetAssimpReadLimits();

// Reads the file with the library's post-processing flags kAssimpImportFlags
// in a bounded child and hands what the import uses of the scene to use
// (which runs while the child ends). A Collada scene's animations carry the
// names the file gives them (ColladaAnimationNames.h).
// Throws CExchangeMessage with the library's error text when it returns no
// scene, with a text naming the limit when the read runs out of time or
// memory, and with one naming the editor when no process could be started
// for the read (its process or file limit reached); throws CExchangeError when the library crashes or the scene (or
// the bytes sent for it) cannot be converted; and passes on what use throws.
void ReadAssimpSceneInChild(const std::string& path, const std::function<void(const SAssimpScene& scene)>& use);
