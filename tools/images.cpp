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

std::string EncodePng(const std::vector<std::uint8_t>& pixels, int width, int height,
                      int channels) {
  return EncodePixelsAsPng(pixels, width, height, channels);
}

}  // namespace ppk::tool
