// The big number as 64-bit limbs, eight base-256 digits to a limb, for the
// passes that handle many digits per step. BigNumber's cells stay the one
// data model: a fast operation loads them into limbs on its own stack, works
// there, and stores the result back before it returns.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "bignum/big_number.hpp"
#include "bignum/wide.hpp"

namespace ppk::core {

// 576 cells are exactly 72 limbs.
inline constexpr int LimbCapacity = BigWords / 8;

struct Limbs {
  // Significant limbs; the top one is non-zero. Limbs at and above it carry
  // no meaning.
  int count = 0;
  // Spare limbs above the capacity: one for a carry that is then refused,
  // and room for the leading zero limbs of a double division's quotient.
  std::array<std::uint64_t, LimbCapacity + 8> limb;
};

// Base-256 digits of the number: its cell count in BigNumber.
inline int ByteLength(const Limbs& n) noexcept {
  if (n.count == 0) return 0;
  const int topBits = 64 - std::countl_zero(n.limb[static_cast<std::size_t>(n.count - 1)]);
  return 8 * (n.count - 1) + (topBits + 7) / 8;
}

// Four cells, each below 256, as four bytes: on little-endian hosts from
// one load of their 16-bit lanes, whose high bytes are 0 and are closed up
// in two steps, each moving every other group down into the gap.
inline std::uint64_t FourCells(const std::uint16_t* cell) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t lanes = 0;
    std::memcpy(&lanes, cell, sizeof lanes);
    lanes = (lanes | (lanes >> 8)) & 0x0000FFFF0000FFFFu;
    return (lanes | (lanes >> 16)) & 0xFFFFFFFFu;
  } else {
    return std::uint64_t{cell[0]} | std::uint64_t{cell[1]} << 8 | std::uint64_t{cell[2]} << 16 |
           std::uint64_t{cell[3]} << 24;
  }
}

// The cells as limbs, cell 8 i + j in byte j of limb i; each whole limb's
// eight cells four at a time, and only the last limb can be partial.
inline void LoadLimbs(Limbs& n) noexcept {
  const int cells = BigNumber.wordCount;
  const int whole = cells / 8;
  const std::uint16_t* cell = BigNumber.words.data();
  for (int i = 0; i < whole; ++i, cell += 8) {
    n.limb[static_cast<std::size_t>(i)] = FourCells(cell) | FourCells(cell + 4) << 32;
  }
  n.count = whole;
  if (cells % 8 != 0) {
    std::uint64_t limb = 0;
    for (int j = 0; j < cells % 8; ++j) limb |= static_cast<std::uint64_t>(cell[j]) << (8 * j);
    n.limb[static_cast<std::size_t>(n.count++)] = limb;
  }
}

// The low four bytes of bytes as four cells, the inverse of FourCells: on
// little-endian hosts each byte is moved up into its own 16-bit lane in two
// steps, each moving the upper half of every group up into the gap, and the
// lanes are stored at once.
inline void PutFourCells(std::uint64_t bytes, std::uint16_t* cell) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t lanes = bytes & 0xFFFFFFFFu;
    lanes = (lanes | (lanes << 16)) & 0x0000FFFF0000FFFFu;
    lanes = (lanes | (lanes << 8)) & 0x00FF00FF00FF00FFu;
    std::memcpy(cell, &lanes, sizeof lanes);
  } else {
    for (int j = 0; j < 4; ++j) cell[j] = static_cast<std::uint16_t>((bytes >> (8 * j)) & 0xFF);
  }
}

// Writes the number into the cells below its length and sets wordCount; the
// cells above are left as they are. Returns the length. Each whole limb's
// eight cells go four at a time, and only the last limb can be partial.
inline int StoreLimbs(const Limbs& n) noexcept {
  const int cells = ByteLength(n);
  std::uint16_t* cell = BigNumber.words.data();
  for (int i = 0; i < cells / 8; ++i, cell += 8) {
    const std::uint64_t limb = n.limb[static_cast<std::size_t>(i)];
    PutFourCells(limb, cell);
    PutFourCells(limb >> 32, cell + 4);
  }
  const std::uint64_t last = cells % 8 != 0 ? n.limb[static_cast<std::size_t>(cells / 8)] : 0;
  for (int j = 0; j < cells % 8; ++j)
    cell[j] = static_cast<std::uint16_t>((last >> (8 * j)) & 0xFF);
  BigNumber.wordCount = cells;
  return cells;
}

