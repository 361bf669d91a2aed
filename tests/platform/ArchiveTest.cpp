// Round trips and exact bytes of the object archive.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "ArchiveBytes.h"

namespace {

// An exact-match class with a one-int record.
class CTestItem : public CObject {
    ZELK_DECLARE_SERIAL(CTestItem)
public:
    int32_t value = 0;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << value;
        else ar >> value;
    }
};

// A versionable class: schema 1 stores the value, schema 2 adds a name.
class CTestVersioned : public CObject {
    ZELK_DECLARE_SERIAL(CTestVersioned)
public:
    int32_t value = 0;
    std::string name;
    uint16_t loadedSchema = 0;
    // Storing always writes both fields, the schema-2 form; loading asks which schema the file
    // declared for this object's class and reads the name only from schema 2.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << value << name;
            return;
        }
        loadedSchema = ar.GetObjectSchema();
        ar >> value;
        if (loadedSchema >= 2) ar >> name;
    }
};

// A record holding an owning list of another class.
class CTestHolder : public CObject {
    ZELK_DECLARE_SERIAL(CTestHolder)
public:
    COwnedObjArray<CTestVersioned> children;
    uint16_t schemaAfterChildren = 0;
    // Storing writes only the children; loading also records the schema seen after the nested
    // list, which shows whether the reader restored the holder's own schema after reading the
    // children's.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteObjectList(children);
            return;
        }
        ar.ReadObjectList(children);
        schemaAfterChildren = ar.GetObjectSchema();
    }
};

// A class whose record is stored in one piece: an int, a flag and a float
// (9 bytes); fields is how many of them it puts (3 fills the record).
class CTestRecord : public CObject {
    ZELK_DECLARE_SERIAL(CTestRecord)
public:
    int32_t value = 0;
    bool flag = false;
    float weight = 0;
    int fields = 3;
    // The record's fields are gathered and Store writes them in one piece; the fields member lets
    // a test put too few (2 gives 5 of 9 bytes) or too many (4 gives 13).
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            CArchiveRecord<9> record(ar);
            if (fields > 0) record.Put(value);
            if (fields > 1) record.PutBool(flag);
            if (fields > 2) record.Put(weight);
            if (fields > 3) record.Put(value);
            record.Store();
            return;
        }
        // Reads the 9 bytes as one piece; if fewer remain, the read fails with an end-of-data
        // error instead of reading field by field.
        CArchiveRecordReader<9> record(ar);
        value = record.Get<int32_t>();
        flag = record.GetBool();
        weight = record.Get<float>();
    }
};

// Arguments are class, current schema and whether the class is versionable; only CTestVersioned is
// versionable, at schema 2.
ZELK_IMPLEMENT_SERIAL(CTestItem, 1, false)
ZELK_IMPLEMENT_SERIAL(CTestVersioned, 2, true)
ZELK_IMPLEMENT_SERIAL(CTestHolder, 1, false)
ZELK_IMPLEMENT_SERIAL(CTestRecord, 1, false)

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t from, size_t count) {
    // No bounds check: callers pass a range inside v.
    return {v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + count)};
}

TEST(ArchiveTest, PrimitivesAreLittleEndianAndRoundTrip) {
    std::vector<uint8_t> out;
    CArchive store(out);
    store << int32_t{-2} << uint32_t{0x01020304} << uint16_t{0x1234} << uint8_t{0xAB} << 1.0f
          << -0.5f;
    store.WriteBool(true);
    store.WriteBool(false);

    ArchiveBytes want;
    want.u32(0xFFFFFFFE).u32(0x01020304).u16(0x1234).u8(0xAB).u32(0x3F800000).u32(0xBF000000)
        .u8(1).u8(0);
    EXPECT_EQ(out, want.v);

    CArchive load(out.data(), out.size());
    int32_t i = 0;
    uint32_t u = 0;
    uint16_t w = 0;
    uint8_t b = 0;
    float f1 = 0, f2 = 0;
    load >> i >> u >> w >> b >> f1 >> f2;
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 0x01020304u);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(f1, 1.0f);
    EXPECT_EQ(f2, -0.5f);
    EXPECT_TRUE(load.ReadBool());
    EXPECT_FALSE(load.ReadBool());
    EXPECT_EQ(load.BytesLeft(), 0u);
}

