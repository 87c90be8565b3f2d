// The two-limb products and the multiply-add passes built from them, against
// GMP. The portable forms run in every build (the portable suite also runs
// the passes made of them), so a fault in a carry shows on any machine.
#include "bignum/wide.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "bignum/limbs.hpp"

namespace {

namespace core = ppk::core;

// Imports the limb's bytes in native order, because the integer constructors of mpz_class stop at
// unsigned long, which has only 32 bits on some platforms.
mpz_class Big(std::uint64_t v) {
  mpz_class z;
  mpz_import(z.get_mpz_t(), 1, -1, sizeof v, 0, 0, &v);
  return z;
}

mpz_class Big(std::uint64_t high, std::uint64_t low) { return (Big(high) << 64) + Big(low); }

// Limbs run from the least significant up, so the loop starts at the top. A count of 0 gives zero
// and reads nothing.
mpz_class Big(const std::uint64_t* limbs, int count) {
  mpz_class z = 0;
  for (int i = count - 1; i >= 0; --i) z = (z << 64) + Big(limbs[i]);
  return z;
}

class WideTest : public ::testing::Test {
 protected:
  // The seed is fixed and GoogleTest builds a new fixture for each test, so a failing trial number
  // recurs on the next run.
  std::mt19937_64 rng{7};

  // Operands where the 32-bit halves carry: all-ones halves, a lone top
  // bit, zero halves, as well as random ones.
  std::uint64_t Operand() {
    static constexpr std::array<std::uint64_t, 9> Edges = {0,
                                                           1,
                                                           0xFFFFFFFFu,
                                                           std::uint64_t{1} << 32,
                                                           0xFFFFFFFF00000000u,
                                                           ~std::uint64_t{0},
                                                           std::uint64_t{1} << 63,
                                                           0x8000000080000000u,
                                                           0xFFFFFFFF00000001u};
    // A quarter of the operands are edge values, a quarter are random values shifted down to
    // varied lengths, and half are full random limbs. The shift stays below 64, where it would be
    // undefined.
    const std::uint64_t pick = rng() % 4;
    if (pick == 0) return Edges[rng() % Edges.size()];
    if (pick == 1) return rng() >> (rng() % 64);
    return rng();
  }
};

// Checks the product functions on the same operands, so a failure in one form alone points at that
// form rather than at the inputs.
TEST_F(WideTest, ProductsAgreeWithExactArithmetic) {
  for (int trial = 0; trial < 200000; ++trial) {
    const std::uint64_t a = Operand(), b = Operand();
    const mpz_class exact = Big(a) * Big(b);
    std::uint64_t high = 0;
    const std::uint64_t low = core::MulWidePortable(a, b, high);
    ASSERT_EQ(Big(high, low), exact) << a << " * " << b;
    std::uint64_t halvedHigh = 0;
    // The multiplier prepared by HalvedMultiplier must give the same two limbs as the plain one.
    const std::uint64_t halvedLow = core::MulWidePortable(a, core::HalvedMultiplier(b), halvedHigh);
    ASSERT_EQ(Big(halvedHigh, halvedLow), exact) << a << " * " << b;
    std::uint64_t wideHigh = 0;
    const std::uint64_t wideLow = core::MulWide(a, b, wideHigh);
    ASSERT_EQ(Big(wideHigh, wideLow), exact) << a << " * " << b;
    ASSERT_EQ(Big(core::MulHigh(a, b)), exact >> 64) << a << " * " << b;
    // Adding a third limb cannot overflow two: with all three at 2^64 - 1 the sum is 2^128 - 2^64,
    // that is, high all ones and low zero.
    const std::uint64_t c = Operand();
    std::uint64_t sumHigh = 0;
    const std::uint64_t sumLow = core::MulAddWide(a, b, c, sumHigh);
    ASSERT_EQ(Big(sumHigh, sumLow), exact + Big(c)) << a << " * " << b << " + " << c;
  }
}

// Each pass must equal limbs * m + carry, with the returned carry standing as the limb above the
// written ones. With one limb, multiplier and carry all ones, the limb becomes 0 and the carry is
// all ones again. A count of 0 is drawn too, and then the incoming carry must come straight back.
TEST_F(WideTest, MultiplyAddPassesAgreeWithExactArithmetic) {
  for (int trial = 0; trial < 20000; ++trial) {
    std::array<std::uint64_t, 10> limbs{};
    const int count = static_cast<int>(rng() % 9);
    // Fills one limb more than count, since the downward pass reads limbs 1 to count.
    for (int i = 0; i <= count; ++i) limbs[static_cast<std::size_t>(i)] = Operand();
    const std::uint64_t m = Operand(), carry = Operand();

    std::array<std::uint64_t, 10> up = limbs;
    const std::uint64_t upCarry = core::MulAddPass(up.data(), count, m, carry);
    ASSERT_EQ(Big(up.data(), count) + (Big(upCarry) << (64 * count)),
              Big(limbs.data(), count) * Big(m) + Big(carry))
        << trial;

    // The same on limbs 1 to count, written one limb lower.
    std::array<std::uint64_t, 10> down = limbs;
    const std::uint64_t downCarry = core::MulAddPassDown(down.data(), count, m, carry);
    ASSERT_EQ(Big(down.data(), count) + (Big(downCarry) << (64 * count)),
              Big(limbs.data() + 1, count) * Big(m) + Big(carry))
        << trial;
    // The downward pass writes limbs 0 to count - 1 only, so the highest limb it reads must keep
    // its value.
    ASSERT_EQ(down[static_cast<std::size_t>(count)], limbs[static_cast<std::size_t>(count)]);

#if !PICTOPAK_NATIVE_WIDE
    // The portable pass by a multiplier below 2^32.
    const auto m32 = static_cast<std::uint32_t>(m);
    // Only the multiplier is cut to its low 32 bits; limbs and incoming carry stay full 64-bit
    // values, so the exact side uses m32 as well.
    std::array<std::uint64_t, 10> shortDown = limbs;
    const std::uint64_t shortCarry = core::MulAddPassDownShort(shortDown.data(), count, m32, carry);
    ASSERT_EQ(Big(shortDown.data(), count) + (Big(shortCarry) << (64 * count)),
              Big(limbs.data() + 1, count) * Big(m32) + Big(carry))
        << trial;
#endif
  }
}

}  // namespace
