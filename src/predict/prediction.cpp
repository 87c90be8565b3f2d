#include "predict/prediction.hpp"

#include <algorithm>
#include <span>

#include "predict/tables.hpp"

namespace ppk::core {

constinit std::array<std::uint8_t, FaceCells> SourceCopy{};

namespace {

// Context number of pixel (x, y): up to 15 candidates, column-major from
// (x - 2, y - 2) to (x + 2, y), the first taken in the highest bit. Column
// numbers run 1 to 48, not 0 to 47, and rows from 1: column 0 is never a
// neighbour, and "column 48" of row v is column 0 of row v + 1.
int ContextNumber(const std::uint8_t* source, int x, int y) noexcept {
  int k = 0;
  for (int u = x - 2; u <= x + 2; ++u) {
    for (int v = y - 2; v <= y; ++v) {
      const bool notYetVisited = v == y && u >= x;
      const bool outOfBounds = u < 1 || u > FaceSide || v < 1;
      if (notYetVisited || outOfBounds) {
        continue;
      }
      k = 2 * k + (source[v * FaceSide + u] != 0 ? 1 : 0);
    }
  }
  return k;
}

std::span<const std::uint8_t> ChooseTable(int x, int y) noexcept {
  switch (x) {
    case 1:
      return y == 1 ? std::span<const std::uint8_t>(PredictCol1Row1)
             : y == 2 ? std::span<const std::uint8_t>(PredictCol1Row2)
                      : std::span<const std::uint8_t>(PredictCol1);
    case 2:
      return y == 1 ? std::span<const std::uint8_t>(PredictCol2Row1)
             : y == 2 ? std::span<const std::uint8_t>(PredictCol2Row2)
                      : std::span<const std::uint8_t>(PredictCol2);
    case 47:
      return y == 1 ? std::span<const std::uint8_t>(PredictCol47Row1)
             : y == 2 ? std::span<const std::uint8_t>(PredictCol47Row2)
                      : std::span<const std::uint8_t>(PredictCol47);
    default:
      return y == 1 ? std::span<const std::uint8_t>(PredictMainRow1)
             : y == 2 ? std::span<const std::uint8_t>(PredictMainRow2)
                      : std::span<const std::uint8_t>(PredictMain);
  }
}

}  // namespace

void ApplyPrediction(const std::uint8_t* source) noexcept {
  for (int y = 0; y < FaceSide; ++y) {
    for (int x = 0; x < FaceSide; ++x) {
      const int k = ContextNumber(source, x, y);
      FaceGrid[static_cast<std::size_t>(y * FaceSide + x)] ^=
          ChooseTable(x, y)[static_cast<std::size_t>(k)];
    }
  }
}

void GenFace() noexcept {
  std::copy(FaceGrid.begin(), FaceGrid.end(), SourceCopy.begin());
  ApplyPrediction(SourceCopy.data());
}

void UnGenFace() noexcept { ApplyPrediction(FaceGrid.data()); }

}  // namespace ppk::core
