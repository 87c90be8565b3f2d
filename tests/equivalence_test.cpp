// The library against the straightforward form in tests/reference, on random
// inputs: every stage and both entry points must leave the same results, the
// same buffer and the same state that a caller can see: the number's count
// and its cells below the count (the cells above carry no meaning), the
// stack, the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bignum/big_number.hpp"
#include "core/face_grid.hpp"
#include "core/failure.hpp"
#include "facetext/face_text.hpp"
#include "pictopak.h"
#include "predict/prediction.hpp"
#include "reference/reference.hpp"
#include "symbols/models.hpp"
#include "symbols/stack_coder.hpp"
#include "symbols/symbol_coder.hpp"

namespace {

namespace core = ppk::core;
namespace ref = ppk::reference;
using ref::Ref;

// Runs a direct call of an export and returns the failure it raised, if any.
template <class Call>
std::int32_t StatusOf(Call call) {
  core::Outcome = StatusOk;
  call();
  return core::Outcome;
}

std::string Buffer(const std::string& text, std::size_t size = 2048) {
  std::string buf = text;
  buf.resize(std::max(size, text.size() + 1), '\0');
  return buf;
}

class Equivalence : public ::testing::Test {
 protected:
  // Every test starts, and leaves the next one, on the empty stack that the
  // entry points rely on.
  void SetUp() override { SetStack(0, false); }
  void TearDown() override { SetStack(0, false); }

  std::mt19937_64 rng{0x5eed};

  int Below(int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); }
  bool Chance(double p) { return static_cast<double>(rng() >> 11) * 0x1p-53 < p; }

  // A number of the given length with its top cell non-zero, and garbage in
  // the cells above it (which carry no meaning, and must not be read).
  void SetNumber(int cells) {
    core::BigNumber.wordCount = cells;
    for (int k = 0; k < core::BigWords; ++k) {
      core::BigNumber.words[static_cast<std::size_t>(k)] =
          static_cast<std::uint16_t>(k < cells ? Below(256) : rng());
    }
    if (cells > 0) {
      core::BigNumber.words[static_cast<std::size_t>(cells - 1)] =
          static_cast<std::uint16_t>(1 + Below(255));
    }
    SyncNumber();
  }
  void SyncNumber() {
    Ref.number.wordCount = core::BigNumber.wordCount;
    Ref.number.words = core::BigNumber.words;
  }
  void ExpectSameNumber() {
    ASSERT_EQ(core::BigNumber.wordCount, Ref.number.wordCount);
    const auto count = static_cast<std::size_t>(Ref.number.wordCount);
    EXPECT_TRUE(std::equal(core::BigNumber.words.begin(), core::BigNumber.words.begin() + count,
                           Ref.number.words.begin()));
  }

  // A picture of random density, or of random 2x2, 4x4 or 8x8 tiles, so
  // that every kind of block turns up at every level.
  void SetGrid(bool anyByte = false) {
    const int mode = Below(3);
    const double density = Chance(0.5) ? 0.5 : static_cast<double>(Below(101)) / 100;
    const int tile = 2 << Below(3);
    std::vector<double> tileDensity(2304);
    for (auto& d : tileDensity) d = static_cast<double>(Below(5)) / 4;
    for (int p = 0; p < core::FaceCells; ++p) {
      const int x = p % 48, y = p / 48;
      const double d =
          mode == 0 ? density : tileDensity[static_cast<std::size_t>((y / tile) * 48 + x / tile)];
      std::uint8_t v = Chance(d) ? 1 : 0;
      if (anyByte && v != 0 && Chance(0.3)) v = static_cast<std::uint8_t>(1 + Below(255));
      core::FaceGrid[static_cast<std::size_t>(p)] = v;
    }
    Ref.faceGrid = core::FaceGrid;
  }

  // A record of either model; of range 0 too, if asked for, which only
  // direct RevPush calls can stack.
  const Probability* RandomRecord(bool zeroRanges) {
    if (zeroRanges && Chance(0.05))
      return Chance(0.5) ? &core::LevelModel[10] : &core::GreyModel[0];
    const int i = Below(26);
    if (i < 11) return &core::LevelModel[static_cast<std::size_t>(i < 10 ? i : 11)];
    return &core::GreyModel[static_cast<std::size_t>(i - 10)];
  }

