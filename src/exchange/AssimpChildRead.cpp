#include "exchange/AssimpChildRead.h"

#include <signal.h>

#include <cmath>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "exchange/AssimpImport.h"
#include "exchange/ColladaAnimationNames.h"
#include "exchange/ExchangeFrame.h"
#include "platform/BoundedChild.h"

namespace {

SAssimpReadLimits g_limits;

// What the child sends ahead of its payload, and after it.
struct SAnswerHeader {
    uint32_t magic;
    uint32_t kind;  // EAnswer
    uint64_t size;  // bytes of the payload
};
constexpr uint32_t kHeaderMagic = 0x5A415353;
constexpr uint32_t kTrailerMagic = 0x454E4421;

enum EAnswer : uint32_t {
    kScene = 0,         // the payload is the encoded scene
    kLibraryError = 1,  // the payload is the library's error text
    kBadScene = 2,      // the payload is why the scene cannot be converted
};

constexpr int kChildWriteFailed = 6;

bool SendAnswer(int out, EAnswer kind, const void* payload, size_t size) {
    const SAnswerHeader header = {kHeaderMagic, kind, size};
    return WriteAllBytes(out, &header, sizeof header) && WriteAllBytes(out, payload, size) &&
           WriteAllBytes(out, &kTrailerMagic, sizeof kTrailerMagic);
}

bool SendText(int out, EAnswer kind, const std::string& text) { return SendAnswer(out, kind, text.data(), text.size()); }

// The library reads the file as the editor always asked it to, and the
// flattened scene goes down the pipe. The importer is never released: the
// child ends as soon as it has sent its answer.
int ReadAndSend(const std::string& path, int out) {
    auto* importer = new Assimp::Importer();
    const aiScene* scene = importer->ReadFile(path, kAssimpImportFlags);
    bool sent = false;
    if (scene == nullptr) {
        sent = SendText(out, kLibraryError, importer->GetErrorString());
    } else {
        try {
            SAssimpScene flat = FlattenAssimpScene(*scene);
            RestoreColladaAnimationNames(*scene, path, flat);
            const std::vector<uint8_t> bytes = EncodeAssimpScene(flat);
            sent = SendAnswer(out, kScene, bytes.data(), bytes.size());
        } catch (const CExchangeError& error) {
            sent = SendText(out, kBadScene, error.what());
        }
    }
    return sent ? 0 : kChildWriteFailed;
}

// The child. The read runs on a thread of its own, which allocates from an
// arena of its own: the editor's heap, inherited by the child, is crowded
// with the model's small objects and what was freed among them, and the
// library's many allocations took up to three times as long there (each
// first write to an inherited page also costs the child a copy).
int ReadInChild(const std::string& path, int out) {
    int result = kChildWriteFailed;
    try {
        std::thread reader([&] { result = ReadAndSend(path, out); });
        reader.join();
    } catch (const std::system_error&) {
        result = ReadAndSend(path, out);
    }
    return result;
}

struct SAnswer {
    uint32_t kind = kScene;
    std::vector<uint8_t> payload;
};

// Reads the child's whole answer; false when it is not a whole answer in
// time or larger than the editor would let the library use.
bool ReceiveAnswer(int in, BoundedClock::time_point deadline, uint64_t largest, SAnswer& answer) {
    SAnswerHeader header{};
    if (!ReadAllBytes(in, &header, sizeof header, deadline) || header.magic != kHeaderMagic || header.kind > kBadScene ||
        header.size > largest)
        return false;
    try {
        answer.payload.resize(header.size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint32_t trailer = 0;
    if (!ReadAllBytes(in, answer.payload.data(), answer.payload.size(), deadline) ||
        !ReadAllBytes(in, &trailer, sizeof trailer, deadline) || trailer != kTrailerMagic)
        return false;
    answer.kind = header.kind;
    return true;
}

// The message for a child that sent no answer.
[[noreturn]] void ThrowForOutcome(const SChildOutcome& outcome, const SAssimpReadLimits& limits) {
    if (outcome.timedOut || outcome.signal == SIGXCPU)
        throw CExchangeMessage("The file could not be read: the library took longer than " +
                               std::to_string(static_cast<long long>(std::ceil(limits.seconds))) + " seconds.");
    if (outcome.exitCode == kChildOutOfMemory)
        throw CExchangeMessage("The file could not be read: the library needed more than " +
                               std::to_string(limits.addressSpaceBytes >> 20) + " MB of memory.");
    throw CExchangeError("the library ended without a scene");
}

}  // namespace

void SetAssimpReadLimits(const SAssimpReadLimits& limits) { g_limits = limits; }

SAssimpReadLimits GetAssimpReadLimits() { return g_limits; }

void ReadAssimpSceneInChild(const std::string& path, const std::function<void(const SAssimpScene& scene)>& use) {
    const SAssimpReadLimits limits = g_limits;
    SAnswer answer;
    // The scene is decoded and used while the child ends (it has a whole
    // address space to give back).
    auto decodeAndUse = [&] {
        if (answer.kind != kScene) return;
        const SAssimpScene scene = DecodeAssimpScene(answer.payload.data(), answer.payload.size());
        std::vector<uint8_t>().swap(answer.payload);
        use(scene);
    };
    const SChildOutcome outcome = RunBoundedChild(
        {limits.seconds, limits.addressSpaceBytes}, [&path](int out) { return ReadInChild(path, out); },
        [&](int in, BoundedClock::time_point deadline) {
            return ReceiveAnswer(in, deadline, limits.addressSpaceBytes, answer);
        },
        decodeAndUse);
    if (!outcome.received) ThrowForOutcome(outcome, limits);
    if (answer.kind != kScene) {
        const std::string text(answer.payload.begin(), answer.payload.end());
        if (answer.kind == kLibraryError) throw CExchangeMessage(text);
        throw CExchangeError(text);
    }
}
