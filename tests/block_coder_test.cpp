// The quadtree block coder: the block tests, the symbols Compress produces
// and their order, and what UnCompress and PopGreys do to the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "bignum/big_number.hpp"
#include "pictopak.h"
#include "support.hpp"
#include "symbols/models.hpp"
#include "symbols/symbol_coder.hpp"

namespace {

namespace core = ppk::core;
using ppk::test::CellIndex;
using ppk::test::Kind;
using ppk::test::Pattern;
using ppk::test::Picture;
using ppk::test::RunOutBlockSymbols;

// A readable name for a record of the two models, so that a wrong order shows
// up as a readable diff: "Grey0", "Black3", "P15".
std::string Name(const Probability* record) {
  static constexpr const char* KindNames[] = {"Black", "Grey", "White"};
  std::string name;
  for (int level = 0; level < 4; ++level) {
    for (int kind = 0; kind < 3; ++kind) {
      if (record == Kind(level, kind)) {
        name.append(KindNames[kind]).push_back(static_cast<char>('0' + level));
      }
    }
  }
  for (int pattern = 0; pattern < 16; ++pattern) {
    if (record == Pattern(pattern)) name.append("P").append(std::to_string(pattern));
  }
  return name.empty() ? "foreign record" : name;
}

using Symbols = std::vector<std::string>;

Symbols Times(int count, const Symbols& run) {
  Symbols out;
  for (int i = 0; i < count; ++i) out.insert(out.end(), run.begin(), run.end());
  return out;
}

Symbols Concat(std::initializer_list<Symbols> runs) {
  Symbols out;
  for (const Symbols& run : runs) out.insert(out.end(), run.begin(), run.end());
  return out;
}

Symbols Stacked() {
  Symbols out;
  for (int i = 0; i < core::SymbolCount; ++i) out.push_back(Name(core::SymbolStack[i]));
  return out;
}

// Sum of log2(256 / range) over the stacked symbols.
double StackedInformation() {
  double bits = 0;
  for (int i = 0; i < core::SymbolCount; ++i)
    bits += std::log2(256.0 / core::SymbolStack[i]->range);
  return bits;
}

// Codes the stack into the number from its top down, as whole-face coding
// does, leaving the stack empty.
void CodeStackTopDown() {
  ::BigClear();
  while (core::SymbolCount > 0) {
    --core::SymbolCount;
    ::BigPush(core::SymbolStack[core::SymbolCount]);
  }
}

// Blocks sit away from the grid's edges, so that a wrong row stride or a read
// outside the block lands on pixels the test controls.
constexpr int BlockX = 16;
constexpr int BlockY = 16;

class BlockCoder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(core::SymbolCount, 0);
    ::BigClear();
  }
  void TearDown() override {
    core::SymbolCount = 0;
    ::BigClear();
  }

  std::uint8_t* At(int x, int y) { return grid.data() + CellIndex(BlockX + x, BlockY + y); }

  void Fill(int size, const std::function<bool(int, int)>& isSet) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) *At(x, y) = isSet(x, y) ? 1 : 0;
    }
  }

  Picture grid{};
};

// ---- Block tests -----------------------------------------------------------

struct BlockTestCase {
  const char* name;
  int width;
  int height;
  std::vector<std::pair<int, int>> set;  // pixels set, relative to the block
  std::uint8_t value;                    // the byte written at those pixels
  int same;
  int allWhite;
  int allBlack;  // -1: not a size AllBlack takes
};

