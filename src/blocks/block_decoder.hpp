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

// Sets the pixel where set is 1; decoding never clears a pixel.
inline void SetPixel(std::uint8_t& pixel, int set) noexcept {
  const auto keep = static_cast<std::uint8_t>(set - 1);  // 0xFF when set is 0
  pixel = static_cast<std::uint8_t>((pixel & keep) | set);
}

// PopGreys of a block of cells x cells 2x2 cells.
template <class Source>
void PopCells(Source& source, std::uint8_t* block, int cells) noexcept {
  for (int z = 0; z < cells * cells; ++z) {
    const int pattern = source.Pop(PatternGroup);
    std::uint8_t* cell = block + ZOrderCellOffsets[static_cast<std::size_t>(z)];
    SetPixel(cell[0], pattern & 1);
    SetPixel(cell[1], (pattern >> 1) & 1);
    SetPixel(cell[GridStride], (pattern >> 2) & 1);
    SetPixel(cell[GridStride + 1], (pattern >> 3) & 1);
  }
}

// UnCompress of a block of cells x cells 2x2 cells at the given level.
template <class Source>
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
      PopCells(source, block + q.origin, q.cells);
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

// ---- Whole pictures, one pop per step, without branches on the symbols ----
//
// Plain form: UnCompressCells on each of the nine blocks in turn, which
// branches on every kind it decodes; the kinds of a picture are as good as
// random, so many of those branches go the wrong way.
// Identity: numbering the cells of block b in Z order from 64 b, a node of
// level L is the run of 4^(3 - L) cells from its first, z; and when a node
// ends at z', the next node to decode starts at z' with the level
// NextLevel[z' mod 64] (the largest aligned run that starts there, as a
// level; 0 at a new block). Decoding is then one loop of pops, each of a
// step: a kind at (z, L), or a pattern at z within a Black node of level L.
// - A kind: Black goes on to the patterns of the node's cells; Grey down to
//   (z, L + 1); White on to the next node, at z + 4^(3 - L), whose cells
//   stay clear.
// - A pattern of cell z: on to the next cell, z + 1, while it lies in the
//   Black node, that is while NextLevel[(z + 1) mod 64] is deeper than L;
//   otherwise the node has ended, and z + 1 starts a node of that level.
// Where each outcome of a step leads is one table entry per step and cell,
// and the digit only picks the outcome: the decoder's next group follows
// from its last digit by two loads and no branch.

inline constexpr int FaceBlockCells = 64;  // 2x2 cells of a 16x16 block
inline constexpr int FaceCellCount = 9 * FaceBlockCells;

// The steps: a kind at each level, then a pattern within a Black node of
// each level.
inline constexpr int KindStep = 0;
inline constexpr int PatternStep = Levels;
inline constexpr int FaceSteps = 2 * Levels;

// An outcome of a step, one of three in a word: the next step and cell
// within the block (step * 64 + z mod 64), the cells to go on by, and the
// group of the next pop.
// The group sits at bit 10, so that the field masked is the group's byte
// offset in FaceDigitColumns, whose entries are 1024 bytes.
inline constexpr int OutcomeBits = 21;
inline constexpr int PositionBits = 9;
inline constexpr int GroupShift = 10;
inline constexpr int OffsetShift = 13;
inline constexpr int OffsetBits = 7;
static_assert(OffsetShift + OffsetBits <= OutcomeBits);

// What a pop of each digit needs, per group, an array per field: the range
// then feeds the multiplication straight from its load. Every range is at
// most 251 (RangesFitEightToALimb), so a byte holds it.
struct DigitColumns {
  std::array<std::uint8_t, 256> range;   // of the record that owns the digit
  std::array<std::uint8_t, 256> excess;  // the digit less its offset
  std::array<std::uint8_t, 256>
      choice;  // the outcome's place in the word: 21 * the kind; 0 for patterns
  std::array<std::uint8_t, 256> pattern;  // the pattern; 0 for kinds
};

constexpr DigitColumns MakeDigitColumns(int group) {
  const bool pattern = group == PatternGroup;
  const std::array<DecodeEntry, 256>& table = DecodeTables[static_cast<std::size_t>(group)];
  DigitColumns columns{};
  for (std::size_t d = 0; d < 256; ++d) {
    columns.range[d] = static_cast<std::uint8_t>(table[d].range);
    columns.excess[d] = table[d].excess;
    columns.choice[d] = static_cast<std::uint8_t>(pattern ? 0 : OutcomeBits * table[d].index);
    columns.pattern[d] = static_cast<std::uint8_t>(pattern ? table[d].index : 0);
  }
  return columns;
}

static_assert(sizeof(DigitColumns) == 1 << GroupShift);
inline constexpr std::array<DigitColumns, DecodeGroups> FaceDigitColumns{
    MakeDigitColumns(0), MakeDigitColumns(1), MakeDigitColumns(2), MakeDigitColumns(3),
    MakeDigitColumns(PatternGroup)};

