// Coding symbols of the fixed models into the number and out again, and the
// stack that collects them.
#include "symbols/symbol_coder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bignum/big_number.hpp"
#include "core/failure.hpp"
#include "pictopak.h"
#include "symbols/models.hpp"

namespace {

namespace core = ppk::core;

// The pointer lies inside the level's own group, so subtracting the group's start gives the kind
// back; the capacity test below relies on that.
const Probability* Record(int level, int kind) { return core::LevelGroup(level) + kind; }
const Probability* Pattern(int pattern) { return core::GreyModel.data() + pattern; }

// Loads base-256 digits, lowest first, so {232, 3} is 1000. Cells above the new count keep their
// old contents; wordCount alone says where the number ends. A zero top cell would leave the number
// longer than its value needs.
void SetNumber(const std::vector<std::uint16_t>& cells) {
  core::BigNumber.wordCount = static_cast<std::int32_t>(cells.size());
  std::copy(cells.begin(), cells.end(), core::BigNumber.words.begin());
}

// Copies just the cells below wordCount, so leftovers from an earlier, longer number cannot
// disturb a comparison.
std::vector<std::uint16_t> Significant() {
  const auto& n = core::BigNumber;
  return {n.words.begin(), n.words.begin() + n.wordCount};
}

// Splits off the low byte first: 1000 becomes the cells 232 and 3. Zero yields no cells at all,
// the same form as a number emptied by pops.
void SetValue(std::uint64_t value) {
  std::vector<std::uint16_t> cells;
  for (; value != 0; value >>= 8) cells.push_back(static_cast<std::uint16_t>(value & 0xFF));
  SetNumber(cells);
}

// The number, when it fits in 64 bits.
std::uint64_t Value() {
  const auto& n = core::BigNumber;
  // This check does not stop the function: a longer number is reported as a failure, and the value
  // returned then holds only its low 64 bits.
  EXPECT_LE(n.wordCount, 8);
  std::uint64_t value = 0;
  for (int k = n.wordCount; k-- > 0;) value = value * 256 + n.words[k];
  return value;
}

// A number of exactly count cells, provided top is not zero. The count must be at least 1, because
// back() needs an element.
std::vector<std::uint16_t> Cells(std::size_t count, std::uint16_t filler, std::uint16_t top) {
  std::vector<std::uint16_t> cells(count, filler);
  cells.back() = top;
  return cells;
}

// Pattern 15 owns the digits 253 to 255, so onto zero it gives 253. Black of level 3 has range 131
// from 0: 253 = 1 * 131 + 122, which becomes 1 * 256 + 122 = 378. The pops undo this in reverse:
// digit 122 belongs to Black and leaves 1 * 131 + 122 = 253, whose digit belongs to pattern 15 and
// leaves zero.
TEST(SymbolCoder, WorkedExample) {
  BigClear();
  BigPush(Pattern(15));
  EXPECT_EQ(Value(), 253u);
  BigPush(Record(3, core::Black));
  EXPECT_EQ(Value(), 378u);
  EXPECT_EQ(BigPop(core::LevelGroup(3)), core::Black);
  EXPECT_EQ(Value(), 253u);
  EXPECT_EQ(BigPop(core::GreyModel.data()), 15);
  EXPECT_EQ(core::BigNumber.wordCount, 0);
}

// A push turns N into floor(N / range) * 256 + N mod range + start. Black of level 2 has range 33
// from 223, and 1000 = 30 * 33 + 10, hence 30 * 256 + 10 + 223. A symbol that starts at 0 leaves
// zero as it is, which is why two of the cases cost nothing.
TEST(SymbolCoder, PushesOntoKnownNumbers) {
  struct Case {
    const char* name;
    std::uint64_t before;
    const Probability* symbol;
    std::uint64_t after;
  };
  const std::vector<Case> cases = {
      {"Grey of level 0 onto 1000", 1000, Record(0, core::Grey), 1015},
      {"White of level 0 onto 1000", 1000, Record(0, core::White), 64251},
      {"Black of level 0 onto 1000", 1000, Record(0, core::Black), 256 * 1000 + 255},
      {"Black of level 0 onto 0", 0, Record(0, core::Black), 255},
      {"Black of level 0 onto 2^40+3", (1ull << 40) + 3, Record(0, core::Black),
       ((1ull << 40) + 3) * 256 + 255},
      {"Grey of level 0 onto 0 costs nothing", 0, Record(0, core::Grey), 0},
      {"pattern 1 onto 0 costs nothing", 0, Pattern(1), 0},
      {"pattern 14 onto 1000", 1000, Pattern(14), 200 * 256 + 0 + 248},
      {"Black of level 2 onto 1000", 1000, Record(2, core::Black), 30 * 256 + 10 + 223},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetValue(c.before);
    BigPush(c.symbol);
    EXPECT_EQ(Value(), c.after);
  }
}

// Which record of a group owns each digit value: the intervals of the two
// models, written out here independently of the tables.
struct Interval {
  // The interval includes both ends, so the symbol's range is last - first + 1.
  int index;
  int first;
  int last;
};
struct Group {
  const char* name;
  const Probability* group;
  std::vector<Interval> owners;
  // The owner of digit 0, since a number of zero reads as that digit.
  int popFromZero;
};

// In each group the intervals cover 0 to 255 with no gap or overlap. Records of range zero, such
// as Grey of level 3 and pattern 0, own no digit and are left out, so no pop may return them.
std::vector<Group> Groups() {
  return {
      {"level 0", core::LevelGroup(0), {{0, 255, 255}, {1, 0, 250}, {2, 251, 254}}, 1},
      {"level 1", core::LevelGroup(1), {{0, 255, 255}, {1, 0, 199}, {2, 200, 254}}, 1},
      {"level 2", core::LevelGroup(2), {{0, 223, 255}, {1, 0, 158}, {2, 159, 222}}, 1},
      {"level 3", core::LevelGroup(3), {{0, 0, 130}, {2, 131, 255}}, 0},
      {"GreyModel",
       core::GreyModel.data(),
       {{1, 0, 37},
        {2, 38, 75},
        {3, 152, 164},
        {4, 76, 113},
        {5, 165, 177},
        {6, 178, 190},
        {7, 230, 235},
        {8, 114, 151},
        {9, 191, 203},
        {10, 204, 216},
        {11, 236, 241},
        {12, 217, 229},
        {13, 242, 247},
        {14, 248, 252},
        {15, 253, 255}},
       1},
  };
}

// The 1000 above the digit shows whether the quotient is scaled by the owner's range as well as
// the digit being found. For level 2, digit 230 belongs to Black with range 33 from 223, so the
// number left is 1000 * 33 + 7.
TEST(SymbolCoder, PopFindsTheOwnerOfEveryDigit) {
  constexpr std::uint64_t Above = 1000;
  for (const Group& g : Groups()) {
    SCOPED_TRACE(g.name);
    for (const Interval& owner : g.owners) {
      const std::uint64_t range = owner.last - owner.first + 1;
      for (int d = owner.first; d <= owner.last; ++d) {
        SetValue(Above * 256 + d);
        ASSERT_EQ(BigPop(g.group), owner.index) << "digit " << d;
        ASSERT_EQ(Value(), Above * range + (d - owner.first)) << "digit " << d;
      }
    }
  }
}

// The owner of digit 0 starts at 0, so popping it from zero leaves 0 * range + 0. A number that
// has run out therefore goes on yielding this same symbol.
TEST(SymbolCoder, PopFromZero) {
  for (const Group& g : Groups()) {
    SCOPED_TRACE(g.name);
    BigClear();
    EXPECT_EQ(BigPop(g.group), g.popFromZero);
    EXPECT_EQ(core::BigNumber.wordCount, 0);
  }
}

// Each value here is the first digit of its symbol, with nothing above it, so the pop leaves zero.
// The cell count must drop to 0 as well, not stay at one cell holding zero.
TEST(SymbolCoder, PopOfLevel0FromSmallNumbers) {
  SetValue(255);
  EXPECT_EQ(BigPop(core::LevelGroup(0)), core::Black);
  EXPECT_EQ(core::BigNumber.wordCount, 0);
  SetValue(251);
  EXPECT_EQ(BigPop(core::LevelGroup(0)), core::White);
  EXPECT_EQ(core::BigNumber.wordCount, 0);
}

// Range 0 counts as 256 and both records start at 0, so a push computes floor(N / 256) * 256 + N
// mod 256, which is N again. With 575 cells the quotient has 574 and still fits.
TEST(SymbolCoder, RecordOfRangeZeroLeavesTheNumberUnchanged) {
  std::mt19937 rng(0);
  std::vector<std::uint16_t> cells(575);
  for (auto& cell : cells) cell = static_cast<std::uint16_t>(rng() & 0xFF);
  cells.back() = 77;
  for (const Probability* symbol : {Pattern(0), Record(3, core::Grey)}) {
    SetNumber(cells);
    core::Outcome = StatusOk;
    BigPush(symbol);
    EXPECT_EQ(core::Outcome, StatusOk);
    EXPECT_EQ(Significant(), cells);
  }
}

TEST(SymbolCoder, SymbolsComeOutLastInFirstOut) {
  struct Symbol {
    const Probability* group;
    int index;
  };
  // Only symbols that own a digit go in, because one of range zero could be pushed but never
  // popped.
  std::vector<Symbol> alphabet;
  for (const Group& g : Groups()) {
    for (const Interval& owner : g.owners) alphabet.push_back({g.group, owner.index});
  }
  std::mt19937 rng(31);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::uint16_t> start(round % 5 == 0 ? 0 : rng() % 40 + 1);
    for (auto& cell : start) cell = static_cast<std::uint16_t>(rng() & 0xFF);
    // A zero top cell is not part of the value, so the number could come back shorter than start
    // and the last comparison would fail.
    if (!start.empty() && start.back() == 0) start.back() = 1;
    SetNumber(start);

    std::vector<Symbol> pushed;
    const int length = 1 + static_cast<int>(rng() % 400);
    // A push adds at most one cell, so stopping at 560 keeps clear of the length at which pushes
    // fail.
    while (static_cast<int>(pushed.size()) < length && core::BigNumber.wordCount < 560) {
      const Symbol s = alphabet[pick(rng)];
      BigPush(s.group + s.index);
      pushed.push_back(s);
    }
    for (auto it = pushed.rbegin(); it != pushed.rend(); ++it) {
      // The index printed is the symbol's position in push order, not in pop order.
      ASSERT_EQ(BigPop(it->group), it->index) << "symbol " << (pushed.rend() - it - 1);
    }
    EXPECT_EQ(Significant(), start);
  }
}