TEST_F(BlockCoder, BlockTests) {
  std::vector<std::pair<int, int>> oneInEveryCell;
  for (int y = 0; y < 16; y += 2) {
    for (int x = 0; x < 16; x += 2) oneInEveryCell.emplace_back(x + 1, y + 1);
  }
  std::vector<std::pair<int, int>> allButCell1414;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (x < 14 || y < 14) allButCell1414.emplace_back(x, y);
    }
  }
  std::vector<std::pair<int, int>> allButFirstPixel;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 3; ++x) {
      if (x + y > 0) allButFirstPixel.emplace_back(x, y);
    }
  }
  const std::vector<BlockTestCase> cases = {
      {"1x1 clear", 1, 1, {}, 1, 1, 1, -1},
      {"1x1 set", 1, 1, {{0, 0}}, 1, 1, 0, -1},
      {"2x2 clear", 2, 2, {}, 1, 1, 1, 0},
      {"2x2 only bottom-right set", 2, 2, {{1, 1}}, 1, 0, 0, 1},
      {"2x2 only top-right set", 2, 2, {{1, 0}}, 1, 0, 0, 1},
      {"2x2 all set", 2, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 1, 1, 0, 1},
      {"3x5 clear but the last pixel", 3, 5, {{2, 4}}, 1, 0, 0, -1},
      {"3x5 set but the first pixel", 3, 5, allButFirstPixel, 1, 0, 0, -1},
      {"4x4 set just outside the block", 4, 4, {{4, 0}, {0, 4}, {4, 4}}, 1, 1, 1, 0},
      {"16x16 one set pixel per cell", 16, 16, oneInEveryCell, 1, 0, 0, 1},
      {"16x16 all set but the last cell", 16, 16, allButCell1414, 1, 0, 0, 0},
      {"8x8 any non-zero byte counts as set", 8, 8, {{1, 1}, {3, 1}}, 2, 0, 0, 0},
      {"2x2 a byte of 2 is set", 2, 2, {{1, 1}}, 2, 0, 0, 1},
  };
  for (const BlockTestCase& c : cases) {
    SCOPED_TRACE(c.name);
    grid.fill(0);
    for (const auto& [x, y] : c.set) *At(x, y) = c.value;
    EXPECT_EQ(::Same(At(0, 0), c.width, c.height), c.same);
    EXPECT_EQ(::AllWhite(At(0, 0), c.width, c.height), c.allWhite);
    if (c.allBlack >= 0) {
      EXPECT_EQ(::AllBlack(At(0, 0), c.width, c.height), c.allBlack);
    }
  }
}

TEST_F(BlockCoder, AllBlackNeedsEveryCellNotEveryPixel) {
  for (int cx = 0; cx < 8; ++cx) {
    for (int cy = 0; cy < 8; ++cy) {
      // One set pixel in each cell, and then one cell left empty.
      Fill(16, [](int x, int y) { return x % 2 == 1 && y % 2 == 0; });
      *At(2 * cx + 1, 2 * cy) = 0;
      EXPECT_EQ(::AllBlack(At(0, 0), 16, 16), 0) << "empty cell at " << cx << "," << cy;
    }
  }
}

// ---- Symbols of Compress ---------------------------------------------------

struct CompressCase {
  const char* name;
  int size;
  int level;
  std::function<bool(int, int)> isSet;
  Symbols expected;
};

Symbols BlackWithPatterns(int level, int cells, int pattern) {
  return Concat({{Name(Kind(level, core::Black))}, Times(cells, {Name(Pattern(pattern))})});
}

