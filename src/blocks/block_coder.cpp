// Quadtree coding of blocks, and of the nine blocks of a picture on bits.
//
// Plain algorithm (Compress): White if every pixel is clear, else Black if
// every 2x2 cell holds a set pixel (then its cells' patterns in Z order),
// else Grey and the four quadrants on the next level.
// Identity (CompressPicture): for pixels of 0 and 1, a block is White when
// none of its cells is occupied and Black when all are; numbering a 16x16
// block's cells in Z order makes every quadrant at every level a run of
// cell numbers, so both tests are masks on one 64-bit word of occupied
// cells, and the symbols kept from a walk of the full tree (BlockSymbols).

#include "blocks/block_coder.hpp"

#include <algorithm>
#include <array>

#include "blocks/block_decoder.hpp"
#include "core/face_grid.hpp"
#include "core/row_bits.hpp"
#include "symbols/models.hpp"
#include "symbols/symbol_coder.hpp"

namespace ppk::core {

namespace {

// Offsets of the four quadrants of a block whose halves are w and h.
template <class Cell>
std::array<Cell*, 4> Quadrants(Cell* block, std::int32_t w, std::int32_t h) noexcept {
  return {block, block + w, block + GridStride * h, block + GridStride * h + w};
}

// The recursion reaches a cell once the width is 3 or less.
constexpr bool IsCell(std::int32_t width) noexcept { return width <= 3; }

int CellPattern(const std::uint8_t* cell) noexcept {
  return cell[0] + 2 * cell[1] + 4 * cell[GridStride] + 8 * cell[GridStride + 1];
}

}  // namespace

std::int32_t Same(const std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  const std::uint8_t reference = block[0];
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      if (block[y * GridStride + x] != reference) {
        return 0;
      }
    }
  }
  return 1;
}

std::int32_t AllWhite(const std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  if (block[0] != 0) {
    return 0;
  }
  return Same(block, width, height);
}

std::int32_t AllBlack(const std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  if (IsCell(width)) {
    const bool anySet =
        block[0] != 0 || block[1] != 0 || block[GridStride] != 0 || block[GridStride + 1] != 0;
    return anySet ? 1 : 0;
  }
  for (const std::uint8_t* quadrant : Quadrants(block, width / 2, height / 2)) {
    if (AllBlack(quadrant, width / 2, height / 2) == 0) {
      return 0;
    }
  }
  return 1;
}

void Compress(const std::uint8_t* block, std::int32_t width, std::int32_t height,
              std::int32_t level) noexcept {
  const Probability* group = LevelGroup(level);
  if (AllWhite(block, width, height) != 0) {
    core::RevPush(&group[White]);
    return;
  }
  if (AllBlack(block, width, height) != 0) {
    core::RevPush(&group[Black]);
    PushGreys(block, width, height);
    return;
  }
  core::RevPush(&group[Grey]);
  for (const std::uint8_t* quadrant : Quadrants(block, width / 2, height / 2)) {
    Compress(quadrant, width / 2, height / 2, level + 1);
  }
}

void PushGreys(const std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  if (IsCell(width)) {
    core::RevPush(&GreyModel[static_cast<std::size_t>(CellPattern(block))]);
    return;
  }
  for (const std::uint8_t* quadrant : Quadrants(block, width / 2, height / 2)) {
    PushGreys(quadrant, width / 2, height / 2);
  }
}

namespace {

// The symbols of the block, one BigPop at a time.
struct BigPopSource {
  int Pop(int group) noexcept {
    return core::BigPop(group == PatternGroup ? GreyModel.data() : LevelGroup(group));
  }
};

}  // namespace

void UnCompress(std::uint8_t* block, std::int32_t width, std::int32_t height,
                std::int32_t level) noexcept {
  static_cast<void>(height);  // square: the width decides
  BigPopSource source;
  UnCompressCells(source, block, width / 2, level);
}

void PopGreys(std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  static_cast<void>(height);
  BigPopSource source;
  PopCells(source, block, width / 2);
}

// ---- The encoder half on bits --------------------------------------------

namespace {

constexpr int CellsPerSide = 8;  // of a 16x16 block
constexpr int BlockCells = CellsPerSide * CellsPerSide;

// A 16x16 block by its 64 cells in the order PushGreys visits them. The
// quadrant order at every level makes that Z order: cell (cx, cy) is number
// z with cx in z's even bits and cy in its odd bits. Every quadrant of every
// level is then a run of z: the block is 0 to 63, its quadrants 16 apiece,
// theirs 4 apiece, and a 2x2 cell one.
struct ZBlock {
  std::uint64_t occupied;  // bit z: cell z holds a set pixel
  // The pattern of cell z, as CellPattern reads it from the pixels.
  std::array<std::uint8_t, 64> patterns;

