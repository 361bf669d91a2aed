// The archive reader on malformed and truncated input: every case must raise
// CArchiveException, and (under the sanitizer build) read no byte past the
// data and leak none of the objects created before the fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "ArchiveBytes.h"

namespace {

// A list element whose whole record is one int32, so each item costs a tag plus 4 bytes.
class CHostileItem : public CObject {
    ZELK_DECLARE_SERIAL(CHostileItem)
public:
    int32_t value = 0;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << value;
        else ar >> value;
    }
};

// Holds a label and an owning list of items, so a case can make objects and then fault inside a
// list nested in another object.
class CHostileHolder : public CObject {
    ZELK_DECLARE_SERIAL(CHostileHolder)
public:
    std::string label;
    COwnedObjArray<CHostileItem> items;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << label;
            ar.WriteObjectList(items);
        } else {
            ar >> label;
            ar.ReadObjectList(items);
        }
    }
};

// Two registered classes whose names are 63 and 64 bytes long: the longest
// name a file may hold, and one past it.
class CHostileLongNamexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx : public CObject {
    ZELK_DECLARE_SERIAL(CHostileLongNamexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx)
};
class CHostileLongNamexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxy : public CObject {
    ZELK_DECLARE_SERIAL(CHostileLongNamexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxy)
};

// Each class is registered with schema 1 and false, the form ArchiveTest calls exact-match, so a
// declaration with any other schema is refused.
ZELK_IMPLEMENT_SERIAL(CHostileItem, 1, false)
ZELK_IMPLEMENT_SERIAL(CHostileHolder, 1, false)
ZELK_IMPLEMENT_SERIAL(CHostileLongNamexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx, 1, false)
ZELK_IMPLEMENT_SERIAL(CHostileLongNamexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxy, 1, false)

const std::string kName63 = "CHostileLongNamexxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
// One byte longer than kName63, matching the registered class name that ends in "y".
const std::string kName64 = kName63 + "y";

using Reader = std::function<void(CArchive&)>;

// Each reader keeps what it reads in a local, so when a fault throws, unwinding destroys whatever
// had already been read.
void ReadString(CArchive& ar) {
    std::string s;
    ar >> s;
}

// Wants every element to be a new CHostileItem; back-references, null tags and other classes in
// the list are the faults it meets.
void ReadItemList(CArchive& ar) {
    COwnedObjArray<CHostileItem> list;
    ar.ReadObjectList(list);
}

void ReadHolderList(CArchive& ar) {
    COwnedObjArray<CHostileHolder> list;
    ar.ReadObjectList(list);
}

// Reads object references of any class until the data ends, owning the new
// objects and not the back-references.
void ReadObjects(CArchive& ar) {
    // Back-references return pointers already held here, so only pointers not yet owned are taken;
    // the null tag gives nullptr and is skipped. Without that check a back-reference would be
    // deleted twice.
    std::vector<std::unique_ptr<CObject>> owned;
    while (ar.BytesLeft() > 0) {
        // No class and false accept an object of any class, new or referred back to.
        CObject* obj = ar.ReadObject(nullptr, false);
        bool known = std::any_of(owned.begin(), owned.end(),
                                 [obj](const std::unique_ptr<CObject>& p) { return p.get() == obj; });
        if (obj != nullptr && !known) owned.emplace_back(obj);
    }
}

// Reads with the data in a buffer of exactly its size, so that reading past
// the end is seen by the address sanitizer.
void ReadExact(const std::vector<uint8_t>& bytes, size_t size, const Reader& reader) {
    // Copies only the first size bytes, so a truncated case reads from a buffer that really ends
    // where the data ends.
    std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + static_cast<long>(size));
    CArchive ar(exact.data(), exact.size());
    reader(ar);
}

// One hostile input: a trace label, the bytes, and the reader that must throw on them.
struct HostileCase {
    const char* label;
    ArchiveBytes bytes;
    Reader reader;
};

// A fresh builder for each case, so the chained calls that follow start from empty bytes.
ArchiveBytes Bytes() { return ArchiveBytes{}; }

// One item of class 1 (object 2), to refer back to.
ArchiveBytes OneItem() { return std::move(Bytes().newClass(1, "CHostileItem").i32(5)); }

