// The 48x48 result of the pipeline, and its canonical face text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ppk::imaging {

inline constexpr int FaceSide = 48;
inline constexpr std::size_t FacePixels = FaceSide * FaceSide;
// 48 lines of "0xHHHH,0xHHHH,0xHHHH," and a newline.
inline constexpr std::size_t FaceTextSize = 1056;

// One byte a pixel, row-major: pixel (x, y) is bits[y * 48 + x]; 1 is set
// (black), 0 clear (white).
using FaceBits = std::array<std::uint8_t, FacePixels>;

// Writes the canonical face text of `bits` and a terminating NUL: exactly
// what the library's decoder writes for the same picture, so that it can be
// handed to the encoder as it stands.
void WriteFaceText(const FaceBits& bits, std::span<char, FaceTextSize + 1> text);

}  // namespace ppk::imaging