  // The same stack entries in both, the same garbage above them.
  void SetStack(int count, bool zeroRanges) {
    for (int k = 0; k < core::StackSlots; ++k) {
      core::SymbolStack[static_cast<std::size_t>(k)] = RandomRecord(zeroRanges);
    }
    core::SymbolCount = count;
    Ref.symbolStack = core::SymbolStack;
    Ref.symbolCount = count;
  }
  void ExpectSameStack() {
    ASSERT_EQ(core::SymbolCount, Ref.symbolCount);
    // The same records, by value: the reference points into its own models.
    EXPECT_TRUE(std::equal(core::SymbolStack.begin(), core::SymbolStack.end(),
                           Ref.symbolStack.begin(), [](const Probability* a, const Probability* b) {
                             return a->range == b->range && a->offset == b->offset;
                           }));
  }

  // Runs CompAll and the reference on the same state and compares them:
  // status, stack and, on success, text and number. Returns the status.
  std::int32_t ExpectSameCompAll() {
    std::string buf = Buffer("", 800), expected = Buffer("", 800);
    const std::int32_t status = StatusOf([&] { CompAll(buf.data()); });
    EXPECT_EQ(status, ref::CompAll(expected.data()));
    ExpectSameStack();
    if (status == StatusOk) {
      EXPECT_EQ(buf, expected);
      ExpectSameNumber();
    }
    return status;
  }

  std::string RandomPackedText(int digits) {
    std::string text;
    for (int i = 0; i < digits; ++i) {
      if (Chance(0.05)) text += static_cast<char>(Chance(0.5) ? 1 + Below(32) : 127 + Below(129));
      text += static_cast<char>(33 + (Chance(0.3) ? 93 : Below(94)));
    }
    return text;
  }

  // Half the time a text the encoder wrote, of a random picture; otherwise
  // random digits, a fifth of them around the length that overflows.
  std::string TextToDecode() {
    if (Chance(0.5)) {
      SetGrid();
      SetStack(0, false);
      std::string text = Buffer("", 800);
      CompAll(text.data());
      return text.c_str();
    }
    return RandomPackedText(Chance(0.2) ? 700 + Below(8) : Below(700));
  }
};

TEST_F(Equivalence, BigReadGivesTheSameNumberAndOverflow) {
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    const int start = Chance(0.5) ? 0 : Below(577);
    SetNumber(start);
    // Around 703 digits the text stops fitting; shorter ones fit from zero.
    const int digits = Chance(0.3) ? 690 + Below(30) : Below(720);
    const std::string text =
        Chance(0.05) ? std::string(703 + Below(2), '~') : RandomPackedText(digits);
    const std::int32_t status = StatusOf([&] { BigRead(text.c_str()); });
    const std::int32_t expected = ref::BigRead(text.c_str());
    // What BigRead leaves after an overflow is not specified.
    if (expected == StatusOverflow) {
      EXPECT_EQ(status, StatusOverflow);
    } else {
      EXPECT_NE(status, StatusOverflow);
      ExpectSameNumber();
    }
  }
}

TEST_F(Equivalence, BigWriteGivesTheSameTextAndLeavesZero) {
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    SetNumber(trial < 577 ? trial : Below(577));
    std::string buf = Buffer("", 800), expected = Buffer("", 800);
    BigWrite(buf.data());
    ref::BigWrite(expected.data());
    EXPECT_EQ(buf, expected);
    ExpectSameNumber();
  }
}

// Digits in long runs of 0 and of 93, so that whole groups and parts of
// groups of zeros, and of the largest digit, fall at every position.
TEST_F(Equivalence, BigWriteOfRunsOfZerosAndNinetyThrees) {
  for (int trial = 0; trial < 2000; ++trial) {
    SCOPED_TRACE(trial);
    std::string text;
    const int digits = 1 + Below(600);
    while (static_cast<int>(text.size()) < digits) {
      const char digit = Chance(0.4)    ? '!'
                         : Chance(0.67) ? '~'
                                        : static_cast<char>('!' + Below(94));
      text.append(static_cast<std::size_t>(1 + Below(12)), digit);
    }
    SetNumber(0);
    BigRead(text.c_str());
    SyncNumber();
    std::string buf = Buffer("", 800), expected = Buffer("", 800);
    BigWrite(buf.data());
    ref::BigWrite(expected.data());
    EXPECT_EQ(buf, expected);
  }
}

