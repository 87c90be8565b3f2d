// Whole-face coding: the nine blocks of FaceGrid into one number and its
// packed text, and back.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bignum/big_number.hpp"
#include "core/face_grid.hpp"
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

void Paint(const std::function<bool(int, int)>& isSet) {
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) core::FaceGrid[CellIndex(x, y)] = isSet(x, y) ? 1 : 0;
  }
}

Picture Grid() {
  Picture copy{};
  std::copy(core::FaceGrid.begin(), core::FaceGrid.end(), copy.begin());
  return copy;
}

// The symbols of the nine blocks, by calling Compress on each as whole-face
// coding does, before anything drains the stack. Leaves the stack empty.
std::vector<const Probability*> SymbolsOfNineBlocks() {
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      ::Compress(core::FaceGrid.data() + CellIndex(16 * column, 16 * row), 16, 16, 0);
    }
  }
  std::vector<const Probability*> symbols(core::SymbolStack.begin(),
                                          core::SymbolStack.begin() + core::SymbolCount);
  core::SymbolCount = 0;
  return symbols;
}

std::string CompAllText() {
  std::string buf(725, '\0');
  ::CompAll(buf.data());
  return buf.c_str();
}

int DigitCount(const std::string& text) {
  int digits = 0;
  for (const char c : text) digits += (c >= '!' && c <= '~') ? 1 : 0;
  return digits;
}

// Base-256 cells of the number a packed text stands for.
int CellsOf(const std::string& text) {
  ::BigClear();
  ::BigRead(text.c_str());
  const int cells = core::BigNumber.wordCount;
  ::BigClear();
  return cells;
}

bool EvenColumnAndRow(int x, int y) { return x % 2 == 0 && y % 2 == 0; }

class FaceCoder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(core::SymbolCount, 0);
    core::FaceGrid.fill(0);
    ::BigClear();
  }
  void TearDown() override {
    core::SymbolCount = 0;
    ::BigClear();
  }
};

TEST_F(FaceCoder, AllClearGivesNineWhiteSymbols) {
  EXPECT_EQ(SymbolsOfNineBlocks(), std::vector<const Probability*>(9, Kind(0, core::White)));

  const std::string text = CompAllText();
  EXPECT_EQ(text, " ,\\m{?h\\)X\n");
  // The number 70931694063976443, hexadecimal FBFFFFFBFFFFFB, read back
  // both from its base-94 digits and from the cells of the big number.
  std::uint64_t number = 0;
  for (const char c : text) {
    if (c >= '!' && c <= '~') number = number * 94 + static_cast<std::uint64_t>(c - '!');
  }
  EXPECT_EQ(number, 70931694063976443u);
  ::BigRead(text.c_str());
  const std::vector<std::uint16_t> cells(core::BigNumber.words.begin(),
                                         core::BigNumber.words.begin() + core::BigNumber.wordCount);
  EXPECT_EQ(cells, (std::vector<std::uint16_t>{0xFB, 0xFF, 0xFF, 0xFB, 0xFF, 0xFF, 0xFB}));
}

TEST_F(FaceCoder, AllSetGives585Symbols) {
  core::FaceGrid.fill(1);
  std::vector<const Probability*> block = {Kind(0, core::Black)};
  block.insert(block.end(), 64, Pattern(15));
  std::vector<const Probability*> expected;
  for (int b = 0; b < 9; ++b) expected.insert(expected.end(), block.begin(), block.end());
  EXPECT_EQ(SymbolsOfNineBlocks(), expected);

  const std::string text = CompAllText();
  EXPECT_EQ(DigitCount(text), 575);
  EXPECT_EQ(CellsOf(text), 472);
}

// Block b, counted row by row, is Black with pattern b + 1 in every cell.
// Taking the symbols out of the number one by one must meet them in that
// order, the first block in the lowest digits.
TEST_F(FaceCoder, BlocksAreCodedRowByRowFromTheLowestDigits) {
  Paint([](int x, int y) {
    const int pattern = 1 + (y / 16) * 3 + x / 16;
    return ((pattern >> (x % 2 + 2 * (y % 2))) & 1) != 0;
  });
  ::BigRead(CompAllText().c_str());
  for (int b = 0; b < 9; ++b) {
    SCOPED_TRACE(b);
    ASSERT_EQ(::BigPop(core::LevelGroup(0)), core::Black);
    for (int cell = 0; cell < 64; ++cell) ASSERT_EQ(::BigPop(core::GreyModel.data()), b + 1);
  }
  EXPECT_EQ(core::BigNumber.wordCount, 0);
}

TEST_F(FaceCoder, MostSymbolsPicture) {
  // Every 4x4 block with three cells set and one clear.
  Paint([](int x, int y) { return x % 4 < 2 || y % 4 < 2; });
  EXPECT_EQ(SymbolsOfNineBlocks().size(), 1197u);
  const std::string text = CompAllText();
  EXPECT_EQ(DigitCount(text), 528);
  EXPECT_EQ(CellsOf(text), 432);
}

