/*
 * Each check returns a worded refusal, or nothing to let the image through, and leaves throwing to
 * the caller.
 */
#include "image_limits.hpp"

namespace ppk::tool {

namespace {

std::string Size(long long width, long long height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::optional<std::string> CheckImageSize(long long width, long long height) {
  if (width <= 0 || height <= 0) return "image is " + Size(width, height) + ", which is empty";
  // Each side is compared first, so the product of two values of at most 2^26 cannot overflow.
  if (width > MaxImagePixels || height > MaxImagePixels || width * height > MaxImagePixels) {
    return "image is " + Size(width, height) + ", over the 64-megapixel limit";
  }
  return std::nullopt;
}

std::optional<std::string> CheckWholeImageBytes(long long bytes, const char* what) {
  if (bytes <= MaxWholeImageBytes) return std::nullopt;
  // Rounds up: one byte over 160 MiB reads as 161.
  return std::string(what) + " needs " + std::to_string((bytes + (1 << 20) - 1) >> 20) +
         " MiB to decode, over the " + std::to_string(MaxWholeImageBytes >> 20) + " MiB limit";
}

}  // namespace ppk::tool
