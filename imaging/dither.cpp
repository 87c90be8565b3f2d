/*
 * Turns grey levels into set and clear pixels, either by carrying each pixel's rounding error on
 * to pixels not yet visited, or by comparing each pixel with a limit fixed by its position. Dither
 * picks the way; the two error-carrying methods share one loop and differ only in the table of
 * shares handed to it. No state is kept between calls.
 */
#include "dither.hpp"

#include <array>
#include <span>

namespace ppk::imaging {

namespace {

constexpr float Middle = 127.5f;
constexpr float White = 255;

struct Share {
  int dx;
  int dy;
  float weight;
};

// Shares may point only right or to rows below, because the scan has already settled the other
// pixels.
constexpr std::array<Share, 4> FloydSteinbergShares = {
    {{1, 0, 7 / 16.0f}, {-1, 1, 3 / 16.0f}, {0, 1, 5 / 16.0f}, {1, 1, 1 / 16.0f}}};
constexpr std::array<Share, 6> AtkinsonShares = {{{1, 0, 1 / 8.0f},
                                                  {2, 0, 1 / 8.0f},
                                                  {-1, 1, 1 / 8.0f},
                                                  {0, 1, 1 / 8.0f},
                                                  {1, 1, 1 / 8.0f},
                                                  {0, 2, 1 / 8.0f}}};

// The classic recursive 8x8 Bayer matrix, ranks 0 to 63.
constexpr std::array<std::array<int, 8>, 8> Bayer = {{{0, 32, 8, 40, 2, 34, 10, 42},
                                                      {48, 16, 56, 24, 50, 18, 58, 26},
                                                      {12, 44, 4, 36, 14, 46, 6, 38},
                                                      {60, 28, 52, 20, 62, 30, 54, 22},
                                                      {3, 35, 11, 43, 1, 33, 9, 41},
                                                      {51, 19, 59, 27, 49, 17, 57, 25},
                                                      {15, 47, 7, 39, 13, 45, 5, 37},
                                                      {63, 31, 55, 23, 61, 29, 53, 21}}};

FaceBits Diffuse(const GreyFace& grey, std::span<const Share> shares) {
  std::array<float, FacePixels> level{};
  // Floats hold the fractions and the levels below 0 or above 255 that passed-on errors produce.
  for (std::size_t i = 0; i < FacePixels; ++i) level[i] = grey[i];
  FaceBits bits{};
  for (int y = 0; y < FaceSide; ++y) {
    for (int x = 0; x < FaceSide; ++x) {
      const float old_level = level[y * FaceSide + x];
      const bool set = old_level <= Middle;
      bits[y * FaceSide + x] = set ? 1 : 0;
      // Level 100 is set and leaves error 100, so Floyd-Steinberg adds 43.75 to the right
      // neighbour; level 200 is cleared and leaves -55, which darkens the neighbours.
      const float error = old_level - (set ? 0 : White);
      for (const Share& share : shares) {
        const int to_x = x + share.dx;
        const int to_y = y + share.dy;
        // Shares that fall past an edge are dropped. No test for to_y below 0 is needed while
        // every dy is 0 or more.
        if (to_x >= 0 && to_x < FaceSide && to_y < FaceSide) {
          level[to_y * FaceSide + to_x] += error * share.weight;
        }
      }
    }
  }
  return bits;
}

FaceBits DitherOrdered(const GreyFace& grey) {
  FaceBits bits{};
  for (int y = 0; y < FaceSide; ++y) {
    for (int x = 0; x < FaceSide; ++x) {
      // The ranks spread evenly over the levels: (rank + 0.5) * 256 / 64.
      const float limit = (Bayer[y % 8][x % 8] + 0.5f) * 4;
      // The limits run from 2 to 254, so level 0 is always set and 255 never.
      bits[y * FaceSide + x] = grey[y * FaceSide + x] < limit ? 1 : 0;
    }
  }
  return bits;
}

}  // namespace

FaceBits Dither(const GreyFace& grey, DitherMethod method) {
  switch (method) {
    case DitherMethod::FloydSteinberg:
      return Diffuse(grey, FloydSteinbergShares);
    case DitherMethod::Atkinson:
      return Diffuse(grey, AtkinsonShares);
    case DitherMethod::Ordered:
      break;
  }
  return DitherOrdered(grey);
}

}  // namespace ppk::imaging
