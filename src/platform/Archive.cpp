/*
 * Implements the out-of-line parts of CArchive: text conversion between the program's UTF-8 and
 * the file's Windows-1252 or UTF-16 string forms, length and count prefixes, the name-keyed class
 * registry, and the writing and reading of object references. Storing goes through WriteBytes,
 * which fills the stage inside object lists and otherwise appends to the output, where OutputGrew
 * may hand full blocks to the drain. Loading walks the borrowed buffer with m_pos, and every read
 * is bounds-checked by Need before any bytes are used. Each class declaration and each new object
 * takes the next number on both sides: m_numbered when storing, and m_loadMap when loading.
 * Because the two sequences match, a tag's number read back finds the same class or object that
 * was written. Classes must be registered before a load names them.
 */
#include "platform/Archive.h"

#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Reference tags work as follows. 0 is null. 0x7FFF means a u32 follows. 0xFFFF opens a class
// declaration. A set high bit marks a new object of the class numbered in the low 15 bits. Any
// other value is a back-reference to that object number.
constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kBigTag = 0x7FFF;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint32_t kBigClassFlag = 0x80000000u;
// This is the longest class name a declaration may carry. A zero or longer length is rejected
// before any bytes are taken as a name.
constexpr size_t kMaxClassNameLength = 63;

// Code points of the Windows-1252 bytes 0x80-0x9F. The five bytes the code
// page leaves undefined map to the C1 control of the same value, as Windows
// converts them, so they survive a round trip.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes UTF-8 into code points. A malformed sequence (a stray byte, an
// overlong form, a surrogate or a value past U+10FFFF) gives U+FFFD, so the
// wide form never receives a code point it cannot encode.
std::vector<uint32_t> Utf8ToCodePoints(const std::string& s) {
    // This holds the smallest code point each sequence length may encode, indexed by the number of
    // continuation bytes. For example, C0 80 decodes to 0 with one extra byte, which is below
    // 0x80, so it becomes U+FFFD.
    static constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        uint8_t c = static_cast<uint8_t>(s[i]);
        if (c < 0x80) { out.push_back(c); ++i; continue; }
        // The lead byte sets the length: 110xxxxx takes one continuation byte, 1110xxxx two, and
        // 11110xxx three. A continuation byte or F8-FF as a lead gives -1.
        int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The last continuation byte sits at i + extra, which must be inside the string. A
        // truncated sequence yields one U+FFFD, and decoding resumes at the next byte.
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. Example: E2 82 AC gives 0x2,
        // then 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
        uint32_t cp = c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            uint8_t cc = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is consumed. The byte that broke the sequence is then examined again
        // as a lead of its own.
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// The Windows-1252 byte of a code point, or -1 when it has none.
int Cp1252ByteOf(uint32_t cp) {
    // ASCII and 0xA0-0xFF are the same in Windows-1252 and Unicode. Only 0x80-0x9F needs the
    // table, which is searched in order. For example, U+20AC is found at index 0 and gives 0x80.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == cp) return static_cast<int>(0x80 + i);
    return -1;
}

// A function-local static is built on first use, so registrations made during static
// initialisation in other files find it ready. The keys view each class's className, so those
// names must stay alive.
std::unordered_map<std::string_view, const CRuntimeClass*>& ClassRegistry() {
    static std::unordered_map<std::string_view, const CRuntimeClass*> registry;
    return registry;
}

}  // namespace

// The form is chosen by range: below 0x80 gives one byte, below 0x800 two, below 0x10000 three,
// else four. For example, U+20AC gives E2 82 AC. No range check is made, so callers pass decoded
// or table values.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Each malformed sequence comes back as the three bytes of U+FFFD. The reserve is therefore exact
// only for input that was already valid.
std::string ValidUtf8(const std::string& text) {
    std::string valid;
    valid.reserve(text.size());
    for (uint32_t cp : Utf8ToCodePoints(text)) AppendUtf8(valid, cp);
    return valid;
}

// --- run-time classes ---------------------------------------------------------

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name) {
    auto& registry = ClassRegistry();
    auto it = registry.find(name);
    return it == registry.end() ? nullptr : it->second;
}

