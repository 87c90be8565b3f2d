// The limb arithmetic under the fast big-number paths, against plain
// schoolbook arithmetic on random operands and on the edge cases of the
// quotient corrections.
#include "bignum/limbs.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "support.hpp"

namespace {

namespace core = ppk::core;
using core::Limbs;
using core::Wide;

using Plain = std::vector<std::uint64_t>;  // least significant limb first

Plain ToPlain(const Limbs& n) { return Plain(n.limb.begin(), n.limb.begin() + n.count); }

void Trim(Plain& v) {
  while (!v.empty() && v.back() == 0) v.pop_back();
}

// q * d + r, limb by limb.
Plain MulAdd(const Plain& q, Wide d, Wide r) {
  Plain out(q.size() + 3, 0);
  for (int half = 0; half < 2; ++half) {
    const std::uint64_t m = static_cast<std::uint64_t>(d >> (64 * half));
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < q.size(); ++i) {
      const Wide p = static_cast<Wide>(q[i]) * m + out[i + half] + carry;
      out[i + half] = static_cast<std::uint64_t>(p);
      carry = static_cast<std::uint64_t>(p >> 64);
    }
    for (std::size_t i = q.size() + half; carry != 0; ++i) {
      const Wide s = static_cast<Wide>(out[i]) + carry;
      out[i] = static_cast<std::uint64_t>(s);
      carry = static_cast<std::uint64_t>(s >> 64);
    }
  }
  Wide carry = r;
  for (std::size_t i = 0; carry != 0; ++i) {
    const Wide s = static_cast<Wide>(out[i]) + static_cast<std::uint64_t>(carry);
    out[i] = static_cast<std::uint64_t>(s);
    carry = (carry >> 64) + (s >> 64);
  }
  Trim(out);
  return out;
}

class LimbsTest : public ::testing::Test {
 protected:
  std::mt19937_64 rng{2024};

  std::uint64_t Limb() { return ppk::test::EdgyLimb(rng); }
  Limbs RandomNumber(int count) {
    Limbs n;
    n.count = count;
    for (int i = 0; i < count; ++i) n.limb[static_cast<std::size_t>(i)] = Limb();
    while (n.count > 0 && n.limb[static_cast<std::size_t>(n.count - 1)] == 0) --n.count;
    return n;
  }
  Wide RandomDivisor(bool wide) {
    const int bits = wide ? 65 + static_cast<int>(rng() % 63) : 1 + static_cast<int>(rng() % 64);
    Wide d = (static_cast<Wide>(Limb()) << 64) | Limb();
    if (rng() % 3 == 0) d = ~static_cast<Wide>(0);
    d &= bits == 128 ? ~static_cast<Wide>(0) : (static_cast<Wide>(1) << bits) - 1;
    d |= static_cast<Wide>(1) << (bits - 1);
    if (rng() % 5 == 0) d = static_cast<Wide>(1) << (bits - 1);
    return d;
  }
};

TEST_F(LimbsTest, DivisionGivesQuotientAndRemainder) {
  for (int trial = 0; trial < 20000; ++trial) {
    const bool wide = trial % 2 == 1;
    const Wide d = RandomDivisor(wide);
    Limbs n = RandomNumber(static_cast<int>(rng() % 12));
    const Plain before = ToPlain(n);
    const Wide r = wide ? core::DivRem(n, core::WideDivisor(d))
                        : core::DivRem(n, core::Divisor(static_cast<std::uint64_t>(d)));
    ASSERT_LT(r, d) << trial;
    ASSERT_TRUE(n.count == 0 || n.limb[static_cast<std::size_t>(n.count - 1)] != 0) << trial;
    ASSERT_EQ(MulAdd(ToPlain(n), d, r), before) << trial;
  }
}

