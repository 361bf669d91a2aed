#pragma once
// The exporters' text file: every "\n" written goes out as CR LF (the
// formats are Windows text files), numbers are formatted in the C locale
// whatever the program's locale, and every write and the close are checked,
// so a full disk is reported instead of leaving a truncated file unnoticed.
// The text goes to a temporary file beside the target, which Close renames
// over it once all is written and flushed (CReplacingFileWriter): a failed
// or abandoned export leaves the file that was there as it was.
//
// Printf formats the conversions the writers use ("%f", "%.6f", "%i", "%d",
// "%s", "%%") itself, byte for byte as the C library does in the C locale,
// without switching locales per call; any other format goes through the C
// library. CTextLine puts the writers' fixed lines together straight in
// the buffer, the same bytes as Printf without a format to read per line.
//
//     CTextFileWriter out;
//     if (!out.Open(path)) { ReportSaveFailure(); return; }
//     out.Printf("v %f %f %f\n", x, y, z);
//     if (!out.Close()) ReportSaveFailure();

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/FileBytes.h"

// The longest text FormatFixed6 writes: the sign, 309 digits of the largest
// double, the point and six decimals.
inline constexpr size_t kFixed6TextSize = 320;

// Writes value as printf("%f") writes it in the C locale (six decimals,
// exact rounding of the binary value, ties to even; "nan", "-inf" and so
// on as the C library writes them) into text, which holds kFixed6TextSize
// characters; returns the length. Not terminated.
size_t FormatFixed6(double value, char* text);
// FormatFixed6 of a float (the model's numbers), returning the text's end:
// the common case without the checks a double needs.
char* WriteFloatFixed6(float value, char* text);
// The text of value as printf("%i") writes it, returning its end; text
// holds 11 characters.
char* WriteInteger(int value, char* text);
// The text of value as printf("%i") writes it, for 1 to 99,999,999, packed
// in a word: the first digit in the lowest byte, zero bytes after the last.
// 0 for any other value.
uint64_t PackedIntegerText(int value);
// Puts text packed by PackedIntegerText (not 0) at at, which holds 8
// characters; returns its end.
inline char* PutPackedText(uint64_t text, char* at) {
    std::memcpy(at, &text, 8);
    return at + (71 - __builtin_clzll(text)) / 8;
}
// Puts the characters ('\r', '\n') that end a line at at, returning the end.
inline char* PutLineEnd(char* at) {
    std::memcpy(at, "\r\n", 2);
    return at + 2;
}

// " %f" for each of count values in turn (floats passed to printf),
// returning the end; text holds count * (kFixed6TextSize + 1) characters.
char* WriteSpacedFixed6(const float* values, size_t count, char* text);
inline char* WriteSpacedFixed6(std::initializer_list<float> values, char* text) {
    return WriteSpacedFixed6(values.begin(), values.size(), text);
}

// A short text kept with its length, copied into a line in one move of
// fixed size: a piece written over and over (the same vertex's numbers on
// every corner that uses it) is formatted once.
template <size_t Capacity = 47>
struct SShortText {
    static constexpr size_t kCapacity = Capacity;
    char text[kCapacity] = {};
    uint8_t length = 0;

    // Puts the text at at, which holds kCapacity characters; returns its end.
    char* Put(char* at) const {
        std::memcpy(at, text, sizeof text);
        return at + length;
    }

    // Takes the text when it fits; false (and nothing kept) when not.
    bool Assign(const char* from, size_t size) {
        if (size > kCapacity) return false;
        std::memcpy(text, from, size);
        length = static_cast<uint8_t>(size);
        return true;
    }
};

class CTextRun;

// A short text known when compiling (a line's prefix or suffix), given as a
// template argument: put with moves of its very size.
template <size_t N>
struct SFixedText {
    static constexpr size_t size = N - 1;
    char text[N] = {};

    // Implicit: made from the literal written as the template argument.
    constexpr SFixedText(const char (&from)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = from[i];
    }
    char* Put(char* at) const {
        std::memcpy(at, text, size);
        return at + size;
    }
};