TEST_F(BlockCoder, CompressProducesSymbolsDepthFirst) {
  const std::string grey0 = Name(Kind(0, core::Grey));
  const std::string white1 = Name(Kind(1, core::White));
  const Symbols black8x8 = BlackWithPatterns(1, 16, 15);
  const Symbols mostInformation = Concat({{grey0},
                                          Times(3, black8x8),
                                          {Name(Kind(1, core::Grey))},
                                          Times(3, BlackWithPatterns(2, 4, 15)),
                                          {Name(Kind(2, core::Grey)), Name(Kind(3, core::White))},
                                          Times(3, BlackWithPatterns(3, 1, 15))});
  const std::vector<CompressCase> cases = {
      {"all clear", 16, 0, [](int, int) { return false; }, {Name(Kind(0, core::White))}},
      {"all set", 16, 0, [](int, int) { return true; }, BlackWithPatterns(0, 64, 15)},
      {"top-left pixel of every cell", 16, 0, [](int x, int y) { return x % 2 == 0 && y % 2 == 0; },
       BlackWithPatterns(0, 64, 1)},
      {"all set but the cell at column 12, row 12", 16, 0,
       [](int x, int y) { return !(x / 2 == 6 && y / 2 == 6); }, mostInformation},
      {"only the top-right quadrant set", 16, 0, [](int x, int y) { return x >= 8 && y < 8; },
       Concat({{grey0, white1}, black8x8, {white1, white1}})},
      {"only the bottom-left quadrant set", 16, 0, [](int x, int y) { return x < 8 && y >= 8; },
       Concat({{grey0, white1, white1}, black8x8, {white1}})},
      {"4x4 with its bottom-right cell clear", 4, 2, [](int x, int y) { return x < 2 || y < 2; },
       Concat({{Name(Kind(2, core::Grey))},
               Times(3, BlackWithPatterns(3, 1, 15)),
               {Name(Kind(3, core::White))}})},
      {"2x2 clear", 2, 3, [](int, int) { return false; }, {Name(Kind(3, core::White))}},
      {"2x2 only bottom-left", 2, 3, [](int x, int y) { return x == 0 && y == 1; },
       BlackWithPatterns(3, 1, 4)},
  };
  for (const CompressCase& c : cases) {
    SCOPED_TRACE(c.name);
    grid.fill(1);  // everything around the block is set
    Fill(c.size, c.isSet);
    ::Compress(At(0, 0), c.size, c.size, c.level);
    EXPECT_EQ(Stacked(), c.expected);
    core::SymbolCount = 0;
  }
}

TEST_F(BlockCoder, MostInformativeBlockCarries442Bits) {
  Fill(16, [](int x, int y) { return !(x / 2 == 6 && y / 2 == 6); });
  ::Compress(At(0, 0), 16, 16, 0);
  ASSERT_EQ(core::SymbolCount, 76);
  EXPECT_NEAR(StackedInformation(), 442.02, 0.005);
}

// The cells of a Black block come in Z order: the cell whose Morton number
// (column and row bits interleaved, column lowest) is k comes k-th.
TEST_F(BlockCoder, BlackBlockPatternsComeInZOrder) {
  const auto patternOf = [](int cx, int cy) { return 1 + (cx * 8 + cy) % 15; };
  for (int cy = 0; cy < 8; ++cy) {
    for (int cx = 0; cx < 8; ++cx) {
      const int p = patternOf(cx, cy);
      *At(2 * cx, 2 * cy) = p & 1;
      *At(2 * cx + 1, 2 * cy) = (p >> 1) & 1;
      *At(2 * cx, 2 * cy + 1) = (p >> 2) & 1;
      *At(2 * cx + 1, 2 * cy + 1) = (p >> 3) & 1;
    }
  }
  Symbols expected = {Name(Kind(0, core::Black))};
  for (int z = 0; z < 64; ++z) {
    const int cx = (z & 1) | ((z >> 1) & 2) | ((z >> 2) & 4);
    const int cy = ((z >> 1) & 1) | ((z >> 2) & 2) | ((z >> 3) & 4);
    expected.push_back(Name(Pattern(patternOf(cx, cy))));
  }
  ::Compress(At(0, 0), 16, 16, 0);
  EXPECT_EQ(Stacked(), expected);
}

TEST_F(BlockCoder, PatternBitsMatchPixels) {
  for (int p = 1; p < 16; ++p) {
    SCOPED_TRACE(p);
    grid.fill(0);
    *At(0, 0) = p & 1;
    *At(1, 0) = (p >> 1) & 1;
    *At(0, 1) = (p >> 2) & 1;
    *At(1, 1) = (p >> 3) & 1;
    ::PushGreys(At(0, 0), 2, 2);
    EXPECT_EQ(Stacked(), Symbols{Name(Pattern(p))});
    core::SymbolCount = 0;

    const Picture expected = grid;
    grid.fill(0);
    ::BigPush(Pattern(p));
    ::PopGreys(At(0, 0), 2, 2);
    EXPECT_EQ(grid, expected);
    EXPECT_EQ(core::BigNumber.wordCount, 0);
  }
}

