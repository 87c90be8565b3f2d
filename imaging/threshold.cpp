/*
 * Finds the level that best splits a face into dark and light, in one pass over its histogram, and
 * applies such a level. Both functions count the threshold itself as dark.
 */
#include "threshold.hpp"

namespace ppk::imaging {

namespace {

constexpr int Levels = 256;
constexpr int FallbackThreshold = 127;

}  // namespace

int OtsuThreshold(const GreyFace& grey) {
  double histogram[Levels] = {};
  for (const std::uint8_t value : grey) histogram[value] += 1;
  const double total = static_cast<double>(grey.size());
  double total_sum = 0;
  for (int level = 0; level < Levels; ++level) total_sum += level * histogram[level];

  int best = FallbackThreshold;
  double best_variance = 0;
  double dark_count = 0;
  double dark_sum = 0;
  for (int level = 0; level < Levels - 1; ++level) {
    dark_count += histogram[level];
    dark_sum += level * histogram[level];
    const double light_count = total - dark_count;
    // A picture of one level never gets past this, so the fallback 127 stands.
    if (dark_count == 0 || light_count == 0) continue;
    const double mean_gap = dark_sum / dark_count - (total_sum - dark_sum) / light_count;
    const double variance = dark_count * light_count * mean_gap * mean_gap;
    // Ties keep the lowest level: half 0 and half 255 gives 0.
    if (variance > best_variance) {
      best_variance = variance;
      best = level;
    }
  }
  return best;
}

FaceBits ApplyThreshold(const GreyFace& grey, int threshold) {
  FaceBits bits{};
  for (std::size_t i = 0; i < FacePixels; ++i) bits[i] = grey[i] <= threshold ? 1 : 0;
  return bits;
}

}  // namespace ppk::imaging
