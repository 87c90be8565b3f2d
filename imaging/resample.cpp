#include "resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace ppk::imaging {

namespace {

constexpr float White = 255;
constexpr double FilterRadius = 2;  // both filters, in pixels of the smaller grid

// Mitchell-Netravali with B = C = 1/3.
double Mitchell(double x) {
  const double t = std::fabs(x);
  if (t < 1) return (16 + t * t * (21 * t - 36)) / 18;
  if (t < 2) return (32 + t * (-60 + t * (36 - 7 * t))) / 18;
  return 0;
}

double CatmullRom(double x) {
  const double t = std::fabs(x);
  if (t < 1) return 1 - t * t * (2.5 - 1.5 * t);
  if (t < 2) return 2 - t * (4 - t * (2.5 - 0.5 * t));
  return 0;
}

// The source samples that make one output sample, and their weights.
struct Taps {
  int first = 0;
  std::vector<float> weights;
};

// For each of the 48 outputs, the taps over source positions 0 to side - 1.
// A tap that falls past an edge is added to the edge sample.
std::vector<Taps> TapsFor(int side) {
  std::vector<Taps> all(FaceSide);
  const double scale = static_cast<double>(FaceSide) / side;  // output per source pixel
  const bool shrinking = scale < 1;
  const double radius = shrinking ? FilterRadius / scale : FilterRadius;
  for (int out = 0; out < FaceSide; ++out) {
    Taps& taps = all[out];
    if (side == FaceSide) {
      taps = Taps{out, {1.0f}};
      continue;
    }
    const double centre = (out + 0.5) / scale;
    const int low = static_cast<int>(std::floor(centre - radius - 0.5));
    const int high = static_cast<int>(std::ceil(centre + radius - 0.5));
    const int first = std::clamp(low, 0, side - 1);
    const int last = std::clamp(high, 0, side - 1);
    taps.first = first;
    taps.weights.assign(static_cast<std::size_t>(last - first + 1), 0.0f);
    double total = 0;
    for (int source = low; source <= high; ++source) {
      const double distance = source + 0.5 - centre;
      const double weight = shrinking ? Mitchell(distance * scale) : CatmullRom(distance);
      if (weight == 0) continue;
      taps.weights[static_cast<std::size_t>(std::clamp(source, 0, side - 1) - first)] +=
          static_cast<float>(weight);
      total += weight;
    }
    for (float& weight : taps.weights) weight = static_cast<float>(weight / total);
  }
  return all;
}

float Apply(const Taps& taps, const float* samples, std::ptrdiff_t stride) {
  float sum = 0;
  for (std::size_t i = 0; i < taps.weights.size(); ++i) {
    sum += taps.weights[i] * samples[(taps.first + static_cast<std::ptrdiff_t>(i)) * stride];
  }
  return sum;
}

// Row `row` of the square in grey, white outside the picture.
void ReadRow(const RgbaView& picture, const Square& square, int row, std::vector<float>& out) {
  const long long y = static_cast<long long>(square.y) + row;
  std::fill(out.begin(), out.end(), White);
  if (y < 0 || y >= picture.height) return;
  const int from = std::max(0, -square.x);
  const int to = static_cast<int>(
      std::min<long long>(square.side, static_cast<long long>(picture.width) - square.x));
  for (int column = from; column < to; ++column) {
    out[static_cast<std::size_t>(column)] = GreyAt(picture, square.x + column, static_cast<int>(y));
  }
}

}  // namespace

GreyFace ResampleSquare(const RgbaView& picture, const Square& square) {
  const std::vector<Taps> taps = TapsFor(square.side);
  // Across first: side rows of 48 samples.
  std::vector<float> across(static_cast<std::size_t>(square.side) * FaceSide);
  std::vector<float> row(static_cast<std::size_t>(square.side));
  for (int y = 0; y < square.side; ++y) {
    ReadRow(picture, square, y, row);
    for (int x = 0; x < FaceSide; ++x) {
      across[static_cast<std::size_t>(y) * FaceSide + x] = Apply(taps[x], row.data(), 1);
    }
  }
  GreyFace grey{};
  for (int y = 0; y < FaceSide; ++y) {
    for (int x = 0; x < FaceSide; ++x) {
      const float value = Apply(taps[y], across.data() + x, FaceSide);
      grey[y * FaceSide + x] = static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
    }
  }
  return grey;
}

}  // namespace ppk::imaging