TEST_F(Equivalence, CompAllGivesTheSameText) {
  for (int trial = 0; trial < 1500; ++trial) {
    SCOPED_TRACE(trial);
    SetGrid();
    SetStack(0, false);
    SetNumber(Below(577));
    std::string buf = Buffer("", 800), expected = Buffer("", 800);
    EXPECT_EQ(StatusOf([&] { CompAll(buf.data()); }), StatusOk);
    EXPECT_EQ(ref::CompAll(expected.data()), StatusOk);
    EXPECT_EQ(buf, expected);
    ExpectSameStack();
    ExpectSameNumber();
  }
}

// Blocks that give a single symbol (all clear) after ones whose last node
// is clear: the entries just past the whole run of symbols, which the last
// blocks' cell steps write over on the way, must come out as they were.
TEST_F(Equivalence, CompAllOfClearBlocksKeepsTheEntriesAboveTheSymbols) {
  for (int trial = 0; trial < 600; ++trial) {
    SCOPED_TRACE(trial);
    SetGrid();
    for (int b = 0; b < 9; ++b) {
      // Clear the whole block, or only its bottom-right 8x8 or 4x4 corner.
      const int choice = Below(4);
      if (choice == 0) continue;
      const int side = choice == 1 ? 16 : choice == 2 ? 8 : 4;
      for (int y = 16 - side; y < 16; ++y) {
        for (int x = 16 - side; x < 16; ++x) {
          core::FaceGrid[static_cast<std::size_t>((16 * (b / 3) + y) * 48 + 16 * (b % 3) + x)] = 0;
        }
      }
    }
    Ref.faceGrid = core::FaceGrid;
    SetStack(Below(2000), false);
    SetNumber(0);
    ExpectSameCompAll();
  }
}

// Entries that direct RevPush calls left on the stack are coded beneath the
// picture's symbols, records of range 0 among them. Enough of them fill the
// stack, or make the number too long for BigPush; the failure must come at
// the same entry.
TEST_F(Equivalence, CompAllOnAFilledStackFailsAtTheSameEntry) {
  int stackFull = 0, numberFull = 0;
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    SetGrid();
    const int filled = trial % 4 == 0 ? 4607 - Below(1200) : Below(4607);
    SetStack(filled, true);
    SetNumber(Below(577));
    if (ExpectSameCompAll() != StatusOk) {
      ++(core::SymbolCount == core::StackLimit ? stackFull : numberFull);
    }
  }
  // Both failures came up.
  EXPECT_GT(stackFull, 0);
  EXPECT_GT(numberFull, 0);
}

// Stack entries of the ranges that put a group of eight either side of the
// bound below which its values can be carried doubled (the last two
// divisors multiplying to at most 2^15): 125 * 251 and 125 * 256 are below
// it, 131 * 251 and 131 * 256 above; ranges 1 stretch the bound for the rest.
TEST_F(Equivalence, CompAllNearTheDoubledBoundGivesTheSameText) {
  // Ranges 1, 251, 200, 131, 256 and 125.
  constexpr std::array<std::size_t, 6> records{0, 1, 4, 9, 10, 11};
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    SetGrid();
    SetStack(0, false);
    const int filled = 1 + Below(800);
    for (int k = 0; k < filled; ++k) {
      core::SymbolStack[static_cast<std::size_t>(k)] =
          &core::LevelModel[records[static_cast<std::size_t>(Below(6))]];
    }
    core::SymbolCount = filled;
    Ref.symbolStack = core::SymbolStack;
    Ref.symbolCount = filled;
    SetNumber(Below(300));
    if (trial % 2 == 0) {
      // All cells 255: the largest remainders.
      std::fill_n(core::BigNumber.words.begin(), core::BigNumber.wordCount, std::uint16_t{255});
      SyncNumber();
    }
    ExpectSameCompAll();
  }
}

