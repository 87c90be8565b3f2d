// Long divisions and multiply-add passes on 64-bit limbs.
//
// Plain algorithm: schoolbook division from the top limb down, each step
// dividing the remainder so far, with the next limb below it, by d.
// Identity: with d shifted until its top bit is set, and its reciprocal
// v = floor((2^128 - 1) / d) - 2^64 (or the three-limb analogue for a
// two-limb d), each step's quotient is the high half of a product with v
// plus the dividend's top, corrected by at most two (Moller and Granlund,
// 2011); with a longer d, the 3-by-2 quotient of the step's top three limbs
// by d's top two, less at most one (ProductDivision). Shifting dividend and
// divisor alike leaves the quotient unchanged and scales the remainder, which
// is shifted back at the end.

#include "bignum/limbs.hpp"

#include <bit>
#include <cstring>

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

std::array<std::uint64_t, WideProductLimbs> Normalised(const std::uint64_t* d, int count,
                                                       int shift) noexcept {
  std::array<std::uint64_t, WideProductLimbs> limb{};
  for (int i = count - 1; i > 0; --i) {
    limb[static_cast<std::size_t>(i)] = (d[i] << shift) | Spill(d[i - 1], shift);
  }
  limb[0] = d[0] << shift;
  return limb;
}

}  // namespace

ProductDivisor::ProductDivisor(const std::uint64_t* d, int n) noexcept
    : count(n),
      shift(std::countl_zero(d[n - 1])),
      limb(Normalised(d, n, shift)),
      top(limb[static_cast<std::size_t>(n - 1)], limb[static_cast<std::size_t>(n - 2)]) {}

namespace {

// 2^exponent, exactly, for an exponent of a normal double: its bits made
// directly.
double PowerOfTwo(int exponent) noexcept {
  const auto bits = static_cast<std::uint64_t>(1023 + exponent) << 52;
  double power;
  std::memcpy(&power, &bits, sizeof power);
  return power;
}

}  // namespace

// The normalised d is d 2^shift, and its top limb h is it divided by
// 2^(64 (n - 1)), less below 1, so 2^97 / h is inverse 2^(97 + 64 (n - 1) -
// shift) within a relative 2^-46 + 2^-63: within 2^34 2^-45 < 0.1, as
// ReciprocalNear needs. The power of two is exact (its exponent is 98 to
// 289).
ProductDivisor::ProductDivisor(const std::uint64_t* d, int n, double inverse) noexcept
    : count(n),
      shift(std::countl_zero(d[n - 1])),
      limb(Normalised(d, n, shift)),
      top(limb[static_cast<std::size_t>(n - 1)], limb[static_cast<std::size_t>(n - 2)],
          inverse * PowerOfTwo(97 + 64 * (n - 1) - shift)) {}

namespace {

template <int M, int Skip = 0>
void DivideSteps(Limbs& n, const ProductDivisor& divisor, int up,
                 std::uint64_t* remainder) noexcept {
  std::uint64_t* u = n.limb.data();
  const int count = n.count;
  ProductDivision<M, Skip> division(divisor, u, count);
  division.Steps(u, count, count - M - Skip, 0, up);
  division.Remainder(remainder, u);
}

}  // namespace

void DivRemProduct(Limbs& n, const ProductDivisor& divisor, int up,
                   std::uint64_t* remainder) noexcept {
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
      if (SkipsZeroLimb(divisor)) {
        DivideSteps<2, 1>(n, divisor, up, remainder);
      } else {
        DivideSteps<3>(n, divisor, up, remainder);
      }
      break;
    default:
      if (SkipsZeroLimb(divisor)) {
        DivideSteps<3, 1>(n, divisor, up, remainder);
      } else {
        DivideSteps<4>(n, divisor, up, remainder);
      }
      break;
  }
  n.count = count - m + 1 + up;
}

#if PICTOPAK_NATIVE_WIDE

namespace {

// limbs[i] = limbs[i + From] * m + carry for i from 0 to count - 1, carrying
// up. The carry joins the low product with one add, whose carry goes into
// the high product, and the loop is unrolled by two: a limb then costs the
// product, two adds and a store, with the loop's own count and test once
// per two. (Written as one 128-bit sum, or unrolled by hand, g++ spent a
// quarter more instructions on the same steps, mostly moves and zeroed
// registers.) Each limb is read before it is written, as From may be 1.
template <int From>
std::uint64_t MulAddPairs(std::uint64_t* limbs, int count, std::uint64_t m,
                          std::uint64_t carry) noexcept {
#pragma GCC unroll 2
  for (int i = 0; i < count; ++i) {
    const Wide p = static_cast<Wide>(limbs[i + From]) * m;
    const std::uint64_t low = static_cast<std::uint64_t>(p) + carry;
    limbs[i] = low;
    carry = static_cast<std::uint64_t>(p >> 64) + (low < carry ? 1 : 0);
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

// Limb i's two 32-bit halves. On little-endian hosts each is a load of its
// own four bytes: a 32-bit load clears the upper half of its register, so
// the split costs no shift. The pass's four products per limb share the
// multiplier's units with the shifts that sum them, and one shift fewer a
// limb is measurably faster there.
HalvedMultiplier HalvesOf(const std::uint64_t* limbs, int i) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t low = 0, high = 0;
    std::memcpy(&low, reinterpret_cast<const unsigned char*>(limbs + i), sizeof low);
    std::memcpy(&high, reinterpret_cast<const unsigned char*>(limbs + i) + 4, sizeof high);
    return {low, high};
  } else {
    return HalvedMultiplier(limbs[i]);
  }
}

// The same passes from 32-bit products: m is split into its halves once per
// pass instead of once per limb, and the carry joins the product's low limb
// with one carry test, with the limb's halves loaded apart (HalvesOf). The
// loop is unrolled by two, for its count and test once per two limbs.
template <int From>
std::uint64_t MulAddHalves(std::uint64_t* limbs, int count, std::uint64_t m,
                           std::uint64_t carry) noexcept {
  const HalvedMultiplier halves(m);
#pragma GCC unroll 2
  for (int i = 0; i < count; ++i) {
    std::uint64_t high = 0;
    const std::uint64_t low = MulWidePortable(HalvesOf(limbs, i + From), halves, high) + carry;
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

// Two 32-bit products a limb: with a = ah 2^32 + al, lo = al m and hi = ah
// m + (lo >> 32) both fit 64 bits, and a m = hi 2^32 + (lo mod 2^32), whose
// low limb joins the carry. A function of its own, not a test inside the
// pass above: with that test before its loop, g++ for i686 adds two
// multiplies by a zero upper word to each limb of the four-product loop.
std::uint64_t MulAddPassDownShort(std::uint64_t* limbs, int count, std::uint32_t m,
                                  std::uint64_t carry) noexcept {
  constexpr std::uint64_t Low32 = 0xFFFFFFFFu;
  for (int i = 0; i < count; ++i) {
    const HalvedMultiplier a = HalvesOf(limbs, i + 1);
    const std::uint64_t lo = a.low * m;
    const std::uint64_t hi = a.high * m + (lo >> 32);
    const std::uint64_t low = ((hi << 32) | (lo & Low32)) + carry;
    limbs[i] = low;
    carry = (hi >> 32) + (low < carry ? 1 : 0);
  }
  return carry;
}

#endif

}  // namespace ppk::core
