// Faces from and to image files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pictopak.hpp"

namespace ppk::tool {

struct ImportOptions {
  std::optional<int> threshold;  // grey levels 0 to this become set; else chosen by Otsu's method
  bool dither = false;           // Floyd-Steinberg error diffusion instead of a threshold
  bool invert = false;           // light parts become set instead of dark ones
};

// Makes a face of any image that stb_image reads, or a binary PBM: the centred square of it,
// resampled to 48x48, in grey, then a threshold or dithering. Dark becomes
// set. Fails with ExitFailure on an unreadable or oversized image.
Face ImportImage(const std::string& name, std::string_view bytes, const ImportOptions& options);

enum class ImageFormat { Png, Pbm };

// The image format named by a file name's extension, if it names one.
std::optional<ImageFormat> FormatOfPath(std::string_view path);

// The face as an image, each pixel a square of scale x scale; set pixels are
// black and clear ones white.
std::string ExportImage(const Face& face, ImageFormat format, int scale);

}  // namespace ppk::tool