  int Pattern(int z) const noexcept { return patterns[static_cast<std::size_t>(z)]; }
};

// Bit 2cx of a cell row (a pixel set in cell cx, of either pixel row) goes
// to bit cx's Z position, cx's bits spread to the even places: 2cx becomes
// cx0 + 4 cx1 + 16 cx2. Folding each pair of even places into one gives
// 0, 1, 4, 5, 8, 9, 12, 13, and moving the upper four by 8 the rest.
constexpr std::uint64_t OccupiedInZOrder(std::uint64_t pixels) noexcept {
  std::uint64_t cells = (pixels | (pixels >> 1)) & 0x5555u;
  cells = (cells | (cells >> 1)) & 0x3333u;
  return (cells & 0x33u) | ((cells & 0x3300u) << 8);
}

// cy's bits spread to the odd places of z.
constexpr int RowOffsetInZOrder(int cy) noexcept {
  return 2 * (cy & 1) + 8 * ((cy >> 1) & 1) + 32 * ((cy >> 2) & 1);
}

static_assert([] {
  // Every cell row's Z positions, against z from (cx, cy) directly.
  for (int cy = 0; cy < CellsPerSide; ++cy) {
    for (int cx = 0; cx < CellsPerSide; ++cx) {
      int z = 0;
      for (int b = 0; b < 3; ++b)
        z |= (((cx >> b) & 1) << (2 * b)) | (((cy >> b) & 1) << (2 * b + 1));
      for (const std::uint64_t pixel : {std::uint64_t{1}, std::uint64_t{2}}) {
        if ((OccupiedInZOrder(pixel << (2 * cx)) << RowOffsetInZOrder(cy)) != std::uint64_t{1} << z)
          return false;
      }
    }
  }
  return true;
}());

// Pixel pair k of a row (bits 2k and 2k + 1) moved to the low half of
// nibble k, for 16 pixels: the two halves, then each half's halves, and
// then each pair, spread apart. The top row's pairs and the bottom row's,
// two places up, then make each nibble its cell's pattern.
constexpr std::uint64_t PairsToNibbles(std::uint64_t pixels) noexcept {
  std::uint64_t x = pixels & 0xFFFFu;
  x = (x | (x << 8)) & 0x00FF00FFu;
  x = (x | (x << 4)) & 0x0F0F0F0Fu;
  return (x | (x << 2)) & 0x33333333u;
}

static_assert([] {
  for (int k = 0; k < 8; ++k) {
    for (std::uint64_t pair = 0; pair < 4; ++pair) {
      if (PairsToNibbles(pair << (2 * k)) != pair << (4 * k)) return false;
    }
  }
  return true;
}());

// cx's bits spread to the even places of z.
constexpr int ColumnInZOrder(int cx) noexcept {
  return (cx & 1) + 4 * ((cx >> 1) & 1) + 16 * ((cx >> 2) & 1);
}

// Entries of the full tree of a 16x16 block: its nodes of four levels, and
// a pattern below each 2x2 node.
constexpr int TreeSlots = 1 + 4 + 16 + 2 * BlockCells;
using TreeSymbols = std::array<const Probability*, TreeSlots>;

// The symbols of a block, in the order Compress pushes them, without a
// branch per node. Compress visits the quadtree depth first: a node's kind,
// then, for Grey, its four quadrants' symbols, or, for Black, its cells'
// patterns in Z order. Walk the full tree instead, every node and, below
// each 2x2 node, its cell's pattern, in that same depth-first order: the
// symbols Compress pushes are exactly those of the nodes whose ancestors
// are all Grey, and the patterns of the cells that lie under a Black node
// so reached. Each is written at the next free entry, which moves on only
// when the symbol is kept; so the kept ones come out in order, and what is
// written after the last of them lies above the count. A node is White
// when none of its cells is occupied and Black when all are; a 2x2 node is
// never Grey. Returns the number of symbols.
int BlockSymbols(const ZBlock& block, TreeSymbols& out) noexcept {
  const std::uint64_t occupied = block.occupied;
  const Probability* const level1 = LevelGroup(1);
  const Probability* const level2 = LevelGroup(2);
  const Probability* const level3 = LevelGroup(3);
  if (occupied == 0) {
    out[0] = &LevelGroup(0)[White];
    return 1;
  }
  if (occupied == ~std::uint64_t{0}) {
    out[0] = &LevelGroup(0)[Black];
    for (int z = 0; z < BlockCells; ++z) {
      out[static_cast<std::size_t>(z + 1)] = &GreyModel[static_cast<std::size_t>(block.Pattern(z))];
    }
    return BlockCells + 1;
  }
  // Bit 4j of these: whether 4x4 node j has an occupied cell, and whether
  // all four are.
  std::uint64_t any = occupied | (occupied >> 1);
  any |= any >> 2;
  std::uint64_t all = occupied & (occupied >> 1);
  all &= all >> 2;
  const Probability** next = out.data();
  *next++ = &LevelGroup(0)[Grey];
  for (int q = 0; q < 4; ++q) {
    const std::uint64_t quadrant = (occupied >> (16 * q)) & 0xFFFFu;
    const int any1 = quadrant != 0 ? 1 : 0;
    const int all1 = quadrant == 0xFFFFu ? 1 : 0;
    const int grey1 = any1 - all1;
    *next++ = &level1[2 - any1 - all1];
    for (int j = 4 * q; j < 4 * q + 4; ++j) {
      const int any2 = static_cast<int>((any >> (4 * j)) & 1);
      const int all2 = static_cast<int>((all >> (4 * j)) & 1);
      *next = &level2[2 - any2 - all2];
      next += grey1;
      const int grey2 = grey1 & (any2 - all2);
      const int black2 = all1 | (grey1 & all2);
      for (int z = 4 * j; z < 4 * j + 4; ++z) {
        const int cell = static_cast<int>((occupied >> z) & 1);
        *next = &level3[2 - 2 * cell];
        next += grey2;
        *next = &GreyModel[static_cast<std::size_t>(block.Pattern(z))];
        next += black2 | (grey2 & cell);
      }
    }
  }
  return static_cast<int>(next - out.data());
}

}  // namespace