// x[0..count) -= q * d[0..count); returns what is borrowed from above,
// below 2^64 since q * d + borrow is at most (2^64 - 1) * 2^64. For the
// steps of the long divisions.
inline std::uint64_t SubtractProduct(std::uint64_t* x, const std::uint64_t* d, int count,
                                     std::uint64_t q) noexcept {
  std::uint64_t carry = 0;
#if PICTOPAK_NATIVE_WIDE
  // The carry joins the product's low limb on its own, not as a 128-bit
  // sum: g++ builds that sum in memory, and the store and reload then sit
  // on the chain of every step (about an eighth of a step's time with a
  // four-limb divisor).
  for (int i = 0; i < count; ++i) {
    std::uint64_t high;
    const std::uint64_t low = MulWide(d[i], q, high) + carry;
    carry = high + (low < carry ? 1 : 0) + (x[i] < low ? 1 : 0);
    x[i] -= low;
  }
#else
  const HalvedMultiplier halves(q);
  for (int i = 0; i < count; ++i) {
    std::uint64_t high = 0;
    const std::uint64_t low = MulWidePortable(d[i], halves, high) + carry;
    carry = high + (low < carry ? 1 : 0) + (x[i] < low ? 1 : 0);
    x[i] -= low;
  }
#endif
  return carry;
}

// w[0, k) += d[0, k); returns the carry out of the top. For the add-back
// of the long divisions, where an estimated quotient limb was one too big.
inline std::uint64_t AddLimbs(std::uint64_t* w, const std::uint64_t* d, int k) noexcept {
  std::uint64_t carry = 0;
  for (int i = 0; i < k; ++i) {
    const std::uint64_t t = w[i] + carry;
    carry = t < carry ? 1 : 0;
    w[i] = t + d[i];
    carry += w[i] < t ? 1 : 0;
  }
  return carry;
}

// Drops the top limbs that are zero.
inline void Trim(Limbs& n) noexcept {
  while (n.count > 0 && n.limb[static_cast<std::size_t>(n.count - 1)] == 0) --n.count;
}

// n = n * m + a. Returns false, with n unspecified, when the result needs
// more than the 72 limbs (256^576 or more).
// limbs[i] = limbs[i] * m + carry for i from 0 to count - 1, carrying up;
// returns the carry out of the top. Out of line, like the divisions: in a
// large function the compiler can take the 128-bit products through memory.
std::uint64_t MulAddPass(std::uint64_t* limbs, int count, std::uint64_t m,
                         std::uint64_t carry) noexcept;
// The same pass, each result written one limb lower: limbs[i - 1] for
// i from 1 to count.
std::uint64_t MulAddPassDown(std::uint64_t* limbs, int count, std::uint64_t m,
                             std::uint64_t carry) noexcept;
#if !PICTOPAK_NATIVE_WIDE
// MulAddPassDown for a multiplier below 2^32, from half the 32-bit products.
std::uint64_t MulAddPassDownShort(std::uint64_t* limbs, int count, std::uint32_t m,
                                  std::uint64_t carry) noexcept;
#endif

inline bool MulAdd(Limbs& n, std::uint64_t m, std::uint64_t a) noexcept {
  const std::uint64_t carry = MulAddPass(n.limb.data(), n.count, m, a);
  if (carry != 0) {
    if (n.count == LimbCapacity) return false;
    n.limb[static_cast<std::size_t>(n.count++)] = carry;
  }
  return true;
}

// n = n * 256^k + low, for 1 <= k <= 8 and low < 256^k. The caller keeps
// the result within 72 limbs.
inline void ShiftUpBytes(Limbs& n, int k, std::uint64_t low) noexcept {
  auto& limb = n.limb;
  if (k == 8) {
    for (int i = n.count; i > 0; --i)
      limb[static_cast<std::size_t>(i)] = limb[static_cast<std::size_t>(i - 1)];
    limb[0] = low;
    if (n.count > 0 || low != 0) ++n.count;
    return;
  }
  if (n.count == 0) {
    limb[0] = low;
    n.count = low != 0 ? 1 : 0;
    return;
  }
  const int bits = 8 * k;
  const std::uint64_t carry = limb[static_cast<std::size_t>(n.count - 1)] >> (64 - bits);
  for (int i = n.count - 1; i > 0; --i) {
    limb[static_cast<std::size_t>(i)] = (limb[static_cast<std::size_t>(i)] << bits) |
                                        (limb[static_cast<std::size_t>(i - 1)] >> (64 - bits));
  }
  limb[0] = (limb[0] << bits) | low;
  if (carry != 0) limb[static_cast<std::size_t>(n.count++)] = carry;
}