TEST_F(FaceCoder, MostInformationPictures) {
  // Each 16x16 block all set but one cell, at the same place in every block.
  for (int cell = 0; cell < 64; ++cell) {
    SCOPED_TRACE(cell);
    const int cx = cell % 8;
    const int cy = cell / 8;
    Paint([=](int x, int y) { return (x % 16) / 2 != cx || (y % 16) / 2 != cy; });
    EXPECT_EQ(SymbolsOfNineBlocks().size(), 684u);
    const std::string text = CompAllText();
    EXPECT_EQ(DigitCount(text), 608);
    EXPECT_GE(CellsOf(text), 498);
    EXPECT_LE(CellsOf(text), 499);
  }
}

TEST_F(FaceCoder, TextWithoutDigitsDecodesToEvenColumnsAndRows) {
  for (const std::string& text : {std::string(), std::string(" \t\n\x7f\x80\xff \n")}) {
    core::FaceGrid.fill(1);
    ::UnCompAll(text.c_str());
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 48; ++x) {
        ASSERT_EQ(core::FaceGrid[CellIndex(x, y)], EvenColumnAndRow(x, y) ? 1 : 0)
            << "at " << x << "," << y;
      }
    }
    EXPECT_EQ(ppk::test::CountSet(core::FaceGrid), 576);
    EXPECT_EQ(core::BigNumber.wordCount, 0);
  }
}

// A number that runs out decodes as 149 symbols per block, 1341 in all.
// Coding exactly those, with marker symbols after them, shows that
// UnCompAll takes no more and no fewer: what it leaves in the number is the
// markers, and nothing else.
TEST_F(FaceCoder, NumberThatRunsOutGives1341Symbols) {
  std::vector<const Probability*> production;
  for (int b = 0; b < 9; ++b) {
    const std::vector<const Probability*> block = RunOutBlockSymbols();
    production.insert(production.end(), block.begin(), block.end());
  }
  ASSERT_EQ(production.size(), 1341u);
  production.push_back(Pattern(9));
  production.push_back(Kind(2, core::White));
  for (auto it = production.rbegin(); it != production.rend(); ++it) ::BigPush(*it);
  std::string text(725, '\0');
  ::BigWrite(text.data());

  ::UnCompAll(text.c_str());
  Picture expected{};
  for (int p = 0; p < 48 * 48; ++p) expected[p] = EvenColumnAndRow(p % 48, p / 48) ? 1 : 0;
  EXPECT_EQ(Grid(), expected);
  EXPECT_GT(core::BigNumber.wordCount, 0);  // the markers are left over
  EXPECT_EQ(::BigPop(core::GreyModel.data()), 9);
  EXPECT_EQ(::BigPop(core::LevelGroup(2)), core::White);
  EXPECT_EQ(core::BigNumber.wordCount, 0);
}

TEST_F(FaceCoder, RandomPicturesRoundTrip) {
  std::mt19937 rng(99);
  const int permilles[] = {0, 5, 30, 150, 400, 600, 850, 970, 995, 1000};
  for (int round = 0; round < 30; ++round) {
    for (const int permille : permilles) {
      Paint([&](int, int) { return static_cast<int>(rng() % 1000) < permille; });
      const Picture original = Grid();
      const std::string text = CompAllText();
      ASSERT_EQ(core::SymbolCount, 0);
      ASSERT_EQ(core::BigNumber.wordCount, 0);
      ASSERT_EQ(Grid(), original) << "CompAll changed FaceGrid";
      ASSERT_LE(DigitCount(text), 608);

      core::FaceGrid.fill(1);
      ::UnCompAll(text.c_str());
      ASSERT_EQ(Grid(), original) << permille << " per mille, round " << round;
      ASSERT_EQ(core::BigNumber.wordCount, 0);
    }
  }
}

TEST_F(FaceCoder, UnCompAllClearsTheGridOnlyAfterReadingTheText) {
  core::FaceGrid.fill(1);
  ::UnCompAll(" ,\\m{?h\\)X\n");  // nine White blocks
  EXPECT_EQ(ppk::test::CountSet(core::FaceGrid), 0);

  Paint([](int x, int y) { return (x * 7 + y * 3) % 5 == 0; });
  const Picture before = Grid();
  ::UnCompAll(std::string(704, '~').c_str());  // needs more than 576 cells
  EXPECT_EQ(Grid(), before);
}

// The stack is not reset at the start: an entry already on it lies beneath
// the picture's symbols, so it is coded into the lowest digits and comes out
// first.
TEST_F(FaceCoder, EntriesAlreadyStackedAreCodedBeneathThePicture) {
  ::RevPush(Pattern(6));
  const std::string text = CompAllText();
  EXPECT_EQ(core::SymbolCount, 0);
  ::BigRead(text.c_str());
  EXPECT_EQ(::BigPop(core::GreyModel.data()), 6);
  for (int b = 0; b < 9; ++b) EXPECT_EQ(::BigPop(core::LevelGroup(0)), core::White);
  EXPECT_EQ(core::BigNumber.wordCount, 0);
}

}  // namespace