// The reciprocal made with multiplications is the one a division makes:
// at both ends of the range, at the edges of the estimate table's entries,
// and on random divisors.
TEST_F(LimbsTest, ReciprocalWithoutDivisionIsTheQuotient) {
  // floor((2^128 - 1) / d) - 2^64, by GMP.
  const auto plain = [](std::uint64_t d) {
    mpz_class divisor;
    mpz_import(divisor.get_mpz_t(), 1, -1, sizeof d, 0, 0, &d);
    const mpz_class q = ((mpz_class(1) << 128) - 1) / divisor - (mpz_class(1) << 64);
    std::uint64_t low = 0;
    mpz_export(&low, nullptr, -1, sizeof low, 0, 0, q.get_mpz_t());
    return low;
  };
  std::vector<std::uint64_t> divisors{std::uint64_t{1} << 63, ~std::uint64_t{0}};
  for (std::uint64_t top = 256; top < 512; ++top) {
    divisors.push_back(top << 55);
    divisors.push_back((top << 55) - 1 + (std::uint64_t{1} << 55));
    divisors.push_back((top << 55) | (rng() >> 9));
  }
  for (int trial = 0; trial < 200000; ++trial) divisors.push_back(Limb() | std::uint64_t{1} << 63);
  for (const std::uint64_t d : divisors) {
    ASSERT_EQ(core::ReciprocalWord(d), plain(d)) << d;
  }
}

// The reciprocal from an estimate within 0.1 of 2^97 / d is the full
// iteration's, at the edges of that window and inside it, for the divisors
// above: where v2 = floor(z - 1/2) lands at either end of what the last
// step can mend.
TEST_F(LimbsTest, ReciprocalFromAnEstimateIsTheFullOne) {
  std::vector<std::uint64_t> divisors{std::uint64_t{1} << 63, (std::uint64_t{1} << 63) + 1,
                                      ~std::uint64_t{0}, ~std::uint64_t{0} - 1};
  for (int trial = 0; trial < 200000; ++trial) divisors.push_back(Limb() | std::uint64_t{1} << 63);
  std::uniform_real_distribution<double> within(-0.099, 0.099);
  for (const std::uint64_t d : divisors) {
    // 2^97 / d = q + rest / d, q below 2^34: as a double within 2^-18.
    mpz_class divisor;
    mpz_import(divisor.get_mpz_t(), 1, -1, sizeof d, 0, 0, &d);
    const mpz_class power = mpz_class(1) << 97;
    const mpz_class q = power / divisor, rest = power % divisor;
    const double exact = q.get_d() + rest.get_d() / divisor.get_d();
    for (const double off : {-0.099, 0.0, 0.099, within(rng)}) {
      ASSERT_EQ(core::ReciprocalNear(d, exact + off), core::ReciprocalWord(d)) << d << " " << off;
    }
  }
}

// A product divisor made with the inverse of its value, even one off by a
// relative 2^-46 either way, is the one made from the limbs alone: for
// products of 9 to 32 divisors from 1 to 256, the batches of the stack
// coder, their inverses multiplied as it multiplies them.
TEST_F(LimbsTest, ProductDivisorFromAnInverseIsTheSame) {
  const double slack = 1.0 / static_cast<double>(std::uint64_t{1} << 46);
  for (int trial = 0; trial < 100000; ++trial) {
    std::array<std::uint64_t, 4> d{1, 0, 0, 0};
    double inverse = 1.0;
    const int size = 9 + static_cast<int>(rng() % 24);
    const std::uint64_t most = trial % 3 == 0 ? 256 : trial % 3 == 1 ? 8 : 2;
    bool fits = true;  // not 2^256, which 32 divisors of 256 would make
    for (int i = 0; i < size; ++i) {
      const std::uint64_t r = 256 - rng() % most;
      inverse *= 1.0 / static_cast<double>(r);
      std::uint64_t carry = 0;
      for (std::uint64_t& limb : d) {
        const Wide p = static_cast<Wide>(limb) * r + carry;
        limb = static_cast<std::uint64_t>(p);
        carry = static_cast<std::uint64_t>(p >> 64);
      }
      fits = fits && carry == 0;
    }
    // Below 2^64 no batch goes by a product divisor.
    if (!fits || d[1] == 0) continue;
    const int m = d[3] != 0 ? 4 : d[2] != 0 ? 3 : 2;
    const core::ProductDivisor plain(d.data(), m);
    for (const double factor : {1.0, 1.0 - slack, 1.0 + slack}) {
      const core::ProductDivisor fast(d.data(), m, inverse * factor);
      ASSERT_EQ(fast.count, plain.count);
      ASSERT_EQ(fast.shift, plain.shift);
      ASSERT_EQ(fast.limb, plain.limb);
      ASSERT_EQ(fast.top.high, plain.top.high);
      ASSERT_EQ(fast.top.low, plain.top.low);
      ASSERT_EQ(fast.top.reciprocal, plain.top.reciprocal) << trial << " " << factor;
    }
  }
}

