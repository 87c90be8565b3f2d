// The number as base-94 printable text: its exact layout and its reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bignum/big_number.hpp"
#include "core/failure.hpp"
#include "pictopak.h"
#include "support.hpp"

namespace {

namespace core = ppk::core;

// Differs from NUL, blank and newline, so a terminator or line ending written too far shows up
// against the filler.
constexpr char Sentinel = '\x5a';

// Copies just the cells below wordCount, least significant first. Cells above the count can still
// hold digits of an earlier number, so comparing the whole array would report false differences.
std::vector<std::uint16_t> Significant() {
  const auto& n = core::BigNumber;
  return {n.words.begin(), n.words.begin() + n.wordCount};
}

// Cells are base-256 digits, least significant first, so {136, 19} is 136 + 19 * 256 = 5000. The
// last cell should be non-zero and the vector no longer than the number's own array; the copy
// checks neither.
void SetNumber(const std::vector<std::uint16_t>& cells) {
  core::BigNumber.wordCount = static_cast<std::int32_t>(cells.size());
  std::copy(cells.begin(), cells.end(), core::BigNumber.words.begin());
}

// BigWrite into a buffer full of sentinels; returns the whole buffer.
std::string WriteNumber(std::size_t room = 800) {
  // BigWrite is given no length, so room must cover the text and its NUL. The 704-digit case needs
  // 725 bytes, which leaves sentinels to check within 800.
  std::string buf(room, Sentinel);
  BigWrite(buf.data());
  return buf;
}

// Reads text into a cleared number.
void ReadNumber(const std::string& text) {
  // BigRead multiplies onto whatever the number holds, so without this the result would depend on
  // the previous test.
  BigClear();
  BigRead(text.c_str());
}

// The packed text of a digit string: a blank, then up to 71 digits, each
// later line a blank and up to 78 digits, every line ending in a newline.
std::string Layout(const std::string& digits) {
  std::string text(1, ' ');
  text.append(digits, 0, 71).append(1, '\n');
  // Starting at 71 means a second line exists only from the 72nd digit on: 71 digits give one
  // line, 149 (71 + 78) give two and 150 give three.
  for (std::size_t at = 71; at < digits.size(); at += 78) {
    text.append(1, ' ').append(digits, at, 78).append(1, '\n');
  }
  return text;
}

// count base-94 digits, the first of them not "!".
std::string RandomDigits(std::size_t count, std::mt19937& rng) {
  std::uniform_int_distribution<int> digit('!', '~');
  std::string digits;
  for (std::size_t i = 0; i < count; ++i) digits += static_cast<char>(digit(rng));
  // A leading "!" is a zero digit; it would vanish on reading and the text written back would be
  // shorter than the one given.
  if (!digits.empty() && digits[0] == '!') digits[0] = '~';
  return digits;
}

TEST(Radix94, LayoutByLength) {
  struct Case {
    std::size_t digits;
    int lines;
    std::size_t characters;  // before the NUL
  };
  const std::vector<Case> cases = {{0, 1, 2},     {1, 1, 3},     {70, 1, 72},   {71, 1, 73},
                                   {72, 2, 76},   {149, 2, 153}, {150, 3, 156}, {151, 3, 157},
                                   {608, 8, 624}, {704, 10, 724}};
  std::mt19937 rng(94);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.digits) + " digits");
    std::string digits = RandomDigits(c.digits, rng);
    if (c.digits == 704) {
      // Just above 94^703, below 256^576: the longest numbers start "\"!".
      digits[0] = '"';
      // A zero second digit keeps the value under 94^703 + 94^702, about 1.011 times 94^703, while
      // 256^576 is about 1.09 times it. Most random second digits would overflow.
      digits[1] = '!';
    }
    core::Outcome = StatusOk;
    ReadNumber(digits);
    ASSERT_EQ(core::Outcome, StatusOk);

    const std::string buf = WriteNumber();
    const std::string expected = Layout(digits);
    // Each line costs two characters besides its digits, a blank and a newline: 72 digits on 2
    // lines make 76.
    ASSERT_EQ(expected.size(), c.characters);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), c.lines);
    // Adding the NUL to the expected text makes the comparison cover the terminator as well.
    EXPECT_EQ(buf.substr(0, c.characters + 1), expected + '\0');
    EXPECT_EQ(buf.substr(c.characters + 1), std::string(buf.size() - c.characters - 1, Sentinel))
        << "written past the NUL";
    EXPECT_EQ(core::BigNumber.wordCount, 0);
  }
}

TEST(Radix94, WritesKnownNumbers) {
  SetNumber({136, 19});  // 5000 = 53 * 94 + 18
  // The explicit length 5 keeps the NUL inside the expected string; a plain literal would end
  // before it.
  EXPECT_EQ(WriteNumber(8), std::string(" V3\n\0", 5) + std::string(3, Sentinel));
  BigClear();
  EXPECT_EQ(WriteNumber(6), std::string(" \n\0", 3) + std::string(3, Sentinel));
  SetNumber({93});
  EXPECT_EQ(WriteNumber(5).substr(0, 4), std::string(" ~\n\0", 4));
  // The smallest two-digit value: quotient 1 is written as a double quote and remainder 0 as "!".
  SetNumber({94});
  EXPECT_EQ(WriteNumber(6).substr(0, 5), std::string(" \"!\n\0", 5));
}

