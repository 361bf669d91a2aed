#include "exchange/TextFileWriter.h"

#include <locale.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/FileBytes.h"

namespace {

// The buffer is handed to the file once it holds a megabyte; the room
// beyond lets a line, or a run's step, end in the same block. The file gets whole megabytes
// only (the text past them goes on in the next block), so every write
// starts and ends on a megabyte of the file: the system's cache then takes
// it in large pages, which cost less to fill, to flush and to free than
// the small pages a write across their bounds leaves.
constexpr size_t kFlushSize = 1 << 20;
constexpr size_t kBlockSize = kFlushSize + CTextRun::kStepRoom;

// The C locale, made once; printf through it always writes '.' decimals.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Makes the C locale this thread's locale while in scope.
class CCLocaleScope {
public:
    CCLocaleScope() : m_previous(uselocale(CLocale())) {}
    ~CCLocaleScope() { uselocale(m_previous); }
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// printf("%f") through the C library in the C locale: the case of values
// the exact integer arithmetic below does not cover.
size_t LibraryFixed6(double value, char* text) {
    CCLocaleScope cLocale;
    const int length = std::snprintf(text, kFixed6TextSize, "%f", value);
    return length < 0 ? 0 : std::min(static_cast<size_t>(length), kFixed6TextSize - 1);
}

// "00" to "99".
constexpr auto kTwoDigits = [] {
    std::array<char, 200> digits{};
    for (int i = 0; i < 100; ++i) {
        digits[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        digits[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return digits;
}();

// Writes the six decimals of millionths (below 1,000,000), two at a time.
void WriteSixDecimals(uint32_t millionths, char* text) {
    const uint32_t high = millionths / 10000, low = millionths % 10000;
    std::memcpy(text, &kTwoDigits[2 * high], 2);
    std::memcpy(text + 2, &kTwoDigits[2 * (low / 100)], 2);
    std::memcpy(text + 4, &kTwoDigits[2 * (low % 100)], 2);
}

// quotient = round(scaled / 2^shift), ties to even, for 0 < shift < 128.
template <class Unsigned>
Unsigned RoundedShift(Unsigned scaled, int shift) {
    Unsigned quotient = scaled >> shift;
    const Unsigned remainder = scaled - (quotient << shift);
    const Unsigned half = Unsigned(1) << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
    return quotient;
}

}  // namespace

namespace {
// The digits of n (below 10^8) as eight ASCII bytes, the first in the
// lowest byte: computed side by side in one word, without a division per digit.
[[gnu::always_inline]] inline uint64_t EightDigits(uint32_t n) {
    uint64_t x = (n / 10000) | (static_cast<uint64_t>(n % 10000) << 32);
    const uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Full;
    x = hundreds | ((x - hundreds * 100) << 16);
    const uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Full;
    x = tens | ((x - tens * 10) << 8);
    return x + 0x3030303030303030ull;
}

// The digits of n (below 10^4) as four ASCII bytes, the first in the lowest byte.
[[gnu::always_inline]] inline uint32_t FourDigits(uint32_t n) {
    uint32_t x = (n / 100) | ((n % 100) << 16);
    const uint32_t tens = ((x * 103) >> 10) & 0x000F000Fu;
    x = tens | ((x - tens * 10) << 8);
    return x + 0x30303030u;
}

// Writes whole, the point and the six decimals of fraction; returns the end.
// Below 10,000 the text is put together in registers, leading zeros
// shifted out, and stored in two pieces (at may be written up to 12 bytes on):
// number text is random, so branches on its length would mostly be
// mispredicted.
__attribute__((noinline)) char* WriteLongFixed6(uint64_t whole, uint32_t fraction, char* at) {
    at = std::to_chars(at, at + 21, whole).ptr;
    *at++ = '.';
    WriteSixDecimals(fraction, at);
    return at + 6;
}

// The same for a value below 100 given as the eight digits of its
// millionths (below 10^8, the first digit in the lowest byte): the point
// goes in after the whole part's one or two digits.
[[gnu::always_inline]] inline char* WriteSmallDigits(uint64_t digits, char* at) {
    const int wholeLength = (digits & 0xFF) == '0' ? 1 : 2;
    const auto wholeDigits = static_cast<uint16_t>(digits >> (8 * (2 - wholeLength)));
    const uint64_t decimals = digits >> 16;
    std::memcpy(at, &wholeDigits, 2);
    at[wholeLength] = '.';
    std::memcpy(at + wholeLength + 1, &decimals, 8);
    return at + wholeLength + 7;
}

[[gnu::always_inline]] inline char* WriteSmallFixed6(uint32_t millionths, char* at) {
    return WriteSmallDigits(EightDigits(millionths), at);
}

[[gnu::always_inline]] inline char* WriteFixed6(uint64_t whole, uint32_t fraction, char* at) {
    if (whole >= 10000) return WriteLongFixed6(whole, fraction, at);
    const auto small = static_cast<uint32_t>(whole);
    const int skipped = 3 - (small >= 10) - (small >= 100) - (small >= 1000);
    const int length = 4 - skipped;
    const uint32_t wholeDigits = FourDigits(small) >> (8 * skipped);
    // "00dddddd" -> ".dddddd", stored over the bytes after the whole digits.
    const uint64_t pointAndDecimals = ((EightDigits(fraction) & ~uint64_t{0xFFFF}) | '.' << 8) >> 8;
    std::memcpy(at, &wholeDigits, 4);
    std::memcpy(at + length, &pointAndDecimals, 8);
    return at + length + 7;
}
}  // namespace

namespace {
// FormatFixed6 of the values the double arithmetic does not cover, in exact
// integer arithmetic; text is just past the sign.
__attribute__((noinline)) size_t ExactFixed6(double value, uint64_t bits, char* start, char* text) {
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0x7FF) return LibraryFixed6(value, start);  // infinities and NaNs
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    // value = +-mantissa * 2^exponent exactly; trailing zero bits dropped, a
    // float's mantissa fits in 24 bits and its millionths in 64.
    if (mantissa != 0) {
        const int zeros = __builtin_ctzll(mantissa);
        mantissa >>= zeros;
        exponent += zeros;
    }
    uint64_t whole = 0;
    uint32_t fraction = 0;
    if (mantissa == 0) {
        // zero
    } else if (exponent >= 0) {
        if (exponent > 63 || (mantissa >> (63 - exponent)) != 0) return LibraryFixed6(value, start);
        whole = mantissa << exponent;
    } else {
        const int shift = -exponent;
        if (shift < 64 && mantissa < (uint64_t{1} << 44)) {
            // mantissa * 10^6 < 2^64.
            const uint64_t millionths = RoundedShift<uint64_t>(mantissa * 1000000u, shift);
            whole = millionths / 1000000u;
            fraction = static_cast<uint32_t>(millionths % 1000000u);
        } else if (shift < 128) {
            // mantissa * 10^6 < 2^73; further right the value is below half a millionth.
            using U128 = unsigned __int128;
            const U128 millionths = RoundedShift<U128>(static_cast<U128>(mantissa) * 1000000u, shift);
            whole = static_cast<uint64_t>(millionths / 1000000u);
            fraction = static_cast<uint32_t>(millionths % 1000000u);
        }
    }
    return static_cast<size_t>(WriteFixed6(whole, fraction, text) - start);
}
}  // namespace

size_t FormatFixed6(double value, char* text) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char* const start = text;
    *text = '-';
    text += bits >> 63;
    // The common case, a float below 2^32: its 24-bit mantissa times 10^6
    // (15625 * 2^6) is exact in a double, and adding and taking away 2^52
    // rounds that to an integer, ties to even, as printf rounds.
    const double magnitude = std::fabs(value);
    if (magnitude < 4294967296.0 && static_cast<double>(static_cast<float>(magnitude)) == magnitude) {
        const double rounded = (magnitude * 1e6 + 0x1p52) - 0x1p52;
        const uint64_t millionths = static_cast<uint64_t>(rounded);
        // Normals and texture coordinates are mostly below 100.
        if (millionths < 100000000u)
            return static_cast<size_t>(WriteSmallFixed6(static_cast<uint32_t>(millionths), text) - start);
        const uint64_t whole = millionths / 1000000u;
        return static_cast<size_t>(
            WriteFixed6(whole, static_cast<uint32_t>(millionths - whole * 1000000u), text) - start);
    }
    return ExactFixed6(value, bits, start, text);
}

namespace {
[[gnu::always_inline]] inline char* InlineFloatFixed6(float value, char* text) {
    const double magnitude = std::fabs(static_cast<double>(value));
    // Infinities and NaNs, and floats from 2^32 up, take the general path.
    if (!(magnitude < 4294967296.0)) return text + FormatFixed6(value, text);
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    *text = '-';
    text += bits >> 31;
    // As in FormatFixed6: exact in a double, rounded to an integer ties to even.
    const double rounded = (magnitude * 1e6 + 0x1p52) - 0x1p52;
    const uint64_t millionths = static_cast<uint64_t>(rounded);
    if (millionths < 100000000u) return WriteSmallFixed6(static_cast<uint32_t>(millionths), text);
    const uint64_t whole = millionths / 1000000u;
    return WriteFixed6(whole, static_cast<uint32_t>(millionths - whole * 1000000u), text);
}
}  // namespace

char* WriteFloatFixed6(float value, char* text) { return InlineFloatFixed6(value, text); }

uint64_t PackedIntegerText(int value) {
    if (value <= 0 || value >= 100000000) return 0;
    // The eight digits come out of one word, the leading zeros (the low
    // zero bytes) shifted out.
    const uint64_t digits = EightDigits(static_cast<uint32_t>(value)) - 0x3030303030303030ull;
    const int leadingZeros = __builtin_ctzll(digits) / 8;
    return (digits + 0x3030303030303030ull) >> (8 * leadingZeros);
}

char* WriteInteger(int value, char* text) {
    // Indices are mostly below 10^8.
    const uint64_t packed = PackedIntegerText(value);
    if (packed == 0) return std::to_chars(text, text + 11, value).ptr;
    return PutPackedText(packed, text);
}

namespace {
// Below this, a float's millionths round to less than 10^8 (a whole part of
// at most two digits).
constexpr float kSmallLimit = 99.0f;

#if defined(__SSE2__)
// Each 16-bit lane (below 100) as its two digits, the tens in the low
// byte, base added to each: y / 10 = (y * 6554) >> 16 below 100.
[[gnu::always_inline]] inline __m128i PairDigits(__m128i pairs, __m128i base) {
    const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
    const __m128i ones = _mm_sub_epi16(pairs, _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
    return _mm_add_epi8(_mm_or_si128(tens, _mm_slli_epi16(ones, 8)), base);
}
#endif

// The eight digits of the millionths of |a| and |b| (both below
// kSmallLimit), the first digit in the lowest byte, as EightDigits writes
// them: the two numbers side by side in one register.
[[gnu::always_inline]] inline void SmallPairDigits(float a, float b, uint64_t& digitsA, uint64_t& digitsB) {
#if defined(__SSE2__)
    // |value| * 10^6 is exact in a double (a float's 24-bit mantissa times
    // 15625 * 2^6); adding 2^52 rounds it to an integer, ties to even, as
    // printf rounds, and leaves that integer in the low bits.
    const __m128d magnitudes = _mm_and_pd(_mm_cvtps_pd(_mm_setr_ps(a, b, 0.0f, 0.0f)),
                                          _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll)));
    const __m128i millionths = _mm_castpd_si128(_mm_add_pd(_mm_mul_pd(magnitudes, _mm_set1_pd(1e6)), _mm_set1_pd(0x1p52)));
    // The first four digits and the last four: n / 10^4 = n * 0xD1B71759 >> 45.
    const __m128i high = _mm_srli_epi64(_mm_mul_epu32(millionths, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
    const __m128i low = _mm_sub_epi32(millionths, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
    // 16-bit lanes: high a, low a, high b, low b (each below 10^4).
    const __m128i quarters = _mm_packs_epi32(
        _mm_unpacklo_epi32(_mm_shuffle_epi32(high, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 0, 2, 0))),
        _mm_setzero_si128());
    // Pairs of digits: x / 100 = (x * 10486) >> 20 below 10^4.
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(quarters, _mm_set1_epi16(10486)), 4);
    const __m128i pairs = _mm_unpacklo_epi16(hundreds, _mm_sub_epi16(quarters, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100))));
    const __m128i text = PairDigits(pairs, _mm_set1_epi8('0'));
    digitsA = static_cast<uint64_t>(_mm_cvtsi128_si64(text));
    digitsB = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(text, text)));
