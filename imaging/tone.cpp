/*
 * Adjusts a grey face in place, with no state shared between the functions. Normalize, ApplyGamma
 * and Invert map a pixel by its level, while Sharpen also reads its neighbours. Results computed
 * in floating point pass through ToLevel, which rounds and clamps them.
 */
#include "tone.hpp"

#include <algorithm>
#include <cmath>

namespace ppk::imaging {

namespace {

constexpr int Levels = 256;
constexpr int ClipCount = static_cast<int>(FacePixels / 100);  // 1% at each end
constexpr int MinimumSpread = 8;  // levels; less than this is one level and noise

std::uint8_t ToLevel(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

void Normalize(GreyFace& grey) {
  int histogram[Levels] = {};
  for (const std::uint8_t value : grey) ++histogram[value];
  int low = 0;
  // Stops at the first level where the running count exceeds ClipCount, so at most ClipCount
  // pixels lie below low.
  for (int seen = 0; low < Levels - 1 && (seen += histogram[low]) <= ClipCount;) ++low;
  int high = Levels - 1;
  for (int seen = 0; high > 0 && (seen += histogram[high]) <= ClipCount;) --high;
  if (high - low < MinimumSpread) return;
  const double scale = 255.0 / (high - low);
  // With low 50 and high 200 the scale is 1.7: level 100 becomes 85, and 30 gives -34, clamped to
  // 0.
  for (std::uint8_t& value : grey) value = ToLevel((value - low) * scale);
}

void ApplyGamma(GreyFace& grey, double gamma) {
  std::uint8_t table[Levels];
  for (int level = 0; level < Levels; ++level) {
    table[level] = ToLevel(255 * std::pow(level / 255.0, 1 / gamma));
  }
  for (std::uint8_t& value : grey) value = table[value];
}

void Sharpen(GreyFace& grey, double amount) {
  // The copy keeps pixels already sharpened out of their neighbours' blur.
  const GreyFace source = grey;
  const auto at = [&source](int x, int y) {
    return source[std::clamp(y, 0, FaceSide - 1) * FaceSide + std::clamp(x, 0, FaceSide - 1)];
  };
  for (int y = 0; y < FaceSide; ++y) {
    for (int x = 0; x < FaceSide; ++x) {
      // The weights sum to 16; beyond the border, at() repeats the edge pixel.
      const int blurred16 =
          4 * at(x, y) + 2 * (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) +
          at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1);
      const double level = at(x, y);
      grey[y * FaceSide + x] = ToLevel(level + amount * (level - blurred16 / 16.0));
    }
  }
}

void Invert(GreyFace& grey) {
  for (std::uint8_t& value : grey) value = static_cast<std::uint8_t>(255 - value);
}

}  // namespace ppk::imaging