// Stacks whose symbols of range 1 each lengthen the number by exactly one
// digit, after a few of pattern 15 (range 3) that set where the batches
// fall: so the number reaches the length at which each batch size of the
// fast coder must hand over to BigPush, at every offset. The failure, or its
// absence, must come where BigPush has it.
TEST_F(Equivalence, CompAllAtTheStackFillBoundFailsAtTheSameEntry) {
  struct Row {
    std::size_t record;  // of LevelModel, of range 1
    int first, last;     // how many of it
  };
  const Row rows[] = {
      {0, 566, 582},  // Black of level 0
      {3, 566, 582},  // Black of level 1
  };
  int failed = 0;
  for (const Row& row : rows) {
    for (int lead = 0; lead < 48; ++lead) {
      for (int ones = row.first; ones <= row.last; ++ones) {
        SCOPED_TRACE(::testing::Message() << lead << " " << ones);
        std::fill(core::FaceGrid.begin(), core::FaceGrid.end(), std::uint8_t{0});
        Ref.faceGrid = core::FaceGrid;
        SetStack(0, false);
        for (int k = 0; k < ones + lead; ++k) {
          core::SymbolStack[static_cast<std::size_t>(k)] =
              k < ones ? &core::LevelModel[row.record] : &core::GreyModel[15];
        }
        core::SymbolCount = ones + lead;
        Ref.symbolStack = core::SymbolStack;
        Ref.symbolCount = ones + lead;
        failed += ExpectSameCompAll() != StatusOk ? 1 : 0;
      }
    }
  }
  // Both sides of the bound came up.
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, 2 * 48 * 17);
}

// Stacks of every size up to ten batches of 32, beneath an all-clear
// picture's nine symbols, so that the last batch of 32, the groups of
// eight after it and the batches whose product of ranges stays below 2^64
// fall at every offset. Small ranges (3, and 1) make such products: each
// row draws them with its own chance.
TEST_F(Equivalence, CompAllOfEveryStackSizeGivesTheSameText) {
  const double smallRanges[] = {0.0, 0.5, 0.9};
  for (const double chance : smallRanges) {
    for (int filled = 0; filled <= 330; ++filled) {
      SCOPED_TRACE(::testing::Message() << chance << " " << filled);
      std::fill(core::FaceGrid.begin(), core::FaceGrid.end(), std::uint8_t{0});
      Ref.faceGrid = core::FaceGrid;
      SetStack(0, false);
      for (int k = 0; k < filled; ++k) {
        if (Chance(chance)) {
          core::SymbolStack[static_cast<std::size_t>(k)] =
              Chance(0.5) ? &core::GreyModel[15] : &core::LevelModel[0];
        }
      }
      core::SymbolCount = filled;
      Ref.symbolStack = core::SymbolStack;
      Ref.symbolCount = filled;
      SetNumber(0);
      EXPECT_EQ(ExpectSameCompAll(), StatusOk);
    }
  }
}

// The symbols past a multiple of 32 go as one batch of groups of eight,
// its last group short: every such count from 1 to 31 above three batches
// of 32, the stack coded on its own (as CompAll codes it after the blocks)
// against BigPush entry by entry. With a record that owns values past 255
// or a run of eight 256s (a group of them is cut to seven) at every place,
// or 256s all through the short batch or the bottom entries: a cut group
// must end its batch, and the rest be coded as BigPush codes it.
TEST_F(Equivalence, StackCodingOfEveryShortBatchWithCutGroupsGivesTheSameText) {
  static constexpr Probability foreign{7, 252};
  enum Plant { None, Foreign, EightFull, TopFull, BottomFull };
  for (int extra = 1; extra < 32; ++extra) {
    const int filled = 96 + extra;
    for (const Plant plant : {None, Foreign, EightFull, TopFull, BottomFull}) {
      const int places = plant == Foreign || plant == EightFull ? filled : 1;
      for (int at = 0; at < places; ++at) {
        SCOPED_TRACE(::testing::Message() << extra << " " << plant << " " << at);
        SetStack(filled, false);
        for (int k = 0; k < filled; ++k) {
          const Probability*& entry = core::SymbolStack[static_cast<std::size_t>(k)];
          if (plant == Foreign && k == at) entry = &foreign;
          if ((plant == EightFull && k >= at && k < at + 8) ||
              (plant == TopFull && k >= filled - extra) || (plant == BottomFull && k < extra))
            entry = &core::GreyModel[0];
        }
        Ref.symbolStack = core::SymbolStack;
        std::string buf = Buffer("", 800), expected = Buffer("", 800);
        core::Outcome = StatusOk;
        core::RunGuarded([&] { core::CodeStackAsText(buf.data()); });
        EXPECT_EQ(core::Outcome, StatusOk);
        EXPECT_EQ(ref::detail::Guarded([&] {
                    ref::detail::Clear();
                    while (Ref.symbolCount > 0) {
                      --Ref.symbolCount;
                      ref::detail::Push(Ref.symbolStack[static_cast<std::size_t>(Ref.symbolCount)]);
                    }
                    ref::detail::Write(expected.data());
                  }),
                  StatusOk);
        EXPECT_EQ(buf, expected);
        ExpectSameStack();
        ExpectSameNumber();
      }
    }
  }
}

