// Reading face text leniently and writing it canonically.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/face_grid.hpp"
#include "pictopak.h"
#include "support.hpp"

namespace {

namespace core = ppk::core;
using ppk::test::Buffer;
using ppk::test::FaceText;
using ppk::test::HexDigits;
using ppk::test::Picture;
using ppk::test::PictureFromHex;
using ppk::test::RandomPicture;

// Returns a copy by value, so the result still holds the grid of that moment after a later read or
// pack changes the shared FaceGrid.
Picture GridPicture() {
  Picture picture{};
  std::copy(core::FaceGrid.begin(), core::FaceGrid.end(), picture.begin());
  return picture;
}

void LoadGrid(const Picture& picture) {
  std::copy(picture.begin(), picture.end(), core::FaceGrid.begin());
}

// Reads text with ReadFace and returns the grid it leaves.
Picture ReadDirect(const std::string& text) {
  // ReadFace stores digit values into the same buffer it reads from, so it gets a writable copy
  // and the caller's text stays intact.
  std::string buf = Buffer(text);
  ReadFace(buf.data());
  return GridPicture();
}

// Packs text and returns the packed text; the status goes to *status.
std::string Pack(const std::string& text, int32_t* status) {
  // pictopak works in place: the text goes in and the packed text comes out in the same buffer.
  // Returning c_str() cuts the result at the first zero byte, so leftover buffer content does not
  // take part in comparisons.
  std::string buf = Buffer(text);
  *status = pictopak(buf.data());
  return buf.c_str();
}

// Overwrites FaceGrid with the picture first. The buffer holds 48 rows of 22 characters, 1056 in
// all, plus the terminating zero, which substr drops again.
std::string WriteGrid(const Picture& picture) {
  LoadGrid(picture);
  std::string buf(1057, '?');
  WriteFace(buf.data());
  return buf.substr(0, 1056);
}

std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

TEST(FaceText, CanonicalTextReadsAndWritesBackIdentically) {
  const std::vector<Picture> pictures = {ppk::test::FilledPicture(0), ppk::test::FilledPicture(1),
                                         RandomPicture(1), RandomPicture(2, 0.1),
                                         RandomPicture(3, 0.9)};
  for (const Picture& picture : pictures) {
    const std::string text = FaceText(picture);
    ASSERT_EQ(text.size(), 1056u);
    // The one buffer serves both directions, so it needs 1057 bytes: WriteFace adds a terminating
    // zero after the 1056 characters.
    std::string buf = Buffer(text, 1057);
    ReadFace(buf.data());
    EXPECT_EQ(GridPicture(), picture);
    WriteFace(buf.data());
    // ReadFace has overwritten the front of the buffer with digit values, so equality here shows
    // that WriteFace restored those bytes too. The explicit length brings the terminating zero
    // into the comparison.
    EXPECT_EQ(std::string(buf.data(), 1057), text + '\0');
  }
}

struct LenientCase {
  const char* name;
  std::string text;
  std::string digits;  // the 576 digits the text must be read as
  int32_t status;      // what pictopak returns for it
};

std::vector<LenientCase> LenientCases() {
  const std::string d = HexDigits(RandomPicture(42));
  const std::string d575 = d.substr(0, 575);
  std::string lower = d;
  std::string mixed = d;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(std::tolower(c)); });
  // Even positions become lower case and odd ones stay upper case, so both forms alternate within
  // one text.
  for (std::size_t i = 0; i < mixed.size(); i += 2) mixed[i] = lower[i];

  // None of these may be "x" or "X", since those would drop a preceding zero and change the
  // digits. "g" and "Z" are letters outside the hexadecimal range.
  const std::vector<std::string> separators = {",", " ", "\t", "\n", "\r\n", "{",   "}",
                                               ";", "g", "Z",  "#",  "/*",   "\x01"};
  // With the top bit cleared, 0xb0, 0xb5, 0xc1 and 0xe6 would be the digits 0, 5, A and f, and
  // 0xf8 and 0xd8 would be x and X. A reader that masks bytes to seven bits fails here.
  const std::vector<std::string> highBytes = {"\x80", "\xb0", "\xb5", "\xc1",
                                              "\xe6", "\xf8", "\xd8", "\xff"};
  std::string separated;
  std::string withHighBytes;
  for (std::size_t i = 0; i < d.size(); ++i) {
    separated += d[i] + separators[i % separators.size()];
    withHighBytes += d[i] + highBytes[i % highBytes.size()];
  }

  // The rule behind the x cases: an x takes back the last accepted digit if that is a zero, and
  // otherwise does nothing. In "50xx" the first x removes the 0 and the second finds the 5 and
  // leaves it. With 575 digits before "0x5", the 0 takes the last place, the x frees it and the 5
  // fills it. Each substr offset keeps the accepted digits at 576. The high-bit literal is split
  // because a hexadecimal escape would swallow the 0 after it.
  return {
      {"canonical text", FaceText(PictureFromHex(d)), d, StatusOk},
      {"bare upper-case digits", d, d, StatusOk},
      {"bare lower-case digits", lower, d, StatusOk},
      {"bare mixed-case digits", mixed, d, StatusOk},
      {"separators between digits", separated, d, StatusOk},
      {"bytes 128-255 between digits", withHighBytes, d, StatusOk},
      // 0xf8 and 0xd8 are "x" and "X" with the top bit set; they are no "x".
      {"high-bit x drops nothing",
       "0\xf8"
       "0\xd8" +
           d.substr(2),
       "00" + d.substr(2), StatusOk},
      {"x at the start", "x" + d, d, StatusOk},
      {"X at the start", "X" + d, d, StatusOk},
      {"x after a non-zero digit", "5x" + d.substr(1), "5" + d.substr(1), StatusOk},
      {"X drops a zero like x", "0XAB" + d.substr(2), "AB" + d.substr(2), StatusOk},
      {"A0x12 loses its zero", "A0x12" + d.substr(3), "A12" + d.substr(3), StatusOk},
      {"x looks past separators", "A0 ,x12" + d.substr(3), "A12" + d.substr(3), StatusOk},
      {"00x keeps one zero", "00x" + d.substr(1), "0" + d.substr(1), StatusOk},
      {"50xx: second x finds the 5", "50xx" + d.substr(1), "5" + d.substr(1), StatusOk},
      {"0x5 after the 575th digit", d575 + "0x5", d575 + "5", StatusOk},
      {"only non-digits after the 576th", d + " ,\n}x\xff", d, StatusOk},
      {"a 577th digit", d + "F", d, StatusExcessDigits},
      {"many extra digits", d + d, d, StatusExcessDigits},
      // The scan ends at the 577th digit: the "x" after it must not drop the
      // trailing zero and let the "9" in.
      {"scan ends at the 577th digit", d575 + "05x9", d575 + "0", StatusExcessDigits},
  };
}