// The reciprocal of a normalised divisor, floor((2^128 - 1) / d) - 2^64 for
// 2^63 <= d < 2^64, as dividing (~d) * 2^64 + 2^64 - 1 by d gives it, but with
// multiplications only (Moller and Granlund, 2011, algorithm 3): an 11-bit
// estimate from a table on d's top nine bits, two Newton steps that take it
// to about 40 and then 64 bits, and a last step that makes it exact. The
// paper proves (theorem 2) that this last step, v3 - floor((2^64 + v3 + 1) *
// d / 2^64) mod 2^64, gives the reciprocal itself for every normalised d, so
// the result needs no check against the product (the tests compare it with
// the quotient at both ends, at every edge of the table's entries and on
// random divisors).
inline constexpr std::array<std::uint16_t, 256> ReciprocalEstimates = [] {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    table[i] = static_cast<std::uint16_t>(((1u << 19) - 3u * (1u << 8)) / (256u + i));
  }
  return table;
}();

constexpr std::uint64_t ReciprocalWord(std::uint64_t d) noexcept {
  const std::uint64_t d0 = d & 1;
  const std::uint64_t d40 = (d >> 24) + 1;
  const std::uint64_t d63 = (d >> 1) + d0;
  const std::uint64_t v0 = ReciprocalEstimates[static_cast<std::size_t>((d >> 55) - 256)];
  const std::uint64_t v1 = (v0 << 11) - ((v0 * v0 * d40) >> 40) - 1;
  const std::uint64_t v2 = (v1 << 13) + ((v1 * ((std::uint64_t{1} << 60) - v1 * d40)) >> 47);
  const std::uint64_t e = ((v2 >> 1) & (std::uint64_t{0} - d0)) - v2 * d63;
  const std::uint64_t v3 = (v2 << 31) + (MulHigh(v2, e) >> 1);
  const Wide p = static_cast<Wide>(v3) * d + d;
  return v3 - static_cast<std::uint64_t>(p >> 64) - d;
}

// ReciprocalWord(d) from a double z within 0.1 of 2^97 / d, with two
// multiplications fewer than the full iteration, for a caller that has such
// an estimate at hand (the stack coder, from its divisors' inverses).
// With T = 2^128 / d, above 2^64 and at most 2^65, v2 = floor(z - 1/2) is
// above T / 2^31 - 1.6 and below T / 2^31 - 0.4 (z - 1/2 is exact and
// positive, z being below 2^34 + 0.1, so truncating gives the floor). Then
// ReciprocalWord's third step makes e = 2^96 - ceil(v2 d / 2) exactly in
// 64 bits: it is at least 0 as v2 d < 2^97, and below 2^64 as
// v2 d > 2^97 - 2 d. That step is a Newton step: with x = 2^31 v2 and
// delta = T - x, from 0.4 to 1.6 times 2^31, it gives
// x3 = floor(2x - x^2 / T - t) = floor(T - delta^2 / T - t), with
// t = v2 (d & v2 & 1) / 2^66 below 2^-32 and delta^2 / T below 0.65. So x3
// is below T and above T - 1.65: it is floor((2^128 - 1) / d) = ceil(T) - 1
// or one less, and at least 2^64, the two values the last step tells apart
// (it adds 1 where (x3 + 1) d stays below 2^128), as it does for
// ReciprocalWord. v3 below is x3 - 2^64; the last step's high limb of
// v3 d + d comes from one product and its sum's carry (as a product of
// the 128-bit v3 + 1 it takes two).
inline std::uint64_t ReciprocalNear(std::uint64_t d, double z) noexcept {
  const auto v2 = static_cast<std::uint64_t>(static_cast<std::int64_t>(z - 0.5));
  const std::uint64_t d0 = d & 1;
  const std::uint64_t d63 = (d >> 1) + d0;
  const std::uint64_t e = ((v2 >> 1) & (std::uint64_t{0} - d0)) - v2 * d63;
  const std::uint64_t v3 = (v2 << 31) + (MulHigh(v2, e) >> 1);
  std::uint64_t high;
  const std::uint64_t low = MulWide(v3, d, high);
  high += low + d < low ? 1 : 0;
  return v3 - high - d;
}

