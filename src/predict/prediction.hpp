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
// GenFace, which also hands over the transformed picture as words of bits
// (a non-zero cell counting as set).
void GenFaceRows(FaceRows& transformed) noexcept;
// The same for FaceGrid holding the picture given as words (bits 0 to 47),
// without reading FaceGrid: it is written whole, as are SourceCopy and
// transformed.
void GenFaceOfRows(const FaceRows& picture, FaceRows& transformed) noexcept;
void UnGenFace() noexcept;
// UnGenFace of a picture held as words of bits, in place.
void UnGenFaceRows(FaceRows& rows) noexcept;

}  // namespace ppk::core