// The texts of lines of numbers written lately, found by the numbers' bits:
// the corners around a vertex mostly share their normal and texture
// coordinate, so a line of them is mostly copied instead of formatted. Each
// line has one place (the last line with its hash keeps it); lines of
// small numbers only are kept. Lines are taken in stretches, and how the
// last stretch went decides how the next is looked up:
// - where nearly every line repeats the one before (the texture
//   coordinates of a model without a texture, the normals of flat faces),
//   a line is compared with the one before first: cheaper than the table,
//   and the comparison's outcome is foreseeable;
// - where lines seldom repeat, looking them up costs more than it saves:
//   they are formatted without a look, only compared with the line just
//   written (a flat face's corners share their normal);
// - else each line is looked up in the table (by WriteCornerLines only
//   when not the line of the item's corner before: a flat face's corners
//   share their normal).
// The table is the thread's own and kept from one export to the next: an
// entry is the text of its numbers whichever export made it, so a later
// export uses it as it is, and the table (megabytes) is neither made nor
// cleared again. Writers on one thread share it.
// Capacity is the longest text kept: by default " -dd.dddddd" for each
// value (below 100).
template <size_t Count, size_t Capacity = Count * 11>
class CRecentSpacedNumbers {
public:
    using CText = SShortText<Capacity>;

    CRecentSpacedNumbers() : m_entries(ThreadTable()), m_last(&m_entries[kEntries]) {
        // The line before starts as that of zeros: a text always at hand.
        Format(*m_last, SKey{});
    }
    CRecentSpacedNumbers(const CRecentSpacedNumbers&) = delete;
    CRecentSpacedNumbers& operator=(const CRecentSpacedNumbers&) = delete;

    // The text of " %f" of each value, kept here: the line before's, found
    // in the table, or formatted and kept. Null when it is too long to keep
    // (the caller formats it then). Valid until the next call. Inline: a
    // line of a few numbers costs about as much as the call would.
    [[gnu::always_inline]] const CText* Find(const float (&values)[Count]) {
        const SKey key = SKey::Of(values);
        if (--m_left <= 0) NextStretch();
        if (m_mode != EMode::Table && key == SKey::Of(m_last->bits)) {
            ++m_repeated;
            return &m_last->text;
        }
        if (m_mode == EMode::Unlooked) return Keep(m_entries[kEntries], key, m_last);
        return Look<EMode::Table>(m_entries, key, key, m_last, m_found, m_repeated);  // the table only
    }

    // " %f" of each value written at at, which holds Count *
    // (kFixed6TextSize + 1) characters; returns the end.
    [[gnu::always_inline]] char* Write(const float (&values)[Count], char* at) {
        if (const CText* text = Find(values)) return text->Put(at);
        return WriteSpacedFixed6(values, Count, at);
    }

    // " %f" of each of the values (a vertex's coordinates), each a line of
    // one number looked up on its own: coordinates repeat from vertex to
    // vertex (the vertices of a face on an axis' plane, of a grid's row or
    // column) more often than whole positions. While lines go without a
    // look, all are formatted in one piece. at holds N * (kFixed6TextSize +
    // 1) characters; returns the end.
    template <size_t N>
    [[gnu::always_inline]] char* WriteEach(const float (&values)[N], char* at)
        requires(Count == 1)
    {
        if (m_mode == EMode::Unlooked) {
            if (--m_left <= 0) NextStretch();
            return WriteSpacedFixed6(values, N, at);
        }
        for (float value : values) at = Write({value}, at);
        return at;
    }

    // The lines of the items' corners, item after item, each line Prefix,
    // " %f" of each of the corner's Count numbers ((item.*Corners)[c], Count
    // floats), Suffix and the line end; Prefix and Suffix hold no line end.
    // The bytes Write writes, in fewer steps a line: a stretch's lines are
    // taken in a loop made for its way of looking up, without calls while
    // the lines are found, so that the look-up's state stays in registers.
    template <auto Corners, SFixedText Prefix, SFixedText Suffix, class Item>
    [[gnu::always_inline]] void WriteCornerLines(CTextRun& run, const std::vector<Item*>& items);

private:
    static constexpr int kHashBits = 15;
    static constexpr size_t kEntries = size_t{1} << kHashBits;
    static constexpr int kStretch = 1024;
    enum class EMode : uint8_t { Table, RepeatsFirst, Unlooked };
    // The bits of a line's numbers, two numbers to a word (as the
    // numbers lie in memory): compared and hashed a word at a time, in
    // registers.
    struct SKey {
        uint64_t words[(Count + 1) / 2] = {};

