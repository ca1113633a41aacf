#include "app/export/shortest_float.h"

#include <array>
#include <bit>
#include <charconv>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tressor {

namespace {

__extension__ typedef unsigned __int128 U128;

// A float is c * 2^q with c of 24 bits (23 stored, the leading one implied when normal).
constexpr int kPrecision = 24;
constexpr int kQMin = -149;
constexpr uint32_t kCMin = uint32_t{1} << (kPrecision - 1);

// floor(e * log10(2)), floor(e * log10(2) + log10(3/4)) and floor(e * log2(10)), exact for
// the exponents a float has.
constexpr int FloorLog10Pow2(int e) { return static_cast<int>((int64_t{e} * 661971961083) >> 41); }
constexpr int FloorLog10ThreeQuartersPow2(int e) {
  return static_cast<int>((int64_t{e} * 661971961083 - 274743187321) >> 41);
}
constexpr int FloorLog2Pow10(int e) { return static_cast<int>((int64_t{e} * 913124641741) >> 38); }

constexpr int kKMin = FloorLog10Pow2(kQMin);  // -45
constexpr int kKMax = FloorLog10Pow2(127 - (kPrecision - 1));  // 31

// --- The powers of ten -------------------------------------------------------------------
// For each k, 10^-k = beta * 2^r with 2^125 <= beta < 2^126; the table holds the upper 63
// bits of floor(beta) + 1. It is computed here, at compile time, with a small fixed-width
// integer rather than written out as constants.

struct U256 {
  std::array<uint64_t, 4> w{};  // least significant first
};

constexpr bool Less(const U256& a, const U256& b) {
  for (int i = 3; i >= 0; --i)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
  return false;
}
constexpr U256 Sub(U256 a, const U256& b) {
  uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const uint64_t x = a.w[i], y = b.w[i];
    a.w[i] = x - y - borrow;
    borrow = (x < y || (x == y && borrow)) ? 1 : 0;
  }
  return a;
}
constexpr U256 PlusOne(U256 a) {
  for (uint64_t& limb : a.w)
    if (++limb != 0) break;
  return a;
}
constexpr U256 Shl(U256 a, int n) {
  for (; n > 0; --n) {
    for (int i = 3; i > 0; --i) a.w[i] = (a.w[i] << 1) | (a.w[i - 1] >> 63);
    a.w[0] <<= 1;
  }
  return a;
}
constexpr U256 Shr(U256 a, int n) {
  for (; n > 0; --n) {
    for (int i = 0; i < 3; ++i) a.w[i] = (a.w[i] >> 1) | (a.w[i + 1] << 63);
    a.w[3] >>= 1;
  }
  return a;
}
constexpr U256 Times10(const U256& a) {
  U256 r;
  uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const U128 p = static_cast<U128>(a.w[i]) * 10 + carry;
    r.w[i] = static_cast<uint64_t>(p);
    carry = static_cast<uint64_t>(p >> 64);
  }
  return r;
}
constexpr U256 Pow10(int n) {
  U256 r;
  r.w[0] = 1;
  for (int i = 0; i < n; ++i) r = Times10(r);
  return r;
}
// floor(2^n / d), by long division one bit at a time.
constexpr U256 Pow2Over(int n, const U256& d) {
  U256 q, rem;
  for (int i = n; i >= 0; --i) {
    rem = Shl(rem, 1);
    if (i == n) rem.w[0] |= 1;
    q = Shl(q, 1);
    if (!Less(rem, d)) {
      rem = Sub(rem, d);
      q.w[0] |= 1;
    }
  }
  return q;
}

constexpr uint64_t G1(int k) {
  const int m = -k;                          // the table is of 10^m
  const int shift = 125 - FloorLog2Pow10(m);  // beta = 10^m * 2^shift
  U256 beta;
  if (m >= 0)
    beta = shift >= 0 ? Shl(Pow10(m), shift) : Shr(Pow10(m), -shift);
  else
    beta = Pow2Over(shift, Pow10(-m));
  return Shr(PlusOne(beta), 63).w[0];  // floor(beta) + 1, its upper 63 bits of 126
}

