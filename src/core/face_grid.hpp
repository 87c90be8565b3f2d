// The picture being packed or unpacked: 48x48 one-byte cells, row-major.
#pragma once

#include <array>
#include <cstdint>

namespace ppk::core {

inline constexpr int FaceSide = 48;
inline constexpr int FaceCells = FaceSide * FaceSide;

// Cell y * 48 + x is the pixel in column x and row y; 1 is set, 0 clear.
extern std::array<std::uint8_t, FaceCells> FaceGrid;

// A picture of 0 and 1 as words of bits: bit x of word y is the pixel in
// column x and row y. The form in which unpacking hands the picture from one
// stage to the next, with no grid of cells between them.
using FaceRows = std::array<std::uint64_t, FaceSide>;

// FaceGrid = rows, cell by cell.
void StoreFaceRows(const FaceRows& rows) noexcept;

}  // namespace ppk::core