// A divisor below 2^64 with what dividing by it with multiplications needs:
// the divisor shifted until its top bit is set, and its reciprocal
// floor((2^128 - 1) / norm) - 2^64 (Moller and Granlund, "Improved division
// by invariant integers", 2011). One division of a 128-bit value then costs
// two multiplications instead of a hardware division.
struct Divisor {
  std::uint64_t value;
  int shift;
  std::uint64_t norm;
  std::uint64_t reciprocal;

  constexpr explicit Divisor(std::uint64_t d) noexcept
      : value(d),
        shift(std::countl_zero(d)),
        norm(d << std::countl_zero(d)),
        reciprocal(Reciprocal(d << std::countl_zero(d))) {}

  // The same, given z within 0.1 of 2^97 / norm: the reciprocal then comes
  // from it (ReciprocalNear).
  Divisor(std::uint64_t d, double z) noexcept
      : value(d),
        shift(std::countl_zero(d)),
        norm(d << std::countl_zero(d)),
        reciprocal(ReciprocalNear(d << std::countl_zero(d), z)) {}

 private:
  static constexpr std::uint64_t Reciprocal(std::uint64_t norm) noexcept {
    return ReciprocalWord(norm);
  }
};

struct QuotientRemainder {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

// The sums and differences of two-limb values below are written limb by
// limb with explicit carries: the compiler then keeps them in registers,
// where with 128-bit operands it can go through memory.

// Divides hi * 2^64 + lo by d.norm, where hi < d.norm.
//
// Inside a large function (the stack coder's pushes, where many values are
// live), g++ 12 keeps the product of the compare form below in memory as
// well, a store and a reload on each step's chain; with the carry taken as
// the overflow of the sum (CarryByOverflow) it keeps it in registers. In the
// small division loops the compare form is the shorter chain (hi + 1 + p1
// is made beside the sum), so it stays the default.
template <bool CarryByOverflow = false>
inline QuotientRemainder DivideNormalised(std::uint64_t hi, std::uint64_t lo,
                                          const Divisor& d) noexcept {
  // (q1, q0) = reciprocal * hi + (hi + 1, lo); lo taken into the product
  // saves the portable form a carry test on the remainder chain. With the
  // built-in product, lo's carry is added on its own: as a 128-bit sum g++
  // keeps it in memory, and a store and a reload join each step's chain.
  std::uint64_t p1;
#if PICTOPAK_NATIVE_WIDE
  std::uint64_t q0;
  bool carry;
  if constexpr (CarryByOverflow) {
    carry = __builtin_add_overflow(MulWide(d.reciprocal, hi, p1), lo, &q0);
  } else {
    q0 = MulWide(d.reciprocal, hi, p1) + lo;
    carry = q0 < lo;
  }
  std::uint64_t q1 = p1 + hi + 1 + (carry ? 1 : 0);
#else
  const std::uint64_t q0 = MulAddWide(d.reciprocal, hi, lo, p1);
  std::uint64_t q1 = p1 + hi + 1;
#endif
  std::uint64_t r = lo - q1 * d.norm;
  // The first correction is taken about half the time, so it is made
  // without a branch; the second almost never. Written as a choice between
  // two remainders made beforehand, with the quotient lowered by the test's
  // own value: g++ then makes it a borrow and a conditional move, four
  // instructions, where a mask made from the test takes seven (and a
  // choice of both quotient and remainder becomes a branch).
  const bool over = r > q0;
  const std::uint64_t back = r + d.norm;
  q1 -= static_cast<std::uint64_t>(over);
  r = over ? back : r;
  if (r >= d.norm) [[unlikely]] {
    ++q1;
    r -= d.norm;
  }
  return {q1, r};
}

// n = n / d; returns n mod d. The quotient is at most one limb shorter.
std::uint64_t DivRem(Limbs& n, const Divisor& d) noexcept;

// A divisor from 2^64 to 2^128 - 1, normalised like Divisor, with the
// reciprocal floor((2^192 - 1) / norm) - 2^64 that a division of a 192-bit
// value by it needs (Moller and Granlund, 2011, algorithm 6, as in GMP's
// invert_pi1). Each quotient limb of a long division then costs three
// multiplications, about what one limb costs with a one-limb divisor, for a
// divisor twice as long.
struct WideDivisor {
  int shift;
  std::uint64_t high;  // the normalised divisor's two limbs
  std::uint64_t low;
  std::uint64_t reciprocal;