constexpr auto kG = [] {
  std::array<uint64_t, kKMax - kKMin + 1> t{};
  for (int k = kKMin; k <= kKMax; ++k) t[static_cast<size_t>(k - kKMin)] = G1(k);
  return t;
}();
static_assert(kG[static_cast<size_t>(-kKMin)] == uint64_t{1} << 62, "10^0 is beta = 2^125");

// --- The digits ----------------------------------------------------------------------------

struct Decimal {
  uint32_t f;  // the digits
  int e;       // the value is f * 10^e
};

// g * cp / 2^95 rounded to odd: the low bit says whether anything was cut off.
uint64_t RoundToOdd(uint64_t g, uint64_t cp) {
  const uint64_t x1 = static_cast<uint64_t>((static_cast<U128>(g) * cp) >> 64);
  return (x1 >> 31) | ((x1 & 0x7fffffff) != 0 ? 1 : 0);
}

// The shortest decimal in the interval of values that round to c * 2^q, the closest to it
// of those (the even one on a tie).
Decimal ToDecimal(int q, uint32_t c) {
  const uint64_t out = c & 1;  // an odd c does not own its interval's ends
  const uint64_t cb = uint64_t{c} << 2;
  const uint64_t cbr = cb + 2;
  uint64_t cbl;
  int k;
  if (c != kCMin || q == kQMin) {
    cbl = cb - 2;
    k = FloorLog10Pow2(q);
  } else {  // the lower neighbour is half as far at a power of two
    cbl = cb - 1;
    k = FloorLog10ThreeQuartersPow2(q);
  }
  assert(k >= kKMin && k <= kKMax);
  const int h = q + FloorLog2Pow10(-k) + 33;
  const uint64_t g = kG[static_cast<size_t>(k - kKMin)] + 1;
  const int64_t vb = static_cast<int64_t>(RoundToOdd(g, cb << h));
  const int64_t vbl = static_cast<int64_t>(RoundToOdd(g, cbl << h));
  const int64_t vbr = static_cast<int64_t>(RoundToOdd(g, cbr << h));
  const int64_t so = static_cast<int64_t>(out);

  const int64_t s = vb >> 2;
  {
    // One digit fewer: the multiples of ten around s. The interval is less than ten units
    // of s wide, so no shorter text can be in it. (A zero candidate is never inside: vbl is
    // at least 1.)
    const int64_t sp10 = 10 * (s / 10);
    const int64_t tp10 = sp10 + 10;
    const bool upin = vbl + so <= sp10 << 2;
    const bool wpin = (tp10 << 2) + so <= vbr;
    if (upin != wpin) return {static_cast<uint32_t>(upin ? sp10 : tp10), k};
  }
  const int64_t t = s + 1;
  const bool uin = vbl + so <= s << 2;
  const bool win = (t << 2) + so <= vbr;
  if (uin != win) return {static_cast<uint32_t>(uin ? s : t), k};
  const int64_t cmp = vb - ((s + t) << 1);
  return {static_cast<uint32_t>(cmp < 0 || (cmp == 0 && (s & 1) == 0) ? s : t), k};
}

Decimal DecimalOf(uint32_t bits) {
  const uint32_t t = bits & (kCMin - 1);
  const int bq = static_cast<int>((bits >> (kPrecision - 1)) & 0xff);
  if (bq != 0) {
    const int mq = -kQMin + 1 - bq;  // minus q
    const uint32_t c = kCMin | t;
    // A whole number of 24 bits or fewer is its own shortest text.
    if (mq > 0 && mq < kPrecision) {
      const uint32_t f = c >> mq;
      if (f << mq == c) return {f, 0};
    }
    return ToDecimal(-mq, c);
  }
  return ToDecimal(kQMin, t);
}

