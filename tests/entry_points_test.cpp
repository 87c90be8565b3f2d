// The two entry points end to end: round trips of many faces, the statuses,
// the buffer after each outcome, and recovery after a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/face_grid.hpp"
#include "pictopak.h"
#include "support.hpp"

namespace {

namespace core = ppk::core;
using ppk::test::Buffer;
using ppk::test::FaceText;
using ppk::test::Picture;

// What one call left behind: its status, and the buffer's contents up to the first NUL. Tests that
// must see the bytes after the NUL call the entry point on a buffer of their own instead.
struct Result {
  int32_t status;
  std::string text;
};

// Packs in place, in a copy of the face text. 625 bytes is room for the longest packed text that
// ExpectRoundTrip accepts: 608 digits take 8 lines, so 608 + 2 * 8 = 624 characters and the NUL.
Result Pack(const std::string& face) {
  std::string buf = Buffer(face, 625);
  const int32_t status = pictopak(buf.data());
  return {status, buf.c_str()};
}

// The buffer must have room for the face text, which is longer than most packed texts: 48 rows of
// 22 characters are 1056, and the NUL makes 1057.
Result Unpack(const std::string& packed) {
  std::string buf = Buffer(packed, 1057);
  const int32_t status = unpictopak(buf.data());
  return {status, buf.c_str()};
}

// Takes a copy of the library's global grid, so that a test can tell whether a failing call
// touched it.
Picture CurrentGrid() {
  Picture grid{};
  std::copy(core::FaceGrid.begin(), core::FaceGrid.end(), grid.begin());
  return grid;
}

// Counts the characters from '!' to '~', the 94 digits of a packed text. Blanks, newlines and
// bytes from 0x80 up fall outside the range whether char is signed or not.
int DigitCount(const std::string& text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char c) { return c >= '!' && c <= '~'; }));
}

// Characters a packed text of D digits takes before its NUL: each of its L
// lines adds a blank and a newline; the first holds 71 digits, later ones 78.
int PackedLength(int digits) {
  // Rounds up to whole lines after the first: 71 digits give 1 line, 72 give 1 + 78 / 78 = 2, 149
  // still 2 and 150 give 3. Zero digits still count as one line.
  const int lines = digits <= 71 ? 1 : 1 + (digits - 71 + 77) / 78;
  return digits + 2 * lines;
}

Picture Painted(const std::function<bool(int, int)>& isSet) {
  Picture picture{};
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) picture[ppk::test::CellIndex(x, y)] = isSet(x, y) ? 1 : 0;
  }
  return picture;
}

std::vector<Picture> StructuredPictures() {
  std::vector<Picture> pictures;
  // Stripes across, stripes down, a checkerboard and diagonals, each at five scales; period 1
  // alternates single pixels.
  for (int period = 1; period <= 5; ++period) {
    pictures.push_back(Painted([=](int, int y) { return y % (2 * period) < period; }));
    pictures.push_back(Painted([=](int x, int) { return x % (2 * period) < period; }));
    pictures.push_back(Painted([=](int x, int y) { return (x / period + y / period) % 2 == 0; }));
    pictures.push_back(Painted([=](int x, int y) { return (x + y) % (period + 1) == 0; }));
  }
  pictures.push_back(Painted([](int x, int y) { return x == 0 || y == 0 || x == 47 || y == 47; }));
  pictures.push_back(Painted([](int x, int y) {
    const int dx = x - 24;
    const int dy = y - 24;
    return dx * dx + dy * dy < 400;
  }));
  // Every single pixel on its own reaches each context table at its edges.
  for (int p = 0; p < 48 * 48; ++p) {
    Picture picture{};
    picture[static_cast<std::size_t>(p)] = 1;
    pictures.push_back(picture);
  }
  return pictures;
}

// Returns void because the ASSERT macros need it. They leave only this function, so callers check
// HasFatalFailure to stop at the first bad picture. longest grows only once the packed length has
// been checked.
void ExpectRoundTrip(const Picture& picture, int* longest) {
  const std::string face = FaceText(picture);
  const Result packed = Pack(face);
  ASSERT_EQ(packed.status, StatusOk);
  const int digits = DigitCount(packed.text);
  ASSERT_LE(digits, 608);
  ASSERT_EQ(static_cast<int>(packed.text.size()), PackedLength(digits));
  *longest = std::max(*longest, digits);

  const Result unpacked = Unpack(packed.text);
  ASSERT_EQ(unpacked.status, StatusOk);
  ASSERT_EQ(unpacked.text, face);
}

TEST(EntryPoints, RandomFacesRoundTrip) {
  const double chances[] = {0.0, 0.01, 0.03, 0.1, 0.25, 0.5, 0.75, 0.9, 0.97, 0.99, 1.0};
  std::mt19937 rng(5);
  int longest = 0;
  for (std::uint32_t seed = 0; seed < 2000; ++seed) {
    // A fixed ladder of densities, and one drawn at random.
    const double chance = seed % 2 == 0 ? chances[seed / 2 % std::size(chances)]
                                        : std::uniform_real_distribution<>(0.0, 1.0)(rng);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", chance " << chance);
    ExpectRoundTrip(ppk::test::RandomPicture(seed, chance), &longest);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(longest, 400);  // the sample reaches long texts, not only short ones
}

TEST(EntryPoints, StructuredFacesRoundTrip) {
  int longest = 0;
  const std::vector<Picture> pictures = StructuredPictures();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectRoundTrip(pictures[i], &longest);
    if (HasFatalFailure()) return;
  }
}