        // The key of the Count floats at numbers.
        [[gnu::always_inline]] static SKey Of(const void* numbers) {
            const char* const bytes = static_cast<const char*>(numbers);
            SKey key;
            for (size_t i = 0; i < Count; i += 2) {
                uint64_t word = 0;
                if (i + 1 < Count) {
                    std::memcpy(&word, bytes + 4 * i, 8);
                } else {
                    uint32_t half = 0;
                    std::memcpy(&half, bytes + 4 * i, 4);
                    word = half;
                }
                key.words[i / 2] = word;
            }
            return key;
        }
        bool operator==(const SKey&) const = default;
    };
    struct SEntry {
        uint32_t bits[Count] = {};
        CText text;
    };
    // The table, and after it the place of the last line formatted without a look.
    static SEntry* ThreadTable() {
        static thread_local const std::unique_ptr<SEntry[]> table(new SEntry[kEntries + 1]);
        return table.get();
    }
    // The values' text, formatted and kept in entry; null (and the entry
    // as it was) when too long to keep.
    [[gnu::noinline]] static const CText* Format(SEntry& entry, SKey key) {
        float values[Count];
        std::memcpy(values, key.words, sizeof values);
        char text[Count * (kFixed6TextSize + 1)];
        if (!entry.text.Assign(text, static_cast<size_t>(WriteSpacedFixed6(values, Count, text) - text))) return nullptr;
        std::memcpy(entry.bits, values, sizeof entry.bits);
        return &entry.text;
    }
    // The place of key in the table.
    [[gnu::always_inline]] static size_t Slot(const SKey& key) {
        // Two numbers to a multiplication, the products side by side: the
        // top bits of each depend on every bit below them.
        uint64_t hash = 0;
        for (size_t i = 0; i < std::size(key.words); ++i)
            hash ^= key.words[i] * (i % 2 == 0 ? 0x9E3779B97F4A7C15ull : 0xC2B2AE3D27D4EB4Full);
        return hash >> (64 - kHashBits);
    }
    // The text of the line of key when Mode finds it kept (counted in found
    // or repeated; last is then this line's entry), else null (and nothing
    // changed). last is the entry of the line before, previous its key
    // (every entry last points at holds the text of its bits); Table looks
    // at it only when firstPrevious.
    template <EMode Mode, bool firstPrevious = false>
    [[gnu::always_inline]] static const CText* Found(SEntry* entries, const SKey& key, const SKey& previous,
                                                     SEntry*& last, int& found, int& repeated) {
        if ((Mode != EMode::Table || firstPrevious) && key == previous) {
            // As the table would find it.
            if (Mode == EMode::Table) ++found;
            ++repeated;
            return &last->text;
        }
        if (Mode == EMode::Unlooked) return nullptr;
        SEntry& entry = entries[Slot(key)];
        if (entry.text.length == 0 || !(SKey::Of(entry.bits) == key)) return nullptr;
        if (Mode == EMode::Table) repeated += &entry == last;
        last = &entry;
        ++found;
        return &entry.text;
    }
    // The text of the line of key as Mode looks it up (previous as Found
    // takes it): found, or else formatted and kept (in the key's place, or
    // without a look in the place after the table). Null when too long to
    // keep.
    template <EMode Mode>
    [[gnu::always_inline]] static const CText* Look(SEntry* entries, const SKey& key, const SKey& previous,
                                                    SEntry*& last, int& found, int& repeated) {
        if (const CText* text = Found<Mode>(entries, key, previous, last, found, repeated)) return text;
        return Keep(entries[Mode == EMode::Unlooked ? kEntries : Slot(key)], key, last);
    }
    // Format, the entry then the line before.
    [[gnu::always_inline]] static const CText* Keep(SEntry& entry, const SKey& key, SEntry*& last) {
        const CText* const text = Format(entry, key);
        if (text != nullptr) last = &entry;
        return text;
    }
    // The corners of an Item: the length of its array Corners.
    template <auto Corners, class Item>
    static constexpr size_t kCornersOf =
        std::extent_v<std::remove_reference_t<decltype(std::declval<Item&>().*Corners)>>;
    // The lines of corners of items [from, to) of the list of count, as
    // WriteCornerLines writes them, looked up as Mode looks.
    template <EMode Mode, auto Corners, SFixedText Prefix, SFixedText Suffix, class Item>
    [[gnu::always_inline]] void WriteCornerLinesIn(CTextRun& run, Item* const* items, size_t from, size_t to,
                                                   size_t count);
    // Where WriteFoundLines stopped: the end of its text, the item and corner
    // whose line was not found (the end of the items when all were), and
    // what it found (last the last line's entry).
    struct SFoundLines {
        char* at;
        SEntry* last;
        size_t item, corner;
        int found, repeated;
    };
    // The lines of corners of items [from, to) of the list of count, put at
    // at as WriteCornerLines puts them, up to the first line Mode does not
    // find. Without calls, so that its state stays in registers.
    template <EMode Mode, auto Corners, SFixedText Prefix, SFixedText Suffix, class Item>
    [[gnu::noinline]] static SFoundLines WriteFoundLines(Item* const* items, size_t from, size_t to, size_t count,
                                                         char* at, SEntry* entries, SEntry* last);
    // The lines of count corners from first on, as WriteCornerLinesIn
    // writes them, looked up as Mode looks; returns the end.
    template <EMode Mode, SFixedText Prefix, SFixedText Suffix, class Corner>
    [[gnu::noinline]] char* WriteLines(const Corner* first, size_t count, char* at) {
        for (const Corner* corner = first; corner < first + count; ++corner) {
            at = Prefix.Put(at);
            const SKey key = SKey::Of(corner);
            if (const CText* text = Look<Mode>(m_entries, key, SKey::Of(m_last->bits), m_last, m_found, m_repeated)) {
                at = text->Put(at);
            } else {
                float values[Count];
                std::memcpy(values, corner, sizeof values);
                at = WriteSpacedFixed6(values, Count, at);
            }
            at = PutLineEnd(Suffix.Put(at));
        }
        return at;
    }
    // Chooses how the next stretch's lines are looked up.
    void NextStretch() {
        if (m_mode == EMode::Unlooked && --m_unlookedStretches > 0) {
            // Lines written without a look: the table is tried again later.
        } else if (m_repeated * 8 >= kStretch * 7) {
            m_mode = EMode::RepeatsFirst;
        } else if (m_mode != EMode::Unlooked && (m_found + m_repeated) * 4 < kStretch) {
            // Found in less than a quarter of the stretch: the lines do not repeat.
            m_mode = EMode::Unlooked;
            m_unlookedStretches = 15;
        } else {
            m_mode = EMode::Table;
        }
        m_left = kStretch;
        m_found = m_repeated = 0;
    }

