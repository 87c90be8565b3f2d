// The reference form's own copy of the format's constants: the two symbol
// models and the twelve prediction tables, typed anew from the format's
// description (docs/format.md) rather than taken from the library, so that a
// mistyped entry in either copy makes the two forms disagree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pictopak.h"

namespace ppk::reference::tables {

// Per level: Black, Grey, White.
inline constexpr std::array<Probability, 12> LevelModel{{
    {1, 255},
    {251, 0},
    {4, 251},
    {1, 255},
    {200, 0},
    {55, 200},
    {33, 223},
    {159, 0},
    {64, 159},
    {131, 0},
    {0, 0},
    {125, 131},
}};

// By the pattern of a 2x2 cell.
inline constexpr std::array<Probability, 16> GreyModel{{
    {0, 0},
    {38, 0},
    {38, 38},
    {13, 152},
    {38, 76},
    {13, 165},
    {13, 178},
    {6, 230},
    {38, 114},
    {13, 191},
    {13, 204},
    {6, 236},
    {13, 217},
    {6, 242},
    {5, 248},
    {3, 253},
}};

// Position within the three entries of a level. Grey is the one in between, at 1, which Compress1
// uses directly.
inline constexpr int BlackKind = 0;
inline constexpr int WhiteKind = 2;

// Entries from hexadecimal digits, the first entry in the bit of value 8.
inline std::vector<std::uint8_t> Entries(std::string_view hex, std::size_t count) {
  // Turns a hex string into one byte per entry, so a prediction can be looked up by its context
  // index without any bit handling.
  std::vector<std::uint8_t> entries;
  for (const char c : hex) {
    if (c == ' ') continue;
    // Takes only the digits 0 to 9 and lower case a to f; the input is not checked, so an upper
    // case letter would give a wrong value.
    const int v = c <= '9' ? c - '0' : c - 'a' + 10;
    // The digit e, for example, adds 1, 1, 1, 0. The limit on count cuts off surplus bits, but a
    // string that is too short simply gives a shorter table.
    for (int bit = 8; bit > 0 && entries.size() < count; bit /= 2) {
      entries.push_back((v & bit) != 0 ? 1 : 0);
    }
  }
  return entries;
}

// Indexed by the value Context returns. Away from the edges it sees five cells in each of the two
// rows above and two to the left, twelve bits in all, hence 4096 entries. Columns 0 and 48 - 2 =
// 46 use it too, column 0 with only four bits.
inline const std::vector<std::uint8_t> PredictMain = Entries(
    "00000101 0000e3df 0517050f 001b0fdf 00040000 0d0f037f 00000001 001d452f "
    "0000000d 000affff 00040005 013fcfff 100180c9 0f0fffff 00000000 1b1fffff "
    "4f54071f 5747d73d ffff5f1f 7fff7f7f 050f010f 0f5f9bdf 7fff5f1d 5fff0f1f "
    "0f5f031f 4f5ff77f 7fff0d0f fbfff7bf 0f4fd73f 4f7fffff 67bf5625 1f7f9fff "
    "00000005 5f7f01df 1400050f 07a2090f 00000000 0f5f18d7 94710005 1fb70c07 "
    "0f0f000f 0f1f848f 0515050f 4fff87df 05011000 0f0f0008 05040401 4fff9f8f "
    "4a405f5f fffedfff 7ff7ff7f ffff7bff 0ffdd75f 4f7f7fdf ffffffff ff77df7f "
    "4fefffff 77ffffff 6fff0f4f ffff9dff 0fefffdf 6fffffff 4fffcd0f 4fffffdf "
    "0000000b 0502020f 0400000c 0106000f 20030000 050f4008 00000001 00010c0f "
    "01008000 00008000 00140105 0115af0f 00011000 0800460c 20008800 0f15ffdf "
    "0200000f 7f5fdbff 4f3e050f 7ff7954f 0d0f010f 4f5f9fdf 250e0d0d 4f7f8f0f "
    "0ffa044f 4ffff777 47ed050f ffffdfff 4f6fd85f 0f7fdf5f 070f940d 1fffffff "
    "00020003 4657010d 0108010f 476c0d0f 02000000 0b4f0008 05009501 0f7f0c0f "
    "010e0000 0f410000 04240d0f 0f7fcfdf 00000000 04400000 0626cf05 cf7fdfdf "
    "0000175f fffdffff 46094f5f 7ffddfff 0a88a77f 7fffffff 0f04df7f 4fff9fff "
    "0ee6dfff 7fffffff 0fec8f4f 7fffdfff 0fcfdfff 6f7fffff 030c9d0f 7fffffff",
    4096);
// In row 2 just one row above counts, since row 0 is left out: 5 + 2 = 7 bits, 128 entries.
inline const std::vector<std::uint8_t> PredictMainRow2 =
    Entries("37730019 577ff5fb 7033f0f9 7fffffff", 128);
// In row 1 only the two cells to the left remain, so there are four entries.
inline const std::vector<std::uint8_t> PredictMainRow1{0, 1, 0, 1};
// Column 1 has no counted neighbour on its left and sees three columns in two rows: 6 bits, 64
// entries.
inline const std::vector<std::uint8_t> PredictCol1 = Entries("04000101 432eff3f", 64);
inline const std::vector<std::uint8_t> PredictCol1Row2{0, 0, 0, 1, 0, 1, 1, 1};
// No neighbour counts here, so the index is always 0. The braces matter: they make one entry of
// value 0, where parentheses would make an empty table.
inline const std::vector<std::uint8_t> PredictCol1Row1{0};
// Four columns in two rows plus one cell to the left give 9 bits, 512 entries.
inline const std::vector<std::uint8_t> PredictCol2 = Entries(
    "00000000 5000f35f 8404179f 042305ff 00000002 030333d7 05035f3f 1733ffff "
    "00800204 12001157 05250503 35bf9fff 076f2040 1706fae8 01071f9f 1fffffff",
    512);
inline const std::vector<std::uint8_t> PredictCol2Row2 = Entries("0113037f", 32);
inline const std::vector<std::uint8_t> PredictCol2Row1{0, 1};
// Column 49 is cut off, which leaves four columns in two rows and two cells to the left: 10 bits,
// 1024 entries.
inline const std::vector<std::uint8_t> PredictCol47 = Entries(
    "000f0009 000d000d 000f004e e40d100f 000f444f 001e0f0f aeaf457f efff0fff "
    "00090111 00011cdd 001500ff 001000fd 000f4f5f 3dffffff 4fff1cff dfff8fff "
    "000d0000 00150107 0001021f 0111057f 001f4157 1fff0577 0d5f4dff 4fff0fff "
    "00000205 0011057d 10152fff 40500dfd 040f071f 077f0fbf 0d7f0fff 4d7d0fff",
    1024);
// One row of four cells above and two to the left: 6 bits, 64 entries.
inline const std::vector<std::uint8_t> PredictCol47Row2 = Entries("0101011f 031f3fff", 64);
inline const std::vector<std::uint8_t> PredictCol47Row1{0, 0, 0, 1};

}  // namespace ppk::reference::tables
