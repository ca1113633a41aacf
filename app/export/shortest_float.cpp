#include "app/export/shortest_float.h"

#include "app/export/number_format.h"

#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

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

// --- The scale of each binade -------------------------------------------------------------
// What ToDecimal needs of the exponent: k, the power of ten the interval is scaled by; h, the
// shift that lines the significand up with the table's 63 bits; g, the table entry; and the
// products of g with the distances to the interval's ends, lined up the same way, so that
// the ends are found from the middle's product by an addition rather than two more
// multiplications. Worked out once for every biased exponent, for the ordinary interval and
// for the one at a power of two, whose lower neighbour is half as far.

struct Scale {
  uint64_t g;
  int h;
  int k;
  U128 below, above;  // g * ((cb - cbl) << h) and g * ((cbr - cb) << h)
};

constexpr Scale ScaleOf(int q, bool powerOfTwo) {
  const int k = powerOfTwo ? FloorLog10ThreeQuartersPow2(q) : FloorLog10Pow2(q);
  const uint64_t g = kG[static_cast<size_t>(k - kKMin)] + 1;
  const int h = q + FloorLog2Pow10(-k) + 33;
  const uint64_t lower = powerOfTwo ? 1 : 2;
  return {g, h, k, static_cast<U128>(g) * (lower << h), static_cast<U128>(g) * (uint64_t{2} << h)};
}

template <bool kPowerOfTwo>
constexpr auto kScales = [] {
  std::array<Scale, 256> t{};
  for (int bq = 0; bq < 256; ++bq) {
    const int q = bq == 0 ? kQMin : bq - 150;
    // At the least exponent the neighbours are evenly spaced even at a power of two.
    t[static_cast<size_t>(bq)] = ScaleOf(q, kPowerOfTwo && q != kQMin);
  }
  return t;
}();

// --- The digits ----------------------------------------------------------------------------

struct Decimal {
  uint32_t f;  // the digits
  int e;       // the value is f * 10^e
};

uint64_t Upper(U128 x) { return static_cast<uint64_t>(x >> 64); }

// The shortest decimal in the interval of values that round to c * 2^q, the closest to it
// of those (the even one on a tie); `bq` is the biased exponent q comes from.
//
// The products' upper words hold the value and the interval's ends as multiples of 2^-33
// of a unit of s: s is the value's whole units, and a candidate x is compared with an end
// as x << 33. That is the comparison of the products rounded to odd at 2^-2 (the low bit
// saying whether anything was cut off) with 4x, without the rounding: a rounded end equals
// 4x only when the word is exactly x << 33.
//
// The candidates, in order of preference: the multiples of ten around s (one digit fewer;
// the interval is less than ten units of s wide, so no shorter text can be in it, and a zero
// candidate is never inside as the lower end is above 0), then s and s + 1, the one closer
// to the value when both are inside. They are all worked out and the answer picked by
// arithmetic, not branches: which case applies changes from one number to the next, and a
// mispredicted branch costs more than the work it would skip.
[[gnu::always_inline]] inline Decimal ToDecimal(int bq, uint32_t c) {
  const bool powerOfTwo = c == kCMin;  // of a normal float: no other c is kCMin
  const Scale& sc = powerOfTwo ? kScales<true>[static_cast<size_t>(bq)] : kScales<false>[static_cast<size_t>(bq)];
  assert(sc.k >= kKMin && sc.k <= kKMax);
  const uint64_t out = c & 1;  // an odd c does not own its interval's ends
  const U128 mid = static_cast<U128>(sc.g) * ((uint64_t{c} << 2) << sc.h);
  const uint64_t vb = Upper(mid);
  const uint64_t lo = Upper(mid - sc.below) + out;  // x is inside when lo <= x << 33
  const uint64_t hi = Upper(mid + sc.above) - out;  // and x << 33 <= hi
  const uint64_t s = vb >> 33;
  assert(s < (uint64_t{1} << 30));  // so that the shifts below keep every bit
  const uint64_t t = s + 1;
  const uint64_t sp10 = 10 * uint64_t{static_cast<uint32_t>(s) / 10};  // a 32-bit division is quicker
  const uint64_t tp10 = sp10 + 10;
  const uint64_t upIn = lo <= sp10 << 33;
  const uint64_t wpIn = tp10 << 33 <= hi;
  const uint64_t uIn = lo <= s << 33;
  const uint64_t wIn = t << 33 <= hi;
  // s is closer when the value is below s + 1/2, whose word is (2s + 1) << 32; on the
  // half, when s is even.
  const uint64_t sCloser = vb + (s & 1) <= (2 * s + 1) << 32;
  const uint64_t oneIn = uIn ^ wIn;
  const uint64_t full = t - ((oneIn & uIn) | (~oneIn & sCloser));
  const uint64_t shorter = tp10 - 10 * upIn;
  const uint64_t useShorter = -(upIn ^ wpIn);
  return {static_cast<uint32_t>((shorter & useShorter) | (full & ~useShorter)), sc.k};
}

