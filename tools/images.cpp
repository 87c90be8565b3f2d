#include "images.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "face_pipeline.hpp"
#include "image_decoder.hpp"
#include "image_limits.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

constexpr int Side = Face::Side;
constexpr std::uint8_t Black = 0;
constexpr std::uint8_t White = 255;

using Grey = std::vector<std::uint8_t>;  // row-major, one byte a pixel

// A decoder that takes too long is stopped by the alarm: the message is
// written from the signal handler, so it is made beforehand.
char deadline_message[512];
std::size_t deadline_length = 0;

void OnDeadline(int) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, deadline_message, deadline_length);
  _exit(ExitFailure);
}

class DecodeDeadline {
 public:
  explicit DecodeDeadline(const std::string& name) {
    const std::string message = "pictopak: " + name + ": image takes more than " +
                                std::to_string(DecodeSeconds) + " s to decode\n";
    deadline_length = std::min(message.size(), sizeof deadline_message);
    std::memcpy(deadline_message, message.data(), deadline_length);
    signal(SIGALRM, OnDeadline);
    alarm(DecodeSeconds);
  }
  ~DecodeDeadline() { alarm(0); }
  DecodeDeadline(const DecodeDeadline&) = delete;
  DecodeDeadline& operator=(const DecodeDeadline&) = delete;
};

Face FaceOfBits(const imaging::FaceBits& bits) {
  Face face;
  for (int row = 0; row < Side; ++row) {
    for (int column = 0; column < Side; ++column) {
      face.Set(column, row, bits[row * Side + column] != 0);
    }
  }
  return face;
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
  DecodedImage image;
  {
    const DecodeDeadline deadline(name);
    image = DecodeImage(name, bytes);
  }
  imaging::FaceOptions pipeline;
  pipeline.tone.invert = options.invert;
  pipeline.bits.threshold = options.threshold;
  if (options.dither) pipeline.bits.dither = imaging::DitherMethod::FloydSteinberg;
  imaging::FaceBits bits;
  const imaging::Status status =
      imaging::FaceFromPixels({image.rgba, image.width, image.height}, pipeline, bits);
  if (status != imaging::Status::Ok) {
    throw ToolError(ExitFailure, name + ": " + imaging::Describe(status));
  }
  return FaceOfBits(bits);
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
  return format == ImageFormat::Png ? EncodeGreyPng(pixels, side) : EncodePbm(pixels, side);
}

}  // namespace ppk::tool
