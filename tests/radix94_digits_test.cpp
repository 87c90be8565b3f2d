// The base-94 digits of a number: the long division by a many-limb divisor
// against GMP, and the digits against plain division by 94.
#include "bignum/radix94_digits.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bignum/limbs.hpp"
#include "support.hpp"

namespace {

namespace core = ppk::core;
using core::Limbs;
using core::Wide;

using Plain = std::vector<std::uint64_t>;  // least significant limb first

mpz_class ToMpz(const Plain& v) {
  mpz_class z;
  if (!v.empty()) mpz_import(z.get_mpz_t(), v.size(), -1, sizeof(std::uint64_t), 0, 0, v.data());
  return z;
}

// z as exactly count limbs.
Plain FromMpz(const mpz_class& z, std::size_t count) {
  Plain v(count + 1, 0);
  std::size_t written = 0;
  mpz_export(v.data(), &written, -1, sizeof(std::uint64_t), 0, 0, z.get_mpz_t());
  EXPECT_LE(written, count);
  v.resize(count);
  return v;
}

// A divisor with what DivideLong needs alongside its limbs.
struct Divisor {
  Plain limb;
  Plain complement;
  int zeros = 0;

  core::LongDivisor View() const {
    const auto size = static_cast<int>(limb.size());
    return {limb.data(), complement.data(), size, zeros,
            core::WideDivisor((static_cast<Wide>(limb[limb.size() - 1]) << 64) |
                              limb[limb.size() - 2])};
  }
};

// limb, its top bit set, with its low zero limbs counted and the complement
// of the rest below the top two: 2^(64 m) minus them, as a number.
Divisor MakeDivisor(Plain limb) {
  Divisor d;
  const auto size = static_cast<int>(limb.size());
  while (d.zeros < size - 2 && limb[static_cast<std::size_t>(d.zeros)] == 0) ++d.zeros;
  const int m = size - 2 - d.zeros;
  const Plain middle(limb.begin() + d.zeros, limb.end() - 2);
  d.complement.assign(limb.size(), 0);
  if (m > 0) {
    const Plain c =
        FromMpz((mpz_class(1) << (64 * m)) - ToMpz(middle), static_cast<std::size_t>(m));
    std::copy(c.begin(), c.end(), d.complement.begin() + d.zeros);
  }
  d.limb = std::move(limb);
  return d;
}

class DigitsTest : public ::testing::Test {
 protected:
  std::mt19937_64 rng{94};

  int Below(int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); }

  std::uint64_t Limb() { return ppk::test::EdgyLimb(rng); }

  Divisor RandomDivisor(int size) {
    Plain limb(static_cast<std::size_t>(size));
    for (auto& l : limb) l = Limb();
    // Low limbs of 0, as the powers of 94 have.
    const int zeros = Below(3) == 0 ? Below(size - 1) : 0;
    for (int i = 0; i < zeros; ++i) limb[static_cast<std::size_t>(i)] = 0;
    if (zeros < size - 2 && limb[static_cast<std::size_t>(zeros)] == 0) {
      limb[static_cast<std::size_t>(zeros)] = 1;
    }
    limb.back() |= std::uint64_t{1} << 63;
    return MakeDivisor(std::move(limb));
  }
};

// Divides count limbs of value by d, and checks quotient and remainder
// against GMP: alone, and side by side with a third of the value.
void ExpectDivides(const Divisor& d, const mpz_class& value, int count) {
  const auto size = static_cast<std::size_t>(d.limb.size());
  const mpz_class divisor = ToMpz(d.limb);
  const auto expect = [&](const Plain& x, const mpz_class& v) {
    ASSERT_EQ(ToMpz(Plain(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(size))),
              mpz_class(v % divisor))
        << "size " << size;
    ASSERT_EQ(ToMpz(Plain(x.begin() + static_cast<std::ptrdiff_t>(size), x.end())),
              mpz_class(v / divisor))
        << "size " << size;
  };
  Plain x = FromMpz(value, static_cast<std::size_t>(count));
  core::DivideLong(x.data(), count, d.View());
  expect(x, value);

  const mpz_class third = value / 3;
  Plain y = FromMpz(value, static_cast<std::size_t>(count));
  Plain z = FromMpz(third, static_cast<std::size_t>(count));
  core::DivideLongTwo(y.data(), z.data(), count, d.View());
  expect(y, value);
  expect(z, third);
}

