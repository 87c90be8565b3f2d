// Grey levels of RGBA pixels.
#pragma once

#include <cstdint>
#include <span>

namespace ppk::imaging {

// An RGBA picture, 8 bits a channel, row-major, no padding between rows.
struct RgbaView {
  std::span<const std::uint8_t> rgba;  // 4 * width * height bytes
  int width = 0;
  int height = 0;
};

// The grey level of pixel (x, y), laid over white where it is transparent,
// so that a transparent background counts as paper. The grey is the usual
// integer luma of the stored (gamma-encoded) values, (77 R + 150 G + 29 B) /
// 256: filtering and thresholds work on these values, so that a picture of
// pure black and white stays pure black and white.
std::uint8_t GreyAt(const RgbaView& picture, int x, int y);

}  // namespace ppk::imaging