  constexpr explicit WideDivisor(Wide d) noexcept
      : WideDivisor(static_cast<std::uint64_t>(d >> 64), static_cast<std::uint64_t>(d)) {}

  // From the two limbs, h not zero, shifted limb by limb: a copy of the
  // two-limb class goes through memory, where g++ reloads it in one 16-byte
  // piece that the two 8-byte stores before it cannot forward.
  constexpr WideDivisor(std::uint64_t h, std::uint64_t l) noexcept
      : shift(std::countl_zero(h)),
        high((h << shift) | ((l >> 1) >> (63 - shift))),
        low(l << shift),
        reciprocal(Reciprocal(high, low, Divisor(high).reciprocal)) {}

  // The same from two limbs already normalised (h's top bit set) and z
  // within 0.1 of 2^97 / h, for ReciprocalNear.
  WideDivisor(std::uint64_t h, std::uint64_t l, double z) noexcept
      : shift(0), high(h), low(l), reciprocal(Reciprocal(h, l, ReciprocalNear(h, z))) {}

 private:
  // The reciprocal of d1 is lowered by one where d1 v + d0 carries, by one
  // more where the remainder then still reaches d1, and by one or two more
  // where adding the high limb of d0 v carries (GMP's invert_pi1). Each
  // condition depends on the divisor's bits, about half the time either
  // way, so the corrections go by masks, not branches: a batch of the
  // stack coder makes one such divisor, beside pushes that a misprediction
  // would throw away.
  // v is d1's own reciprocal.
  static constexpr std::uint64_t Reciprocal(std::uint64_t d1, std::uint64_t d0,
                                            std::uint64_t v) noexcept {
    const auto all = [](bool c) { return std::uint64_t{0} - static_cast<std::uint64_t>(c); };
    std::uint64_t p = d1 * v + d0;
    const std::uint64_t carry = all(p < d0);
    const std::uint64_t again = carry & all(p >= d1);
    v += carry + again;
    p -= (carry & d1) + (again & d1);
    const Wide t = static_cast<Wide>(d0) * v;
    const std::uint64_t t1 = static_cast<std::uint64_t>(t >> 64);
    const std::uint64_t t0 = static_cast<std::uint64_t>(t);
    p += t1;
    const std::uint64_t carry2 = all(p < t1);
    // (p, t0) >= (d1, d0), without a branch on either comparison.
    const bool reaches = (p > d1) | ((p == d1) & (t0 >= d0));
    v += carry2 + (carry2 & all(reaches));
    return v;
  }
};

// Divides (r1, r0, next) by the normalised divisor, where (r1, r0) is
// below it; returns the quotient limb and leaves the remainder in (r1, r0)
// (GMP's udiv_qr_3by2). Always inlined: built from 32-bit products the step
// is large enough for the compiler to call it at -O2, as distribution
// packages build, and the remainder chain then goes through memory at every
// limb, which slows the long divisions by about a half.
[[gnu::always_inline]] inline std::uint64_t DivideNormalised(std::uint64_t& r1, std::uint64_t& r0,
                                                             std::uint64_t next,
                                                             const WideDivisor& d) noexcept {
#if PICTOPAK_NATIVE_WIDE
  // (q1, q0) = r1 * reciprocal + (r1, r0)
  std::uint64_t p1;
  const std::uint64_t p0 = MulWide(r1, d.reciprocal, p1);
  const std::uint64_t q0 = p0 + r0;
  std::uint64_t q1 = p1 + r1 + (q0 < r0 ? 1 : 0);
  // (a1, a0) = (r0 - high * q1, next) - (high, low) - low * q1
  std::uint64_t t1;
  const std::uint64_t t0 = MulWide(d.low, q1, t1);
  std::uint64_t a1 = r0 - d.high * q1 - d.high - (next < d.low ? 1 : 0);
  std::uint64_t a0 = next - d.low;
  a1 -= t1 + (a0 < t0 ? 1 : 0);
  a0 -= t0;
#else
  // The same two sums taken into the products' columns, where from 32-bit
  // halves they need no carry tests (MulAddWide): (q1, q0) is r1 *
  // reciprocal + r0, plus r1 * 2^64; and (high, low) + low * q1 is high *
  // 2^64 plus low * q1 + low. Fewer steps, a little more latency: the two
  // divisions of a sweep, which fill the multiplier from 32-bit halves, go
  // faster; with the built-in products the form above has the shorter chain.
  std::uint64_t p1;
  const std::uint64_t q0 = MulAddWide(r1, d.reciprocal, r0, p1);
  std::uint64_t q1 = p1 + r1;
  std::uint64_t t1;
  const std::uint64_t t0 = MulAddWide(d.low, q1, d.low, t1);
  std::uint64_t a1 = r0 - d.high * q1 - d.high - t1 - (next < t0 ? 1 : 0);
  std::uint64_t a0 = next - t0;
#endif
  ++q1;
  // The add-back, taken about half the time, without a branch: the low
  // limb chosen between two values made beforehand (a conditional move),
  // the high limb and the quotient by a mask. g++ makes a branch of a
  // choice of both limbs, and takes a mask on both limbs in more steps.
  const bool over = a1 >= q0;
  const std::uint64_t mask = std::uint64_t{0} - static_cast<std::uint64_t>(over);
  q1 += mask;
  const std::uint64_t back0 = a0 + d.low;
  a1 += mask & (d.high + (back0 < a0 ? 1 : 0));
  a0 = over ? back0 : a0;
  // The second correction, almost never needed. The remainder can reach
  // (high, low) only where its top limb reaches high, which a top limb
  // spread over 0 to high does about once in high times: so the common
  // case costs one test.
  if (a1 >= d.high) [[unlikely]] {
    if (a1 > d.high || a0 >= d.low) {
      ++q1;
      a1 -= d.high + (a0 < d.low ? 1 : 0);
      a0 -= d.low;
    }
  }
  r1 = a1;
  r0 = a0;
  return q1;
}

// n = n / d; returns n mod d. The quotient is at most two limbs shorter.
Wide DivRem(Limbs& n, const WideDivisor& d) noexcept;

// A divisor of two to four limbs (the product of 32 ranges, each at most
// 256), normalised like WideDivisor: its limbs shifted left until the top
// bit is set, with the reciprocal of the top two.
inline constexpr int WideProductLimbs = 4;
struct ProductDivisor {
  int count;  // limbs, 2 to WideProductLimbs
  int shift;
  std::array<std::uint64_t, WideProductLimbs> limb;  // normalised, least significant first
  WideDivisor top;