TEST(FaceText, LenientInputsReadAsTheirDigits) {
  for (const LenientCase& c : LenientCases()) {
    SCOPED_TRACE(c.name);
    // Guards the substr arithmetic of the table; a case with a wrong digit count would otherwise
    // fail in a misleading place.
    ASSERT_EQ(c.digits.size(), 576u);
    const Picture expected = PictureFromHex(c.digits);
    EXPECT_EQ(ReadDirect(c.text), expected);

    int32_t status = 99;
    int32_t canonicalStatus = 99;
    const std::string packed = Pack(c.text, &status);
    EXPECT_EQ(status, c.status);
    // The picture alone decides the packed text: even input reported as StatusExcessDigits packs
    // like the canonical text of its first 576 digits.
    EXPECT_EQ(packed, Pack(FaceText(expected), &canonicalStatus));
    EXPECT_EQ(canonicalStatus, StatusOk);
  }
}

TEST(FaceText, ReadStoresDigitValuesAtTheFrontOfTheBuffer) {
  const std::string d = HexDigits(RandomPicture(7));
  std::string buf = Buffer(FaceText(PictureFromHex(d)) + "ABC");  // excess digits
  // Taken before ReadFace runs, as the reference for the bytes that must stay unchanged.
  const std::string tail = buf.substr(576);
  ReadFace(buf.data());
  for (std::size_t i = 0; i < 576; ++i) {
    // The buffer receives values from 0 to 15, not characters: an "A" is stored as the byte 10.
    ASSERT_EQ(buf[i], static_cast<char>(std::stoi(d.substr(i, 1), nullptr, 16))) << "digit " << i;
  }
  // The write position never passes the read position, and nothing is written
  // past the last accepted digit.
  EXPECT_EQ(buf.substr(576), tail);
}

