#pragma once
// The object archive of the native ".zlm" file: little-endian primitives,
// length-prefixed strings in Windows-1252 (UTF-8 inside the program), counts
// with a 32-bit escape, and object references with class declarations,
// class and object numbers and the big-tag form.
//
// Loading treats the bytes as untrusted: every malformed input raises
// CArchiveException, nothing is allocated from a count before the bytes it
// promises are there, and objects created while loading are freed when the
// load fails.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/FlatPointerMap.h"
#include "platform/ObArray.h"
#include "platform/Object.h"

class CArchiveException : public std::runtime_error {
public:
    explicit CArchiveException(const std::string& what) : std::runtime_error(what) {}
};

class CArchive {
public:
    // An archive that appends what is stored to out.
    explicit CArchive(std::vector<uint8_t>& out);
    // An archive that loads from size bytes at data (not copied; keep them alive).
    CArchive(const uint8_t* data, size_t size);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_out != nullptr; }
    bool IsLoading() const { return m_out == nullptr; }
    size_t BytesLeft() const { return m_size - m_pos; }
    size_t Position() const { return m_pos; }

    // Primitives.
    CArchive& operator<<(int32_t v) { return Store(v); }
    CArchive& operator<<(uint32_t v) { return Store(v); }
    CArchive& operator<<(uint16_t v) { return Store(v); }
    CArchive& operator<<(uint8_t v) { return Store(v); }
    CArchive& operator<<(float v) { return Store(v); }
    CArchive& operator<<(const std::string& s);
    CArchive& operator>>(int32_t& v) { return Load(v); }
    CArchive& operator>>(uint32_t& v) { return Load(v); }
    CArchive& operator>>(uint16_t& v) { return Load(v); }
    CArchive& operator>>(uint8_t& v) { return Load(v); }
    CArchive& operator>>(float& v) { return Load(v); }
    CArchive& operator>>(std::string& s);
    // A boolean as one byte; any non-zero byte reads as true.
    void WriteBool(bool v) { *this << static_cast<uint8_t>(v ? 1 : 0); }
    bool ReadBool();

    void WriteBytes(const void* data, size_t size);
    void ReadBytes(void* data, size_t size);

    // Element counts of object arrays: u16, or 0xFFFF and a u32.
    void WriteCount(uint32_t count);
    uint32_t ReadCount();

    // Writes a reference to obj (null allowed): its class declaration or
    // number, then its record, or a back-reference when written before.
    void WriteObject(const CObject* obj);

    // Reads one object reference. When expected is given, the object must be
    // of that class. When requireNew is set, null and back-references are
    // format errors (owning lists never contain either). The caller owns a
    // new object; a back-reference returns an object owned elsewhere.
    CObject* ReadObject(const CRuntimeClass* expected, bool requireNew);

    // The schema of the object whose record is being read.
    uint16_t GetObjectSchema() const { return m_loadSchema; }

    // Storing in blocks: once the output holds at least blockSize bytes,
    // drain is called to take them (it must leave the output empty), so
    // what is stored can go on to a file while the rest is produced. The
    // bytes stored after the last drain stay in the output. Drain may throw
    // to end the storing.
    void DrainOutputEvery(size_t blockSize, std::function<void(std::vector<uint8_t>&)> drain) {
        m_drainSize = blockSize;
        m_drain = std::move(drain);
    }

    // Room for count more objects to be written without regrowing the
    // table of written objects (a hint; storing only).
    void ReserveObjects(size_t count) { m_storeMap.Reserve(m_storeMap.Size() + count); }

    // Owning lists: a count, then that many new objects of class T.
    template <class T>
    void WriteObjectList(const CObjArray<T>& list) {
        const int count = list.GetSize();
        ReserveObjects(static_cast<size_t>(count));
        WriteCount(static_cast<uint32_t>(count));
        BeginStaging();
        try {
            for (int i = 0; i < count; ++i) {
                // Each element costs a lookup in the table of written objects
                // and a read of the object, both usually cache misses on a
                // large model: ask for them a few elements ahead.
                if (i + kPrefetchAhead < count) Prefetch(list.GetAt(i + kPrefetchAhead));
                WriteNewObject(list.GetAt(i));
            }
        } catch (...) {
            EndStaging();
            throw;
        }
        EndStaging();
    }

    template <class T>
    void ReadObjectList(COwnedObjArray<T>& list) {
        uint32_t count = ReadCount();
        for (uint32_t i = 0; i < count; ++i) {
            // Each element takes at least two bytes: a short count cannot
            // promise more elements than the data holds.
            if (BytesLeft() < 2) throw CArchiveException("object list ends early");
            list.Add(static_cast<T*>(ReadObject(&T::classInfo, true)));
        }
    }

    // Converts between the program's UTF-8 and the file's Windows-1252.
    // EncodeCp1252 fails (returns false) when a character has no 8-bit form.
    static bool EncodeCp1252(const std::string& utf8, std::string& out);
    static std::string DecodeCp1252(const std::string& bytes);

