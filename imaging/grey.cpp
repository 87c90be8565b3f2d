/*
 * Reduces one RGBA pixel to a grey level, using integers throughout.
 */
#include "grey.hpp"

#include <cstddef>

namespace ppk::imaging {

namespace {

constexpr int White = 255;

}  // namespace

std::uint8_t GreyAt(const RgbaView& picture, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 4;
  const int red = picture.rgba[at];
  const int green = picture.rgba[at + 1];
  const int blue = picture.rgba[at + 2];
  const int alpha = picture.rgba[at + 3];
  // The weights sum to 256, so white stays exactly 255.
  const int luma = (red * 77 + green * 150 + blue * 29) >> 8;
  // Adding 127 rounds to nearest: black at alpha 128 gives 127.
  return static_cast<std::uint8_t>((luma * alpha + White * (255 - alpha) + 127) / 255);
}

}  // namespace ppk::imaging