// The same symbols as Compress on each 16x16 block, in the same order, from
// the same tests made on bits. For pixels of 0 and 1, which is all that
// FaceGrid ever holds, each bit test gives what the byte test gives, and a
// cell's pattern is its four bits. A block's symbols are gathered first and
// then go onto the stack in one move where there is room for them all.
void CompressPicture(const std::uint8_t* grid) noexcept {
  std::array<std::uint64_t, FaceSide> rows;
  for (int y = 0; y < FaceSide; ++y) {
    rows[static_cast<std::size_t>(y)] = RowBits<FaceSide / 8>(grid + y * FaceSide);
  }
  for (int by = 0; by < FaceSide; by += 16) {
    for (int bx = 0; bx < FaceSide; bx += 16) {
      ZBlock block;
      block.occupied = 0;
      for (int cy = 0; cy < CellsPerSide; ++cy) {
        const std::uint64_t top = (rows[static_cast<std::size_t>(by + 2 * cy)] >> bx) & 0xFFFFu;
        const std::uint64_t bottom =
            (rows[static_cast<std::size_t>(by + 2 * cy + 1)] >> bx) & 0xFFFFu;
        block.occupied |= OccupiedInZOrder(top | bottom) << RowOffsetInZOrder(cy);
      }
      // A clear block is one White symbol, and needs no patterns.
      for (int cy = 0; block.occupied != 0 && cy < CellsPerSide; ++cy) {
        const std::uint64_t top = (rows[static_cast<std::size_t>(by + 2 * cy)] >> bx) & 0xFFFFu;
        const std::uint64_t bottom =
            (rows[static_cast<std::size_t>(by + 2 * cy + 1)] >> bx) & 0xFFFFu;
        const std::uint64_t nibbles = PairsToNibbles(top) | (PairsToNibbles(bottom) << 2);
        for (int cx = 0; cx < CellsPerSide; ++cx) {
          block.patterns[static_cast<std::size_t>(RowOffsetInZOrder(cy) + ColumnInZOrder(cx))] =
              static_cast<std::uint8_t>((nibbles >> (4 * cx)) & 0xFu);
        }
      }
      TreeSymbols symbols;
      const int count = BlockSymbols(block, symbols);
      if (SymbolCount + count > StackLimit) {
        // RevPush fails at the entry where the stack fills.
        for (int k = 0; k < count; ++k) core::RevPush(symbols[static_cast<std::size_t>(k)]);
        continue;
      }
      // Room for the whole block: the same entries as one RevPush a
      // symbol, with the check made once.
      std::copy_n(symbols.begin(), count, SymbolStack.begin() + SymbolCount);
      SymbolCount += count;
    }
  }
}

}  // namespace ppk::core