TEST(ArchiveHostileTest, MalformedInputRaisesArchiveException) {
    // Tags are u16: 0 is null, 0xFFFF declares a new class, 0x8000|n is a new object of class
    // number n, any other value refers back to object n, and 0x7FFF escapes to a u32 big tag.
    // Classes and objects share one numbering: in OneItem the class is 1 and its object 2, so
    // 0x8002 names an object as a class and 0x0003 names no number. Strings prefix a u8 length,
    // 0xFF then a u16, and 0xFFFF then a u32; 0xFFFE after 0xFF marks wide text.
    const std::vector<HostileCase> cases = {
        {"string length past the end", Bytes().u8(5).text("ab"), ReadString},
        {"u16 string length past the end", Bytes().u8(0xFF).u16(0x1000).text("a"), ReadString},
        {"u32 string length past the end", Bytes().u8(0xFF).u16(0xFFFF).u32(0xFFFFFFFF).text("a"),
         ReadString},
        {"wide length past the end", Bytes().u8(0xFF).u16(0xFFFE).u8(4).u16('A'), ReadString},
        {"wide u32 length past the end",
         Bytes().u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFFF).u32(0x7FFFFFFF).u16('A'), ReadString},
        {"odd byte left for a wide character", Bytes().u8(0xFF).u16(0xFFFE).u8(1).u8('A'), ReadString},
        {"wide marker twice", Bytes().u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFFE).u8(1).u16('A'),
         ReadString},
        {"list count past the end", Bytes().u16(16).append(OneItem().v), ReadItemList},
        {"u32 list count past the end", Bytes().u16(0xFFFF).u32(0xFFFFFFFF).append(OneItem().v),
         ReadItemList},
        {"unknown class name", Bytes().u16(1).newClass(1, "CNoSuchClass").i32(0), ReadObjects},
        {"class name over 63 bytes", Bytes().u16(1).newClass(1, kName64), ReadObjects},
        {"empty class name", Bytes().u16(1).u16(0xFFFF).u16(1).u16(0), ReadItemList},
        {"class name past the end", Bytes().u16(1).u16(0xFFFF).u16(1).u16(40).text("CHostile"),
         ReadItemList},
        {"schema mismatch on an exact-match class", Bytes().u16(1).newClass(2, "CHostileItem").i32(0),
         ReadItemList},
        {"back-reference where a new object is required", Bytes().u16(2).append(OneItem().v).u16(2),
         ReadItemList},
        {"big back-reference where a new object is required",
         Bytes().u16(2).append(OneItem().v).u16(0x7FFF).u32(2), ReadItemList},
        {"null element in an owning list", Bytes().u16(1).u16(0), ReadItemList},
        {"element of another class in a typed list", Bytes().u16(1).newClass(1, "CHostileHolder"),
         ReadItemList},
        {"class reference that names an object", OneItem().u16(0x8002).i32(0), ReadObjects},
        {"big class reference that names an object", OneItem().u16(0x7FFF).u32(0x80000002).i32(0),
         ReadObjects},
        {"object reference that names a class", OneItem().u16(0x0001), ReadObjects},
        {"big object reference that names a class", OneItem().u16(0x7FFF).u32(1), ReadObjects},
        {"object reference to an unused number", OneItem().u16(0x0003), ReadObjects},
        {"class reference to an unused number", OneItem().u16(0x8003).i32(0), ReadObjects},
        {"class reference zero", Bytes().u16(0x8000).i32(0), ReadObjects},
        {"big class reference zero", Bytes().u16(0x7FFF).u32(0x80000000).i32(0), ReadObjects},
        {"big object reference zero", Bytes().u16(0x7FFF).u32(0), ReadObjects},
        {"big object reference far past the numbers", OneItem().u16(0x7FFF).u32(0x7FFFFFFF), ReadObjects},
        {"fault inside a nested list after objects were made",
         Bytes().u16(1).newClass(1, "CHostileHolder").u8(1).text("h").u16(2)
             .newClass(1, "CHostileItem").i32(1).u16(0),
         ReadHolderList},
        {"nested list refers back to its holder",
         Bytes().u16(1).newClass(1, "CHostileHolder").u8(0).u16(1).u16(0x0002), ReadHolderList},
    };
    // SCOPED_TRACE attaches the label, so a case that fails to throw is named in the failure.
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(ReadExact(c.bytes.v, c.bytes.v.size(), c.reader), CArchiveException);
    }
}