// --- The text ------------------------------------------------------------------------------
// The digits are made in a register, eight at a time, and stored whole, the text around them
// written over them after. Stores only: reading back bytes just stored in smaller pieces
// stalls the processor longer than the rest of the routine takes.

static_assert(std::endian::native == std::endian::little, "the digit words are laid out little-endian");

// The eight digits of v < 10^8 as ASCII, leading zeros included, the first in the lowest
// byte: the number is split into two halves of four digits, those into pairs and the pairs
// into digits, each step on every part at once.
uint64_t EightDigits(uint32_t v) {
  const uint64_t halves = (v / 10000) | (uint64_t{v % 10000} << 32);
  const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;  // x / 100 for x < 10^4
  const uint64_t pairs = hundreds | ((halves - 100 * hundreds) << 16);
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;  // x / 10 for x < 100
  const uint64_t digits = tens | ((pairs - 10 * tens) << 8);
  return digits + 0x3030303030303030ull;
}

// The n digits of f (< 10^9, n of them) as ASCII in the low bytes, zeros above.
U128 DigitWord(uint32_t f, int n) {
  const U128 nine = ('0' + f / 100000000) | (static_cast<U128>(EightDigits(f % 100000000)) << 8);
  return nine >> (8 * (9 - n));
}

void Store16(char* at, U128 w) { std::memcpy(at, &w, 16); }

int DigitCount(uint32_t f) {
  return 1 + (f >= 10) + (f >= 100) + (f >= 1000) + (f >= 10000) + (f >= 100000) + (f >= 1000000) +
         (f >= 10000000) + (f >= 100000000);
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

char* WriteShortestFloat(char* out, float v) {
  assert(std::isfinite(v) && v != 0.0f);
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  Decimal d = DecimalOf(bits & 0x7fffffff);
  while (d.f % 10 == 0) {
    d.f /= 10;
    ++d.e;
  }
  assert(d.f < 1000000000);
  const int n = DigitCount(d.f);
  const int exp10 = d.e + n - 1;  // of the first digit

  char* p = out;
  *p = '-';
  p += bits >> 31;
  // Plain: "ddd000", "dd.d" or "0.00ddd"; exponent: "d.ddde-XX" (a float's exponent has
  // two digits). The furthest any case writes is 27 bytes past `out`.
  const int plainLen = d.e >= 0 ? n + d.e : (n + d.e > 0 ? n + 1 : 2 - d.e);
  const int expLen = n + (n > 1 ? 1 : 0) + 4;
  if (plainLen <= expLen) {
    if (d.e >= 0) {
      // A whole number is written as its exact value, as std::to_chars does: "119024888"
      // rather than "119024890". It has as many digits (at most 14 when plain wins).
      return std::to_chars(p, p + 16, static_cast<uint64_t>(std::fabs(v))).ptr;
    }
    const U128 w = DigitWord(d.f, n);
    const int whole = n + d.e;  // digits before the point
    if (whole > 0) {
      Store16(p, w);
      p[whole] = '.';
      Store16(p + whole + 1, w >> (8 * whole));
      return p + n + 1;
    }
    const int zeros = -whole;  // after the point: at most 3 when plain wins
    std::memcpy(p, "0.000000", 8);
    Store16(p + 2 + zeros, w);
    return p + 2 - d.e;
  }
  const U128 w = DigitWord(d.f, n);
  Store16(p + 1, w);
  p[0] = static_cast<char>(w);
  p[1] = '.';
  p += n > 1 ? n + 1 : 1;
  p[0] = 'e';
  p[1] = exp10 < 0 ? '-' : '+';
  std::memcpy(p + 2, kPairs + 2 * (exp10 < 0 ? -exp10 : exp10), 2);
  return p + 4;
}

}  // namespace tressor
