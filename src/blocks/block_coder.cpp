// Quadtree coding of blocks, and of the nine blocks of a picture on bits.
//
// Plain algorithm (Compress): White if every pixel is clear, else Black if
// every 2x2 cell holds a set pixel (then its cells' patterns in Z order),
// else Grey and the four quadrants on the next level.
// Identity (CompressPicture): for pixels of 0 and 1, a block is White when
// none of its cells is occupied and Black when all are; numbering a 16x16
// block's cells in Z order makes every quadrant at every level a run of
// cell numbers, so both tests are masks on one 64-bit word of occupied
// cells.

#include "blocks/block_coder.hpp"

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
  UnCompressCells<Pixels::Set>(source, block, width / 2, level);
}

void PopGreys(std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  static_cast<void>(height);
  BigPopSource source;
  PopCells<Pixels::Set>(source, block, width / 2);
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
  // The block's pixel rows as bits, column bx + i in bit i.
  std::array<std::uint64_t, 2 * CellsPerSide> rows;

  // The pattern of cell z, as CellPattern reads it from the pixels.
  int Pattern(int z) const noexcept;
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

// Where cell z lies: its upper pixel row in the block, and its first column.
struct CellPlace {
  std::uint8_t row;
  std::uint8_t column;
};
constexpr std::array<CellPlace, BlockCells> CellPlaces = [] {
  std::array<CellPlace, BlockCells> places{};
  for (int z = 0; z < BlockCells; ++z) {
    int cx = 0, cy = 0;
    for (int b = 0; b < 3; ++b) {
      cx |= ((z >> (2 * b)) & 1) << b;
      cy |= ((z >> (2 * b + 1)) & 1) << b;
    }
    places[static_cast<std::size_t>(z)] = {static_cast<std::uint8_t>(2 * cy),
                                           static_cast<std::uint8_t>(2 * cx)};
  }
  return places;
}();

int ZBlock::Pattern(int z) const noexcept {
  const CellPlace place = CellPlaces[static_cast<std::size_t>(z)];
  const std::uint64_t top = (rows[place.row] >> place.column) & 3;
  const std::uint64_t bottom = (rows[place.row + 1u] >> place.column) & 3;
  return static_cast<int>(top | (bottom << 2));
}

constexpr std::uint64_t RunMask(int cells) noexcept {
  return cells == BlockCells ? ~std::uint64_t{0} : (std::uint64_t{1} << cells) - 1;
}

// The quadtree of Compress on a run of cells: "every pixel clear" is no cell
// occupied, and "every cell holds a set pixel" all of them occupied.
void CompressRun(const ZBlock& block, int first, int cells, int level) noexcept {
  const Probability* group = LevelGroup(level);
  const std::uint64_t occupied = (block.occupied >> first) & RunMask(cells);
  if (occupied == 0) {
    core::RevPush(&group[White]);
    return;
  }
  if (occupied == RunMask(cells)) {
    core::RevPush(&group[Black]);
    if (SymbolCount + cells > StackLimit) {
      // RevPush fails at the entry where the stack fills.
      for (int z = first; z < first + cells; ++z) {
        core::RevPush(&GreyModel[static_cast<std::size_t>(block.Pattern(z))]);
      }
      return;
    }
    // Room for the whole run: the same entries as one RevPush a cell, with
    // the check made once.
    const Probability** top = SymbolStack.data() + SymbolCount;
    for (int z = first; z < first + cells; ++z) {
      *top++ = &GreyModel[static_cast<std::size_t>(block.Pattern(z))];
    }
    SymbolCount += cells;
    return;
  }
  core::RevPush(&group[Grey]);
  const int quarter = cells / 4;
  for (int q = 0; q < 4; ++q) CompressRun(block, first + q * quarter, quarter, level + 1);
}

}  // namespace

// The same symbols as Compress on each 16x16 block, in the same order, from
// the same tests made on bits. For pixels of 0 and 1, which is all that
// FaceGrid ever holds, each bit test gives what the byte test gives, and a
// cell's pattern is its four bits. Only the cells of Black runs need their
// patterns, which are read from the rows as they are pushed.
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
        block.rows[static_cast<std::size_t>(2 * cy)] = top;
        block.rows[static_cast<std::size_t>(2 * cy + 1)] = bottom;
        block.occupied |= OccupiedInZOrder(top | bottom) << RowOffsetInZOrder(cy);
      }
      CompressRun(block, 0, BlockCells, 0);
    }
  }
}

}  // namespace ppk::core