// Reading is lenient: 0x02 and 0xFF are both true, though the writer only makes 1.
TEST(ArchiveTest, AnyNonZeroByteReadsAsTrue) {
    std::vector<uint8_t> in{0x02, 0xFF};
    CArchive load(in.data(), in.size());
    EXPECT_TRUE(load.ReadBool());
    EXPECT_TRUE(load.ReadBool());
}

std::string Repeat(const std::string& unit, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += unit;
    return s;
}

struct StringCase {
    const char* label;
    std::string text;                 // UTF-8 as the program holds it
    std::vector<uint8_t> head;        // first bytes written
    size_t size;                      // total bytes written
    std::string readBack;             // empty: same as text
};

TEST(ArchiveTest, StringFormsWriteExpectedBytesAndRoundTrip) {
    // A length below 0xFF is one byte; 0xFF then a u16 covers up to 0xFFFD, because 0xFFFE and
    // 0xFFFF are markers. From 0xFFFE the u16 is 0xFFFF and a u32 follows: 70000 = 0x11170 gives
    // 70 11 01 00. Text whose characters all have Windows-1252 forms is stored in those bytes;
    // otherwise the whole string goes wide after FF FE FF, counted in UTF-16 units, so U+1F600
    // becomes the pair D83D DE00. Malformed UTF-8 becomes U+FFFD and reads back as EF BF BD.
    const std::vector<StringCase> cases = {
        {"empty", "", {0x00}, 1, ""},
        {"short", "abc", {0x03, 'a', 'b', 'c'}, 4, ""},
        {"254 bytes: one-byte length", std::string(254, 'a'), {0xFE, 'a'}, 255, ""},
        {"255 bytes: u16 length", std::string(255, 'a'), {0xFF, 0xFF, 0x00, 'a'}, 258, ""},
        {"0xFFFD bytes: still u16", std::string(0xFFFD, 'a'), {0xFF, 0xFD, 0xFF, 'a'}, 3 + 0xFFFD, ""},
        {"0xFFFE bytes: u32 length", std::string(0xFFFE, 'a'),
         {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00, 'a'}, 7 + 0xFFFE, ""},
        {"70000 bytes", std::string(70000, 'b'), {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}, 7 + 70000, ""},
        {"euro and e-acute are 0x80 and 0xE9", "\xE2\x82\xAC\xC3\xA9", {0x02, 0x80, 0xE9}, 3, ""},
        {"y-diaeresis and nbsp", "\xC5\xB8\xC2\xA0", {0x02, 0x9F, 0xA0}, 3, ""},
        {"omega has no 8-bit form: wide", "\xCE\xA9", {0xFF, 0xFE, 0xFF, 0x01, 0xA9, 0x03}, 6, ""},
        {"mixed text goes wide whole", "a\xE2\x82\xAC\xCE\xA9",
         {0xFF, 0xFE, 0xFF, 0x03, 'a', 0x00, 0xAC, 0x20, 0xA9, 0x03}, 10, ""},
        {"astral character as a surrogate pair", "\xF0\x9F\x98\x80",
         {0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE}, 8, ""},
        {"wide with u16 length", Repeat("\xCE\xA9", 300), {0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01, 0xA9, 0x03},
         6 + 600, ""},
        {"wide with u32 length", Repeat("\xCE\xA9", 0xFFFE),
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00, 0xA9, 0x03}, 10 + 2 * 0xFFFE, ""},
        {"invalid UTF-8 becomes U+FFFD", "\xF7\xBF\xBF\xBF", {0xFF, 0xFE, 0xFF, 0x01, 0xFD, 0xFF}, 6,
         "\xEF\xBF\xBD"},
        {"overlong NUL becomes U+FFFD", "\xC0\x80", {0xFF, 0xFE, 0xFF, 0x01, 0xFD, 0xFF}, 6, "\xEF\xBF\xBD"},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> out;
        CArchive store(out);
        store << c.text;
        ASSERT_EQ(out.size(), c.size);
        EXPECT_EQ(Slice(out, 0, c.head.size()), c.head);

        CArchive load(out.data(), out.size());
        std::string back;
        load >> back;
        // An empty readBack means the text should come back unchanged.
        EXPECT_EQ(back, c.readBack.empty() ? c.text : c.readBack);
        EXPECT_EQ(load.BytesLeft(), 0u);
    }
}

