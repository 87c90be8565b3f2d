// The symbol window against the plain pop on the exact number (GMP): each
// pop sees N mod 256 and leaves floor(N / 256) * range + excess, and Finish
// puts back that number, wherever the caller runs the rest of a refill's
// pass (in the portable build that pass waits, and runs in pieces).
#include "symbols/symbol_window.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "support.hpp"

namespace {

namespace core = ppk::core;

mpz_class Big(const core::Limbs& n) {
  mpz_class z = 0;
  for (int i = n.count - 1; i >= 0; --i) {
    mpz_class limb;
    const std::uint64_t v = n.limb[static_cast<std::size_t>(i)];
    mpz_import(limb.get_mpz_t(), 1, -1, sizeof v, 0, 0, &v);
    z = (z << 64) + limb;
  }
  return z;
}

// When the caller runs the waiting pass: never (the next refill or Finish
// does), after every pop, at random pops, or all of it at random pops.
enum class Schedule { Never, EveryPop, RandomPieces, RandomWhole };

TEST(SymbolWindow, PopsMatchThePlainPopWhereverTheWaitingPassRuns) {
  std::mt19937_64 rng{13};
  for (int trial = 0; trial < 4000; ++trial) {
    core::Limbs n;
    n.count = static_cast<int>(rng() % 41);
    for (int i = 0; i < n.count; ++i)
      n.limb[static_cast<std::size_t>(i)] = ppk::test::EdgyLimb(rng);
    core::Trim(n);
    mpz_class exact = Big(n);
    const auto schedule = static_cast<Schedule>(trial % 4);
    // Ranges near 256 keep a long number long; small ones shorten it fast.
    const unsigned lowest = trial % 3 == 0 ? 1 : 200;

    core::SymbolWindow window(n);
    const int pops = static_cast<int>(rng() % 300);
    for (int pop = 0; pop < pops; ++pop) {
      const std::uint64_t digit = window.Digit();
      ASSERT_EQ(digit, mpz_class(exact % 256).get_ui()) << trial << " pop " << pop;
      const unsigned range = lowest + static_cast<unsigned>(rng() % (252 - lowest));
      // The record owning the digit starts at most `digit` below it.
      const unsigned excess =
          static_cast<unsigned>(rng() % (digit + 1 < range ? digit + 1 : range));
      window.Take(range, excess);
      exact = (exact >> 8) * range + excess;
      const bool now = rng() % 3 == 0;
      if (schedule == Schedule::EveryPop || (schedule == Schedule::RandomPieces && now)) {
        window.AdvanceRefill();
      } else if (schedule == Schedule::RandomWhole && now) {
        window.CompleteRefill();
      }
    }
    window.Finish();
    ASSERT_EQ(Big(n), exact) << trial;
    if (n.count > 0) {
      ASSERT_NE(n.limb[static_cast<std::size_t>(n.count - 1)], 0u) << trial;
    }
  }
}

}  // namespace
