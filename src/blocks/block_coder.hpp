// Quadtree coding of one square block of the transformed picture.
//
// A block is a pointer to its top-left cell in a grid whose rows lie 48 cells
// apart. Quadrants are always visited top-left, top-right, bottom-left,
// bottom-right, so the 2x2 cells of a Black block come in Z order.
#pragma once

#include <cstdint>

#include "core/face_grid.hpp"

namespace ppk::core {

inline constexpr int GridStride = 48;

std::int32_t Same(const std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept;
std::int32_t AllWhite(const std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept;
std::int32_t AllBlack(const std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept;

void Compress(const std::uint8_t* block, std::int32_t width, std::int32_t height,
              std::int32_t level) noexcept;
void PushGreys(const std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept;

// Only ever set pixels: the caller clears the block first.
void UnCompress(std::uint8_t* block, std::int32_t width, std::int32_t height,
                std::int32_t level) noexcept;
void PopGreys(std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept;

// Compress on the nine 16x16 blocks of a 48x48 grid of 0 and 1, in order.
void CompressPicture(const std::uint8_t* grid) noexcept;
// The same on the picture as words of bits.
void CompressRows(const FaceRows& rows) noexcept;

}  // namespace ppk::core
