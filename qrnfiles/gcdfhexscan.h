// Scanning and decoding record text sixteen characters at a time (SSE2, which
// every x86-64 processor has); the tails go through the same tables as before.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace hexscan {

// Bits of the characters in v that are hex digits ('0'-'9', 'A'-'F', 'a'-'f').
inline unsigned hexDigitMask(__m128i v)
{
    // Characters from 0x80 up compare as negative and fall outside both ranges.
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
}

// Bits of the blanks in v: space, tab, line feed, vertical tab, form feed, carriage return.
inline unsigned blankMask(__m128i v)
{
    const __m128i space = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    const __m128i control =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('\t' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('\r' + 1)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(space, control)));
}

inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Length of the run of non-blanks at p (at most n characters); isBlank decides the tail.
template <class IsBlank>
size_t wordLength(const char* p, size_t n, IsBlank isBlank)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const unsigned m = blankMask(load16(p + i));
        if (m != 0)
            return i + static_cast<size_t>(__builtin_ctz(m));
    }
    while (i < n && !isBlank(p[i]))
        ++i;
    return i;
}

// Length of the run of hex digits at p (at most n characters); isHex decides the tail.
template <class IsHex>
size_t hexRunLength(const char* p, size_t n, IsHex isHex)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const unsigned m = hexDigitMask(load16(p + i)) ^ 0xFFFFu;
        if (m != 0)
            return i + static_cast<size_t>(__builtin_ctz(m));
    }
    while (i < n && isHex(p[i]))
        ++i;
    return i;
}

// Decodes 16 hex digits at p (all known to be digits) into 8 bytes at out.
inline void decode16(const char* p, uint8_t* out)
{
    const __m128i v = load16(p);
    // Digits: c - '0'; letters: (c | 0x20) - 'a' + 10.
    const __m128i isLetter = _mm_cmpgt_epi8(v, _mm_set1_epi8('9'));
    const __m128i digitValue = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i letterValue = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a' - 10));
    const __m128i nibbles = _mm_or_si128(_mm_and_si128(isLetter, letterValue), _mm_andnot_si128(isLetter, digitValue));
    // In each 16-bit lane the first character is the high nibble.
    const __m128i high = _mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0x00FF)), 4);
    const __m128i low = _mm_srli_epi16(nibbles, 8);
    const __m128i bytes = _mm_packus_epi16(_mm_or_si128(high, low), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
}

// Writes the 32 upper-case hex digits of the 16 bytes at in to out.
inline void encode16(const char* in, char* out)
{
    const __m128i v = load16(in);
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low4);
    const __m128i low = _mm_and_si128(v, low4);
    // Nibble n becomes '0' + n, and 7 more from 10 up ('A' follows '9' + 8).
    const auto ascii = [](__m128i n) {
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(n, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '9' - 1));
        return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')), letter);
    };
    const __m128i a = ascii(high);
    const __m128i b = ascii(low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(a, b));
}

// Sum of the 16 bytes at p.
inline unsigned byteSum16(const char* p)
{
    const __m128i sums = _mm_sad_epu8(load16(p), _mm_setzero_si128());
    return static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
}

} // namespace hexscan
