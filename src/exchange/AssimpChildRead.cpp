#include "exchange/AssimpChildRead.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "exchange/AssimpImport.h"
#include "exchange/ColladaAnimationNames.h"
#include "exchange/ExchangeFrame.h"
#include "platform/Allocator.h"
#include "platform/BoundedChild.h"
#include "platform/HostServices.h"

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
    kSharedScene = 3,   // the encoded scene is in the shared file, sealed; size is its length
};

constexpr int kChildWriteFailed = 6;

// How much the reading thread's heap grows up front, in large pages.
constexpr size_t kReadHeapGrowth = size_t{24} << 20;

bool SendAnswer(int out, EAnswer kind, const void* payload, size_t size) {
    const SAnswerHeader header = {kHeaderMagic, kind, size};
    return WriteAllBytes(out, &header, sizeof header) && WriteAllBytes(out, payload, size) &&
           WriteAllBytes(out, &kTrailerMagic, sizeof kTrailerMagic);
}

bool SendText(int out, EAnswer kind, const std::string& text) { return SendAnswer(out, kind, text.data(), text.size()); }

// The seals that make the shared file's bytes final: no write, no change of
// length, no change of the seals.
constexpr int kFinalSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// Encodes the scene straight into the shared file and seals it; false when
// any step fails (the scene then goes down the pipe).
bool WriteSharedScene(int shared, const SAssimpScene& flat, size_t size) {
    if (size == 0 || ::ftruncate(shared, static_cast<off_t>(size)) != 0) return false;
    void* bytes = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, shared, 0);
    if (bytes == MAP_FAILED) return false;
    EncodeAssimpSceneInto(flat, static_cast<uint8_t*>(bytes));
    // Sealing against writes needs every writable mapping gone.
    return ::munmap(bytes, size) == 0 && ::fcntl(shared, F_ADD_SEALS, kFinalSeals) == 0;
}

// The scene through the shared file when there is one, otherwise (or when
// it fails) down the pipe.
bool SendScene(int out, int shared, const SAssimpScene& flat) {
    const size_t size = EncodedAssimpSceneSize(flat);
    if (shared >= 0 && WriteSharedScene(shared, flat, size)) {
        const SAnswerHeader header = {kHeaderMagic, kSharedScene, size};
        return WriteAllBytes(out, &header, sizeof header) && WriteAllBytes(out, &kTrailerMagic, sizeof kTrailerMagic);
    }
    std::vector<uint8_t> bytes(size);
    EncodeAssimpSceneInto(flat, bytes.data());
    return SendAnswer(out, kScene, bytes.data(), bytes.size());
}