// Whole numbers need no case of their own: their shortest digits are their own, and
// WriteText writes a whole number's exact value.
[[gnu::always_inline]] inline Decimal DecimalOf(uint32_t bits) {
  const uint32_t t = bits & (kCMin - 1);
  const int bq = static_cast<int>((bits >> (kPrecision - 1)) & 0xff);
  return ToDecimal(bq, bq != 0 ? kCMin | t : t);
}

// --- The text ------------------------------------------------------------------------------
// The digits are made in a register, eight at a time, and stored whole, the text around them
// written over them after. Stores only: reading back bytes just stored in smaller pieces
// stalls the processor longer than the rest of the routine takes.

static_assert(std::endian::native == std::endian::little, "the digit words are laid out little-endian");

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of f (0 < f < 10^9) without its leading and trailing zeros: their text, the
// first digit in the lowest byte of `lo` and the ninth in `hi` (what lies above the n-th is
// to be written over), their count n, and how many zeros were taken off the end. The text
// is two words, not one of 128 bits: the compiler would move that through memory into a
// vector register to store it, and the processor waits for the load of what it has just
// stored in halves.
struct Digits {
  uint64_t lo, hi;
  int n;
  int zeros;
};

// The eight digits of x (x < 10^8, with its leading zeros) side by side in one word, the
// first in the lowest byte: halves of four digits in its 32-bit lanes, then pairs in 16-bit
// lanes, then single digits in bytes, each step a multiplication by a reciprocal that is
// exact for the lane's range (9999 * 10486 < 2^32, 99 * 103 < 2^16). Each step keeps the
// quotient q in the lane's lower half and the remainder (x - 100q in the second step) in its
// upper one, both at once as (x << 16) + q * (1 - 100 * 2^16): lane by lane the result is
// what the two parts make, so the borrows across lanes cancel in the whole word.
[[gnu::always_inline]] inline uint64_t EightDigits(uint64_t x) {
  assert(x < 100000000);
  const uint64_t four = (x * 3518437209) >> 45;  // x / 10^4, exact below 10^9
  const uint64_t halves = (x << 32) + four * (1 - (uint64_t{10000} << 32));
  const uint64_t hi2 = ((halves * 10486) >> 20) & 0x0000007f0000007full;
  const uint64_t pairs = (halves << 16) + hi2 * (1 - (uint64_t{100} << 16));
  const uint64_t hi1 = ((pairs * 103) >> 10) & 0x000f000f000f000full;
  return (pairs << 8) + hi1 * (1 - (uint64_t{10} << 8));
}

// Most f have eight digits (s, from which f comes, is 2^23 to 10 * 2^24; a normal float's f
// has seven at least) and take the shortest way; nine digits are the first, f / 10^8, and
// eight more; fewer than eight are padded to eight with zeros at the end, which come off
// again with the others. The trailing zeros are found in the digits' word, so no step
// depends on how many there are.
[[gnu::always_inline]] inline Digits DigitsOf(uint32_t f) {
  assert(f > 0 && f < 1000000000);
  constexpr uint64_t kE7 = 10000000, kE8 = 100000000;
  constexpr uint64_t kZeros = 0x3030303030303030ull;
  if (f >= kE8) [[unlikely]] {
    const uint64_t first = (uint64_t{f} * 1441151881) >> 57;  // f / 10^8, exact below 2^36
    const uint64_t digits = EightDigits(f - first * kE8);
    const int zeros = std::countl_zero(digits) >> 3;  // 8 when all eight are zero
    const uint64_t text = digits | kZeros;
    return {text << 8 | ('0' + first), text >> 56, 9 - zeros, zeros};
  }
  uint64_t f8 = f;
  int pad = 0;
  if (f8 < kE7) [[unlikely]] {
    for (; f8 < kE7; ++pad) f8 *= 10;
  }
  const uint64_t digits = EightDigits(f8);
  const int zeros = std::countl_zero(digits) >> 3;  // below 8: the first digit is not zero
  return {digits | kZeros, kZeros, 8 - zeros, zeros - pad};
}

