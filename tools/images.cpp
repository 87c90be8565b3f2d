#include "images.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "face_pipeline.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

constexpr int Side = Face::Side;
constexpr long long MaxImagePixels = 64LL << 20;
constexpr std::uint8_t Black = 0;
constexpr std::uint8_t White = 255;

using Grey = std::vector<std::uint8_t>;  // row-major, one byte a pixel
using Rgba = std::vector<std::uint8_t>;  // row-major, four bytes a pixel

struct StbFree {
  void operator()(stbi_uc* pixels) const noexcept { stbi_image_free(pixels); }
};

[[noreturn]] void Unreadable(const std::string& name, const std::string& reason) {
  throw ToolError(ExitFailure, name + ": unreadable image: " + reason);
}

// Reads the next number of a netpbm header, skipping blanks and comments.
std::optional<long long> PbmNumber(std::string_view bytes, std::size_t& at) {
  while (at < bytes.size()) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
      ++at;
    } else {
      break;
    }
  }
  long long value = 0;
  const std::size_t start = at;
  while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) &&
         value <= MaxImagePixels) {
    value = value * 10 + (bytes[at++] - '0');
  }
  if (at == start) return std::nullopt;
  return value;
}

// Binary PBM (P4), which the export command writes and stb_image does not
// read: 1 bits are black.
Rgba DecodePbm(const std::string& name, std::string_view bytes, int& width, int& height) {
  std::size_t at = 2;
  const std::optional<long long> columns = PbmNumber(bytes, at);
  const std::optional<long long> rows = PbmNumber(bytes, at);
  if (!columns || !rows || *columns == 0 || *rows == 0 || at >= bytes.size() ||
      !std::isspace(static_cast<unsigned char>(bytes[at]))) {
    Unreadable(name, "bad PBM header");
  }
  if (*columns * *rows > MaxImagePixels) Unreadable(name, "more than 64 megapixels");
  width = static_cast<int>(*columns);
  height = static_cast<int>(*rows);
  const std::size_t row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  const std::string_view bits = bytes.substr(at + 1);
  if (bits.size() < row_bytes * height) Unreadable(name, "PBM data cut short");
  Rgba rgba(static_cast<std::size_t>(width) * height * 4, White);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto byte = static_cast<unsigned char>(bits[y * row_bytes + x / 8]);
      if (byte & (0x80 >> (x % 8))) {
        std::fill_n(rgba.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 4, 3, Black);
      }
    }
  }
  return rgba;
}

Rgba DecodeRgba(const std::string& name, std::string_view bytes, int& width, int& height) {
  if (bytes.substr(0, 2) == "P4") return DecodePbm(name, bytes, width, height);
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) Unreadable(name, "too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int channels = 0;
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
    Unreadable(name, stbi_failure_reason());
  }
  if (static_cast<long long>(width) * height > MaxImagePixels) {
    Unreadable(name, "more than 64 megapixels");
  }
  constexpr int RgbaChannels = 4;
  const std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, RgbaChannels));
  if (!pixels) Unreadable(name, stbi_failure_reason());
  return Rgba(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
}

}  // namespace

Face ImportImage(const std::string& name, std::string_view bytes, const ImportOptions& options) {
  int width = 0;
  int height = 0;
  const Rgba rgba = DecodeRgba(name, bytes, width, height);
  imaging::FaceOptions pipeline;
  pipeline.tone.invert = options.invert;
  pipeline.bits.threshold = options.threshold;
  if (options.dither) pipeline.bits.dither = imaging::DitherMethod::FloydSteinberg;
  imaging::FaceBits bits;
  const imaging::Status status = imaging::FaceFromPixels({rgba, width, height}, pipeline, bits);
  if (status != imaging::Status::Ok) Unreadable(name, imaging::Describe(status));
  Face face;
  for (int row = 0; row < Side; ++row) {
    for (int column = 0; column < Side; ++column) {
      face.Set(column, row, bits[row * Side + column] != 0);
    }
  }
  return face;
}

std::string EncodePng(const std::vector<std::uint8_t>& pixels, int width, int height,
                      int channels) {
  std::string png;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
  };
  if (stbi_write_png_to_func(append, &png, width, height, channels, pixels.data(),
                             width * channels) == 0) {
    throw ToolError(ExitFailure, "cannot encode the PNG image");
  }
  return png;
}

}  // namespace ppk::tool
