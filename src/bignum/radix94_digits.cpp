// The base-94 digits of a number, most significant first.
//
// Plain algorithm: divide by 94 until the number is 0; the remainders are
// the digits, least significant first.
// Identities:
// - N mod 94^k, with its leading zeros, is the low k digits that k divisions
//   by 94 would give, and floor(N / 94^k) is the number the rest of them
//   come from. So N = H * 94^k + L is written as the digits of H, then the
//   k digits of L, leading zeros included; only the topmost piece drops
//   them.
// - Dividing by 94^18 over and over would give eighteen digits per pass
//   over the number: quadratic in its length, each pass a chain of
//   dependent 3-by-2 steps, one per limb.
// - Splitting instead: with P_j = 94^(9 * 2^j), a piece below P_j splits by P_(j-1)
//   into two pieces below P_(j-1), each of 9 * 2^(j-1) digits; halving down
//   to 36 digits divides each piece once. A long division by an s-limb
//   power costs one 3-by-2 step per quotient limb and a
//   multiply-and-subtract row of s - 2 independent products, which run
//   side by side where the steps of a sweep wait on each other.
// - A piece of 36 digits, four limbs, goes by one-limb divisions by 94^9
//   instead: six steps, where halving it would take two 3-by-2 steps and
//   then one 2-by-1 step for each half.

#include "bignum/radix94_digits.hpp"

#include <array>
#include <bit>
#include <cstdint>

#include "bignum/radix94.hpp"
#include "bignum/wide.hpp"

