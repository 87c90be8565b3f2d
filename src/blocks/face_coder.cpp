#include "blocks/face_coder.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "blocks/block_coder.hpp"
#include "blocks/block_decoder.hpp"
#include "core/face_grid.hpp"
#include "symbols/stack_coder.hpp"
#include "symbols/symbol_window.hpp"

namespace ppk::core {

namespace {

// Top-left cells of the nine blocks, row by row.
constexpr std::array<int, FaceBlocks> BlockOrigins{0, 16, 32, 768, 784, 800, 1536, 1552, 1568};

// Sets the four pixels of every cell from its pattern, cells in the order of
// UnCompressFaceCells. Every pixel of the grid lies in one cell.
void SetFaceCells(const std::array<std::uint8_t, FaceCellCount>& cells) noexcept {
  // The two pixels of a pattern's top row, and those of its bottom row.
  constexpr std::array<std::array<std::uint8_t, 4>, GreyPatterns> PatternPixels = [] {
    std::array<std::array<std::uint8_t, 4>, GreyPatterns> pixels{};
    for (std::size_t p = 0; p < GreyPatterns; ++p) {
      for (std::size_t bit = 0; bit < 4; ++bit) pixels[p][bit] = (p >> bit) & 1;
    }
    return pixels;
  }();
  for (int b = 0; b < FaceBlocks; ++b) {
    std::uint8_t* block = FaceGrid.data() + BlockOrigins[static_cast<std::size_t>(b)];
    for (int z = 0; z < FaceBlockCells; ++z) {
      const auto& pixels = PatternPixels[cells[static_cast<std::size_t>(b * FaceBlockCells + z)]];
      std::uint8_t* cell = block + ZOrderCellOffsets[static_cast<std::size_t>(z)];
      std::memcpy(cell, pixels.data(), 2);
      std::memcpy(cell + GridStride, pixels.data() + 2, 2);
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

// UnCompress on the nine blocks, each symbol from a window onto the number
// rather than one BigPop at a time, as one run of cells. FaceGrid is
// written only once the text has been read: a text too long for the number
// leaves it as it was. Every pixel is written, so the grid needs no
// clearing before.
void UnCompAll(const char* buf) noexcept {
  DecodeText(buf, [](SymbolWindow& window) {
    std::array<std::uint8_t, FaceCellCount> cells{};
    UnCompressFaceCells(window, cells);
    SetFaceCells(cells);
  });
}

}  // namespace ppk::core