void Store8(char* at, uint64_t w) { std::memcpy(at, &w, 8); }
void Store16(char* at, const Digits& digits) {
  Store8(at, digits.lo);
  Store8(at + 8, digits.hi);
}

// The text of v from its decimal d and the digits of d.f.
[[gnu::always_inline]] inline char* WriteText(char* out, float v, Decimal d, const Digits& digits) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  const int n = digits.n;
  d.e += digits.zeros;
  const int exp10 = d.e + n - 1;  // of the first digit

  char* p = out;
  *p = '-';
  p += bits >> 31;
  // Plain: "ddd000", "dd.d" or "0.00ddd"; exponent: "d.ddde-XX" (a float's exponent has
  // two digits). The furthest any case writes is 22 bytes past `out`.
  const int plainLen = d.e >= 0 ? n + d.e : (n + d.e > 0 ? n + 1 : 2 - d.e);
  const int expLen = n + (n > 1 ? 1 : 0) + 4;
  if (plainLen <= expLen) {
    if (d.e >= 0) {
      // A whole number is written as its exact value, as std::to_chars does: "119024888"
      // rather than "119024890". It has as many digits (at most 14 when plain wins).
      return std::to_chars(p, p + 16, static_cast<uint64_t>(std::fabs(v))).ptr;
    }
    const int whole = n + d.e;  // digits before the point
    if (whole > 0) {
      // Fewer than n digits before the point (d.e < 0), all in `lo`, so at most eight after
      // it: the text from digit `whole` on, taken from `lo` and `hi` by a shift in two steps
      // (one by 64 bits would be undefined, and `whole` may be eight).
      assert(whole <= 8);
      const int bits = 8 * whole;
      Store8(p, digits.lo);
      p[whole] = '.';
      Store8(p + whole + 1, ((digits.lo >> (bits - 8)) >> 8) | digits.hi << ((64 - bits) & 63));
      return p + n + 1;
    }
    const int zeros = -whole;  // after the point: at most 3 when plain wins
    std::memcpy(p, "0.000000", 8);
    Store16(p + 2 + zeros, digits);
    return p + 2 - d.e;
  }
  Store16(p + 1, digits);
  p[0] = static_cast<char>(digits.lo);
  p[1] = '.';
  p += n > 1 ? n + 1 : 1;
  p[0] = 'e';
  p[1] = exp10 < 0 ? '-' : '+';
  std::memcpy(p + 2, kPairs + 2 * (exp10 < 0 ? -exp10 : exp10), 2);
  return p + 4;
}

// The numbers FormatFloat hands to the shortest routine: finite ones that are not whole
// below 100000, which the integer routine writes several times quicker (0, 1, -90 are
// common). Zero is whole: negative zero is written "0" too.
bool General(float v) {
  if (std::fabs(v) < 100000.0f) return static_cast<float>(static_cast<int32_t>(v)) != v;
  return std::isfinite(v);
}

char* WriteSpecial(char* out, float v) {
  if (std::isfinite(v)) return std::to_chars(out, out + kMaxFloatChars, static_cast<int32_t>(v)).ptr;
  std::memcpy(out, "null", 4);
  return out + 4;
}

}  // namespace

namespace {

// The routines' bodies; each is built twice below.
[[gnu::always_inline]] inline char* ShortestFloat(char* out, float v) {
  assert(std::isfinite(v) && v != 0.0f);
  const Decimal d = DecimalOf(std::bit_cast<uint32_t>(v) & 0x7fffffff);
  return WriteText(out, v, d, DigitsOf(d.f));
}

[[gnu::always_inline]] inline char* OneFloat(char* out, float v) {
  return General(v) ? ShortestFloat(out, v) : WriteSpecial(out, v);
}

// One number after another: each number's steps do not depend on the one before it (only
// where its text goes does), so the processor overlaps the numbers' chains of
// multiplications by itself; making every number's digits first and the text after, in two
// passes, measured slower. (The steps are forced inline: called, they cost a tenth more
// instructions, measured.)
[[gnu::always_inline]] inline char* FloatRun(char* out, const float* v, size_t n, std::string_view sep) {
  assert(n <= kFloatBatch && !sep.empty() && sep.size() <= 2);
  const char sep2[2] = {sep[0], sep.size() > 1 ? sep[1] : '\0'};
  char* p = out;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) {
      std::memcpy(p, sep2, 2);
      p += sep.size();
    }
    p = OneFloat(p, v[i]);
  }
  return p;
}