#else
    auto millionths = [](float value) {
        return static_cast<uint32_t>((std::fabs(static_cast<double>(value)) * 1e6 + 0x1p52) - 0x1p52);
    };
    digitsA = EightDigits(millionths(a));
    digitsB = EightDigits(millionths(b));
#endif
}

// " " and the sign of value, then its digits as WriteSmallDigits writes them.
[[gnu::always_inline]] inline char* WriteSpacedSmall(float value, uint64_t digits, char* text) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    text[0] = ' ';
    text[1] = '-';
    return WriteSmallDigits(digits, text + 1 + (bits >> 31));
}

#if defined(__SSE2__)
// Below this, a float's millionths round to less than 10^10: a whole part
// of at most four digits (coordinates of most models).
constexpr float kMidLimit = 10000.0f;

// The texts of |a| and |b| (both below kMidLimit) side by side: each as
// "wwww.dddddd" in the low 11 bytes of its register, the whole part in four
// digits (leading zeros kept). No branch on the numbers: their lengths are
// random in a line of coordinates.
[[gnu::always_inline]] inline void MidPairTexts(float a, float b, __m128i& textA, __m128i& textB) {
    // The whole part and the fraction are split before the rounding, both
    // exactly (a float below 2^24 less its whole part is a double), so
    // that no division waits on another: the fraction's millionths are
    // exact in a double (a float's 24-bit mantissa times 15625 * 2^6), and
    // adding 2^52 rounds them to an integer, ties to even, as printf
    // rounds, and leaves that integer in the low bits.
    const __m128d magnitudes = _mm_and_pd(_mm_cvtps_pd(_mm_setr_ps(a, b, 0.0f, 0.0f)),
                                          _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll)));
    const __m128i truncated = _mm_cvttpd_epi32(magnitudes);
    const __m128d fraction = _mm_sub_pd(magnitudes, _mm_cvtepi32_pd(truncated));
    const __m128i millionths =
        _mm_castpd_si128(_mm_add_pd(_mm_mul_pd(fraction, _mm_set1_pd(1e6)), _mm_set1_pd(0x1p52)));
    // A fraction that rounds up to a million carries into the whole part
    // (the high half of each lane never matches -1).
    const __m128i carry = _mm_cmpeq_epi32(millionths, _mm_set_epi32(-1, 1000000, -1, 1000000));
    const __m128i whole = _mm_sub_epi32(_mm_unpacklo_epi32(truncated, _mm_setzero_si128()), carry);
    // Ten times the decimals (below 10^7): its eight digits are "0dddddd0",
    // and the leading zero becomes the point. Its first four digits and the
    // last four: n / 10^4 = n * 0xD1B71759 >> 45, in the low half of each lane.
    const __m128i tenths = _mm_mul_epu32(_mm_andnot_si128(carry, millionths), _mm_set1_epi32(10));
    const __m128i high = _mm_srli_epi64(_mm_mul_epu32(tenths, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
    const __m128i low = _mm_sub_epi32(tenths, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
    // 16-bit lanes (each below 10^4): whole, high, low, 0 of a, then of b.
    const __m128i wholeHigh = _mm_or_si128(whole, _mm_slli_epi64(high, 32));
    const __m128i lowZero = _mm_and_si128(low, _mm_set_epi32(0, -1, 0, -1));
    const __m128i quarters =
        _mm_packs_epi32(_mm_unpacklo_epi64(wholeHigh, lowZero), _mm_unpackhi_epi64(wholeHigh, lowZero));
    // Pairs of digits, then digits, as in SmallPairDigits.
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(quarters, _mm_set1_epi16(10486)), 4);
    const __m128i rest = _mm_sub_epi16(quarters, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100)));
    // '0' added to every digit, '.' to the one after the whole part.
    const __m128i base = _mm_setr_epi8('0', '0', '0', '0', '.', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0');
    textA = PairDigits(_mm_unpacklo_epi16(hundreds, rest), base);
    textB = PairDigits(_mm_unpackhi_epi16(hundreds, rest), base);
}

