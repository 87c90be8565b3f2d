// Decoding image files into upright RGBA pixels, safely: libvips with only
// its loaders meant for untrusted input (PNG, JPEG, GIF, WebP, TIFF, HEIF),
// the tool's own netpbm reader, and limits checked on the header first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ppk::tool {

// The longer side of the working picture: enough for the face detector and
// for a 48x48 face, small enough to keep the memory low. Larger images are
// shrunk while they are decoded (JPEG and WebP shrink inside the decoder).
inline constexpr int WorkingSide = 1024;

struct DecodedImage {
  int width = 0;  // of the working picture, upright
  int height = 0;
  std::vector<std::uint8_t> rgba;  // 8-bit sRGB and alpha, row-major
  int full_width = 0;              // of the image as stored, once upright
  int full_height = 0;
};

// Decodes, turns upright by the EXIF orientation, converts to 8-bit sRGB
// with alpha and shrinks to at most WorkingSide. Fails with a one-line
// ToolError (ExitFailure) naming `name`: an unknown or refused format, a size
// or cost over the limits, a decoder error, or decoding that runs past
// `seconds` (then stopped, so that the tool can go on with the next file).
DecodedImage DecodeImage(const std::string& name, std::string_view bytes, double seconds);

// The one-line refusal of an image whose decoding ran past `seconds`.
std::string TooSlowMessage(const std::string& name, double seconds);

// 8-bit pixels, row-major, as a PNG: grey (1 channel), grey and alpha (2),
// RGB (3) or RGBA (4).
std::string EncodePixelsAsPng(const std::vector<std::uint8_t>& pixels, int width, int height,
                              int channels);

}  // namespace ppk::tool
