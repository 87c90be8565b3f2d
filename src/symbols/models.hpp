// The fixed probability models of the block coder.
#pragma once

#include <array>
#include <span>

#include "pictopak.h"

namespace ppk::core {

// Block kinds: a kind is the index of its record within a level's group.
enum BlockKind : int { Black = 0, Grey = 1, White = 2 };

inline constexpr int Levels = 4;
inline constexpr int KindsPerLevel = 3;
inline constexpr int GreyPatterns = 16;

// One group of three records (Black, Grey, White) per level; level 0 codes
// 16x16 blocks, level 3 2x2 blocks. A 2x2 block is never split, so level 3's
// Grey owns no value.
// clang-format off
inline constexpr std::array<Probability, Levels * KindsPerLevel> LevelModel{{
    {1, 255}, {251, 0}, {4, 251},    // level 0
    {1, 255}, {200, 0}, {55, 200},   // level 1
    {33, 223}, {159, 0}, {64, 159},  // level 2
    {131, 0}, {0, 0}, {125, 131},    // level 3
}};
// clang-format on

// Indexed by the pattern of a 2x2 cell: bit 0 top-left, bit 1 top-right,
// bit 2 bottom-left, bit 3 bottom-right. A Black block's cell always holds a
// set pixel, so pattern 0 owns no value.
inline constexpr std::array<Probability, GreyPatterns> GreyModel{{
    {0, 0},     // none
    {38, 0},    // top-left
    {38, 38},   // top-right
    {13, 152},  // top-left, top-right
    {38, 76},   // bottom-left
    {13, 165},  // top-left, bottom-left
    {13, 178},  // top-right, bottom-left
    {6, 230},   // all but bottom-right
    {38, 114},  // bottom-right
    {13, 191},  // top-left, bottom-right
    {13, 204},  // top-right, bottom-right
    {6, 236},   // all but bottom-left
    {13, 217},  // bottom-left, bottom-right
    {6, 242},   // all but top-right
    {5, 248},   // all but top-left
    {3, 253},   // all four
}};

constexpr const Probability* LevelGroup(int level) noexcept {
  return LevelModel.data() + level * KindsPerLevel;
}

// True when the records' intervals cover every value 0 to 255 exactly once.
consteval bool TilesAllDigits(std::span<const Probability> group) {
  int total = 0;
  for (const Probability& p : group) {
    total += p.range;
  }
  if (total != 256) {
    return false;
  }
  for (int value = 0; value < 256; ++value) {
    int owners = 0;
    for (const Probability& p : group) {
      owners += (p.offset <= value && value < p.offset + p.range) ? 1 : 0;
    }
    if (owners != 1) {
      return false;
    }
  }
  return true;
}

static_assert(TilesAllDigits(std::span(LevelModel).subspan<0, 3>()));
static_assert(TilesAllDigits(std::span(LevelModel).subspan<3, 3>()));
static_assert(TilesAllDigits(std::span(LevelModel).subspan<6, 3>()));
static_assert(TilesAllDigits(std::span(LevelModel).subspan<9, 3>()));
static_assert(TilesAllDigits(GreyModel));

}  // namespace ppk::core