// " " and the sign of value, then its text from MidPairTexts without the
// whole part's leading zeros (one digit stays), shifted out in registers
// and stored in 16 bytes.
[[gnu::always_inline]] inline char* WriteSpacedMid(float value, __m128i text, char* at) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    at[0] = ' ';
    at[1] = '-';
    at += 1 + (bits >> 31);
    const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('0'))));
    const int skipped = __builtin_ctz(~zeros | 8u);
    const int shift = 8 * skipped;
    const auto first = static_cast<uint64_t>(_mm_cvtsi128_si64(text));
    const auto second = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(text, text)));
    const uint64_t shiftedFirst = (first >> shift) | ((second << (63 - shift)) << 1);
    const uint64_t shiftedSecond = second >> shift;
    std::memcpy(at, &shiftedFirst, 8);
    std::memcpy(at + 8, &shiftedSecond, 8);
    return at + 11 - skipped;
}
#endif
}  // namespace

char* WriteSpacedFixed6(const float* values, size_t count, char* text) {
    // Two at a time: a line's numbers are mostly normals and texture
    // coordinates, formatted side by side.
    const float* value = values;
    const float* const end = values + count;
    for (; value < end; value += 2) {
        const bool pair = value + 1 < end;
        const float a = value[0], b = pair ? value[1] : 0.0f;
        if (std::fabs(a) < kSmallLimit && std::fabs(b) < kSmallLimit) {
            uint64_t digitsA = 0, digitsB = 0;
            SmallPairDigits(a, b, digitsA, digitsB);
            text = WriteSpacedSmall(a, digitsA, text);
            if (pair) text = WriteSpacedSmall(b, digitsB, text);
            continue;
        }
#if defined(__SSE2__)
        if (std::fabs(a) < kMidLimit && std::fabs(b) < kMidLimit) {
            __m128i textA, textB;
            MidPairTexts(a, b, textA, textB);
            text = WriteSpacedMid(a, textA, text);
            if (pair) text = WriteSpacedMid(b, textB, text);
            continue;
        }
#endif
        *text++ = ' ';
        text = InlineFloatFixed6(a, text);
        if (!pair) break;
        *text++ = ' ';
        text = InlineFloatFixed6(b, text);
    }
    return text;
}