// Exact multiples of divisors just above 2^63, with quotient limbs just
// below 2^64: the rare steps whose first estimate leaves a remainder of
// exactly the divisor, where only the second correction (remainder >=
// divisor, not >) puts the quotient limb right.
// The three-limb reciprocal of a normalised two-limb divisor is
// floor((2^192 - 1) / d) - 2^64: at both ends, around a top limb's edges
// and on random divisors.
TEST_F(LimbsTest, WideReciprocalIsTheQuotient) {
  const mpz_class top = (mpz_class(1) << 192) - 1;
  const auto check = [&](std::uint64_t high, std::uint64_t low) {
    const core::WideDivisor d(high, low);
    mpz_class divisor = mpz_class(static_cast<unsigned long>(high)) << 64;
    divisor += static_cast<unsigned long>(low);
    const mpz_class expected = top / divisor - (mpz_class(1) << 64);
    ASSERT_EQ(mpz_class(static_cast<unsigned long>(d.reciprocal)), expected) << high << " " << low;
  };
  const std::uint64_t Top = std::uint64_t{1} << 63, Ones = ~std::uint64_t{0};
  for (const std::uint64_t high : {Top, Top + 1, Ones - 1, Ones}) {
    for (const std::uint64_t low : {std::uint64_t{0}, std::uint64_t{1}, Top, Ones - 1, Ones}) {
      check(high, low);
    }
  }
  for (int trial = 0; trial < 200000; ++trial) check(Top | Limb(), Limb());
}

TEST_F(LimbsTest, ExactMultiplesNearTheTopBitDivideExactly) {
  constexpr std::uint64_t Top = std::uint64_t{1} << 63;
  struct Row {
    std::uint64_t divisor;
    std::uint64_t quotientLimb;
  };
  const Row rows[] = {
      {Top + 3, ~std::uint64_t{0} - 3},
      {Top + 3, ~std::uint64_t{0} - 5},
      {Top + 5, ~std::uint64_t{0} - 3},
      {Top + 5, ~std::uint64_t{0} - 11},
  };
  for (const Row& row : rows) {
    for (int limbs = 1; limbs <= 4; ++limbs) {
      SCOPED_TRACE(::testing::Message() << row.divisor << " " << row.quotientLimb << " " << limbs);
      const Plain q(static_cast<std::size_t>(limbs), row.quotientLimb);
      const Plain product = MulAdd(q, row.divisor, 0);
      Limbs n;
      n.count = static_cast<int>(product.size());
      std::copy(product.begin(), product.end(), n.limb.begin());
      EXPECT_EQ(core::DivRem(n, core::Divisor(row.divisor)), 0u);
      EXPECT_EQ(ToPlain(n), q);
    }
  }
}

mpz_class ToMpz(const std::uint64_t* limbs, int count) {
  mpz_class z;
  mpz_import(z.get_mpz_t(), static_cast<std::size_t>(count), -1, sizeof(std::uint64_t), 0, 0,
             limbs);
  return z;
}