private:
    static constexpr int kPrefetchAhead = 8;

    // A primitive in little-endian order (the byte order of the targets).
    // Inline, as saving a model stores millions of them.
    template <class T>
    CArchive& Store(T value) {
        if (m_stageDepth > 0 && m_staged + sizeof(T) <= kStageSize) {
            std::memcpy(m_stage + m_staged, &value, sizeof(T));
            m_staged += sizeof(T);
        } else {
            WriteBytes(&value, sizeof(T));
        }
        return *this;
    }
    // While object lists are written, what is stored gathers in the stage
    // and reaches the output in blocks: one vector insert per few thousand
    // bytes instead of one per value. Outside the lists the output always
    // holds everything stored so far.
    // The loading counterpart of Store.
    template <class T>
    CArchive& Load(T& value) {
        if (m_out != nullptr || sizeof(T) > m_size - m_pos) Need(sizeof(T));  // throws
        std::memcpy(&value, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return *this;
    }
    void BeginStaging() { ++m_stageDepth; }
    void EndStaging() {
        if (--m_stageDepth == 0) FlushStage();
    }
    void FlushStage();
    // Hands the output to the drain once it holds a block.
    void OutputGrew() {
        if (m_drain && m_out->size() >= m_drainSize) m_drain(*m_out);
    }
    void Prefetch(const CObject* obj) const {
        if (obj == nullptr) return;
        PrefetchAddress(obj);
        m_storeMap.Prefetch(obj);
    }
    void Need(size_t size) const;
    [[noreturn]] static void RefuseStoring();
    // The number of a class written before, or 0.
    uint32_t StoredClassNumber(const CRuntimeClass* cls) const;
    // A new object's class reference: its number when known (classNumber),
    // else the declaration, which takes the next number.
    void WriteClassReference(const CRuntimeClass* cls, uint32_t classNumber);
    // Writes an element of an object list. A list element must be a new
    // object: a null or an object written before would give a file that no
    // reader of object lists accepts, so storing either is refused.
    void WriteNewObject(const CObject* obj);
    void WriteLength(uint32_t length);
    uint32_t ReadLength(bool* wide);
    void WriteTag(uint32_t number, bool newObjectOfClass);
    const CRuntimeClass* ReadClassDeclaration(uint16_t& schema);

    struct LoadEntry {
        bool isClass;
        const CRuntimeClass* cls;
        uint16_t schema;
        CObject* object;
    };

    std::vector<uint8_t>* m_out = nullptr;
    static constexpr size_t kStageSize = 4096;
    uint8_t m_stage[kStageSize];
    size_t m_staged = 0;
    int m_stageDepth = 0;
    size_t m_drainSize = 0;
    std::function<void(std::vector<uint8_t>&)> m_drain;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;

    uint32_t m_nextNumber = 1;  // shared by classes and objects, from 1
    CFlatPointerMap<uint32_t> m_storeMap;  // objects written, by address
    std::vector<std::pair<const CRuntimeClass*, uint32_t>> m_storeClasses;  // classes declared
    std::vector<LoadEntry> m_loadMap;  // index = number; entry 0 unused
    uint16_t m_loadSchema = 0;
};
