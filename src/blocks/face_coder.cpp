#include "blocks/face_coder.hpp"

#include <algorithm>
#include <array>

#include "bignum/big_number.hpp"
#include "bignum/limbs.hpp"
#include "bignum/radix94.hpp"
#include "blocks/block_coder.hpp"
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
  // The cells that BigPush would have written. A push never makes the
  // number shorter, except from one cell to none, and that leaves cell 0 at
  // 0; so they are those below the final length, and cell 0 if the number
  // was ever non-zero.
  touchedCells = std::max(ByteLength(n), touched ? 1 : 0);
  return true;
}

// Cell offsets of the 2x2 cells of a 16x16 block in the order PopGreys
// visits them (Z order, as in the encoder); a quadrant's cells are a run.
constexpr std::array<std::uint16_t, 64> CellOffsets = [] {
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

// UnCompress on the nine blocks, with the symbols from a window onto n.
// The recursion is unrolled into a list of the quadrants still to decode,
// taken in the same order, so that the window lives in registers. A Black
// block's cells are written whole rather than only set: FaceGrid was just
// cleared, and every cell is decoded once, so the two agree.
void DecodePicture(Limbs& n) noexcept {
  struct Pending {
    int origin;  // of the quadrant in FaceGrid
    int size;    // its side in cells: 8, 4, 2 or 1
    int level;
  };
  SymbolWindow window(n);
  std::uint8_t* grid = FaceGrid.data();
  for (const int origin : BlockOrigins) {
    std::array<Pending, 16> pending;
    int count = 0;
    pending[static_cast<std::size_t>(count++)] = {origin, 8, 0};
    while (count > 0) {
      const Pending q = pending[static_cast<std::size_t>(--count)];
      const int kind = window.Pop(q.level);
      if (kind == Black) {
        // Z order restricted to the quadrant: its first cell's run index is
        // 0, since the offsets are relative to the quadrant's origin.
        for (int z = 0; z < q.size * q.size; ++z) {
          const int pattern = window.Pop(PatternGroup);
          std::uint8_t* cell = grid + q.origin + CellOffsets[static_cast<std::size_t>(z)];
          cell[0] = static_cast<std::uint8_t>(pattern & 1);
          cell[1] = static_cast<std::uint8_t>((pattern >> 1) & 1);
          cell[GridStride] = static_cast<std::uint8_t>((pattern >> 2) & 1);
          cell[GridStride + 1] = static_cast<std::uint8_t>((pattern >> 3) & 1);
        }
      } else if (kind != White) {
        // The quadrants go on the list last first, so that they come off in
        // quadrant order.
        const int half = q.size / 2;
        const int step = 2 * half;  // pixels
        for (int i = 3; i >= 0; --i) {
          pending[static_cast<std::size_t>(count++)] = {
              q.origin + (i & 1) * step + (i >> 1) * step * GridStride, half, q.level + 1};
        }
      }
    }
  }
  window.Finish();
}

// Clears FaceGrid and decodes the nine blocks from n, then puts what is left
// of the number in the cells. Cells that held the number before and no longer
// do end at 0, as the one-digit moves of BigPop leave them.
void DecodeFrom(Limbs& n) noexcept {
  const int before = ByteLength(n);
  std::fill(FaceGrid.begin(), FaceGrid.end(), std::uint8_t{0});
  DecodePicture(n);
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