CTextLine& CTextLine::SpacedFixed6(std::initializer_list<float> values) {
    Room(values.size() * (kFixed6TextSize + 1));
    m_at = WriteSpacedFixed6(values, m_at);
    return *this;
}

namespace {
std::string WithoutCharacters(std::string_view text, std::string_view dropped) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (dropped.find(c) == std::string_view::npos) kept += c;
    return kept;
}
}  // namespace

std::string OneLineText(std::string_view text) { return WithoutCharacters(text, "\r\n"); }

std::string QuotedFieldText(std::string_view text) { return WithoutCharacters(text, "\r\n\""); }

CTextFileWriter::CTextFileWriter() = default;
CTextFileWriter::~CTextFileWriter() = default;

bool CTextFileWriter::Open(const std::string& path) {
    m_blockBytesMade = 0;
    FillBlockRoom();
    m_at = reinterpret_cast<char*>(m_block.data());
    m_end = m_at + m_block.size();
    m_failed = false;
    // One block is filled again and again, and written where it was filled.
    m_file = std::make_unique<CReplacingFileWriter>(path, CReplacingFileWriter::EWriting::Caller);
    if (!m_file->IsOpen()) m_file.reset();
    SetFlushPoint();
    return m_file != nullptr;
}

void CTextFileWriter::FillBlockRoom() {
    if (m_block.size() >= kBlockSize) return;
    // A new block (or one given back empty, with its room made): its bytes
    // are left as they are, the text overwrites them.
    m_block.resize(kBlockSize);
    m_blockBytesMade += m_block.capacity();
}

