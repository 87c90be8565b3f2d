#include "blocks/face_coder.hpp"

#include <algorithm>
#include <array>

#include "bignum/big_number.hpp"
#include "bignum/limbs.hpp"
#include "bignum/radix94.hpp"
#include "blocks/block_coder.hpp"
#include "blocks/block_decoder.hpp"
#include "frame/face_grid.hpp"
#include "frame/failure.hpp"
#include "pictopak.h"
#include "symbols/symbol_coder.hpp"
#include "symbols/symbol_window.hpp"

namespace ppk::core {

namespace {

// Top-left cells of the nine blocks, row by row.
constexpr std::array<int, FaceBlocks> BlockOrigins{0, 16, 32, 768, 784, 800, 1536, 1552, 1568};

// Codes the stack into n, from zero. The fast form stops where the number
// grows long enough for a BigPush to fail, which a picture's own symbols
// never do (at most 499 digits); symbols left on the stack by direct RevPush
// calls can. The rest then goes one BigPush at a time, which fails exactly
// where it should. Returns false in that case, with the number in the cells
// and n no longer meaning anything.
bool CodeStack(Limbs& n, int& touchedCells) noexcept {
  bool touched = false;
  n.count = 0;
  if (!CodeStackOnLimbs(n, touched)) {
    StoreLimbs(n);
    while (SymbolCount > 0) {
      --SymbolCount;
      core::BigPush(SymbolStack[static_cast<std::size_t>(SymbolCount)]);
    }
    return false;
  }
  // The cells that BigPush would have written. A push makes the number at
  // most one cell shorter only from one cell to zero, and that leaves the
  // cell 0; so they are those below the final length, and cell 0 if the
  // number was ever non-zero.
  touchedCells = std::max(ByteLength(n), touched ? 1 : 0);
  return true;
}

// Clears FaceGrid and decodes the nine blocks from n, then puts what is left
// of the number in the cells. Cells that held the number before and no longer
// do end at 0, as the one-digit moves of BigPop leave them.
void DecodeFrom(Limbs& n) noexcept {
  const int before = ByteLength(n);
  std::fill(FaceGrid.begin(), FaceGrid.end(), std::uint8_t{0});
  SymbolWindow window(n);
  for (const int origin : BlockOrigins) {
    UnCompressFrom(window, FaceGrid.data() + origin, BlockSide, BlockSide, 0);
  }
  window.Finish();
  const int after = StoreLimbs(n);
  ZeroCells(after, before);
}

}  // namespace

void ProduceSymbols() noexcept { CompressPicture(FaceGrid.data()); }

void CodeSymbolStack() noexcept {
  BigClear();
  Limbs n;
  int touched = 0;
  if (CodeStack(n, touched)) {
    if (StoreLimbs(n) == 0 && touched > 0) BigNumber.words[0] = 0;
  }
}

void DecodeBlocks() noexcept {
  Limbs n;
  LoadLimbs(n);
  DecodeFrom(n);
}

// Produce the symbols, code them from the top of the stack down so that the
// first symbol produced ends up lowest, where the decoder meets it first,
// and write the number; on limbs from end to end, with the cells left as
// BigPush and BigWrite leave them: written, then divided down to 0.
void CompAll(char* buf) noexcept {
  ProduceSymbols();
  BigClear();
  Limbs n;
  int touched = 0;
  if (!CodeStack(n, touched)) {
    BigWrite(buf);
    return;
  }
  WriteRadix94(n, buf);
  ZeroCells(0, touched);
}

void UnCompAll(const char* buf) noexcept {
  BigClear();
  Limbs n;
  n.count = 0;
  if (!ReadRadix94(n, buf)) RaiseFailure(StatusOverflow);
  DecodeFrom(n);
}

}  // namespace ppk::core