namespace ppk::core {

namespace {

// Nine base-94 digits make a group: 94^9 < 2^64.
constexpr int GroupDigits = 9;

constexpr std::uint64_t PowerOf94(int k) noexcept {
  std::uint64_t power = 1;
  for (int i = 0; i < k; ++i) power *= PrintRadix;
  return power;
}

constexpr Divisor GroupDivisor{PowerOf94(GroupDigits)};

// ---- The digits of small parts ----------------------------------------------

// The nine digits of a group g below 94^9, leading zeros included, just
// before end. Plain: g % 94, then g / 94, nine times over: a chain of nine
// dependent divisions. Here g is taken once as a binary fraction of a
// power of 94, rounded up, and each digit is then one product by 94, with
// no division's product to take back off:
// - with the built-in 128-bit products, f = g 2^64 / 94^9 in 64 bits:
//   94 f = digit 2^64 + f', the digit the high limb and f' the fraction
//   the next digit comes from;
// - from 32-bit halves, where a full product costs four, t = g 2^57 / 94^8
//   with its point at bit 57: the integer part (below 94) is the first
//   digit, and 94 times the fractional part, which fits 64 bits, gives the
//   next one the same way.
// Why this is exact, with the point at bit p and 94^e below it (e = 9 or
// 8): from T = g 2^p / 94^e <= t < T + 2^p / 94^e, 94^j t / 2^p is at least
// g / 94^(e - j) and below (g + 1) / 94^(e - j), so its integer part is
// that of g / 94^(e - j), whose last base-94 digit is the digit wanted;
// dropping the integer part each time keeps that last digit.
// t = floor(g M / 2^s) + 1 with M = ceil(2^(p + s) / 94^e) < 2^64 is at
// least T, and above it by less than g / 2^s + 1 < 3, where 2^p / 94^e is
// more than 32 (p = 64, s = 58) and more than 23 (p = 57, s = 59).
// From 32-bit halves the nine products by 94 would be one chain, each
// waiting for the last. They go as two side by side instead: what j steps
// leave below the point is the fractional part of 94^j t, (t 94^j) mod
// 2^57 (as (t - i 2^57) 94 = t 94 mod 2^57 for the integer part i), which
// one 64-bit product gives, wrapping but keeping the low 57 bits; so the
// value the sixth digit comes from, ((t 94^4) mod 2^57) 94, starts a
// second chain beside the first.
void PutGroup(std::uint64_t group, char* end) noexcept {
#if PICTOPAK_NATIVE_WIDE
  constexpr int Point = 64, Shift = 58, Below = GroupDigits;
#else
  constexpr int Point = 57, Shift = 59, Below = GroupDigits - 1;
#endif
  constexpr std::uint64_t Scale = static_cast<std::uint64_t>(
      ((static_cast<Wide>(1) << (Point + Shift)) - 1) / PowerOf94(Below) + 1);
  std::uint64_t high;
  const std::uint64_t low = MulWide(group, Scale, high);
  std::uint64_t t = ((high << (64 - Shift)) | (low >> Shift)) + 1;
#if PICTOPAK_NATIVE_WIDE
  for (int i = GroupDigits; i > 0; --i) {
    std::uint64_t digit;
    t = MulWide(t, PrintRadix, digit);
    end[-i] = static_cast<char>(digit + FirstPrintable);
  }
#else
  constexpr std::uint64_t Fraction = (std::uint64_t{1} << Point) - 1;
  // Digits 1 to 5 from t, 6 to 9 from u.
  std::uint64_t u = ((t * PowerOf94(4)) & Fraction) * PrintRadix;
  for (int i = GroupDigits; i > 5; --i) {
    end[-i] = static_cast<char>((t >> Point) + FirstPrintable);
    t = (t & Fraction) * PrintRadix;
    end[-i + 5] = static_cast<char>((u >> Point) + FirstPrintable);
    u = (u & Fraction) * PrintRadix;
  }
  end[-5] = static_cast<char>((t >> Point) + FirstPrintable);
#endif
}

// The digits of a value without its leading zeros, just before end;
// returns how many.
int PutTopGroup(std::uint64_t value, char* end) noexcept {
  int digits = 0;
  for (; value != 0; value /= PrintRadix) {
    end[-++digits] = static_cast<char>(value % PrintRadix + FirstPrintable);
  }
  return digits;
}

// (high, low), below 94^9 * 2^64, as two groups of nine, with one division
// by 94^9: the quotient then fits a limb.
QuotientRemainder SplitPair(std::uint64_t high, std::uint64_t low) noexcept {
  const QuotientRemainder halves =
      DivideNormalised((high << GroupDivisor.shift) | ((low >> 1) >> (63 - GroupDivisor.shift)),
                       low << GroupDivisor.shift, GroupDivisor);
  return {halves.quotient, halves.remainder >> GroupDivisor.shift};
}

// Eighteen digits of a value below 94^18, leading zeros included.
void PutPair(std::uint64_t high, std::uint64_t low, char* end) noexcept {
  const QuotientRemainder halves = SplitPair(high, low);
  PutGroup(halves.remainder, end);
  PutGroup(halves.quotient, end - GroupDigits);
}

// The digits of a value below 94^9 * 2^64 without its leading zeros.
int PutTopPair(std::uint64_t high, std::uint64_t low, char* end) noexcept {
  const QuotientRemainder halves = SplitPair(high, low);
  if (halves.quotient == 0) return PutTopGroup(halves.remainder, end);
  PutGroup(halves.remainder, end);
  return GroupDigits + PutTopGroup(halves.quotient, end - GroupDigits);
}

// ---- The powers of 94 that the splitting divides by -------------------------

// P_j = 94^(9 * 2^j) for j from 0 to 5 (94^9 to 94^288), each shifted left
// until its top bit is set: a long division by it then estimates each
// quotient limb from its top two limbs. As 94^k = 47^k * 2^k, a power's
// low k bits are 0, and so are the low limbs that they and the shift fill:
// a row of products leaves them out.
constexpr int PowerLevels = 6;
constexpr std::array<int, PowerLevels> PowerLimbs = {1, 2, 4, 8, 15, 30};
constexpr std::array<int, PowerLevels> PowerOffsets = {0, 1, 3, 7, 15, 30};
constexpr int PowerTableLimbs = 60;

struct PowerTable {
  std::array<std::uint64_t, PowerTableLimbs> limb{};
  // Per power, from its lowest non-zero limb up to the one below its top
  // two: 2^(64 m) minus those m limbs, in the same places.
  std::array<std::uint64_t, PowerTableLimbs> complement{};
  std::array<int, PowerLevels> shift{};
  std::array<int, PowerLevels> zeros{};
  std::array<int, PowerLevels> limbs{};  // as the products came out, to check PowerLimbs
};

constexpr PowerTable MakePowers() noexcept {
  PowerTable table;
  std::array<std::uint64_t, 32> value{};
  value[0] = 1;
  int count = 1;
  for (int level = 0; level < PowerLevels; ++level) {
    // From 94^(9 * 2^(level - 1)) up to 94^(9 * 2^level), nine digits a step.
    const int steps = level == 0 ? 1 : 1 << (level - 1);
    for (int step = 0; step < steps; ++step) {
      std::uint64_t carry = 0;
      for (int i = 0; i < count; ++i) {
        std::uint64_t high = 0;
        const std::uint64_t low =
            MulWidePortable(value[static_cast<std::size_t>(i)], PowerOf94(GroupDigits), high) +
            carry;
        carry = high + (low < carry ? 1 : 0);
        value[static_cast<std::size_t>(i)] = low;
      }
      if (carry != 0) value[static_cast<std::size_t>(count++)] = carry;
    }
    const int shift = std::countl_zero(value[static_cast<std::size_t>(count - 1)]);
    const auto at = static_cast<std::size_t>(PowerOffsets[static_cast<std::size_t>(level)]);
    for (int i = 0; i < count; ++i) {
      const std::uint64_t below = i > 0 ? value[static_cast<std::size_t>(i - 1)] : 0;
      table.limb[at + static_cast<std::size_t>(i)] =
          (value[static_cast<std::size_t>(i)] << shift) | ((below >> 1) >> (63 - shift));
    }
    int zeros = 0;
    while (zeros < count - 2 && table.limb[at + static_cast<std::size_t>(zeros)] == 0) ++zeros;
    // Two's complement of limbs zeros .. count - 3, the lowest of which is
    // not 0: it is the negation, and those above it are inverted.
    for (int i = zeros; i < count - 2; ++i) {
      const std::uint64_t limb = table.limb[at + static_cast<std::size_t>(i)];
      table.complement[at + static_cast<std::size_t>(i)] = i == zeros ? 0 - limb : ~limb;
    }
    table.shift[static_cast<std::size_t>(level)] = shift;
    table.zeros[static_cast<std::size_t>(level)] = zeros;
    table.limbs[static_cast<std::size_t>(level)] = count;
  }
  return table;
}

constexpr PowerTable Powers = MakePowers();
static_assert(Powers.limbs == PowerLimbs, "each power fills the limbs it is given");
static_assert(PowerOffsets[PowerLevels - 1] + PowerLimbs[PowerLevels - 1] == PowerTableLimbs);

struct Power {
  LongDivisor divisor;
  int shift;
  int bits;    // of the power itself: it is below 2^bits and at least 2^(bits - 1)
  int digits;  // 9 * 2^j
};

constexpr Power MakePower(int level) noexcept {
  const auto at = static_cast<std::size_t>(PowerOffsets[static_cast<std::size_t>(level)]);
  const int limbs = PowerLimbs[static_cast<std::size_t>(level)];
  const int shift = Powers.shift[static_cast<std::size_t>(level)];
  const std::uint64_t high = Powers.limb[at + static_cast<std::size_t>(limbs) - 1];
  const std::uint64_t low = limbs > 1 ? Powers.limb[at + static_cast<std::size_t>(limbs) - 2] : 0;
  return {{Powers.limb.data() + at, Powers.complement.data() + at, limbs,
           Powers.zeros[static_cast<std::size_t>(level)],
           WideDivisor((static_cast<Wide>(high) << 64) | low)},
          shift,
          64 * limbs - shift,
          GroupDigits << level};
}

constexpr std::array<Power, PowerLevels> PowerLadder = {MakePower(0), MakePower(1), MakePower(2),
                                                        MakePower(3), MakePower(4), MakePower(5)};

// ---- Limb rows -----------------------------------------------------------------

// x[0..count) shifted left by shift bits, the bits out of the top in
// x[count].
void ShiftLeft(std::uint64_t* x, int count, int shift) noexcept {
  const auto spill = [shift](std::uint64_t u) { return (u >> 1) >> (63 - shift); };
  x[count] = spill(x[count - 1]);
  for (int i = count - 1; i > 0; --i) x[i] = (x[i] << shift) | spill(x[i - 1]);
  x[0] <<= shift;
}

// x[0..count) shifted right by shift bits, where its low shift bits are 0.
void ShiftRight(std::uint64_t* x, int count, int shift) noexcept {
  for (int i = 0; i < count - 1; ++i) x[i] = (x[i] >> shift) | ((x[i + 1] << 1) << (63 - shift));
  x[count - 1] >>= shift;
}

// from[0..count), held shifted left by held bits, written to to[0..room)
// shifted by wanted bits instead, where room is count or count + 1 and the
// value fits. to is from, or above it for a left shift, which takes the
// limbs from the top down; a right shift is only ever made in place.
void Reshift(std::uint64_t* to, const std::uint64_t* from, int count, int room, int held,
             int wanted) noexcept {
  if (wanted >= held) {
    const int shift = wanted - held;
    const auto spill = [shift](std::uint64_t u) { return (u >> 1) >> (63 - shift); };
    if (room > count) to[count] = spill(from[count - 1]);
    for (int i = count - 1; i > 0; --i) to[i] = (from[i] << shift) | spill(from[i - 1]);
    to[0] = from[0] << shift;
  } else {
    ShiftRight(to, count, held - wanted);
    if (room > count) to[count] = 0;
  }
}

// x[0..count) += q * c[0..count); returns the carry out, at most q. With c
// = 2^(64 count) - d, this is x - q * d + q * 2^(64 count): the same row as
// SubtractProduct, whose borrow is then q minus this carry, with one carry
// chain instead of two.
template <int Count>
std::uint64_t AddProduct(std::uint64_t* x, const std::uint64_t* c, int count,
                         std::uint64_t q) noexcept {
  std::uint64_t carry = 0;
#if PICTOPAK_NATIVE_WIDE
  const auto limb = [&](int i) {
    // x[i] goes in first, off the chain of carries from limb to limb.
    std::uint64_t high;
    std::uint64_t low = MulWide(c[i], q, high);
    const std::uint64_t u = x[i];
    low += u;
    high += low < u ? 1 : 0;
    low += carry;
    carry = high + (low < carry ? 1 : 0);
    x[i] = low;
  };
#else
  const HalvedMultiplier halves(q);
  const auto limb = [&](int i) {
    std::uint64_t high = 0;
    const std::uint64_t u = x[i];
    std::uint64_t low = MulWidePortable(c[i], halves, high) + u;
    high += low < u ? 1 : 0;
    low += carry;
    carry = high + (low < carry ? 1 : 0);
    x[i] = low;
  };
#endif
  if constexpr (Count > 0) {
    // Laid out straight for every size: left to itself, g++ keeps the
    // longest row (24 limbs) as a loop that takes each product's high limb
    // through memory, 14 instructions a limb instead of 8.
#pragma GCC unroll 32
    for (int i = 0; i < Count; ++i) limb(i);
  } else {
    for (int i = 0; i < count; ++i) limb(i);
  }
  return carry;
}

// Knuth's algorithm D, each quotient limb estimated from the top three
// limbs of what is left with a 3-by-2 step (which is exact for the
// divisor's top two limbs) and the product of the estimate with the rest
// taken off in one row; the estimate is then at most one too large, and
// where it is the divisor is added back. The top limb of what is left, n1,
// is kept in a register; the quotient limb takes its place in x. Size and
// Zeros, where not 0, are d.size and d.zeros known when compiling, so that
// short rows are laid out straight.
template <int Size, int Zeros>
[[gnu::always_inline]] inline void DivideStep(std::uint64_t* x, int i, std::uint64_t& n1,
                                              const LongDivisor& d) noexcept {
  const int size = Size > 0 ? Size : d.size;
  const int zeros = Size > 0 ? Zeros : d.zeros;
  const int row = size - 2 - zeros;
  const std::uint64_t n0 = x[i + size - 1];
  std::uint64_t q;
  if (n1 == d.top.high && n0 == d.top.low) [[unlikely]] {
    // The 3-by-2 step needs its top two limbs below the divisor's. Here
    // the quotient limb is 2^64 - 1: what is left is below the divisor,
    // and at least its top two limbs times 2^(64 * (size - 2)); and the
    // product takes off exactly n1.
    q = ~std::uint64_t{0};
    SubtractProduct(x + i + zeros, d.limb + zeros, size - zeros, q);
    n1 = x[i + size - 1];
  } else {
    std::uint64_t r0 = n0;
    q = DivideNormalised(n1, r0, x[i + size - 2], d.top);
    const std::uint64_t borrow =
        row > 0 ? q - AddProduct<Size - 2 - Zeros>(x + i + zeros, d.complement + zeros, row, q) : 0;
    const std::uint64_t borrow0 = r0 < borrow ? 1 : 0;
    r0 -= borrow;
    // What is left went below zero where n1 was 0 and r0 lent, which is
    // where n1 - borrow0 has its top bit set and n1 has not. The rare case
    // is tested on that bit, so that the borrow out of r0, lent in about
    // one step in ten, is no branch of its own: g++ branches on it where
    // the test is n1 < borrow0, and mispredicts it.
    const std::uint64_t before = n1;
    n1 -= borrow0;
    if (((n1 & ~before) >> 63) != 0) [[unlikely]] {
      const std::uint64_t carry = AddLimbs(x + i + zeros, d.limb + zeros, row);
      const std::uint64_t sum = r0 + carry;
      r0 = sum + d.top.low;
      n1 += d.top.high + (sum < carry ? 1 : 0) + (r0 < sum ? 1 : 0);
      --q;
    }
    x[i + size - 2] = r0;
  }
  x[i + size] = q;
}

// One long division, or with Two, two of them by the same divisor, x and
// y, step by step side by side: each is a chain of dependent steps, and
// two chains run in little more than the time of one.
template <int Size, int Zeros, bool Two>
void DivideRows(std::uint64_t* x, std::uint64_t* y, int count,
                const LongDivisor& divisor) noexcept {
  const LongDivisor d = divisor;
  const int size = Size > 0 ? Size : d.size;
  std::uint64_t n1x = x[count - 1];
  std::uint64_t n1y = Two ? y[count - 1] : 0;
  for (int i = count - size - 1; i >= 0; --i) {
    DivideStep<Size, Zeros>(x, i, n1x, d);
    if constexpr (Two) DivideStep<Size, Zeros>(y, i, n1y, d);
  }
  x[size - 1] = n1x;
  if constexpr (Two) y[size - 1] = n1y;
}

// ---- Splitting -----------------------------------------------------------------

// The long division by one of the powers, with its size known; two of them
// side by side where y is not null.
template <bool Two>
void DivideByPower(std::uint64_t* x, std::uint64_t* y, int count, int level) noexcept {
  const LongDivisor& d = PowerLadder[static_cast<std::size_t>(level)].divisor;
  switch (level) {
    case 1:
      DivideRows<PowerLimbs[1], Powers.zeros[1], Two>(x, y, count, d);
      break;
    case 2:
      DivideRows<PowerLimbs[2], Powers.zeros[2], Two>(x, y, count, d);
      break;
    case 3:
      DivideRows<PowerLimbs[3], Powers.zeros[3], Two>(x, y, count, d);
      break;
    case 4:
      DivideRows<PowerLimbs[4], Powers.zeros[4], Two>(x, y, count, d);
      break;
    default:
      DivideRows<PowerLimbs[5], Powers.zeros[5], Two>(x, y, count, d);
      break;
  }
}

// Eighteen digits from a piece below P_1 held shifted left by held bits.
void PutHeldPair(const std::uint64_t* x, int held, char* end) noexcept {
  std::uint64_t high = x[1], low = x[0];
  if (held != 0) {
    low = (low >> held) | (high << (64 - held));
    high >>= held;
  }
  PutPair(high, low, end);
}

// Thirty-six digits from each of Count pieces below P_2 = 94^36, piece k
// in x[k][0..4) held shifted left by held[k] bits, just before end[k].
// Two passes of one-limb divisions by 94^9 (three steps, then two) take
// off the low two groups, and the 18 digits left split as a pair: six
// 2-by-1 steps by one constant, where a division by P_1 would take two
// 3-by-2 steps and then a 2-by-1 step for each half. The pieces go step by
// step side by side, each a chain of dependent steps.
template <int Count>
void PutQuads(const std::array<const std::uint64_t*, Count>& x, const std::array<int, Count>& held,
              const std::array<char*, Count>& end) noexcept {
  constexpr int s = GroupDivisor.shift;
  // Each piece shifted left by s, as the divisions by the shifted 94^9
  // need: it is below 2^236, so that still fits four limbs, the top one
  // below 2^49 and so below the divisor.
  std::array<std::array<std::uint64_t, 4>, Count> y;
  for (int k = 0; k < Count; ++k) {
    const std::uint64_t* const from = x[k];
    std::array<std::uint64_t, 4>& to = y[k];
    if (held[k] > s) {
      const int right = held[k] - s;
      for (int i = 0; i < 3; ++i) to[i] = (from[i] >> right) | ((from[i + 1] << 1) << (63 - right));
      to[3] = from[3] >> right;
    } else {
      const int left = s - held[k];
      for (int i = 3; i > 0; --i) to[i] = (from[i] << left) | ((from[i - 1] >> 1) >> (63 - left));
      to[0] = from[0] << left;
    }
  }
  std::array<QuotientRemainder, Count> a;
  std::array<std::array<std::uint64_t, 3>, Count> q;
  for (int k = 0; k < Count; ++k) a[k] = DivideNormalised(y[k][3], y[k][2], GroupDivisor);
  for (int k = 0; k < Count; ++k) {
    q[k][2] = a[k].quotient;
    a[k] = DivideNormalised(a[k].remainder, y[k][1], GroupDivisor);
  }
  for (int k = 0; k < Count; ++k) {
    q[k][1] = a[k].quotient;
    a[k] = DivideNormalised(a[k].remainder, y[k][0], GroupDivisor);
  }
  // The quotient, below 94^27 < 2^178, shifted by s: its top limb is below
  // 2^55, below the divisor.
  for (int k = 0; k < Count; ++k) {
    q[k][0] = a[k].quotient;
    PutGroup(a[k].remainder >> s, end[k]);
    a[k] = DivideNormalised((q[k][2] << s) | (q[k][1] >> (64 - s)),
                            (q[k][1] << s) | (q[k][0] >> (64 - s)), GroupDivisor);
  }
  for (int k = 0; k < Count; ++k) {
    q[k][1] = a[k].quotient;
    a[k] = DivideNormalised(a[k].remainder, q[k][0] << s, GroupDivisor);
  }
  for (int k = 0; k < Count; ++k) {
    PutGroup(a[k].remainder >> s, end[k] - GroupDigits);
    PutPair(q[k][1], a[k].quotient, end[k] - 2 * GroupDigits);
  }
}

// The two pieces that a division by P_level leaves, each below P_level:
// the remainder in x[0..limbs), held shifted left as for the division, and
// the quotient above it; their 2 * 9 * 2^level digits, leading zeros
// included, just before end. Both are split at once, side by side. Each
// division needs room for twice the limbs of its divisor, one more than
// the piece has where the piece has 15 limbs: the quotient then moves up a
// limb first, as it is shifted from the top down. Everything above the two
// in x is free.
void PutTwo(std::uint64_t* x, int level, char* end) noexcept {
  const Power& piece = PowerLadder[static_cast<std::size_t>(level)];
  if (level == 2) {
    PutQuads<2>({x, x + 4}, {piece.shift, 0}, {end, end - piece.digits});
    return;
  }
  const Power& p = PowerLadder[static_cast<std::size_t>(level - 1)];
  const int room = 2 * p.divisor.size;
  std::uint64_t* const high = x + room;
  Reshift(high, x + piece.divisor.size, piece.divisor.size, room, 0, p.shift);
  Reshift(x, x, piece.divisor.size, room, piece.shift, p.shift);
  DivideByPower<true>(x, high, room, level - 1);
  PutTwo(high, level - 1, end - piece.digits);
  PutTwo(x, level - 1, end);
}

// A piece below P_level held shifted left by held bits, in x[0..limbs of
// P_level): its 9 * 2^level digits, leading zeros included, just before
// end. Everything above the piece in x is free.
void PutOne(std::uint64_t* x, int level, int held, char* end) noexcept {
  if (level == 1) {
    PutHeldPair(x, held, end);
    return;
  }
  if (level == 2) {
    PutQuads<1>({x}, {held}, {end});
    return;
  }
  const Power& p = PowerLadder[static_cast<std::size_t>(level - 1)];
  // The piece is below P_(level - 1)^2, so shifted it is below the shifted
  // divisor times 2^(64 * size): its top size limbs of 2 * size are below
  // the divisor, as the division needs.
  const int room = 2 * p.divisor.size;
  Reshift(x, x, PowerLimbs[static_cast<std::size_t>(level)], room, held, p.shift);
  DivideByPower<false>(x, nullptr, room, level - 1);
  PutTwo(x, level - 1, end);
}

// The number in x[0..count), without leading zeros; returns how many digits.
int PutTop(std::uint64_t* x, int count, char* end) noexcept {
  while (count > 0 && x[count - 1] == 0) --count;
  if (count == 0) return 0;
  const int bits = 64 * count - std::countl_zero(x[count - 1]);
  // The largest power with fewer bits than the number, so at most the
  // number: the quotient is then at least 1 and carries the leading digit.
  int level = PowerLevels - 1;
  while (level > 0 && PowerLadder[static_cast<std::size_t>(level)].bits >= bits) --level;
  if (level == 0) {
    // Fewer than 119 bits: below 94^9 * 2^64.
    return PutTopPair(count > 1 ? x[1] : 0, x[0], end);
  }
  const Power& p = PowerLadder[static_cast<std::size_t>(level)];
  // With the bits shifted out of the top as a limb of their own, the top
  // size limbs are below the shifted divisor: the number is below 2^(64 *
  // count), so they are below 2^(64 * (size - 1) + shift), and the divisor
  // is at least that.
  ShiftLeft(x, count, p.shift);
  DivideByPower<false>(x, nullptr, count + 1, level);
  const int high = PutTop(x + p.divisor.size, count + 1 - p.divisor.size, end - p.digits);
  PutOne(x, level, p.shift, end);
  return high + p.digits;
}

}  // namespace

void DivideLong(std::uint64_t* x, int count, const LongDivisor& divisor) noexcept {
  DivideRows<0, 0, false>(x, nullptr, count, divisor);
}

void DivideLongTwo(std::uint64_t* x, std::uint64_t* y, int count,
                   const LongDivisor& divisor) noexcept {
  DivideRows<0, 0, true>(x, y, count, divisor);
}

// Splitting took less time than sweeps of two divisions by 94^18 over the
// whole number at every length from 1 to 72 limbs (a third less from 40
// limbs on, a tenth around the 20 to 35 limbs of most faces).
int PutDigits(Limbs& n, char* end) noexcept {
  const int digits = PutTop(n.limb.data(), n.count, end);
  n.count = 0;
  return digits;
}

}  // namespace ppk::core
