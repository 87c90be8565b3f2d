/*
 * Holds the shared picture and expands 48-bit row words into its cells, eight cells per table
 * lookup.
 */
#include "core/face_grid.hpp"

#include "core/row_bits.hpp"

namespace ppk::core {

constinit std::array<std::uint8_t, FaceCells> FaceGrid{};

void StoreFaceRows(const FaceRows& rows) noexcept {
  for (int y = 0; y < FaceSide; ++y) {
    StoreRowBits<FaceSide / 8>(FaceGrid.data() + y * FaceSide, rows[static_cast<std::size_t>(y)]);
  }
}

}  // namespace ppk::core