    SEntry* const m_entries;
    SEntry* m_last;  // the line before (or the last kept before it, when that was too long to keep)
    EMode m_mode = EMode::Table;
    int m_left = kStretch;          // lines left in this stretch
    int m_found = 0, m_repeated = 0;  // in this stretch: found in the table, equal to the line before
    int m_unlookedStretches = 0;    // stretches still to be written without a look
};

// A running number (from 1) kept as its digits and counted up in place:
// writing the next number costs a few operations on one word instead of a
// conversion.
class CCountingText {
public:
    // Next makes the number after last (not negative).
    explicit CCountingText(int64_t last = 0) : m_number(last) {
        for (int64_t rest = last % kPastEightDigits, place = 0; rest > 0; rest /= 10, place += 8)
            m_digits += static_cast<uint64_t>(rest % 10) << place;
    }
    // Counts up by one.
    void Next() {
        ++m_number;
        if (m_number >= kPastEightDigits) return;  // written by WriteInteger
        // +1 carries through the nines (0xFF) and leaves them 0x00: those
        // become zeros (0xF6) again.
        const uint64_t digits = m_digits + 1;
        const int wrapped = __builtin_ctzll(digits) / 8;
        m_digits = digits + (kZeros & ((uint64_t{1} << (8 * wrapped)) - 1));
    }
    // Writes the number as printf("%i") writes it, returning the end; at
    // holds 11 characters.
    char* Write(char* at) const {
        if (m_number >= kPastEightDigits) return WriteInteger(static_cast<int>(m_number), at);
        return PutPackedText(Packed(), at);
    }

    // The character lead and the number's text after it, packed as
    // PackedIntegerText packs a number (lead in the lowest byte); 0 past
    // seven digits. Not before the first Next.
    uint64_t PackedAfter(char lead) const {
        if (m_number >= kPastSevenDigits) return 0;
        return Packed() << 8 | static_cast<uint8_t>(lead);
    }