// The class declares no record of its own, so the declaration alone is a whole object; a 63-byte
// name sits exactly at the limit the 64-byte case crosses.
TEST(ArchiveHostileTest, ClassNameOf63BytesIsAccepted) {
    ArchiveBytes in = Bytes().newClass(1, kName63);
    EXPECT_NO_THROW(ReadExact(in.v, in.v.size(), ReadObjects));
}

// A valid archive that holds every string, count and tag form the reader
// knows, with objects nested in lists.
struct ValidArchive {
    // Filled by the constructor with every form the writer makes, plus big tags added by hand.
    std::vector<uint8_t> bytes;

    // Numbers are given as written: holder class 1 and object 2, item class 3 and items 4 and 5,
    // the empty holder 6, then the three loose items 7 to 9.
    ValidArchive() {
        COwnedObjArray<CHostileHolder> holders;
        auto* full = new CHostileHolder;
        full->label = "full";
        for (int i = 0; i < 2; ++i) {
            auto* item = new CHostileItem;
            item->value = i;
            full->items.Add(item);
        }
        holders.Add(full);
        holders.Add(new CHostileHolder);  // empty label and list
        COwnedObjArray<CHostileItem> items;
        for (int i = 0; i < 3; ++i) items.Add(new CHostileItem);

        CArchive ar(bytes);
        // In turn these cover a plain int, a short string, text that fits Windows-1252 (euro and
        // e-acute, one byte each), a 300-byte string needing the u16 length, text that must go
        // wide (omega and an astral character) and a float.
        ar << int32_t{26140417} << std::string("abc") << std::string("\xE2\x82\xAC\xC3\xA9")
           << std::string(300, 'z') << std::string("\xCE\xA9\xF0\x9F\x98\x80") << 2.5f;
        // 70000 is above 0xFFFE, so the count takes the escape to u32.
        ar.WriteCount(70000);
        ar.WriteObjectList(holders);  // classes 1 and 3, objects 2, 4, 5, 6
        ar.WriteObjectList(items);    // objects 7, 8, 9
        // Refers back to the second loose item, object 8; the null object after it takes no
        // number.
        ar.WriteObject(items[1]);
        ar.WriteObject(nullptr);
        // The writer needs 0x7FFF numbers before it makes big tags: append
        // a new object of class 3 and a reference to it in that form.
        ArchiveBytes big;
        // 0x80000003 is a new object of class 3, CHostileItem, with value 42; it takes number 10,
        // and the second big tag refers back to it.
        big.u16(0x7FFF).u32(0x80000003).i32(42).u16(0x7FFF).u32(10);
        bytes.insert(bytes.end(), big.v.begin(), big.v.end());
    }

    // Reads in the same order as written; ending with no bytes left proves every form was used up
    // exactly.
    static void Read(CArchive& ar) {
        int32_t version = 0;
        std::string a, b, c, d;
        float f = 0;
        ar >> version >> a >> b >> c >> d >> f;
        EXPECT_EQ(d, "\xCE\xA9\xF0\x9F\x98\x80");
        EXPECT_EQ(ar.ReadCount(), 70000u);
        COwnedObjArray<CHostileHolder> holders;
        ar.ReadObjectList(holders);
        COwnedObjArray<CHostileItem> items;
        ar.ReadObjectList(items);
        EXPECT_EQ(ar.ReadObject(nullptr, false), items[1]);
        EXPECT_EQ(ar.ReadObject(nullptr, false), nullptr);
        // Read with true as a new object, so its ownership passes to late; the next read refers
        // back to it by number 10.
        std::unique_ptr<CObject> late(ar.ReadObject(&CHostileItem::classInfo, true));
        EXPECT_EQ(static_cast<CHostileItem*>(late.get())->value, 42);
        EXPECT_EQ(ar.ReadObject(&CHostileItem::classInfo, false), late.get());
        EXPECT_EQ(holders[0]->items.GetSize(), 2);
        EXPECT_EQ(ar.BytesLeft(), 0u);
    }
};

// Every prefix from 0 bytes to one short of the whole must throw, and a truncation that reads
// cleanly or crashes fails here. The full read is asserted first, so any such failure comes from
// the cut and not from the archive.
TEST(ArchiveHostileTest, EveryTruncationRaisesArchiveException) {
    ValidArchive archive;
    const std::vector<uint8_t>& bytes = archive.bytes;
    ASSERT_NO_THROW(ReadExact(bytes, bytes.size(), ValidArchive::Read));
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_THROW(ReadExact(bytes, size, ValidArchive::Read), CArchiveException);
    }
}

}  // namespace