char* CTextFileWriter::Grow(char* at, size_t size) {
    char* const data = reinterpret_cast<char*>(m_block.data());
    const size_t used = static_cast<size_t>(at - data);
    const size_t room = m_block.capacity();
    m_block.resize(std::max({kBlockSize, used + size, 2 * m_block.size()}));
    if (m_block.capacity() != room) m_blockBytesMade += m_block.capacity();
    char* const moved = reinterpret_cast<char*>(m_block.data());
    m_at = moved + (m_at - data);
    m_end = moved + m_block.size();
    SetFlushPoint();
    return moved + used;
}

void CTextFileWriter::SetFlushPoint() {
    m_flushAt = m_file != nullptr ? reinterpret_cast<char*>(m_block.data()) + kFlushSize : nullptr;
}

void CTextFileWriter::CommitBlock(char* end) {
    m_at = end;
    if (m_file == nullptr) {
        // Not open: nothing is kept, as Write keeps nothing.
        m_failed = true;
        m_at = reinterpret_cast<char*>(m_block.data());
        return;
    }
    if (static_cast<size_t>(m_at - reinterpret_cast<char*>(m_block.data())) >= kFlushSize) FlushBuffer(true);
}

void CTextFileWriter::AppendRaw(const char* text, size_t size) {
    if (static_cast<size_t>(m_end - m_at) < size) m_at = Grow(m_at, size);
    std::memcpy(m_at, text, size);
    m_at += size;
}