  // d[0, count), with d[count - 1] not zero.
  ProductDivisor(const std::uint64_t* d, int count) noexcept;
  // The same, given a double within a relative 2^-46 of 1 / d: the top
  // limb's reciprocal then comes from it (ReciprocalNear).
  ProductDivisor(const std::uint64_t* d, int count, double inverse) noexcept;
};

// Whether a division by d goes on its limbs above the low one, which is zero
// once normalised (ProductDivision with Skip = 1), for three or four limbs:
// on the stack coder's batches, two thirds of the four-limb products and a
// tenth of the three-limb ones. Only with products from 32-bit halves, where
// a limb of the divisor costs each step four products and about twenty
// other instructions (a step by such a divisor of four limbs then takes
// 0.84 of its time, of three 0.70), and not where the build is made for
// size (two more copies of the steps, 1.8 KB of the web module). With the
// built-in products the divisions keep one form for every divisor.
#if defined(__OPTIMIZE_SIZE__) || PICTOPAK_NATIVE_WIDE
inline constexpr bool SkipsZeroLimbs = false;
#else
inline constexpr bool SkipsZeroLimbs = true;
#endif
inline bool SkipsZeroLimb(const ProductDivisor& d) noexcept {
  return SkipsZeroLimbs && d.count >= 3 && d.limb[0] == 0;
}

// n = floor(n / d) * 2^(64 up), for 1 <= up <= 8: the quotient is written
// `up` limbs up, where the caller then puts what it makes of the remainder;
// the limbs below it are left unspecified, and counted in n.count, which is
// at least up (the caller trims once it has filled them). Each step reads
// the limbs below the one it writes, so up may be below d.count.
// Writes n mod d to remainder[0, d.count).
void DivRemProduct(Limbs& n, const ProductDivisor& d, int up, std::uint64_t* remainder) noexcept;

// The steps of DivRemProduct for an M-limb divisor (schoolbook division,
// Knuth, TAOCP vol. 2, 4.3.1, algorithm D). The number is taken shifted left
// like the divisor, a limb at a time as the steps reach it (Shifted), so that
// each step divides by the normalised divisor. Each step
// takes the remainder so far, below d, with the next limb under it: a window
// W of M + 1 limbs, whose quotient digit is below 2^64. The digit's estimate
// is the 3-by-2 division of W's top three limbs by d's top two (the
// DivideNormalised step): with d normalised it is never too small and at
// most one too large, since it exceeds W / d by less than 2^64 / (d's top
// two limbs) < 1. The step then takes the estimate times d's other M - 2
// limbs off the window; where that goes below zero, the estimate was one too
// large, and d is added back. Where W's top two limbs equal d's, the 3-by-2
// step does not apply (its dividend must be below the divisor); the digit is
// then 2^64 - 1 exactly, since W - (2^64 - 1) d lies between 0 and d.
// The divisor's size is a constant, so that a step's products are laid out
// in full and the whole remainder stays in registers: r1 and r0 on top,
// low[M - 3] down to low[0] below them.
// Started on the number's top M limbs, advanced by any run of steps, and
// finished with the remainder, so that a caller can give the out-of-order
// core other work between runs of steps: each step waits on the one
// before, and leaves most of the processor's width unused.
//
// Skip = 1 divides by a divisor of M + 1 limbs whose normalised low limb is
// zero, as the product of 32 ranges often is (ranges of 256 and other even
// ones put their factors of two at the bottom, and the normalising shift
// adds its own), on its top M limbs alone. The rows of that limb take
// nothing off the window: for d = 2^64 d', with the window W = 2^64 W' + x,
// floor(W / d) = floor(W' / d') and W mod d = 2^64 (W' mod d') + x. So each
// step is the M-limb step on W', whose low limb is the number's limb of the
// step before, and the number's limb 0 goes to the remainder untouched.
// Step j (the quotient's limb j, of the whole divisor's division) then reads
// limbs j + 1 and j.
template <int M, int Skip = 0>
class ProductDivision {
 public:
  // Starts on the number u[0, count), count >= M + Skip, with its top M limbs.
  ProductDivision(const ProductDivisor& divisor, const std::uint64_t* u, int count) noexcept
      : top_(divisor.top), shift_(divisor.shift) {
    for (int i = 0; i < M; ++i)
      d_[static_cast<std::size_t>(i)] = divisor.limb[static_cast<std::size_t>(i + Skip)];
    r1_ = Shifted(u, count, count);
    r0_ = Shifted(u, count - 1, count);
    for (int k = 0; k < Low; ++k) {
      low_[static_cast<std::size_t>(k)] = Shifted(u, count - 1 - Low + k, count);
    }
  }