// The level of the node that starts at cell z of a block once the node
// before it has ended: 3 less the number of trailing zero base-4 digits of
// z, 0 for z = 0.
inline constexpr std::array<int, FaceBlockCells> NextLevel = [] {
  std::array<int, FaceBlockCells> levels{};
  for (int z = 0; z < FaceBlockCells; ++z) {
    int level = Levels - 1;
    for (int run = 4; level > 0 && z % run == 0; run *= 4) --level;
    levels[static_cast<std::size_t>(z)] = level;
  }
  return levels;
}();

constexpr std::uint64_t StepOutcome(int step, int z, int offset) {
  const int group = step >= PatternStep ? PatternGroup : step;
  return static_cast<std::uint64_t>(step * FaceBlockCells + z % FaceBlockCells) |
         static_cast<std::uint64_t>(offset) << OffsetShift |
         static_cast<std::uint64_t>(group) << GroupShift;
}

// Indexed by step * 64 + z mod 64: the outcomes Black, Grey and White of a
// kind, or the one outcome of a pattern.
inline constexpr std::array<std::uint64_t, FaceSteps* FaceBlockCells> StepOutcomes = [] {
  std::array<std::uint64_t, FaceSteps * FaceBlockCells> outcomes{};
  for (int level = 0; level < Levels; ++level) {
    const int cells = 1 << (2 * (Levels - 1 - level));
    for (int z = 0; z < FaceBlockCells; ++z) {
      const int after = (z + cells) % FaceBlockCells;
      // Grey of level 3 owns no digit; its outcome is never taken.
      const std::uint64_t black = StepOutcome(PatternStep + level, z, 0);
      const std::uint64_t grey = StepOutcome(level + 1 < Levels ? level + 1 : level, z, 0);
      const std::uint64_t white =
          StepOutcome(KindStep + NextLevel[static_cast<std::size_t>(after)], after, cells);
      outcomes[static_cast<std::size_t>((KindStep + level) * FaceBlockCells + z)] =
          black | grey << OutcomeBits | white << (2 * OutcomeBits);
      const int next = (z + 1) % FaceBlockCells;
      const int nextLevel = NextLevel[static_cast<std::size_t>(next)];
      outcomes[static_cast<std::size_t>((PatternStep + level) * FaceBlockCells + z)] =
          StepOutcome(nextLevel > level ? PatternStep + level : KindStep + nextLevel, next, 1);
    }
  }
  return outcomes;
}();

// UnCompress of the nine blocks: cells[64 b + z] becomes the pattern of
// cell z (in Z order) of block b, where that cell is decoded as a pattern;
// the cells of White nodes are left alone but for a node's first, which
// becomes 0, so the caller clears the array first.
// Whenever the window is fresh its eight pops run unrolled, without the
// window's count of pops: the pops and their order are those of one pop at
// a time, only the test for a refill is made once per eight. Where the
// window leaves the rest of its refill waiting (the portable build), it is
// run in three pieces, after the second, fourth and sixth pops, each beside
// the pops around it.
template <class Window>
void UnCompressFaceCells(Window& shared, std::array<std::uint8_t, FaceCellCount>& cells) noexcept {
  // A copy whose address never leaves this function, held in registers.
  Window window = shared;
  constexpr std::uint64_t PositionMask = (1u << PositionBits) - 1;
  constexpr std::uint64_t OffsetMask = (1u << OffsetBits) - 1;
  std::uint64_t position = 0;  // kind of level 0, cell 0
  const DigitColumns* column = FaceDigitColumns.data();
  // The cell, counted from the end of the array: the sign of the count that
  // its step leaves says whether cells remain.
  std::int64_t z = -FaceCellCount;
  std::uint8_t* const end = cells.data() + FaceCellCount;
  // One pop, on a window with room; whether cells remain after it.
  const auto pop = [&]() noexcept {
    const std::uint64_t outcomes = StepOutcomes[position];
    const std::size_t digit = window.DigitInRoom();
    window.Take(column->range[digit], column->excess[digit]);
    end[z] = column->pattern[digit];
    const std::uint64_t outcome = outcomes >> column->choice[digit];
    position = outcome & PositionMask;
    z += static_cast<std::int64_t>((outcome >> OffsetShift) & OffsetMask);
    column = FaceDigitColumns.data() + ((outcome >> GroupShift) & 7);
    return z < 0;
  };
  while (z < 0) {
    window.MakeRoom();
    if (window.Room() == 8) {
      if (!pop() || !pop()) break;
      window.AdvanceRefill();
      if (!pop() || !pop()) break;
      window.AdvanceRefill();
      if (!pop() || !pop()) break;
      window.CompleteRefill();
      if (!pop() || !pop()) break;
    } else {
      pop();
    }
  }
  shared = window;
}

}  // namespace ppk::core