TEST(FaceText, TooFewDigitsLeaveTheGridUntouched) {
  const Picture previous = RandomPicture(11);
  const std::string d = HexDigits(RandomPicture(12));
  std::string canonical = FaceText(PictureFromHex(d));
  // A row ends in a digit, a comma and a newline, so the last digit sits three bytes before the
  // end, at index 1053.
  canonical.erase(canonical.size() - 3, 1);  // the last digit: 575 remain

  struct Case {
    const char* name;
    std::string text;
    std::size_t accepted;
  };
  // The 600 zeros of the last case would be enough to fill the grid if an x failed to take them
  // back. Its accepted count is 0 because no digit remains.
  const std::vector<Case> cases = {
      {"575 bare digits", d.substr(0, 575), 575},
      {"canonical text short of one digit", canonical, 575},
      {"empty text", "", 0},
      {"only zeros dropped by x", Repeat("0x", 600), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reloaded for each case, so that a grid changed by an earlier case cannot affect this one.
    LoadGrid(previous);
    std::string buf = Buffer(c.text);
    ReadFace(buf.data());  // must return normally
    EXPECT_EQ(GridPicture(), previous);
    // A failed read spares the grid but not the buffer: the digits accepted so far have already
    // been stored at its front.
    for (std::size_t i = 0; i < c.accepted; ++i) {
      ASSERT_EQ(buf[i], static_cast<char>(std::stoi(d.substr(i, 1), nullptr, 16))) << "digit " << i;
    }
    int32_t status = 99;
    Pack(c.text, &status);
    EXPECT_EQ(status, StatusMissingDigits);
  }
}

TEST(FaceText, WriteFaceWritesExactly1057Bytes) {
  core::FaceGrid.fill(1);
  // The buffer is longer than needed and filled with a marker byte, so a write beyond the
  // terminating zero would show in the last check.
  std::string buf(1200, '\x5a');
  WriteFace(buf.data());
  EXPECT_EQ(std::strlen(buf.data()), 1056u);
  EXPECT_EQ(buf[1056], '\0');
  EXPECT_EQ(buf.substr(1057), std::string(1200 - 1057, '\x5a'));
}

TEST(FaceText, WriteFaceRows) {
  EXPECT_EQ(WriteGrid(ppk::test::FilledPicture(0)), Repeat("0x0000,0x0000,0x0000,\n", 48));
  EXPECT_EQ(WriteGrid(ppk::test::FilledPicture(1)), Repeat("0xFFFF,0xFFFF,0xFFFF,\n", 48));

  Picture firstColumn{};
  Picture lastColumn{};
  for (int y = 0; y < 48; ++y) {
    firstColumn[ppk::test::CellIndex(0, y)] = 1;
    lastColumn[ppk::test::CellIndex(47, y)] = 1;
  }
  // The leftmost column of each 16-column group is the highest bit of its word: column 0 gives
  // 0x8000 and column 47 gives 0x0001.
  EXPECT_EQ(WriteGrid(firstColumn), Repeat("0x8000,0x0000,0x0000,\n", 48));
  EXPECT_EQ(WriteGrid(lastColumn), Repeat("0x0000,0x0000,0x0001,\n", 48));

  // Columns 4 to 7 of row 0 spell 0101, column 20 is 8 in its digit.
  Picture sparse{};
  // Index equals column in row 0. Columns 5 and 7 give the bits 0101, a 5 in the second digit of
  // the first word. Column 20 is the fifth column of the second word and so the top bit of its
  // second digit, which gives 0x0800.
  sparse[5] = 1;
  sparse[7] = 1;
  sparse[20] = 1;
  EXPECT_EQ(WriteGrid(sparse).substr(0, 22), "0x0500,0x0800,0x0000,\n");
}

TEST(FaceText, WriteFaceCountsAnyNonZeroCellAsSet) {
  Picture picture{};
  // 2 and 0x80 have their lowest bit clear, so a writer that tested just that bit would miss them.
  // All four cells must count for the first digit to be F.
  picture[0] = 2;
  picture[1] = 0x80;
  picture[2] = 0xff;
  picture[3] = 1;
  EXPECT_EQ(WriteGrid(picture).substr(0, 22), "0xF000,0x0000,0x0000,\n");
}

}  // namespace
