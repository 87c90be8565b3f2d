#include "blocks/block_coder.hpp"

#include <array>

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
    const bool anySet = block[0] != 0 || block[1] != 0 || block[GridStride] != 0 ||
                        block[GridStride + 1] != 0;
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

void UnCompress(std::uint8_t* block, std::int32_t width, std::int32_t height,
                std::int32_t level) noexcept {
  const std::int32_t kind = core::BigPop(LevelGroup(level));
  if (kind == Black) {
    PopGreys(block, width, height);
  } else if (kind != White) {
    for (std::uint8_t* quadrant : Quadrants(block, width / 2, height / 2)) {
      UnCompress(quadrant, width / 2, height / 2, level + 1);
    }
  }
}

void PopGreys(std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  if (IsCell(width)) {
    const std::int32_t pattern = core::BigPop(GreyModel.data());
    if ((pattern & 1) != 0) block[0] = 1;
    if ((pattern & 2) != 0) block[1] = 1;
    if ((pattern & 4) != 0) block[GridStride] = 1;
    if ((pattern & 8) != 0) block[GridStride + 1] = 1;
    return;
  }
  for (std::uint8_t* quadrant : Quadrants(block, width / 2, height / 2)) {
    PopGreys(quadrant, width / 2, height / 2);
  }
}

}  // namespace ppk::core
