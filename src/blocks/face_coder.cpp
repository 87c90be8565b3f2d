#include "blocks/face_coder.hpp"

#include <algorithm>
#include <array>

#include "blocks/block_coder.hpp"
#include "blocks/block_decoder.hpp"
#include "core/face_grid.hpp"
#include "symbols/stack_coder.hpp"
#include "symbols/symbol_window.hpp"

namespace ppk::core {

namespace {

// Top-left cells of the nine blocks, row by row.
constexpr std::array<int, FaceBlocks> BlockOrigins{0, 16, 32, 768, 784, 800, 1536, 1552, 1568};

}  // namespace

// Produce the symbols, code them from the top of the stack down so that the
// first symbol produced ends up lowest, where the decoder meets it first,
// and write the number.
void CompAll(char* buf) noexcept {
  CompressPicture(FaceGrid.data());
  CodeStackAsText(buf);
}

// UnCompress on the nine blocks, each symbol from a window onto the number
// rather than one BigPop at a time. FaceGrid is cleared only once the text
// has been read: a text too long for the number leaves it as it was.
void UnCompAll(const char* buf) noexcept {
  DecodeText(buf, [](SymbolWindow& window) {
    std::fill(FaceGrid.begin(), FaceGrid.end(), std::uint8_t{0});
    for (const int origin : BlockOrigins) {
      UnCompressCells<Pixels::Overwrite>(window, FaceGrid.data() + origin, BlockSide / 2, 0);
    }
  });
}

}  // namespace ppk::core