// The library reads the file as the editor always asked it to, and the
// flattened scene goes back. The importer is never released: the child
// ends as soon as it has sent its answer.
int ReadAndSend(const std::string& path, int out, int shared) {
    auto* importer = new Assimp::Importer();
    const aiScene* scene = importer->ReadFile(path, kAssimpImportFlags);
    bool sent = false;
    if (scene == nullptr) {
        sent = SendText(out, kLibraryError, importer->GetErrorString());
    } else {
        try {
            SAssimpScene flat = FlattenAssimpScene(*scene);
            RestoreColladaAnimationNames(*scene, path, flat);
            sent = SendScene(out, shared, flat);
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
// first write to an inherited page also costs the child a copy). The
// thread's heap is fresh memory, faulted in at first touch: in large pages
// that is a few faults instead of thousands.
int ReadInChild(const std::string& path, int out, int shared) {
    KeepFreedMemoryForReuse();
    int result = kChildWriteFailed;
    try {
        std::thread reader([&] {
            GrowThreadHeapInLargePages(kReadHeapGrowth);
            result = ReadAndSend(path, out, shared);
        });
        reader.join();
    } catch (const std::system_error&) {
        result = ReadAndSend(path, out, shared);
    }
    return result;
}

// A file descriptor closed with its owner.
struct SOwnedFd {
    explicit SOwnedFd(int fd) : fd(fd) {}
    SOwnedFd(const SOwnedFd&) = delete;
    SOwnedFd& operator=(const SOwnedFd&) = delete;
    ~SOwnedFd() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

// The shared file mapped for reading, unmapped with its owner.
struct SSharedBytes {
    SSharedBytes() = default;
    SSharedBytes(const SSharedBytes&) = delete;
    SSharedBytes& operator=(const SSharedBytes&) = delete;
    ~SSharedBytes() {
        if (data != nullptr) ::munmap(data, size);
    }
    void* data = nullptr;
    size_t size = 0;
};

struct SAnswer {
    uint32_t kind = kScene;
    std::vector<uint8_t> payload;
    SSharedBytes shared;  // the scene's bytes for kSharedScene

    const uint8_t* SceneBytes() const {
        return kind == kSharedScene ? static_cast<const uint8_t*>(shared.data) : payload.data();
    }
    size_t SceneSize() const { return kind == kSharedScene ? shared.size : payload.size(); }
};

// Maps the shared file the child announced, after checking that it is
// sealed (the child can no longer change a byte of it) and as long as the
// child said.
bool MapSharedScene(int shared, uint64_t size, SSharedBytes& bytes) {
    struct stat status {};
    if (shared < 0 || size == 0 || (::fcntl(shared, F_GET_SEALS) & kFinalSeals) != kFinalSeals ||
        ::fstat(shared, &status) != 0 || static_cast<uint64_t>(status.st_size) != size)
        return false;
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, shared, 0);
    if (data == MAP_FAILED) return false;
    bytes.data = data;
    bytes.size = size;
    return true;
}

// Reads the child's whole answer; false when it is not a whole answer in
// time or larger than the editor would let the library use.
bool ReceiveAnswer(int in, int shared, BoundedClock::time_point deadline, uint64_t largest, SAnswer& answer) {
    SAnswerHeader header{};
    // The library reads before it answers, up to the time limit: the
    // editor's windows stay painted meanwhile.
    if (!WaitUntilReadable(in, deadline, [] { Host().KeepWindowsPainted(); }) ||
        !ReadAllBytes(in, &header, sizeof header, deadline) || header.magic != kHeaderMagic ||
        header.kind > kSharedScene || header.size > largest)
        return false;
    const uint64_t payloadSize = header.kind == kSharedScene ? 0 : header.size;
    try {
        answer.payload.resize(payloadSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint32_t trailer = 0;
    if (!ReadAllBytes(in, answer.payload.data(), answer.payload.size(), deadline) ||
        !ReadAllBytes(in, &trailer, sizeof trailer, deadline) || trailer != kTrailerMagic)
        return false;
    if (header.kind == kSharedScene && !MapSharedScene(shared, header.size, answer.shared)) return false;
    answer.kind = header.kind;
    return true;
}

// The message for a child that sent no answer.
[[noreturn]] void ThrowForOutcome(const SChildOutcome& outcome, const SAssimpReadLimits& limits) {
    // The editor's own process or file limit, not the file, stopped the read.
    if (outcome.startError != 0)
        throw CExchangeMessage("The file could not be read: the editor could not start a process to read it (" +
                               std::string(std::strerror(outcome.startError)) + ").");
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
    // The scene comes back through a file in memory that the child writes
    // and seals (no copy through the pipe); without one, through the pipe.
    const SOwnedFd shared(::memfd_create("zelk-assimp-scene", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    // The scene is decoded and used while the child ends (it has a whole
    // address space to give back). Its meshes' lists are read where they
    // lie in the answer, which is kept until the end.
    auto decodeAndUse = [&] {
        if (answer.kind != kScene && answer.kind != kSharedScene) return;
        const SAssimpScene scene = DecodeAssimpScene(answer.SceneBytes(), answer.SceneSize());
        use(scene);
    };
    const SChildOutcome outcome = RunBoundedChild(
        {limits.seconds, limits.addressSpaceBytes},
        [&path, hasShared = shared.fd >= 0](int out) {
            return ReadInChild(path, out, hasShared ? kChildSharedFd : -1);
        },
        [&](int in, BoundedClock::time_point deadline) {
            return ReceiveAnswer(in, shared.fd, deadline, limits.addressSpaceBytes, answer);
        },
        decodeAndUse, shared.fd);
    if (!outcome.received) ThrowForOutcome(outcome, limits);
    if (answer.kind != kScene && answer.kind != kSharedScene) {
        const std::string text(answer.payload.begin(), answer.payload.end());
        if (answer.kind == kLibraryError) throw CExchangeMessage(text);
        throw CExchangeError(text);
    }
}