// Stacks that lengthen the number by a fixed amount per batch of 32, long
// enough that batches of 32 run up to the length past which they could
// overflow, and some long enough that BigPush then fails: the handover to
// shorter batches and to BigPush must give the same number, or fail at the
// same entry. A batch of 32 lengthens the number by 256 bits less the bits
// of its ranges' product, at least 64 where it goes as one: runs of 9
// ranges 251 and 23 ranges 1 come close to that, 23 bytes a batch; ranges
// 13 alone add about 17 bytes. A lead of ranges 3 on top, about 0.8 bytes
// each, moves the lengths at which the batches start against the bound.
TEST_F(Equivalence, CompAllOfFixedGrowthUpToTheSafeLengthFailsAtTheSameEntry) {
  struct Row {
    std::array<const Probability*, 2> records;
    int ofFirst;      // of each 32 entries below the lead, how many are of the first record
    int first, last;  // how many entries below the lead
  };
  const Row rows[] = {
      {{&core::GreyModel[3], &core::GreyModel[3]}, 32, 1040, 1090},  // range 13
      {{&core::LevelModel[1], &core::LevelModel[0]}, 9, 775, 805},   // ranges 251 and 1
  };
  int failed = 0, passed = 0;
  for (const Row& row : rows) {
    for (int lead = 0; lead < 32; lead += 3) {
      for (int filled = row.first; filled <= row.last; ++filled) {
        SCOPED_TRACE(::testing::Message() << row.ofFirst << " " << lead << " " << filled);
        std::fill(core::FaceGrid.begin(), core::FaceGrid.end(), std::uint8_t{0});
        Ref.faceGrid = core::FaceGrid;
        SetStack(0, false);
        for (int k = 0; k < filled + lead; ++k) {
          // Counted from the top of the entries below the lead.
          const bool firstRecord = (filled - 1 - k) % 32 < row.ofFirst;
          core::SymbolStack[static_cast<std::size_t>(k)] =
              k >= filled ? &core::GreyModel[15] : row.records[firstRecord ? 0 : 1];
        }
        core::SymbolCount = filled + lead;
        Ref.symbolStack = core::SymbolStack;
        Ref.symbolCount = filled + lead;
        ++(ExpectSameCompAll() != StatusOk ? failed : passed);
      }
    }
  }
  // Both sides of the bound came up.
  EXPECT_GT(failed, 0);
  EXPECT_GT(passed, 0);
}

// Records from outside the models, as a caller of RevPush may pass: some of
// them own values past 255, which BigAdd takes modulo 256, and some carry
// high bits in their range. Spread through the stack, they must be coded as
// BigPush codes them.
TEST_F(Equivalence, CompAllOfRecordsOutsideTheModelsGivesTheSameText) {
  static constexpr std::array<Probability, 5> foreign{
      {{7, 252}, {0, 9}, {300, 200}, {256 + 5, 1000}, {1, 65535}}};
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    SetGrid();
    SetStack(Below(600), false);
    for (int k = 0; k < core::SymbolCount; ++k) {
      if (Chance(0.02)) {
        core::SymbolStack[static_cast<std::size_t>(k)] =
            &foreign[static_cast<std::size_t>(Below(5))];
      }
    }
    Ref.symbolStack = core::SymbolStack;
    SetNumber(Below(100));
    ExpectSameCompAll();
  }
}