Plain FromMpz(const mpz_class& z) {
  Plain out((mpz_sizeinbase(z.get_mpz_t(), 2) + 63) / 64, 0);
  if (z != 0) mpz_export(out.data(), nullptr, -1, sizeof(std::uint64_t), 0, 0, z.get_mpz_t());
  Trim(out);
  return out;
}

// The division taken apart as the stack coder takes it beside its pushes:
// started on the top limbs and advanced in runs of one to three steps, with
// the four lowest limbs garbage until the steps down to quotient limb 5 are
// done (those read no limb below 4), where the number is long enough for
// that. Returns the quotient moved up by four limbs, as DivRemProduct
// leaves it, and the remainder. With Skip, the division by M + 1 limbs on
// the top M, for a divisor whose normalised low limb is zero.
template <int M, int Skip = 0>
void DivideInRuns(const Plain& start, const core::ProductDivisor& d, std::mt19937_64& rng,
                  Plain& quotient, Plain& rest) {
  constexpr int up = 4;
  constexpr int limbs = M + Skip;
  Limbs n;
  const int count = static_cast<int>(start.size());
  std::copy(start.begin(), start.end(), n.limb.begin());
  std::uint64_t* u = n.limb.data();
  const bool hidden = count - limbs >= up;
  if (hidden) {
    for (int i = 0; i < up; ++i) u[i] = rng();
  }
  core::ProductDivision<M, Skip> division(d, u, count);
  int j = count - limbs;
  const auto runDownTo = [&](int to) {
    while (j >= to) {
      const int until = std::max(to, j - static_cast<int>(rng() % 3));
      division.Steps(u, count, j, until, up);
      j = until - 1;
    }
  };
  runDownTo(hidden ? up + 1 : 0);
  if (hidden) std::copy(start.begin(), start.begin() + up, n.limb.begin());
  runDownTo(0);
  std::uint64_t remainder[limbs];
  division.Remainder(remainder, u);
  quotient.assign(n.limb.begin() + up, n.limb.begin() + up + (count - limbs + 1));
  Trim(quotient);
  rest.assign(remainder, remainder + limbs);
  Trim(rest);
}