    // Counts up by three, the three numbers' texts each after the character
    // lead packed as PackedAfter packs them into texts, when all three have
    // one length of at most seven digits; returns that length with the lead
    // (the texts go one after another at that step). 0, nothing counted,
    // for any other three.
    [[gnu::always_inline]] int NextThreeAfter(char lead, uint64_t (&texts)[3]) {
        if (m_number + 3 >= kPastSevenDigits) return 0;
        if ((m_digits & 0xFF) <= 0xF6 + 6) {
            // Only the last digit changes: one text, its last byte counted up.
            const int leadingZeros = __builtin_clzll((m_digits + 3) ^ kZeros) / 8;
            const uint64_t text =
                __builtin_bswap64(m_digits + 1 - 0xC6C6C6C6C6C6C6C6ull) >> (8 * leadingZeros) << 8 |
                static_cast<uint8_t>(lead);
            const uint64_t step = uint64_t{1} << (8 * (8 - leadingZeros));
            texts[0] = text;
            texts[1] = text + step;
            texts[2] = text + 2 * step;
            m_digits += 3;
            m_number += 3;
            return 9 - leadingZeros;
        }
        const uint64_t first = Plus(m_digits, 1), second = Plus(m_digits, 2), third = Plus(m_digits, 3);
        // The numbers are above 0: each has a digit that is no zero byte.
        const int leadingZeros = __builtin_clzll(third ^ kZeros) / 8;
        if (__builtin_clzll(first ^ kZeros) / 8 != leadingZeros) return 0;
        m_digits = third;
        m_number += 3;
        const uint64_t digits[3] = {first, second, third};
#pragma GCC unroll 3
        for (int i = 0; i < 3; ++i)
            texts[i] = __builtin_bswap64(digits[i] - 0xC6C6C6C6C6C6C6C6ull) >> (8 * leadingZeros) << 8 |
                       static_cast<uint8_t>(lead);
        return 9 - leadingZeros;
    }

    // Writes "/" and the number, twice (a face corner's texture coordinate
    // and normal), returning the end; at holds 24 characters.
    char* WriteTwice(char* at) const {
        if (m_number >= kPastEightDigits) {
            *at = '/';
            at = WriteInteger(static_cast<int>(m_number), at + 1);
            *at = '/';
            return WriteInteger(static_cast<int>(m_number), at + 1);
        }
        const uint64_t text = Packed();
        *at = '/';
        at = PutPackedText(text, at + 1);
        *at = '/';
        return PutPackedText(text, at + 1);
    }

private:
    static constexpr int64_t kPastEightDigits = 100000000;
    static constexpr int64_t kPastSevenDigits = 10000000;
    static constexpr uint64_t kZeros = 0xF6F6F6F6F6F6F6F6ull;

    // digits (below 10^8 - step) plus step (below 10): a sum that carries
    // out of a digit leaves it as its plain value (top bit clear, below
    // 0xF6), which then gets its 0xF6 back.
    static uint64_t Plus(uint64_t digits, uint64_t step) {
        const uint64_t sum = digits + step;
        const uint64_t carried = ~sum & 0x8080808080808080ull;
        return sum + (((carried - (carried >> 7)) | carried) & kZeros);
    }

    // The number's text (below 10^8) as PackedIntegerText packs it.
    uint64_t Packed() const {
        const int leadingZeros = __builtin_clzll(m_digits ^ kZeros) / 8;
        // Each byte less 0xC6 is its ASCII digit; the first digit goes first.
        return __builtin_bswap64(m_digits - 0xC6C6C6C6C6C6C6C6ull) >> (8 * leadingZeros);
    }

    int64_t m_number = 0;
    // The eight last digits, the last in the lowest byte, each as its value
    // plus 0xF6 (a nine is 0xFF).
    uint64_t m_digits = kZeros;
};

// The text with every character that ends a line in our readers (CR, LF)
// removed: model texts written into a line cannot start another.
std::string OneLineText(std::string_view text);
// OneLineText without the double quote as well: for texts written between quotes.
std::string QuotedFieldText(std::string_view text);

class CTextFileWriter {
public:
    CTextFileWriter();
    // A writer destroyed without Close removes its temporary file; the
    // target stays as it was.
    ~CTextFileWriter();
    CTextFileWriter(const CTextFileWriter&) = delete;
    CTextFileWriter& operator=(const CTextFileWriter&) = delete;

    // Starts the file that will replace the one at path; false when it
    // cannot be made (a missing folder, a target that is no regular file or
    // may not be written).
    bool Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }

    // Writes the text with each "\n" as CR LF.
    void Write(std::string_view text);
    // printf-style formatting in the C locale, then Write.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Close for files that belong together (a model and its material
    // library): every file is written and flushed before the first replaces
    // its target, and either all replace their targets or none does
    // (CReplacingFileWriter::CommitTogether). A writer that is not open is
    // passed over unless a write to it failed.
    static bool CloseTogether(CTextFileWriter& first, CTextFileWriter& second);

    // Writes the rest, flushes and renames the file over the target; false
    // (and the target as it was) when any write, the flush or the rename
    // failed. Closing a writer that is not open returns whether it ever failed.
    bool Close();
    // Whether a write has failed so far (waits for the text handed over).
    bool Failed();
    // The room of the buffer blocks made since Open: one block of about a
    // megabyte however long the file (more only for a single text longer
    // than that), as the written block is filled again.
    size_t BlockBytesMade() const { return m_blockBytesMade; }

