// The picture being packed or unpacked: 48x48 one-byte cells, row-major.
#pragma once

#include <array>
#include <cstdint>

namespace ppk::core {

inline constexpr int FaceSide = 48;
inline constexpr int FaceCells = FaceSide * FaceSide;

// Cell y * 48 + x is the pixel in column x and row y; 1 is set, 0 clear.
extern std::array<std::uint8_t, FaceCells> FaceGrid;

}  // namespace ppk::core