// The division by a divisor of several limbs gives GMP's quotient, moved up
// by the given number of limbs, and remainder: on random operands, and on
// the two rare steps. (1) The estimate one too large: with d's limbs below
// the top two all ones, t times d's top two limbs, moved up over zeros,
// divides by them exactly, but by d only t - 1 times. (2) The window's top
// two limbs equal to d's: a multiple of d plus d - 1, with more limbs below.
// (3) d's top limb all ones, and a remainder just below d: a step's window
// then keeps a top limb of all ones without going below zero. Each division
// is also taken apart, as the stack coder takes it (DivideInRuns), with the
// rare steps among its first. (4) A divisor whose normalised low limb is
// zero, which the portable build divides on its limbs above that one: on
// random operands and with the window's top equal to the divisor's; taken
// apart both ways.
TEST_F(LimbsTest, DivisionByProductDivisorsAgreesWithGmp) {
  const auto RandomMpz = [this](int count) {
    std::uint64_t limbs[16];
    for (int i = 0; i < count; ++i) limbs[i] = Limb();
    return ToMpz(limbs, count);
  };
  int addBacks = 0, topEqual = 0, topAllOnes = 0, hidden = 0, inRunsOnly = 0, rareHidden = 0;
  int zeroLow = 0;
  for (int trial = 0; trial < 30000; ++trial) {
    SCOPED_TRACE(trial);
    const int m = 2 + static_cast<int>(rng() % (core::WideProductLimbs - 1));
    const int up = 1 + static_cast<int>(rng() % 8);
    std::uint64_t d[8];
    for (int i = 0; i < m; ++i) d[i] = Limb();
    if (d[m - 1] == 0) d[m - 1] = 1 + (rng() >> (rng() % 64));
    const int shift = std::countl_zero(d[m - 1]);
    const int kind = trial % 5;
    if (m >= 3 && (kind == 4 || (kind == 2 && rng() % 2 == 0))) {
      d[0] = shift == 0 ? 0 : d[0] >> (64 - shift) << (64 - shift);
      ++zeroLow;
    }
    const mpz_class divisor = ToMpz(d, m);
    mpz_class dividend = RandomMpz(static_cast<int>(rng() % 16));
    dividend >>= static_cast<unsigned>(rng() % 960);
    if (kind == 1 && m >= 3) {
      // d normalised has ones below its top two limbs (but for the bits
      // the shift brings in): d = d' >> shift.
      mpz_class normalised = divisor << static_cast<unsigned>(shift);
      const unsigned lowBits = 64u * static_cast<unsigned>(m - 2);
      mpz_class ones = (mpz_class(1) << lowBits) - (mpz_class(1) << static_cast<unsigned>(shift));
      normalised = ((normalised >> lowBits) << lowBits) | ones;
      const mpz_class topTwo = normalised >> lowBits;
      const std::uint64_t t = rng() | 1;
      const mpz_class window = (topTwo * mpz_class(static_cast<unsigned long>(t))) << lowBits;
      mpz_class low = RandomMpz(3);
      const unsigned below = 64u * static_cast<unsigned>(rng() % 4);
      low &= (mpz_class(1) << below) - 1;
      // Exact in the normalised form, so shift back without loss.
      dividend = (((window << below) | (low << static_cast<unsigned>(shift))) >>
                  static_cast<unsigned>(shift));
      const mpz_class exact = normalised >> static_cast<unsigned>(shift);
      Plain limbs = FromMpz(exact);
      limbs.resize(static_cast<std::size_t>(m), 0);
      std::copy(limbs.begin(), limbs.end(), d);
      ++addBacks;
    } else if (kind == 2) {
      mpz_class q = RandomMpz(static_cast<int>(rng() % 5));
      const unsigned below = 64u * (1 + static_cast<unsigned>(rng() % 3));
      const mpz_class low = RandomMpz(4) & ((mpz_class(1) << below) - 1);
      dividend = ((q * divisor + divisor - 1) << below) | low;
      ++topEqual;
    } else if (kind == 3 && m >= 3) {
      d[m - 1] = ~std::uint64_t{0};
      d[0] >>= 40;
      const mpz_class allOnes = ToMpz(d, m);
      const mpz_class q =
          RandomMpz(static_cast<int>(rng() % 4)) >> static_cast<unsigned>(rng() % 64);
      dividend = q * allOnes + allOnes - 1 - mpz_class(static_cast<unsigned long>(rng() >> 40));
      ++topAllOnes;
    }
    // The rare steps also among those that the split division takes before
    // the number's low limbs are known: the same top limbs, more below.
    const bool rareAbove = kind != 0 && rng() % 2 == 0;
    if (rareAbove) {
      const int more = 5 + static_cast<int>(rng() % 3);
      dividend = (dividend << static_cast<unsigned>(64 * more)) | RandomMpz(more);
    }
    const mpz_class exactDivisor = ToMpz(d, m);
    const Plain start = FromMpz(dividend);
    if (start.size() > 16) continue;
    Limbs n;
    n.count = static_cast<int>(start.size());
    std::copy(start.begin(), start.end(), n.limb.begin());
    const core::ProductDivisor divisorLimbs(d, m);
    std::uint64_t remainder[8];
    core::DivRemProduct(n, divisorLimbs, up, remainder);
    ASSERT_GE(n.count, up);
    Plain quotient(n.limb.begin() + up, n.limb.begin() + n.count);
    Trim(quotient);
    ASSERT_EQ(quotient, FromMpz(dividend / exactDivisor));
    Plain rest(remainder, remainder + m);
    Trim(rest);
    ASSERT_EQ(rest, FromMpz(dividend % exactDivisor));
    if (static_cast<int>(start.size()) >= m) {
      Plain inRuns, restInRuns;
      if (m == 2) DivideInRuns<2>(start, divisorLimbs, rng, inRuns, restInRuns);
      if (m == 3) DivideInRuns<3>(start, divisorLimbs, rng, inRuns, restInRuns);
      if (m == 4) DivideInRuns<4>(start, divisorLimbs, rng, inRuns, restInRuns);
      ASSERT_EQ(inRuns, quotient);
      ASSERT_EQ(restInRuns, rest);
      if (divisorLimbs.limb[0] == 0 && m >= 3) {
        if (m == 3) DivideInRuns<2, 1>(start, divisorLimbs, rng, inRuns, restInRuns);
        if (m == 4) DivideInRuns<3, 1>(start, divisorLimbs, rng, inRuns, restInRuns);
        ASSERT_EQ(inRuns, quotient);
        ASSERT_EQ(restInRuns, rest);
      }
      ++(static_cast<int>(start.size()) - m >= 4 ? hidden : inRunsOnly);
      rareHidden += rareAbove ? 1 : 0;
    }
  }
  EXPECT_GT(addBacks, 0);
  EXPECT_GT(topEqual, 0);
  EXPECT_GT(topAllOnes, 0);
  EXPECT_GT(hidden, 0);
  EXPECT_GT(inRunsOnly, 0);
  EXPECT_GT(rareHidden, 0);
  EXPECT_GT(zeroLow, 0);
}