  // Limb i of u[0, count) shifted left by the divisor's shift, 0 <= i <= count.
  std::uint64_t Shifted(const std::uint64_t* u, int i, int count) const noexcept {
    const std::uint64_t limb = i < count ? u[i] << shift_ : 0;
    return i > 0 ? limb | ((u[i - 1] >> 1) >> (63 - shift_)) : limb;
  }

  // Quotient limbs from down to to of u[0, count), the first the window's
  // next after those already taken, each written up limbs above its own
  // (none where from < to). Step j reads only limbs j and j - 1 of u (with
  // Skip, j + 1 and j), so that a caller may run the steps whose limbs are
  // final while it is still making the limbs below them.
  [[gnu::always_inline]] void Steps(std::uint64_t* u, int count, int from, int to,
                                    int up) noexcept {
    for (int j = from; j >= to; --j) u[j + up] = Step(Shifted(u, j + Skip, count));
  }

  // The next quotient limb, with x the next limb of the shifted number.
  // Always inlined: at -O2, as distribution packages build, g++ calls it
  // out of line from the stack coder's large functions, and the remainder
  // limbs then pass through memory at every step.
  [[gnu::always_inline]] std::uint64_t Step(std::uint64_t x) noexcept {
    // s is the window below its top three limbs: x, low[0] ... low[Low - 2].
    std::array<std::uint64_t, Low + 1> s;
    s[0] = x;
    for (int k = 1; k < Low; ++k)
      s[static_cast<std::size_t>(k)] = low_[static_cast<std::size_t>(k - 1)];
    const std::uint64_t third = Low > 0 ? low_[static_cast<std::size_t>(Low > 0 ? Low - 1 : 0)] : x;
    if (r1_ == top_.high && r0_ == top_.low) [[unlikely]] {
      // The window's lower M limbs, all but r1, less (2^64 - 1) d; the
      // result is below d, so the borrow takes r1 to zero.
      std::array<std::uint64_t, M> w;
      for (int k = 0; k < Low; ++k) w[static_cast<std::size_t>(k)] = s[static_cast<std::size_t>(k)];
      w[static_cast<std::size_t>(Low)] = third;
      w[M - 1] = r0_;
      SubtractProduct(w.data(), d_.data(), M, ~std::uint64_t{0});
      r1_ = w[M - 1];
      r0_ = w[M - 2];
      for (int k = 0; k < Low; ++k)
        low_[static_cast<std::size_t>(k)] = w[static_cast<std::size_t>(k)];
      return ~std::uint64_t{0};
    }
    std::uint64_t q = DivideNormalised(r1_, r0_, third, top_);
    const std::uint64_t borrow = SubtractProduct(s.data(), d_.data(), Low, q);
    const std::uint64_t borrow0 = r0_ < borrow ? 1 : 0;
    r0_ -= borrow;
    // The window went below zero where r1 was 0 and r0 lent, which is
    // where r1 - borrow0 has its top bit set and r1 has not. The rare case
    // is tested on that bit, so that the borrow out of r0, lent in about
    // one step in ten, is no branch of its own: g++ branches on it where
    // the test is r1 < borrow0, and mispredicts it.
    const std::uint64_t r1 = r1_;
    r1_ -= borrow0;
    if (((r1_ & ~r1) >> 63) != 0) [[unlikely]] {
      --q;
      const std::uint64_t carry = AddLimbs(s.data(), d_.data(), Low);
      const std::uint64_t t = r0_ + carry;
      const std::uint64_t carry0 = (t < carry ? 1 : 0);
      r0_ = t + top_.low;
      r1_ += top_.high + carry0 + (r0_ < t ? 1 : 0);
    }
    for (int k = 0; k < Low; ++k)
      low_[static_cast<std::size_t>(k)] = s[static_cast<std::size_t>(k)];
    return q;
  }