void CTextFileWriter::Append(std::string_view text) {
    for (;;) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            AppendRaw(text.data(), text.size());
            return;
        }
        AppendRaw(text.data(), end);
        AppendRaw("\r\n", 2);
        text.remove_prefix(end + 1);
    }
}

void CTextFileWriter::Write(std::string_view text) {
    if (m_file == nullptr) {
        m_failed = true;
        return;
    }
    Append(text);
    Commit(m_at);
}

namespace {
// The length of the conversion at format (just past its '%') when it is one
// that FormatSimple handles, else 0.
size_t SimpleConversionLength(const char* format) {
    switch (format[0]) {
    case 'f':
    case 'i':
    case 'd':
    case 's':
    case '%':
        return 1;
    case '.':
        return format[1] == '6' && format[2] == 'f' ? 3 : 0;
    default:
        return 0;
    }
}
}  // namespace

bool CTextFileWriter::FormatSimple(const char* format, std::va_list args) {
    // The text goes into a line on the stack first, then into the buffer in
    // one piece; nothing reaches the buffer when a conversion is not ours.
    char line[1024];
    char* out = line;
    const char* const limit = line + sizeof line - kFixed6TextSize;
    std::string pending;  // what did not fit on the stack, for long texts
    auto spill = [&] {
        pending.append(line, static_cast<size_t>(out - line));
        out = line;
    };
    for (const char* at = format; *at != 0; ++at) {
        if (out >= limit) spill();
        if (*at == '\n') {
            *out++ = '\r';
            *out++ = '\n';
            continue;
        }
        if (*at != '%') {
            *out++ = *at;
            continue;
        }
        const size_t length = SimpleConversionLength(at + 1);
        if (length == 0) return false;
        switch (at[1]) {
        case 'f':
        case '.':
            out += FormatFixed6(va_arg(args, double), out);
            break;
        case 'i':
        case 'd':
            out = std::to_chars(out, out + 16, va_arg(args, int)).ptr;
            break;
        case 's': {
            const char* text = va_arg(args, const char*);
            if (text == nullptr) text = "(null)";  // as the C library writes it
            for (; *text != 0; ++text) {
                if (out >= limit) spill();
                if (*text == '\n') *out++ = '\r';
                *out++ = *text;
            }
            break;
        }
        default:
            *out++ = '%';
            break;
        }
        at += length;
    }
    if (!pending.empty()) AppendRaw(pending.data(), pending.size());
    AppendRaw(line, static_cast<size_t>(out - line));
    return true;
}