TEST_F(DigitsTest, LongDivisionAgreesWithGmp) {
  for (int trial = 0; trial < 20000; ++trial) {
    SCOPED_TRACE(trial);
    const int size = 2 + Below(30);
    const Divisor d = RandomDivisor(size);
    const mpz_class divisor = ToMpz(d.limb);
    const int quotientLimbs = 1 + Below(20);
    Plain q(static_cast<std::size_t>(quotientLimbs)), r(static_cast<std::size_t>(size));
    for (auto& l : q) l = Limb();
    for (auto& l : r) l = Limb();
    const mpz_class value = ToMpz(q) * divisor + ToMpz(r) % divisor;
    ExpectDivides(d, value, size + quotientLimbs);
  }
}

// The two rare steps. Where what is left, R, is just below the divisor, its
// top two limbs are the divisor's, which the 3-by-2 step cannot take; and
// where the divisor's limbs below its top two are large and R's are 0, the
// estimate from the top is one too large and the divisor is added back.
TEST_F(DigitsTest, LongDivisionTakesTheRareSteps) {
  for (int trial = 0; trial < 4000; ++trial) {
    SCOPED_TRACE(trial);
    const int size = 3 + Below(29);
    const int below = Below(6);  // limbs under the rare step
    if (trial % 2 == 0) {
      Divisor d = RandomDivisor(size);
      d.limb[static_cast<std::size_t>(size - 3)] |= 1;  // so that D - 1 keeps the top two
      d = MakeDivisor(d.limb);
      const mpz_class divisor = ToMpz(d.limb);
      mpz_class value = mpz_class(rng() >> Below(64)) * divisor + divisor - 1;
      for (int i = 0; i < below; ++i)
        value = (value << 64) + mpz_class(static_cast<unsigned long>(Limb()));
      ExpectDivides(d, value, size + 1 + below);
    } else {
      Plain limb(static_cast<std::size_t>(size), ~std::uint64_t{0});
      limb[static_cast<std::size_t>(size - 1)] = rng() | std::uint64_t{1} << 63;
      limb[static_cast<std::size_t>(size - 2)] = rng();
      const Divisor d = MakeDivisor(limb);
      // The top three limbs of the window are q times the top two of the
      // divisor, the rest 0.
      const mpz_class top =
          (mpz_class(static_cast<unsigned long>(limb[static_cast<std::size_t>(size - 1)])) << 64) +
          mpz_class(static_cast<unsigned long>(limb[static_cast<std::size_t>(size - 2)]));
      const mpz_class q = mpz_class(static_cast<unsigned long>(rng() | 1)) >> 1;
      mpz_class value = (q * top) << (64 * (size - 2));
      for (int i = 0; i < below; ++i)
        value = (value << 64) + mpz_class(static_cast<unsigned long>(Limb()));
      ExpectDivides(d, value, size + 1 + below);
    }
  }
}

// ---- The digits -------------------------------------------------------------

std::string Digits(Limbs n) {
  std::string out(800, '\0');
  char* const end = out.data() + out.size();
  const int digits = core::PutDigits(n, end);
  EXPECT_EQ(n.count, 0);
  return out.substr(out.size() - static_cast<std::size_t>(digits));
}

// The plain form: divide by 94 until nothing is left.
std::string DigitsByDivision(mpz_class n) {
  std::string digits;
  while (n != 0) {
    digits.insert(digits.begin(),
                  static_cast<char>('!' + mpz_fdiv_q_ui(n.get_mpz_t(), n.get_mpz_t(), 94)));
  }
  return digits;
}

Limbs Number(const mpz_class& z) {
  Limbs n;
  const Plain v = FromMpz(z, core::LimbCapacity);
  n.count = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    n.limb[i] = v[i];
    if (v[i] != 0) n.count = static_cast<int>(i) + 1;
  }
  return n;
}

