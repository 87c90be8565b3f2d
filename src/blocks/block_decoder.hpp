// The decoder half of the block coder, on any source of symbols. A source has
// Pop(group), which returns the index that BigPop would return for the
// group: one of the levels 0 to 3, or PatternGroup.
#pragma once

#include <cstdint>

#include "blocks/block_coder.hpp"
#include "symbols/models.hpp"
#include "symbols/symbol_window.hpp"

namespace ppk::core {

template <class Source>
void PopGreysFrom(Source& source, std::uint8_t* block, std::int32_t width,
                  std::int32_t height) noexcept {
  if (width <= 3) {
    const int pattern = source.Pop(PatternGroup);
    if ((pattern & 1) != 0) block[0] = 1;
    if ((pattern & 2) != 0) block[1] = 1;
    if ((pattern & 4) != 0) block[GridStride] = 1;
    if ((pattern & 8) != 0) block[GridStride + 1] = 1;
    return;
  }
  const std::int32_t w = width / 2, h = height / 2;
  PopGreysFrom(source, block, w, h);
  PopGreysFrom(source, block + w, w, h);
  PopGreysFrom(source, block + GridStride * h, w, h);
  PopGreysFrom(source, block + GridStride * h + w, w, h);
}

template <class Source>
void UnCompressFrom(Source& source, std::uint8_t* block, std::int32_t width, std::int32_t height,
                    std::int32_t level) noexcept {
  const int kind = source.Pop(level);
  if (kind == Black) {
    PopGreysFrom(source, block, width, height);
  } else if (kind != White) {
    const std::int32_t w = width / 2, h = height / 2;
    UnCompressFrom(source, block, w, h, level + 1);
    UnCompressFrom(source, block + w, w, h, level + 1);
    UnCompressFrom(source, block + GridStride * h, w, h, level + 1);
    UnCompressFrom(source, block + GridStride * h + w, w, h, level + 1);
  }
}

}  // namespace ppk::core