TEST(Radix94, WriteThenReadGivesTheNumberBack) {
  std::mt19937 rng(576);
  std::vector<std::vector<std::uint16_t>> numbers = {
      {1}, {255}, std::vector<std::uint16_t>(576, 255)};
  for (std::size_t cells : {2u, 3u, 57u, 200u, 498u, 499u, 575u, 576u, 576u}) {
    std::vector<std::uint16_t> number(cells);
    for (auto& cell : number) cell = static_cast<std::uint16_t>(rng() & 0xFF);
    // A zero top cell is not significant and would be missing after the round trip, so the
    // comparison of cell counts would fail.
    if (number.back() == 0) number.back() = 1;
    numbers.push_back(number);
  }
  for (const auto& number : numbers) {
    SCOPED_TRACE(std::to_string(number.size()) + " cells");
    SetNumber(number);
    const std::string buf = WriteNumber();
    ASSERT_EQ(core::BigNumber.wordCount, 0);
    core::Outcome = StatusOk;
    // The buffer still carries its sentinels, which are valid digits, but c_str() lets BigRead
    // stop at the NUL before them.
    ReadNumber(buf);
    EXPECT_EQ(core::Outcome, StatusOk);
    EXPECT_EQ(Significant(), number);
  }
}

TEST(Radix94, ReadSkipsEveryNonDigitByte) {
  std::mt19937 rng(127);
  const std::string digits = RandomDigits(300, rng);
  ReadNumber(digits);
  const std::vector<std::uint16_t> clean = Significant();

  // "\xa1" and "\xfe" are "!" and "~" with the top bit set.
  const std::vector<char> junk = {' ',    '\t',   '\n',   '\r',   '\x01', '\x1f',
                                  '\x7f', '\x80', '\xa1', '\xc8', '\xfe', '\xff'};
  std::string noisy;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    noisy += junk[i % junk.size()];
    // Every third digit gets a second junk byte, so runs of skipped bytes are covered as well as
    // single ones.
    if (i % 3 == 0) noisy += junk[(i * 7) % junk.size()];
    noisy += digits[i];
  }
  noisy += "\x7f\xff\n";
  ReadNumber(noisy);
  EXPECT_EQ(Significant(), clean);

  // Only V (53) and 3 (18) count: 53 * 94 + 18 = 5000, which is 136 + 19 * 256.
  ReadNumber("\t V\x80\x7f\n 3\xff");
  EXPECT_EQ(Significant(), (std::vector<std::uint16_t>{136, 19}));
}

TEST(Radix94, ReadOfNothingOrZerosLeavesZero) {
  for (const char* text : {"", " \n", "!", "!!!!!!!!!!!!!!!!!!!!", "\x80\xff\x7f"}) {
    SCOPED_TRACE(text);
    ReadNumber(text);
    EXPECT_EQ(core::BigNumber.wordCount, 0);
  }
  ReadNumber("!!!!\"");  // leading zeros add nothing: the number is 1
  EXPECT_EQ(Significant(), std::vector<std::uint16_t>{1});
}

TEST(Radix94, ReadMultipliesOntoTheNumberAsItStands) {
  SetNumber({1});
  // "#" is digit 2, so the 1 already there becomes 1 * 94 + 2 = 96.
  BigRead("#");
  EXPECT_EQ(Significant(), std::vector<std::uint16_t>{96});
}

TEST(Radix94, LongestReadableTexts) {
  // This is 94^703 - 1, the largest value of 703 digits. It needs all 576 cells, and one more "~"
  // takes it past 256^576.
  const std::string tildes703(703, '~');
  core::Outcome = StatusOk;
  ReadNumber(tildes703);
  EXPECT_EQ(core::Outcome, StatusOk);
  EXPECT_EQ(core::BigNumber.wordCount, 576);
  const std::string layout = Layout(tildes703);
  EXPECT_EQ(WriteNumber().substr(0, layout.size() + 1), layout + '\0');

  ReadNumber(tildes703 + "~");  // a direct call returns normally
  EXPECT_EQ(core::Outcome, StatusOverflow);
  core::Outcome = StatusOk;

  std::string buf = ppk::test::Buffer(tildes703 + "~");
  const std::string before = buf;
  EXPECT_EQ(unpictopak(buf.data()), StatusOverflow);
  // The overflow has to be found before any output is written, so the caller's text survives the
  // failed call.
  EXPECT_EQ(buf, before);
  buf = ppk::test::Buffer(tildes703);
  EXPECT_EQ(unpictopak(buf.data()), StatusOk);
}

}  // namespace
