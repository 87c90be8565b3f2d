// Coding the whole symbol stack into the number, up to thirty-two symbols
// per pass over it.
//
// Plain algorithm: BigClear, then for each entry from the top of the stack
// down N := floor(N / r) * 256 + (N mod r) + offset (BigPush, three passes
// over the cells), then BigWrite.
// Identity: for any H and L < R, with R the product of the next k ranges,
// the k pushes turn R H + L into 256^k H + f(L), f being the same k pushes
// on L alone; so one division by R, the pushes on a short L and a move by k
// digits code k symbols (explained in full at CodeStackOnLimbs).

#include "symbols/stack_coder.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "bignum/big_number.hpp"
#include "bignum/limbs.hpp"
#include "bignum/radix94.hpp"
#include "bignum/wide.hpp"
#include "symbols/group_divisor.hpp"
#include "symbols/symbol_coder.hpp"

namespace ppk::core {

namespace {

// Dividing a 64-bit value by a divisor r from 1 to 256 with a multiplication:
// floor(v / r) = floor(v * m / 2^(64 + s)), with s = ceil(log2 r) and
// m = ceil(2^(64 + s) / r), exactly for every v below 2^64, since
// m * r - 2^(64 + s) < r <= 2^s (Granlund and Montgomery, "Division by
// invariant integers using multiplication", 1994, theorem 4.2). m has 65
// bits; the table keeps m - 2^64, and with h = floor(v * (m - 2^64) / 2^64)
// the quotient is floor((v + h) / 2^s), taken as
// (h + ((v - h) >> 1)) >> (s - 1) so that no sum passes 64 bits (v >= h).
// For r = 1 (s = 0, m - 2^64 = 0) it is v itself: no halving, no shift.
//
// The same division for a value below 2^63, taken doubled: for w = 2v,
// floor(v / r) = floor(w * m' / 2^(64 + s)) with m' = ceil(2^(63 + s) / r),
// which fits 64 bits (r > 2^(s - 1)), and is exact because m' * r - 2^(63 + s)
// < r <= 2^s and v < 2^63 (the same theorem, with 63 bits). The quotient is
// then one high product and one shift, with no fix-up; r = 1 is no special
// case (m' = 2^63, s = 0). The doubled division has a table of its own,
// which also keeps a push's doubled gain 2(256 - r) (see PushDoubled), as
// the plain one keeps the gain 256 - r, so that a push has no difference to
// make. Both are indexed by r's low 8 bits, which are the record's own (0
// standing for 256), so that a push needs nothing made from its record.
// Each table keeps its multipliers apart from the rest of its entries: with
// entries of 8 bytes or less, one load with a scaled index finds each part
// (an entry of 16 bytes needs its index shifted and added first). The
// doubled table, which the pushes of nearly every group use, keeps each
// part in an array of its own, its gain as a whole word: the product by it
// then takes the table entry itself as its operand.
struct SmallDivisor {
  std::uint8_t halve;  // 1, or 0 for r = 1
  std::uint8_t shift;  // s - 1, or 0 for r = 1
  std::uint16_t gain;  // 256 - r
};

// Where the wide products are built from 32-bit halves, a product by a
// multiplier takes its two halves: each table keeps the high half of its
// multipliers in an array of its own, made with the table, and the low half
// is loaded from the multiplier's own word, so that a push takes both
// straight from memory, where splitting the word took it three
// instructions. Not where the build is made for size (the web page), for
// which the 2 KB weigh more.
template <class Entry>
struct DivisorTable {
  std::array<std::uint64_t, 256> magic;  // m - 2^64, or m'
  std::array<Entry, 256> rest;
#if !PICTOPAK_NATIVE_WIDE && !defined(__OPTIMIZE_SIZE__)
  std::array<std::uint32_t, 256> magicHigh;  // magic >> 32
#endif
};
struct DoubledTable {
  std::array<std::uint64_t, 256> magic;        // m'
  std::array<std::uint64_t, 256> doubledGain;  // 2(256 - r)
  std::array<std::uint8_t, 256> shift;         // s
#if !PICTOPAK_NATIVE_WIDE && !defined(__OPTIMIZE_SIZE__)
  std::array<std::uint32_t, 256> magicHigh;  // magic >> 32
#endif
};

// Entry i's multiplier m of a table, and the high half of it.
template <class Table>
constexpr void SetMultiplier(Table& table, std::size_t i, std::uint64_t m) noexcept {
  table.magic[i] = m;
#if !PICTOPAK_NATIVE_WIDE && !defined(__OPTIMIZE_SIZE__)
  table.magicHigh[i] = static_cast<std::uint32_t>(m >> 32);
#endif
}

// The high limb of v times the multiplier of entry i of a table.
template <class Table>
[[gnu::always_inline]] inline std::uint64_t MulHighByEntry(std::uint64_t v, const Table& table,
                                                           std::size_t i) noexcept {
#if !PICTOPAK_NATIVE_WIDE && !defined(__OPTIMIZE_SIZE__)
  std::uint64_t high = 0;
  MulWidePortable(
      v, HalvedMultiplier(static_cast<std::uint32_t>(table.magic[i]), table.magicHigh[i]), high);
  return high;
#else
  return MulHigh(v, table.magic[i]);
#endif
}

// s = ceil(log2 r), and ceil(2^(bits + s) / r) modulo 2^64: the two halves
// of both multipliers.
struct Magic {
  std::uint64_t multiplier;
  int s;
};
constexpr Magic MagicFor(int r, int bits) noexcept {
  int s = 0;
  while ((1 << s) < r) ++s;
  // 2^(bits + s) + r - 1 is high * 2^32 + (r - 1), with high below 2^41:
  // two steps of long division in 64-bit words, the second's quotient
  // below 2^32. Wrapping at 2^64 keeps the low 64 bits.
  const auto d = static_cast<std::uint64_t>(r);
  const std::uint64_t high = std::uint64_t{1} << (bits + s - 32);
  const std::uint64_t rest = ((high % d) << 32) + (d - 1);
  return {((high / d) << 32) + rest / d, s};
}

// The same multipliers by a 128-bit division, for a few divisors.
static_assert([] {
  for (const int r : {1, 3, 38, 131, 161, 251, 256}) {
    for (const int bits : {63, 64}) {
      int s = 0;
      while ((1 << s) < r) ++s;
      const Wide d = static_cast<std::uint64_t>(r);
      const Wide m = ((static_cast<Wide>(1) << (bits + s)) + d - 1) / d;
      if (MagicFor(r, bits).multiplier != static_cast<std::uint64_t>(m)) return false;
    }
  }
  return true;
}());

constexpr DivisorTable<SmallDivisor> SmallDivisors = [] {
  DivisorTable<SmallDivisor> table{};
  for (int r = 1; r <= 256; ++r) {
    const Magic m = MagicFor(r, 64);
    const auto i = static_cast<std::size_t>(r % 256);
    SetMultiplier(table, i, m.multiplier);
    table.rest[i] = {static_cast<std::uint8_t>(m.s > 0 ? 1 : 0),
                     static_cast<std::uint8_t>(m.s > 0 ? m.s - 1 : 0),
                     static_cast<std::uint16_t>(256 - r)};
  }
  return table;
}();

constexpr DoubledTable DoubledDivisors = [] {
  DoubledTable table{};
  for (int r = 1; r <= 256; ++r) {
    const Magic d = MagicFor(r, 63);
    const auto i = static_cast<std::size_t>(r % 256);
    SetMultiplier(table, i, d.multiplier);
    table.doubledGain[i] = static_cast<std::uint64_t>(2 * (256 - r));
    table.shift[i] = static_cast<std::uint8_t>(d.s);
  }
  return table;
}();

// A record's divisor, from 1 to 256: its range's low 8 bits, 0 standing for
// 256.
constexpr unsigned DivisorOf(std::uint16_t range) noexcept { return ((range + 255u) & 0xFFu) + 1; }

// floor(v / r), for r's low 8 bits i.
std::uint64_t DivideSmall(std::uint64_t v, std::size_t i) noexcept {
  const std::uint64_t high = MulHighByEntry(v, SmallDivisors, i);
  const SmallDivisor& d = SmallDivisors.rest[i];
  return (high + ((v - high) >> d.halve)) >> d.shift;
}

// Beyond this many cells a batch of `batch` symbols could reach the
// 575-digit quotient at which BigPush fails: each push makes N at most
// 256 N + 255, so within the batch the quotient stays below
// 256^(length + batch - 1).
constexpr int LongestSafeNumber(int batch) noexcept { return BigWords - 2 - (batch - 1); }

// One push of v by divisor r with offset c is
//   floor(v / r) * 256 + ((v mod r) + c) mod 256,
// and where c + r <= 256, as for every record of both models (range 0
// standing for 256, with offset 0), the sum stays below 256, so the push is
// v + c + floor(v / r) * (256 - r): one product after the quotient's, with
// no mask and no merge. A record outside that bound is left to BigPush.
// The step is the record itself: the divisor's tables are indexed by its
// range's low 8 bits.
struct PushStep {
  std::uint16_t range;
  std::uint16_t offset;
};
static_assert(sizeof(PushStep) == sizeof(Probability) && sizeof(PushStep) == 4);

// Up to eight symbols off the stack, top first, whose divisors multiply to
// less than 2^64. Only the first `size` steps are set.
struct Group {
  int size = 0;
  bool doubled = false;  // eight steps, whose values can go doubled (TakeGroup)
  std::uint64_t product = 1;
  std::array<PushStep, 8> steps;
};

// A record's divisor by its range's low byte, DivisorOf as a table: one
// load per symbol where a group's product is made.
constexpr std::array<std::uint16_t, 256> DivisorByByte = [] {
  std::array<std::uint16_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b)
    table[b] = static_cast<std::uint16_t>(DivisorOf(static_cast<std::uint16_t>(b)));
  return table;
}();

// The group starting at stack entry top and going down. Each divisor is at
// most 256, so eight of them multiply to 2^64 exactly when all eight are 256,
// and otherwise to less: the product, taken modulo 2^64, is then 0, and only
// then; seven 256s make 2^56.
//
// Filled in place: a group copied whole goes through 16-byte moves, which
// cannot take their value from the narrower stores that made it and so
// wait for them to reach the cache.
//
// A group of eight is also told whether every value its pushes divide, but
// the last, is below 2^63, and so can be carried doubled (PushDoubled). The
// value divided by divisor i is below 256^i times the product of divisors i
// onwards: one push takes v < r * P to at most (floor(v / r)) * 256 + 255 <
// 256 * P. The bound never falls from one divisor to the next (each divisor
// is at most 256), so the one for the last but one is the largest: below
// 2^63 where the last two divisors multiply to at most 2^15. They are at
// hand here, in the loop laid out in full.
//
// At most `most` symbols, from 1 to top + 1 and at most 8, go in the group.
void TakeGroup(int top, int most, Group& g) noexcept {
  int size = 0;
  std::uint64_t product = 1;
  unsigned previous = 0, latest = 0;
  const Probability* const* entry = SymbolStack.data() + top;
  for (; size < most; ++size) {
    const Probability& symbol = **entry--;
    const unsigned r = DivisorOf(symbol.range);
    if (symbol.offset + r > 256) break;
    product *= r;
    previous = latest;
    latest = r;
    g.steps[static_cast<std::size_t>(size)] = {symbol.range, symbol.offset};
  }
  if (size == 8 && product == 0) {
    size = 7;
    product = std::uint64_t{1} << 56;
  }
  g.size = size;
  g.doubled = size == 8 && previous * latest <= 1u << 15;
  g.product = product;
}

// The group of up to eight from stack entry top down.
void TakeGroup(int top, Group& g) noexcept { TakeGroup(top, top >= 7 ? 8 : top + 1, g); }

// TakeGroup for eight entries that make a whole group, as nearly all do,
// with no test per symbol: offset + r <= 256 holds for all eight exactly
// when every offset + r - 1 is below 256, that is when their bitwise or is,
// so one test of that or, and one of the product for eight 256s, decide for
// the group. The last two divisors' product is made apart, for the doubled
// test, and joins the rest. Where it fails, g is left unfinished and the
// batch does not go by thirty-two: the coder goes on by TakeGroup, one
// symbol at a time, which finds where the group is cut. Entries top down to
// top - 7 must exist. With the built-in products inverse is set to the
// product of the eight divisors' InverseByByte entries, for GroupDivisor.
[[gnu::always_inline]] inline bool TakeEight(int top, Group& g, double& inverse) noexcept {
  const Probability* const* entry = SymbolStack.data() + top;
  unsigned over = 0;
  inverse = 1.0;
  const auto take = [&](std::size_t k) {
    const Probability& symbol = **(entry - k);
    const unsigned r = DivisorByByte[symbol.range & 0xFFu];
    if constexpr (PICTOPAK_NATIVE_WIDE) inverse *= InverseByByte[symbol.range & 0xFFu];
    over |= symbol.offset + r - 1;
    // The record is the step: one 32-bit copy.
    std::uint32_t word;
    std::memcpy(&word, &symbol, sizeof word);
    std::memcpy(&g.steps[k], &word, sizeof word);
    return std::uint64_t{r};
  };
  std::uint64_t product = take(0);
  for (std::size_t k = 1; k < 6; ++k) product *= take(k);
  const std::uint64_t six = take(6);
  const std::uint64_t lastTwo = six * take(7);
  product *= lastTwo;
  if (over > 255 || product == 0) return false;
  g.size = 8;
  g.doubled = lastTwo <= 1u << 15;
  g.product = product;
  return true;
}

// The last push, on a value that may reach 2^64.
std::uint64_t PushLast(std::uint64_t v, const PushStep& step) noexcept {
  const std::size_t i = step.range & 0xFFu;
  return v + step.offset + DivideSmall(v, i) * SmallDivisors.rest[i].gain;
}

// The group's pushes with the value carried doubled, w = 2v, through all but
// the last divisor, where the group is marked doubled (TakeGroup): w + 2c +
// floor(v / r) * 2(256 - r) is twice the pushed value. The value that enters
// the last push, which can reach 2^64, is taken undoubled, and that push
// goes the plain way.
template <int Size>
std::uint64_t PushDoubled(std::uint64_t low, const Group& g) noexcept {
  std::uint64_t w = low << 1;
  // Unrolled in full, as -O3 does by itself: at -O2, as distribution
  // packages build, the loop's counting would be a third of each push. Not
  // for the 32-bit products: there the early unrolling changed the
  // schedule of the -O3 build's pushes, which ran 1.5 % slower.
#if PICTOPAK_NATIVE_WIDE
#pragma GCC unroll 8
#endif
  for (int i = 0; i < Size - 1; ++i) {
    const PushStep& step = g.steps[static_cast<std::size_t>(i)];
    const std::size_t r = step.range & 0xFFu;
    const std::uint64_t gain = DoubledDivisors.doubledGain[r];
    const std::uint64_t q = MulHighByEntry(w, DoubledDivisors, r) >> DoubledDivisors.shift[r];
    // w stays below 2^64 through the last but one push; the last doubled
    // value, which can reach 2^64, is only halved (only the last of these
    // sums is kept).
    low = (w >> 1) + step.offset + q * (gain >> 1);
    w = w + 2 * std::uint64_t{step.offset} + q * gain;
  }
  return PushLast(low, g.steps[static_cast<std::size_t>(Size - 1)]);
}

// The group's pushes on a number below its product, in 64 bits.
std::uint64_t PushAll(std::uint64_t low, const Group& g) noexcept {
  if (g.doubled) return PushDoubled<8>(low, g);
  for (int i = 0; i < g.size; ++i) low = PushLast(low, g.steps[static_cast<std::size_t>(i)]);
  return low;
}

// hi * 2^64 + lo divided by the normalised divisor, for hi < d.value: the
// dividend shifted like the divisor leaves the quotient as it is.
QuotientRemainder DivideShifted(std::uint64_t hi, std::uint64_t lo, const Divisor& d) noexcept {
  const QuotientRemainder qr =
      DivideNormalised((hi << d.shift) | ((lo >> 1) >> (63 - d.shift)), lo << d.shift, d);
  return {qr.quotient, qr.remainder >> d.shift};
}

// A group of eight with its product's reciprocal, made before the long
// division that comes first, so that it is ready when the pushes need it.
struct DividedGroup {
  const Group& group;
  Divisor divisor;
  explicit DividedGroup(const Group& g) noexcept : group(g), divisor(g.product) {}
};

// The sixteen pushes of two groups on a number below the product of their
// divisors, A * B: low = A * H1 + L1 becomes X = 256^8 * H1 + f1(L1), and
// X = B * H2 + L2 becomes 256^8 * H2 + f2(L2) (see CodeStackOnLimbs).
Wide PushSixteen(Wide low, const DividedGroup& first, const DividedGroup& second) noexcept {
  // Both quotients fit a limb: low < A * B and X < 256^8 * B.
  const QuotientRemainder one = DivideShifted(static_cast<std::uint64_t>(low >> 64),
                                              static_cast<std::uint64_t>(low), first.divisor);
  const QuotientRemainder two =
      DivideShifted(one.quotient, PushAll(one.remainder, first.group), second.divisor);
  const std::uint64_t low2 = PushAll(two.remainder, second.group);
  return (static_cast<Wide>(two.quotient) << 64) | low2;
}

// The sixteen pushes of two groups of eight onto n: n = P * H + L, with P
// the product of their divisors, becomes 256^16 * H + PushSixteen(L).
void CodeSixteen(Limbs& n, const Group& first, const Group& second) noexcept {
  const Wide product = static_cast<Wide>(first.product) * second.product;
  const DividedGroup dividedFirst(first), dividedSecond(second);
  const Wide low = (product >> 64) != 0 ? DivRem(n, WideDivisor(product))
                                        : DivRem(n, Divisor(static_cast<std::uint64_t>(product)));
  const Wide coded = PushSixteen(low, dividedFirst, dividedSecond);
  ShiftUpBytes(n, 8, static_cast<std::uint64_t>(coded >> 64));
  ShiftUpBytes(n, 8, static_cast<std::uint64_t>(coded));
}

// The product of the four groups' divisors, as four limbs. Always inlined:
// out of line, at -O2, its limbs come back through memory and are copied
// in 16-byte moves, which wait for the four stores to reach the cache.
[[gnu::always_inline]] inline std::array<std::uint64_t, 4> ProductOf(
    const std::array<Group, 4>& run) noexcept {
  const Wide p = static_cast<Wide>(run[0].product) * run[1].product;
  const Wide q = static_cast<Wide>(run[2].product) * run[3].product;
  const auto p1 = static_cast<std::uint64_t>(p >> 64), p0 = static_cast<std::uint64_t>(p);
  const auto q1 = static_cast<std::uint64_t>(q >> 64), q0 = static_cast<std::uint64_t>(q);
  std::array<std::uint64_t, 4> r;
  std::uint64_t c0, c1, c2, c3;
  r[0] = MulWide(p0, q0, c0);
  const std::uint64_t m0 = MulAddWide(p1, q0, c0, c1);
  r[1] = MulAddWide(p0, q1, m0, c2);
  r[2] = MulAddWide(p1, q1, c1, c3);
  r[2] += c2;
  r[3] = c3 + (r[2] < c2 ? 1 : 0);
  return r;
}

// The pushes of four groups of eight, whose divisors multiply to R, on
// x = (x3, x2, x1, x0) below R, a group at a time: x = A * H + L, with A
// the group's product, becomes 2^64 * H + PushAll(L). Before the group of
// product A, x is below A times the product of the groups after it, times
// 2^64 for each group before it: below A * 2^192, so H has three limbs and
// x3 < A. Everything stays in registers.
//
// Plainly, x shifted like A gives H in three 2-by-1 steps, with x3 starting
// the remainder. But x0, the last group's pushes, ends the chain, and the
// middle step would wait for its top bits too. So H goes by the top three
// limbs first: with Z = (x3, x2, x1), x = 2^64 Z + x0 and
//   H = 2^64 floor(Z / A) + floor((2^64 (Z mod A) + x0) / A),
// where the second term is below 2^64 since x0 is. Z shifted by A's shift s
// gives floor(Z / A) and (Z mod A) 2^s in two steps that need no x0; the
// last step divides (Z mod A) 2^(64 + s) + x0 2^s, whose top limb is that
// remainder with x0's top s bits in its low s bits, which are zero.
//
// One group's share: x, with x[3] on top, becomes 2^64 * H + PushAll(L);
// DivideOnFour leaves H in x[3] to x[1] and returns L.
[[gnu::always_inline]] inline std::uint64_t DivideOnFour(std::array<std::uint64_t, 4>& x,
                                                         const Divisor& d) noexcept {
  const int s = d.shift;
  const auto spill = [s](std::uint64_t u) { return (u >> 1) >> (63 - s); };
  const QuotientRemainder a =
      DivideNormalised<true>((x[3] << s) | spill(x[2]), (x[2] << s) | spill(x[1]), d);
  const QuotientRemainder b = DivideNormalised<true>(a.remainder, x[1] << s, d);
  const QuotientRemainder c = DivideNormalised<true>(b.remainder | spill(x[0]), x[0] << s, d);
  x[3] = a.quotient;
  x[2] = b.quotient;
  x[1] = c.quotient;
  return c.remainder >> s;
}

[[gnu::always_inline]] inline void PushGroupOnFour(std::array<std::uint64_t, 4>& x,
                                                   const Group& group, const Divisor& d) noexcept {
  x[0] = PushAll(DivideOnFour(x, d), group);
}

// All four groups' pushes, x[0] the lowest limb.
std::array<std::uint64_t, 4> PushThirtyTwo(const std::array<std::uint64_t, 4>& low,
                                           const std::array<Group, 4>& run,
                                           const std::array<Divisor, 4>& divisors) noexcept {
  std::array<std::uint64_t, 4> x = low;
  for (std::size_t g = 0; g < 4; ++g) PushGroupOnFour(x, run[g], divisors[g]);
  return x;
}

// A batch of thirty-two symbols on its way: its four groups with the
// reciprocals of their products, and, once its long division is done, the
// remainder that its pushes take.
struct Batch {
  std::array<Group, 4> run;
  std::array<Divisor, 4> divisors{Divisor(1), Divisor(1), Divisor(1), Divisor(1)};
  std::array<std::uint64_t, 4> low;
};

// The limbs of a product of four groups.
int LimbsOf(const std::array<std::uint64_t, 4>& r) noexcept {
  return r[3] != 0 ? 4 : r[2] != 0 ? 3 : r[1] != 0 ? 2 : 1;
}

// The 32 symbols from stack entry top down into b, each group in place,
// and the product of their divisors into r, with the built-in products
// the product of their InverseByByte entries into inverse; top is 31 or
// more. Returns the product's limbs, or 0, with b, r and inverse
// unfinished, where the four groups are not all full or the product is
// below 2^64.
// With the built-in products each group's reciprocal comes from its
// inverses (GroupDivisor): three integer products where the full iteration
// takes eight, and the multiplier is shared with the division and the
// pushes beside it (pack 0.98).
int TakeBatch(int top, Batch& b, std::array<std::uint64_t, 4>& r, double& inverse) noexcept {
  std::array<double, 4> inverses;
  for (std::size_t g = 0; g < 4; ++g) {
    if (!TakeEight(top - 8 * static_cast<int>(g), b.run[g], inverses[g])) return 0;
  }
  r = ProductOf(b.run);
  const int limbs = LimbsOf(r);
  if (limbs < 2) return 0;
  if constexpr (PICTOPAK_NATIVE_WIDE) {
    inverse = (inverses[0] * inverses[1]) * (inverses[2] * inverses[3]);
    b.divisors = {
        GroupDivisor(b.run[0].product, inverses[0]), GroupDivisor(b.run[1].product, inverses[1]),
        GroupDivisor(b.run[2].product, inverses[2]), GroupDivisor(b.run[3].product, inverses[3])};
  } else {
    b.divisors = {Divisor(b.run[0].product), Divisor(b.run[1].product), Divisor(b.run[2].product),
                  Divisor(b.run[3].product)};
  }
  return limbs;
}

// The divisor of a batch's product r, of `limbs` limbs, given the product
// of its groups' inverses (TakeBatch): within a relative 2^-46 of 1 / r,
// as the product of 63 roundings to double of exact values, each within
// 2^-52 in any rounding mode. With the built-in products its top limb's
// reciprocal comes from that (ReciprocalNear): the next long division
// waits for it, and starts some 20 dependent instructions sooner (pack
// 0.97 of the full iteration).
ProductDivisor BatchDivisor(const std::array<std::uint64_t, 4>& r, int limbs,
                            double inverse) noexcept {
  if constexpr (PICTOPAK_NATIVE_WIDE) {
    return ProductDivisor(r.data(), limbs, inverse);
  } else {
    return ProductDivisor(r.data(), limbs);
  }
}

// The batch's pushes on its remainder into limbs 0 to 3 of n, which holds
// the quotient from limb 4 up (count limbs in all).
void EndBatch(Limbs& n, int count, const Batch& batch) noexcept {
  const std::array<std::uint64_t, 4> coded = PushThirtyTwo(batch.low, batch.run, batch.divisors);
  for (std::size_t i = 0; i < 4; ++i) n.limb[i] = coded[i];
  n.count = count;
  Trim(n);
}

// Whether a batch's pushes go beside the next batch's long division
// (PushBesideDivision): not where the build is made for size, as each
// divisor size takes a copy of the pushes. With products made from 32-bit
// halves on 64-bit targets too: a step's chain of dependent products is
// longer there than with the built-in ones, and leaves the core room for
// the pushes beside it (pack 0.97-0.98 of the pushes after the division,
// with the steps always inlined; before they were, it measured 0.99-1.04).
// Not on 32-bit targets, where each limb takes two registers of the few
// there are, and the division's state and the pushes' spill to the stack:
// on i686 pack measured 1.03 with them side by side.
#ifdef __OPTIMIZE_SIZE__
constexpr bool Overlapped = false;
#else
constexpr bool Overlapped = PICTOPAK_NATIVE_WIDE || __SIZEOF_POINTER__ >= 8;
#endif

// The batch's pushes, as EndBatch makes them, and the next batch's long
// division by its M-limb product, as DivRemProduct makes it, taken
// together. n holds the quotient from limb 4 up, count limbs in all with
// the top one not zero, and count - M > 4. The division's step for
// quotient limb j reads limbs j and j - 1 only, and its start the top M
// limbs: every step down to limb 5 reads only the quotient, which the
// pushes leave as it is. Those steps go between the pushes, and the steps
// for limbs 4 to 0 follow them, on the pushes' four limbs.
//
// Both are chains of dependent products, and the out-of-order core runs
// them side by side only where each brings its next few instructions
// into the window in turn: a long run of steps fills the scheduler with
// instructions waiting on the division's chain, and the pushes behind
// them wait too. So the steps go in four runs of at most four, one before
// each group's pushes (after its three 2-by-1 steps), and those beyond
// sixteen go first. (Measured against runs before the 2-by-1 steps, in
// both places, one run before all, and runs of other lengths: this layout
// was the fastest, and each run costs a few instructions.)
constexpr unsigned BesideSlots = 4;
constexpr unsigned MostBeside = 4 * BesideSlots;

template <int M, int Skip = 0>
void PushBesideDivision(Limbs& n, int count, const Batch& batch, const ProductDivisor& divisor,
                        std::uint64_t* remainder) noexcept {
  std::uint64_t* u = n.limb.data();
  ProductDivision<M, Skip> division(divisor, u, count);
  constexpr int DivisorLimbs = M + Skip;
  int j = count - DivisorLimbs;  // the next quotient limb
  // Always inlined, like the steps themselves: out of line, the division's
  // state would go through memory at every run.
  const auto steps = [&](int k) __attribute__((always_inline)) {
    division.Steps(u, count, j, j - k + 1, 4);
    j -= k;
  };
  const auto onQuotient = static_cast<unsigned>(count - DivisorLimbs - 4);
  const unsigned beside = onQuotient < MostBeside ? onQuotient : MostBeside;
  steps(static_cast<int>(onQuotient - beside));
  // Slot k's share of the steps between the pushes.
  const auto share = [beside](unsigned k) {
    return static_cast<int>((beside + BesideSlots - 1 - k) / BesideSlots);
  };
  // The groups go round a loop, one copy of the pushes and the runs for
  // each divisor size: laid out four times, g++ ran short of registers
  // and took the 2-by-1 steps' products through the stack, on the pushes'
  // chain.
  std::array<std::uint64_t, 4> x = batch.low;
  for (unsigned g = 0; g < 4; ++g) {
    const std::uint64_t low = DivideOnFour(x, batch.divisors[g]);
    steps(share(g));
    x[0] = PushAll(low, batch.run[g]);
  }
  for (std::size_t i = 0; i < 4; ++i) u[i] = x[i];
  steps(j + 1);
  division.Remainder(remainder, u);
  n.count = count - DivisorLimbs + 1 + 4;
}

// The thirty-two pushes of four groups of eight onto n, by the identity
// below with R the product of their divisors: n = R * H + L becomes
// 256^32 * H + f(L), in one long division by R (DivRemProduct, R of two to
// four limbs), and f(L) in four limbs (PushThirtyTwo); batch after batch
// while four full groups with R of two limbs or more are left and the
// number stays short enough. Each batch's long division is a chain of
// dependent steps, and the pushes of the batch before it are another:
// where the number is long enough, the two go side by side
// (PushBesideDivision), the next batch taken off the stack, with its
// product and reciprocals, before them. Returns false, having changed
// nothing, where the first batch cannot go by thirty-two.
bool CodeThirtyTwos(Limbs& n) noexcept {
  std::array<Batch, 2> batches;
  std::array<std::uint64_t, 4> product;
  double inverse = 1.0;
  const int firstLimbs = TakeBatch(SymbolCount - 1, batches[0], product, inverse);
  if (firstLimbs == 0) return false;
  batches[0].low = {};
  DivRemProduct(n, BatchDivisor(product, firstLimbs, inverse), 4, batches[0].low.data());
  SymbolCount -= 32;
  for (std::size_t now = 0;; now ^= 1) {
    const Batch& batch = batches[now];
    Batch& next = batches[now ^ 1];
    // The next number, but for its low four limbs: the quotient H from limb
    // 4 up. With H zero it has at most 32 digits.
    int count = n.count;
    while (count > 4 && n.limb[static_cast<std::size_t>(count - 1)] == 0) --count;
    n.count = count;
    const int length = count > 4 ? ByteLength(n) : 0;
    const int limbs = SymbolCount >= 32 && length <= LongestSafeNumber(32)
                          ? TakeBatch(SymbolCount - 1, next, product, inverse)
                          : 0;
    if (limbs == 0) {
      EndBatch(n, count, batch);
      return true;
    }
    const ProductDivisor divisor = BatchDivisor(product, limbs, inverse);
    // The division writes as many limbs of the remainder as R has.
    next.low = {};
    if (Overlapped && count - limbs > 4) {
      switch (limbs) {
        case 2:
          PushBesideDivision<2>(n, count, batch, divisor, next.low.data());
          break;
        case 3:
          if (SkipsZeroLimb(divisor)) {
            PushBesideDivision<2, 1>(n, count, batch, divisor, next.low.data());
          } else {
            PushBesideDivision<3>(n, count, batch, divisor, next.low.data());
          }
          break;
        default:
          if (SkipsZeroLimb(divisor)) {
            PushBesideDivision<3, 1>(n, count, batch, divisor, next.low.data());
          } else {
            PushBesideDivision<4>(n, count, batch, divisor, next.low.data());
          }
          break;
      }
    } else {
      EndBatch(n, count, batch);
      DivRemProduct(n, divisor, 4, next.low.data());
    }
    SymbolCount -= 32;
  }
}

// The groups of a batch of fewer than 32 symbols, or of one that cannot go
// by 32, from the top of the stack: up to four, every one but the last
// full, for as long as the number is short enough for all their pushes
// (LongestSafeNumber of the symbols taken). A group cut short, by a record
// whose values would pass 255 or by eight 256s, ends the batch, and the
// next batch starts after it. Returns the symbols taken, 0 where the top
// record's values would pass 255; the groups not taken keep product 1.
// Takes at most `most` symbols, from 1 to 32 and at most SymbolCount.
int TakeShortBatch(int length, int most, std::array<Group, 4>& run) noexcept {
  int top = SymbolCount - 1;
  int symbols = 0;
  for (std::size_t g = 0; g < 4 && symbols < most; ++g) {
    Group& group = run[g];
    TakeGroup(top, most - symbols >= 8 ? 8 : most - symbols, group);
    if (group.size == 0 || length > LongestSafeNumber(symbols + group.size)) {
      group.size = 0;
      group.product = 1;
      break;
    }
    symbols += group.size;
    top -= group.size;
    if (group.size < 8) break;
  }
  return symbols;
}

// n = n * 2^(64 up), the limbs below left for the caller to fill, and
// counted (so that n.count is at least up).
void MoveUpLimbs(Limbs& n, int up) noexcept {
  for (int i = n.count - 1; i >= 0; --i)
    n.limb[static_cast<std::size_t>(i + up)] = n.limb[static_cast<std::size_t>(i)];
  n.count += up;
}

// One group's share of a short batch's pushes, on x below 2^256 with its
// significant limbs in x[0, count): x = A * H + L becomes 2^64 * H +
// PushAll(L), H by schoolbook steps from the top limb down, each quotient
// limb going one limb up. The batch's bounds keep the result within four
// limbs, so the quotient limb of x[3] is zero. Returns the limbs that may
// be significant after it. Beside the steps PushGroupOnFour takes on all
// four limbs, this takes one per limb in use: where the number was zero,
// none for the first group, one for the second.
[[gnu::always_inline]] inline int PushGroupOn(std::array<std::uint64_t, 4>& x, int count,
                                              const Group& group, const Divisor& d) noexcept {
  const int s = d.shift;
  const auto spill = [s](std::uint64_t u) { return (u >> 1) >> (63 - s); };
  std::array<std::uint64_t, 5> h{};
  std::uint64_t r = 0;
  for (int i = count - 1; i >= 0; --i) {
    const std::uint64_t u = x[static_cast<std::size_t>(i)];
    const QuotientRemainder qr = DivideNormalised(r | spill(u), u << s, d);
    h[static_cast<std::size_t>(i + 1)] = qr.quotient;
    r = qr.remainder;
  }
  x = {PushAll(r >> s, group), h[1], h[2], h[3]};
  return count < 4 ? count + 1 : 4;
}

// The k pushes of a short batch (TakeShortBatch) onto n, by the identity below: n
// = R * H + L becomes 256^k * H + f(L), in one long division by R, below
// 2^256 as each group's product is below 2^64, and f(L) below 256^k. With
// k = 8j + s, the quotient goes j limbs up, where the division leaves it,
// and the move by the last s bytes is the one pass over the number after
// the division. f goes a group at a time on four limbs, as in a batch of
// 32 (PushGroupOn): before group g, L is below A_g times the products of
// the groups after it, times 2^64 for each group before it, so below 2^256.
// A full group makes its share 2^64 * H_g + f_g(L_g); the last group, of
// s < 8 symbols, makes 256^s * H_g + f_g(L_g), and its steps leave H_g in
// limbs 1 to 3 and f_g(L_g) in limb 0, to be put together by that move:
// f(L) = 256^s * H_g + f_g(L_g), with H_g below 2^(64 j).
void CodeShortBatch(Limbs& n, const std::array<Group, 4>& run, int symbols) noexcept {
  const std::array<std::uint64_t, 4> r = ProductOf(run);
  const int limbs = LimbsOf(r);
  const int groups = (symbols + 7) / 8;
  std::array<Divisor, 4> divisors{Divisor(1), Divisor(1), Divisor(1), Divisor(1)};
  for (std::size_t g = 0; g < static_cast<std::size_t>(groups); ++g)
    divisors[g] = Divisor(run[g].product);
  const int up = symbols / 8, part = symbols % 8;
  std::array<std::uint64_t, 4> x{};
  if (limbs >= 2) {
    // R has at most j + 1 limbs, and j is at least 1 (R >= 2^64 takes more
    // than eight symbols).
    DivRemProduct(n, ProductDivisor(r.data(), limbs), up, x.data());
  } else {
    x[0] = r[0] == 1 ? 0 : DivRem(n, Divisor(r[0]));
    MoveUpLimbs(n, up);
  }
  // The limbs of L, which the steps of the first group take: none where
  // the number was zero, as it is for the batch that goes first.
  int count = 4;
  while (count > 0 && x[static_cast<std::size_t>(count - 1)] == 0) --count;
  for (std::size_t g = 0; g < static_cast<std::size_t>(groups); ++g)
    count = PushGroupOn(x, count, run[g], divisors[g]);
  const std::uint64_t* high = part == 0 ? x.data() : x.data() + 1;
  for (int i = 0; i < up; ++i) n.limb[static_cast<std::size_t>(i)] = high[i];
  Trim(n);
  if (part != 0) ShiftUpBytes(n, part, x[0]);
}

// Where the wide products are built from 32-bit halves, the long
// division's step by three or four limbs costs several times a step by one
// or two, and a short batch put first, whose share every later batch's
// division then takes by those steps, measured slower (pack 1.01) than the
// last symbols coded at the end by steps of one or two limbs: sixteen at a
// time by a two-limb product (CodeSixteen), or a group at a time. With the
// built-in products the short batch goes first (pack 0.98).
constexpr bool ShortBatchFirst = PICTOPAK_NATIVE_WIDE != 0;

// The last symbols at the end, by sixteen or by a group (see
// ShortBatchFirst). Returns false where the top record's values would pass
// 255, for BigPush to code it. Inlined into its one caller: out of line,
// the portable build's pack measured 0.2 % slower.
[[gnu::always_inline]] inline bool CodeTailInGroups(Limbs& n, int length) noexcept {
  std::array<Group, 2> run;
  TakeGroup(SymbolCount - 1, run[0]);
  if (run[0].size == 0) return false;
  if (run[0].size == 8 && SymbolCount > 8 && length <= LongestSafeNumber(16)) {
    TakeGroup(SymbolCount - 9, run[1]);
    if (run[1].size == 8) {
      CodeSixteen(n, run[0], run[1]);
      SymbolCount -= 16;
      return true;
    }
  }
  const Group& first = run[0];
  const std::uint64_t low = first.product == 1 ? 0 : DivRem(n, Divisor(first.product));
  const std::uint64_t coded = PushAll(low, first);
  ShiftUpBytes(n, first.size, coded);
  SymbolCount -= first.size;
  return true;
}

// One push makes N floor(N / r) * 256 + c(N mod r), with c(v) = (v + offset)
// mod 256; for any H and L, a push of r * H + L therefore gives 256 * H +
// push(L). Take the next k symbols, R the product of their divisors, and
// write N = R * H + L with L < R. Pushing the k symbols one by one gives, by
// the same step k times,
//   256^k * H + f(L),
// f being the k pushes applied to L alone, and f(L) < 256^k. So one division
// of the long number by R, the pushes on the short L and a move by k digits
// code k symbols, where BigPush makes three passes over the number per
// symbol.
//
// While 32 or more symbols are left, in four full groups of eight, k is 32:
// R, of two to four limbs, divides the number in one pass of schoolbook
// steps (DivRemProduct, CodeThirtyTwos), and f goes a group at a time on
// four limbs: L = A * H1 + L1, A the first group's product below 2^64, and
// the group makes it 2^64 * H1 + f1(L1); that is divided by the next
// group's product, and so on. Every push is on a 64-bit word. The symbols
// past a multiple of 32, k < 32 of them, go first, as one batch the same
// way (CodeShortBatch, R of up to four limbs and a last group of fewer than
// eight), while the number is still zero: last, where the number is
// longest, their long division would be one more pass over all of it, and
// first they lengthen each later batch's division by their own share
// only, k/32 of that pass in all. A batch whose R is below 2^64, or one cut
// short by a group of 256s or a record outside the models, which ends it,
// goes the same way wherever it falls, and so do the symbols left after it.
//
// Codes entries off the top of the stack into n for as long as no BigPush
// could fail. Returns true once the stack is empty, false when n has grown
// too long to go on safely.
bool CodeStackOnLimbs(Limbs& n) noexcept {
  if (ShortBatchFirst && SymbolCount % 32 != 0) {
    std::array<Group, 4> run;
    const int symbols = TakeShortBatch(ByteLength(n), SymbolCount % 32, run);
    if (symbols == 0) return false;
    CodeShortBatch(n, run, symbols);
    SymbolCount -= symbols;
  }
  while (SymbolCount > 0) {
    const int length = ByteLength(n);
    if (length > LongestSafeNumber(8)) return false;
    if (SymbolCount >= 32 && length <= LongestSafeNumber(32) && CodeThirtyTwos(n)) continue;
    if (!ShortBatchFirst) {
      if (!CodeTailInGroups(n, length)) return false;
      continue;
    }
    std::array<Group, 4> run;
    const int symbols = TakeShortBatch(length, SymbolCount < 32 ? SymbolCount : 32, run);
    // A record whose values would pass 255 goes to BigPush, with the rest.
    if (symbols == 0) return false;
    CodeShortBatch(n, run, symbols);
    SymbolCount -= symbols;
  }
  return true;
}

}  // namespace

// The fast form stops where the number grows long enough for a BigPush to
// fail, which a picture's own symbols never do (at most 499 digits); symbols
// left on the stack by direct RevPush calls can. The rest then goes one
// BigPush at a time, which fails exactly where it should.
void CodeStackAsText(char* buf) noexcept {
  BigClear();
  Limbs n;
  n.count = 0;
  if (CodeStackOnLimbs(n)) {
    WriteRadix94(n, buf);
    return;
  }
  StoreLimbs(n);
  while (SymbolCount > 0) {
    --SymbolCount;
    core::BigPush(SymbolStack[static_cast<std::size_t>(SymbolCount)]);
  }
  BigWrite(buf);
}

}  // namespace ppk::core
