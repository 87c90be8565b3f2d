// Faces from and to image files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pictopak.hpp"

namespace ppk::tool {

struct ImportOptions {
  std::optional<int> threshold;  // grey levels 0 to this become set; else chosen by Otsu's method
  bool dither = false;           // Floyd-Steinberg error diffusion instead of a threshold
  bool invert = false;           // light parts become set instead of dark ones
};

// Makes a face of an image file (see image_decoder.hpp for the formats and
// the limits): the centred square of it, resampled to 48x48, in grey, then a
// threshold or dithering. Dark becomes set. Fails with ExitFailure on an
// unreadable, refused or oversized image.
Face ImportImage(const std::string& name, std::string_view bytes, const ImportOptions& options);

// PNG of 8-bit pixels, row-major: grey (1 channel) or grey and alpha (2).
std::string EncodePng(const std::vector<std::uint8_t>& pixels, int width, int height, int channels);

}  // namespace ppk::tool