// A later class registered under the same name replaces the earlier one for FromName.
void CRuntimeClass::Register(const CRuntimeClass* cls) {
    ClassRegistry()[cls->className] = cls;
}

// --- text conversion ----------------------------------------------------------

bool CArchive::EncodeCp1252(const std::string& utf8, std::string& out) {
    // Returns false at the first code point without a byte. In that case out holds only the bytes
    // converted before it.
    out.clear();
    for (uint32_t cp : Utf8ToCodePoints(utf8)) {
        int b = Cp1252ByteOf(cp);
        if (b < 0) return false;
        out += static_cast<char>(b);
    }
    return true;
}

std::string CArchive::DecodeCp1252(const std::string& bytes) {
    std::string out;
    for (char ch : bytes) {
        uint8_t b = static_cast<uint8_t>(ch);
        // Bytes 0x80-0x9F go through the table, and every other byte is its own code point.
        // Decoding therefore never fails, and the undefined bytes become C1 controls.
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

// --- construction and primitives ----------------------------------------------

CArchive::CArchive(std::vector<uint8_t>& out) : m_out(&out) {}

// Entry 0 is a placeholder, so an entry's index is its number counted from 1, as on the storing
// side.
CArchive::CArchive(const uint8_t* data, size_t size) : m_data(data), m_size(size) {
    m_loadMap.push_back(ObjectEntry(nullptr));
}

void CArchive::Need(size_t size) const {
    if (IsStoring()) throw CArchiveException("archive is not loading");
    // The test is written as a subtraction, so a huge size taken from the file cannot wrap the sum
    // and pass.
    if (size > m_size - m_pos) throw CArchiveException("unexpected end of archive");
}

void CArchive::RefuseStoring() { throw CArchiveException("archive is not storing"); }

void CArchive::WriteBytesToOutput(const void* data, size_t size) {
    if (!IsStoring()) RefuseStoring();
    const auto* p = static_cast<const uint8_t*>(data);
    // Inside a list, whatever is staged is flushed first, so byte order is kept. The new bytes are
    // then copied into the emptied stage if they fit; only larger blocks go straight to the
    // output.
    if (m_stageDepth > 0) {
        FlushStage();
        if (size <= kStageSize) {
            if (size > 0) std::memcpy(m_cursor, p, size);
            m_cursor += size;
            return;
        }
    }
    // Outside the lists every store takes this path. OutputGrew may then hand the output to the
    // drain, which empties it.
    m_out->insert(m_out->end(), p, p + size);
    OutputGrew();
}

uint8_t* CArchive::RecordSpaceOutsideStage(size_t size) {
    if (!IsStoring()) RefuseStoring();
    if (size > kStageSize) throw std::logic_error("record larger than the stage");
    // In a list: the stage goes to the output and has room again. Outside
    // the lists the stage is empty and holds the record until it is stored.
    if (m_stageDepth > 0) FlushStage();
    return m_cursor;
}

void CArchive::StoreRecordOutsideStage(size_t size) {
    // Outside the lists the cursor stays at the stage's start. The record was therefore built at
    // m_stage, and its size bytes are appended here.
    m_out->insert(m_out->end(), m_stage, m_stage + size);
    OutputGrew();
}

void CArchive::FlushStage() {
    m_out->insert(m_out->end(), m_stage, m_cursor);
    // The room end is left unchanged, so the stage again offers kStageSize bytes.
    m_cursor = m_stage;
    OutputGrew();
}

void CArchive::ReadBytes(void* data, size_t size) {
    Need(size);
    if (size > 0) std::memcpy(data, m_data + m_pos, size);
    m_pos += size;
}

namespace {
// The bytes are copied in native order, matching Store, which writes the value's own bytes.
template <class T>
void LoadLittleEndian(CArchive& ar, T& value) {
    uint8_t bytes[sizeof(T)];
    ar.ReadBytes(bytes, sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
}
}  // namespace


bool CArchive::ReadBool() {
    uint8_t b = 0;
    *this >> b;
    return b != 0;
}

// --- strings ------------------------------------------------------------------

// Length prefix: a byte below 0xFF, else 0xFF and a u16 below 0xFFFE, else
// 0xFF, 0xFFFF and a u32.
void CArchive::WriteLength(uint32_t length) {
    // For example, 300 is stored as FF 2C 01. Lengths from 0xFFFE up need the u32 form, since
    // 0xFFFE marks a wide string and 0xFFFF the u32 escape.
    if (length < 0xFF) {
        *this << static_cast<uint8_t>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(length);
    } else {
        *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(0xFFFF) << length;
    }
}

// Reads a length prefix. The u16 0xFFFE after a leading 0xFF marks a wide
// string: allowed once, when wide is given, and then followed by a length
// prefix of its own; anywhere else it is a format error.
uint32_t CArchive::ReadLength(bool* wide) {
    uint8_t first = 0;
    *this >> first;
    if (first < 0xFF) return first;
    uint16_t w = 0;
    *this >> w;
    // The nested prefix is read with nullptr, so a second wide marker is a format error and the
    // recursion goes at most one level deep.
    if (w == 0xFFFE) {
        if (wide == nullptr) throw CArchiveException("bad string length");
        *wide = true;
        return ReadLength(nullptr);
    }
    if (w < 0xFFFF) return w;
    uint32_t d = 0;
    *this >> d;
    return d;
}

CArchive& CArchive::operator<<(const std::string& s) {
    std::string narrow;
    // The 8-bit form is preferred. The wide form is used only when some character has no
    // Windows-1252 byte.
    if (EncodeCp1252(s, narrow)) {
        WriteLength(static_cast<uint32_t>(narrow.size()));
        WriteBytes(narrow.data(), narrow.size());
        return *this;
    }
    // A character without a Windows-1252 form: the wide form keeps it.
    std::vector<uint16_t> units;
    for (uint32_t cp : Utf8ToCodePoints(s)) {
        if (cp >= 0x10000) {
            // A code point past the BMP becomes a surrogate pair. For example, U+1F600 less
            // 0x10000 is 0xF600, which gives D83D (0xD800 + 0x3D) and DE00 (0xDC00 + 0x200).
            cp -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(cp));
        }
    }
    *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(0xFFFE);
    // The length counts UTF-16 units, not bytes or code points.
    WriteLength(static_cast<uint32_t>(units.size()));
    for (uint16_t u : units) *this << u;
    return *this;
}

CArchive& CArchive::operator>>(std::string& s) {
    bool wide = false;
    uint32_t length = ReadLength(&wide);
    if (!wide) {
        // The length is checked against the data before the string is built, so a huge length from
        // the file allocates nothing.
        Need(length);
        std::string bytes(reinterpret_cast<const char*>(m_data + m_pos), length);
        m_pos += length;
        s = DecodeCp1252(bytes);
        return *this;
    }
    // Each unit takes two bytes. Checking the whole length up front means the loop reads no units
    // when the file promises more than it holds.
    if (length > BytesLeft() / 2) throw CArchiveException("unexpected end of archive");
    std::string out;
    for (uint32_t i = 0; i < length; ++i) {
        uint16_t u = 0;
        *this >> u;
        uint32_t cp = u;
        // The i + 1 < length test keeps a trailing high surrogate from pairing with a unit beyond
        // this string.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < length) {
            uint16_t low = 0;
            LoadLittleEndian(*this, low);
            if (low >= 0xDC00 && low < 0xE000) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                cp = 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                m_pos -= 2;  // not a pair: read the second unit on its own
                cp = 0xFFFD;
            }
        } else if (u >= 0xD800 && u < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    s = std::move(out);
    return *this;
}

// --- counts -------------------------------------------------------------------

void CArchive::WriteCount(uint32_t count) {
    // 0xFFFF itself takes the escape. For example, 70000 is stored as FF FF followed by the u32.
    if (count < 0xFFFF) {
        *this << static_cast<uint16_t>(count);
    } else {
        *this << static_cast<uint16_t>(0xFFFF) << count;
    }
}

uint32_t CArchive::ReadCount() {
    uint16_t w = 0;
    *this >> w;
    if (w != 0xFFFF) return w;
    uint32_t d = 0;
    *this >> d;
    return d;
}

// --- objects ------------------------------------------------------------------

void CArchive::WriteObject(const CObject* obj) {
    if (obj == nullptr) {
        *this << kNullTag;
        return;
    }
    // Numbers start at 1, so 0 means the object has not been written.
    if (const uint32_t number = NumberOfWritten(obj)) {
        WriteTag(number, false);
        return;
    }
    WriteNewObject(obj);
}

uint32_t CArchive::NumberOfWritten(const CObject* obj) {
    // The address set answers membership cheaply. The number table is only needed for an actual
    // back-reference.
    if (!m_written.Contains(obj)) return 0;
    // Back-references are rare: the table of numbers is brought up to date
    // only when one is asked for.
    if (m_mapped < m_numbered.size()) {
        // m_mapped records how far the table has been filled. Null slots, which belong to classes,
        // are skipped so they never match an object.
        m_storeMap.Reserve(m_numbered.size());
        for (; m_mapped < m_numbered.size(); ++m_mapped)
            if (m_numbered[m_mapped] != nullptr)
                m_storeMap.Insert(m_numbered[m_mapped], static_cast<uint32_t>(m_mapped + 1));
    }
    const uint32_t* number = m_storeMap.Find(obj);
    return number != nullptr ? *number : 0;
}

uint32_t CArchive::StoredClassNumber(const CRuntimeClass* cls) const {
    // Searched from the newest declaration; returns 0 when the class was never declared.
    for (auto it = m_storeClasses.rbegin(); it != m_storeClasses.rend(); ++it)
        if (it->first == cls) return it->second;
    return 0;
}

void CArchive::WriteClassReference(const CRuntimeClass* cls, uint32_t classNumber) {
    if (classNumber != 0) {
        WriteTag(classNumber, true);
        return;
    }
    // A declaration is the 0xFFFF tag, the schema, a u16 name length and the name bytes without a
    // terminator. The class takes NextNumber, and a null slot keeps m_numbered aligned with the
    // reader's entries.
    size_t nameLength = std::strlen(cls->className);
    *this << kNewClassTag << cls->schema << static_cast<uint16_t>(nameLength);
    WriteBytes(cls->className, nameLength);
    m_storeClasses.emplace_back(cls, NextNumber());
    m_numbered.push_back(nullptr);
}

void CArchive::RefuseListElement(const char* what) { throw CArchiveException(what); }

void CArchive::WriteFirstOfClass(const CObject* obj, const CRuntimeClass* cls) {
    if (cls == nullptr) throw CArchiveException("object without class information");
    // A class declared here takes the number before the object's. The object
    // is entered before its record is written, as a record may refer to it.
    if (!m_written.Insert(obj)) RefuseListElement("object listed twice");
    const uint32_t classNumber = StoredClassNumber(cls);
    WriteClassReference(cls, classNumber);
    m_numbered.push_back(obj);
    m_lastClass = cls;
    // When the class was declared just now, its number is that of the last entry in
    // m_storeClasses.
    m_lastClassNumber = classNumber != 0 ? classNumber : m_storeClasses.back().second;
}

const CRuntimeClass* CArchive::ReadClassDeclaration(uint16_t& schema) {
    uint16_t nameLength = 0;
    *this >> schema >> nameLength;
    // Both bounds are checked before Need, so a bad length fails without touching the name bytes.
    if (nameLength == 0 || nameLength > kMaxClassNameLength)
        throw CArchiveException("bad class name length");
    Need(nameLength);
    std::string name(reinterpret_cast<const char*>(m_data + m_pos), nameLength);
    m_pos += nameLength;
    const CRuntimeClass* cls = CRuntimeClass::FromName(name);
    if (cls == nullptr) throw CArchiveException("unknown class " + name);
    // A class not marked versionable loads only with its current schema. A versionable class
    // receives the file's schema through GetObjectSchema.
    if (!cls->versionable && schema != cls->schema)
        throw CArchiveException("schema mismatch for class " + name);
    return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected, bool requireNew) {
    uint16_t tag = 0;
    *this >> tag;
    if (tag == kNullTag) {
        if (requireNew) throw CArchiveException("null element in an object list");
        return nullptr;
    }

    uint32_t classNumber = 0;
    bool isNew = false;
    bool declaresClass = false;
    uint32_t objectNumber = 0;
    // Examples: 0x8003 is a new object of class 3, 0x0005 is a back-reference to object 5, and
    // 0x7FFF followed by 0x80012345 is a new object of class 0x12345.
    if (tag == kNewClassTag) {
        isNew = declaresClass = true;
    } else if (tag == kBigTag) {
        uint32_t n = 0;
        *this >> n;
        if (n & kBigClassFlag) {
            isNew = true;
            classNumber = n & ~kBigClassFlag;
        } else {
            objectNumber = n;
        }
    } else if (tag & kClassTag) {
        isNew = true;
        classNumber = tag & ~kClassTag;
    } else {
        objectNumber = tag;
    }

    if (!isNew) {
        if (requireNew) throw CArchiveException("back-reference where a new object is required");
        // (Elements of lists read as records have a number but no object.)
        if (objectNumber == 0 || objectNumber >= m_loadMap.size() || m_loadMap[objectNumber].isClass ||
            m_loadMap[objectNumber].object == nullptr)
            throw CArchiveException("reference to an unknown object");
        CObject* obj = m_loadMap[objectNumber].object;
        if (expected != nullptr && obj->GetRuntimeClass() != expected)
            throw CArchiveException("object of the wrong class");
        return obj;
    }

    const CRuntimeClass* cls = nullptr;
    uint16_t schema = 0;
    if (declaresClass) {
        cls = ReadClassDeclaration(schema);
        // The class entry goes in before the object's entry, in the same order the writer numbered
        // them.
        m_loadMap.push_back(ClassEntry(cls, schema));
    } else {
        if (classNumber == 0 || classNumber >= m_loadMap.size() || !m_loadMap[classNumber].isClass)
            throw CArchiveException("reference to an unknown class");
        cls = m_loadMap[classNumber].cls;
        schema = m_loadMap[classNumber].schema;
    }
    if (expected != nullptr && cls != expected) throw CArchiveException("object of the wrong class");

    // The unique_ptr frees the new object if its Serialize throws. The entry is pushed first so
    // the object's own record can refer back to it.
    std::unique_ptr<CObject> obj(cls->createObject());
    m_loadMap.push_back(ObjectEntry(obj.get()));
    // The schema is saved and restored because objects nested inside this record set their own.
    uint16_t outerSchema = m_loadSchema;
    m_loadSchema = schema;
    obj->Serialize(*this);
    m_loadSchema = outerSchema;
    return obj.release();
}

// This repeats ReadObject's decoding for a new list element. Pushing the element's entry is left
// to ReadRecordTag.
uint16_t CArchive::ReadNewElementTag(const CRuntimeClass* expected) {
    // ReadObject's reading of a tag where only a new object may stand.
    uint16_t tag = 0;
    *this >> tag;
    if (tag == kNullTag) throw CArchiveException("null element in an object list");
    const CRuntimeClass* cls = nullptr;
    uint16_t schema = 0;
    if (tag == kNewClassTag) {
        cls = ReadClassDeclaration(schema);
        m_loadMap.push_back(ClassEntry(cls, schema));
    } else {
        uint32_t classNumber = 0;
        if (tag == kBigTag) {
            uint32_t n = 0;
            *this >> n;
            if (!(n & kBigClassFlag)) throw CArchiveException("back-reference where a new object is required");
            classNumber = n & ~kBigClassFlag;
        } else if (tag & kClassTag) {
            classNumber = tag & ~kClassTag;
        } else {
            throw CArchiveException("back-reference where a new object is required");
        }
        if (classNumber == 0 || classNumber >= m_loadMap.size() || !m_loadMap[classNumber].isClass)
            throw CArchiveException("reference to an unknown class");
        cls = m_loadMap[classNumber].cls;
        schema = m_loadMap[classNumber].schema;
    }
    // The class must equal expected exactly; a derived class is refused.
    if (cls != expected) throw CArchiveException("object of the wrong class");
    return schema;
}
