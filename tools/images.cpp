#include "images.hpp"

#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "tool_error.hpp"

namespace ppk::tool {

namespace {

constexpr int Side = Face::Side;
constexpr long long MaxImagePixels = 64LL << 20;
constexpr int FallbackThreshold = 127;  // for a picture of one grey level
constexpr std::uint8_t Black = 0;
constexpr std::uint8_t White = 255;

using Grey = std::vector<std::uint8_t>;  // row-major, one byte a pixel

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
Grey DecodePbm(const std::string& name, std::string_view bytes, int& width, int& height) {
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
  Grey grey(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto byte = static_cast<unsigned char>(bits[y * row_bytes + x / 8]);
      grey[static_cast<std::size_t>(y) * width + x] = (byte & (0x80 >> (x % 8))) ? Black : White;
    }
  }
  return grey;
}

// Decodes an image to grey, laid over white where it is transparent.
Grey DecodeGrey(const std::string& name, std::string_view bytes, int& width, int& height) {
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
  constexpr int GreyAlpha = 2;
  const std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, GreyAlpha));
  if (!pixels) Unreadable(name, stbi_failure_reason());
  Grey grey(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    const int value = pixels.get()[2 * i];
    const int alpha = pixels.get()[2 * i + 1];
    grey[i] = static_cast<std::uint8_t>((value * alpha + White * (255 - alpha) + 127) / 255);
  }
  return grey;
}

// The centred square of the picture, resampled to 48x48. stb's default
// filters are Mitchell for shrinking and Catmull-Rom for enlarging; values
// are filtered as they stand, so a black and white picture stays close to
// black and white.
Grey CropAndResize(const Grey& grey, int width, int height) {
  const int side = std::min(width, height);
  const std::size_t start =
      static_cast<std::size_t>((height - side) / 2) * width + (width - side) / 2;
  Grey out(Side * Side);
  if (side == Side) {
    for (int row = 0; row < Side; ++row) {
      std::copy_n(grey.begin() + start + static_cast<std::size_t>(row) * width, Side,
                  out.begin() + row * Side);
    }
    return out;
  }
  const int done =
      stbir_resize_uint8_generic(grey.data() + start, side, side, width, out.data(), Side, Side,
                                 Side, 1, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                 STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr);
  if (done == 0) throw ToolError(ExitFailure, "cannot resample the image");
  return out;
}

// Otsu's method: the level that splits the histogram into the two classes
// with the largest variance between them. Levels 0 to the result form the
// dark class.
int OtsuThreshold(const Grey& grey) {
  std::array<double, 256> histogram{};
  for (const std::uint8_t value : grey) histogram[value] += 1;
  const double total = static_cast<double>(grey.size());
  double total_sum = 0;
  for (int level = 0; level < 256; ++level) total_sum += level * histogram[level];

  int best = FallbackThreshold;
  double best_variance = 0;
  double dark_count = 0;
  double dark_sum = 0;
  for (int level = 0; level < 255; ++level) {
    dark_count += histogram[level];
    dark_sum += level * histogram[level];
    const double light_count = total - dark_count;
    if (dark_count == 0 || light_count == 0) continue;
    const double mean_gap = dark_sum / dark_count - (total_sum - dark_sum) / light_count;
    const double variance = dark_count * light_count * mean_gap * mean_gap;
    if (variance > best_variance) {
      best_variance = variance;
      best = level;
    }
  }
  return best;
}

Face Threshold(const Grey& grey, int threshold) {
  Face face;
  for (int row = 0; row < Side; ++row) {
    for (int column = 0; column < Side; ++column) {
      face.Set(column, row, grey[row * Side + column] <= threshold);
    }
  }
  return face;
}

// Floyd-Steinberg: each pixel becomes black or white, and its error is
// passed on to the pixels not yet visited, 7/16 right, 3/16 below left,
// 5/16 below and 1/16 below right.
Face Dither(const Grey& grey) {
  std::vector<float> level(grey.begin(), grey.end());
  const auto spread = [&level](int column, int row, float error) {
    if (column >= 0 && column < Side && row < Side) level[row * Side + column] += error;
  };
  Face face;
  for (int row = 0; row < Side; ++row) {
    for (int column = 0; column < Side; ++column) {
      const float old_level = level[row * Side + column];
      const bool set = old_level <= FallbackThreshold + 0.5f;
      face.Set(column, row, set);
      const float error = old_level - (set ? Black : White);
      spread(column + 1, row, error * 7 / 16);
      spread(column - 1, row + 1, error * 3 / 16);
      spread(column, row + 1, error * 5 / 16);
      spread(column + 1, row + 1, error * 1 / 16);
    }
  }
  return face;
}

}  // namespace

Face ImportImage(const std::string& name, std::string_view bytes, const ImportOptions& options) {
  int width = 0;
  int height = 0;
  const Grey decoded = DecodeGrey(name, bytes, width, height);
  Grey grey = CropAndResize(decoded, width, height);
  if (options.invert) {
    for (std::uint8_t& value : grey) value = static_cast<std::uint8_t>(White - value);
  }
  if (options.dither) return Dither(grey);
  return Threshold(grey, options.threshold ? *options.threshold : OtsuThreshold(grey));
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
