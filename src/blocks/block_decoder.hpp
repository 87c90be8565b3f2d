// The decoder half of the block coder, on any source of symbols. A source has
// Pop(group), which returns the index that BigPop would return for the
// group: one of the levels 0 to 3, or PatternGroup.
//
// Plain algorithm (UnCompress): pop the block's kind; for Black pop the
// pattern of every 2x2 cell, quadrant by quadrant down to the cells; for
// Grey decode the four quadrants on the next level; for White do nothing.
// Here the recursion is unrolled into a list of the quadrants still to
// decode, taken in the same order, so that a source held in locals stays in
// registers; and a Black block's cells, which that recursion visits in Z
// order, are taken from a table of their offsets in that order.
#pragma once

#include <array>
#include <cstdint>

#include "blocks/block_coder.hpp"
#include "symbols/models.hpp"
#include "symbols/symbol_window.hpp"

namespace ppk::core {

// Offsets in the grid of the 2x2 cells of a 16x16 block in Z order: cell
// (cx, cy) is number z with cx in z's even bits and cy in its odd bits. The
// first s * s of them are the cells of the block's top-left s x s cells, so
// the table serves every size.
inline constexpr std::array<std::uint16_t, 64> ZOrderCellOffsets = [] {
  std::array<std::uint16_t, 64> offsets{};
  for (int z = 0; z < 64; ++z) {
    int cx = 0, cy = 0;
    for (int b = 0; b < 3; ++b) {
      cx |= ((z >> (2 * b)) & 1) << b;
      cy |= ((z >> (2 * b + 1)) & 1) << b;
    }
    offsets[static_cast<std::size_t>(z)] = static_cast<std::uint16_t>(2 * cy * GridStride + 2 * cx);
  }
  return offsets;
}();

// How a decoded pixel is written. Decoding only ever sets pixels; on a grid
// just cleared, where every cell is decoded once, writing the cell whole
// (Overwrite) gives the same and is cheaper.
enum class Pixels { Set, Overwrite };

template <Pixels Mode>
void WritePixel(std::uint8_t& pixel, int set) noexcept {
  if constexpr (Mode == Pixels::Overwrite) {
    pixel = static_cast<std::uint8_t>(set);
  } else {
    const auto keep = static_cast<std::uint8_t>(set - 1);  // 0xFF when set is 0
    pixel = static_cast<std::uint8_t>((pixel & keep) | set);
  }
}

// PopGreys of a block of cells x cells 2x2 cells.
template <Pixels Mode, class Source>
void PopCells(Source& source, std::uint8_t* block, int cells) noexcept {
  for (int z = 0; z < cells * cells; ++z) {
    const int pattern = source.Pop(PatternGroup);
    std::uint8_t* cell = block + ZOrderCellOffsets[static_cast<std::size_t>(z)];
    WritePixel<Mode>(cell[0], pattern & 1);
    WritePixel<Mode>(cell[1], (pattern >> 1) & 1);
    WritePixel<Mode>(cell[GridStride], (pattern >> 2) & 1);
    WritePixel<Mode>(cell[GridStride + 1], (pattern >> 3) & 1);
  }
}

// UnCompress of a block of cells x cells 2x2 cells at the given level.
template <Pixels Mode, class Source>
void UnCompressCells(Source& shared, std::uint8_t* block, int cells, int level) noexcept {
  // A copy of its own whose address never leaves this function, so that the
  // pixel stores, which may alias anything, do not make the compiler keep
  // the source's fields in memory.
  Source source = shared;
  struct Pending {
    int origin;  // offset from block
    int cells;   // its side: 8, 4, 2 or 1
    int level;
  };
  // Three quadrants wait per level above the one being decoded.
  std::array<Pending, 16> pending;
  int count = 0;
  pending[static_cast<std::size_t>(count++)] = {0, cells, level};
  while (count > 0) {
    const Pending q = pending[static_cast<std::size_t>(--count)];
    const int kind = source.Pop(q.level);
    if (kind == Black) {
      PopCells<Mode>(source, block + q.origin, q.cells);
    } else if (kind != White) {
      // The quadrants go on the list last first, so that they come off in
      // quadrant order.
      const int half = q.cells / 2;
      const int step = 2 * half;  // pixels
      for (int i = 3; i >= 0; --i) {
        pending[static_cast<std::size_t>(count++)] = {
            q.origin + (i & 1) * step + (i >> 1) * step * GridStride, half, q.level + 1};
      }
    }
  }
  shared = source;
}

}  // namespace ppk::core
