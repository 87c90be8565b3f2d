// The reversible context-predictive transform of the picture.
#pragma once

#include <array>
#include <cstdint>

#include "core/face_grid.hpp"

namespace ppk::core {

// The picture as GenFace read it.
extern std::array<std::uint8_t, FaceCells> SourceCopy;

// XORs every pixel of FaceGrid, in raster order, with its prediction from
// the earlier pixels of source (which may be FaceGrid itself).
void ApplyPrediction(const std::uint8_t* source) noexcept;
void GenFace() noexcept;
// GenFace for FaceGrid holding the picture given as words of bits (bit x of
// word y for column x, row y, bits 0 to 47), without reading FaceGrid: it
// and SourceCopy are written whole, and the transformed picture is handed
// over as words too.
void GenFaceOfRows(const FaceRows& picture, FaceRows& transformed) noexcept;
void UnGenFace() noexcept;
// UnGenFace of a picture held as words of bits, in place.
void UnGenFaceRows(FaceRows& rows) noexcept;

}  // namespace ppk::core