void CTextFileWriter::Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    if (m_file != nullptr && FormatSimple(format, args)) {
        va_end(args);
        Commit(m_at);
        return;
    }
    va_end(args);
    char small[256];
    va_start(args, format);
    int length;
    {
        CCLocaleScope cLocale;
        std::va_list copy;
        va_copy(copy, args);
        length = std::vsnprintf(small, sizeof(small), format, copy);
        va_end(copy);
        if (length >= static_cast<int>(sizeof(small))) {
            std::vector<char> large(static_cast<size_t>(length) + 1);
            std::vsnprintf(large.data(), large.size(), format, args);
            va_end(args);
            Write(std::string_view(large.data(), static_cast<size_t>(length)));
            return;
        }
    }
    va_end(args);
    if (length < 0) {
        m_failed = true;
        return;
    }
    Write(std::string_view(small, static_cast<size_t>(length)));
}

void CTextFileWriter::FlushBuffer(bool wholeMegabytes) {
    const size_t used = static_cast<size_t>(m_at - reinterpret_cast<char*>(m_block.data()));
    const size_t written = wholeMegabytes ? used - used % kFlushSize : used;
    if (written == 0 || m_file == nullptr) return;
    // What follows the whole megabytes opens the next block.
    m_carried.assign(reinterpret_cast<const char*>(m_block.data()) + written, used - written);
    // The block's text goes to the file, and a written block comes back
    // to be filled: its old bytes are overwritten, not cleared first.
    m_file->Write(m_block, written);
    FillBlockRoom();
    m_at = reinterpret_cast<char*>(m_block.data());
    m_end = m_at + m_block.size();
    std::memcpy(m_at, m_carried.data(), m_carried.size());
    m_at += m_carried.size();
    SetFlushPoint();
}

CTextRun::CTextRun(CTextFileWriter& out) : m_out(out) {
    // Before the flush point a block has room for a step; a writer that is
    // not open (or a block grown for a long text) may need it made.
    if (static_cast<size_t>(out.m_end - out.m_at) < kStepRoom) out.m_at = out.Grow(out.m_at, kStepRoom);
    m_at = out.m_at;
    m_flushAt = out.m_flushAt;
}

bool CTextFileWriter::Failed() { return m_failed || (m_file != nullptr && m_file->Failed()); }

bool CTextFileWriter::CloseTogether(CTextFileWriter& first, CTextFileWriter& second) {
    first.FlushBuffer();
    second.FlushBuffer();
    const bool written = !first.m_failed && !second.m_failed &&
                         CReplacingFileWriter::CommitTogether({first.m_file.get(), second.m_file.get()});
    for (CTextFileWriter* writer : {&first, &second}) {
        // A failed text is not put in the target's place: dropping the
        // writer removes its temporary file.
        if (!written && writer->m_file != nullptr) writer->m_failed = true;
        writer->m_file.reset();
        writer->SetFlushPoint();
    }
    return written;
}

bool CTextFileWriter::Close() {
    if (m_file == nullptr) return !m_failed;
    FlushBuffer();
    // A failed text is not put in the target's place: dropping the writer
    // removes its temporary file.
    if (m_failed || !m_file->Commit()) m_failed = true;
    m_file.reset();
    SetFlushPoint();
    return !m_failed;
}
