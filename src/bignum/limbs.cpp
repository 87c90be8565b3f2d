#include "bignum/limbs.hpp"

namespace ppk::core {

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
    // u >> (64 - shift), and 0 for shift 0.
    const QuotientRemainder qr =
        DivideNormalised(r | ((u >> 1) >> (63 - d.shift)), u << d.shift, d);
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
  const auto spill = [&d](std::uint64_t u) { return (u >> 1) >> (63 - d.shift); };
  std::uint64_t r1 = 0;
  std::uint64_t r0 = spill(n.limb[static_cast<std::size_t>(n.count - 1)]);
  for (int i = n.count - 1; i >= 0; --i) {
    const std::uint64_t u = n.limb[static_cast<std::size_t>(i)];
    const std::uint64_t below = i > 0 ? spill(n.limb[static_cast<std::size_t>(i - 1)]) : 0;
    n.limb[static_cast<std::size_t>(i)] = DivideNormalised(r1, r0, (u << d.shift) | below, d);
  }
  while (n.count > 0 && n.limb[static_cast<std::size_t>(n.count - 1)] == 0) --n.count;
  return ((static_cast<Wide>(r1) << 64) | r0) >> d.shift;
}

std::uint64_t MulAddPass(std::uint64_t* limbs, int count, std::uint64_t m,
                         std::uint64_t carry) noexcept {
  for (int i = 0; i < count; ++i) {
    const Wide p = static_cast<Wide>(limbs[i]) * m + carry;
    limbs[i] = static_cast<std::uint64_t>(p);
    carry = static_cast<std::uint64_t>(p >> 64);
  }
  return carry;
}

std::uint64_t MulAddPassDown(std::uint64_t* limbs, int count, std::uint64_t m,
                             std::uint64_t carry) noexcept {
  for (int i = 1; i <= count; ++i) {
    const Wide p = static_cast<Wide>(limbs[i]) * m + carry;
    limbs[i - 1] = static_cast<std::uint64_t>(p);
    carry = static_cast<std::uint64_t>(p >> 64);
  }
  return carry;
}

namespace {

// u >> (64 - shift), and 0 for shift 0: the bits a limb gives to the one
// above it when the number is shifted left.
std::uint64_t Spill(std::uint64_t u, int shift) noexcept { return (u >> 1) >> (63 - shift); }

}  // namespace

Wide DivRemTwice(Limbs& n, const WideDivisor& divisor, Wide& second) noexcept {
  const WideDivisor d = divisor;
  auto& limb = n.limb;
  const int top = n.count - 1;
  // Each limb is loaded once and carried down to the next step, where it
  // gives its spill; the bottom step, with nothing below, is taken out of
  // the loop. The steps are those of the plain loop over i, with below(i)
  // the spill of limb i - 1 or 0 for i = 0.
  std::uint64_t current = limb[static_cast<std::size_t>(top)];
  std::uint64_t lower = top > 0 ? limb[static_cast<std::size_t>(top - 1)] : 0;
  std::uint64_t ra1 = 0;
  std::uint64_t ra0 = Spill(current, d.shift);
  std::uint64_t above = DivideNormalised(ra1, ra0, (current << d.shift) | Spill(lower, d.shift), d);
  std::uint64_t rb1 = 0;
  std::uint64_t rb0 = Spill(above, d.shift);
  for (int i = top - 1; i > 0; --i) {
    // Limb i of the first quotient; the second division takes limb i + 1,
    // and puts its own limb i + 1 where the first has read.
    current = lower;
    lower = limb[static_cast<std::size_t>(i - 1)];
    const std::uint64_t q =
        DivideNormalised(ra1, ra0, (current << d.shift) | Spill(lower, d.shift), d);
    limb[static_cast<std::size_t>(i + 1)] =
        DivideNormalised(rb1, rb0, (above << d.shift) | Spill(q, d.shift), d);
    above = q;
  }
  if (top > 0) {
    const std::uint64_t q = DivideNormalised(ra1, ra0, lower << d.shift, d);
    limb[1] = DivideNormalised(rb1, rb0, (above << d.shift) | Spill(q, d.shift), d);
    above = q;
  }
  limb[0] = DivideNormalised(rb1, rb0, above << d.shift, d);
  while (n.count > 0 && limb[static_cast<std::size_t>(n.count - 1)] == 0) --n.count;
  second = ((static_cast<Wide>(rb1) << 64) | rb0) >> d.shift;
  return ((static_cast<Wide>(ra1) << 64) | ra0) >> d.shift;
}

Wide StartDoubleDivision(Limbs& n, const WideDivisor& first, const WideDivisor& second,
                         DoubleDivision& state) noexcept {
  const WideDivisor a = first;
  const WideDivisor b = second;
  auto& limb = n.limb;
  const int top = n.count - 1;
  // As in DivRemTwice: each limb loaded once and carried down, the bottom
  // step of the first division, with nothing below, out of the loop.
  std::uint64_t current = limb[static_cast<std::size_t>(top)];
  std::uint64_t lower = top > 0 ? limb[static_cast<std::size_t>(top - 1)] : 0;
  // The first division's top step, which starts the second's remainder.
  std::uint64_t ra1 = 0;
  std::uint64_t ra0 = Spill(current, a.shift);
  std::uint64_t above = DivideNormalised(ra1, ra0, (current << a.shift) | Spill(lower, a.shift), a);
  std::uint64_t rb1 = 0;
  std::uint64_t rb0 = Spill(above, b.shift);
  for (int i = top - 1; i > 0; --i) {
    // Quotient limb i of the first is limb i + 2 of N1; the second takes
    // limb i + 3, with limb i + 2 below it, and its quotient limb i + 3 goes
    // to limb i + 5 of n, which the first has already read.
    current = lower;
    lower = limb[static_cast<std::size_t>(i - 1)];
    const std::uint64_t q =
        DivideNormalised(ra1, ra0, (current << a.shift) | Spill(lower, a.shift), a);
    limb[static_cast<std::size_t>(i + 5)] =
        DivideNormalised(rb1, rb0, (above << b.shift) | Spill(q, b.shift), b);
    above = q;
  }
  if (top > 0) {
    const std::uint64_t q = DivideNormalised(ra1, ra0, lower << a.shift, a);
    limb[5] = DivideNormalised(rb1, rb0, (above << b.shift) | Spill(q, b.shift), b);
    above = q;
  }
  state = {rb1, rb0, above};
  return ((static_cast<Wide>(ra1) << 64) | ra0) >> a.shift;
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
  while (n.count > 0 && limb[static_cast<std::size_t>(n.count - 1)] == 0) --n.count;
  return ((static_cast<Wide>(state.r1) << 64) | state.r0) >> b.shift;
}

}  // namespace ppk::core