// All 128 high bytes must go to UTF-8 and come back as the same single byte, so no 8-bit value is
// lost on a load and save.
TEST(ArchiveTest, EveryHighWindows1252ByteSurvivesDecodeAndEncode) {
    for (int b = 0x80; b <= 0xFF; ++b) {
        std::string byte(1, static_cast<char>(b));
        std::string utf8 = CArchive::DecodeCp1252(byte);
        std::string again;
        ASSERT_TRUE(CArchive::EncodeCp1252(utf8, again)) << b;
        EXPECT_EQ(again, byte) << b;
    }
    EXPECT_EQ(CArchive::DecodeCp1252("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(CArchive::DecodeCp1252("\xE9"), "\xC3\xA9");
}

// A high surrogate followed by a low one decodes to one astral character; a surrogate without its
// partner becomes U+FFFD, and the unit after it is still decoded on its own.
TEST(ArchiveTest, WideReaderDecodesPairsAndReplacesLoneSurrogates) {
    struct Case {
        const char* label;
        std::vector<uint16_t> units;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"lone high then letter", {0xD83D, 'x'}, "\xEF\xBF\xBD" "x"},
        {"lone high at the end", {'x', 0xD83D}, "x\xEF\xBF\xBD"},
        {"lone low", {0xDE00, 'y'}, "\xEF\xBF\xBDy"},
        {"8-bit range chars", {0xE9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ArchiveBytes in;
        // Wide marker FF FE FF, then the count in UTF-16 units as a one-byte length.
        in.u8(0xFF).u16(0xFFFE).u8(static_cast<uint8_t>(c.units.size()));
        for (uint16_t u : c.units) in.u16(u);
        CArchive load(in.v.data(), in.v.size());
        std::string s;
        load >> s;
        EXPECT_EQ(s, c.want);
        EXPECT_EQ(load.BytesLeft(), 0u);
    }
}

// Valid UTF-8 passes unchanged; each malformed sequence, whether a stray Latin-1 byte, a truncated
// lead, an overlong form or an encoded surrogate, becomes one U+FFFD.
TEST(ArchiveTest, ValidUtf8KeepsTextAndReplacesEachMalformedSequence) {
    const struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"plain.zlm", "plain.zlm"},
        {"caf\xC3\xA9 \xF0\x9F\x99\x82", "caf\xC3\xA9 \xF0\x9F\x99\x82"},  // valid text stays as it is
        {"caf\xE9.zlm", "caf\xEF\xBF\xBD.zlm"},                           // a Latin-1 byte
        {"\xC3", "\xEF\xBF\xBD"},                                         // a sequence cut short
        {"\xC0\xAF", "\xEF\xBF\xBD"},                                     // an overlong form
        {"\xED\xA0\x80", "\xEF\xBF\xBD"},                                 // a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.bytes), c.shown) << c.bytes;
}

TEST(ArchiveTest, NarrowStringInLongFormsIsRead) {
    // A u32 length below 0xFFFE is not what the writer makes, but it is a
    // valid prefix.
    ArchiveBytes in;
    // u16 0xFFFF escapes to the u32 length 2, followed by the 2 bytes.
    in.u8(0xFF).u16(0xFFFF).u32(2).text("ok");
    CArchive load(in.v.data(), in.v.size());
    std::string s;
    load >> s;
    EXPECT_EQ(s, "ok");
}

// Counts up to 0xFFFE fit a u16; 0xFFFF is the escape, so 0xFFFF itself and anything larger is
// written as FF FF then a u32, e.g. 70000 as 70 11 01 00.
TEST(ArchiveTest, CountsUseU16OrEscapeToU32) {
    struct Case {
        uint32_t count;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {0, {0x00, 0x00}},
        {5, {0x05, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<uint8_t> out;
        CArchive store(out);
        store.WriteCount(c.count);
        EXPECT_EQ(out, c.bytes);
        CArchive load(out.data(), out.size());
        EXPECT_EQ(load.ReadCount(), c.count);
    }
}

// Null takes no number; declaring CTestItem takes 1 and a takes 2, b takes 3 under tag 0x8001,
// CTestVersioned takes 4 and c takes 5. A declaration carries the class's current schema, 2 for
// CTestVersioned.
TEST(ArchiveTest, ObjectTagsHaveExactBytes) {
    CTestItem a, b;
    a.value = 7;
    b.value = -1;
    CTestVersioned c;
    c.value = 9;
    c.name = "c";

    std::vector<uint8_t> out;
    CArchive store(out);
    store.WriteObject(nullptr);
    store.WriteObject(&a);  // class 1, object 2
    store.WriteObject(&b);  // object 3 of class 1
    store.WriteObject(&a);  // back-reference
    store.WriteObject(&c);  // class 4, object 5
    store.WriteObject(&c);

    ArchiveBytes want;
    want.u16(0x0000);
    want.newClass(1, "CTestItem").i32(7);
    want.u16(0x8001).i32(-1);
    want.u16(0x0002);
    want.newClass(2, "CTestVersioned").i32(9).u8(1).text("c");
    want.u16(0x0005);
    EXPECT_EQ(out, want.v);

    CArchive load(out.data(), out.size());
    EXPECT_EQ(load.ReadObject(nullptr, false), nullptr);
    // True asks for a new object, and false accepts a new object or a back-reference; a class
    // argument requires an object of that kind, and null accepts any class.
    std::unique_ptr<CObject> a2(load.ReadObject(&CTestItem::classInfo, true));
    std::unique_ptr<CObject> b2(load.ReadObject(nullptr, true));
    CObject* aRef = load.ReadObject(nullptr, false);
    // c arrives here for the first time, so even with false the result is a new object owned by
    // c2.
    std::unique_ptr<CObject> c2(load.ReadObject(&CTestVersioned::classInfo, false));
    CObject* cRef = load.ReadObject(&CTestVersioned::classInfo, false);
    EXPECT_EQ(load.BytesLeft(), 0u);

    ASSERT_TRUE(a2->IsKindOf(&CTestItem::classInfo));
    EXPECT_EQ(static_cast<CTestItem*>(a2.get())->value, 7);
    ASSERT_TRUE(b2->IsKindOf(&CTestItem::classInfo));
    EXPECT_EQ(static_cast<CTestItem*>(b2.get())->value, -1);
    EXPECT_EQ(aRef, a2.get());
    EXPECT_EQ(cRef, c2.get());
    auto* cv = static_cast<CTestVersioned*>(c2.get());
    EXPECT_EQ(cv->loadedSchema, 2);
    EXPECT_EQ(cv->value, 9);
    EXPECT_EQ(cv->name, "c");
}

// Holder h has h children, so the lists hold 0, 1 and 2 elements; each holder must report schema 1
// after reading its schema-2 children.
TEST(ArchiveTest, NestedListsRoundTripAndRestoreTheOuterSchema) {
    COwnedObjArray<CTestHolder> holders;
    for (int h = 0; h < 3; ++h) {
        auto* holder = new CTestHolder;
        for (int i = 0; i < h; ++i) {
            auto* child = new CTestVersioned;
            child->value = h * 10 + i;
            child->name = "child\xE2\x82\xAC" + std::to_string(i);
            holder->children.Add(child);
        }
        holders.Add(holder);
    }
    std::vector<uint8_t> out;
    CArchive store(out);
    store.WriteObjectList(holders);

    CArchive load(out.data(), out.size());
    COwnedObjArray<CTestHolder> back;
    load.ReadObjectList(back);
    EXPECT_EQ(load.BytesLeft(), 0u);
    ASSERT_EQ(back.GetSize(), 3);
    for (int h = 0; h < 3; ++h) {
        const CTestHolder* holder = back[h];
        EXPECT_EQ(holder->schemaAfterChildren, 1);
        ASSERT_EQ(holder->children.GetSize(), h);
        for (int i = 0; i < h; ++i) {
            EXPECT_EQ(holder->children[i]->value, h * 10 + i);
            EXPECT_EQ(holder->children[i]->name, "child\xE2\x82\xAC" + std::to_string(i));
            EXPECT_EQ(holder->children[i]->loadedSchema, 2);
        }
    }
}

// 0xFFFF is itself the escape value, so a list of exactly 65535 elements already needs FF FF plus
// the u32.
TEST(ArchiveTest, ListOf65535ObjectsUsesTheCountEscape) {
    COwnedObjArray<CTestItem> items;
    for (int i = 0; i < 0xFFFF; ++i) {
        auto* item = new CTestItem;
        item->value = i;
        items.Add(item);
    }
    std::vector<uint8_t> out;
    CArchive store(out);
    store.WriteObjectList(items);
    EXPECT_EQ(Slice(out, 0, 6), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));

    CArchive load(out.data(), out.size());
    COwnedObjArray<CTestItem> back;
    load.ReadObjectList(back);
    EXPECT_EQ(load.BytesLeft(), 0u);
    ASSERT_EQ(back.GetSize(), 0xFFFF);
    EXPECT_EQ(back[0]->value, 0);
    EXPECT_EQ(back[0xFFFE]->value, 0xFFFE);
}

// 33,000 items take numbers 1 (their class) to 33,001; everything after
// them needs the big tag.
TEST(ArchiveTest, BigTagsPastNumber0x7FFF) {
    // Big tags start at number 0x7FFF (32767), and 33000 items with their class use numbers up to
    // 33001, so every later object or class number is past that.
    constexpr int kItems = 33000;
    COwnedObjArray<CTestItem> items;
    for (int i = 0; i < kItems; ++i) {
        auto* item = new CTestItem;
        item->value = i;
        items.Add(item);
    }
    CTestVersioned first, second;
    first.value = 1;
    second.value = 2;
    CTestItem late;
    late.value = -5;

    std::vector<uint8_t> out;
    CArchive store(out);
    store.WriteObjectList(items);
    const size_t listEnd = out.size();
    store.WriteObject(&first);         // class 33002, object 33003
    store.WriteObject(&second);        // object 33004 of class 33002
    store.WriteObject(&late);          // object 33005 of class 1
    store.WriteObject(&first);         // back-reference past 0x7FFF
    // Position 0x7FFD gives number 0x7FFD + 2 = 0x7FFF, which as a short tag would be the escape,
    // so even this back-reference takes the big form.
    store.WriteObject(items[0x7FFD]);  // number 0x7FFF: the first big number
    store.WriteObject(items[0x7FFC]);  // number 0x7FFE: the last short one

    ArchiveBytes tail;
    // The trailing u8(0) is the empty name; the class declaration itself takes number 33002 and
    // first takes 33003.
    tail.newClass(2, "CTestVersioned").i32(1).u8(0);
    // The class number 33002 cannot fit a short tag, so second is a new object through the big
    // form with the high bit set.
    tail.u16(0x7FFF).u32(0x80000000u | 33002).i32(2).u8(0);
    // CTestItem kept number 1, so late still fits the short new-object tag.
    tail.u16(0x8001).i32(-5);
    tail.u16(0x7FFF).u32(33003);
    tail.u16(0x7FFF).u32(0x7FFF);
    tail.u16(0x7FFE);
    EXPECT_EQ(Slice(out, listEnd, out.size() - listEnd), tail.v);

    // Extra back-references the writer never makes in this order: the
    // second late object by its big number, and a big form with a small number.
    ArchiveBytes extra;
    // 33004 is second's number, and the big form of number 2 must work too, giving back item 0.
    extra.u16(0x7FFF).u32(33004).u16(0x7FFF).u32(2);
    out.insert(out.end(), extra.v.begin(), extra.v.end());

    CArchive load(out.data(), out.size());
    COwnedObjArray<CTestItem> back;
    load.ReadObjectList(back);
    ASSERT_EQ(back.GetSize(), kItems);
    EXPECT_EQ(back[kItems - 1]->value, kItems - 1);
    std::unique_ptr<CObject> first2(load.ReadObject(&CTestVersioned::classInfo, true));
    std::unique_ptr<CObject> second2(load.ReadObject(&CTestVersioned::classInfo, true));
    std::unique_ptr<CObject> late2(load.ReadObject(&CTestItem::classInfo, true));
    EXPECT_EQ(static_cast<CTestVersioned*>(second2.get())->value, 2);
    EXPECT_EQ(static_cast<CTestItem*>(late2.get())->value, -5);
    EXPECT_EQ(load.ReadObject(nullptr, false), first2.get());
    EXPECT_EQ(load.ReadObject(&CTestItem::classInfo, false), back[0x7FFD]);
    EXPECT_EQ(load.ReadObject(nullptr, false), back[0x7FFC]);
    EXPECT_EQ(load.ReadObject(nullptr, false), second2.get());
    EXPECT_EQ(load.ReadObject(nullptr, false), back[0]);
    EXPECT_EQ(load.BytesLeft(), 0u);
}

// A file from an older program declares the versionable class with schema
// 1: that schema holds for every later object of the class, declared or not.
TEST(ArchiveTest, DeclaredSchemaAppliesToLaterObjectsOfTheClass) {
    // Count 2, the class declared with schema 1, then a second object tagged 0x8001: both load as
    // schema 1 and no name is read.
    ArchiveBytes in;
    in.u16(2);
    in.newClass(1, "CTestVersioned").i32(10);
    in.u16(0x8001).i32(11);
    CArchive load(in.v.data(), in.v.size());
    COwnedObjArray<CTestVersioned> back;
    load.ReadObjectList(back);
    EXPECT_EQ(load.BytesLeft(), 0u);
    ASSERT_EQ(back.GetSize(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i]->loadedSchema, 1);
        EXPECT_EQ(back[i]->value, 10 + i);
        EXPECT_EQ(back[i]->name, "");
    }
}

// One list holds a null element, the other holds the same object twice; storing each must throw.
TEST(ArchiveTest, StoringAnInvalidListElementIsRefused) {
    CTestItem item;
    CObjArray<CTestItem> withNull;
    withNull.Add(nullptr);
    CObjArray<CTestItem> twice;
    twice.Add(&item);
    twice.Add(&item);
    for (const CObjArray<CTestItem>* list : {&withNull, &twice}) {
        std::vector<uint8_t> out;
        CArchive store(out);
        EXPECT_THROW(store.WriteObjectList(*list), CArchiveException);
    }
}

// An object is written once: listed again in the same or a later list, or
// listed after it was written on its own, the storing is refused.
TEST(ArchiveTest, AnObjectWrittenBeforeIsRefusedInAList) {
    CTestItem a, b, c;
    CObjArray<CTestItem> first, second, alone;
    first.Add(&a);
    first.Add(&b);
    second.Add(&c);
    second.Add(&b);
    alone.Add(&c);
    {
        std::vector<uint8_t> out;
        CArchive store(out);
        store.WriteObjectList(first);
        // b was already written in the first list, so the second list is refused.
        EXPECT_THROW(store.WriteObjectList(second), CArchiveException);
    }
    {
        std::vector<uint8_t> out;
        CArchive store(out);
        store.WriteObject(&c);
        // c was written on its own before, so a list holding it is refused.
        EXPECT_THROW(store.WriteObjectList(alone), CArchiveException);
    }
}

// Objects listed in a list of mixed classes take their numbers by position
// (a class declared in between takes one too), and a later reference to
// any of them is a back-reference with that number.
TEST(ArchiveTest, ListedObjectsAreReferencedByTheirPositionNumbers) {
    CTestItem x, z;
    CTestVersioned y;
    x.value = 1;
    y.value = 2;
    z.value = 3;
    CObjArray<CObject> mixed;
    mixed.Add(&x);  // class 1, object 2
    mixed.Add(&y);  // class 3, object 4
    mixed.Add(&z);  // object 5 of class 1
    std::vector<uint8_t> out;
    CArchive store(out);
    store.WriteObjectList(mixed);
    store.WriteObject(&z);
    store.WriteObject(&y);
    store.WriteObject(&x);

    ArchiveBytes want;
    // Count 3, then x declares class 1 and takes 2, y declares class 3 and takes 4, and z takes 5
    // under 0x8001; the single writes after the list are back-references 5, 4 and 2.
    want.u16(3);
    want.newClass(1, "CTestItem").i32(1);
    want.newClass(2, "CTestVersioned").i32(2).u8(0);
    want.u16(0x8001).i32(3);
    want.u16(0x0005).u16(0x0004).u16(0x0002);
    EXPECT_EQ(out, want.v);
}

// A record stored in one piece gives the bytes of its fields stored one by
// one: on its own, in lists across the stage's and the drain's block edges;
// a record its fields do not fill exactly is refused and stores nothing.
// Read back in one piece, the records give their fields; a record cut short
// is an end-of-data error.
TEST(ArchiveTest, RecordsStoreTheBytesOfTheirFields) {
    COwnedObjArray<CTestRecord> records;
    ArchiveBytes want;
    // The declaration is 17 bytes: 0xFFFF, schema, length and the 11-byte name. The record is then
    // -7, flag 1 and 1.5f as 0x3FC00000.
    want.newClass(1, "CTestRecord").i32(-7).u8(1).u32(0x3FC00000);
    want.u16(1000);
    for (int i = 0; i < 1000; ++i) {
        auto* record = new CTestRecord;
        record->value = i * 3;
        record->flag = i % 3 == 0;
        record->weight = static_cast<float>(i);
        records.Add(record);
        // Each listed record is a new object of class 1, then its 9 bytes.
        want.u16(0x8001);
        ArchiveBytes fields;
        fields.i32(i * 3).u8(i % 3 == 0 ? 1 : 0);
        float weight = static_cast<float>(i);
        uint32_t bits = 0;
        std::memcpy(&bits, &weight, 4);
        fields.u32(bits);
        want.append(fields.v);
    }
    CTestRecord single;
    single.value = -7;
    single.flag = true;
    single.weight = 1.5f;
    // Size 0 stores without a drain; 1000 drains in blocks, and joined adds the drained blocks to
    // whatever remains in out at the end.
    for (size_t blockSize : {size_t{0}, size_t{1000}}) {
        SCOPED_TRACE(blockSize);
        std::vector<uint8_t> out, joined;
        CArchive store(out);
        if (blockSize > 0) {
            store.DrainOutputEvery(blockSize, [&](std::vector<uint8_t>& block) {
                joined.insert(joined.end(), block.begin(), block.end());
                block.clear();
            });
        }
        store.WriteObject(&single);
        store.WriteObjectList(records);
        joined.insert(joined.end(), out.begin(), out.end());
        EXPECT_EQ(joined, want.v);
    }
    {
        CArchive load(want.v.data(), want.v.size());
        std::unique_ptr<CObject> first(load.ReadObject(&CTestRecord::classInfo, true));
        COwnedObjArray<CTestRecord> back;
        load.ReadObjectList(back);
        EXPECT_EQ(load.BytesLeft(), 0u);
        auto* one = static_cast<CTestRecord*>(first.get());
        EXPECT_EQ(one->value, -7);
        EXPECT_TRUE(one->flag);
        EXPECT_EQ(one->weight, 1.5f);
        ASSERT_EQ(back.GetSize(), 1000);
        for (int i : {0, 1, 500, 999}) {
            EXPECT_EQ(back[i]->value, i * 3);
            EXPECT_EQ(back[i]->flag, i % 3 == 0);
            EXPECT_EQ(back[i]->weight, static_cast<float>(i));
        }
        // The 17-byte declaration plus 8 of the 9 record bytes.
        CArchive cut(want.v.data(), 17 + 8);  // the declaration, 8 of 9 record bytes
        EXPECT_THROW(std::unique_ptr<CObject>(cut.ReadObject(nullptr, true)), CArchiveException);
    }

    // Two fields give 5 bytes and four give 13, so neither fills the 9; both throw logic_error,
    // and a record stored on its own leaves the output empty.
    for (int fields : {2, 4}) {
        CTestRecord bad;
        bad.fields = fields;
        CObjArray<CTestRecord> list;
        list.Add(records[0]);
        list.Add(&bad);
        std::vector<uint8_t> out;
        CArchive store(out);
        EXPECT_THROW(bad.Serialize(store), std::logic_error) << fields;
        EXPECT_TRUE(out.empty());
        EXPECT_THROW(store.WriteObjectList(list), std::logic_error) << fields;
        // The list's count, the first record and the tag of the refused one.
        EXPECT_EQ(out.size(), 2u + 6u + 11u + 9u + 2u) << fields;
    }
}

// Records inside lists reach the output in blocks; records longer than a
// block, and blocks ending inside a record, keep every byte in its place,
// and the output is complete as soon as the list is written.
TEST(ArchiveTest, ListsWithLongRecordsKeepEveryByteInOrder) {
    // Name lengths from 255 up take 0xFF and a u16, and below that one byte; 0 is the empty name.
    // Holder 0 declares class 1 and takes 2, its first child declares class 3 and takes 4, then 5
    // and 6; holder 1 takes 7 under 0x8001 and its children 8 and 9 under 0x8003.
    const std::vector<std::vector<size_t>> nameLengths = {{10, 5000, 300}, {3000, 0}};
    COwnedObjArray<CTestHolder> holders;
    ArchiveBytes want;
    want.u16(2);
    int value = 0;
    for (size_t h = 0; h < nameLengths.size(); ++h) {
        auto* holder = new CTestHolder;
        if (h == 0) want.newClass(1, "CTestHolder");
        else want.u16(0x8001);
        want.u16(static_cast<uint16_t>(nameLengths[h].size()));
        for (size_t length : nameLengths[h]) {
            auto* child = new CTestVersioned;
            child->value = ++value;
            // value runs 1 to 5 across all children, so each name repeats its own letter, from 'b'
            // to 'f'.
            child->name = std::string(length, static_cast<char>('a' + value));
            holder->children.Add(child);
            if (value == 1) want.newClass(2, "CTestVersioned");
            else want.u16(0x8003);
            want.i32(value);
            if (length < 0xFF) want.u8(static_cast<uint8_t>(length));
            else want.u8(0xFF).u16(static_cast<uint16_t>(length));
            want.repeat(static_cast<uint8_t>('a' + value), length);
        }
        holders.Add(holder);
    }
    std::vector<uint8_t> out;
    CArchive store(out);
    store.WriteObjectList(holders);
    // No drain is set, so all bytes must already be in out once the list call returns.
    EXPECT_EQ(out, want.v);
    // Holder 1 took number 7 and its first child number 8.
    store.WriteObject(holders[1]->children[0]);
    want.u16(8);
    EXPECT_EQ(out, want.v);
}

// Stored in blocks, the bytes are the same in the same order, whatever the
// block size; each block handed over holds at least the block size, and a
// drain that throws ends the storing.
TEST(ArchiveTest, DrainedBlocksJoinToTheSameBytes) {
    COwnedObjArray<CTestHolder> holders;
    int value = 0;
    // Five holders of 300 children each; in each holder child 7 carries the long name, so every
    // holder mixes short records with one of 0 to 9000 bytes.
    for (size_t length : {size_t{3}, size_t{5000}, size_t{0}, size_t{9000}, size_t{40}}) {
        auto* holder = new CTestHolder;
        for (int k = 0; k < 300; ++k) {
            auto* child = new CTestVersioned;
            child->value = ++value;
            child->name = std::string(k == 7 ? length : k % 5, static_cast<char>('a' + value % 26));
            holder->children.Add(child);
        }
        holders.Add(holder);
    }
    auto storeAll = [&](CArchive& ar) {
        ar << int32_t{42} << std::string("header");
        ar.WriteObjectList(holders);
        ar << std::string("trailer");
    };
    std::vector<uint8_t> plain;
    {
        CArchive ar(plain);
        storeAll(ar);
    }
    // Sizes from 1 byte to 1 MiB, the largest above the whole output, so with it no block is
    // handed over.
    for (size_t blockSize : {size_t{1}, size_t{100}, size_t{4096}, size_t{5000}, size_t{1} << 20}) {
        SCOPED_TRACE(blockSize);
        std::vector<uint8_t> out, joined;
        size_t blocks = 0;
        bool blocksLargeEnough = true;
        CArchive ar(out);
        ar.DrainOutputEvery(blockSize, [&](std::vector<uint8_t>& block) {
            // Each block must hold at least blockSize bytes when handed over; the last bytes stay
            // in out.
            blocksLargeEnough = blocksLargeEnough && block.size() >= blockSize;
            joined.insert(joined.end(), block.begin(), block.end());
            block.clear();
            ++blocks;
        });
        storeAll(ar);
        joined.insert(joined.end(), out.begin(), out.end());
        EXPECT_EQ(joined, plain);
        EXPECT_TRUE(blocksLargeEnough);
        // Blocks are handed over exactly when the output is larger than the block size.
        EXPECT_EQ(blocks > 0, blockSize < plain.size());
    }
    std::vector<uint8_t> out;
    CArchive ar(out);
    // The drain's exception propagates out of the storing call.
    ar.DrainOutputEvery(1000, [](std::vector<uint8_t>&) { throw CArchiveException("disk full"); });
    EXPECT_THROW(storeAll(ar), CArchiveException);
}

TEST(ArchiveTest, ArchiveRefusesTheWrongDirection) {
    std::vector<uint8_t> out;
    CArchive store(out);
    int32_t v = 0;
    // A storing archive refuses reads and a loading one refuses writes, each with
    // CArchiveException.
    EXPECT_THROW(store >> v, CArchiveException);
    std::vector<uint8_t> in{1, 0, 0, 0};
    CArchive load(in.data(), in.size());
    EXPECT_THROW(load << v, CArchiveException);
}

// Registration makes each class findable by its name; an unregistered name gives nullptr.
TEST(ArchiveTest, ClassesAreFoundByName) {
    EXPECT_EQ(CRuntimeClass::FromName("CTestItem"), &CTestItem::classInfo);
    EXPECT_EQ(CRuntimeClass::FromName("CTestVersioned"), &CTestVersioned::classInfo);
    EXPECT_EQ(CRuntimeClass::FromName("CTestNoSuchClass"), nullptr);
}

}  // namespace