// The expected results are taken before any failure. After each one, expectRecovered unpacks a
// different face and then packs the first again, so state left over in either direction would
// show.
TEST(EntryPoints, CallAfterAFailureBehavesAsInAFreshProcess) {
  const std::string face = FaceText(ppk::test::RandomPicture(3, 0.3));
  const Result packed = Pack(face);
  const std::string otherFace = FaceText(ppk::test::RandomPicture(4, 0.6));
  const Result otherPacked = Pack(otherFace);
  ASSERT_EQ(Unpack(packed.text).text, face);

  const auto expectRecovered = [&] {
    const Result unpacked = Unpack(otherPacked.text);
    EXPECT_EQ(unpacked.status, StatusOk);
    EXPECT_EQ(unpacked.text, otherFace);
    const Result repacked = Pack(face);
    EXPECT_EQ(repacked.status, StatusOk);
    EXPECT_EQ(repacked.text, packed.text);
  };

  {
    SCOPED_TRACE("too few digits");
    const Picture gridBefore = CurrentGrid();
    // 575 digits, with the "0" of a "0x" dropped on the way.
    std::string text = "0xaB";
    while (text.size() < 577) text += "0123456789abcDEF"[text.size() % 16];
    std::string buf = Buffer(text, 625);
    ASSERT_EQ(pictopak(buf.data()), StatusMissingDigits);
    EXPECT_EQ(buf[0], 10);
    EXPECT_EQ(buf[1], 11);
    // pictopak works in place: even when it fails, the digits' values have replaced the text. The
    // two characters of "0x" store nothing, so the digit at text[4] lands in buf[2].
    for (std::size_t i = 4; i < text.size(); ++i) {
      ASSERT_EQ(buf[i - 2], static_cast<char>(std::stoi(text.substr(i, 1), nullptr, 16)));
    }
    EXPECT_EQ(CurrentGrid(), gridBefore);
    expectRecovered();
  }
  {
    SCOPED_TRACE("number too large");
    const Picture gridBefore = CurrentGrid();
    // A valid text and then enough digits to overflow the number.
    std::string buf = Buffer(packed.text + std::string(704, '~'), 2000);
    // The whole buffer is compared, padding included: an overflow must leave it as it was, unlike
    // the missing digit above.
    const std::string before = buf;
    ASSERT_EQ(unpictopak(buf.data()), StatusOverflow);
    EXPECT_EQ(buf, before);
    EXPECT_EQ(CurrentGrid(), gridBefore);
    expectRecovered();
  }
}

// Each failure is followed by a call that must succeed, twice through the other entry point, so a
// status carried over would be caught. The added "F" is digit 577, one more than the 576 a face
// holds.
TEST(EntryPoints, StatusLastsOnlyUntilTheNextCall) {
  const std::string face = FaceText(ppk::test::RandomPicture(8));
  EXPECT_EQ(Pack(face + "F").status, StatusExcessDigits);
  EXPECT_EQ(Pack(face).status, StatusOk);
  EXPECT_EQ(Pack("").status, StatusMissingDigits);
  EXPECT_EQ(Unpack("").status, StatusOk);
  EXPECT_EQ(Unpack(std::string(704, '~')).status, StatusOverflow);
  EXPECT_EQ(Pack(face).status, StatusOk);
}

TEST(EntryPoints, NonDigitBytesAnywhereChangeNothing) {
  // Includes 0x20 and 0x7f, the direct neighbours of the digit range, and bytes that are negative
  // where char is signed.
  const std::string noise = std::string(" \t\n\r\x7f\x80\x9f\xa0\xfe\xff", 10);
  std::mt19937 rng(17);
  for (std::uint32_t seed = 100; seed < 120; ++seed) {
    const std::string face = FaceText(ppk::test::RandomPicture(seed, seed % 10 / 10.0));
    const std::string packed = Pack(face).text;

    std::string digitsOnly;
    std::string noisy;
    for (const char c : packed) {
      if (DigitCount(std::string(1, c)) == 1) digitsOnly += c;
      while (rng() % 3 == 0) noisy += noise[rng() % noise.size()];
      noisy += c;
    }
    // Ensures that noise also follows the last character, whatever the random draws gave.
    noisy += noise[rng() % noise.size()];
    for (const std::string& text : {digitsOnly, noisy}) {
      const Result unpacked = Unpack(text);
      EXPECT_EQ(unpacked.status, StatusOk);
      EXPECT_EQ(unpacked.text, face);
    }
  }
}

// '!' is the digit 0, so the number stays zero at every length. Even 704 and 3000 digits must not
// overflow, though 704 of '~' do.
TEST(EntryPoints, TextsOfOnlyBangsDecodeLikeTheEmptyText) {
  const std::string empty = Unpack("").text;
  ASSERT_EQ(empty.size(), 1056u);
  for (const std::size_t length : {1u, 2u, 71u, 703u, 704u, 3000u}) {
    const Result unpacked = Unpack(std::string(length, '!'));
    EXPECT_EQ(unpacked.status, StatusOk) << length;
    EXPECT_EQ(unpacked.text, empty) << length;
  }
}

TEST(EntryPoints, LongestNumberThatFits) {
  const Result fits = Unpack(std::string(703, '~'));
  EXPECT_EQ(fits.status, StatusOk);
  EXPECT_EQ(fits.text.size(), 1056u);
  // Its face is a face like any other.
  const Result repacked = Pack(fits.text);
  // Faces are compared, not packed texts: the 703 digits read here exceed the 608 that
  // ExpectRoundTrip allows a packed face, so the same text is not expected back.
  EXPECT_EQ(repacked.status, StatusOk);
  EXPECT_EQ(Unpack(repacked.text).text, fits.text);

  std::string buf = Buffer(std::string(704, '~'), 1057);
  const std::string before = buf;
  EXPECT_EQ(unpictopak(buf.data()), StatusOverflow);
  EXPECT_EQ(buf, before);
}

}  // namespace