private:
    friend class CTextLine;
    friend class CTextRun;

    // Hands the buffer's text to the file: all of it, or only its whole
    // megabytes (the rest stays to open the next block).
    void FlushBuffer(bool wholeMegabytes = false);
    // Gives the buffer its whole room: a block handed back empty takes it
    // without clearing it.
    void FillBlockRoom();
    // Room for size more bytes after at, the end of the text put together
    // so far (the buffer may move); returns where at now is.
    char* Grow(char* at, size_t size);
    // The text up to end is complete: written out once a block is full.
    void Commit(char* end) {
        if (reinterpret_cast<uintptr_t>(end) < reinterpret_cast<uintptr_t>(m_flushAt)) m_at = end;
        else CommitBlock(end);
    }
    // Commit of the text that fills a block (or of a writer not open).
    void CommitBlock(char* end);
    // Where a committed text sends the block to the file: null (every
    // commit) while not open.
    void SetFlushPoint();
    // Appends the text to the buffer as it is.
    void AppendRaw(const char* text, size_t size);
    // Appends the text to the buffer with each "\n" as CR LF.
    void Append(std::string_view text);
    // Formats with the conversions listed above; false, with nothing
    // written, for a format that holds another.
    bool FormatSimple(const char* format, std::va_list args);

    std::unique_ptr<CReplacingFileWriter> m_file;
    // The buffer: the next block of the file, its whole megabytes handed
    // to m_file once full. Its bytes up to m_end are room; those up to m_at
    // are text. m_file writes the block on this thread and gives it back,
    // to be filled again without being cleared.
    CFileBlock m_block;
    size_t m_blockBytesMade = 0;
    std::string m_carried;  // the text past a block's whole megabytes, on its way to the next
    char* m_at = nullptr;
    char* m_end = nullptr;
    char* m_flushAt = nullptr;
    bool m_failed = false;
};

// One line put together in the writer's buffer, piece by piece, each piece
// as Printf writes its conversion; End adds the line end (CR LF). A line
// left without End is not written.
//
//     CTextLine(out).Text("v ").Fixed6(x).Text(" ").Fixed6(y).End();
class CTextLine {
public:
    explicit CTextLine(CTextFileWriter& out) : m_out(out), m_at(out.m_at), m_end(out.m_end) {}
    CTextLine(const CTextLine&) = delete;
    CTextLine& operator=(const CTextLine&) = delete;

    // "%f" and "%.6f" of a float passed to printf.
    CTextLine& Fixed6(float value) {
        Room(kFixed6TextSize);
        m_at = WriteFloatFixed6(value, m_at);
        return *this;
    }
    // " %f" for each value in turn (floats passed to printf).
    CTextLine& SpacedFixed6(std::initializer_list<float> values);
    // "%f" and "%.6f".
    CTextLine& Fixed6(double value) {
        Room(kFixed6TextSize);
        m_at += FormatFixed6(value, m_at);
        return *this;
    }
    // "%i" and "%d".
    CTextLine& Integer(int value) {
        Room(11);
        m_at = WriteInteger(value, m_at);
        return *this;
    }
    // The counter's number ("%i").
    CTextLine& Number(const CCountingText& counter) {
        Room(11);
        m_at = counter.Write(m_at);
        return *this;
    }
    // " %f" for each value, copied when the same values were written lately.
    template <size_t Count>
    CTextLine& SpacedFixed6(CRecentSpacedNumbers<Count>& recent, const float (&values)[Count]) {
        Room(Count * (kFixed6TextSize + 1));
        m_at = recent.Write(values, m_at);
        return *this;
    }
    // Pieces put together by write(at), which returns their end, in room
    // for most bytes asked for once: a line of many short pieces without a
    // look at the room for each. What write puts must hold no line end.
    template <class Write>
    CTextLine& Pieces(size_t most, Write&& write) {
        Room(most);
        m_at = write(m_at);
        return *this;
    }
    // The short text as it is: it must hold no line end.
    template <size_t Capacity>
    CTextLine& Text(const SShortText<Capacity>& piece) {
        Room(sizeof piece.text);
        std::memcpy(m_at, piece.text, sizeof piece.text);
        m_at += piece.length;
        return *this;
    }
    // The text as it is: it must hold no line end.
    CTextLine& Text(std::string_view text) {
        Room(text.size());
        std::memcpy(m_at, text.data(), text.size());
        m_at += text.size();
        return *this;
    }
    void End() {
        Room(2);
        std::memcpy(m_at, "\r\n", 2);
        m_out.Commit(m_at + 2);
    }

private:
    void Room(size_t size) {
        if (static_cast<size_t>(m_end - m_at) < size) {
            m_at = m_out.Grow(m_at, size);
            m_end = m_out.m_end;
        }
    }

