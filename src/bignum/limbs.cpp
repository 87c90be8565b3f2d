// Long divisions and multiply-add passes on 64-bit limbs.
//
// Plain algorithm: schoolbook division from the top limb down, each step
// dividing the remainder so far, with the next limb below it, by d.
// Identity: with d shifted until its top bit is set, and its reciprocal
// v = floor((2^128 - 1) / d) - 2^64 (or the three-limb analogue for a
// two-limb d), each step's quotient is the high half of a product with v
// plus the dividend's top, corrected by at most two (Moller and Granlund,
// 2011). Shifting dividend and divisor alike leaves the quotient unchanged
// and scales the remainder, which is shifted back at the end.

#include "bignum/limbs.hpp"

namespace ppk::core {

namespace {

// u >> (64 - shift), and 0 for shift 0: the bits a limb gives to the one
// above it when the number is shifted left.
std::uint64_t Spill(std::uint64_t u, int shift) noexcept { return (u >> 1) >> (63 - shift); }

}  // namespace

// The long divisions on limbs are kept out of line: on their own, with the
// divisor in locals, the compiler keeps the remainder chain in registers.

std::uint64_t DivRem(Limbs& n, const Divisor& divisor) noexcept {
  const Divisor d = divisor;
  // The dividend is taken shifted left by d.shift on the fly, so that each
  // step divides by the normalised divisor; the quotient does not change,
  // and the remainder comes out shifted by the same amount.
  std::uint64_t r = 0;
  for (int i = n.count - 1; i >= 0; --i) {
    const std::uint64_t u = n.limb[static_cast<std::size_t>(i)];
    const QuotientRemainder qr = DivideNormalised(r | Spill(u, d.shift), u << d.shift, d);
    n.limb[static_cast<std::size_t>(i)] = qr.quotient;
    r = qr.remainder;
  }
  if (n.count > 0 && n.limb[static_cast<std::size_t>(n.count - 1)] == 0) --n.count;
  return r >> d.shift;
}

Wide DivRem(Limbs& n, const WideDivisor& divisor) noexcept {
  if (n.count == 0) return 0;
  const WideDivisor d = divisor;
  // As in the one-limb DivRem, the dividend is taken shifted left by
  // d.shift; its extra top limb starts the remainder.
  std::uint64_t r1 = 0;
  std::uint64_t r0 = Spill(n.limb[static_cast<std::size_t>(n.count - 1)], d.shift);
  for (int i = n.count - 1; i >= 0; --i) {
    const std::uint64_t u = n.limb[static_cast<std::size_t>(i)];
    const std::uint64_t below = i > 0 ? Spill(n.limb[static_cast<std::size_t>(i - 1)], d.shift) : 0;
    n.limb[static_cast<std::size_t>(i)] = DivideNormalised(r1, r0, (u << d.shift) | below, d);
  }
  Trim(n);
  return ((static_cast<Wide>(r1) << 64) | r0) >> d.shift;
}

namespace {

std::array<std::uint64_t, LongDivisorLimbs> Normalised(const std::uint64_t* d, int count,
                                                       int shift) noexcept {
  std::array<std::uint64_t, LongDivisorLimbs> limb{};
  for (int i = count - 1; i > 0; --i) {
    limb[static_cast<std::size_t>(i)] = (d[i] << shift) | Spill(d[i - 1], shift);
  }
  limb[0] = d[0] << shift;
  return limb;
}

}  // namespace

LongDivisor::LongDivisor(const std::uint64_t* d, int n) noexcept
    : count(n),
      shift(std::countl_zero(d[n - 1])),
      limb(Normalised(d, n, shift)),
      top(limb[static_cast<std::size_t>(n - 1)], limb[static_cast<std::size_t>(n - 2)]) {}

// The steps are LongDivision's, which says why they give the quotient.
namespace {

template <int M>
void DivideSteps(Limbs& n, const LongDivisor& divisor, int up, std::uint64_t* remainder) noexcept {
  std::uint64_t* u = n.limb.data();
  const int count = n.count;
  LongDivision<M> division(divisor, u, count);
  for (int j = count - M; j >= 0; --j) u[j + up] = division.Step(division.Shifted(u, j, count));
  division.Remainder(remainder);
}

}  // namespace

void DivRemLong(Limbs& n, const LongDivisor& divisor, int up, std::uint64_t* remainder) noexcept {
  const int m = divisor.count;
  const int count = n.count;
  if (count < m) {  // n < d
    for (int i = 0; i < m; ++i) remainder[i] = i < count ? n.limb[static_cast<std::size_t>(i)] : 0;
    n.count = up;
    return;
  }
  switch (m) {
    case 2:
      DivideSteps<2>(n, divisor, up, remainder);
      break;
    case 3:
      DivideSteps<3>(n, divisor, up, remainder);
      break;
    case 4:
      DivideSteps<4>(n, divisor, up, remainder);
      break;
    case 5:
      DivideSteps<5>(n, divisor, up, remainder);
      break;
    case 6:
      DivideSteps<6>(n, divisor, up, remainder);
      break;
    case 7:
      DivideSteps<7>(n, divisor, up, remainder);
      break;
    default:
      DivideSteps<8>(n, divisor, up, remainder);
      break;
  }
  n.count = count - m + 1 + up;
}

#if PICTOPAK_NATIVE_WIDE

namespace {

// limbs[i] = limbs[i + From] * m + carry for i from 0 to count - 1, carrying
// up, two limbs a step: the same products and carries in the same order as
// one limb a step, with the loop's own count and test once per two. Both
// limbs of a step are read before either is written, as From may be 1.
template <int From>
std::uint64_t MulAddPairs(std::uint64_t* limbs, int count, std::uint64_t m,
                          std::uint64_t carry) noexcept {
  std::uint64_t* out = limbs;
  const std::uint64_t* const end = limbs + count;
  if (count % 2 != 0) {
    const Wide p = static_cast<Wide>(out[From]) * m + carry;
    out[0] = static_cast<std::uint64_t>(p);
    carry = static_cast<std::uint64_t>(p >> 64);
    ++out;
  }
  for (; out != end; out += 2) {
    const std::uint64_t a = out[From], b = out[From + 1];
    const Wide p = static_cast<Wide>(a) * m + carry;
    const Wide q = static_cast<Wide>(b) * m + static_cast<std::uint64_t>(p >> 64);
    out[0] = static_cast<std::uint64_t>(p);
    out[1] = static_cast<std::uint64_t>(q);
    carry = static_cast<std::uint64_t>(q >> 64);
  }
  return carry;
}

}  // namespace

std::uint64_t MulAddPass(std::uint64_t* limbs, int count, std::uint64_t m,
                         std::uint64_t carry) noexcept {
  return MulAddPairs<0>(limbs, count, m, carry);
}

std::uint64_t MulAddPassDown(std::uint64_t* limbs, int count, std::uint64_t m,
                             std::uint64_t carry) noexcept {
  return MulAddPairs<1>(limbs, count, m, carry);
}

#else

namespace {

// The same passes from 32-bit products: m is split into its halves once per
// pass instead of once per limb, and the carry joins the product's low limb
// with one carry test.
template <int From>
std::uint64_t MulAddHalves(std::uint64_t* limbs, int count, std::uint64_t m,
                           std::uint64_t carry) noexcept {
  const HalvedMultiplier halves(m);
  for (int i = 0; i < count; ++i) {
    std::uint64_t high = 0;
    const std::uint64_t low = MulWidePortable(limbs[i + From], halves, high) + carry;
    limbs[i] = low;
    carry = high + (low < carry ? 1 : 0);
  }
  return carry;
}

}  // namespace

std::uint64_t MulAddPass(std::uint64_t* limbs, int count, std::uint64_t m,
                         std::uint64_t carry) noexcept {
  return MulAddHalves<0>(limbs, count, m, carry);
}

std::uint64_t MulAddPassDown(std::uint64_t* limbs, int count, std::uint64_t m,
                             std::uint64_t carry) noexcept {
  return MulAddHalves<1>(limbs, count, m, carry);
}

#endif

namespace {

// The sweep that DivRemTwice and StartDoubleDivision share. The first
// division goes down n by a; the second takes its quotient limbs one step
// later and divides them by b, writing its own quotient limb i + 1 to limb
// i + 1 + Up of n, which the first has already read. Each limb is loaded
// once and carried down to the next step, where it gives its spill; the
// first division's bottom step, with nothing below, is taken out of the
// loop. Returns the first remainder; the second division's remainder so far
// and the first quotient's lowest limb, which it has yet to take, go to
// state.
template <int Up>
Wide SweepTwo(Limbs& n, const WideDivisor& first, const WideDivisor& second,
              DoubleDivision& state) noexcept {
  const WideDivisor a = first;
  const WideDivisor b = second;
  auto& limb = n.limb;
  const int top = n.count - 1;
  std::uint64_t current = limb[static_cast<std::size_t>(top)];
  std::uint64_t lower = top > 0 ? limb[static_cast<std::size_t>(top - 1)] : 0;
  // The first division's top step, which starts the second's remainder.
  std::uint64_t ra1 = 0;
  std::uint64_t ra0 = Spill(current, a.shift);
  std::uint64_t above = DivideNormalised(ra1, ra0, (current << a.shift) | Spill(lower, a.shift), a);
  std::uint64_t rb1 = 0;
  std::uint64_t rb0 = Spill(above, b.shift);
  for (int i = top - 1; i > 0; --i) {
    // Quotient limb i of the first; the second takes limb i + 1, with limb
    // i below it.
    current = lower;
    lower = limb[static_cast<std::size_t>(i - 1)];
    const std::uint64_t q =
        DivideNormalised(ra1, ra0, (current << a.shift) | Spill(lower, a.shift), a);
    limb[static_cast<std::size_t>(i + 1 + Up)] =
        DivideNormalised(rb1, rb0, (above << b.shift) | Spill(q, b.shift), b);
    above = q;
  }
  if (top > 0) {
    const std::uint64_t q = DivideNormalised(ra1, ra0, lower << a.shift, a);
    limb[1 + Up] = DivideNormalised(rb1, rb0, (above << b.shift) | Spill(q, b.shift), b);
    above = q;
  }
  state = {rb1, rb0, above};
  return ((static_cast<Wide>(ra1) << 64) | ra0) >> a.shift;
}

}  // namespace

Wide DivRemTwice(Limbs& n, const WideDivisor& d, Wide& second) noexcept {
  DoubleDivision state;
  const Wide first = SweepTwo<0>(n, d, d, state);
  n.limb[0] = DivideNormalised(state.r1, state.r0, state.next << d.shift, d);
  Trim(n);
  second = ((static_cast<Wide>(state.r1) << 64) | state.r0) >> d.shift;
  return first;
}

// Quotient limb i of the first division is limb i + 2 of N1, and the
// second's quotient limb i + 1 of N1 belongs at limb i + 3 of n (two limbs
// up): so four limbs above where DivRemTwice puts it.
Wide StartDoubleDivision(Limbs& n, const WideDivisor& a, const WideDivisor& b,
                         DoubleDivision& state) noexcept {
  return SweepTwo<4>(n, a, b, state);
}

Wide FinishDoubleDivision(Limbs& n, const WideDivisor& second, DoubleDivision& state,
                          Wide f) noexcept {
  const WideDivisor b = second;
  auto& limb = n.limb;
  const auto f1 = static_cast<std::uint64_t>(f >> 64);
  const auto f0 = static_cast<std::uint64_t>(f);
  // Limbs 2, 1 and 0 of N1: the lowest of Q, then F.
  limb[4] = DivideNormalised(state.r1, state.r0, (state.next << b.shift) | Spill(f1, b.shift), b);
  limb[3] = DivideNormalised(state.r1, state.r0, (f1 << b.shift) | Spill(f0, b.shift), b);
  limb[2] = DivideNormalised(state.r1, state.r0, f0 << b.shift, b);
  limb[1] = 0;
  limb[0] = 0;
  // N1 has count + 2 limbs, and so has the quotient, two limbs up.
  n.count += 4;
  Trim(n);
  return ((static_cast<Wide>(state.r1) << 64) | state.r0) >> b.shift;
}

}  // namespace ppk::core
