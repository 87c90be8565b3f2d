#include "blocks/face_coder.hpp"

#include <algorithm>
#include <array>

#include "bignum/big_number.hpp"
#include "bignum/radix94.hpp"
#include "blocks/block_coder.hpp"
#include "frame/face_grid.hpp"
#include "symbols/symbol_coder.hpp"

namespace ppk::core {

namespace {

// Top-left cells of the nine blocks, row by row.
constexpr std::array<int, FaceBlocks> BlockOrigins{0, 16, 32, 768, 784, 800, 1536, 1552, 1568};

}  // namespace

void ProduceSymbols() noexcept {
  for (const int origin : BlockOrigins) {
    Compress(FaceGrid.data() + origin, BlockSide, BlockSide, 0);
  }
}

void CodeSymbolStack() noexcept {
  BigClear();
  // From the top down: the first symbol produced ends up lowest, where the
  // decoder meets it first.
  while (SymbolCount > 0) {
    --SymbolCount;
    core::BigPush(SymbolStack[static_cast<std::size_t>(SymbolCount)]);
  }
}

void DecodeBlocks() noexcept {
  std::fill(FaceGrid.begin(), FaceGrid.end(), std::uint8_t{0});
  for (const int origin : BlockOrigins) {
    UnCompress(FaceGrid.data() + origin, BlockSide, BlockSide, 0);
  }
}

void CompAll(char* buf) noexcept {
  ProduceSymbols();
  CodeSymbolStack();
  BigWrite(buf);
}

void UnCompAll(const char* buf) noexcept {
  BigClear();
  BigRead(buf);
  DecodeBlocks();
}

}  // namespace ppk::core
