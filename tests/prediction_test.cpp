// The context-predictive transform of the picture and its inverse.
#include "predict/prediction.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "core/face_grid.hpp"
#include "pictopak.h"
#include "support.hpp"

namespace {

namespace core = ppk::core;
using ppk::test::CellIndex;
using ppk::test::CountSet;
using ppk::test::Picture;
using ppk::test::RandomPicture;

using Pixels = std::set<std::pair<int, int>>;  // (column, row)

// The transforms take no arguments and work in place on the shared grid, so each run has to load
// its picture first; whatever the grid held before is lost.
void LoadGrid(const Picture& picture) {
  std::copy(picture.begin(), picture.end(), core::FaceGrid.begin());
}

Picture GridPicture() {
  Picture picture{};
  std::copy(core::FaceGrid.begin(), core::FaceGrid.end(), picture.begin());
  return picture;
}

Picture Generated(const Picture& picture) {
  LoadGrid(picture);
  GenFace();
  return GridPicture();
}

Picture Ungenerated(const Picture& picture) {
  LoadGrid(picture);
  UnGenFace();
  return GridPicture();
}

// Pairs are (column, row), and any nonzero cell counts as set, so comparing two of these sets
// ignores the cell values themselves.
Pixels SetPixels(const Picture& picture) {
  Pixels pixels;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      if (picture[CellIndex(x, y)] != 0) pixels.insert({x, y});
    }
  }
  return pixels;
}

// The pixels whose context is empty or reads only zero entries of its
// table: row 0, columns 0 and 1 of row 1, and column 0 of rows 3 to 47.
Pixels FixedPixels() {
  Pixels pixels;
  for (int x = 0; x < 48; ++x) pixels.insert({x, 0});
  pixels.insert({0, 1});
  pixels.insert({1, 1});
  // Row 2 is left out: its column 0 can change, as the picture with only row 1 set shows below.
  for (int y = 3; y < 48; ++y) pixels.insert({0, y});
  return pixels;
}

// Fixed seeds keep failures repeatable; the second argument climbs from 0.15 to 0.9 with the seed.
std::vector<Picture> SamplePictures() {
  std::vector<Picture> pictures;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    pictures.push_back(RandomPicture(seed, 0.15 * seed));
  }
  return pictures;
}

TEST(Prediction, GenFaceAndUnGenFaceUndoEachOther) {
  for (const Picture& picture : SamplePictures()) {
    EXPECT_EQ(Ungenerated(Generated(picture)), picture);
    // The inverse goes first here, so it is also tried on pictures that did not come out of
    // GenFace.
    EXPECT_EQ(Generated(Ungenerated(picture)), picture);
    // A transform that changed nothing would pass the lines above.
    EXPECT_NE(Generated(picture), picture);
  }
}

TEST(Prediction, AllClearPictureIsLeftUnchanged) {
  const Picture clear{};
  EXPECT_EQ(Generated(clear), clear);
  EXPECT_EQ(Ungenerated(clear), clear);
}

TEST(Prediction, NinetyFivePixelsNeverChange) {
  const Pixels fixed = FixedPixels();
  // 48 in row 0, 2 in row 1 and 45 in column 0 (rows 3 to 47) make 95; a slip in the helper stops
  // the test here.
  ASSERT_EQ(fixed.size(), 95u);
  for (const Picture& picture : SamplePictures()) {
    const Picture forward = Generated(picture);
    const Picture backward = Ungenerated(picture);
    for (const auto& [x, y] : fixed) {
      EXPECT_EQ(forward[CellIndex(x, y)], picture[CellIndex(x, y)]) << x << "," << y;
      EXPECT_EQ(backward[CellIndex(x, y)], picture[CellIndex(x, y)]) << x << "," << y;
    }
  }
}

TEST(Prediction, AllSetPicture) {
  const Picture set = ppk::test::FilledPicture(1);
  EXPECT_EQ(SetPixels(Generated(set)), FixedPixels());
  // Only the number of set cells out of 2304 is pinned for the inverse, not where they lie.
  EXPECT_EQ(CountSet(Ungenerated(set)), 1214);
}

TEST(Prediction, OnlyColumn47SetReachesColumnZeroOfTheNextRow) {
  Picture picture{};
  for (int y = 0; y < 48; ++y) picture[CellIndex(47, y)] = 1;
  // From row 3 down the set pixels of column 47 come out clear, while (46, 2), clear in the input,
  // comes out set.
  EXPECT_EQ(SetPixels(Generated(picture)), (Pixels{{47, 0}, {47, 1}, {47, 2}, {46, 2}}));
}

TEST(Prediction, OnlyRow1Set) {
  Picture picture{};
  for (int x = 0; x < 48; ++x) picture[CellIndex(x, 1)] = 1;
  // Of row 1 only its two fixed pixels stay set. The clear pixel (1, 3) comes out set, so a row
  // has an effect two rows further down.
  EXPECT_EQ(SetPixels(Generated(picture)),
            (Pixels{{0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}, {1, 3}}));
}

TEST(Prediction, GenFaceKeepsTheInputInSourceCopy) {
  const Picture picture = RandomPicture(21);
  LoadGrid(picture);
  GenFace();
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), core::SourceCopy.begin()));

  // Saved before the next load overwrites the grid; the last step needs it to get the picture
  // back.
  const Picture transformed = GridPicture();
  // A different picture makes the check below tell: had UnGenFace stored its own input, the copy
  // would no longer match the first one.
  LoadGrid(RandomPicture(22));
  UnGenFace();
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), core::SourceCopy.begin()));
  LoadGrid(transformed);
  UnGenFace();
  EXPECT_EQ(GridPicture(), picture);
}

}  // namespace