// A processor of the last decade or so (x86-64-v3) runs the routines built for it, with
// lzcnt and BMI2's shifts and multiplications, which leave the flags alone. They were a tenth
// quicker than the plain build; since the digits stay in two 64-bit words the two measure
// about the same on the machine this was measured on. The choice costs one jump a call.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TRESSOR_FLOAT_BUILDS 1
#if __has_include(<sys/platform/x86.h>)
// The C library has looked at the processor already, as every program starts; asking it
// costs nothing, where GCC's own check (__builtin_cpu_supports) has the program run the
// processor-identification instructions once more at its start, which a virtual machine
// traps one by one. The features are those of x86-64-v3 and the level below it.
bool UseModern() {
  static const bool modern =
      CPU_FEATURE_ACTIVE(SSE3) && CPU_FEATURE_ACTIVE(SSSE3) && CPU_FEATURE_ACTIVE(SSE4_1) &&
      CPU_FEATURE_ACTIVE(SSE4_2) && CPU_FEATURE_ACTIVE(POPCNT) && CPU_FEATURE_ACTIVE(CMPXCHG16B) &&
      CPU_FEATURE_ACTIVE(LAHF64_SAHF64) && CPU_FEATURE_ACTIVE(AVX) && CPU_FEATURE_ACTIVE(AVX2) &&
      CPU_FEATURE_ACTIVE(BMI1) && CPU_FEATURE_ACTIVE(BMI2) && CPU_FEATURE_ACTIVE(F16C) && CPU_FEATURE_ACTIVE(FMA) &&
      CPU_FEATURE_ACTIVE(LZCNT) && CPU_FEATURE_ACTIVE(MOVBE) && CPU_FEATURE_ACTIVE(OSXSAVE);
  return modern;
}
#else
bool UseModern() {
  static const bool modern = __builtin_cpu_supports("x86-64-v3");
  return modern;
}
#endif
#else
#define TRESSOR_FLOAT_BUILDS 0
#endif

char* OneFloatBase(char* out, float v) { return OneFloat(out, v); }
char* FloatRunBase(char* out, const float* v, size_t n, std::string_view sep) { return FloatRun(out, v, n, sep); }
#if TRESSOR_FLOAT_BUILDS
[[gnu::target("arch=x86-64-v3")]] char* OneFloatModern(char* out, float v) { return OneFloat(out, v); }
[[gnu::target("arch=x86-64-v3")]] char* FloatRunModern(char* out, const float* v, size_t n, std::string_view sep) {
  return FloatRun(out, v, n, sep);
}
#endif

}  // namespace

char* WriteShortestFloat(char* out, float v) { return ShortestFloat(out, v); }

std::vector<FloatBuild> FloatBuilds() {
  std::vector<FloatBuild> builds{{"base", OneFloatBase, FloatRunBase}};
#if TRESSOR_FLOAT_BUILDS
  if (UseModern()) builds.push_back({"x86-64-v3", OneFloatModern, FloatRunModern});
#endif
  return builds;
}

// Each call goes through the build picked at the first: a plain load and a jump, where asking
// UseModern on every call costs a call of its own and the float's trip through memory
// around it. The pointers start at routines that pick the build (the last of FloatBuilds,
// the newest this processor runs), store it, and run it.
namespace {

char* PickOne(char* out, float v);
char* PickRun(char* out, const float* v, size_t n, std::string_view sep);
std::atomic<char* (*)(char*, float)> gOne{PickOne};
std::atomic<char* (*)(char*, const float*, size_t, std::string_view)> gRun{PickRun};

char* PickOne(char* out, float v) {
  const FloatBuild build = FloatBuilds().back();
  gOne.store(build.one, std::memory_order_relaxed);
  return build.one(out, v);
}
char* PickRun(char* out, const float* v, size_t n, std::string_view sep) {
  const FloatBuild build = FloatBuilds().back();
  gRun.store(build.run, std::memory_order_relaxed);
  return build.run(out, v, n, sep);
}

}  // namespace

char* FormatFloat(char* out, float v) { return gOne.load(std::memory_order_relaxed)(out, v); }

char* FormatFloats(char* out, const float* v, size_t n, std::string_view sep) {
  return gRun.load(std::memory_order_relaxed)(out, v, n, sep);
}

}  // namespace tressor
