// Coding of the whole transformed picture as nine 16x16 blocks.
#pragma once

#include "core/face_grid.hpp"

namespace ppk::core {

inline constexpr int BlockSide = 16;
inline constexpr int FaceBlocks = 9;

// Codes FaceGrid into packed text over buf (625 bytes at most).
void CompAll(char* buf) noexcept;
// CompAll of the transformed picture given as words of bits, which must be
// what FaceGrid holds.
void CompAllRows(const FaceRows& rows, char* buf) noexcept;
// Reads packed text, clears FaceGrid and decodes the transformed picture.
void UnCompAll(const char* buf) noexcept;
// The same decoding into rows, leaving FaceGrid alone.
void UnCompAllRows(const char* buf, FaceRows& rows) noexcept;

}  // namespace ppk::core
