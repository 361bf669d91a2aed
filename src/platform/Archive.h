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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/FlatPointerMap.h"
#include "platform/ObjectAddressSet.h"
#include "platform/ObArray.h"
#include "platform/Object.h"

class CArchiveException : public std::runtime_error {
public:
    explicit CArchiveException(const std::string& what) : std::runtime_error(what) {}
};

class CArchive;

// Appends the code point as UTF-8 (one to four bytes).
void AppendUtf8(std::string& out, uint32_t cp);

// The text with each malformed UTF-8 sequence replaced by U+FFFD: a file
// name (any bytes on Linux) made fit to show.
std::string ValidUtf8(const std::string& text);

// A record of N bytes, built field by field in the archive's own buffer and
// then stored whole: the same bytes as storing each field in turn, for a
// fraction of the work. The fields must fill it exactly; nothing else may be
// stored while it is built. A record dropped unstored (by an exception)
// leaves the archive as it was.
template <size_t N>
class CArchiveRecord {
public:
    explicit CArchiveRecord(CArchive& ar);
    CArchiveRecord(const CArchiveRecord&) = delete;
    CArchiveRecord& operator=(const CArchiveRecord&) = delete;

    template <class T>
    void Put(T value) {
        static_assert(std::is_arithmetic_v<T>, "records hold numbers");
        if (m_size + sizeof(T) > N) throw std::logic_error("record overfilled");
        std::memcpy(m_bytes + m_size, &value, sizeof(T));
        m_size += sizeof(T);
    }
    void PutBool(bool value) { Put(static_cast<uint8_t>(value ? 1 : 0)); }
    // Stores the record.
    void Store();

private:
    CArchive& m_ar;
    uint8_t* m_bytes;
    size_t m_size = 0;
};

// The loading counterpart of CArchiveRecord: N bytes taken from the archive
// at once (or an end-of-data error), then read field by field.
template <size_t N>
class CArchiveRecordReader {
public:
    explicit CArchiveRecordReader(CArchive& ar);
    CArchiveRecordReader(const CArchiveRecordReader&) = delete;
    CArchiveRecordReader& operator=(const CArchiveRecordReader&) = delete;