// Groups of eight whose cut falls at each place: a record whose values pass
// 255 at each position of the group, eight divisors 256 (whose product is
// 2^64, so the group stops at seven), and seven 256s with one other divisor
// first or last (a whole group). The groups are counted from the top of the
// stack, the all-clear picture's nine symbols included; each case goes in
// groups 2 to 7, so it falls in every group of a batch of 32, on stacks of
// sizes that leave it in a batch, in a run of sixteen or in a group that
// goes alone.
TEST_F(Equivalence, CompAllOfGroupsCutAtEachPlaceGivesTheSameText) {
  // offset + divisor above 256, the divisor being the range's low 8 bits, 0
  // standing for 256; {2, 255} just above, and pushed wrongly by the fast
  // form half the time.
  static constexpr std::array<Probability, 5> beyond{
      {{5, 1000}, {0, 1}, {7, 252}, {1, 65535}, {2, 255}}};
  constexpr int pictureSymbols = 9;  // one White per block
  enum Case { BeyondAt0, EightOf256 = 8, SevenOf256Last, SevenOf256First };
  const auto of256 = [&] { return Chance(0.5) ? &core::GreyModel[0] : &core::LevelModel[10]; };
  for (int shape = BeyondAt0; shape <= SevenOf256First; ++shape) {
    for (int group = 2; group < 8; ++group) {
      for (const int below : {0, 3, 11, 19, 40}) {
        SCOPED_TRACE(::testing::Message() << shape << " " << group << " " << below);
        std::fill(core::FaceGrid.begin(), core::FaceGrid.end(), std::uint8_t{0});
        Ref.faceGrid = core::FaceGrid;
        const int filled = 8 * (group + 1) + below - pictureSymbols;
        SetStack(filled, false);
        // Entry k of the group, counted from its top.
        const auto entry = [&](int k) -> const Probability*& {
          const int top = filled + pictureSymbols - 1;
          return core::SymbolStack[static_cast<std::size_t>(top - 8 * group - k)];
        };
        if (shape < EightOf256) {
          entry(shape) = &beyond[static_cast<std::size_t>(Below(5))];
        } else {
          for (int k = 0; k < 8; ++k) entry(k) = of256();
          if (shape == SevenOf256Last) entry(7) = &core::LevelModel[1];
          if (shape == SevenOf256First) entry(0) = &core::GreyModel[15];
        }
        Ref.symbolStack = core::SymbolStack;
        SetNumber(Below(120));
        EXPECT_EQ(ExpectSameCompAll(), StatusOk);
      }
    }
  }
}

TEST_F(Equivalence, UnCompAllGivesTheSamePictureAndRest) {
  for (int trial = 0; trial < 1500; ++trial) {
    SCOPED_TRACE(trial);
    const std::string text = TextToDecode();
    SetNumber(Below(577));
    SetGrid();
    const std::int32_t status = StatusOf([&] { UnCompAll(text.c_str()); });
    ASSERT_EQ(status, ref::UnCompAll(text.c_str()));
    if (status == StatusOk) {
      EXPECT_EQ(core::FaceGrid, Ref.faceGrid);
      ExpectSameNumber();
    }
  }
}

// unpictopak hands the picture from stage to stage as words of bits: the
// text, the grid and what is left of the number must still be those of the
// three stages in turn, for texts the encoder wrote, foreign texts and
// texts too long for the number, which leave the buffer and the grid alone.
TEST_F(Equivalence, UnpackGivesTheSameTextGridAndRest) {
  for (int trial = 0; trial < 600; ++trial) {
    SCOPED_TRACE(trial);
    const std::string text = TextToDecode();
    SetNumber(Below(577));
    SetGrid();
    std::string buf = Buffer(text, 1100), expected = Buffer(text, 1100);
    const std::int32_t status = unpictopak(buf.data());
    ASSERT_EQ(status, ref::Unpack(expected.data()));
    EXPECT_EQ(buf, expected);
    EXPECT_EQ(core::FaceGrid, Ref.faceGrid);
    // After an overflow the number is left open.
    if (status == StatusOk) ExpectSameNumber();
  }
}