    CTextFileWriter& m_out;
    char* m_at;
    char* m_end;
};

// Lines put together straight in the writer's buffer, a step at a time:
// a step puts at most kStepRoom bytes at At() and hands their end to Done.
// The place stays in a register from one step to the next, and the room is
// looked at once a step (a few lines) instead of at every piece. Nothing
// else writes to the writer while the run is in use.
//
//     CTextRun run(out);
//     for (...) {
//         char* at = run.At();
//         ... put a triangle's lines at at ...
//         run.Done(at);
//     }
class CTextRun {
public:
    static constexpr size_t kStepRoom = 8192;

    explicit CTextRun(CTextFileWriter& out);
    CTextRun(const CTextRun&) = delete;
    CTextRun& operator=(const CTextRun&) = delete;

    // Where the step puts its text: kStepRoom bytes are free there.
    char* At() const { return m_at; }
    // The step's text is complete up to end.
    void Done(char* end) {
        m_out.m_at = end;
        if (reinterpret_cast<uintptr_t>(end) < reinterpret_cast<uintptr_t>(m_flushAt)) {
            m_at = end;
            return;
        }
        m_out.CommitBlock(end);
        m_at = m_out.m_at;
        m_flushAt = m_out.m_flushAt;
    }

private:
    CTextFileWriter& m_out;
    char* m_at;
    char* m_flushAt;
};

// Visits the items of a list of pointers (a group's triangles) in order,
// the item some places ahead already asked into the cache: the items lie
// scattered over the heap, and the exporters put lines together faster than
// memory hands the next item over otherwise.
// fetchAhead is given the item kAhead places ahead to ask for the bytes the
// visit reads (by their addresses only: the item is not in the cache yet);
// fetchNear the item kNear places ahead (in the cache by then) to ask for
// what it points to, such as a triangle's vertices. The shorter a visit,
// the more places ahead memory must be asked to keep up.
// The list is walked in its own storage (visit must not change it).
template <ptrdiff_t kAhead = 8, ptrdiff_t kNear = 4, class List, class Visit, class FetchAhead, class FetchNear>
void ForEachItemFetchedAhead(const List& items, Visit&& visit, FetchAhead&& fetchAhead, FetchNear&& fetchNear) {
    const auto first = items.begin();
    const ptrdiff_t count = items.end() - first;
    for (ptrdiff_t i = 0; i < count; ++i) {
        if (i + kAhead < count) fetchAhead(*first[i + kAhead]);
        if (i + kNear < count) fetchNear(*first[i + kNear]);
        visit(*first[i]);
    }
}

// The fetchAhead of a visit that reads a whole item: items are taken to
// span at most three cache lines.
template <class Item>
void FetchWholeItem(const Item& item) {
    const char* const at = reinterpret_cast<const char*>(&item);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + 128);
}

// The fetchAhead of a visit that reads only one member of each item (the
// texture coordinates or the normals of a triangle): the one or two cache
// lines the member spans.
template <auto Member>
struct FetchMember {
    template <class Item>
    void operator()(const Item& item) const {
        const auto& member = item.*Member;
        const char* const at = reinterpret_cast<const char*>(&member);
        __builtin_prefetch(at);
        __builtin_prefetch(at + sizeof member - 1);
    }
};

template <size_t Count, size_t Capacity>
template <auto Corners, SFixedText Prefix, SFixedText Suffix, class Item>
inline void CRecentSpacedNumbers<Count, Capacity>::WriteCornerLines(CTextRun& run, const std::vector<Item*>& items) {
    constexpr size_t kCorners = kCornersOf<Corners, Item>;
    static_assert(sizeof((std::declval<Item&>().*Corners)[0]) == Count * sizeof(float));
    for (size_t from = 0; from < items.size();) {
        if (m_left <= 0) NextStretch();
        const size_t to = std::min(items.size(), from + (static_cast<size_t>(m_left) + kCorners - 1) / kCorners);
        switch (m_mode) {
        case EMode::Table:
            WriteCornerLinesIn<EMode::Table, Corners, Prefix, Suffix>(run, items.data(), from, to, items.size());
            break;
        case EMode::RepeatsFirst:
            WriteCornerLinesIn<EMode::RepeatsFirst, Corners, Prefix, Suffix>(run, items.data(), from, to, items.size());
            break;
        case EMode::Unlooked:
            WriteCornerLinesIn<EMode::Unlooked, Corners, Prefix, Suffix>(run, items.data(), from, to, items.size());
            break;
        }
        m_left -= static_cast<int>((to - from) * kCorners);
        from = to;
    }
}

