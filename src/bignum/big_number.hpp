// The one unsigned integer of the process, up to 576 base-256 digits.
#pragma once

#include <array>
#include <cstdint>

namespace ppk::core {

inline constexpr int BigWords = 576;

struct BigNumberState {
  // Significant cells, 0 to 576; zero has none. The top significant cell is
  // never 0, and cells at or above wordCount carry no meaning.
  std::int32_t wordCount;
  // One base-256 digit per cell, least significant first.
  std::array<std::uint16_t, BigWords> words;
};

extern BigNumberState BigNumber;

void BigClear() noexcept;
// Adds value mod 256. Raises StatusOverflow if the carry runs off 576 cells.
void BigAdd(std::uint16_t value) noexcept;
// Multiplies by value mod 256, 0 meaning 256. Raises StatusOverflow when the
// move by one cell starts from 575 cells or more, or a carry runs off 576.
void BigMul(std::uint16_t value) noexcept;
// Divides by divisor mod 256, 0 meaning 256; never fails.
void BigDiv(std::uint16_t divisor, std::uint16_t* remainder) noexcept;

}  // namespace ppk::core