// The transform's inverse on words of bits against the plain transform on
// the grid.
TEST_F(Equivalence, UnGenFaceRowsGivesTheSamePicture) {
  for (int trial = 0; trial < 1000; ++trial) {
    SCOPED_TRACE(trial);
    SetGrid();
    if (trial % 5 == 4) {
      const int first = Below(48), rows = 1 + Below(48 - first);
      std::fill_n(core::FaceGrid.begin() + first * 48, rows * 48, std::uint8_t{0});
      Ref.faceGrid = core::FaceGrid;
    }
    core::FaceRows rows{};
    for (int p = 0; p < core::FaceCells; ++p) {
      rows[static_cast<std::size_t>(p / 48)] |=
          static_cast<std::uint64_t>(core::FaceGrid[static_cast<std::size_t>(p)]) << (p % 48);
    }
    core::UnGenFaceRows(rows);
    ref::UnGenFace();
    for (int p = 0; p < core::FaceCells; ++p) {
      ASSERT_EQ((rows[static_cast<std::size_t>(p / 48)] >> (p % 48)) & 1,
                Ref.faceGrid[static_cast<std::size_t>(p)])
          << "pixel " << p;
    }
  }
}

TEST_F(Equivalence, PredictionGivesTheSamePicture) {
  for (int trial = 0; trial < 2000; ++trial) {
    SCOPED_TRACE(trial);
    // Any non-zero byte counts as set; the transform flips only bit 0. Rows
    // of 0 and 1 take a faster form than rows with other bytes: some
    // pictures mix the two kinds, with one such byte in a random row.
    SetGrid(trial % 3 == 1);
    if (trial % 3 == 2) {
      core::FaceGrid[static_cast<std::size_t>(Below(core::FaceCells))] =
          static_cast<std::uint8_t>(2 + Below(254));
      Ref.faceGrid = core::FaceGrid;
    }
    if (trial % 5 == 4) {
      // A band of clear rows, which the transform passes over once two of
      // them lie above a clear one.
      const int first = Below(48), rows = 1 + Below(48 - first);
      std::fill_n(core::FaceGrid.begin() + first * 48, rows * 48, std::uint8_t{0});
      Ref.faceGrid = core::FaceGrid;
    }
    if (trial % 4 == 0) {
      GenFace();
      ref::GenFace();
      EXPECT_EQ(core::SourceCopy, Ref.sourceCopy);
    } else if (trial % 4 == 1) {
      // The form pack takes, on a picture of 0 and 1 given as words of bits
      // (FaceGrid holds other cells, which it must not read): the same
      // SourceCopy and FaceGrid, and the transformed picture as words.
      core::FaceRows picture{}, transformed;
      transformed.fill(~std::uint64_t{0});
      for (int p = 0; p < core::FaceCells; ++p) {
        const auto cell = static_cast<std::size_t>(p);
        Ref.faceGrid[cell] = Ref.faceGrid[cell] != 0 ? 1 : 0;
        if (Ref.faceGrid[cell] != 0) picture[cell / 48] |= std::uint64_t{1} << (p % 48);
        core::FaceGrid[cell] = static_cast<std::uint8_t>(Below(256));
      }
      core::GenFaceOfRows(picture, transformed);
      ref::GenFace();
      EXPECT_EQ(core::SourceCopy, Ref.sourceCopy);
      for (int y = 0; y < 48; ++y) {
        std::uint64_t expected = 0;
        for (int x = 0; x < 48; ++x) {
          if (Ref.faceGrid[static_cast<std::size_t>(y * 48 + x)] != 0) {
            expected |= std::uint64_t{1} << x;
          }
        }
        EXPECT_EQ(transformed[static_cast<std::size_t>(y)], expected) << "row " << y;
      }
    } else {
      UnGenFace();
      ref::UnGenFace();
    }
    EXPECT_EQ(core::FaceGrid, Ref.faceGrid);
  }
}