TEST_F(LimbsTest, MultiplyAddAndShiftAgreeWithSchoolbook) {
  for (int trial = 0; trial < 5000; ++trial) {
    Limbs n = RandomNumber(static_cast<int>(rng() % 12));
    const Plain before = ToPlain(n);
    const std::uint64_t m = Limb() | 1, a = Limb();
    ASSERT_TRUE(core::MulAdd(n, m, a));
    ASSERT_EQ(ToPlain(n), MulAdd(before, m, a)) << trial;

    const int k = 1 + static_cast<int>(rng() % 8);
    const Plain shifted = ToPlain(n);
    const std::uint64_t low = k == 8 ? Limb() : Limb() & ((std::uint64_t{1} << (8 * k)) - 1);
    core::ShiftUpBytes(n, k, low);
    const Wide scale = static_cast<Wide>(1) << (8 * k);
    ASSERT_EQ(ToPlain(n), MulAdd(shifted, scale, low)) << trial;
  }
}

TEST_F(LimbsTest, MultiplyAddRefusesTheLimbPastCapacity) {
  Limbs n;
  n.count = core::LimbCapacity;
  n.limb.fill(~std::uint64_t{0});
  Limbs copy = n;
  EXPECT_TRUE(core::MulAdd(copy, 1, 0));
  EXPECT_FALSE(core::MulAdd(n, 2, 0));
}

TEST_F(LimbsTest, LoadAndStoreKeepTheCells) {
  for (int cells = 0; cells <= core::BigWords; ++cells) {
    core::BigNumber.wordCount = cells;
    for (int k = 0; k < core::BigWords; ++k) {
      core::BigNumber.words[static_cast<std::size_t>(k)] =
          static_cast<std::uint16_t>(k < cells ? rng() % 256 : 999);
    }
    if (cells > 0) core::BigNumber.words[static_cast<std::size_t>(cells - 1)] = 1 + rng() % 255;
    const auto words = core::BigNumber.words;
    Limbs n;
    core::LoadLimbs(n);
    EXPECT_EQ(core::ByteLength(n), cells);
    EXPECT_EQ(core::StoreLimbs(n), cells);
    EXPECT_EQ(core::BigNumber.words, words);
  }
}

}  // namespace
