#include "blocks/block_coder.hpp"

#include <array>

#include "blocks/block_decoder.hpp"
#include "frame/face_grid.hpp"
#include "frame/row_bits.hpp"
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
  BigPopSource source;
  UnCompressFrom(source, block, width, height, level);
}

void PopGreys(std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  BigPopSource source;
  PopGreysFrom(source, block, width, height);
}

// ---- The encoder half on bits --------------------------------------------

namespace {

// The picture as bits: row y's pixels, bit x set when the pixel is non-zero,
// and per row of 2x2 cells, bit 2c set when cell c holds a set pixel.
struct PictureBits {
  std::array<std::uint64_t, FaceSide> pixels;
  std::array<std::uint64_t, FaceSide / 2> occupied;
};

constexpr std::uint64_t LowBits(int n) noexcept { return (std::uint64_t{1} << n) - 1; }
// Every other bit of the low n: one per cell of a row of n pixels.
constexpr std::uint64_t CellBits(int n) noexcept { return LowBits(n) & 0x5555555555555555u; }

// Every pixel of the square clear, as AllWhite tests it.
bool SquareClear(const PictureBits& bits, int x, int y, int size) noexcept {
  std::uint64_t any = 0;
  for (int row = y; row < y + size; ++row) any |= bits.pixels[static_cast<std::size_t>(row)];
  return ((any >> x) & LowBits(size)) == 0;
}

// Every 2x2 cell of the square holding a set pixel, as AllBlack tests it.
bool SquareBlack(const PictureBits& bits, int x, int y, int size) noexcept {
  std::uint64_t all = ~std::uint64_t{0};
  for (int row = y / 2; row < (y + size) / 2; ++row) {
    all &= bits.occupied[static_cast<std::size_t>(row)];
  }
  return ((all >> x) & CellBits(size)) == CellBits(size);
}

int CellPatternAt(const PictureBits& bits, int x, int y) noexcept {
  return static_cast<int>(((bits.pixels[static_cast<std::size_t>(y)] >> x) & 3) |
                          (((bits.pixels[static_cast<std::size_t>(y + 1)] >> x) & 3) << 2));
}

// The cells of a square in the order PushGreys visits them: the quadrant
// order at every level makes cell i's column the even bits of i and its row
// the odd bits.
void PushPatterns(const PictureBits& bits, int x, int y, int size) noexcept {
  const int cells = (size / 2) * (size / 2);
  for (int i = 0; i < cells; ++i) {
    int dx = 0, dy = 0;
    for (int b = 0; b < 3; ++b) {
      dx |= ((i >> (2 * b)) & 1) << b;
      dy |= ((i >> (2 * b + 1)) & 1) << b;
    }
    core::RevPush(
        &GreyModel[static_cast<std::size_t>(CellPatternAt(bits, x + 2 * dx, y + 2 * dy))]);
  }
}

void CompressSquare(const PictureBits& bits, int x, int y, int size, int level) noexcept {
  const Probability* group = LevelGroup(level);
  if (SquareClear(bits, x, y, size)) {
    core::RevPush(&group[White]);
    return;
  }
  if (SquareBlack(bits, x, y, size)) {
    core::RevPush(&group[Black]);
    PushPatterns(bits, x, y, size);
    return;
  }
  core::RevPush(&group[Grey]);
  const int half = size / 2;
  CompressSquare(bits, x, y, half, level + 1);
  CompressSquare(bits, x + half, y, half, level + 1);
  CompressSquare(bits, x, y + half, half, level + 1);
  CompressSquare(bits, x + half, y + half, half, level + 1);
}

}  // namespace

// The same symbols as Compress on each 16x16 block, in the same order, from
// the same tests made on bits: "every pixel clear" is an OR of rows, "every
// cell holds a set pixel" an AND of cell rows, and a pattern four bits.
// For pixels of 0 and 1, which is all that FaceGrid ever holds, each bit
// test gives what the byte test gives.
void CompressPicture(const std::uint8_t* grid) noexcept {
  PictureBits bits;
  for (int y = 0; y < FaceSide; ++y) {
    bits.pixels[static_cast<std::size_t>(y)] = RowBits<FaceSide / 8>(grid + y * FaceSide);
  }
  for (int c = 0; c < FaceSide / 2; ++c) {
    const std::uint64_t either = bits.pixels[static_cast<std::size_t>(2 * c)] |
                                 bits.pixels[static_cast<std::size_t>(2 * c + 1)];
    bits.occupied[static_cast<std::size_t>(c)] = (either | (either >> 1)) & CellBits(FaceSide);
  }
  for (int y = 0; y < FaceSide; y += 16) {
    for (int x = 0; x < FaceSide; x += 16) CompressSquare(bits, x, y, 16, 0);
  }
}

}  // namespace ppk::core