TEST_F(Equivalence, ReadFaceGivesTheSamePictureAndBuffer) {
  const std::string alphabet = "0123456789abcdefABCDEFxXxX,, \n\tg{}";
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    const auto randomChar = [&] {
      return Chance(0.02)
                 ? static_cast<char>(128 + Below(128))
                 : alphabet[static_cast<std::size_t>(Below(static_cast<int>(alphabet.size())))];
    };
    std::string text;
    if (trial % 4 == 3) {
      // Canonical text, which is read a group at a time, with a few digits
      // before it (so that its last groups meet the 576th digit at every
      // offset) and a few characters changed or put in.
      SetGrid();
      std::string face = Buffer("", 1100);
      WriteFace(face.data());
      text = std::string(static_cast<std::size_t>(Below(6)), '5') + face.c_str();
      // "0X" and lower-case digits read as the canonical forms do.
      for (char& c : text) {
        if (c == 'x' && Chance(0.2)) c = 'X';
        if (c >= 'A' && c <= 'F' && Chance(0.2)) c = static_cast<char>(c - 'A' + 'a');
      }
      for (int edits = Below(4); edits > 0; --edits) {
        const auto at = static_cast<std::size_t>(Below(static_cast<int>(text.size())));
        if (Chance(0.5)) {
          text[at] = randomChar();
        } else {
          text.insert(at, 1, randomChar());
        }
      }
    } else {
      const int length = trial % 4 == 0 ? 1056 : 560 + Below(700);
      for (int i = 0; i < length; ++i) text += randomChar();
    }
    SetGrid();
    std::string buf = Buffer(text), expected = Buffer(text);
    if (trial % 2 == 0) {
      const std::int32_t status = StatusOf([&] { ReadFace(buf.data()); });
      EXPECT_EQ(status, ref::ReadFace(expected.data()));
      EXPECT_EQ(buf, expected);
      EXPECT_EQ(core::FaceGrid, Ref.faceGrid);
      continue;
    }
    // The form pack takes: the same buffer and status, the picture as
    // words of bits, and FaceGrid left alone.
    const auto grid = core::FaceGrid;
    core::FaceRows rows;
    rows.fill(~std::uint64_t{0});
    core::Outcome = StatusOk;
    core::RunGuarded([&] { core::ReadFaceRows(buf.data(), rows); });
    const std::int32_t status = core::Outcome;
    ASSERT_EQ(status, ref::ReadFace(expected.data()));
    EXPECT_EQ(buf, expected);
    EXPECT_EQ(core::FaceGrid, grid);
    if (status == StatusMissingDigits) continue;
    for (int y = 0; y < 48; ++y) {
      std::uint64_t word = 0;
      for (int x = 0; x < 48; ++x) {
        if (Ref.faceGrid[static_cast<std::size_t>(y * 48 + x)] != 0) word |= std::uint64_t{1} << x;
      }
      EXPECT_EQ(rows[static_cast<std::size_t>(y)], word) << "row " << y;
    }
  }
}

TEST_F(Equivalence, WriteFaceGivesTheSameText) {
  for (int trial = 0; trial < 500; ++trial) {
    SCOPED_TRACE(trial);
    SetGrid(true);
    std::string buf = Buffer("", 1100), expected = Buffer("", 1100);
    WriteFace(buf.data());
    ref::WriteFace(expected.data());
    EXPECT_EQ(buf, expected);
  }
}

TEST_F(Equivalence, EntryPointsGiveTheSameTexts) {
  for (int trial = 0; trial < 800; ++trial) {
    SCOPED_TRACE(trial);
    SetGrid();
    std::string face = Buffer("", 1100);
    WriteFace(face.data());
    face = face.c_str();
    std::string buf = Buffer(face), expected = Buffer(face);
    EXPECT_EQ(pictopak(buf.data()), StatusOk);
    EXPECT_EQ(ref::Pack(expected.data()), StatusOk);
    ASSERT_EQ(buf, expected);
    // What pack leaves: the transformed picture, the picture as read, the
    // stack and the number, however the stages hand the picture on.
    EXPECT_EQ(core::FaceGrid, Ref.faceGrid);
    EXPECT_EQ(core::SourceCopy, Ref.sourceCopy);
    ExpectSameStack();
    ExpectSameNumber();
    const std::string packed = buf.c_str();
    buf = Buffer(packed);
    expected = Buffer(packed);
    EXPECT_EQ(unpictopak(buf.data()), StatusOk);
    EXPECT_EQ(ref::Unpack(expected.data()), StatusOk);
    EXPECT_EQ(buf, expected);
    EXPECT_EQ(std::string(buf.c_str()), face);
  }
}

}  // namespace
