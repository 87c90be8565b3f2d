#include "blocks/face_coder.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "blocks/block_coder.hpp"
#include "blocks/block_decoder.hpp"
#include "core/face_grid.hpp"
#include "symbols/stack_coder.hpp"
#include "symbols/symbol_window.hpp"

namespace ppk::core {

namespace {

// The pixels of eight cells, cells z to z + 7 of a block in Z order with z
// a multiple of eight: a run of 4x2 cells, 8 pixels wide and 4 high. Row i
// of the run goes into byte i of the result, the left pixel in its bit 0.
// Plain form: the pixel in row 2 cy + r, column 2 cx + c of the run is bit
// 2 r + c of the pattern of cell (cx, cy), which is the run's cell j with cx
// = (j & 1) | (j >> 2 & 1) << 1, cy = j >> 1 & 1.
// On little-endian hosts, from one load: byte j of the eight is cell j; a
// pixel row is then two bits (a pattern row) of each of the four cells of a
// cell row, in bytes 0, 1, 4 and 5 of the load (or 2, 3, 6 and 7), which one
// multiplication gathers into the top byte: each pair of bits there comes
// from one term, and the other terms fall on distinct bits below it or
// above the word, so nothing carries.
std::uint32_t RunPixels(const std::uint8_t* run) noexcept {
  std::uint32_t pixels = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t cells = 0;
    std::memcpy(&cells, run, 8);
    constexpr std::uint64_t Pairs = 0x0000030300000303u;
    constexpr std::uint64_t Gather = (1ull << 56) | (1ull << 50) | (1ull << 28) | (1ull << 22);
    for (int row = 0; row < 4; ++row) {
      // Rows 0 and 1 are the top and bottom bits of cell row 0, rows 2
      // and 3 of cell row 1, two bytes further.
      const int shift = 2 * (row & 1) + 16 * (row >> 1);
      pixels |= static_cast<std::uint32_t>((((cells >> shift) & Pairs) * Gather) >> 56)
                << (8 * row);
    }
  } else {
    for (int j = 0; j < 8; ++j) {
      const int cx = (j & 1) | ((j >> 2) & 1) << 1, cy = (j >> 1) & 1;
      for (int r = 0; r < 2; ++r) {
        const std::uint32_t pair = (run[j] >> (2 * r)) & 3;
        pixels |= pair << (8 * (2 * cy + r) + 2 * cx);
      }
    }
  }
  return pixels;
}

// The picture from the patterns of its cells, cells in the order of
// UnCompressFaceCells. Every pixel of the picture lies in one cell.
// Plain form: OR each run's four pixel rows into the rows of the picture,
// run by run. Here each row of a block row is formed from its six runs
// (two of each of three blocks) in registers and stored once: ORed into
// memory run by run, the rows were a chain of stores and loads of the same
// words, one run after another.
void RowsFromCells(const std::array<std::uint8_t, FaceCellCount>& cells, FaceRows& rows) noexcept {
  for (int blockRow = 0; blockRow < FaceBlocks / 3; ++blockRow) {
    // The pixels of the block row's runs: run k of block b at 8 b + k.
    std::array<std::uint32_t, 3 * FaceBlockCells / 8> runs;
    const std::uint8_t* first = cells.data() + 3 * blockRow * FaceBlockCells;
    for (std::size_t r = 0; r < runs.size(); ++r) runs[r] = RunPixels(first + 8 * r);
    // Run k starts at cell column 4 (k >> 1 & 1), cell row 2 ((k & 1) |
    // (k >> 2) << 1): bits 3 to 5 of z are bits 0 and 1 of cy, cx. So the
    // four pixel rows from 4 j are those of runs (j & 1) | (j >> 1) << 2,
    // at columns 0 to 7 of each block, and the same plus 2 at 8 to 15.
    for (int j = 0; j < 4; ++j) {
      const int left = (j & 1) | (j >> 1) << 2;
      for (int r = 0; r < 4; ++r) {
        std::uint64_t row = 0;
        for (int b = 0; b < 3; ++b) {
          for (int half = 0; half < 2; ++half) {
            const std::uint32_t run = runs[static_cast<std::size_t>(8 * b + left + 2 * half)];
            row |= static_cast<std::uint64_t>((run >> (8 * r)) & 255) << (BlockSide * b + 8 * half);
          }
        }
        rows[static_cast<std::size_t>(BlockSide * blockRow + 4 * j + r)] = row;
      }
    }
  }
}

}  // namespace

// Produce the symbols, code them from the top of the stack down so that the
// first symbol produced ends up lowest, where the decoder meets it first,
// and write the number.
void CompAll(char* buf) noexcept {
  CompressPicture(FaceGrid.data());
  CodeStackAsText(buf);
}

void CompAllRows(const FaceRows& rows, char* buf) noexcept {
  CompressRows(rows);
  CodeStackAsText(buf);
}

// UnCompress on the nine blocks, each symbol from a window onto the number
// rather than one BigPop at a time, as one run of cells; then the cells'
// pixels, as words.
void UnCompAllRows(const char* buf, FaceRows& rows) noexcept {
  DecodeText(buf, [&rows](SymbolWindow& window) {
    std::array<std::uint8_t, FaceCellCount> cells{};
    UnCompressFaceCells(window, cells);
    RowsFromCells(cells, rows);
  });
}

// FaceGrid is written only once the text has been read: a text too long
// for the number leaves it as it was. Every pixel is written, so the grid
// needs no clearing before.
void UnCompAll(const char* buf) noexcept {
  FaceRows rows;
  UnCompAllRows(buf, rows);
  StoreFaceRows(rows);
}

}  // namespace ppk::core