// A push puts one digit below the quotient, so a quotient of 574 cells gives the full 575 and one
// of 575 cells no longer fits. What counts is the quotient, not the number before: 575 cells with
// top cell 2 divided by 3 lose a cell, while 576 cells with top cell 1 still leave 575.
TEST(SymbolCoder, PushAtTheCapacityOfTheNumber) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> before;
    const Probability* symbol;
    bool overflows;
  };
  const std::vector<Case> cases = {
      {"range 1, quotient of 574 cells", Cells(574, 9, 200), Record(0, core::Black), false},
      {"range 1, quotient of 575 cells", Cells(575, 9, 200), Record(0, core::Black), true},
      {"range 3, quotient of 574 cells", Cells(575, 9, 2), Pattern(15), false},
      {"range 3, quotient of 575 cells", Cells(576, 9, 1), Pattern(15), true},
      // Range 0 stands for 256, so even a symbol that cannot occur needs room.
      {"range 0, quotient of 575 cells", Cells(576, 9, 200), Pattern(0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNumber(c.before);
    core::Outcome = StatusOk;
    BigPush(c.symbol);  // returns normally even when it fails
    if (c.overflows) {
      // After an overflow only the status is checked; the number's contents are not relied on.
      EXPECT_EQ(core::Outcome, StatusOverflow);
      continue;
    }
    EXPECT_EQ(core::Outcome, StatusOk);
    EXPECT_EQ(core::BigNumber.wordCount, 575);
    const Probability* group =
        c.symbol == Pattern(15) ? core::GreyModel.data() : core::LevelGroup(0);
    EXPECT_EQ(BigPop(group), c.symbol - group);
    EXPECT_EQ(Significant(), c.before);
  }
  // Status and number are process-wide, and the last case leaves an overflow behind that later
  // tests must not see.
  core::Outcome = StatusOk;
  BigClear();
}

// GoogleTest runs TearDown even when an ASSERT ends the test early, so a failed test cannot leave
// entries or an overflow status to the next.
class SymbolStackTest : public ::testing::Test {
 protected:
  // The stack is process-wide and the encoder relies on finding it empty.
  void TearDown() override {
    core::SymbolCount = 0;
    core::Outcome = StatusOk;
  }
};

// The entries are compared as addresses: the stack holds pointers to the model's records, and a
// repeated symbol takes a slot of its own.
TEST_F(SymbolStackTest, PushesInOrder) {
  core::SymbolCount = 0;
  RevPush(Pattern(3));
  RevPush(Record(1, core::White));
  RevPush(Pattern(3));
  ASSERT_EQ(core::SymbolCount, 3);
  EXPECT_EQ(core::SymbolStack[0], Pattern(3));
  EXPECT_EQ(core::SymbolStack[1], Record(1, core::White));
  EXPECT_EQ(core::SymbolStack[2], Pattern(3));
}

// From a count of 4606 one push still succeeds and fills slot 4606. The next is refused and must
// change neither the count nor a slot; the marker differs from both pushed records, so a stray
// write to slot 4607 would show.
TEST_F(SymbolStackTest, LastSlotIsNeverFilled) {
  const Probability* marker = Pattern(7);
  core::SymbolStack[4607] = marker;
  core::SymbolCount = 4606;
  core::Outcome = StatusOk;
  RevPush(Record(2, core::Grey));
  EXPECT_EQ(core::Outcome, StatusOk);
  EXPECT_EQ(core::SymbolCount, 4607);
  EXPECT_EQ(core::SymbolStack[4606], Record(2, core::Grey));

  RevPush(Record(0, core::White));  // a direct call returns normally
  EXPECT_EQ(core::Outcome, StatusOverflow);
  EXPECT_EQ(core::SymbolCount, 4607);
  EXPECT_EQ(core::SymbolStack[4606], Record(2, core::Grey));
  EXPECT_EQ(core::SymbolStack[4607], marker);
}

}  // namespace
