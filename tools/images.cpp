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

// The face scaled up, one byte a pixel: black for set, white for clear.
Grey Rasterise(const Face& face, int scale) {
  const int side = Side * scale;
  Grey out(static_cast<std::size_t>(side) * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      out[static_cast<std::size_t>(y) * side + x] = face.Get(x / scale, y / scale) ? Black : White;
    }
  }
  return out;
}

std::string EncodePng(const Grey& pixels, int side) {
  std::string png;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
  };
  if (stbi_write_png_to_func(append, &png, side, side, 1, pixels.data(), side) == 0) {
    throw ToolError(ExitFailure, "cannot encode the PNG image");
  }
  return png;
}

// Binary PBM (P4): rows of bits, most significant first, 1 for black.
std::string EncodePbm(const Grey& pixels, int side) {
  std::string pbm = "P4\n" + std::to_string(side) + " " + std::to_string(side) + "\n";
  const int row_bytes = (side + 7) / 8;
  for (int y = 0; y < side; ++y) {
    std::string row(static_cast<std::size_t>(row_bytes), '\0');
    for (int x = 0; x < side; ++x) {
      if (pixels[static_cast<std::size_t>(y) * side + x] == Black) {
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
    pbm += row;
  }
  return pbm;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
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

std::optional<ImageFormat> FormatOfPath(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string extension = Lower(path.substr(dot + 1));
  if (extension == "png") return ImageFormat::Png;
  if (extension == "pbm") return ImageFormat::Pbm;
  return std::nullopt;
}

std::string ExportImage(const Face& face, ImageFormat format, int scale) {
  const Grey pixels = Rasterise(face, scale);
  const int side = Side * scale;
  return format == ImageFormat::Png ? EncodePng(pixels, side) : EncodePbm(pixels, side);
}

}  // namespace ppk::tool