// Splitting gives the digits that division by 94 gives, on numbers of every
// length, around every power of 94 (where pieces fill up or come out all
// zeros), and with long runs of the digits 0 and 93.
TEST_F(DigitsTest, SplittingGivesTheDigitsOfDivisionBy94) {
  std::vector<mpz_class> numbers = {0, 1, 93, 94};
  const mpz_class largest = (mpz_class(1) << (64 * core::LimbCapacity)) - 1;
  for (int k = 1; k <= 704; ++k) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 94, static_cast<unsigned long>(k));
    for (const mpz_class& n : {mpz_class(power - 1), power, mpz_class(power + 1),
                               mpz_class(power * 93 + rng() % 94), mpz_class(power * 47 - 1)}) {
      if (n <= largest) numbers.push_back(n);
    }
  }
  numbers.push_back(largest);
  for (int count = 1; count <= core::LimbCapacity; ++count) {
    for (int i = 0; i < 4; ++i) {
      Plain v(static_cast<std::size_t>(count));
      for (auto& l : v) l = Limb();
      v.back() |= 1;
      numbers.push_back(ToMpz(v));
    }
  }
  for (int trial = 0; trial < 300; ++trial) {
    // Runs of 0s and 93s, and other digits between them.
    std::string text;
    const int digits = 1 + Below(703);
    while (static_cast<int>(text.size()) < digits) {
      const char digit = Below(5) < 2   ? '!'
                         : Below(3) < 2 ? '~'
                                        : static_cast<char>('!' + Below(94));
      text.append(static_cast<std::size_t>(1 + Below(40)), digit);
    }
    text[0] = '~';
    text.resize(std::min<std::size_t>(text.size(), 703));
    mpz_class n;
    for (const char c : text) n = n * 94 + (c - '!');
    numbers.push_back(n);
  }
  for (const mpz_class& n : numbers) {
    SCOPED_TRACE(n.get_str(16));
    ASSERT_EQ(Digits(Number(n)), DigitsByDivision(n));
  }
}

// Every group of three digits, in each of the three places of a group of
// nine, against division by 94 one digit at a time.
TEST_F(DigitsTest, EveryThreeDigitPartComesOutRight) {
  constexpr std::uint64_t Part = 94 * 94 * 94;
  constexpr std::uint64_t Group = Part * Part * Part;
  for (std::uint64_t v = 0; v < Part; ++v) {
    std::uint64_t n = Group + v * (Part * Part + Part + 1);
    std::string expected;
    for (; n != 0; n /= 94) expected.insert(expected.begin(), static_cast<char>('!' + n % 94));
    Limbs limbs;
    limbs.count = 1;
    limbs.limb[0] = Group + v * (Part * Part + Part + 1);
    ASSERT_EQ(Digits(limbs), expected) << v;
  }
}

// Groups of nine digits below a group of leading digits, against division
// by 94: random ones, each run of the digits 0 and 93 (where a group's
// digits sit at the edges of their ranges), and the groups next to each
// power of 94 and to the largest.
TEST_F(DigitsTest, EveryKindOfGroupComesOutRight) {
  constexpr std::uint64_t Group = 94ull * 94 * 94 * 94 * 94 * 94 * 94 * 94 * 94;
  std::vector<std::uint64_t> groups;
  for (int i = 0; i < 200000; ++i) groups.push_back(rng() % Group);
  for (unsigned pattern = 0; pattern < 512; ++pattern) {
    std::uint64_t g = 0;
    for (int d = 0; d < 9; ++d) g = g * 94 + ((pattern >> d) & 1 ? 93 : 0);
    groups.push_back(g);
  }
  for (std::uint64_t power = 1; power < Group; power *= 94) {
    for (const std::uint64_t g : {power - 1, power, power + 1, Group - power}) groups.push_back(g);
  }
  for (const std::uint64_t g : groups) {
    const mpz_class n = mpz_class(static_cast<unsigned long>(1 + rng() % (Group - 1))) * Group +
                        mpz_class(static_cast<unsigned long>(g));
    ASSERT_EQ(Digits(Number(n)), DigitsByDivision(n)) << g;
  }
}

}  // namespace
