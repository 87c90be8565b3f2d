// What the tool accepts of an image, checked on its header before any pixel
// is decoded. The limits count what costs: pixels, bytes per pixel, and the
// memory and passes of the decoders that hold the whole image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ppk::tool {

inline constexpr long long MaxImagePixels = 64LL << 20;  // 64 megapixels
// The most memory a decoder may need for the whole image at once (a
// progressive JPEG's coefficients, an interlaced PNG, a GIF or HEIF canvas).
inline constexpr long long MaxWholeImageBytes = 160LL << 20;
inline constexpr int MaxJpegScans = 100;  // a progressive JPEG has about 10
// How long decoding one image may take by default (--time-limit).
inline constexpr double DecodeSeconds = 15;

// The refusal, worded for the user, of an image of that size: zero or
// negative sizes, over 64 megapixels. Nothing when the size is acceptable.
std::optional<std::string> CheckImageSize(long long width, long long height);

// The refusal of a decoder that would hold `bytes` at once.
std::optional<std::string> CheckWholeImageBytes(long long bytes, const char* what);

}  // namespace ppk::tool
