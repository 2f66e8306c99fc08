#pragma once

// The fast path of the text decoders: runs of bytes that each stand for the
// code unit of the same value.

#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>

// The 16 bytes of chunk as 16 units at o.
inline void StoreWidened(char16_t* o, __m128i chunk) {
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(chunk, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(chunk, zero));
}

inline void StoreWidened(char16_t* o, const uint8_t* in) {
  StoreWidened(o, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
}

// Widens the bytes from in[i] on to units at o, 16 at a time, up to the
// first byte for which stops (a chunk of 16 bytes to a byte mask) gives a
// bit, or while 16 bytes remain before n; moves i and o past what it took.
// All 16 units of a chunk are stored, so o has room for 16 beyond the last
// unit it keeps: a decoder whose every byte gives at most one unit has it.
template <typename Stops>
inline void WidenRun(const uint8_t* in, int& i, int n, char16_t*& o, Stops stops) {
  while (i + 16 <= n) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    StoreWidened(o, chunk);
    int stop = stops(chunk);
    if (stop != 0) {
      int plain = __builtin_ctz(static_cast<unsigned>(stop));
      i += plain;
      o += plain;
      return;
    }
    i += 16;
    o += 16;
  }
}
#endif
