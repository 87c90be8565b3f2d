// Small helpers shared by the unit tests: pictures, their face text, and
// buffers for the calls that read and write text in place.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "symbols/models.hpp"

namespace ppk::test {

inline constexpr int Side = 48;
inline constexpr int Cells = Side * Side;

// A picture in the layout of the face grid: cell y * 48 + x, 1 set, 0 clear.
using Picture = std::array<std::uint8_t, Cells>;

constexpr int CellIndex(int x, int y) { return y * Side + x; }

// A random limb for the arithmetic tests, all ones or all zeros half the
// time: the runs where carries and quotient corrections happen.
inline std::uint64_t EdgyLimb(std::mt19937_64& rng) {
  switch (rng() % 4) {
    case 0:
      return ~std::uint64_t{0};
    case 1:
      return 0;
    default:
      return rng();
  }
}

// A reproducible picture in which each pixel is set with the given chance.
inline Picture RandomPicture(std::uint32_t seed, double setChance = 0.5) {
  std::mt19937 rng(seed);
  std::bernoulli_distribution isSet(setChance);
  Picture picture{};
  for (std::uint8_t& cell : picture) {
    cell = isSet(rng) ? 1 : 0;
  }
  return picture;
}

inline Picture FilledPicture(std::uint8_t value) {
  Picture picture{};
  picture.fill(value);
  return picture;
}

// Number of non-zero cells.
inline int CountSet(std::span<const std::uint8_t> cells) {
  return static_cast<int>(
      std::count_if(cells.begin(), cells.end(), [](std::uint8_t c) { return c != 0; }));
}

// The 576 upper-case hexadecimal digits of a picture, four pixels each, the
// first pixel in the bit of value 8.
inline std::string HexDigits(const Picture& picture) {
  static constexpr char Alphabet[] = "0123456789ABCDEF";
  std::string digits;
  for (int p = 0; p < Cells; p += 4) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      value = 2 * value + (picture[static_cast<std::size_t>(p + i)] != 0 ? 1 : 0);
    }
    digits += Alphabet[value];
  }
  return digits;
}

// The picture that 576 hexadecimal digits (either case) stand for.
inline Picture PictureFromHex(const std::string& digits) {
  Picture picture{};
  for (int p = 0; p < Cells; ++p) {
    const char c = digits.at(static_cast<std::size_t>(p / 4));
    const int value = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    picture[static_cast<std::size_t>(p)] = (value & (8 >> (p % 4))) != 0 ? 1 : 0;
  }
  return picture;
}

// The canonical face text: 48 lines of "0xHHHH,0xHHHH,0xHHHH," and a newline.
inline std::string FaceText(const Picture& picture) {
  const std::string digits = HexDigits(picture);
  std::string text;
  for (int row = 0; row < Side; ++row) {
    for (int group = 0; group < 3; ++group) {
      text += "0x" + digits.substr(static_cast<std::size_t>(row * 12 + group * 4), 4) + ",";
    }
    text += '\n';
  }
  return text;
}

// A writable buffer holding text and its NUL, padded with NULs to at least
// size bytes, for the calls that overwrite their buffer in place.
inline std::string Buffer(const std::string& text, std::size_t size = 1100) {
  std::string buf = text;
  buf.resize(std::max(size, text.size() + 1), '\0');
  return buf;
}

// The record of a block kind at a level, and of a 2x2 pattern.
inline const Probability* Kind(int level, int kind) {
  return &core::LevelModel[static_cast<std::size_t>(level * core::KindsPerLevel + kind)];
}
inline const Probability* Pattern(int pattern) {
  return &core::GreyModel[static_cast<std::size_t>(pattern)];
}

// What one 16x16 block decodes to from a number that has run out, in
// production order: Grey at levels 0 to 2, and Black at level 3 with pattern
// 1 in every cell. 149 symbols.
inline std::vector<const Probability*> RunOutBlockSymbols() {
  std::vector<const Probability*> symbols = {Kind(0, core::Grey)};
  for (int q1 = 0; q1 < 4; ++q1) {
    symbols.push_back(Kind(1, core::Grey));
    for (int q2 = 0; q2 < 4; ++q2) {
      symbols.push_back(Kind(2, core::Grey));
      for (int cell = 0; cell < 4; ++cell) {
        symbols.push_back(Kind(3, core::Black));
        symbols.push_back(Pattern(1));
      }
    }
  }
  return symbols;
}

}  // namespace ppk::test