  // The remainder, shifted back, to out[0, M). Each limb is made from the
  // registers it lives in: g++ made an array of them first and loaded it
  // two limbs at a time, which the two single-limb stores before each load
  // cannot forward, and the remainder, which the pushes then start from,
  // waited for the stores to complete.
  // With Skip, the remainder has the number's limb 0 below these M limbs,
  // M + 1 limbs in all.
  void Remainder(std::uint64_t* out, const std::uint64_t* u) const noexcept {
    const auto limb = [this](int k) {
      if (k < Low) return low_[static_cast<std::size_t>(k < Low ? k : 0)];
      return k == M - 2 ? r0_ : r1_;
    };
    if constexpr (Skip != 0) {
      out[0] = ((u[0] << shift_) >> shift_) | ((limb(0) << 1) << (63 - shift_));
      ++out;
    }
    for (int k = 0; k < M - 1; ++k)
      out[k] = (limb(k) >> shift_) | ((limb(k + 1) << 1) << (63 - shift_));
    out[M - 1] = r1_ >> shift_;
  }

 private:
  static constexpr int Low = M - 2;
  WideDivisor top_;
  int shift_;
  std::array<std::uint64_t, M> d_;
  std::uint64_t r1_, r0_;
  std::array<std::uint64_t, Low + 1> low_;  // one spare, so that Low may be 0
};

}  // namespace ppk::core