    template <class T>
    T Get() {
        static_assert(std::is_arithmetic_v<T>, "records hold numbers");
        if (m_pos + sizeof(T) > N) throw std::logic_error("record overread");
        T value;
        std::memcpy(&value, m_bytes + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return value;
    }
    // A boolean as one byte; any non-zero byte reads as true.
    bool GetBool() { return Get<uint8_t>() != 0; }

private:
    const uint8_t* m_bytes;
    size_t m_pos = 0;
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

    void WriteBytes(const void* data, size_t size) {
        if (size <= static_cast<size_t>(m_stageEnd - m_cursor)) {
            std::memcpy(m_cursor, data, size);
            m_cursor += size;
            return;
        }
        WriteBytesToOutput(data, size);
    }
    void ReadBytes(void* data, size_t size);
    // The next size bytes of a loading archive, which moves past them
    // (CArchiveRecordReader).
    const uint8_t* ReadRecord(size_t size) {
        if (m_out != nullptr || size > m_size - m_pos) Need(size);  // throws
        const uint8_t* record = m_data + m_pos;
        m_pos += size;
        return record;
    }

    // Room for a record of size bytes (at most 4096) at the end of what is
    // stored, and storing the record written there (CArchiveRecord).
    uint8_t* RecordSpace(size_t size) {
        if (size <= static_cast<size_t>(m_stageEnd - m_cursor)) return m_cursor;
        return RecordSpaceOutsideStage(size);
    }
    void RecordWritten(size_t size) {
        if (m_stageDepth > 0) {
            m_cursor += size;
        } else {
            StoreRecordOutsideStage(size);
        }
    }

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
    // archive's record of numbered objects (a hint; storing only).
    void ReserveObjects(size_t count) { m_numbered.reserve(m_numbered.size() + count); }

    // What the records being stored or loaded belong to (for the native
    // file, the model); set and read by the record classes, opaque here.
    const void* GetRecordContext() const { return m_recordContext; }
    void SetRecordContext(const void* context) { m_recordContext = context; }

    // Owning lists: a count, then that many new objects of class T.
    template <class T>
    void WriteObjectList(const CObjArray<T>& list) {
        const std::vector<T*>& items = list.Items();
        const size_t count = items.size();
        ReserveObjects(count);
        WriteCount(static_cast<uint32_t>(count));
        BeginStaging();
        try {
            for (size_t i = 0; i < count; ++i) {
                // The objects of a large model are mostly cache misses: ask
                // for the whole of each a few elements ahead.
                if (i + kPrefetchAhead < count && items[i + kPrefetchAhead] != nullptr)
                    PrefetchObject(items[i + kPrefetchAhead], sizeof(T));
                WriteNewObject(items[i]);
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
        // Room for the elements at once, as many as the data can hold.
        const size_t room = std::min<size_t>(count, BytesLeft() / 2);
        ReserveLoaded(room);
        list.Items().reserve(list.Items().size() + room);
        for (uint32_t i = 0; i < count; ++i) {
            // Each element takes at least two bytes: a short count cannot
            // promise more elements than the data holds.
            if (BytesLeft() < 2) throw CArchiveException("object list ends early");
            list.Add(static_cast<T*>(ReadObject(&T::classInfo, true)));
        }
    }

    // An owning list read as records instead of objects: the count, from
    // ReadRecordListCount, then for each element ReadRecordTag (the tag of
    // a new object of class cls; it returns the class's schema) and the
    // caller reads the element's record (ReadRecord) instead of making an
    // object of it. The elements take their numbers as objects would, but
    // are no objects: the archive accepts no back-reference to them.
    uint32_t ReadRecordListCount() {
        const uint32_t count = ReadCount();
        ReserveLoaded(std::min<size_t>(count, BytesLeft() / 2));
        return count;
    }
    uint16_t ReadRecordTag(const CRuntimeClass* cls) {
        // Each element takes at least two bytes (see ReadObjectList).
        if (BytesLeft() < 2) throw CArchiveException("object list ends early");
        const uint16_t schema = ReadNewElementTag(cls);
        m_loadMap.push_back(ObjectEntry(nullptr));
        return schema;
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
        WriteBytes(&value, sizeof(T));
        return *this;
    }
    // The loading counterpart of Store.
    template <class T>
    CArchive& Load(T& value) {
        if (m_out != nullptr || sizeof(T) > m_size - m_pos) Need(sizeof(T));  // throws
        std::memcpy(&value, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return *this;
    }
    // While object lists are written, what is stored gathers in the stage
    // and reaches the output in blocks: one vector insert per few thousand
    // bytes instead of one per value. Outside the lists the stage has no
    // room, and the output always holds everything stored so far.
    void BeginStaging() {
        if (m_stageDepth++ == 0 && IsStoring()) m_stageEnd = m_stage + kStageSize;
    }
    void EndStaging() {
        if (--m_stageDepth == 0 && IsStoring()) {
            FlushStage();
            m_stageEnd = m_cursor;
        }
    }
    void FlushStage();
    // What does not fit in the stage (or is stored outside the lists).
    void WriteBytesToOutput(const void* data, size_t size);
    uint8_t* RecordSpaceOutsideStage(size_t size);
    void StoreRecordOutsideStage(size_t size);
    // Hands the output to the drain once it holds a block.
    void OutputGrew() {
        if (m_drain && m_out->size() >= m_drainSize) m_drain(*m_out);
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
    void WriteNewObject(const CObject* obj) {
        if (obj == nullptr) RefuseListElement("null element in an object list");
        const CRuntimeClass* cls = obj->GetRuntimeClass();
        // Lists hold long runs of one class, whose number is then known.
        if (cls != m_lastClass || cls == nullptr) {
            WriteFirstOfClass(obj, cls);
        } else {
            // The object is entered before its record is written, as a
            // record may refer to it.
            if (!m_written.Insert(obj)) RefuseListElement("object listed twice");
            m_numbered.push_back(obj);
            WriteTag(m_lastClassNumber, true);
        }
        const_cast<CObject*>(obj)->Serialize(*this);
    }
    // WriteNewObject for an object whose class is not the one of the object
    // before: finds or declares its class.
    void WriteFirstOfClass(const CObject* obj, const CRuntimeClass* cls);
    [[noreturn]] static void RefuseListElement(const char* what);
    // The number the next class or object takes.
    uint32_t NextNumber() const { return static_cast<uint32_t>(m_numbered.size() + 1); }
    // The number of an object written before, or 0.
    uint32_t NumberOfWritten(const CObject* obj);
    void WriteLength(uint32_t length);
    uint32_t ReadLength(bool* wide);
    // A reference by number: a short tag while the number fits, else the
    // big tag and a u32 (with the high bit set for a new object of a known
    // class).
    void WriteTag(uint32_t number, bool newObjectOfClass) {
        if (number < 0x7FFF) {
            Store(static_cast<uint16_t>(newObjectOfClass ? (0x8000 | number) : number));
        } else {
            Store(static_cast<uint16_t>(0x7FFF));
            Store(newObjectOfClass ? (0x80000000u | number) : number);
        }
    }
    const CRuntimeClass* ReadClassDeclaration(uint16_t& schema);
    // The tag of an element of an owning list, which must be a new object of
    // class expected (a class declaration, or a number of a class read
    // before); returns the class's schema.
    uint16_t ReadNewElementTag(const CRuntimeClass* expected);

    // A class (with the schema it was declared with) or an object read.
    struct LoadEntry {
        union {
            const CRuntimeClass* cls;
            CObject* object;
        };
        uint16_t schema;
        bool isClass;
    };
    static LoadEntry ClassEntry(const CRuntimeClass* cls, uint16_t schema) {
        LoadEntry entry;
        entry.cls = cls;
        entry.schema = schema;
        entry.isClass = true;
        return entry;
    }
    static LoadEntry ObjectEntry(CObject* object) {
        LoadEntry entry;
        entry.object = object;
        entry.schema = 0;
        entry.isClass = false;
        return entry;
    }
    // Room for count more things read (a hint): lists are read in one go.
    void ReserveLoaded(size_t count) {
        const size_t needed = m_loadMap.size() + count;
        if (needed > m_loadMap.capacity()) m_loadMap.reserve(std::max(needed, m_loadMap.capacity() * 2));
    }

    std::vector<uint8_t>* m_out = nullptr;
    static constexpr size_t kStageSize = 4096;
    uint8_t m_stage[kStageSize];
    uint8_t* m_cursor = m_stage;    // end of what is staged
    uint8_t* m_stageEnd = m_stage;  // end of the stage's room; no room outside lists
    int m_stageDepth = 0;
    size_t m_drainSize = 0;
    std::function<void(std::vector<uint8_t>&)> m_drain;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;

    const void* m_recordContext = nullptr;

    // Storing. Classes and objects share one sequence of numbers from 1: the
    // thing with number n is m_numbered[n - 1] (null for a class). Objects
    // are looked up by address only for back-references, in a table built
    // from m_numbered when first asked; whether an object was written before
    // is told by the set of written addresses.
    std::vector<const CObject*> m_numbered;
    CObjectAddressSet m_written;
    CFlatPointerMap<uint32_t> m_storeMap;  // numbers of m_numbered[0, m_mapped)
    size_t m_mapped = 0;
    std::vector<std::pair<const CRuntimeClass*, uint32_t>> m_storeClasses;  // classes declared
    const CRuntimeClass* m_lastClass = nullptr;  // class of the last object written
    uint32_t m_lastClassNumber = 0;
    std::vector<LoadEntry> m_loadMap;  // index = number; entry 0 unused
    uint16_t m_loadSchema = 0;
};

template <size_t N>
CArchiveRecord<N>::CArchiveRecord(CArchive& ar) : m_ar(ar), m_bytes(ar.RecordSpace(N)) {}

template <size_t N>
void CArchiveRecord<N>::Store() {
    if (m_size != N) throw std::logic_error("record not filled");
    m_ar.RecordWritten(N);
}

template <size_t N>
CArchiveRecordReader<N>::CArchiveRecordReader(CArchive& ar) : m_bytes(ar.ReadRecord(N)) {}
