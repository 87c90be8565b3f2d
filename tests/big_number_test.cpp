// The 576-digit base-256 number against exact integer arithmetic.
#include "bignum/big_number.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "pictopak.h"

namespace {

namespace core = ppk::core;

// An exact unsigned integer in base 2^32, least significant limb first, with
// no zero limb on top. Kept deliberately unlike the library's base 256.
class Exact {
 public:
  void Clear() { limbs_.clear(); }

  // The addend enters as the first carry, so the loop stops as soon as nothing is left to pass up.
  // On an empty number the loop does not run at all.
  void Add(std::uint32_t a) {
    std::uint64_t carry = a;
    for (std::size_t i = 0; i < limbs_.size() && carry != 0; ++i) {
      carry += limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    // A carry that outlives the top limb becomes the new top. It is pushed only when non-zero,
    // which keeps the no-zero-limb rule without a Trim; adding 0 to zero leaves the vector empty.
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  // The 64-bit carry cannot overflow: the largest limb times the largest m, plus a carry below
  // 2^32, still stays below 2^64.
  void Mul(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      carry += static_cast<std::uint64_t>(limb) * m;
      limb = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    // Only m == 0 needs this: it turns the limbs to zero, and they must go for the number to read
    // as zero again.
    Trim();
  }

  // Long division in place, returning the remainder; d must not be 0. Since rest stays below d,
  // each partial quotient fits in 32 bits and the cast loses nothing.
  std::uint32_t Div(std::uint32_t d) {
    std::uint64_t rest = 0;
    // Runs from the top limb down, because each remainder feeds the limb below. Testing before
    // decrementing ends the loop at index 0 without the unsigned index wrapping.
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      rest = (rest << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(rest / d);
      rest %= d;
    }
    Trim();
    return static_cast<std::uint32_t>(rest);
  }

  // The value as base-256 digits, least significant first, without leading
  // zero digits.
  std::vector<std::uint16_t> Bytes() const {
    std::vector<std::uint16_t> bytes;
    for (const std::uint32_t limb : limbs_) {
      for (int shift = 0; shift < 32; shift += 8) {
        // A limb yields four digits even when its upper bytes are zero: 0x1234 gives 0x34, 0x12,
        // 0, 0, and the two zeros are stripped afterwards.
        bytes.push_back(static_cast<std::uint16_t>((limb >> shift) & 0xFF));
      }
    }
    while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    return bytes;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

std::vector<std::uint16_t> Significant() {
  const auto& n = core::BigNumber;
  // The count is checked before it is used to form an iterator. Model digits are masked to 8 bits,
  // so 0xFFFF cannot match one.
  if (n.wordCount < 0 || n.wordCount > core::BigWords) return {0xFFFF};  // never equal to a model
  return {n.words.begin(), n.words.begin() + n.wordCount};
}

// Takes at most BigWords cells, as nothing here checks the size, and a non-zero top cell if the
// number is to be well formed. Cells above the new count keep their old contents.
void SetNumber(const std::vector<std::uint16_t>& cells) {
  core::BigNumber.wordCount = static_cast<std::int32_t>(cells.size());
  std::copy(cells.begin(), cells.end(), core::BigNumber.words.begin());
}

// Whether the library keeps its invariants: cells 0 to 255, no zero top cell.
::testing::AssertionResult WellFormed() {
  const auto& n = core::BigNumber;
  if (n.wordCount < 0 || n.wordCount > core::BigWords) {
    return ::testing::AssertionFailure() << "wordCount " << n.wordCount;
  }
  for (int k = 0; k < n.wordCount; ++k) {
    if (n.words[k] > 255)
      return ::testing::AssertionFailure() << "cell " << k << " is " << n.words[k];
  }
  if (n.wordCount > 0 && n.words[n.wordCount - 1] == 0) {
    return ::testing::AssertionFailure() << "top cell " << n.wordCount - 1 << " is 0";
  }
  return ::testing::AssertionSuccess();
}

// Cells at and above wordCount carry no meaning, so no operation may read
// them: fill them with junk that would show if one did.
void PoisonUnusedCells(std::uint16_t junk) {
  // Depends on a valid wordCount, since the fill starts there; at full capacity it fills nothing.
  auto& n = core::BigNumber;
  std::fill(n.words.begin() + n.wordCount, n.words.end(), junk);
}

// Operands: the low byte decides; 0 stands for 256 when multiplying or
// dividing and for nothing when adding.
std::uint16_t PickOperand(std::mt19937& rng) {
  // Several entries share a low byte but differ above it: 0, 256, 512 and 65280 end in 0, 1 and
  // 257 in 1, and 255, 511 and 65535 in 255. Code that used the high byte would give different
  // results within a group.
  static constexpr std::uint16_t Special[] = {0, 1, 255, 256, 257, 511, 512, 65280, 65535, 2, 94};
  std::uniform_int_distribution<int> kind(0, 3);
  // A quarter of the draws are special values, a quarter have a non-zero high byte, and the
  // remaining half are plain bytes.
  switch (kind(rng)) {
    case 0:
      return Special[std::uniform_int_distribution<std::size_t>(0, std::size(Special) - 1)(rng)];
    case 1:
      return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(256, 65535)(rng));
    default:
      return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 255)(rng));
  }
}

// Whether the operation fails by the capacity rules: the move by one cell from
// 575 cells on, a carry out of the top only from 576 cells.
bool WouldOverflow(char op, std::uint16_t operand, const Exact& model) {
  const std::size_t cells = model.Bytes().size();
  const std::uint32_t low = operand & 0xFF;
  // This limit is stricter than the arithmetic: 575 cells times 256 would fill exactly 576, yet it
  // counts as an overflow. It therefore cannot be found by measuring the product, as is done
  // below.
  if (op == 'M' && low == 0) return cells >= 575;
  if (op == 'M' && low != 1 && cells > 0) {
    // Works on a copy, so asking the question leaves the caller's model unchanged.
    Exact product = model;
    product.Mul(low);
    return product.Bytes().size() > 576;
  }
  if (op == 'A') {
    Exact sum = model;
    sum.Add(low);
    return sum.Bytes().size() > 576;
  }
  return false;
}

// Applies each random operation to both the library's number and the model and compares them after
// every step, so a mismatch is reported at the operation that caused it.
TEST(BigNumber, RandomSequencesAgreeWithExactArithmetic) {
  std::mt19937 rng(2024);
  Exact model;
  BigClear();
  // Phases that mostly grow the number to its capacity and mostly shrink it.
  for (int phase = 0; phase < 8; ++phase) {
    const bool growing = phase % 2 == 0;
    // The weights stand for clear, add, multiply and divide, in the order of the op values.
    // Clearing has weight 0 while growing, because one clear could undo the climb that the size
    // check after the phase relies on.
    std::discrete_distribution<int> pick = growing ? std::discrete_distribution<int>{0, 30, 50, 20}
                                                   : std::discrete_distribution<int>{1, 20, 10, 69};
    for (int step = 0; step < 2500; ++step) {
      const std::uint16_t operand = PickOperand(rng);
      const std::uint32_t low = operand & 0xFF;
      const int op = pick(rng);
      // The two junk values expose different mistakes: 0xFFFF is out of range for a cell, while
      // 0x00FF looks like a legal digit and would change the value.
      PoisonUnusedCells(static_cast<std::uint16_t>(step % 2 == 0 ? 0xFFFF : 0x00FF));
      std::string what;
      // No remainder can be this large, as divisors go up to 256, so a BigDiv that left it
      // unwritten would fail the comparison.
      std::uint16_t remainder = 0xBEEF;
      std::uint32_t expectedRemainder = 0;
      if (op == 0) {
        what = "BigClear";
        BigClear();
        model.Clear();
      } else if (op == 1) {
        // A step that would overflow is skipped for number and model alike, keeping them equal;
        // CapacityLimits covers the failures themselves.
        if (WouldOverflow('A', operand, model)) continue;
        what = "BigAdd(" + std::to_string(operand) + ")";
        BigAdd(operand);
        model.Add(low);
      } else if (op == 2) {
        if (WouldOverflow('M', operand, model)) continue;
        what = "BigMul(" + std::to_string(operand) + ")";
        BigMul(operand);
        model.Mul(low == 0 ? 256 : low);
      } else {
        what = "BigDiv(" + std::to_string(operand) + ")";
        BigDiv(operand, &remainder);
        expectedRemainder = model.Div(low == 0 ? 256 : low);
      }
      SCOPED_TRACE("phase " + std::to_string(phase) + " step " + std::to_string(step) + ": " +
                   what);
      ASSERT_TRUE(WellFormed());
      // Comparing whole vectors checks the cell count as well as the digits. The assertion ends
      // the test, since later steps would only repeat the first difference.
      ASSERT_EQ(Significant(), model.Bytes());
      if (op == 3) {
        ASSERT_EQ(remainder, expectedRemainder);
      }
    }
    if (growing) {
      // The growing phases must actually reach the capacity region.
      EXPECT_GE(model.Bytes().size(), 560u) << "phase " << phase;
    }
  }
}

TEST(BigNumber, OperandEdgeCases) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> before;
    // A plain function pointer suffices because the lambdas capture nothing; those that do not
    // divide ignore the argument.
    void (*operation)(std::uint16_t* remainder);
    std::vector<std::uint16_t> after;
    int remainder;  // expected remainder, or -1 when the case does not divide
  };
  const std::vector<std::uint16_t> n = {0x34, 0x12, 0x9A};  // 0x9A1234
  const std::vector<Case> cases = {
      {"BigAdd(0)", n, [](std::uint16_t*) { BigAdd(0); }, n, -1},
      {"BigAdd(256)", n, [](std::uint16_t*) { BigAdd(256); }, n, -1},
      {"BigAdd(512)", n, [](std::uint16_t*) { BigAdd(512); }, n, -1},
      {"BigAdd(511) adds 255", n, [](std::uint16_t*) { BigAdd(511); }, {0x33, 0x13, 0x9A}, -1},
      {"BigMul(1)", n, [](std::uint16_t*) { BigMul(1); }, n, -1},
      {"BigMul(257)", n, [](std::uint16_t*) { BigMul(257); }, n, -1},
      {"BigMul(0) moves up", n, [](std::uint16_t*) { BigMul(0); }, {0, 0x34, 0x12, 0x9A}, -1},
      {"BigMul(256) moves up", n, [](std::uint16_t*) { BigMul(256); }, {0, 0x34, 0x12, 0x9A}, -1},
      {"BigMul(0) on zero", {}, [](std::uint16_t*) { BigMul(0); }, {}, -1},
      {"BigMul(7) on zero", {}, [](std::uint16_t*) { BigMul(7); }, {}, -1},
      {"BigAdd(5) on zero", {}, [](std::uint16_t*) { BigAdd(5); }, {5}, -1},
      {"BigDiv(0) on zero", {}, [](std::uint16_t* r) { BigDiv(0, r); }, {}, 0},
      {"BigDiv(7) on zero", {}, [](std::uint16_t* r) { BigDiv(7, r); }, {}, 0},
      {"BigDiv(1)", n, [](std::uint16_t* r) { BigDiv(1, r); }, n, 0},
      {"BigDiv(257)", n, [](std::uint16_t* r) { BigDiv(257, r); }, n, 0},
      {"BigDiv(0) of one cell", {77}, [](std::uint16_t* r) { BigDiv(0, r); }, {}, 77},
      {"BigDiv(512) moves down", n, [](std::uint16_t* r) { BigDiv(512, r); }, {0x12, 0x9A}, 0x34},
      {"256 / 2", {0, 1}, [](std::uint16_t* r) { BigDiv(2, r); }, {128}, 0},
      {"254 / 255", {254}, [](std::uint16_t* r) { BigDiv(255, r); }, {}, 254},
      {"BigDiv(258) divides by 2", {5, 1}, [](std::uint16_t* r) { BigDiv(258, r); }, {130}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNumber(c.before);
    std::uint16_t remainder = 0xBEEF;
    c.operation(&remainder);
    EXPECT_TRUE(WellFormed());
    EXPECT_EQ(Significant(), c.after);
    if (c.remainder >= 0) {
      EXPECT_EQ(remainder, c.remainder);
    }
  }
}

TEST(BigNumber, DivideBy256FromFullCapacity) {
  // Dividing by 256 moves the cells down by one: the lowest, 200, drops out as the remainder and
  // 575 nines stay. With all 576 cells in use, there is no spare cell above the top during the
  // move.
  std::vector<std::uint16_t> cells(576, 9);
  cells[0] = 200;
  SetNumber(cells);
  std::uint16_t remainder = 0;
  BigDiv(0, &remainder);
  EXPECT_EQ(remainder, 200);
  EXPECT_EQ(Significant(), std::vector<std::uint16_t>(575, 9));
}

// A number of the given count of cells, all filler, with the given top cell.
std::vector<std::uint16_t> Cells(std::size_t count, std::uint16_t filler, std::uint16_t top) {
  std::vector<std::uint16_t> cells(count, filler);
  // Needs a count of at least 1. The top is written last, so it replaces the filler even in a
  // one-cell number.
  cells.back() = top;
  return cells;
}

TEST(BigNumber, CapacityLimits) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> before;
    void (*operation)();
    bool overflows;
    std::vector<std::uint16_t> after;  // when it does not overflow
  };
  std::vector<std::uint16_t> carried(576, 0);
  // 575 cells of 255 plus 1 carry through every cell, leaving 575 zeros below a new top cell of 1.
  carried.back() = 1;
  std::vector<std::uint16_t> doubled(576, 0);
  // Doubling a top cell of 128 gives 256: that cell becomes 0 and the carry opens cell 575 with a
  // 1.
  doubled.back() = 1;
  std::vector<std::uint16_t> shifted = Cells(574, 3, 200);
  shifted.insert(shifted.begin(), 0);
  // 127 doubled is 254, which still fits in the top cell, so even a full number can be doubled.
  std::vector<std::uint16_t> doubledTop127 = Cells(576, 0, 254);
  const std::vector<Case> cases = {
      {"x256 from 574 cells", Cells(574, 3, 200), [] { BigMul(0); }, false, shifted},
      {"x256 from 575 cells", Cells(575, 3, 200), [] { BigMul(256); }, true, {}},
      {"x256 from 576 cells", Cells(576, 3, 1), [] { BigMul(0); }, true, {}},
      {"x2 of 575 cells, top 128", Cells(575, 0, 128), [] { BigMul(2); }, false, doubled},
      {"x2 of 576 cells, top 127", Cells(576, 0, 127), [] { BigMul(2); }, false, doubledTop127},
      {"x2 of 576 cells, top 128", Cells(576, 0, 128), [] { BigMul(2); }, true, {}},
      {"575 cells of 255, +1", Cells(575, 255, 255), [] { BigAdd(1); }, false, carried},
      {"576 cells of 255, +1", Cells(576, 255, 255), [] { BigAdd(1); }, true, {}},
      {"576 cells of 255, +256", Cells(576, 255, 255), [] { BigAdd(256); }, false,
       Cells(576, 255, 255)},
      {"576 cells of 255, x1", Cells(576, 255, 255), [] { BigMul(257); }, false,
       Cells(576, 255, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNumber(c.before);
    // The status is shared state, so it is reset for each case; otherwise an earlier overflow
    // could be taken for this one's result.
    core::Outcome = StatusOk;
    c.operation();  // a direct call returns normally even when it fails
    if (c.overflows) {
      EXPECT_EQ(core::Outcome, StatusOverflow);
      // After an overflow only the status and the upper bound of the count are checked; the digits
      // left behind are not compared.
      EXPECT_LE(core::BigNumber.wordCount, core::BigWords);
    } else {
      EXPECT_EQ(core::Outcome, StatusOk);
      EXPECT_TRUE(WellFormed());
      EXPECT_EQ(Significant(), c.after);
    }
  }
  // The last case leaves a full number behind, so the shared status and number are reset for tests
  // that run later in the same process.
  core::Outcome = StatusOk;
  BigClear();
}

}  // namespace