// ---- Decoding --------------------------------------------------------------

bool TopLeftOfCell(int x, int y) { return x % 2 == 0 && y % 2 == 0; }

TEST_F(BlockCoder, UnCompressOfZeroSetsTheTopLeftPixelOfEveryCell) {
  ::UnCompress(At(0, 0), 16, 16, 0);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const bool inBlock = x >= BlockX && x < BlockX + 16 && y >= BlockY && y < BlockY + 16;
      EXPECT_EQ(grid[CellIndex(x, y)], inBlock && TopLeftOfCell(x, y) ? 1 : 0)
          << "at " << x << "," << y;
    }
  }
  EXPECT_EQ(core::BigNumber.wordCount, 0);
}

// From a number that has run out, UnCompress decodes Grey at levels 0 to 2
// and Black at level 3 with pattern 1: 149 symbols. Coding exactly those,
// with two marker symbols after them, shows it asks for no more and no fewer:
// the markers come out next, and then the number is used up.
TEST_F(BlockCoder, UnCompressOfZeroAsksFor149Symbols) {
  std::vector<const Probability*> production = RunOutBlockSymbols();
  ASSERT_EQ(production.size(), 149u);
  production.push_back(Kind(0, core::White));
  production.push_back(Pattern(15));
  for (auto it = production.rbegin(); it != production.rend(); ++it) ::BigPush(*it);

  ::UnCompress(At(0, 0), 16, 16, 0);
  EXPECT_EQ(::BigPop(core::LevelGroup(0)), core::White);
  EXPECT_EQ(::BigPop(core::GreyModel.data()), 15);
  EXPECT_EQ(core::BigNumber.wordCount, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) EXPECT_EQ(*At(x, y), TopLeftOfCell(x, y) ? 1 : 0);
  }
}

TEST_F(BlockCoder, DecodingNeverClearsAPixel) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    // 64 arbitrary patterns for PopGreys of a whole block.
    for (int i = 0; i < 64; ++i) ::BigPush(Pattern(1 + static_cast<int>(rng() % 15)));
    grid.fill(1);
    ::PopGreys(At(0, 0), 16, 16);
    EXPECT_EQ(ppk::test::CountSet(grid), 48 * 48);
    EXPECT_EQ(core::BigNumber.wordCount, 0);
  }
  // A White block leaves the pixels as the caller gave them.
  Fill(16, [](int x, int y) { return (x + y) % 3 == 0; });
  const Picture before = grid;
  ::BigPush(Kind(0, core::White));
  ::UnCompress(At(0, 0), 16, 16, 0);
  EXPECT_EQ(grid, before);
  EXPECT_EQ(core::BigNumber.wordCount, 0);
}

TEST_F(BlockCoder, RandomBlocksRoundTripThroughTheNumber) {
  std::mt19937 rng(2024);
  const int permilles[] = {0, 20, 100, 300, 500, 800, 950, 1000};
  int blocks = 0;
  for (int level = 0; level < 4; ++level) {
    const int size = 16 >> level;
    for (const int permille : permilles) {
      for (int trial = 0; trial < 40; ++trial) {
        grid.fill(0);
        Fill(size, [&](int, int) { return static_cast<int>(rng() % 1000) < permille; });
        const Picture original = grid;
        ::Compress(At(0, 0), size, size, level);
        ASSERT_GT(core::SymbolCount, 0);
        CodeStackTopDown();

        grid.fill(0);
        ::UnCompress(At(0, 0), size, size, level);
        ASSERT_EQ(grid, original) << "size " << size << ", " << permille << " per mille";
        ASSERT_EQ(core::BigNumber.wordCount, 0);
        ++blocks;
      }
    }
  }
  EXPECT_EQ(blocks, 4 * 8 * 40);
}

}  // namespace