template <size_t Count, size_t Capacity>
template <typename CRecentSpacedNumbers<Count, Capacity>::EMode Mode, auto Corners, SFixedText Prefix,
          SFixedText Suffix, class Item>
inline void CRecentSpacedNumbers<Count, Capacity>::WriteCornerLinesIn(CTextRun& run, Item* const* items, size_t from,
                                                                      size_t to, size_t count) {
    constexpr size_t kCorners = kCornersOf<Corners, Item>;
    // A step holds a batch of items whose lines are all copied, and the
    // rest of one more formatted.
    constexpr size_t kCopiedLine = Prefix.size + CText::kCapacity + Suffix.size + 2;
    constexpr size_t kFormattedLine = Prefix.size + Count * (kFixed6TextSize + 1) + Suffix.size + 2;
    static_assert(kCorners * (kFormattedLine + kCopiedLine) <= CTextRun::kStepRoom);
    constexpr size_t kBatch = (CTextRun::kStepRoom - kCorners * kFormattedLine) / (kCorners * kCopiedLine);
    for (size_t i = from; i < to;) {
        const size_t batchEnd = std::min(to, i + kBatch);
        const SFoundLines found =
            WriteFoundLines<Mode, Corners, Prefix, Suffix>(items, i, batchEnd, count, run.At(), m_entries, m_last);
        m_last = found.last;
        m_found += found.found;
        m_repeated += found.repeated;
        i = found.item;
        char* at = found.at;
        if (found.item < batchEnd) {
            // The rest of the item's lines, formatted where not found.
            at = WriteLines<Mode, Prefix, Suffix>(&(items[i]->*Corners)[found.corner], kCorners - found.corner, at);
            ++i;
        }
        run.Done(at);
    }
}

template <size_t Count, size_t Capacity>
template <typename CRecentSpacedNumbers<Count, Capacity>::EMode Mode, auto Corners, SFixedText Prefix,
          SFixedText Suffix, class Item>
typename CRecentSpacedNumbers<Count, Capacity>::SFoundLines CRecentSpacedNumbers<Count, Capacity>::WriteFoundLines(
    Item* const* items, size_t from, size_t to, size_t count, char* at, SEntry* entries, SEntry* last) {
    constexpr size_t kCorners = kCornersOf<Corners, Item>;
    constexpr size_t kAhead = 32;
    int found = 0, repeated = 0;
    SKey previous = SKey::Of(last->bits);
    for (size_t i = from; i < to; ++i) {
        if (i + kAhead < count) FetchMember<Corners>{}(*items[i + kAhead]);
        const auto& corners = items[i]->*Corners;
#pragma GCC unroll 8
        for (size_t c = 0; c < kCorners; ++c) {
            // The corners of a flat face share their normal: the table is
            // looked at only when the corner's line is not the one before.
            const SKey key = SKey::Of(&corners[c]);
            const CText* const text = c == 0 ? Found<Mode>(entries, key, previous, last, found, repeated)
                                             : Found<Mode, true>(entries, key, previous, last, found, repeated);
            if (text == nullptr) return {at, last, i, c, found, repeated};
            previous = key;
            at = PutLineEnd(Suffix.Put(text->Put(Prefix.Put(at))));
        }
    }
    return {at, last, to, 0, found, repeated};
}

template <class List, class Visit, class FetchNear>
void ForEachItemFetchedAhead(const List& items, Visit&& visit, FetchNear&& fetchNear) {
    ForEachItemFetchedAhead(items, visit, [](const auto& item) { FetchWholeItem(item); }, fetchNear);
}

template <class List, class Visit>
void ForEachItemFetchedAhead(const List& items, Visit&& visit) {
    ForEachItemFetchedAhead(items, visit, [](const auto&) {});
}

// Asks the cache for a triangle's corner vertices (the fetchNear of
// ForEachItemFetchedAhead for passes that read them).
template <class Triangle>
void FetchCornerVertices(const Triangle& triangle) {
    for (const auto* vertex : triangle.vertices) __builtin_prefetch(vertex);
}
